#pragma once
// Base of the page turners.
//
// An interactive book is turned by exactly one turner, chosen when the book
// opens (KXFlipBaseViewController::initStrategy). The base keeps the reading
// position (section, page index, page id), the page ids and thumbnail ids of
// the current section, and the links to the book record, the folder, the
// control panel, the navigation view, the behaviour controller and the cover
// controller. It does the work every style shares: going to a page by id
// across sections and across the two orientations of a portrait-and-
// landscape book, the page-change transition of a page shown without a
// turn, the background music, print and share hand-offs and opening a web
// address. The style-specific operations are empty here; each turner
// overrides them.
//
// Names. Fields keep their established names, misspellings included
// (`canPrient`, `confireGotoPage`, `strartView`), because the turners, the
// panels and the book controller all use them. The go-to of the current
// section, `confireGotoPage:animate:`, would clash with the `confireGotoPage`
// flag, so the flag keeps the name and the operation is written with its
// argument words: confireGotoPageAnimate(index, animate). Where an accessor
// would clash with a field it is getX()/setX().
//
// Answers. gotoPage, gotoPageWithPageID and the two confire... operations
// answer YES only when a page change was started (or the target is the page
// already shown); a request the turner drops answers NO, so a behaviour
// that follows a refused go-to still runs.
#include "page/KXPageTurner.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/layer/Animation.h"
#include "platform/ui/ImageView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KXBaseControlPanelViewController;
class KXBehaviorController;
class KXBookEntity;
class KXBookViewController;
class KXContainer;
class KXCoverBaseController;
class KXFlipBaseViewController;
class KXNavView;
class KXPageEntity;
namespace layer { class Transition; }
namespace media { class AudioPlayer; }

class KXFlipBaseController : public base::Object, public KXPageTurner, public layer::AnimationDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Plain construction: every flag clear, every index 0, no links. The
    // reading position and the music are prepared by openBook.
    KXFlipBaseController();

public:
    ~KXFlipBaseController() override;

    // Name of the notification a film posts when its end asks for the
    // background music again.
    static constexpr char kPlayBackgroundMusicNotification[] = "PlayBackgroundMusic";
    // Name of the share request the book facade hands to the host; its
    // object is a dictionary of "path", "content" and "type".
    static constexpr char kShareToWeiboNotification[] = "ShareToWeibo";
    // Job name of a print request.
    static constexpr char kPrintJobName[] = "bookLoomPrint";
    // Seconds after an accepted print before the next one is taken.
    static constexpr double kPrintInterval = 1.0;
    // Layer key of the page-change transition.
    static constexpr char kPageChangeAnimationKey[] = "animationPageChange";

    // ---- fields ----
    // Index of the current page in `sectionPages`; -1 while a section switch
    // is under way.
    int currentPageIndex = 0;
    // A print request is taken; cleared by a request, set again 1.0 s later.
    bool canPrient = false;
    // A turn is in progress: the turners refuse further turns meanwhile.
    bool isBusy = false;
    // The current page change was started by a go-to by id; the turners
    // that choose a turn direction read it with the two section indexes and
    // clear it.
    bool confireGotoPage = false;
    // The last answer of checkOrientation.
    bool isOrientation = false;
    // The current page is a portrait page.
    bool isVerticalPageType = false;
    // The view controller that owns this turner (not owned).
    base::Weak<KXFlipBaseViewController> viewController;
    // The book folder.
    std::string rootPath;
    // Index of the current section among the book's sections.
    int currentSectionIndex = 0;
    // The open book (not owned).
    std::weak_ptr<KXBookEntity> bookEntity;
    // Page ids of the current section, in order.
    std::vector<std::string> sectionPages;
    // Thumbnail ids of the current section: one per page, "" for a page
    // without a thumbnail, so entry i belongs to page i.
    std::vector<std::string> sectionSnapshots;
    // The control panel (not owned).
    base::Weak<KXBaseControlPanelViewController> controlPanelViewController;
    // The thumbnail navigation view each turner makes in its openBook.
    base::Strong<KXNavView> navView;
    // Runs the authored behaviours of the shown page; its page controller is
    // always the current page's.
    base::Strong<KXBehaviorController> behaviorController;
    // The book's background music, or none.
    base::Strong<media::AudioPlayer> backgroundMusic;
    // Section of the page that was current when the last go-to by id began.
    int preSectionIndex = 0;
    // Section of that go-to's target page (-1 when none holds it).
    int nextSectionIndex = 0;
    // The book screen (not owned).
    base::Weak<KXBookViewController> bookViewController;
    // Id of the current page.
    std::string currentPageid;
    // A page id the direction-choosing turners compare with the current
    // page id; nothing in the system assigns it, so it stays empty unless a
    // caller sets it.
    std::string homePageid;
    // The cover layer of the turner.
    base::Strong<KXCoverBaseController> coverController;
    // The book screen's shared cover background view (not owned); the book
    // screen hands it over when it sets the turner up.
    base::Weak<ui::ImageView> publicCoverBackGroundImageView;

    // The page-change transition all turners share: one at a time, replaced
    // by setChangePageAniProperty. None before the first.
    static std::shared_ptr<layer::Transition> KpageChangeAnimation;

    // ---- accessors ----
    void setViewController(const base::Strong<KXFlipBaseViewController>& value) { viewController = value; }
    base::Strong<KXFlipBaseViewController> getViewController() const { return viewController.lock(); }
    void setRootPath(const std::string& value) { rootPath = value; }
    void setCurrentSectionIndex(int value) { currentSectionIndex = value; }
    int getCurrentSectionIndex() const override { return currentSectionIndex; }
    int getCurrentPageIndex() const override { return currentPageIndex; }
    void setCurrentPageIndex(int index) override { currentPageIndex = index; }
    void setBookEntity(const std::shared_ptr<KXBookEntity>& value) { bookEntity = value; }
    std::shared_ptr<KXBookEntity> getBookEntity() const { return bookEntity.lock(); }
    void setSectionPages(std::vector<std::string> value) { sectionPages = std::move(value); }
    std::vector<std::string> getSectionPages() const override { return sectionPages; }
    void setSectionSnapshots(std::vector<std::string> value) { sectionSnapshots = std::move(value); }
    void setControlPanelViewController(const base::Strong<KXBaseControlPanelViewController>& value) {
        controlPanelViewController = value;
    }
    base::Strong<KXBaseControlPanelViewController> getControlPanelViewController() const {
        return controlPanelViewController.lock();
    }
    void setNavView(const base::Strong<KXNavView>& value) { navView = value; }
    base::Strong<KXNavView> getNavView() const override { return navView; }
    void setBehaviorController(const base::Strong<KXBehaviorController>& value) { behaviorController = value; }
    void setBackgroundMusic(const base::Strong<media::AudioPlayer>& value) { backgroundMusic = value; }
    void setIsBusy(bool value) { isBusy = value; }
    void setPreSectionIndex(int value) { preSectionIndex = value; }
    void setNextSectionIndex(int value) { nextSectionIndex = value; }
    void setConfireGotoPage(bool value) { confireGotoPage = value; }
    void setIsOrientation(bool value) { isOrientation = value; }
    void setIsVerticalPageType(bool value) { isVerticalPageType = value; }
    void setBookViewController(const base::Strong<KXBookViewController>& value) { bookViewController = value; }
    base::Strong<KXBookViewController> getBookViewController() const { return bookViewController.lock(); }
    void setCurrentPageid(const std::string& value) { currentPageid = value; }
    void setHomePageid(const std::string& value) { homePageid = value; }
    void setCoverController(const base::Strong<KXCoverBaseController>& value);
    void setPublicCoverBackGroundImageView(const base::Strong<ui::ImageView>& view) {
        publicCoverBackGroundImageView = view;
    }
    base::Strong<ui::ImageView> publicCoverBackgroundView() override { return publicCoverBackGroundImageView.lock(); }

    // ---- operations (empty where a turner brings its own) ----
    // Shows the launch page, later the first page. Empty here.
    virtual void strartView() {}
    void nextPage() override {}
    void prePage() override {}
    void homePage() override {}
    // Makes the page at this index of the current section current, with or
    // without a turn; YES when a page change was started or the page is the
    // one shown. The base has no pages to show and answers NO.
    virtual bool confireGotoPageAnimate(int index, bool animate);
    void onNav() override {}
    void enableAction() override {}
    void disableAction() override {}
    // Shows the current page without a turn: at once when its effect is
    // absent or "10", else through the page-change transition.
    virtual void changePage();
    // Shows the loaded page (the direction-choosing turners). Empty here.
    virtual void delayShow() {}
    bool returnToLastPage(bool animate) override;
    // Prepares the reading position and the music; every turner calls it
    // first in its own openBook.
    virtual void openBook();
    // confireGotoPageAnimate for an index inside `sectionPages`; an index
    // outside it does nothing and answers NO.
    bool gotoPage(int index, bool animate) override;
    // YES when the id is a page of the current section or of any section
    // and the go-to was started; NO (and the position stays) otherwise.
    bool gotoPageWithPageID(const std::string& pageId, bool animate) override;
    // Carries a go-to by id out: the section switch and the orientation
    // test of a portrait-and-landscape book, then confireGotoPageAnimate.
    virtual bool confireGotoPageWithPageID(const std::string& pageId, bool animate);
    void setAutoPlay(bool value) override { (void)value; }
    // Index of the first entry of `sectionPages` equal to the id, else -1
    // (the empty id matches nothing).
    int searchPageIndex(const std::string& pageId) const;
    // Prints the picture of an image object; at most one request a second.
    void print(const base::Strong<KXContainer>& container) override;
    // Takes print requests again.
    void recoverPrint();
    // Posts the share request with the current page's thumbnail.
    void showShareView(const std::string& text, int type) override;
    void popDownControlPanel() override;
    void popDownNav() override;
    // Stops the music; each turner also cleans its pages and covers.
    void close() override;
    // YES when the status bar stands portrait (1) or upside down (2).
    bool isDeviceVertical() const;
    void displayPageWithAnimation();
    // Makes a new page-change transition from the current page's effect.
    void setChangePageAniProperty();
    // Adds the transition to the current page's view layer.
    virtual void addPageChangeAnimation();
    void animationDidStart(const layer::Animation& animation) override;
    void animationDidStop(const layer::Animation& animation, bool finished) override;
    // Start and end of the page-change transition. Empty here.
    virtual void animationBegin() {}
    virtual void animationEnd() {}
    void stopBackgroundMusic() override;
    void playBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    // Opens a web or mail address (other schemes are refused).
    void popWebview(const std::string& text) override;
    // YES when the current page accepts the orientation; NO here.
    virtual bool checkOrientation(int orientation);
    // Lays out again for the orientation and goes to the current page's
    // twin. Empty here.
    virtual void changeToOrientation(int orientation) { (void)orientation; }
    // The frame of the view controller's view; empty without one.
    gfx::Rect getPageRect() override;

    // The record of the page shown (the behaviour controller's page
    // controller's page view controller's record), or none.
    std::shared_ptr<KXPageEntity> currentPageEntity() const;
    // The print throttle's pending re-arm (tests): YES while a recoverPrint
    // is scheduled.
    bool printRecoveryPending() const;
    // A page key pressed while a turn runs is kept (the last one only) and
    // turns once the turn has ended, so that no press is lost; a key
    // pressed with no turn running turns at once. The control panel is
    // told of every key first.
    void pressPageKey(PageKey key) override;
    // The page key kept for the end of the turn, if any.
    std::optional<PageKey> waitingPageKey() const { return waitingPageKey_; }
    // YES while a turn runs (a page key then waits for its end).
    virtual bool isTurning() const { return isBusy; }

protected:
    void teardown() override;

    // Marks the basic panel's music button (selected means the music is
    // off); nothing on another panel or without one.
    void markMusicButton(bool selected);

    // ---- steps every turner shares ----
    // Goes, turning, to the page `step` places from the current one in the
    // section; a step before the first page or after the last does nothing.
    void goToNeighbourPage(int step);
    // Goes, turning, to the book's home page; in a portrait-and-landscape
    // book held upright, to the home page's portrait twin instead (nowhere
    // when it has none).
    void goToHomePage();
    // Pops the navigation view up, or down when it is up.
    void toggleNavView();
    // Links the navigation view just made to this turner and the folder,
    // loads it hidden and adds it to the turner's view (when there is one).
    void setUpNavView(const base::Strong<ui::View>& turnerView);
    // Hides and pops down the navigation view and lays it out for the
    // orientation; answers YES for the two upright orientations (1 and 2).
    bool navViewFollowsOrientation(int orientation);
    // The book's launch page record (none when the book names none); the
    // control panel is hidden while it shows. The launch screen shows from
    // now on, until the first page of the book shows.
    std::shared_ptr<KXPageEntity> showLaunchPanelHidden();
    // Fills the navigation view with the current section's thumbnails and
    // titles, refreshes it and shows it (nothing without a view or a book).
    void showSectionNavView();
    // Runs `launched` after the book's start delay (read now), unless the
    // turner is gone or its delayed calls were cancelled.
    void scheduleLaunch(std::function<void()> launched);
    // The start delay is over: YES when the turner is to show its first
    // page now, which ends the launch screen. NO when a go-to asked for on
    // the launch screen has ended it already, or runs still: its page, once
    // shown, ends it (pageShownOnLaunchScreen), and the page is shown once.
    bool launchDue();
    // Every turner calls this once a go-to has shown its page and begun it.
    // On the launch screen that page is the book's first: the launch screen
    // is over, and what comes with the first page (the panel, the page's
    // touches, the navigation view, the music) comes now, through
    // showAroundFirstPage; the start delay's end then shows nothing again.
    void pageShownOnLaunchScreen();
    // What comes with the first page besides the page itself. Empty here.
    virtual void showAroundFirstPage() {}
    // Every turner calls this when a turn has ended: the page key kept
    // meanwhile turns, just after, unless another turn has begun by then
    // (it then waits for that one's end).
    void turnEnded();
    // A page change that no waiting key asked for was started (a go-to, a
    // step of the panel or of a behaviour): the key kept is dropped, as it
    // is when the book closes.
    void pageChangeStarted();
    void dropWaitingPageKey() { waitingPageKey_.reset(); }

private:
    // Re-arms the print throttle on its own target, so that cancelling the
    // delayed calls aimed at the turner (as a turn does) spares it, while
    // the turner's release drops it.
    base::Strong<base::Object> printRecoveryTarget_;
    // The observation of "PlayBackgroundMusic".
    base::ObserverToken musicObserver_;
    // Set while a go-to follows a page's twin link, so that a twin that
    // fails the orientation test too ends the go-to instead of following
    // another link.
    bool followingTwin_ = false;
    // The page key pressed during the turn under way, and whether the
    // turner is carrying one out now.
    std::optional<PageKey> waitingPageKey_;
    bool runningPageKey_ = false;
    // The launch screen shows: from strartView until the first page of the
    // book shows, after the start delay or once a go-to asked for on the
    // launch screen has shown its page.
    bool launching_ = false;
    // Turns the waiting key, when no turn runs.
    void runWaitingPageKey();
};
