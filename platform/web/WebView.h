#pragma once
// A view that shows a web document.
//
// load(url) takes http, https and file addresses. Every top-level load that
// is taken reports to the weak delegate exactly one didStartLoad and then one
// didFinishLoad or didFailLoad, on the main thread. A text that does not parse
// as an address, or names another scheme, is refused: nothing loads and the
// delegate hears nothing. load("") loads nothing and shows an empty page.
//
// When the engine loses the page of the document shown (its process was
// killed, crashed or stopped answering), the view loads that document again
// by itself, as a load of its own: the delegate hears it start (at once,
// before what was asked of the lost page is answered, with none) and end as
// any load, and sets the document up again as after any load (its layout,
// its place). A load under way when the page goes goes on in a new page.
// However the engine went (ended politely, killed, crashed, stopped
// answering), the view loads its document again once the engine runs again.
// A page lost alone again, before its document has loaded, in the engine
// that runs on, waits for that engine to go before it loads again. What
// bounds the retries is the engine: one that cannot run, or that starts
// several times in a row without a page loading in it, is given up.
//
// When the engine cannot show a page (given up, or local documents have no
// server), the view's load fails with kErrorEngine and the view shows, in
// place of the page, a plain panel that says the page cannot be shown; the
// process hears why once (see setCannotShowHandler). A load that succeeds
// later, or a load of nothing, takes the panel away.
//
// A dialog a document opens (an alert, a confirmation, a prompt, a question
// on leaving) is answered at once as dismissed, and the event log says so:
// nobody is there to answer it, and a dialog left open holds the document's
// scripts, and with them every script of the view, for good. (A question on
// leaving is answered "leave", so that the view's next load goes on.)
//
// A file document reads only files below its folder (by default the folder of
// the document itself; setFileRoot widens it to a publication or unpack
// folder) and nothing from the network.
//
// evaluate runs a script in the shown document and answers asynchronously, on
// the main thread, in the order of the requests; the answer is the result as
// text (a string as it is, a number or boolean as written, anything else as
// JSON; a promise answers with what it is fulfilled with), or none when the
// script failed, gave undefined or a promise that was rejected, or no
// document was there. evaluateIsolated runs a script as evaluate does, in the same order
// with evaluate's scripts, but in a script world of the view's own over the
// shown document: it reads and changes the same document (its elements,
// styles and layout), while the document's scripts, their globals and
// whatever they redefine on the document's objects and prototypes, are out
// of its sight, so what it measures is what the engine laid out. snapshot
// answers with a picture of what the view shows (none when nothing is
// shown).
//
// What the page shows becomes the view's picture, except while the view is
// hidden itself: an off-screen layout costs no pictures. Once a script that
// scrolled the page has answered, the view shows no picture taken before the
// scroll: nothing until one taken where the page now is has come. Once the
// scripts asked have all answered, a picture of the page as they left it
// comes, also when they changed it without scrolling (a style, a layout),
// and none that may have been taken before they ran is shown meanwhile.
//
// whenDrawn runs a function once the view shows a picture of the page as
// the scripts asked so far left it (the one that comes after them), on a
// later turn; at once there when no such picture is awaited (the view is
// hidden itself, or shows it already), and also when the view gives up
// waiting (a new load, the page lost).
//
// textZoom scales the document's text only (1 = as authored): a desktop
// engine ignores the text-size-adjust rule, so a text-size setting maps here.
//
// WebView::create makes the engine installed for the process: the recording
// fake while FakeWebView is installed (tests), otherwise the out-of-process
// browser engine.
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web {

class WebView;

struct WebError {
    int code = 0;              // one of WebView's error codes
    std::string description;
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView& /*view*/) {}
    virtual void webViewDidFinishLoad(WebView& /*view*/) {}
    virtual void webViewDidFailLoad(WebView& /*view*/, const WebError& /*error*/) {}
};

class WebView : public ui::View {
public:
    // Error codes of didFailLoad.
    static constexpr int kErrorCancelled = 1;     // stopLoading or a newer load
    static constexpr int kErrorNotFound = 2;      // a file that is missing or outside its folder
    static constexpr int kErrorNetwork = 3;       // the network refused or failed
    static constexpr int kErrorEngine = 4;        // the engine stopped or is not there

    // The installed engine's view with the frame (see the header comment).
    static base::Strong<WebView> create(const gfx::Rect& frame = {});
    // True for the schemes a load accepts.
    static bool isLoadableUrl(const std::string& url);

    void setDelegate(const std::weak_ptr<WebViewDelegate>& delegate) { delegate_ = delegate; }
    void clearDelegate() { delegate_.reset(); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // Makes ready, ahead of the first load, what the engine needs to show a
    // document (its process and this view's page), so that the first load
    // does not wait for them. A load or a script does the same when needed.
    virtual void prepare() {}
    virtual void load(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;
    // The address of the last load that was taken.
    const std::string& url() const { return url_; }

    void setFileRoot(std::string folder) { fileRoot_ = std::move(folder); }
    const std::string& fileRoot() const { return fileRoot_; }

    using EvaluateCallback = std::function<void(std::optional<std::string>)>;
    virtual void evaluate(const std::string& script, EvaluateCallback callback) = 0;
    virtual void evaluateIsolated(const std::string& script, EvaluateCallback callback) = 0;
    using SnapshotCallback = std::function<void(gfx::ImagePtr)>;
    virtual void snapshot(SnapshotCallback callback) = 0;
    // Replaces an earlier one not run yet. (A view that shows no pictures
    // of its own runs it on the next turn.)
    virtual void whenDrawn(std::function<void()> fn);

    // Gives the shown document style rules of the view's own (CSS text), in
    // order with the scripts: a script asked after them sees them applied.
    // They cascade after the document's own sheets, and the document's
    // scripts can neither see them (they are none of its style sheets and
    // no element of it) nor remove them; a root element put in place of the
    // old one takes them too. They last as long as the document; set again,
    // they replace the ones set before. The answer is "true" once they
    // apply, none when there is no document to give them to.
    virtual void setStyleRules(const std::string& css, EvaluateCallback callback) = 0;

    double textZoom() const { return textZoom_; }
    virtual void setTextZoom(double zoom) { textZoom_ = zoom; }

    // While set, a document this view loads from then on hears nothing when
    // it is left (for another load, or with the view): a script of the
    // view's own, run before any of the document's, stops its window's
    // beforeunload, unload and pagehide and its visibilitychange ahead of
    // every handler of the document's. A view that shows untrusted documents
    // one after another sets it, so that a handler that spins (or never
    // returns) cannot hold the view's next load behind it.
    bool silencesLeaving() const { return silencesLeaving_; }
    virtual void setSilencesLeaving(bool silence) { silencesLeaving_ = silence; }

    // While set, the document the view loaded stays until the view loads
    // another: a navigation or reload that the document starts itself (a
    // script, a form, a refresh, a move through its history) is refused, so
    // that a view that lays out and shows an untrusted document keeps that
    // document, where it laid it out.
    bool keepsDocument() const { return keepsDocument_; }
    virtual void setKeepsDocument(bool keep) { keepsDocument_ = keep; }

    // Style rules (CSS text) every document this view loads from then on
    // has from its start, before it is first laid out, so that a document
    // the view's own rules will restyle is not laid out and painted first
    // without them. They last until the view's own rules are set for the
    // document (setStyleRules), which take their place; empty, none.
    const std::string& loadStyleRules() const { return loadStyleRules_; }
    virtual void setLoadStyleRules(const std::string& css) { loadStyleRules_ = css; }

    // While set, the view shows only the pictures it takes itself once the
    // scripts asked of it have answered (those whenDrawn waits for), not
    // the engine's pictures of every change of the page as it comes: a page
    // being made (loaded, styled, laid out, scrolled) changes many times
    // before it is shown, and every picture of it takes the engine's time
    // from the making. Cleared, the engine's next picture shows the page as it
    // is then, and its changes are shown as they come again.
    bool picturesPaused() const { return picturesPaused_; }
    virtual void setPicturesPaused(bool paused) { picturesPaused_ = paused; }

    // While set, a document this view loads from then on runs none of its
    // own scripts (its script elements, handlers and timers), while the
    // view's evaluate and evaluateIsolated still run; and it is shown in a
    // renderer of its own: a page of a browser context made for it, which no
    // document with its scripts on has used, so that a document whose
    // scripts hold their renderer (a loop that never ends, a stopped load, a
    // flood of frames) cannot hold this one. It applies from the next load;
    // turning it on or off gives that load a new page.
    bool scriptsDisabled() const { return scriptsDisabled_; }
    void setScriptsDisabled(bool disabled) { scriptsDisabled_ = disabled; }

    // A web page takes its own taps: the page around it gets none of them.
    bool claimsTouches() const override { return true; }

    // The view shows that its page cannot be shown (see the header comment).
    bool cannotBeShown() const { return cannotShowPanel_ != nullptr; }
    static constexpr const char* kCannotBeShownText = "This page cannot be shown";
    // Called on the main thread the first time in the process that a view
    // cannot show its page, with why (one line: what could not run, and
    // why). An empty function removes it.
    using CannotShowHandler = std::function<void(const std::string& why)>;
    static void setCannotShowHandler(CannotShowHandler handler);

protected:
    explicit WebView(const gfx::Rect& frame);
    void setUrl(std::string url) { url_ = std::move(url); }
    // Delegate calls; each holds the view alive for the call.
    void tellStart();
    void tellFinish();
    void tellFail(int code, const std::string& description);
    // Shows the panel in place of the page, and has the process told why
    // (once); clearCannotShow takes the panel away.
    void showCannotShow(const std::string& why);
    void clearCannotShow();

private:
    base::Strong<ui::View> cannotShowPanel_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::string url_;
    std::string fileRoot_;
    double textZoom_ = 1;
    bool silencesLeaving_ = false;
    bool keepsDocument_ = false;
    bool scriptsDisabled_ = false;
    bool picturesPaused_ = false;
    std::string loadStyleRules_;
};

} // namespace web
