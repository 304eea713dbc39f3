#pragma once
// The slider turner: the pages of the current section lie side by side in
// one horizontal paging scroll view, one page per screen width, and the
// reader turns them by swiping. Each page stands in a column
// (KXSliderPageController) that also holds its sub-pages below it.
//
// Only three columns are ever built. They stand in the slots at x = 0, W and
// 2W of the scroll view's content (the first, middle and last column; a
// role belongs to a position, not to a field) and are recycled as the
// reader moves, so the current page always has its neighbours built beside
// it: in the middle when it has pages on both sides, at the left end for a
// section's first page, at the right end for its last.
//
// Every go-to runs through the page id (confireGotoPageWithPageID): the
// current column takes its own page and sub-pages; a page of the section is
// loaded into a neighbouring column and scrolled to; a sub-page of another
// page goes to that page first and then down its column; a page of another
// section switches the section lists first. A go-to lands at the end of its
// animated scroll, at the end of the page-change transition, or at once; a
// scroll that a touch stops on its way ends it too, on the page shown then.
//
// The go-back history holds the ids of the pages shown, oldest first: the
// first page at launch (unless a go-to on the launch screen recorded it
// last already), each page a swipe makes current (no two equal ids in a
// row), and the target of every go-to request that starts a change, once,
// whatever nested go-tos it runs. A go-back's jump and the twin shown
// after a device turn add nothing.
//
// Delayed calls aimed at the turner (the start of the first page, the
// re-enabling after a turn) are cancelled when a deceleration begins and
// when the book closes; the print throttle's re-arm is not aimed at the
// turner and survives both.
//
// Ownership: the turner owns its columns, scroll view, slide-binding driver
// and history (and, through the base, the navigation view, the behaviour
// controller and the cover controller).
#include "flip/KXFlipBaseController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KXPageEntity;
class KXSliderContainerController;
class KXSliderCoverController;
class KXSliderPageController;

class KXSliderFlipController : public KXFlipBaseController, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderFlipController();

public:
    ~KXSliderFlipController() override;

    // Notification names: posted when a page becomes current (object: its
    // id) and when the reader starts to drag the pages (no object); observed:
    // a page component locking (NO) or unlocking (YES) page scrolling.
    static constexpr char kPageChangeRefreshTag[] = "PageChangeRefreshTag";
    static constexpr char kPageBeginDragging[] = "PageBeginDragging";
    static constexpr char kNotificationScrollEnabled[] = "NotificationScrollEnabled";
    // Layer key of the page-change transition on the scroll view.
    static constexpr char kSliderAnimationKey[] = "animation";
    // Delay of beginViewCurrent after a deceleration ended.
    static constexpr double kBeginViewCurrentDelay = 0.05;
    // Cover directions of changeCover: the previous page, the next page.
    static constexpr int kCoverPrevious = 0;
    static constexpr int kCoverNext = 1;

    // ---- fields ----
    // The next go-to is the jump of a go-back.
    bool _isGoBack = false;
    // The book's auto-play setting as last given to setAutoPlay.
    bool _isAutoPlay = false;
    // The slide-binding driver of the horizontal scroll (owned).
    base::Strong<KXSliderContainerController> sliderContainerController;
    // At the start of the current drag or go-to the next (previous) page
    // had another cover than the one shown.
    bool changeRightCover = false;
    bool changeLeftCover = false;
    // No drag or programmatic scroll is in progress.
    bool endDecelerate = true;
    // A programmatic go-to scroll is in progress.
    bool isGotoPage = false;
    // The content offset at the start of the current drag or go-to, and
    // that offset moved right by the scroll view's width.
    gfx::Point currentLeftBound;
    gfx::Point currentrightBound;
    // Pending steps of a go-to: go on to `subpageid` after landing; rebuild
    // the column layout for the section just entered.
    bool isWithGotoSubPage = false;
    bool isWithSectionChange = false;
    // The reader may swipe to other pages (set by the column that begins
    // the current page; handed to the scroll view when a deceleration ends).
    bool canScroll = true;
    // The three columns (owned) and the current one (not owned).
    base::Strong<KXSliderPageController> page1Controller;
    base::Strong<KXSliderPageController> page2Controller;
    base::Strong<KXSliderPageController> page3Controller;
    base::Weak<KXSliderPageController> currentPageController;
    // The horizontal paging scroll view holding the column views (owned).
    base::Strong<ui::ScrollView> scrollView;
    // The sub-page a pending go-to shows next.
    std::string subpageid;
    // The go-back history, oldest first.
    std::vector<std::string> _goBackArray;

    // ---- accessors ----
    void setCanScroll(bool value) { canScroll = value; }
    void setIsWithGotoSubPage(bool value) { isWithGotoSubPage = value; }
    void setIsWithSectionChange(bool value) { isWithSectionChange = value; }
    void setSubpageid(const std::string& value) { subpageid = value; }
    void setCurrentPageController(const base::Strong<KXSliderPageController>& value) {
        currentPageController = value;
    }
    base::Strong<KXSliderPageController> getCurrentPageController() const { return currentPageController.lock(); }
    const std::vector<std::string>& goBackArray() const { return _goBackArray; }
    // The base's cover controller as the slider's cover layer (none when it
    // is another kind or missing).
    base::Strong<KXSliderCoverController> sliderCoverController() const;

    bool keepsPublicCoverBackground() const override { return false; }
    bool isSliderTurner() const override { return true; }

    // ---- start (opening, launch page, first page) ----
    void openBook() override;
    // Begins the page of page1Controller (at launch the current column).
    void beginView();
    void strartView() override;
    void onLaunched();
    // What comes with the first page (the panel, the navigation view, the
    // music, the page's touches), at the launch or once a go-to on the
    // launch screen has shown it.
    void showAroundFirstPage() override;

    // ---- scrolling by the reader ----
    // Cover test toward the next (kCoverNext) or previous (kCoverPrevious)
    // page; during a go-to, the target page.
    bool changeCover(int direction);
    // Places the cover layer from where the slots stand now.
    void followCover();
    // Gives the cover layer the page this column shows, once the slots rest.
    void settleCover(const base::Strong<KXSliderPageController>& shownColumn);
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

    // ---- go-to, history, sections ----
    bool returnToLastPage(bool animate) override;
    // As the base's go-to by id, and also for a sub-page of a page of the
    // current section: sub-pages are listed by their page, not by the
    // sections, and the slider shows them in that page's column.
    bool gotoPageWithPageID(const std::string& pageId, bool animate) override;
    bool confireGotoPageAnimate(int index, bool animate) override;
    bool confireGotoPageWithPageID(const std::string& pageId, bool animate) override;
    // Landing of a go-to.
    void scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) override;

    // ---- columns and layout ----
    base::Strong<KXSliderPageController> firstPage() const;
    base::Strong<KXSliderPageController> middlePage() const;
    base::Strong<KXSliderPageController> lastPage() const;
    int searchPageIndexInSection(const std::string& pageId) const;
    // The header of the section's page that lists the id among its
    // sub-pages, or none.
    std::shared_ptr<KXPageEntity> searchSubPageInSection(const std::string& pageId) const;
    void addPageChangeAnimation() override;
    base::Strong<KXSliderPageController> searchCurrentSliderPage() const;
    void afterSectionChange();
    void arrangePage();
    void resetPageLayout();
    void addFullLayout();
    void refreshLayout();
    void loadPage(int index);
    void loadPages();
    void beginViewCurrent();

    // ---- commands, orientation, close ----
    void nextPage() override;
    void prePage() override;
    void setScrollVIewEnabled(const base::Notification& notification);
    void setAutoPlay(bool value) override;
    void homePage() override;
    void animationBegin() override;
    void animationEnd() override;
    void onNav() override;
    bool checkOrientation(int orientation) override;
    void changeToOrientation(int orientation) override;
    void goToPageEnableAction();
    void goToPageDisableAction();
    void enableAction() override;
    void disableAction() override;
    bool isTurning() const override;
    void close() override;

    // Writes the event-log line of the page now shown: its id, section,
    // index, position in its column and the history.
    void logShownPage();

protected:
    void teardown() override;

private:
    // Links that need the turner's own reference (the behaviour and cover
    // controllers' turner, the notification observation); made when the
    // book opens, since an object cannot hand out references to itself
    // while it is being made.
    void linkSelf();
    float pageWidth() const;
    float pageHeight() const;
    // The decoded header of the page at this index of the section; none
    // outside the section.
    std::shared_ptr<KXPageEntity> sectionPageHeader(int index) const;
    // The column loads the page at this index of the section and takes the
    // index.
    void loadColumn(const base::Strong<KXSliderPageController>& column, int index);
    static float columnX(const base::Strong<KXSliderPageController>& column);
    static gfx::Rect columnFrame(const base::Strong<KXSliderPageController>& column);
    static void setColumnFrame(const base::Strong<KXSliderPageController>& column, const gfx::Rect& frame);
    void setColumnViewsInteraction(bool enabled);
    void refreshPanelForPage(const std::shared_ptr<KXPageEntity>& page);
    void postPageChange(const std::string& pageId);
    // Makes the thumbnail navigation view for the book's navigation type.
    base::Strong<KXNavView> makeNavView() const;
    // Ends a go-to that could move nothing (refused).
    bool endRefusedGoto();
    // Runs a go-to that adds nothing to the history: a go-back's jump, the
    // rest of a request already recorded, a device turn's twin.
    bool gotoUnrecorded(const std::function<bool()>& go);
    // The go-to by id after its history step: YES when it started a change.
    bool runGoto(const std::string& pageId, bool animate);
    // Section pages, histories and columns of a go-to (Algorithms of the
    // go-to: target in the section, in another section, a sub-page).
    bool gotoInSection(const std::string& pageId, int target, bool animate);
    void commonGotoEnding(const std::string& pageId, bool animate, bool runLanding);
    // Every change of the go-back history goes through these, so that the
    // event log can write what changed since its last page line instead of
    // the whole history.
    void pushHistory(const std::string& id);
    void popHistory();
    void eraseHistoryAt(std::size_t index);
    void clearHistory();
    // The entries from `from` on are about to change: those the log has
    // written go to the dropped list, the last first.
    void historyChangesFrom(std::size_t from);
    // The change since the last page line ("-id" for each entry dropped,
    // then "+id" for each added, comma-separated); starts the next one.
    std::string takeHistoryChange();

    // The column the go-to under way scrolls to (a landing elsewhere is a
    // go-to that a touch cut short), and the id the request recorded in the
    // history.
    base::Weak<KXSliderPageController> gotoColumn_;
    std::string gotoPageId_;
    // The column whose origin lies nearest the scroll view's offset.
    base::Strong<KXSliderPageController> nearestColumn() const;
    // Where a go-to cut short by a touch ends: on the column nearest the
    // pages' place (the go-to's own column when the pages stand on a page
    // of a section left); the pages are put at its origin. Answers the
    // column, or none when the pages stand on the go-to's column.
    base::Strong<KXSliderPageController> landCutShortGoto();
    // The page shown after a go-to cut short: the panel, the listeners and
    // the history learn it in place of the page the go-to announced.
    void learnCutShortLanding(const base::Strong<KXSliderPageController>& column);

    // Fills the navigation view with the current section's thumbnails,
    // titles and page ids, refreshes it and shows it.
    void showNavViewOfSection();
    base::ObserverToken scrollEnabledObserver_;
    bool linked_ = false;
    // The first historyLogged_ entries are as the last page line left them;
    // historyDropped_ holds the entries written then and removed since.
    std::size_t historyLogged_ = 0;
    std::vector<std::string> historyDropped_;
};
