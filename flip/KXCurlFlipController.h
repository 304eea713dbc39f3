#pragma once
// The page-curl turner.
//
// Pages are shown through the platform's page view controller in page-curl
// style: the reader curls a page with a finger, and buttons, thumbnails and
// behaviours curl to a page by program. Every page shown lives in a page
// controller of its own. When a curl gesture begins, the page view
// controller asks for the page before or after the shown one; the turner
// makes a new page controller, loads and begins the page in it at once and
// moves the current index, before the reader completes the curl. A curl let
// go of before its end puts the old page controller and the old index back.
//
// A go-to by program makes a new page controller too, and always curls to
// it (backward when the target index is not greater than the current one).
// The page left by such a curl stays referenced as the before or after page
// controller until the next go-to by program drops it.
//
// The turner is the page view controller's data source and delegate, and
// the delegate of a swipe recogniser on the page view controller's view
// whose only use is to notice a touch that begins on a button: such a touch
// never starts a curl.
//
// It inherits the section and page bookkeeping, the go-to by id and the
// music of the turner base; it shows no cover pages, plays no page-turn
// sound and does not start the background music at launch.
//
// Names keep their established spellings (`strartView`, `confireGotoPage`).
// Everything runs on the main thread.
#include "flip/KXFlipBaseController.h"

#include "platform/gfx/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageViewController.h"

#include <memory>
#include <string>

class KXNavView;
class KXPageController;
namespace ui { class SwipeGestureRecognizer; }

class KXCurlFlipController : public KXFlipBaseController,
                             public ui::PageViewControllerDataSource,
                             public ui::PageViewControllerDelegate,
                             public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // `init`: the page view controller (page curl, horizontal), the swipe
    // recogniser on its view, the first page controller and the behaviour
    // controller linked with it. The turner becomes the delegate and data
    // source of these the first time it is reached as a shared object
    // (openBook).
    KXCurlFlipController();

public:
    ~KXCurlFlipController() override;

    // Seconds a page is shown, with no curl under way, before it is
    // pictured ahead of the next curl.
    static constexpr double kPagePictureDelay = 1.0;

    // ---- fields ----
    // YES while the next go-to comes from the page view controller's data
    // source (a curl gesture); set at creation and by the data source,
    // cleared by every go-to and when the launch page shows.
    bool isScrollCurl = true;
    // YES when the touch under way began on a button.
    bool isButtonSwipe = false;
    // The page controllers of the page before and of the page after in the
    // curl under way (one of them is the current one).
    base::Strong<KXPageController> beforePageController;
    base::Strong<KXPageController> afterPageController;
    // The page controller of the page shown.
    base::Strong<KXPageController> curPageController;
    // The platform page view controller.
    base::Strong<ui::PageViewController> curlPageViewController;

    // ---- accessors of the four page links ----
    base::Strong<KXPageController> getBeforePageController() const { return beforePageController; }
    void setBeforePageController(const base::Strong<KXPageController>& value) { beforePageController = value; }
    base::Strong<KXPageController> getAfterPageController() const { return afterPageController; }
    void setAfterPageController(const base::Strong<KXPageController>& value) { afterPageController = value; }
    base::Strong<KXPageController> getCurPageController() const { return curPageController; }
    void setCurPageController(const base::Strong<KXPageController>& value) { curPageController = value; }
    base::Strong<ui::PageViewController> getCurlPageViewController() const { return curlPageViewController; }
    void setCurlPageViewController(const base::Strong<ui::PageViewController>& value) {
        curlPageViewController = value;
    }

    // ---- operations ----
    // Passes auto-play to the current page controller.
    void setAutoPlay(bool value) override;
    // The base's preparation, then the first page controller set up at the
    // page area's size, the navigation view, and the page view controller
    // showing the first page controller.
    void openBook() override;
    // Shows the launch page and schedules onLaunched after the start delay.
    void strartView() override;
    // Replaces the launch page by the first page of the section.
    void onLaunched();
    // What comes with the first page (the panel, the navigation view, the
    // music, the page's touches), at the launch or once a go-to on the
    // launch screen has shown it.
    void showAroundFirstPage() override;
    // Stops the music and cleans the current page; nothing scheduled by the
    // turner runs afterwards.
    void close() override;
    void nextPage() override;
    void prePage() override;
    void homePage() override;
    void onNav() override;
    // Makes the page at this index current: into the page controller the
    // data source just made (a curl gesture), or by a program curl to a new
    // page controller. NO when dropped (busy) or outside the section.
    bool confireGotoPageAnimate(int index, bool animate) override;
    // Sets the current page controller up and loads the current page in it.
    void displayPage();
    // Loads the page at this index of the section into the current page
    // controller (not begun), refreshes the panel and the navigation view's
    // page lists.
    void loadPage(int index);
    // Back to the page shown before (or its twin when the orientation type
    // changed meanwhile).
    bool returnToLastPage(bool animate) override;
    // The frame of the current page's view; empty without one.
    gfx::Rect getPageRect() override;
    // The turner's answers to the base's page-change hooks.
    void animationBegin() override;
    void animationEnd() override;
    void flipEnd();
    bool checkOrientation(int orientation) override;
    void changeToOrientation(int orientation) override;

    // ---- the swipe recogniser's delegate ----
    // Notes whether the touch began on a button (then the recogniser does
    // not take it and the next neighbour request answers no page).
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;

    // ---- the page view controller's delegate and data source ----
    void willTransitionToViewControllers(ui::PageViewController* pvc, const ui::ViewControllerList& pending) override;
    void didFinishAnimating(ui::PageViewController* pvc, bool finished, const ui::ViewControllerList& previous,
                            bool completed) override;
    base::Strong<ui::ViewController> viewControllerBeforeViewController(ui::PageViewController* pvc,
                                                                        ui::ViewController* vc) override;
    base::Strong<ui::ViewController> viewControllerAfterViewController(ui::PageViewController* pvc,
                                                                       ui::ViewController* vc) override;

    // The swipe recogniser on the page view controller's view (tests).
    base::Strong<ui::SwipeGestureRecognizer> swipeRecognizer() const { return swipe_; }

protected:
    void teardown() override;

private:
    // Makes the turner the delegate and data source of its page view
    // controller and recogniser, and the behaviour controller's turner.
    void linkSelf();
    // Pictures the page view controller's view (the page shown) `delay`
    // seconds on, unless a later call or a running curl came first: the
    // next curl's first frame then finds the picture of the page it lifts,
    // unless the page changed meanwhile.
    void schedulePagePicture(double delay);
    // Counts schedulePagePicture calls: only the latest one pictures.
    unsigned pagePictureCall_ = 0;
    // A new page controller with its once-only start guard reset.
    base::Strong<KXPageController> makePageController() const;
    // The page controller becomes current for the behaviour controller, and
    // the behaviour controller its own.
    void linkBehavior(const base::Strong<KXPageController>& page);
    // The neighbour request of a curl gesture, one step back (-1) or on (+1).
    base::Strong<ui::ViewController> neighbour(int step);
    // The navigation view the book asks for.
    base::Strong<KXNavView> makeNavView() const;
    // Size of the page area (the flip view controller's view).
    gfx::Size pageSize() const;
    // Writes the page shown to the event log.
    void logShownPage() const;

    // A go-to is turning from the moment it is taken until its curl has
    // ended: by program, the page view controller's turn; by a curl
    // gesture, the gesture's end. Each go-to taken has a number; only the
    // end of the latest one (or of the gesture's) ends the busy state.
    void endGoTo(unsigned call);
    unsigned goToCall_ = 0;
    unsigned gestureCall_ = 0;

    base::Strong<ui::SwipeGestureRecognizer> swipe_;
    bool linked_ = false;
};
