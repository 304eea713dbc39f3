#pragma once
// The view controller of one shown page.
//
// Its view holds the page scroll view, into which the page controller puts
// the view of every page object. It centres the scroll view in the turner's
// page rectangle, restores and saves the page's scroll offset (through the
// shared KXDefaultRecord, keyed by page id), turns swipes and taps on the
// page into page-controller calls, moves the objects bound to the scrolling
// inside the page, and drives the tilt effect: objects marked to follow the
// device's tilt slide sideways and spring back at the page's edges.
//
// The tilt list (`curContainerArr`) is absent for a clear (cover) page: such
// a page has no tilt effect, and adding to the absent list does nothing.
#include "platform/base/RunLoop.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "page/KXClearScrollView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Component;
class KXContainer;
class KXPageController;
class KXPageEntity;
namespace ui { class SwipeGestureRecognizer; }

class KXPageViewController : public ui::ViewController,
                             public ui::ScrollViewDelegate,
                             public ui::GestureRecognizerDelegate,
                             public ui::AccelerometerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // `init`: an empty tilt list, not clear.
    KXPageViewController();
    // `initWithClear:`: a see-through page when `clear` is YES; no tilt list.
    explicit KXPageViewController(bool clear);

public:
    // Tilt bounds, in points of the page scroll view.
    static constexpr float kTiltLeftBound = -100;
    static constexpr float kTiltRightBound = 1124;
    static constexpr double kTiltStep = 0.01;

    ~KXPageViewController() override;

    // ---- fields ----
    bool isInit = false;
    base::Strong<base::Timer> timer;
    std::int32_t direction = 0;
    float lastY = 0;
    float ay = 0;
    float velocity = 0;
    bool isBounce = false;
    bool isFirst = false;
    bool isSecAdd = false;
    bool isSecSubtract = false;
    bool isThirdAdd = false;
    bool isThirdSubtract = false;
    bool isClear = false;
    std::shared_ptr<KXPageEntity> pageEntity;
    base::Weak<KXPageController> pageController;
    base::Strong<ui::SwipeGestureRecognizer> rightSwipe;
    base::Strong<ui::SwipeGestureRecognizer> leftSwip;
    // Containers moved by tilt on the current page (not owned); absent on a
    // clear page.
    std::optional<std::vector<base::Weak<KXContainer>>> curContainerArr;
    base::Strong<ui::ScrollView> curScrollView;
    ui::Acceleration acceleration;
    std::optional<double> lastDate;

    void setPageEntity(const std::shared_ptr<KXPageEntity>& page) { pageEntity = page; }
    void setPageController(const base::Strong<KXPageController>& controller) { pageController = controller; }

    // ---- view ----
    void loadView() override;
    void viewDidLoad() override;

    // ---- operations ----
    // Lays the scroll view out for the page and restores its offset.
    void loadPageEntity(const std::shared_ptr<KXPageEntity>& page);
    // Adds the swipe and tap recognizers to the view.
    void setupGesture();
    // Adds the component's view to the page scroll view.
    void addComponent(Component* component);
    void onTap();
    void onSwipeLeft();
    void onSwipeRight();
    void timerUpdate();
    // One step of the spring-back; `left` is YES when the object lies
    // beyond the left bound.
    void bounceAnimation(bool left);
    void resetAnimationValue();

    // ---- delegates ----
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;
    void accelerometer(ui::Accelerometer& accelerometer, const ui::Acceleration& reading) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;

protected:
    void teardown() override;

private:
    void stopTimer();
    void emptyTiltList();
};
