/*
 * Plays a web view's loads, scripts and snapshots out of tables held in one shared State, with no
 * engine behind them. A load passes through three steps: load queues start on the main run loop,
 * start queues end unless the address stalls, and end tells failure or finish. A queued step
 * carries the generation of its load and does nothing once a stop or a newer load has moved the
 * number on. The load tables are read when a step runs, so an address may still be scripted after
 * load was called.
 */
#include "platform/web/FakeWebView.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace web {

namespace {

struct State {
    bool installed = false;
    bool missingFilesFail = false;
    std::vector<std::string> failing;
    std::vector<std::string> stalling;
    std::vector<std::string> stallingWithScripts;
    std::map<std::string, double> delays;
    std::map<std::string, std::string> cannotShow;
    std::map<std::string, std::string> answers;
    gfx::ImagePtr snapshotImage;
    // Weak, so the list keeps no fake alive; makeFakeWebView sweeps out the dead entries.
    std::vector<base::Weak<FakeWebView>> views;
};

State& state() {
    static State s;
    return s;
}

} // namespace

// Sets the flag and leaves the tables alone: what was scripted before install still holds.
void FakeWebView::install() {
    base::onTestReset("web.FakeWebView", [] { state() = State{}; });
    state().installed = true;
}

// Drops the tables and the list of views too, so fakes still alive are no longer found by views().
void FakeWebView::uninstall() { state() = State{}; }
bool FakeWebView::isInstalled() { return state().installed; }
void FakeWebView::failUrl(const std::string& url) { state().failing.push_back(url); }
void FakeWebView::stallUrl(const std::string& url) { state().stalling.push_back(url); }
void FakeWebView::stallUrlWithScripts(const std::string& url) { state().stallingWithScripts.push_back(url); }
void FakeWebView::delayUrl(const std::string& url, double seconds) { state().delays[url] = seconds; }
void FakeWebView::cannotShowUrl(const std::string& url, const std::string& why) { state().cannotShow[url] = why; }
void FakeWebView::setMissingFilesFail(bool fail) { state().missingFilesFail = fail; }

void FakeWebView::setAnswer(const std::string& scriptOrPrefix, const std::string& answer) {
    state().answers[scriptOrPrefix] = answer;
}

void FakeWebView::setSnapshotImage(gfx::ImagePtr image) { state().snapshotImage = std::move(image); }

std::vector<base::Strong<FakeWebView>> FakeWebView::views() {
    std::vector<base::Strong<FakeWebView>> out;
    for (const auto& weak : state().views)
        if (auto view = weak.lock()) out.push_back(view);
    return out;
}

FakeWebView::FakeWebView(const gfx::Rect& frame) : WebView(frame) {}

void FakeWebView::touchesBegan(const ui::TouchSet&, const ui::Event*) { touchPhases_.push_back("began"); }
void FakeWebView::touchesMoved(const ui::TouchSet&, const ui::Event*) { touchPhases_.push_back("moved"); }
void FakeWebView::touchesEnded(const ui::TouchSet&, const ui::Event*) { touchPhases_.push_back("ended"); }
void FakeWebView::touchesCancelled(const ui::TouchSet&, const ui::Event*) { touchPhases_.push_back("cancelled"); }

// An exact match in the failing list wins over the file check. A folder, or a path that cannot be
// examined, counts as missing, since is_regular_file gives false for both.
bool FakeWebView::shouldFail(const std::string& url) const {
    for (const std::string& failing : state().failing)
        if (failing == url) return true;
    if (!state().missingFilesFail) return false;
    auto parsed = base::Url::parse(url);
    if (!parsed || !parsed->isFileUrl()) return false;
    std::error_code error;
    return !std::filesystem::is_regular_file(parsed->path(), error);
}

void FakeWebView::load(const std::string& url) {
    loads_.push_back(url);
    // A refused address is recorded but leaves a load under way untouched; an empty one is let
    // through.
    if (!url.empty() && !isLoadableUrl(url)) return;
    // Comes before setUrl, so that the cancelled failure is told while url() is still the old
    // address.
    cancelPending();
    setUrl(url);
    pending_ = Pending::Queued;
    // From a new view, a first load gets generation 2 (cancelPending took 1) and a second gets 4,
    // so the first one's start(2) returns at once.
    unsigned generation = ++generation_;
    base::RunLoop::main().performAfter(0, weakSelf<FakeWebView>(), [this, generation] { start(generation); });
}

void FakeWebView::start(unsigned generation) {
    if (generation != generation_ || pending_ != Pending::Queued) return;
    pending_ = Pending::Started;
    const auto& stalling = state().stalling;
    const auto& withScripts = state().stallingWithScripts;
    const bool stalls = std::find(stalling.begin(), stalling.end(), url()) != stalling.end() ||
                        (!scriptsDisabled() && std::find(withScripts.begin(), withScripts.end(), url()) != withScripts.end());
    const auto delay = state().delays.find(url());
    // The end is queued before tellStart: if the load is stopped while the start is told, the
    // generation has moved and this end does nothing.
    if (!stalls)
        base::RunLoop::main().performAfter(delay == state().delays.end() ? 0 : delay->second, weakSelf<FakeWebView>(),
                                           [this, generation] { end(generation); });
    tellStart();
}

void FakeWebView::end(unsigned generation) {
    if (generation != generation_ || pending_ != Pending::Started) return;
    // Cleared before anything is told, so a load made in answer to the finish does not see a
    // started load and report it cancelled.
    pending_ = Pending::None;
    if (auto it = state().cannotShow.find(url()); it != state().cannotShow.end()) {
        // A copy, so the reason outlives a change of the table while the view is being told.
        const std::string why = it->second;
        showCannotShow(why);
        tellFail(kErrorEngine, why);
    } else if (shouldFail(url())) {
        tellFail(kErrorNotFound, "not found: " + url());
    } else {
        clearCannotShow();
        tellFinish();
    }
}

void FakeWebView::stopLoading() {
    ++stops_;
    cancelPending();
}

// The state is reset before the failure is told, so a nested stop finds nothing left to cancel. A
// load still queued was never told as started and goes without a report.
void FakeWebView::cancelPending() {
    Pending was = pending_;
    pending_ = Pending::None;
    ++generation_;
    if (was == Pending::Started) tellFail(kErrorCancelled, "cancelled");
}

// The answer is picked now and delivered later, so setAnswer has no effect on a script already
// asked.
void FakeWebView::evaluate(const std::string& script, EvaluateCallback callback) {
    scripts_.push_back(script);
    std::optional<std::string> answer;
    const auto& answers = state().answers;
    if (auto it = answers.find(script); it != answers.end()) {
        answer = it->second;
    } else {
        std::size_t best = 0;
        for (const auto& [key, text] : answers)
            if (!key.empty() && key.size() > best && script.compare(0, key.size(), key) == 0) {
                best = key.size();
                answer = text;
            }
    }
    // Answers keep the order of the requests: each is one later turn away.
    base::RunLoop::main().performAfter(0, weakSelf<FakeWebView>(),
                                       [callback = std::move(callback), answer] { if (callback) callback(answer); });
}

void FakeWebView::evaluateIsolated(const std::string& script, EvaluateCallback callback) {
    isolatedScripts_.push_back(script);
    evaluate(script, std::move(callback));
}

void FakeWebView::setStyleRules(const std::string& css, EvaluateCallback callback) {
    styleRules_.push_back(css);
    base::RunLoop::main().performAfter(0, weakSelf<FakeWebView>(),
                                       [callback = std::move(callback)] { if (callback) callback("true"); });
}

void FakeWebView::snapshot(SnapshotCallback callback) {
    // Taken at the call: a picture set before the callback runs is not seen by it.
    gfx::ImagePtr image = state().snapshotImage;
    base::RunLoop::main().performAfter(0, weakSelf<FakeWebView>(),
                                       [callback = std::move(callback), image] { if (callback) callback(image); });
}

base::Strong<FakeWebView> makeFakeWebView(const gfx::Rect& frame) {
    auto view = base::make<FakeWebView>(frame);
    auto& views = state().views;
    // Erasing keeps the order of the rest, and the new view goes last, which gives views() its
    // oldest-first order.
    std::erase_if(views, [](const base::Weak<FakeWebView>& weak) { return weak.expired(); });
    views.push_back(view);
    return view;
}

} // namespace web
