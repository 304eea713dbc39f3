#include "platform/web/EngineWebView.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/ui/Touch.h"
#include "platform/web/Browser.h"
#include "platform/web/LocalContent.h"
#include "platform/web/LocalServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web {

namespace {

gfx::ImagePtr pictureFromBase64(const Json& data) {
    if (!data.is_string()) return nullptr;
    auto bytes = base64Decode(data.get<std::string>());
    if (!bytes || bytes->empty()) return nullptr;
    return gfx::Image::fromBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

int errorCodeFor(const std::string& errorText) {
    if (errorText.find("ERR_FILE_NOT_FOUND") != std::string::npos ||
        errorText.find("ERR_ACCESS_DENIED") != std::string::npos)
        return WebView::kErrorNotFound;
    if (errorText.find("ERR_ABORTED") != std::string::npos) return WebView::kErrorCancelled;
    return WebView::kErrorNetwork;
}

std::string answerText(const Json& remote) {
    if (!remote.is_object()) return {};
    if (auto value = remote.find("value"); value != remote.end()) {
        if (value->is_string()) return value->get<std::string>();
        return value->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return remote.value("unserializableValue", std::string());
}

// Scales the document's text: a font-size rule on the body, added last.
std::string textZoomScript(double zoom) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%d", static_cast<int>(std::lround(zoom * 100)));
    return std::string("(function(z){var s=document.getElementById('bookloom-text-zoom');"
                       "if(!s){if(z==100)return;s=document.createElement('style');s.id='bookloom-text-zoom';"
                       "(document.head||document.documentElement).appendChild(s);}"
                       "s.textContent=z==100?'':'body{font-size:'+z+'%}';})(") +
           percent + ")";
}

// The load rules: a sheet the view's world adopts into the document as it
// starts, marked by a first rule of a selector no document uses, so that
// the view's scripts find it in any world and take it out.
constexpr const char* kLoadRulesMark = "bookloom-load-rules";

std::string loadRulesScript(const std::string& css) {
    return std::string("(function (css) { if (!window.CSSStyleSheet || !('adoptedStyleSheets' in document)) return;"
                       " var sheet = new CSSStyleSheet(); sheet.replaceSync('") +
           kLoadRulesMark + " {} ' + css);"
                            " document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]); })(" +
           Json(css).dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
}

std::string dropLoadRulesScript() {
    return std::string("(function () { if (!('adoptedStyleSheets' in document)) return;"
                       " var sheets = document.adoptedStyleSheets;"
                       " var kept = sheets.filter(function (s) { try { return !(s.cssRules.length &&"
                       " s.cssRules[0].selectorText == '") +
           kLoadRulesMark + "'); } catch (e) { return true; } });"
                            " if (kept.length != sheets.length) document.adoptedStyleSheets = kept; })()";
}

// Run in the view's own world (one per document), puts style rules in a
// sheet that world makes and adopts last into the document: no element of
// the document and none of its style sheets, it cascades after them and
// applies to whatever root the document has. Set again, the rules replace
// those before, and the sheet is adopted last again if the document's
// scripts took it out or adopted others after it. An engine without
// adopted sheets gets a style element, last in the head. Answers true.
std::string adoptedSheetScript(const std::string& css) {
    return "(function (css) { if (window.CSSStyleSheet && 'adoptedStyleSheets' in document) {"
           " var sheet = window.readerRules || (window.readerRules = new CSSStyleSheet());"
           " sheet.replaceSync(css);"
           " document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) { return s !== sheet; })"
           ".concat([sheet]); return true; }"
           " var e = window.readerRulesElement || (window.readerRulesElement ="
           " document.createElementNS('http://www.w3.org/1999/xhtml', 'style'));"
           " (document.head || document.documentElement).appendChild(e); e.textContent = css; return true; })(" +
           Json(css).dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
}

// Why the server of local documents could not start, in one line: for want
// of descriptors when they fall short, which is what a person can mend (the
// server's own reason then names no cause), or the server's reason.
std::string serverFailure() {
    const std::string few = Browser::descriptorShortage();
    return "the server of local documents could not start: " + (few.empty() ? LocalServer::shared().failure() : few);
}

// Closes a page of the browser and the browser context it was made in, when
// the browser that made them still runs.
void closePage(const std::string& targetId, const std::string& contextId) {
    if (!Browser::shared().isRunning()) return;
    if (!targetId.empty()) Browser::shared().send("Target.closeTarget", {{"targetId", targetId}}, {}, {});
    if (!contextId.empty())
        Browser::shared().send("Target.disposeBrowserContext", {{"browserContextId", contextId}}, {}, {});
}

class EngineWebView final : public WebView, public BrowserSessionListener {
    BOOKLOOM_MADE_BY_MAKE;

    explicit EngineWebView(const gfx::Rect& frame) : WebView(frame) {}

public:
    void prepare() override;
    void load(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return loading_; }
    void evaluate(const std::string& script, EvaluateCallback callback) override;
    void evaluateIsolated(const std::string& script, EvaluateCallback callback) override;
    void snapshot(SnapshotCallback callback) override;
    void whenDrawn(std::function<void()> fn) override;
    void setStyleRules(const std::string& css, EvaluateCallback callback) override;
    void setTextZoom(double zoom) override;
    void setSilencesLeaving(bool silence) override;
    void setKeepsDocument(bool keep) override;

    void setHidden(bool hidden) override;
    void setPicturesPaused(bool paused) override;
    void setLoadStyleRules(const std::string& css) override;
    void boundsSizeDidChange(gfx::Size oldSize) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    void browserEvent(const std::string& method, const Json& params) override;
    void browserLost() override;
    void pageLost() override;

protected:
    void teardown() override;

private:
    enum class Mode { Nothing, Local, Network };
    // The kind of browser context a page is made in: one for local
    // documents or for the network, and one whose documents run their
    // scripts or not.
    struct Kind {
        bool local = true;
        bool scriptsOff = false;
        bool operator==(const Kind&) const = default;
    };
    using SessionWork = std::function<void(bool ready)>;

    // A load; `again`: of the document whose page went.
    void load(const std::string& url, bool again);
    // The page went (its browser, or it alone) with the document the view
    // shows or loads: the view loads it again (see WebView).
    void loadAgain();
    // No page could be made for the load under way: the view loads again,
    // waits for the browser to go, or shows that it cannot show its page.
    void pageNotMade();
    // The page went: what it showed goes, and the document loads again.
    void reloadAfterLoss();
    // Loads the document again once the browser that runs now has gone.
    void awaitBrowser();
    // The engine cannot show the page: the view shows so, and the load
    // under way fails.
    void cannotShow(const std::string& why);
    void withSession(SessionWork work);
    void attach();
    void makePage(const std::string& contextId, Kind kind);
    void attached(const std::string& targetId, const std::string& sessionId, const std::string& contextId, Kind kind);
    void detachAll(bool tellQueued);
    void command(const std::string& method, Json params, Browser::Reply reply = {});
    void navigate(const std::string& address, unsigned generation);
    // Asks the page to stop what it loads (see stopRefusedAt_).
    void stopPage();
    void navigateAgainIfHeld();
    void endLoad(unsigned generation, int errorCode, const std::string& description);
    void requestPaused(const Json& params);
    // Sends a script's commands now, or, while the view's own script world
    // or style sheet is being made, once it is (so that scripts run in the
    // order asked).
    void inOrder(std::function<void()> send);
    // Once the page's session is ready, runs `work` on the view in the order
    // of its scripts (see inOrder); `callback` gets none when the view or its
    // session goes first.
    using ScriptWork = std::function<void(EngineWebView& view, const EvaluateCallback& callback)>;
    void inScriptOrder(EvaluateCallback callback, ScriptWork work);
    // Runs a script in the page's main world (context 0) or in the context
    // given, and answers as evaluate does.
    void runScript(const std::string& script, int context, EvaluateCallback callback);
    // Hands the scripts' answers that have come to their callbacks, in the
    // order the scripts were asked, up to the first that has not come.
    void deliverAnswers();
    // Runs a script in the view's own world, making the world first when the
    // document has none yet (see evaluateIsolated).
    void runIsolated(const std::string& script, const EvaluateCallback& callback);
    // Puts the rules in the view's own style sheet of the shown document, or,
    // when the engine makes none, in a style element added from the view's
    // own world.
    void writeStyleRules(const std::string& css, const EvaluateCallback& callback);
    void makeStyleSheet(const std::string& css, const EvaluateCallback& callback);
    void writeStyleSheet(const std::string& sheet, const std::string& css, const EvaluateCallback& callback);
    // Lets the scripts held while a world or a sheet was made go on, in order.
    void releaseHeld();
    // The view's own world and style sheet are gone with their document: the
    // next isolated script or style rules make new ones.
    void forgetWorld() {
        worldContext_ = 0;
        styleSheetId_.clear();
        ++worldEpoch_;
    }
    void touch(const char* type, const ui::TouchSet& touches, bool down);
    void startScreencast();
    // Has the script that keeps a document from hearing that it is left run
    // at the start of every document of the page (see silencesLeaving).
    void silenceLeavingDocuments();
    // Has the script that cancels the navigations a document starts itself
    // run at the start of every document of the page (see keepsDocument).
    void keepDocuments();
    // Answers a dialog the document opened (see WebView).
    void dismissDialog(const Json& params);
    bool screencasting() const { return !sessionId_.empty() && !isHidden(); }
    // Pictures shown from now on are taken as they come (and none is
    // waited for any more).
    void forgetScroll() {
        drawnNow();
        awaitedScroll_.reset();
        shownScroll_.reset();
        pageScroll_.reset();
        awaitingFresh_ = false;
        ++pictureRequest_;
        pictureInFlight_ = 0;
        pictureAgain_ = false;
    }
    void scrolledTo(double x, double y);
    // The picture after the scripts asked so far is awaited: taken after
    // them, or one taken where they scrolled the page.
    bool awaitingPicture() const { return screencasting() && (awaitingFresh_ || awaitedScroll_ || scriptsAnswering_ > 0); }
    // Runs what waits for the view to be drawn, on a later turn.
    void drawnNow();
    // The scripts asked so far have all answered: a picture of the page as
    // they left it is taken.
    void pictureAfterScripts();
    // Asks for a picture of the page as it is now, or, while one is asked,
    // for another once it comes.
    void takePicture();
    // A picture of the page has come; `crowded`: when the engine sent it,
    // it had sent others whose acknowledgements it had not had yet.
    void showFrame(const Json& params, bool crowded);
    void screencastFrame(const Json& params);
    // The engine starts or stops sending pictures, and with that counts
    // those it waits on anew.
    void screencastRestarted() {
        picturesUnacknowledged_ = 0;
        ++screencastEpoch_;
    }
    Json metrics() const;

    std::string targetId_;
    std::string sessionId_;
    std::string contextId_;
    // The page's script that silences left documents: its identifier, and
    // whether it is being added.
    std::string leavingScript_;
    bool addingLeavingScript_ = false;
    // The page's script that keeps documents from navigating themselves:
    // its identifier, and whether it is being added.
    std::string keepingScript_;
    bool addingKeepingScript_ = false;
    // The view has asked its page to navigate, and the main frame's request
    // of that navigation has not come yet: any other request of a document
    // for the main frame is the document's own (see keepsDocument). A
    // request refused during the view's own navigation may have been that
    // navigation's (the document asked for the same file just before): the
    // navigation is then asked again, a few times at most.
    bool navigationAsked_ = false;
    // The navigation asked again after it was held (see stopRefusedAt_): the
    // held one may have gone on after all, and the file's next two requests
    // are the view's.
    bool heldNavigationRequest_ = false;
    bool refusedWhileAsked_ = false;
    // The browser refuses to stop a page while it commits a document whose
    // navigation it has already answered ("not attached to an active
    // page"); a navigation asked meanwhile starts, and is then neither
    // carried on nor answered once that document has committed. So after a
    // refused stop, the first commit of a document other than the view's
    // own navigation, while that navigation is unanswered, has that
    // navigation asked again. `navigationAnswerAwaited_` names the attempt
    // awaited (0: none), `navigationStarted_` the loader the browser gave it
    // when it started, `commits_` counts the main frame's commits, and
    // `stopRefusedAt_` their count when the refused stop was asked (0: no
    // stop refused since the last navigation answered).
    unsigned navigationAttempt_ = 0;
    unsigned navigationAnswerAwaited_ = 0;
    std::string navigationStarted_;
    unsigned commits_ = 0;
    unsigned stopRefusedAt_ = 0;
    // The loaders of every attempt at the load under way. An attempt held
    // and asked again may go on after all and commit: its document is the
    // view's own (never a document before it to ask again after), and is
    // then taken as the load's; the later attempts are stopped once it has
    // loaded (`settlesOwnDocument_`: a stop is asked before the load ends,
    // and if it is refused, a later attempt commits and is taken instead;
    // `settleRefused_`: the last such stop was refused, and a commit that is
    // not the view's ends the load, the document having moved on by itself).
    std::vector<std::string> ownLoaders_;
    bool settlesOwnDocument_ = false;
    bool settleRefused_ = false;
    unsigned settleAsked_ = 0;
    bool isOwnLoader(const std::string& loader) const;
    // The view's own document of an earlier attempt has committed.
    void takeOwnDocument(const std::string& loader);
    // The load's document has loaded: the load ends, once no later attempt
    // can replace it.
    void documentLoaded(unsigned generation);
    // A navigation asked again is refused too while the page still commits
    // the document before: it is asked again, this many times at most.
    int heldRetries_ = 0;
    static constexpr int kHeldRetries = 100;
    int navigationRetries_ = 0;
    static constexpr int kNavigationRetries = 3;
    // The request is for the main frame's document, and is not the one the
    // view asked for (see keepsDocument).
    bool isDocumentsOwnNavigation(const Json& params, const std::string& url);
    // The page's documents' scripts are being turned off (see
    // scriptsDisabled).
    bool disablingScripts_ = false;
    // Navigations that wait until the page has that script, and its scripts
    // are off when asked: one sent before the engine has taken them may
    // start its document without them.
    std::vector<std::function<void()>> afterLeavingScript_;
    // The script that gives new documents the load rules, and the asks for
    // it (one answered after a newer was asked is taken back).
    std::string loadRulesScript_;
    unsigned loadRulesAsked_ = 0;
    void addLoadRules();
    bool addingLoadRules_ = false;
    bool settingUpPage() const {
        return addingLeavingScript_ || addingKeepingScript_ || disablingScripts_ || addingLoadRules_;
    }
    void pageSetUp() {
        if (settingUpPage()) return;
        auto waiting = std::move(afterLeavingScript_);
        afterLeavingScript_.clear();
        for (auto& work : waiting) work();
    }
    Kind sessionKind_;   // the kind of the page's context
    Kind wantKind_;      // the kind of context the next load needs
    bool attaching_ = false;
    std::vector<SessionWork> queued_;

    Mode mode_ = Mode::Nothing;
    std::optional<LocalDocument> local_;
    std::string address_;   // where the last load navigates the page
    bool loading_ = false;
    bool started_ = false;
    // The browser in which the document's page was lost alone before it had
    // loaded (0: none), and whether the view waits for that browser to go
    // before it loads the document again (the wait's token).
    unsigned lostAloneIn_ = 0;
    bool awaitingBrowser_ = false;
    unsigned awaitToken_ = 0;
    // Why no page could be made, when it is not the browser's doing (local
    // documents have no server); empty otherwise.
    std::string cannotAttach_;
    std::string frameId_;                     // the page's main frame
    std::string expectedLoader_;              // the loader of the navigation under way
    std::vector<std::string> loadedLoaders_;   // loaders whose document has loaded, latest last
    unsigned generation_ = 0;

    // The view's own script world in the shown document (its execution
    // context, 0 while there is none), the count of the documents it was
    // made for, and the scripts held back while it is being made.
    int worldContext_ = 0;
    unsigned worldEpoch_ = 0;
    // (Also while the view's own style sheet is being made.)
    bool makingWorld_ = false;
    // The view's own style sheet in the shown document (empty while there is
    // none), and whether the page's session has the engine's style domains
    // on, which the sheets need.
    std::string styleSheetId_;
    bool styleDomains_ = false;
    // The answers of the scripts sent, in the order asked, until they are
    // handed over: a script's answer, and the replies it still awaits (its
    // own and, while pictures are shown, the scroll asked after it).
    struct PendingAnswer {
        std::optional<std::string> text;
        EvaluateCallback callback;
        int awaited = 0;
    };
    std::deque<std::shared_ptr<PendingAnswer>> answers_;
    std::vector<std::function<void()>> afterWorld_;

    // The page's pictures: where the page was scrolled in the one shown, and
    // whether the view waits for one taken where the page is now scrolled
    // (pictures taken before a scroll are then not shown).
    struct Scroll {
        double x = 0, y = 0;
        bool operator==(const Scroll& other) const {
            return std::abs(x - other.x) < 0.5 && std::abs(y - other.y) < 0.5;
        }
    };
    std::optional<Scroll> shownScroll_;
    std::optional<Scroll> awaitedScroll_;
    // Where the page was last known to be scrolled.
    std::optional<Scroll> pageScroll_;
    unsigned pictureRequest_ = 0;
    // Scripts sent while pictures are shown that have not all answered yet,
    // and whether the picture taken after them is awaited (pictures that
    // come meanwhile may have been taken before they ran: not shown).
    unsigned scriptsAnswering_ = 0;
    bool awaitingFresh_ = false;
    // The picture asked for that has not come yet (its request; 0: none),
    // and whether the page may have changed since it was asked.
    unsigned pictureInFlight_ = 0;
    bool pictureAgain_ = false;
    // Pictures received whose acknowledgement the engine has not answered
    // yet, counted since the engine last started or stopped sending them
    // (the count of which tells the answers of acknowledgements sent
    // before).
    int picturesUnacknowledged_ = 0;
    unsigned screencastEpoch_ = 0;
    // What runs once the picture awaited is shown (see whenDrawn).
    std::function<void()> onDrawn_;
};

Json EngineWebView::metrics() const {
    gfx::Size size = bounds().size;
    int width = std::clamp(static_cast<int>(std::lround(size.width)), 1, 8192);
    int height = std::clamp(static_cast<int>(std::lround(size.height)), 1, 8192);
    if (size.width <= 0 || size.height <= 0) width = 800, height = 600;
    return {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}};
}

void EngineWebView::command(const std::string& method, Json params, Browser::Reply reply) {
    if (sessionId_.empty()) {
        if (reply) reply(std::nullopt, "no page");
        return;
    }
    Browser::shared().send(method, std::move(params), sessionId_, std::move(reply));
}

void EngineWebView::withSession(SessionWork work) {
    if (!sessionId_.empty()) {
        work(true);
        return;
    }
    queued_.push_back(std::move(work));
    if (!attaching_) attach();
}

// Every view has a browser context of its own (its own cache and storage,
// gone with the view). The context of a view that shows local documents has
// a proxy that refuses every connection but those to the server of local
// documents: what its pages could send around the request checks (a peer
// connection, a speculative load) goes nowhere. A view whose documents run
// no scripts of their own has a context for them alone, and so a renderer
// process that no document with scripts has held.
void EngineWebView::attach() {
    attaching_ = true;
    const Kind kind = wantKind_;
    Json context = Json::object();
    if (kind.local) {
        std::string proxy = Browser::refusingProxy();
        if (proxy.empty() || !LocalServer::shared().start()) {
            const std::string few = Browser::descriptorShortage();
            cannotAttach_ = !proxy.empty() ? serverFailure()
                            : few.empty()  ? "no loopback port could be reserved for local documents"
                                           : "no loopback port could be reserved for local documents: " + few;
            base::RunLoop::main().performAfter(0, weakSelf<EngineWebView>(), [this] { detachAll(true); });
            return;
        }
        context["proxyServer"] = proxy;
        // Addresses of this machine too ("<-loopback>" takes back the
        // engine's own exception for them), but for the origins of local
        // documents.
        context["proxyBypassList"] = "<-loopback>;*.localhost:" + std::to_string(LocalServer::shared().port());
    }
    auto weak = weakSelf<EngineWebView>();
    Browser::shared().send("Target.createBrowserContext", context, {},
                           [weak, kind](const std::optional<Json>& made, const std::string& error) {
                               auto self = weak.lock();
                               std::string contextId =
                                   made ? made->value("browserContextId", std::string()) : std::string();
                               if (!self) {
                                   closePage({}, contextId);
                                   return;
                               }
                               if (contextId.empty()) {
                                   TRACE("web view: no browser context (%s)", error.c_str());
                                   self->detachAll(true);
                                   return;
                               }
                               self->makePage(contextId, kind);
                           });
}

void EngineWebView::makePage(const std::string& contextId, Kind kind) {
    Json size = metrics();
    Json params = {{"url", "about:blank"}, {"width", size["width"]}, {"height", size["height"]},
                   {"browserContextId", contextId}};
    auto weak = weakSelf<EngineWebView>();
    Browser::shared().send("Target.createTarget", params, {}, [weak, contextId, kind](const std::optional<Json>& made, const std::string& error) {
        auto self = weak.lock();
        std::string targetId = made ? made->value("targetId", std::string()) : std::string();
        if (!self || targetId.empty()) {
            closePage(targetId, contextId);
            if (self) {
                TRACE("web view: no page from the browser (%s)", error.c_str());
                self->detachAll(true);
            }
            return;
        }
        Browser::shared().send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                               [weak, targetId, contextId, kind](const std::optional<Json>& joined, const std::string&) {
                                   auto view = weak.lock();
                                   std::string sessionId =
                                       joined ? joined->value("sessionId", std::string()) : std::string();
                                   if (!view || sessionId.empty()) {
                                       closePage(targetId, contextId);
                                       if (view) view->detachAll(true);
                                       return;
                                   }
                                   view->attached(targetId, sessionId, contextId, kind);
                               });
    });
}

void EngineWebView::attached(const std::string& targetId, const std::string& sessionId, const std::string& contextId,
                             Kind kind) {
    if (kind != wantKind_) {
        // A load of the other kind came meanwhile: its page is made instead.
        closePage(targetId, contextId);
        attach();
        return;
    }
    attaching_ = false;
    targetId_ = targetId;
    sessionId_ = sessionId;
    contextId_ = contextId;
    sessionKind_ = kind;
    Browser::shared().listen(sessionId_, std::static_pointer_cast<BrowserSessionListener>(strongSelf<EngineWebView>()));
    command("Page.enable", Json::object());
    command("Page.setLifecycleEventsEnabled", {{"enabled", true}});
    command("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}});
    command("Emulation.setDeviceMetricsOverride", metrics());
    command("Emulation.setDefaultBackgroundColorOverride", {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
    // Taken before any navigation of the page: no document of it runs a
    // script of its own.
    disablingScripts_ = kind.scriptsOff;
    if (kind.scriptsOff)
        command("Emulation.setScriptExecutionDisabled", {{"value", true}},
                [weak = weakSelf<EngineWebView>(), session = sessionId](const std::optional<Json>& result,
                                                                        const std::string& error) {
                    auto self = weak.lock();
                    if (!self || self->sessionId_ != session) return;
                    if (!result) TRACE("web view: scripts not turned off (%s)", error.c_str());
                    self->disablingScripts_ = false;
                    self->pageSetUp();
                });
    leavingScript_.clear();
    addingLeavingScript_ = false;
    keepingScript_.clear();
    addingKeepingScript_ = false;
    afterLeavingScript_.clear();
    styleDomains_ = false;
    if (silencesLeaving()) silenceLeavingDocuments();
    if (keepsDocument()) keepDocuments();
    loadRulesScript_.clear();
    addingLoadRules_ = false;
    ++loadRulesAsked_;
    if (!loadStyleRules().empty()) addLoadRules();
    if (!isHidden()) startScreencast();
    auto work = std::move(queued_);
    queued_.clear();
    for (auto& item : work) item(true);
}

void EngineWebView::detachAll(bool tellQueued) {
    attaching_ = false;
    if (!sessionId_.empty()) Browser::shared().forget(sessionId_);
    sessionId_.clear();
    targetId_.clear();
    contextId_.clear();
    frameId_.clear();
    forgetWorld();
    // Scripts held for a world of the page gone are answered (with none:
    // there is no page to run them).
    makingWorld_ = false;
    auto held = std::move(afterWorld_);
    afterWorld_.clear();
    for (auto& send : held) send();
    auto work = std::move(queued_);
    queued_.clear();
    if (tellQueued)
        for (auto& item : work) item(false);
}

void EngineWebView::prepare() {
    if (sessionId_.empty() && !attaching_) withSession([](bool) {});
}

void EngineWebView::load(const std::string& url) { load(url, false); }

void EngineWebView::load(const std::string& url, bool again) {
    if (!url.empty() && !isLoadableUrl(url)) return;
    if (!again) {
        // A load asked for starts afresh.
        lostAloneIn_ = 0;
        awaitingBrowser_ = false;
    }
    if (url.empty()) clearCannotShow();
    if (loading_) {
        bool wasStarted = started_;
        loading_ = false;
        stopPage();
        if (wasStarted) tellFail(kErrorCancelled, "cancelled");
    }
    setUrl(url);
    forgetScroll();
    forgetWorld();
    unsigned generation = ++generation_;
    loading_ = true;
    started_ = false;
    navigationRetries_ = 0;
    heldRetries_ = 0;
    heldNavigationRequest_ = false;
    expectedLoader_.clear();
    ownLoaders_.clear();
    settlesOwnDocument_ = false;

    std::string address = "about:blank";
    int refused = 0;   // the error the load ends with at once, if any
    local_.reset();
    mode_ = Mode::Nothing;
    if (auto parsed = url.empty() ? std::nullopt : base::Url::parse(url); parsed && parsed->isFileUrl()) {
        local_ = LocalContent::document(url, fileRoot());
        if (!local_) {
            refused = kErrorNotFound;
        } else if (!LocalServer::shared().place(*local_)) {
            local_.reset();
            refused = kErrorEngine;
        }
        if (local_) {
            mode_ = Mode::Local;
            address = local_->address;
        }
    } else if (parsed) {
        mode_ = Mode::Network;
        address = url;
    }
    address_ = address;
    // A page of the other kind of context is left for a new one.
    if (mode_ != Mode::Nothing) wantKind_.local = mode_ == Mode::Local;
    wantKind_.scriptsOff = scriptsDisabled();
    if (!sessionId_.empty() && sessionKind_ != wantKind_) {
        closePage(targetId_, contextId_);
        detachAll(false);
        layer()->setContents(nullptr);
    }
    if (again) {
        // Its delegate hears at once that the document loads again, before
        // what was asked of the page that went is answered (with none).
        started_ = true;
        tellStart();
        if (generation != generation_) return;
    }
    base::RunLoop::main().performAfter(0, weakSelf<EngineWebView>(), [this, generation, address, refused] {
        if (generation != generation_ || !loading_) return;
        if (!started_) {
            started_ = true;
            tellStart();
            if (generation != generation_) return;
        }
        if (refused == kErrorEngine) {
            cannotShow(serverFailure());
            return;
        }
        if (refused != 0) {
            endLoad(generation, refused, "the file is missing or outside its folder");
            return;
        }
        navigate(address, generation);
    });
}

void EngineWebView::navigate(const std::string& address, unsigned generation) {
    auto weak = weakSelf<EngineWebView>();
    withSession([weak, address, generation](bool ready) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        if (!ready) {
            // The page could not be made: the browser went meanwhile, or
            // does not run.
            if (self->loading_) self->pageNotMade();
            return;
        }
        if (self->settingUpPage()) {
            self->afterLeavingScript_.push_back([weak, address, generation] {
                if (auto again = weak.lock(); again && generation == again->generation_) again->navigate(address, generation);
            });
            return;
        }
        self->navigationAsked_ = true;
        self->refusedWhileAsked_ = false;
        const unsigned attempt = ++self->navigationAttempt_;
        self->navigationAnswerAwaited_ = attempt;
        self->navigationStarted_.clear();
        self->command("Page.navigate", {{"url", address}},
                      [weak, address, generation, attempt, session = self->sessionId_](
                          const std::optional<Json>& result, const std::string& error) {
                          auto view = weak.lock();
                          if (!view) return;
                          if (result && generation == view->generation_) {
                              if (auto loader = result->value("loaderId", std::string());
                                  !loader.empty() && !view->isOwnLoader(loader))
                                  view->ownLoaders_.push_back(loader);
                          }
                          if (attempt != view->navigationAnswerAwaited_) return;
                          view->navigationAnswerAwaited_ = 0;
                          const bool stopRefused = view->stopRefusedAt_ != 0;
                          view->stopRefusedAt_ = 0;
                          if (generation != view->generation_ || !view->loading_) return;
                          if (!result) {
                              // (A page that went took its navigation with it:
                              // the view has heard, and loads again.)
                              if (session == view->sessionId_) view->endLoad(generation, kErrorEngine, error);
                              return;
                          }
                          std::string errorText = result->value("errorText", std::string());
                          // Asked again just as the document before commits,
                          // the navigation may be refused as well, not even
                          // started: it is asked again, as the stop was
                          // refused, until the page takes it.
                          if (errorCodeFor(errorText) == kErrorCancelled && stopRefused &&
                              result->value("loaderId", std::string()).empty() &&
                              view->heldRetries_ < kHeldRetries) {
                              ++view->heldRetries_;
                              view->heldNavigationRequest_ = view->navigationAsked_;
                              view->stopPage();
                              view->navigate(address, generation);
                              return;
                          }
                          if (errorCodeFor(errorText) == kErrorCancelled && view->refusedWhileAsked_ &&
                              view->navigationRetries_ < kNavigationRetries) {
                              ++view->navigationRetries_;
                              view->navigate(address, generation);
                              return;
                          }
                          if (!errorText.empty()) {
                              view->endLoad(generation, errorCodeFor(errorText), errorText);
                              return;
                          }
                          if (auto frame = result->value("frameId", std::string()); !frame.empty())
                              view->frameId_ = frame;
                          // A move inside the same document loads nothing more.
                          std::string loader = result->value("loaderId", std::string());
                          view->expectedLoader_ = loader;
                          bool loaded = std::find(view->loadedLoaders_.begin(), view->loadedLoaders_.end(), loader) !=
                                        view->loadedLoaders_.end();
                          if (loader.empty() || loaded) view->documentLoaded(generation);
                      });
    });
}

bool EngineWebView::isOwnLoader(const std::string& loader) const {
    return !loader.empty() && std::find(ownLoaders_.begin(), ownLoaders_.end(), loader) != ownLoaders_.end();
}

void EngineWebView::takeOwnDocument(const std::string& loader) {
    if (!loading_ || loader == expectedLoader_) return;
    const bool latest = navigationAnswerAwaited_ != 0 && navigationAnswerAwaited_ == navigationAttempt_ &&
                        loader == navigationStarted_;
    // The held navigation went on after all: nothing is asked again, and
    // the answers of the attempts after it are not awaited (if one of them
    // commits, it is taken in turn).
    stopRefusedAt_ = 0;
    if (latest) return;
    TRACE("web view: an attempt at the navigation held before commits its document");
    navigationAnswerAwaited_ = 0;
    expectedLoader_ = loader;
    settlesOwnDocument_ = true;
    settleRefused_ = false;
    if (std::find(loadedLoaders_.begin(), loadedLoaders_.end(), loader) != loadedLoaders_.end())
        documentLoaded(generation_);
}

void EngineWebView::documentLoaded(unsigned generation) {
    if (generation != generation_ || !loading_) return;
    if (!settlesOwnDocument_ || sessionId_.empty()) {
        endLoad(generation, 0, {});
        return;
    }
    // The document has loaded, so a stop leaves it whole; it cancels the
    // attempts asked after it, which would replace it. Refused, one of them
    // is committing: it is taken when it has.
    const unsigned asked = ++settleAsked_;
    const std::string loader = expectedLoader_;
    auto weak = weakSelf<EngineWebView>();
    command("Page.stopLoading", Json::object(),
            [weak, generation, asked, loader, commits = commits_](const std::optional<Json>& result,
                                                                   const std::string&) {
                auto self = weak.lock();
                if (!self || asked != self->settleAsked_ || generation != self->generation_ || !self->loading_ ||
                    loader != self->expectedLoader_)
                    return;
                // Refused with no commit of another document since it was
                // asked: one is on its way.
                if (!result && self->commits_ == commits) {
                    self->settleRefused_ = true;
                    return;
                }
                self->endLoad(generation, 0, {});
            });
}

void EngineWebView::endLoad(unsigned generation, int errorCode, const std::string& description) {
    if (generation != generation_ || !loading_) return;
    loading_ = false;
    settlesOwnDocument_ = false;
    if (errorCode != 0) {
        tellFail(errorCode, description);
        return;
    }
    navigationAsked_ = false;
    heldNavigationRequest_ = false;
    // The browser shows pages: its starts are counted anew.
    if (mode_ != Mode::Nothing) Browser::shared().pageLoaded();
    // A document kept where it is has no documents before or after it to
    // move to.
    if (keepsDocument()) command("Page.resetNavigationHistory", Json::object());
    lostAloneIn_ = 0;
    clearCannotShow();
    if (textZoom() == 1) {
        tellFinish();
        return;
    }
    // The zoom applies before the load is reported, so that whoever measures
    // the document then sees its text at that size.
    loading_ = true;
    auto weak = weakSelf<EngineWebView>();
    command("Runtime.evaluate", {{"expression", textZoomScript(textZoom())}},
            [weak, generation, session = sessionId_](const std::optional<Json>& result, const std::string&) {
                auto self = weak.lock();
                if (!self || generation != self->generation_ || !self->loading_) return;
                // (The page went: the view loads again.)
                if (!result && session != self->sessionId_) return;
                self->loading_ = false;
                self->tellFinish();
            });
}

void EngineWebView::stopLoading() {
    if (!loading_) return;
    bool wasStarted = started_;
    loading_ = false;
    navigationAsked_ = false;
    heldNavigationRequest_ = false;
    awaitingBrowser_ = false;
    ++generation_;
    stopPage();
    if (wasStarted) tellFail(kErrorCancelled, "cancelled");
}

void EngineWebView::stopPage() {
    if (sessionId_.empty()) return;
    auto weak = weakSelf<EngineWebView>();
    // (Counted from 1, so that 0 says no stop was refused.)
    const unsigned commitsAsked = commits_ + 1;
    command("Page.stopLoading", Json::object(),
            [weak, commitsAsked, session = sessionId_](const std::optional<Json>& result, const std::string&) {
                auto self = weak.lock();
                if (!self || result || session != self->sessionId_) return;
                self->stopRefusedAt_ = commitsAsked;
                // The document may have committed before the refusal came.
                self->navigateAgainIfHeld();
            });
}

void EngineWebView::navigateAgainIfHeld() {
    if (stopRefusedAt_ == 0 || commits_ + 1 == stopRefusedAt_ || !loading_ || navigationAnswerAwaited_ == 0 ||
        navigationAnswerAwaited_ != navigationAttempt_)
        return;
    stopRefusedAt_ = 0;
    TRACE("web view: a navigation held by the commit of the document before is asked again");
    // (The stop ends the held navigation; its answer is not awaited any
    // more.)
    navigationAnswerAwaited_ = 0;
    heldNavigationRequest_ = navigationAsked_;
    stopPage();
    navigate(address_, generation_);
}

void EngineWebView::inScriptOrder(EvaluateCallback callback, ScriptWork work) {
    auto weak = weakSelf<EngineWebView>();
    withSession([weak, callback = std::move(callback), work = std::move(work)](bool ready) {
        auto self = weak.lock();
        if (!self || !ready) {
            if (callback) callback(std::nullopt);
            return;
        }
        self->inOrder([weak, callback, work] {
            auto view = weak.lock();
            if (!view) {
                if (callback) callback(std::nullopt);
                return;
            }
            work(*view, callback);
        });
    });
}

void EngineWebView::evaluate(const std::string& script, EvaluateCallback callback) {
    inScriptOrder(std::move(callback), [script](EngineWebView& view, const EvaluateCallback& answer) {
        view.runScript(script, 0, answer);
    });
}

// The view's own world is made once per document, by the first isolated
// script that needs it; scripts asked meanwhile wait for it, in order.
void EngineWebView::evaluateIsolated(const std::string& script, EvaluateCallback callback) {
    inScriptOrder(std::move(callback), [script](EngineWebView& view, const EvaluateCallback& answer) {
        view.runIsolated(script, answer);
    });
}

void EngineWebView::runIsolated(const std::string& script, const EvaluateCallback& callback) {
    if (worldContext_ != 0) {
        runScript(script, worldContext_, callback);
        return;
    }
    makingWorld_ = true;
    const unsigned epoch = worldEpoch_;
    const std::string frame = frameId_.empty() ? targetId_ : frameId_;
    auto weak = weakSelf<EngineWebView>();
    command("Page.createIsolatedWorld", {{"frameId", frame}, {"worldName", "bookloom-reader"}, {"grantUniveralAccess", false}},
            [weak, script, callback, epoch](const std::optional<Json>& made, const std::string& error) {
                auto owner = weak.lock();
                if (!owner) {
                    if (callback) callback(std::nullopt);
                    return;
                }
                const int context = made ? made->value("executionContextId", 0) : 0;
                if (context == 0) TRACE("web view: no script world of its own (%s)", error.c_str());
                if (epoch == owner->worldEpoch_) owner->worldContext_ = context;
                if (context != 0) owner->runScript(script, context, callback);
                else if (callback) callback(std::nullopt);
                // (A page that went has answered the held scripts already.)
                if (owner->makingWorld_) owner->releaseHeld();
            });
}

void EngineWebView::releaseHeld() {
    makingWorld_ = false;
    auto held = std::move(afterWorld_);
    afterWorld_.clear();
    for (auto& send : held) inOrder(std::move(send));
}

// The rules go into a style sheet the engine keeps for the view, one per
// document: the engine's own, not in the document's list of sheets and
// with no element in the document, so that nothing the document's scripts
// do to its elements (removing every style element that comes, putting a
// new root in place) takes the rules away. The sheet is made by the first
// rules a document gets; scripts asked meanwhile wait for it, in order. The
// engine makes such sheets for HTML documents only: an XHTML document gets
// a sheet adopted from the view's own world, which no element holds either
// and which its scripts would have to look for in the document's adopted
// sheets to take out.
void EngineWebView::setStyleRules(const std::string& css, EvaluateCallback callback) {
    inScriptOrder(std::move(callback), [css](EngineWebView& view, const EvaluateCallback& answer) {
        view.writeStyleRules(css, answer);
    });
    // The load rules, in place until now, go once these apply (they would
    // cascade after them).
    if (!loadStyleRules().empty()) evaluateIsolated(dropLoadRulesScript(), nullptr);
}

void EngineWebView::setLoadStyleRules(const std::string& css) {
    if (css == loadStyleRules()) return;
    WebView::setLoadStyleRules(css);
    if (sessionId_.empty()) return;   // (the page made next has them)
    if (!loadRulesScript_.empty()) {
        command("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", loadRulesScript_}});
        loadRulesScript_.clear();
    }
    ++loadRulesAsked_;
    if (!css.empty()) {
        addLoadRules();
    } else if (addingLoadRules_) {
        // (The one asked is taken back as it answers.)
        addingLoadRules_ = false;
        pageSetUp();
    }
}

// A load asked meanwhile waits until the page has the script: sent before
// the engine has taken it, it may start its document without the rules.
void EngineWebView::addLoadRules() {
    addingLoadRules_ = true;
    auto weak = weakSelf<EngineWebView>();
    command("Page.addScriptToEvaluateOnNewDocument",
            {{"source", loadRulesScript(loadStyleRules())}, {"worldName", "bookloom-rules"}},
            [weak, session = sessionId_, asked = loadRulesAsked_](const std::optional<Json>& result,
                                                                 const std::string&) {
                auto self = weak.lock();
                if (!self || self->sessionId_ != session) return;
                const std::string identifier = result ? result->value("identifier", std::string()) : std::string();
                if (asked != self->loadRulesAsked_) {
                    if (!identifier.empty())
                        self->command("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
                    return;
                }
                self->loadRulesScript_ = identifier;
                self->addingLoadRules_ = false;
                self->pageSetUp();
            });
}

void EngineWebView::writeStyleSheet(const std::string& sheet, const std::string& css, const EvaluateCallback& callback) {
    command("CSS.setStyleSheetText", {{"styleSheetId", sheet}, {"text", css}},
            [callback](const std::optional<Json>& result, const std::string&) {
                if (callback) callback(result ? std::optional<std::string>("true") : std::nullopt);
            });
}

void EngineWebView::writeStyleRules(const std::string& css, const EvaluateCallback& callback) {
    auto weak = weakSelf<EngineWebView>();
    if (!styleSheetId_.empty()) {
        writeStyleSheet(styleSheetId_, css, callback);
        return;
    }
    // The engine's style domains answer their start once the document's own
    // sheets are in: the sheet is asked for after that.
    makingWorld_ = true;
    if (!styleDomains_) {
        styleDomains_ = true;
        command("DOM.enable", Json::object());
        command("CSS.enable", Json::object(),
                [weak, css, callback, session = sessionId_](const std::optional<Json>&, const std::string&) {
                    auto self = weak.lock();
                    // (A page that went has answered the held scripts already.)
                    if (self && self->sessionId_ == session) self->makeStyleSheet(css, callback);
                    else if (callback) callback(std::nullopt);
                });
        return;
    }
    makeStyleSheet(css, callback);
}

void EngineWebView::makeStyleSheet(const std::string& css, const EvaluateCallback& callback) {
    auto weak = weakSelf<EngineWebView>();
    const unsigned epoch = worldEpoch_;
    const std::string frame = frameId_.empty() ? targetId_ : frameId_;
    command("CSS.createStyleSheet", {{"frameId", frame}},
            [weak, css, callback, epoch, session = sessionId_](const std::optional<Json>& made, const std::string&) {
                auto self = weak.lock();
                // (A page that went has answered the held scripts already.)
                if (!self || self->sessionId_ != session) {
                    if (callback) callback(std::nullopt);
                    return;
                }
                const std::string sheet = made ? made->value("styleSheetId", std::string()) : std::string();
                if (!sheet.empty()) {
                    if (epoch == self->worldEpoch_) self->styleSheetId_ = sheet;
                    self->writeStyleSheet(sheet, css, callback);
                    if (self->makingWorld_) self->releaseHeld();
                    return;
                }
                // No sheet of the engine's own (the engine makes them for
                // HTML documents only, not for XHTML ones, or the page went):
                // the rules go into a sheet the view's own world adopts into
                // the document, ahead of the scripts held meanwhile.
                if (!self->makingWorld_) {
                    if (callback) callback(std::nullopt);
                    return;
                }
                self->makingWorld_ = false;
                self->runIsolated(adoptedSheetScript(css), callback);
                // (A world being made for it lets them go once it is made.)
                if (!self->makingWorld_) self->releaseHeld();
            });
}

void EngineWebView::inOrder(std::function<void()> send) {
    if (makingWorld_) {
        afterWorld_.push_back(std::move(send));
        return;
    }
    send();
}

void EngineWebView::runScript(const std::string& script, int context, EvaluateCallback callback) {
    // A script may scroll the page or change how it looks. While the view
    // shows the page's pictures, where it is scrolled is asked right after
    // the script and known before whoever asked hears the answer, so that
    // the picture shown by then is not one taken before the scroll; and
    // once the scripts asked have all answered, a picture of the page as
    // they left it is taken. A script that answers with a promise answers
    // once it is fulfilled, which may be after scripts asked later have
    // run: their answers wait for its own (answers come in the order asked).
    auto weak = weakSelf<EngineWebView>();
    const bool askScroll = screencasting();
    if (askScroll) ++scriptsAnswering_;
    auto pending = std::make_shared<PendingAnswer>();
    pending->callback = std::move(callback);
    pending->awaited = askScroll ? 2 : 1;
    answers_.push_back(pending);
    auto arrived = [weak, pending] {
        if (--pending->awaited > 0) return;
        if (auto view = weak.lock()) {
            view->deliverAnswers();
        } else if (auto call = std::exchange(pending->callback, nullptr)) {
            call(pending->text);
        }
    };
    Json params = {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}};
    if (context != 0) params["contextId"] = context;
    command("Runtime.evaluate", std::move(params),
            [pending, arrived](const std::optional<Json>& result, const std::string&) {
                if (result && !result->contains("exceptionDetails")) {
                    Json remote = result->value("result", Json::object());
                    if (remote.value("type", std::string()) != "undefined") pending->text = answerText(remote);
                }
                arrived();
            });
    if (!askScroll) return;
    command("Runtime.evaluate", {{"expression", "[window.scrollX, window.scrollY]"}, {"returnByValue", true}},
            [weak, arrived](const std::optional<Json>& result, const std::string&) {
                auto view = weak.lock();
                Json at = result ? result->value("result", Json::object()).value("value", Json()) : Json();
                if (view && at.is_array() && at.size() == 2 && at[0].is_number() && at[1].is_number())
                    view->scrolledTo(at[0].get<double>(), at[1].get<double>());
                // (A page that gave no answer, its browser gone, has no
                // picture to take: none is asked, which would start it again.)
                if (view && view->scriptsAnswering_ > 0 && --view->scriptsAnswering_ == 0 && result)
                    view->pictureAfterScripts();
                arrived();
            });
}

void EngineWebView::deliverAnswers() {
    // (An answer's callback may ask for more scripts, and deliver them.)
    while (!answers_.empty() && answers_.front()->awaited == 0) {
        auto answer = answers_.front();
        answers_.pop_front();
        if (auto call = std::exchange(answer->callback, nullptr)) call(answer->text);
    }
}

// The page is scrolled to (x, y): unless the picture shown was taken there,
// it is taken away until one taken there comes (a picture asked before now
// may show the page before the scroll).
void EngineWebView::scrolledTo(double x, double y) {
    const Scroll now{x, y};
    pageScroll_ = now;
    if (awaitedScroll_ ? *awaitedScroll_ == now : shownScroll_ && *shownScroll_ == now) return;
    awaitedScroll_ = now;
    layer()->setContents(nullptr);
    ++pictureRequest_;
    if (pictureInFlight_ != 0) pictureAgain_ = true;
}

// Pictures of the page come when it changes, but the engine drops those it
// takes while earlier ones wait to be acknowledged, and sends none again
// once the page changes no more: a page that changed while its pictures
// waited (restyled or scrolled by a script, or an image of its own come in)
// would go on showing how it was. So a picture is also asked for after the
// scripts have answered, after a picture that is not shown (it may be older
// than the scripts), and after one the engine sent while others waited for
// their acknowledgement (it may drop the next): asked after the
// acknowledgement, it shows the page at least as it was when any picture
// dropped before was taken. One is asked at a time, and another once it
// comes if the page changed meanwhile, so that the last picture shown is
// one taken after the page's last change.
void EngineWebView::pictureAfterScripts() {
    if (!screencasting()) return;
    // Until it comes no other is shown: one that comes meanwhile may have
    // been taken before the scripts ran, and so may the one asked already,
    // which is not waited for (its answer is not wanted).
    awaitingFresh_ = true;
    pictureInFlight_ = 0;
    takePicture();
}

void EngineWebView::takePicture() {
    if (!screencasting()) return;
    if (pictureInFlight_ != 0) {
        pictureAgain_ = true;
        return;
    }
    pictureAgain_ = false;
    const unsigned request = ++pictureRequest_;
    pictureInFlight_ = request;
    // (Encoded for speed: it is decoded here at once, and a larger answer on
    // the pipe costs less than compressing it well.)
    command("Page.captureScreenshot", {{"format", "png"}, {"optimizeForSpeed", true}},
            [weak = weakSelf<EngineWebView>(), request](const std::optional<Json>& result, const std::string&) {
                auto self = weak.lock();
                if (!self || self->pictureInFlight_ != request) return;
                self->pictureInFlight_ = 0;
                // Shown unless something shown or done since may be newer
                // (then another has been asked for).
                if (request == self->pictureRequest_) {
                    // Without it, the next picture that comes is shown.
                    self->awaitingFresh_ = false;
                    const std::optional<Scroll> at = self->pageScroll_;
                    self->awaitedScroll_.reset();
                    auto picture = result ? pictureFromBase64(result->value("data", Json())) : nullptr;
                    if (picture && self->screencasting()) {
                        self->layer()->setContents(picture);
                        self->shownScroll_ = at;
                    }
                    // (Also without a picture: none newer is on its way.)
                    if (!self->awaitingPicture()) self->drawnNow();
                }
                // (A page that gave no answer, its browser gone, is not
                // asked again.)
                if (self->pictureAgain_ && result) self->takePicture();
            });
}

namespace {

bool samePixels(const gfx::Image& a, const gfx::Image& b) {
    const gfx::PixelSize size = a.pixelSize();
    if (size != b.pixelSize()) return false;
    const auto row = static_cast<std::size_t>(size.width) * sizeof(std::uint32_t);
    for (int y = 0; y < size.height; ++y) {
        const auto* first = reinterpret_cast<const char*>(a.pixels()) + static_cast<std::size_t>(y) * a.stride();
        const auto* second = reinterpret_cast<const char*>(b.pixels()) + static_cast<std::size_t>(y) * b.stride();
        if (std::memcmp(first, second, row) != 0) return false;
    }
    return true;
}

} // namespace

// The engine answers acknowledgements and sends pictures in one order: when
// a picture comes, the acknowledgements it had not had when it sent it are
// those whose answers have not come yet, counted here.
void EngineWebView::screencastFrame(const Json& params) {
    // (One sent before the screencast was stopped: it may show the page as
    // it was before scripts that have answered since.)
    if (picturesPaused()) {
        command("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}});
        return;
    }
    const bool crowded = ++picturesUnacknowledged_ >= 2;
    command("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}},
            [weak = weakSelf<EngineWebView>(), epoch = screencastEpoch_](const std::optional<Json>&,
                                                                         const std::string&) {
                auto self = weak.lock();
                if (self && epoch == self->screencastEpoch_ && self->picturesUnacknowledged_ > 0)
                    --self->picturesUnacknowledged_;
            });
    showFrame(params, crowded);
}

void EngineWebView::showFrame(const Json& params, bool crowded) {
    auto picture = pictureFromBase64(params.value("data", Json()));
    if (!picture) return;
    // The look shown already: nothing to show (taking a picture may have
    // the engine send one of the page as it is).
    if (const auto& shown = layer()->contents(); shown && samePixels(*shown, *picture)) {
        if (crowded) takePicture();
        return;
    }
    Json metadata = params.value("metadata", Json::object());
    std::optional<Scroll> at;
    if (metadata.is_object() && metadata.contains("scrollOffsetX") && metadata["scrollOffsetX"].is_number() &&
        metadata.contains("scrollOffsetY") && metadata["scrollOffsetY"].is_number())
        at = Scroll{metadata["scrollOffsetX"].get<double>(), metadata["scrollOffsetY"].get<double>()};
    // While the picture taken after the last scripts is awaited, or one
    // taken where the page now is, others are not shown.
    if (awaitingFresh_ || (awaitedScroll_ && !(at && *at == *awaitedScroll_))) {
        takePicture();
        return;
    }
    awaitedScroll_.reset();
    ++pictureRequest_;
    shownScroll_ = at;
    layer()->setContents(picture);
    if (!awaitingPicture()) drawnNow();
    if (crowded) takePicture();
}

void EngineWebView::whenDrawn(std::function<void()> fn) {
    onDrawn_ = std::move(fn);
    if (!awaitingPicture()) drawnNow();
}

void EngineWebView::drawnNow() {
    if (auto fn = std::exchange(onDrawn_, nullptr)) WebView::whenDrawn(std::move(fn));
}

void EngineWebView::snapshot(SnapshotCallback callback) {
    auto weak = weakSelf<EngineWebView>();
    withSession([weak, callback = std::move(callback)](bool ready) {
        auto self = weak.lock();
        if (!self || !ready) {
            if (callback) callback(nullptr);
            return;
        }
        self->command("Page.captureScreenshot", {{"format", "png"}},
                      [callback](const std::optional<Json>& result, const std::string&) {
                          if (callback) callback(result ? pictureFromBase64(result->value("data", Json())) : nullptr);
                      });
    });
}

void EngineWebView::setTextZoom(double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) return;
    WebView::setTextZoom(std::clamp(zoom, 0.25, 5.0));
    if (!sessionId_.empty() && !loading_) command("Runtime.evaluate", {{"expression", textZoomScript(textZoom())}});
}

void EngineWebView::setSilencesLeaving(bool silence) {
    WebView::setSilencesLeaving(silence);
    if (sessionId_.empty()) return;   // (the page made next has it)
    if (silence) {
        silenceLeavingDocuments();
    } else if (!leavingScript_.empty() && !addingLeavingScript_) {
        command("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", leavingScript_}});
        leavingScript_.clear();
    }
}

// The script runs in a world of its own as the document starts, before any
// script of the document's, so its capturing listeners are the first the
// window and the document have: stopping the event there keeps every
// listener of the document's (capturing or not, added later) from hearing
// it. The document's scripts cannot reach or remove them.
void EngineWebView::silenceLeavingDocuments() {
    if (!leavingScript_.empty() || addingLeavingScript_) return;
    addingLeavingScript_ = true;
    static constexpr const char* kScript =
        "(function () { var stop = function (event) { event.stopImmediatePropagation(); };"
        " ['beforeunload', 'unload', 'pagehide'].forEach(function (name) { window.addEventListener(name, stop, true); });"
        " document.addEventListener('visibilitychange', stop, true); })();";
    auto weak = weakSelf<EngineWebView>();
    const std::string session = sessionId_;
    command("Page.addScriptToEvaluateOnNewDocument", {{"source", kScript}, {"worldName", "bookloom-leaving"}},
            [weak, session](const std::optional<Json>& result, const std::string& error) {
                auto self = weak.lock();
                if (!self || self->sessionId_ != session) return;
                self->addingLeavingScript_ = false;
                self->leavingScript_ = result ? result->value("identifier", std::string()) : std::string();
                if (self->leavingScript_.empty())
                    TRACE("web view: left documents are not silenced (%s)", error.c_str());
                // Turned off meanwhile.
                if (!self->silencesLeaving()) self->setSilencesLeaving(false);
                self->pageSetUp();
            });
}

void EngineWebView::setKeepsDocument(bool keep) {
    WebView::setKeepsDocument(keep);
    if (sessionId_.empty()) return;   // (the page made next has it)
    if (keep) {
        keepDocuments();
    } else if (!keepingScript_.empty() && !addingKeepingScript_) {
        command("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", keepingScript_}});
        keepingScript_.clear();
    }
}

// A navigation the document starts (a new address, a reload, a move through
// its history, a form, a refresh its markup asks for) is cancelled in a
// world of the view's own as it begins, before any listener of the
// document's hears of it; one that cannot be cancelled there is refused when
// its request comes (see requestPaused). The view's own loads are the
// browser's, which no document cancels.
void EngineWebView::keepDocuments() {
    if (!keepingScript_.empty() || addingKeepingScript_) return;
    addingKeepingScript_ = true;
    static constexpr const char* kScript =
        "(function () { if (!window.navigation) return;"
        " navigation.addEventListener('navigate', function (event) {"
        " if (event.cancelable) event.preventDefault(); event.stopImmediatePropagation(); }, true); })();";
    auto weak = weakSelf<EngineWebView>();
    const std::string session = sessionId_;
    command("Page.addScriptToEvaluateOnNewDocument", {{"source", kScript}, {"worldName", "bookloom-keeping"}},
            [weak, session](const std::optional<Json>& result, const std::string& error) {
                auto self = weak.lock();
                if (!self || self->sessionId_ != session) return;
                self->addingKeepingScript_ = false;
                self->keepingScript_ = result ? result->value("identifier", std::string()) : std::string();
                if (self->keepingScript_.empty())
                    TRACE("web view: documents' own navigations are not cancelled (%s)", error.c_str());
                // Turned off meanwhile.
                if (!self->keepsDocument()) self->setKeepsDocument(false);
                self->pageSetUp();
            });
}

void EngineWebView::dismissDialog(const Json& params) {
    const std::string type = params.value("type", std::string("dialog"));
    // Dismissed: an alert closes, a confirmation answers no, a prompt gives
    // nothing; a question on leaving lets the document go.
    command("Page.handleJavaScriptDialog", {{"accept", type == "beforeunload"}});
    // Named by the document that opened it: a question on leaving comes
    // once the view has been sent to its next address. (Its file's name
    // only: the address of a local document holds its origin's label.)
    const auto opener = base::Url::parse(params.value("url", std::string()));
    const std::string file = opener ? base::logFileName(opener->path()) : std::string();
    base::logEvent("web", "page " + (file.empty() ? base::logFileName(url()) : file) + " opened a dialog (" + type +
                              "): dismissed");
}

// The pictures of what the page shows: a view that is hidden itself (an
// off-screen layout) has none sent, which spares the engine painting and
// encoding them and this process decoding them.
void EngineWebView::startScreencast() {
    screencastRestarted();
    if (picturesPaused()) return;
    Json size = metrics();
    command("Page.startScreencast",
            {{"format", "png"}, {"maxWidth", size["width"]}, {"maxHeight", size["height"]}, {"everyNthFrame", 1}});
}

void EngineWebView::setPicturesPaused(bool paused) {
    if (paused == picturesPaused()) return;
    WebView::setPicturesPaused(paused);
    if (sessionId_.empty() || isHidden()) return;   // (the screencast starts as it is set)
    if (paused) {
        command("Page.stopScreencast", Json::object());
        screencastRestarted();
        return;
    }
    // (The engine's first picture shows the page as it is: also a change
    // made since the last picture taken.)
    startScreencast();
}

void EngineWebView::setHidden(bool hidden) {
    const bool was = isHidden();
    WebView::setHidden(hidden);
    if (sessionId_.empty() || was == hidden) return;
    forgetScroll();
    if (hidden) {
        command("Page.stopScreencast", Json::object());
        screencastRestarted();
    } else {
        startScreencast();
    }
}

void EngineWebView::boundsSizeDidChange(gfx::Size oldSize) {
    WebView::boundsSizeDidChange(oldSize);
    if (sessionId_.empty()) return;
    command("Emulation.setDeviceMetricsOverride", metrics());
    if (!isHidden()) startScreencast();
}

void EngineWebView::touch(const char* type, const ui::TouchSet& touches, bool down) {
    if (touches.empty() || sessionId_.empty()) return;
    // The page gets the finger as a touch screen's: a press and a lift make
    // a tap, and so a click; a cancel ends the sequence without one. An end
    // or a cancel names no point (the finger is gone).
    Json points = Json::array();
    if (down) {
        gfx::Point p = touches.front()->location(this);
        points.push_back({{"x", p.x}, {"y", p.y}, {"id", 0}});
    }
    command("Input.dispatchTouchEvent", {{"type", type}, {"touchPoints", points}});
}

void EngineWebView::touchesBegan(const ui::TouchSet& touches, const ui::Event*) { touch("touchStart", touches, true); }
void EngineWebView::touchesMoved(const ui::TouchSet& touches, const ui::Event*) { touch("touchMove", touches, true); }
void EngineWebView::touchesEnded(const ui::TouchSet& touches, const ui::Event*) { touch("touchEnd", touches, false); }
void EngineWebView::touchesCancelled(const ui::TouchSet& touches, const ui::Event*) {
    touch("touchCancel", touches, false);
}

void EngineWebView::browserEvent(const std::string& method, const Json& params) {
    if (method == "Fetch.requestPaused") {
        requestPaused(params);
    } else if (method == "Page.lifecycleEvent") {
        // The document's load event, told with its loader: the answer to the
        // navigation that names the loader may come before or after it.
        if (params.value("name", std::string()) != "load") return;
        std::string loader = params.value("loaderId", std::string());
        if (loading_ && !expectedLoader_.empty() && loader == expectedLoader_) {
            documentLoaded(generation_);
            return;
        }
        loadedLoaders_.push_back(loader);
        if (loadedLoaders_.size() > 8) loadedLoaders_.erase(loadedLoaders_.begin());
    } else if (method == "Page.frameStartedNavigating") {
        // The loader of the view's navigation, as it starts (the first
        // navigation of the main frame to start after it was asked).
        if (navigationAnswerAwaited_ != 0 && navigationStarted_.empty() &&
            params.value("frameId", std::string()) == (frameId_.empty() ? targetId_ : frameId_)) {
            navigationStarted_ = params.value("loaderId", std::string());
            if (!navigationStarted_.empty() && !isOwnLoader(navigationStarted_))
                ownLoaders_.push_back(navigationStarted_);
        }
    } else if (method == "Page.frameNavigated") {
        // Another document in the main frame: what the ones before it asked
        // for is not wanted any more, and the view's world was the old one's.
        const Json frame = params.value("frame", Json::object());
        if (frame.is_object() && !frame.contains("parentId")) {
            frameId_ = frame.value("id", frameId_);
            forgetWorld();
            // A picture asked for while the document was being left may
            // never be answered (the engine drops it with the old
            // document's page): it is asked for again.
            if (pictureInFlight_ != 0) {
                pictureInFlight_ = 0;
                takePicture();
            }
            const std::string loader = frame.value("loaderId", std::string());
            if (isOwnLoader(loader)) {
                takeOwnDocument(loader);
            } else if (loading_ && settlesOwnDocument_ && settleRefused_) {
                // The view's document had loaded and the page left it by
                // itself (a script's navigation): the load has ended.
                endLoad(generation_, 0, {});
            } else {
                ++commits_;
                navigateAgainIfHeld();
            }
        }
    } else if (method == "Page.javascriptDialogOpening") {
        dismissDialog(params);
    } else if (method == "Page.screencastFrame") {
        screencastFrame(params);
    } else if (method == "Inspector.targetCrashed") {
        closePage(targetId_, contextId_);
        pageLost();
    }
}

void EngineWebView::requestPaused(const Json& params) {
    std::string requestId = params.value("requestId", std::string());
    std::string url = params.contains("request") ? params["request"].value("url", std::string()) : std::string();
    auto refuse = [&](const char* reason) {
        command("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}});
    };
    // A document for the main frame that the view did not ask for is the
    // document's own navigation: refused as aborted, which leaves the
    // document shown in place (a failure of another kind would show the
    // engine's error page instead).
    if (keepsDocument() && isDocumentsOwnNavigation(params, url)) {
        TRACE("web view: a navigation of the document itself refused");
        if (navigationAsked_) refusedWhileAsked_ = true;
        refuse("Aborted");
        return;
    }
    if (mode_ == Mode::Local && local_) {
        // A file of the document's own origin goes on to the server of local
        // documents, which reads it as the browser takes it. One missing or
        // outside the folder is refused here already (a document that is
        // not there fails to load); any other address, another folder's
        // origin too, gets nothing.
        if (LocalContent::fileFor(*local_, url)) {
            command("Fetch.continueRequest", {{"requestId", requestId}});
            return;
        }
        auto parsed = base::Url::parse(url);
        bool ownOrigin = parsed && parsed->port() == local_->port &&
                         LocalContent::isLocalAddress(url) && parsed->host() == local_->host;
        refuse(ownOrigin ? "AccessDenied" : "BlockedByClient");
        return;
    }
    auto parsed = base::Url::parse(url);
    bool web = parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
    if (mode_ == Mode::Network && web && !LocalContent::isLocalAddress(url)) {
        command("Fetch.continueRequest", {{"requestId", requestId}});
        return;
    }
    refuse("BlockedByClient");
}

bool EngineWebView::isDocumentsOwnNavigation(const Json& params, const std::string& url) {
    const std::string mainFrame = frameId_.empty() ? targetId_ : frameId_;
    if (params.value("resourceType", std::string()) != "Document" ||
        params.value("frameId", std::string()) != mainFrame)
        return false;
    // (A redirect of the view's own navigation goes on.)
    if (params.contains("redirectedRequestId")) return false;
    // The view's own navigation asks for the file it loads (or, on the
    // network, its address less any fragment); its one request is taken.
    bool asked = false;
    if (mode_ == Mode::Local && local_) {
        const auto file = LocalContent::fileFor(*local_, url);
        asked = file && file == LocalContent::fileFor(*local_, address_);
    } else {
        asked = url == address_.substr(0, address_.find('#'));
    }
    if (!asked || !navigationAsked_) return true;
    if (heldNavigationRequest_) heldNavigationRequest_ = false;
    else navigationAsked_ = false;
    return false;
}

void EngineWebView::browserLost() {
    // However the browser went, the document loads again in the next one.
    awaitingBrowser_ = false;
    lostAloneIn_ = 0;
    reloadAfterLoss();
}

void EngineWebView::reloadAfterLoss() {
    forgetScroll();
    layer()->setContents(nullptr);
    // The document's new load starts first, so that its delegate knows the
    // scripts held for the page that went, answered (with none) as the page
    // is let go, as the lost page's.
    loadAgain();
    detachAll(true);
}

// The page alone went, the browser running on. An orderly shutdown of the
// browser closes its pages before it goes: a page made meanwhile goes too.
// So a document whose page goes again before it has loaded, in the same
// browser, is loaded again only once that browser has gone (it counts
// nothing against the document).
void EngineWebView::pageLost() {
    const unsigned browser = Browser::shared().instance();
    if (loading_ && started_ && lostAloneIn_ == browser) {
        forgetScroll();
        layer()->setContents(nullptr);
        detachAll(true);
        awaitBrowser();
        return;
    }
    lostAloneIn_ = browser;
    reloadAfterLoss();
}

void EngineWebView::pageNotMade() {
    if (!cannotAttach_.empty()) {
        cannotShow(std::exchange(cannotAttach_, std::string()));
        return;
    }
    Browser& browser = Browser::shared();
    if (!browser.givenUp().empty()) {
        cannotShow("the web browser could not run: " + browser.givenUp());
        return;
    }
    // A browser that runs and made no page may be going (see pageLost):
    // the document waits for it to go. One that went, or could not start,
    // is started again by the next try (each start counts towards the
    // browser's bound).
    if (browser.isRunning()) awaitBrowser();
    else loadAgain();
}

// A browser that has shown pages and now loses them, or makes none, is
// taken to be going (it is, after an orderly shutdown). One that has shown
// no page since it started is ended, and the next try starts another: so a
// browser that can make no page at all comes to the bound of its starts.
void EngineWebView::awaitBrowser() {
    if (awaitingBrowser_) return;
    awaitingBrowser_ = true;
    const unsigned token = ++awaitToken_;
    Browser& browser = Browser::shared();
    browser.awaitLoss([weak = weakSelf<EngineWebView>(), token] {
        auto self = weak.lock();
        if (!self || !self->awaitingBrowser_ || token != self->awaitToken_) return;
        self->awaitingBrowser_ = false;
        self->lostAloneIn_ = 0;
        self->loadAgain();
    });
    if (browser.isRunning() && !browser.hasLoadedPage())
        base::RunLoop::main().post([instance = browser.instance()] {
            Browser& running = Browser::shared();
            if (running.isRunning() && running.instance() == instance && !running.hasLoadedPage()) running.shutdown();
        });
}

void EngineWebView::cannotShow(const std::string& why) {
    forgetScroll();
    layer()->setContents(nullptr);
    // Shown before the load's end is told, so that its delegate sees it.
    showCannotShow(why);
    if (loading_) endLoad(generation_, kErrorEngine, why);
}

// A document shown is loaded again as a new load: its delegate hears it
// start and end, and sets it up again as after any load (its layout, its
// place). A load under way goes on in a new page (its delegate has heard it
// start, and hears its one end). However often: the browser's own bound
// ends the tries (see Browser::ensureRunning), and then no page can be made
// (see pageNotMade).
void EngineWebView::loadAgain() {
    // A load not started yet makes its page when it starts.
    if (loading_ && !started_) return;
    if (mode_ == Mode::Nothing) {
        if (loading_) endLoad(generation_, kErrorEngine, "the web engine stopped");
        return;
    }
    if (!loading_) {
        load(url(), true);
        return;
    }
    const unsigned generation = generation_;
    base::RunLoop::main().performAfter(0, weakSelf<EngineWebView>(), [this, generation] {
        if (generation == generation_ && loading_) navigate(address_, generation);
    });
}

void EngineWebView::teardown() {
    onDrawn_ = nullptr;
    ++generation_;
    loading_ = false;
    awaitingBrowser_ = false;
    if (!sessionId_.empty()) closePage(targetId_, contextId_);
    detachAll(false);
    WebView::teardown();
}

} // namespace

base::Strong<WebView> makeEngineWebView(const gfx::Rect& frame) { return base::make<EngineWebView>(frame); }

} // namespace web
