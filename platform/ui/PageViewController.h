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

    static constexpr double kTurnDuration = 0.3;
    static constexpr float kFling = 300;

    void viewDidLoad() override;

protected:
    void teardown() override;

private:
    void show(const base::Strong<ViewController>& vc, PageViewControllerNavigationDirection direction, bool animated);
    void handlePan();

    PageViewControllerTransitionStyle style_;
    PageViewControllerNavigationOrientation orientation_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    ViewControllerList shown_;
    base::Strong<ViewController> pending_;
    PageViewControllerNavigationDirection pendingDirection_ = PageViewControllerNavigationDirection::Forward;
    base::Strong<PanGestureRecognizer> pan_;
    bool panTurning_ = false;
};

} // namespace ui
