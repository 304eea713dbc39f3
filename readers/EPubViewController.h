#pragma once
// The book screen of an EPUB publication: it opens the book, shrinks its
// oversized pictures, paginates every chapter one after another to number
// the pages of the whole book from 1, and pages through it with a scrolling
// paging view whose pages each show one column of one chapter. Chapters are
// counted in one off-screen web view kept for the purpose, and the two pages
// on either side of the shown one are laid out ahead of a swipe, one at a
// time, those the reader turns towards first, a page no longer needed
// lending its layout to a new page of its chapter, or else its web view,
// whose engine page is made and set up already. No page is shown
// before it has drawn its page: a turn, a jump and a text size change leave
// the page shown on screen until the page they bring is drawn (or says it
// cannot be shown). A label shows "page/total" of the page shown ("?/N" while
// the book is counted), a slider jumps by percent, two buttons change the
// text size in steps of 25 between 50 and 200, popovers list the chapters
// and the search results, and the done button closes the book. A book that
// cannot be opened shows the book's alert, whose OK closes the book; the
// alert goes with the screen.
#include "platform/base/NotificationCenter.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "readers/Chapter.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EPub;
class SearchResult;
class ContentViewController;
class ChapterListViewController;
class SearchResultsViewController;
class KXBookControllerLink;

namespace ui {
class AlertDelegate;
class Toolbar;
class BarButtonItem;
class Slider;
class Label;
} // namespace ui

class EPubViewController : public ui::ViewController,
                           public ui::PageViewControllerDataSource,
                           public ui::PageViewControllerDelegate,
                           public ui::SearchBarDelegate,
                           public ChapterDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // initWithNibName:bundle: — the layout name picks the screen's frame.
    explicit EPubViewController(std::string layoutName);

public:
    // "EPubView" on a tablet, "EPubView_iPhone5" on a 640 x 1136 phone,
    // "EPubView_iPhone4" on other phones.
    static std::string layoutNameForDevice();

    // Opens the archive at the file address and paginates the book. The
    // archive is unpacked on a worker thread; the screen counts as
    // paginating from here.
    void loadEpub(const std::string& fileUrl);
    // The archive is still being unpacked and read.
    bool isOpening() const;
    // Turns to the next page (forward) or the one before, as a swipe does;
    // NO when there is none that way or a turn is under way.
    bool turnPage(bool forward);
    void setBookController(const base::Weak<KXBookControllerLink>& controller) { bookController = controller; }
    void setIsHideBackBtn(bool hide);
    bool getIsHideBackBtn() const { return isHideBackBtn; }
    int getCurPageIndex() const { return curPageIndex; }
    bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

    // ---- actions ----
    void doneClicked();
    void showChapterIndex();
    void decreaseTextSizeClicked();
    void increaseTextSizeClicked();
    void slidingStarted();
    void slidingEnded();

    // ---- for the chapter list and the search ----
    void loadSpine(int chapterIndex, int pageIndex, std::shared_ptr<SearchResult> result);
    std::shared_ptr<EPub> getLoadedEpub() const { return loadedEpub; }
    bool isSearching() const { return searching; }
    void setSearching(bool value) { searching = value; }
    std::shared_ptr<SearchResult> getCurrentSearchResult() const { return currentSearchResult; }
    void setCurrentSearchResult(std::shared_ptr<SearchResult> r) { currentSearchResult = std::move(r); }

    // ---- state, read by tests and the host ----
    bool isPaginating() const { return paginating; }
    int getTotalPagesCount() const { return totalPagesCount; }
    int getCurrentTextSize() const { return currentTextSize; }
    base::Strong<ContentViewController> getCurContentViewController() const { return curContentViewController; }
    base::Strong<ui::PageViewController> getPageViewController() const { return curPageViewController; }
    base::Strong<ui::Label> getCurrentPageLabel() const { return currentPageLabel; }
    base::Strong<ui::Slider> getPageSlider() const { return pageSlider; }
    base::Strong<ui::Toolbar> getToolbar() const { return toolbar; }
    base::Strong<ui::SearchBar> getSearchBar() const { return searchBar; }
    base::Strong<ui::BarButtonItem> getDoneButton() const { return doneButton; }
    base::Strong<ui::BarButtonItem> getIncTextSizeButton() const { return incTextSizeButton; }
    base::Strong<ui::BarButtonItem> getDecTextSizeButton() const { return decTextSizeButton; }
    base::Strong<ui::Popover> getChaptersPopover() const { return chaptersPopover; }
    base::Strong<ui::Popover> getSearchResultsPopover() const { return searchResultsPopover; }
    base::Strong<SearchResultsViewController> getSearchResViewController() const { return searchResViewController; }
    // The page the paging view shows now.
    ContentViewController* shownPage() const;
    // What the reader sees has settled: the book is unpacked and counted,
    // no search runs, no turn moves the pages, and the page looked at is the
    // page shown, ready (no turn or jump waits for its page to be drawn).
    bool isAtRest() const;

    // ---- paging view, search bar and chapters ----
    base::Strong<ui::ViewController> viewControllerBeforeViewController(ui::PageViewController* pvc,
                                                                       ui::ViewController* vc) override;
    base::Strong<ui::ViewController> viewControllerAfterViewController(ui::PageViewController* pvc,
                                                                      ui::ViewController* vc) override;
    void didTurnToViewControllers(ui::PageViewController* pvc, const ui::ViewControllerList& previous) override;
    void didFinishAnimating(ui::PageViewController* pvc, bool finished, const ui::ViewControllerList& previous,
                            bool completed) override;
    // A turn's page is shown once it is ready (see ContentViewController).
    void whenViewControllerReady(ui::PageViewController* pvc, ui::ViewController* vc,
                                 std::function<void()> ready) override;
    void searchBarSearchButtonClicked(ui::SearchBar* bar) override;
    void searchBarTextDidChange(ui::SearchBar* bar, const std::string& text) override;
    void chapterDidFinishLoad(Chapter* chapter) override;

    void loadView() override;
    void viewDidLoad() override;

    static constexpr int kTextSizeStep = 25;
    static constexpr int kMinTextSize = 50;
    static constexpr int kMaxTextSize = 200;
    // Pages made ahead on either side of the page looked at.
    static constexpr int kPagesAhead = 2;
    // Pages that serve no place kept at most, to lend their layouts and web
    // views to the pages made next.
    static constexpr std::size_t kSparePages = 4;
    // The longest the count waits for a page made ahead, in seconds.
    static constexpr double kNeighbourWait = 2.0;
    // The bar at the top: its height, the width the search field wants at
    // its end, and the space around the toolbar's items (closer on the
    // phone, where the bar is narrow).
    static constexpr float kBarHeight = 44;
    static constexpr float kSearchWidth = 250;
    static constexpr float kPhoneSearchWidth = 120;
    static constexpr float kItemSpacing = 10;
    static constexpr float kPhoneItemSpacing = 4;

protected:
    void teardown() override;

private:
    void epubOpened();
    // Places the toolbar and the search field side by side in the bar.
    void layoutTopBar();
    // Takes down the alert of a book that could not be opened, unanswered.
    void takeDownOpenFailureAlert();
    void shrinkImages();
    void updatePagination();
    void paginateChapter(std::size_t index);
    // Counts the chapter once the pages made ahead next to the shown one
    // are laid out (or have had kNeighbourWait to be).
    void countAfterNeighbours(std::size_t index);
    // The one off-screen web view every chapter is paginated in, made on
    // first use.
    base::Strong<web::WebView> paginationViewFor(const gfx::Rect& window);
    // Lets go of that view (its load stopped); the next chapter gets a new one.
    void dropPaginationView();
    void finishPagination();
    // The page for the index: the page shown or one made ahead if it
    // serves, or else a new one, made with what spare pages lend. With
    // `held`, a page that waits to be made for the index is made instead of
    // a new one.
    base::Strong<ContentViewController> getContentViewController(int index,
                                                                 base::Strong<ContentViewController> held = nullptr);
    // The page made already that serves the index now, if any: the page
    // shown, one made ahead, or one quick turns passed on their way.
    base::Strong<ContentViewController> madeFor(int index) const;
    // The page for a turn from `from`. While a turn waits for a page still
    // being made and the turns go on from it, the page is held (see
    // loadHeldPage): quick turns make the pages on their way one after
    // another, each shown as it is drawn, instead of starting a load at
    // each turn and sharing the browser among them all.
    base::Strong<ContentViewController> pageForTurn(int index, ContentViewController& from);
    // The page being made on the way to the page the last turn waits for:
    // that page, or one the turns passed, still loading or laid out, whose
    // chapter runs no script.
    ContentViewController* underWayOnTheWay() const;
    // The page the last turn waits for, if it is held, is made now, and the
    // pages around it; unless a page on the way is still under way: then
    // once that one settles.
    void loadHeldPage();
    // A page quicker turns passed on their way to the page waited for,
    // which the paging view shows should it be drawn first.
    bool isPassed(const ContentViewController& page) const;
    // The page is the page shown: it lends its web view to no other page.
    bool isOnScreen(const ContentViewController& page) const;
    // The page may lend its layout or web view to a page made now: it is
    // not shown, looked at, waited for, being drawn to be shown, or passed.
    bool mayLend(const ContentViewController& page) const;
    // The chapter of page number n shows with its scripts off.
    bool chapterScriptsOff(int pageNumber) const;
    // A page for the index, of the text size and search result of now,
    // that has loaded nothing.
    base::Strong<ContentViewController> newPage(int index) const;
    // A new page for the index; one of `spare` that has its chapter laid
    // out gives it its layout, or else one gives its web view (and is taken
    // out of the list). With `keepOneToLend`, the last of them that would
    // be kept among the spare pages gives no web view: the next jump finds
    // it (a new web view takes the browser about as long as the load).
    base::Strong<ContentViewController> makePage(int index,
                                                 std::vector<base::Strong<ContentViewController>>* spare = nullptr,
                                                 base::Strong<ContentViewController> held = nullptr,
                                                 bool keepOneToLend = false);
    // The page would be kept among the spare pages (see spares_).
    static bool keptAsSpare(const ContentViewController& page);
    // Makes the two pages before and the two after the shown one ahead of a
    // swipe (their chapters laid out and scrolled), one at a time, nearest
    // first and those the way the reader turns before those behind, and
    // lets go of pages made for other places, whose layouts serve new pages
    // of the same chapter (a few are kept for the pages made next). A page
    // just left serves as the neighbour on its side. Unless the shown page
    // was reached by a swipe, they wait until it is drawn. While the book is
    // counted, one page on either side.
    void makePagesAround(int tag, const ui::ViewControllerList& left = {}, bool swiped = false);
    // The page was made for the text size and search result of now.
    bool fitsNow(const ContentViewController& page) const;
    // How far on either side of the page looked at pages are made ahead:
    // kPagesAhead, one while the book is counted.
    int aheadReach() const { return paginating ? 1 : kPagesAhead; }
    // Shows the page now, numbered in the label.
    void showOnly(const base::Strong<ContentViewController>& page);
    // Shows the page in place of the one shown once it is ready (laid out,
    // turned to, and its web view showing a picture of it; or failed, which
    // it says): until then the page shown stays. An empty page at once.
    void showOnceDrawn(const base::Strong<ContentViewController>& page);
    // The page a turn of the paging view waits for, if any.
    ContentViewController* waitingPage() const;
    // The page looked at: the one to be shown once drawn, the one a turn
    // waits for, or the one shown. The pages made ahead are made around it.
    ContentViewController* currentPage() const;
    // The label and the slider name the page number (the label says "?/N"
    // while the book is counted).
    void showPosition(int pageNumber);
    // The count's label: "?/N", N the pages counted so far ("?/?" before any).
    std::string countText() const;
    void dismissPopovers();
    gfx::Rect paginationWindow() const;

    std::string layoutName;
    base::Strong<ui::Toolbar> toolbar;
    base::Strong<ui::BarButtonItem> chapterListButton;
    base::Strong<ui::BarButtonItem> decTextSizeButton;
    base::Strong<ui::BarButtonItem> incTextSizeButton;
    base::Strong<ui::Slider> pageSlider;
    base::Strong<ui::Label> currentPageLabel;
    base::Strong<ui::SearchBar> searchBar;
    std::shared_ptr<EPub> loadedEpub;
    int currentTextSize = 100;
    int totalPagesCount = 0;
    bool epubLoaded = false;
    bool paginating = false;
    bool searching = false;
    bool textFontChange = false;
    base::Strong<ui::Popover> chaptersPopover;
    base::Strong<ui::Popover> searchResultsPopover;
    base::Strong<SearchResultsViewController> searchResViewController;
    base::Strong<ChapterListViewController> chapterListViewController;
    std::shared_ptr<SearchResult> currentSearchResult;
    base::Strong<ui::PageViewController> curPageViewController;
    bool isHideBackBtn = false;
    int curPageIndex = 1;
    base::Weak<KXBookControllerLink> bookController;
    base::Strong<ContentViewController> curContentViewController;
    base::Strong<ui::BarButtonItem> doneButton;
    base::ObserverToken terminateObserver_;
    // Hears the answer to the alert of a book that cannot be opened: it
    // closes the book.
    std::shared_ptr<ui::AlertDelegate> openFailureAnswer_;
    // The off-screen web view chapters are paginated in, one after another.
    base::Strong<web::WebView> paginationView_;
    // Pages made ahead of a swipe, by tag.
    std::map<int, base::Strong<ContentViewController>> pagesAhead_;
    // The count's wait for a page made ahead: a newer wait, a new book or
    // the screen's end makes the older one's ends do nothing.
    unsigned countHold_ = 0;
    // Pages the count waited for in vain: it does not wait for them again.
    std::vector<base::Weak<ContentViewController>> waitedInVain_;
    // Where in the text the page shown before a text size change was: its
    // chapter, its page within it and the chapter's pages then. Once that
    // chapter is counted again, the page holding that place is shown and
    // numbered (a jump meanwhile forgets it).
    struct Place {
        int chapter = 0;
        int page = 0;
        int pages = 0;
    };
    std::optional<Place> placeToKeep_;
    // A page of a chapter not counted yet that a jump asked for: shown once
    // the chapter is counted (a newer jump, or the count's end, forgets it).
    struct Jump {
        int chapter = 0;
        int page = 0;
    };
    std::optional<Jump> placeToShow_;
    // Chapters counted so far by the count under way.
    int countedChapters_ = 0;
    // The calls of makePagesAround so far: a wait of an older one (for the
    // page looked at, or for a page ahead, to be drawn) ends in nothing.
    unsigned aroundRound_ = 0;
    // Pages made ahead that were not drawn within kNeighbourWait: the next
    // page ahead is made without waiting for them again.
    std::vector<base::Weak<ContentViewController>> aheadWaitedInVain_;
    // Pages that serve no place, laid out or with their engine pages set up,
    // kept to lend what they have to the pages made next (see kSparePages).
    std::vector<base::Strong<ContentViewController>> spares_;
    // The way the reader turns: 1 forwards, -1 back, 0 after a jump. The
    // pages made ahead in that way are made first.
    int travel_ = 0;
    // The page that takes the shown one's place once it has drawn its page
    // (a jump, a text size change); a newer jump, a turn, a new book or the
    // screen's end lets go of it.
    base::Strong<ContentViewController> drawingPage_;
    void keepPlace(const Chapter& chapter);
    // The pages that loaded the chapter with its scripts on load it again
    // without them (it runs without them from now on).
    void loadAgainWithoutScripts(const Chapter& chapter);
    // A page waited for (by a turn or a jump) whose chapter runs its scripts
    // and that is not drawn within Chapter::kLoadTimeLimit seconds of the
    // run loop's clock is laid out apart as well, with its scripts off: the
    // first of the two to be drawn is shown, and when that is the one
    // without scripts, the chapter runs without them from then on (said in
    // the event log), as a chapter whose scripts hold their renderer.
    void watchForHeldScripts(ContentViewController& page);
    // That page laid out apart, until it is drawn.
    base::Strong<ContentViewController> laidOutApart_;
};
