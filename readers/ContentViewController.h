#pragma once
// One page of the EPUB screen: a web view that loads one chapter, styles it
// into columns one web view wide, marks a search query when the page was
// made for a search hit, and scrolls sideways to the column of its page (to
// the left for a right-to-left document, whose columns run leftwards; down
// for a document written vertically, whose columns run top to bottom).
// The page checks it is painted at its column a frame after the turn; a
// chapter whose scripts still undo the turn once it is laid out again is
// shown with its scripts off (said in the event log). A chapter whose book
// does not declare its scripts, or whose scripts are known to undo its
// layout or hold their renderer, is shown with its scripts off from its
// first load; no navigation or reload of the chapter's own takes the page
// off its chapter.
// A page is ready to be shown once its web view shows a picture of its
// column; one whose chapter cannot be loaded says so, in place of the page.
// The web view takes no touches: the screen's paging view turns the pages.
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

class EPub;
class SearchResult;

class ContentViewController : public ui::ViewController, public web::WebViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ContentViewController();

public:
    // The web view's frame for the device (points).
    static gfx::Rect webViewFrame();

    // Page 0 of chapter 0, without a search result.
    void loadSpine();
    // Page number n of the whole book, from 1 (0 is taken as 1). A number
    // that lies in no chapter shows an empty page.
    void loadSpine(int pageNumber);
    void loadSpine(int chapterIndex, int pageIndex, std::shared_ptr<SearchResult> result);
    // Page number n of the whole book shown in the layout `donor` has made
    // of the same chapter: this page takes over the donor's web view (and
    // the donor this page's empty one, showing nothing from then on), so
    // that showing it costs one scroll instead of a load. False, and
    // nothing changes, when the donor cannot serve: another chapter, book,
    // text size or search result, or a layout not finished.
    bool loadSpine(int pageNumber, ContentViewController& donor);
    // Page number n of the whole book loaded in the web view of `donor`,
    // whatever that view shows: its engine's page is made and set up
    // already, so the load starts at once. The donor takes this page's new
    // view and shows nothing from then on. False, and nothing changes, for
    // the page itself or a donor without a view.
    bool loadSpineInViewOf(int pageNumber, ContentViewController& donor);
    void gotoPageInCurrentSpine(int pageIndex);

    void webViewDidStartLoad(web::WebView& view) override;
    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override;

    base::Strong<web::WebView> curWebView() const { return curWebView_; }
    std::shared_ptr<EPub> loadedEpub() const { return loadedEpub_; }
    void setLoadedEpub(std::shared_ptr<EPub> epub) { loadedEpub_ = std::move(epub); }
    std::shared_ptr<SearchResult> currentSearchResult() const { return currentSearchResult_; }
    void setCurrentSearchResult(std::shared_ptr<SearchResult> r) { currentSearchResult_ = std::move(r); }
    int currentTextSize() const { return currentTextSize_; }
    void setCurrentTextSize(int size) { currentTextSize_ = size; }
    int currentPageInSpineIndex() const { return currentPageInSpineIndex_; }
    // The page loads its chapter with its scripts off, whatever the chapter
    // runs (from the next load).
    void setScriptsOff(bool off) { scriptsOff_ = off; }
    // The page's chapter is laid out and scrolled to the page's column.
    bool isShowingItsPage() const { return showing_; }
    // The page's chapter is being loaded and laid out (or the layout lent to
    // it scrolled): neither shown nor given up yet.
    bool isSettling() const { return settling_; }
    // Runs fn once, when the page settles: it shows its page, or its load
    // failed, or it was left to show nothing. Several may wait.
    void whenSettled(std::function<void()> fn);
    // The page is to load its chapter later: until a load is asked of it, it
    // counts as settling (neither ready nor shown) and has loaded nothing.
    void holdLoad();
    bool isHeld() const { return held_; }
    // The load is about to be asked for: the page is no longer held, and
    // settles once that load ends.
    void releaseHold() { held_ = false; }
    // The chapter and the page within it of page number n, or none.
    std::optional<std::pair<int, int>> locate(int pageNumber) const;
    // The page may take the place of a page shown: it shows its page and its
    // web view a picture of it, or it has settled without its page (its
    // chapter could not be shown, which it says), or it shows nothing (a
    // number past the pages counted).
    bool isReady() const;
    // Runs fn once the page is ready: at once when it is now. Several may
    // wait.
    void whenReady(std::function<void()> fn);
    // The page says that its page cannot be shown (its chapter failed to
    // load).
    bool saysItCannotBeShown() const { return failureNote_ != nullptr; }
    // The chapter shown, or -1 for an empty page.
    int chapterIndex() const { return chapterIndex_; }
    // The page's chapter runs without its scripts from now on (they undid
    // its layout, or held their renderer while it was counted): a page that
    // loaded it with them on, and may be held blank by them, loads it again
    // without them.
    void chapterScriptsTurnedOff();
    int tag = 0;

    void loadView() override;

protected:
    void teardown() override;

private:
    void showNothing();
    void settle(bool shown);
    void making(bool making);
    // Runs what waits for the page to be ready.
    void becameReady();
    // Takes the donor's web view, the donor taking this page's; the donor
    // shows nothing from then on.
    void takeWebViewOf(ContentViewController& donor);
    // The page shows nothing and settles so (its view lent to another).
    void becomeEmpty();
    // The note that the page cannot be shown, over its web view.
    void showFailureNote(bool show);
    // The page's style rules, then its scripts in order, the layout script
    // first; the page then turns to its column.
    void runScripts(std::vector<std::string> scripts, unsigned generation);
    // The page's chapter is laid out as fixed pages.
    bool fixedLayout() const;
    // The reader's style rules of the page, with its marks' rules.
    std::string styleRules() const;
    // The layout script of the page's chapter.
    std::string layoutScript() const;
    // Scrolls to the page and checks the page shows it; restyled: the page
    // was styled and laid out again already for this turn.
    void turnTo(int pageIndex, bool restyled);
    void restyle(int pageIndex);
    // The chapter's scripts undo the page's turn though it was laid out
    // again: the chapter is loaded again with its scripts off.
    void showWithScriptsOff();

    base::Strong<web::WebView> curWebView_;
    int currentPageInSpineIndex_ = 0;
    int chapterIndex_ = -1;
    std::shared_ptr<EPub> loadedEpub_;
    std::shared_ptr<SearchResult> currentSearchResult_;
    int currentTextSize_ = 100;
    unsigned generation_ = 0;
    // The document's columns run right to left (its root's direction).
    bool rightToLeft_ = false;
    // The document is written vertically: its columns run downwards.
    bool vertical_ = false;
    bool showing_ = false;
    bool settling_ = false;
    // The web view shows a picture of the page as it was turned to.
    bool drawn_ = false;
    // The last load of the chapter failed.
    bool failed_ = false;
    bool scriptsOff_ = false;
    // Its load waits to be asked for (see holdLoad).
    bool held_ = false;
    std::vector<std::function<void()>> onSettled_;
    std::vector<std::function<void()>> onReady_;
    base::Strong<ui::View> failureNote_;
};
