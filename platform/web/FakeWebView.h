#pragma once
// The recording web view of unit tests. While installed, WebView::create makes
// these. A fake records every address it is asked to load, every stop and
// every script; it answers on the run loop's later turns:
//   - a load that is taken tells didStartLoad on the next turn and then
//     didFinishLoad, or didFailLoad when the address was scripted to fail (or
//     names a file that does not exist, when missing files are set to fail),
//     on the turn after;
//   - a load of an address scripted to stall starts and never ends; one
//     scripted to stall with its scripts on does so only in a view whose
//     documents run their scripts (as a document whose scripts hold their
//     renderer); one scripted to be late ends that many seconds of the
//     loop's clock after it starts;
//   - a load of an address scripted as one the engine cannot show fails
//     with kErrorEngine, the view showing that its page cannot be shown;
//   - stopLoading, or a newer load, ends a started load with a cancelled
//     didFailLoad at once, and drops one that had not started yet;
//   - evaluate answers on the next turn from the table of answers keyed by
//     the script's exact text, else by the longest key the script begins
//     with, else with none; evaluateIsolated answers alike, and its scripts
//     are recorded among the others and also apart;
//   - setStyleRules records the rules and answers "true" on the next turn,
//     in order with the scripts;
//   - snapshot answers on the next turn with the picture set for snapshots;
//   - the touch phases it gets are recorded.
// Main thread only; base::resetForTests uninstalls it.
#include "platform/web/WebView.h"

#include <map>
#include <string>
#include <vector>

namespace web {

class FakeWebView : public WebView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit FakeWebView(const gfx::Rect& frame);

public:
    static void install();
    static void uninstall();
    static bool isInstalled();
    // Loads of this exact address fail (with kErrorNotFound).
    static void failUrl(const std::string& url);
    // Loads of this exact address start and then never finish (as a document
    // the engine never reports loaded), until they are stopped.
    static void stallUrl(const std::string& url);
    // Loads of this exact address stall as above, unless the view has its
    // scripts disabled.
    static void stallUrlWithScripts(const std::string& url);
    // Loads of this exact address end `seconds` of the loop's clock after
    // they start.
    static void delayUrl(const std::string& url, double seconds);
    // Loads of this exact address fail as the engine's that cannot show the
    // page, for the reason given (the view then shows so, see WebView).
    static void cannotShowUrl(const std::string& url, const std::string& why);
    // File addresses whose file does not exist fail as well (off by default).
    static void setMissingFilesFail(bool fail);
    static void setAnswer(const std::string& scriptOrPrefix, const std::string& answer);
    static void setSnapshotImage(gfx::ImagePtr image);
    // Every fake made while installed and still alive, oldest first.
    static std::vector<base::Strong<FakeWebView>> views();

    void load(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return pending_ != Pending::None; }
    void evaluate(const std::string& script, EvaluateCallback callback) override;
    void evaluateIsolated(const std::string& script, EvaluateCallback callback) override;
    void snapshot(SnapshotCallback callback) override;
    void setStyleRules(const std::string& css, EvaluateCallback callback) override;

    // What was asked of this view, in order.
    const std::vector<std::string>& loads() const { return loads_; }
    const std::vector<std::string>& scripts() const { return scripts_; }
    // Those of the scripts that ran in the view's own script world.
    const std::vector<std::string>& isolatedScripts() const { return isolatedScripts_; }
    // The style rules set, in order.
    const std::vector<std::string>& styleRules() const { return styleRules_; }
    int stopCount() const { return stops_; }
    // The touch phases the view got, in order ("began", "moved", "ended",
    // "cancelled").
    const std::vector<std::string>& touchPhases() const { return touchPhases_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    enum class Pending { None, Queued, Started };
    void start(unsigned generation);
    void end(unsigned generation);
    void cancelPending();
    bool shouldFail(const std::string& url) const;

    std::vector<std::string> loads_;
    std::vector<std::string> scripts_;
    std::vector<std::string> isolatedScripts_;
    std::vector<std::string> styleRules_;
    int stops_ = 0;
    std::vector<std::string> touchPhases_;
    Pending pending_ = Pending::None;
    unsigned generation_ = 0;
};

} // namespace web
