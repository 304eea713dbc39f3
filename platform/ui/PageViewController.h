#pragma once
// A controller that shows one page controller at a time and turns pages by
// code or by a horizontal pan.
//
// - setViewControllers changes the shown controller at once, or through a
//   0.3 s curl (or slide) when animated; the completion follows. No
//   delegate call is made.
// - Gesture turns: a horizontal pan starts a turn, right to left meaning
//   forward. When the pan begins, the data source is asked once, in that
//   direction (never ahead of time); no page means no turn. Then
//   willTransitionTo; releasing past half the width, or at 300 points/s or
//   more, completes the turn, otherwise it is cancelled. A completed turn
//   shows its page at once (it slides in for 0.3 s) and tells
//   didTurnToViewControllers then; 0.3 s later
//   didFinishAnimating(YES, previous, completed).
// - A completed turn shows its page once the data source says it is ready
//   (whenViewControllerReady; at once by default): until then the page
//   shown stays and the turn waits, and only then is the delegate told
//   didTurnToViewControllers, the page sliding in. A turn asked while one
//   waits (a key, a swipe) turns from the page waited for: the data source
//   is asked for the page next to it, and a completed turn waits for that
//   page instead (or shows it at once when it is ready). The pages such
//   quick turns passed on their way are shown should they become ready
//   first (each told as a turn; those passed before it are then behind the
//   page shown), so turns quicker than the pages come move the page shown
//   on, the wait for the last one going on; the data source decides which
//   of them it goes on making. A turn back waits for the page before the
//   one waited for, in place of the page passed last, and it still comes
//   the way the waiting turns went; back to the page shown ends the wait,
//   nothing turning. setViewControllers ends the wait too.
// - With interaction off on its view, gestures stop.
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class PageViewController;
class PanGestureRecognizer;

enum class PageViewControllerTransitionStyle : int { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation : int { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection : int { Forward = 0, Reverse = 1 };

using ViewControllerList = std::vector<base::Strong<ViewController>>;

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    virtual base::Strong<ViewController> viewControllerBeforeViewController(PageViewController* pvc,
                                                                            ViewController* vc) = 0;
    virtual base::Strong<ViewController> viewControllerAfterViewController(PageViewController* pvc,
                                                                           ViewController* vc) = 0;
    // Runs `ready` once the controller a completed turn goes to can be shown
    // (at once, or on a later turn of the loop); the turn waits until then.
    // At once by default. A `ready` called after its wait has ended does
    // nothing.
    virtual void whenViewControllerReady(PageViewController* /*pvc*/, ViewController* /*vc*/,
                                         std::function<void()> ready) {
        ready();
    }
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    virtual void willTransitionToViewControllers(PageViewController* /*pvc*/, const ViewControllerList& /*pending*/) {}
    // A turn has completed: its page is the one shown from now on (it is
    // still sliding in); `previous` is what was shown before.
    virtual void didTurnToViewControllers(PageViewController* /*pvc*/, const ViewControllerList& /*previous*/) {}
    virtual void didFinishAnimating(PageViewController* /*pvc*/, bool /*finished*/,
                                    const ViewControllerList& /*previous*/, bool /*completed*/) {}
};

class PageViewController : public ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PageViewController(
        PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::PageCurl,
        PageViewControllerNavigationOrientation orientation = PageViewControllerNavigationOrientation::Horizontal);

public:
    static base::Strong<PageViewController> create(
        PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::PageCurl) {
        return base::make<PageViewController>(style);
    }

    PageViewControllerTransitionStyle transitionStyle() const { return style_; }
    PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }

    void setDataSource(const std::weak_ptr<PageViewControllerDataSource>& ds) { dataSource_ = ds; }
    void setDelegate(const std::weak_ptr<PageViewControllerDelegate>& d) { delegate_ = d; }

    const ViewControllerList& viewControllers() const { return shown_; }
    void setViewControllers(const ViewControllerList& controllers, PageViewControllerNavigationDirection direction,
                            bool animated, std::function<void(bool finished)> completion = {});

    // A turn as a completed swipe makes it (a key's): the data source is
    // asked, willTransitionTo, the animated turn, then didFinishAnimating
    // (YES, previous, YES). NO, and nothing happens, when there is no page
    // that way, a swipe is turning, or interaction is off.
    bool turnPage(PageViewControllerNavigationDirection direction);

    // Test hooks for gesture turns.
    bool beginInteractive(PageViewControllerNavigationDirection direction);
    void finishInteractive(bool completed);
    bool isTurning() const { return pending_ != nullptr; }
    // The page a completed turn waits for (see the header comment); none
    // while no turn waits.
    const base::Strong<ViewController>& waitingViewController() const { return waiting_; }
    // The pages passed on the way to it that are still shown when ready,
    // nearest the page shown first.
    ViewControllerList passedViewControllers() const;
    // Ends the wait of a turn: its page is not shown, nor those it passed.
    void cancelWaiting();

    static constexpr double kTurnDuration = 0.3;
    static constexpr float kFling = 300;

    void viewDidLoad() override;

protected:
    void teardown() override;

private:
    void show(const base::Strong<ViewController>& vc, PageViewControllerNavigationDirection direction, bool animated);
    void handlePan();
    // Shows the page of a completed turn, slid in, and tells the delegate.
    void completeTurn(base::Strong<ViewController> next, PageViewControllerNavigationDirection direction);

    PageViewControllerTransitionStyle style_;
    PageViewControllerNavigationOrientation orientation_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    ViewControllerList shown_;
    base::Strong<ViewController> pending_;
    PageViewControllerNavigationDirection pendingDirection_ = PageViewControllerNavigationDirection::Forward;
    // A page a completed turn waits for, and the number of its wait (a
    // ready call of a wait that ended does nothing).
    struct Wait {
        base::Strong<ViewController> page;
        unsigned number = 0;
    };
    // Waits for a page once its wait's number, shown when ready.
    void wait(const base::Strong<ViewController>& page, unsigned number);
    void waitedPageReady(unsigned number);

    // The page the last turn waits for, the way the waiting turns go from
    // the page shown, and the count of waits.
    base::Strong<ViewController> waiting_;
    unsigned waitingNumber_ = 0;
    PageViewControllerNavigationDirection waitingDirection_ = PageViewControllerNavigationDirection::Forward;
    unsigned waitCount_ = 0;
    // The pages waited for before it, which quick turns passed on their way
    // there, nearest the page shown first.
    std::vector<Wait> passed_;
    base::Strong<PanGestureRecognizer> pan_;
    bool panTurning_ = false;
};

} // namespace ui
