/*
 * Runs one page on screen: it builds the scroll view, restores and saves its offset, passes
 * gestures to the page controller and slides the tilt objects. loadPageEntity starts each page by
 * clearing the tilt list and taking over the shared accelerometer; the first reading then collects
 * the tilt objects and starts the timer. Readings set the speed and the spring phase, while timer
 * ticks between them move the views using the last values. The velocity and phase flags are shared
 * by all tilt objects of the page. Swipes stop this motion before the page controller hears of
 * them.
 */
#include "page/KXPageViewController.h"

#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "page/ClearView.h"
#include "page/Component.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXDefaultRecord.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {

// The turner's page rectangle, reached through the page controller's
// behaviour controller; the empty rectangle when any link is missing.
gfx::Rect pageRectOf(const base::Strong<KXPageController>& pc) {
    if (!pc) return {};
    auto behavior = pc->behaviorController.lock();
    if (!behavior) return {};
    auto flip = behavior->flipController.lock();
    if (!flip) return {};
    return flip->getPageRect();
}

} // namespace

KXPageViewController::KXPageViewController() : curContainerArr(std::vector<base::Weak<KXContainer>>{}) {}

// The tilt list stays absent here even when clear is false, as only the default constructor makes
// one.
KXPageViewController::KXPageViewController(bool clear) : isClear(clear) {}

KXPageViewController::~KXPageViewController() = default;

void KXPageViewController::loadView() {
    base::Strong<ui::View> root;
    if (isClear)
        root = base::make<ClearView>();
    else
        root = base::make<ui::View>();
    root->autoresizingMask = ui::FlexibleAll;
    setView(root);
}

void KXPageViewController::viewDidLoad() {
    if (isClear)
        curScrollView = base::make<KXClearScrollView>();
    else
        curScrollView = base::make<ui::ScrollView>();
    curScrollView->setDelegate(weakSelf<KXPageViewController>());
    // These are the resting values of the spring: full speed 4 and the first slowing phase ready
    // to run. direction stays 0 until a landscape orientation is seen, and with 0 both terms of
    // the tilt movement vanish.
    lastY = 0;
    isFirst = true;
    velocity = 4.0f;
    view()->addSubview(curScrollView);
}

void KXPageViewController::loadPageEntity(const std::shared_ptr<KXPageEntity>& page) {
    if (!page) return;
    view();   // the scroll view is made with the view
    const gfx::Rect r = pageRectOf(pageController.lock());
    const float w = page->width;
    const float h = page->height;
    // Only the size of the page rectangle counts, not its origin. A 768 wide page in a 1024 wide
    // rectangle gets x = (1024 - 768) / 2 = 128; with the empty rectangle the same page would
    // start at x = -384.
    curScrollView->setFrame(gfx::Rect{(r.size.width - w) / 2, (r.size.height - h) / 2, w, h});
    pageEntity = page;
    curScrollView->setContentSize(gfx::Size{static_cast<float>(page->contentWidth),
                                            static_cast<float>(page->contentHeight)});

    gfx::Point offset{0, 0};
    if (!page->entityid.empty()) {
        // Only a list of at least two numbers is an offset; anything else
        // under that key is not ours and reads as nothing stored.
        const base::Value stored = KXDefaultRecord::shareRecord().objectForKey(page->entityid);
        if (stored.kind() == base::Value::Kind::Array && stored.size() >= 2 && stored.at(0).isNumber() &&
            stored.at(1).isNumber())
            offset = gfx::Point{stored.at(0).asFloat(), stored.at(1).asFloat()};
    }
    // Set even when nothing is stored, so a page loaded into the same scroll view does not keep
    // the offset of the page before.
    curScrollView->setContentOffset(offset);

    // Clearing isInit together with the list makes the next accelerometer reading collect this
    // page's objects. With isInit left true, the empty list would make each reading return at
    // once.
    isInit = false;
    if (curContainerArr) curContainerArr->clear();
    ui::Accelerometer::shared().setDelegate(weakSelf<KXPageViewController>());
}

// The handlers hold the controller weakly, because the view it owns keeps the recognizers and a
// strong capture would form a cycle. Each call adds three more recognizers without removing
// earlier ones, so call it once per view.
void KXPageViewController::setupGesture() {
    auto self = weakSelf<KXPageViewController>();
    auto root = view();
    auto right = ui::SwipeGestureRecognizer::create(
        self, [self] { if (auto me = self.lock()) me->onSwipeRight(); }, ui::SwipeRight);
    root->addGestureRecognizer(right);
    rightSwipe = right;
    auto left = ui::SwipeGestureRecognizer::create(
        self, [self] { if (auto me = self.lock()) me->onSwipeLeft(); }, ui::SwipeLeft);
    root->addGestureRecognizer(left);
    leftSwip = left;
    auto tap = ui::TapGestureRecognizer::create(self, [self] { if (auto me = self.lock()) me->onTap(); });
    // Only the tap is given this delegate here, so the filter that refuses touches on buttons and
    // objects is set up for taps, not for swipes.
    tap->setDelegate(self);
    root->addGestureRecognizer(tap);
}

void KXPageViewController::addComponent(Component* component) {
    if (!component || !component->uicomponent) return;
    // Asking for the view first makes sure viewDidLoad has created the scroll view.
    view();
    curScrollView->addSubview(component->uicomponent);
}

void KXPageViewController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const gfx::Point o = scrollView->contentOffset();
    if (auto pc = pageController.lock()) {
        // Objects bound to the scrolling inside the page follow the vertical
        // scroll at their own rates. A snapshot: moving views calls nothing
        // back, but the list must not change under the walk.
        const auto objects = pc->objects;
        for (const auto& c : objects) {
            if (!c || !c->entity) continue;
            const KXContainerEntity& e = *c->entity;
            if (!(e.isUseSlide && e.isPageInnerSlide)) continue;
            auto v = c->view();
            if (!v) continue;
            const float hr = e.sliderHorRate;
            // The content already moves at rate 1 with the scroll, so only the difference from 1
            // is applied. With o.y = 100 and a vertical rate of 1.5, dy is 50: the object rises 50
            // in the content and 150 on screen. Positions start from the entity's own x and y, not
            // the current frame, so repeated scrolling adds up no error.
            const float vr = e.sliderVerRate - 1.0f;
            const float dx = o.y * hr;
            const float dy = o.y * vr;
            v->setFrame(gfx::Rect{e.x - dx, e.y - dy, e.width, e.height});
            v->layer()->setOpacity(e.alpha);
        }
    }
    // A page without an id has nowhere to keep its offset.
    if (pageEntity && !pageEntity->entityid.empty())
        KXDefaultRecord::shareRecord().setObject(
            base::Value(base::Value::Array{base::Value(o.x), base::Value(o.y)}), pageEntity->entityid);
}

void KXPageViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    ui::ViewController::touchesBegan(touches, event);
}

bool KXPageViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* /*recognizer*/,
                                                               ui::Touch* touch) {
    if (!touch) return true;
    auto touched = touch->view();
    if (touched && dynamic_cast<ui::Button*>(touched.get())) return false;
    auto pc = pageController.lock();
    if (!pc) return true;
    // Object frames are rectangles in the scroll view's content, so the
    // touch is taken there too: right for a scrolled or centred page.
    view();
    const gfx::Point p = touch->location(curScrollView.get());
    for (const auto& c : pc->objects) {
        if (!c || !c->entity) continue;
        auto v = c->view();
        if (v && v->frame().contains(p)) return false;
    }
    return true;
}

void KXPageViewController::onTap() {
    if (auto pc = pageController.lock()) pc->onTap();
}

void KXPageViewController::onSwipeLeft() {
    // The tilt motion ends before the page controller may change the page. Once a reading has been
    // handled isInit is true, so the emptied list stays empty until loadPageEntity runs again.
    stopTimer();
    emptyTiltList();
    if (auto pc = pageController.lock()) pc->onSwipLeft();
}

void KXPageViewController::onSwipeRight() {
    stopTimer();
    emptyTiltList();
    if (auto pc = pageController.lock()) pc->onSwipRight();
}

void KXPageViewController::accelerometer(ui::Accelerometer& accelerometer, const ui::Acceleration& reading) {
    const bool listEmpty = !curContainerArr || curContainerArr->empty();
    if (isInit && listEmpty) return;

    if (!isInit && curContainerArr) {
        // Collect the tilt objects of the current page, in `objects` order.
        if (auto pc = pageController.lock()) {
            // Pointers are compared, so an object counts only when it holds the very entity listed
            // in the current page, not an equal copy.
            std::vector<const KXContainerEntity*> tilted;
            if (pc->currentPageEntity)
                for (const auto& e : pc->currentPageEntity->containers)
                    if (e && e->isEnableGyroHor) tilted.push_back(e.get());
            for (const auto& c : pc->objects)
                if (c && c->entity &&
                    std::find(tilted.begin(), tilted.end(), c->entity.get()) != tilted.end())
                    curContainerArr->push_back(c);
        }
    }

    // Nothing on this page tilts, so readings are given up until a later loadPageEntity asks for
    // them. A clear page, having no list, ends here on its first reading.
    if (!curContainerArr || curContainerArr->empty()) {
        accelerometer.clearDelegate();
        return;
    }

    acceleration = reading;
    const int o = ui::Application::shared().statusBarOrientation();
    ui::Device::current().beginGeneratingDeviceOrientationNotifications();
    // Any other orientation leaves direction as it was.
    if (o == ui::OrientationLandscapeRight)
        direction = 1;
    else if (o == ui::OrientationLandscapeLeft)
        direction = -1;

    if (!timer || !timer->isValid()) {
        auto self = weakSelf<KXPageViewController>();
        timer = base::Timer::schedule(kTiltStep, true, self, [self](base::Timer&) {
            if (auto me = self.lock()) me->timerUpdate();
        });
    }

    // The change since the last reading gives an extra push that each tick repeats until the next
    // reading. With direction 1, lastY 0.1 and y 0.3, ay is -0.2; at velocity 4 a tick moves x by
    // -4 * 0.3 + 10 * -0.2 = -3.2.
    ay = (static_cast<float>(reading.y) - lastY) * -1.0f * static_cast<float>(direction);

    // A snapshot: bounceAnimation changes only numbers, but stay safe.
    const auto list = *curContainerArr;
    for (const auto& weak : list) {
        auto c = weak.lock();
        if (!c) continue;
        auto v = c->view();
        if (!v) continue;
        const gfx::Rect f = v->frame();
        const float x = f.origin.x;
        const float w = f.size.width;
        if (x > kTiltLeftBound + 10 && x < kTiltRightBound - w - 10) isBounce = false;
        // The right limit applies to the object's left edge: a 200 wide object may go to x = 924.
        // Each object outside takes one spring step per reading, and one inside puts the shared
        // speed back to 4.
        if (x < kTiltLeftBound) {
            bounceAnimation(true);
        } else if (x > kTiltRightBound - w) {
            bounceAnimation(false);
        } else {
            isFirst = true;
            isSecAdd = isSecSubtract = isThirdAdd = isThirdSubtract = false;
            velocity = 4.0f;
            isBounce = false;
        }
    }
    lastY = static_cast<float>(reading.y);
    isInit = true;
}

void KXPageViewController::timerUpdate() {
    if (!curContainerArr || curContainerArr->empty()) return;
    // With no listener left the stored acceleration is stale, so the tick moves nothing.
    if (!ui::Accelerometer::shared().delegate()) return;
    const auto list = *curContainerArr;
    for (const auto& weak : list) {
        auto c = weak.lock();
        if (!c) continue;
        auto v = c->view();
        if (!v) continue;
        gfx::Rect f = v->frame();
        f.origin.x = f.origin.x - velocity * static_cast<float>(acceleration.y) * static_cast<float>(direction) +
                     10.0f * ay;
        v->setFrame(f);
    }
}

// Works only through velocity, which timerUpdate multiplies by the tilt: positive moves the object
// with the tilt, negative against it, and so back towards the page. The speed falls from 4 to 0 in
// steps of 0.5, goes on to -1.5 and returns to 0 in steps of 0.25, then rises to about 0.5 and
// sinks again in steps of 0.1. These steps follow readings, not timer ticks.
void KXPageViewController::bounceAnimation(bool left) {
    const float tilt = static_cast<float>(acceleration.y) * static_cast<float>(direction);
    if ((!left && tilt > 0) || (left && tilt < 0)) {
        // The device already tilts the object back inside.
        resetAnimationValue();
        return;
    }
    // The spring has finished or was cancelled; it may run again only after an object is found
    // inside the bounds.
    if (isBounce) return;
    if (isFirst) {
        velocity -= 0.5f;
        if (velocity <= 0) {
            isFirst = false;
            isSecAdd = true;
        }
    } else if (isSecAdd) {
        velocity -= 0.25f;
        if (velocity <= -1.5f) {
            isSecAdd = false;
            isSecSubtract = true;
        }
    } else if (isSecSubtract) {
        velocity += 0.25f;
        if (velocity >= 0) {
            isSecSubtract = false;
            isThirdAdd = true;
        }
    } else if (isThirdAdd) {
        velocity += 0.1f;
        if (velocity >= 0.5f) {
            isThirdAdd = false;
            isThirdSubtract = true;
        }
    } else if (isThirdSubtract) {
        velocity -= 0.1f;
        // The cast drops the fraction, so a velocity from 0.1 to just under 0.2 ends the spring.
        // The object then rests at speed 0, apart from the push of ay.
        if (static_cast<int>(velocity * 10) == 1) {
            velocity = 0;
            isThirdSubtract = false;
            isFirst = true;
            isBounce = true;
        }
    }
}

void KXPageViewController::resetAnimationValue() {
    velocity = 4.0f;
    isFirst = true;
    isSecAdd = isSecSubtract = isThirdAdd = isThirdSubtract = false;
    // Unlike the reset for an object inside the bounds, this one sets isBounce, which holds the
    // spring off while the object travels back at full speed.
    isBounce = true;
}

void KXPageViewController::stopTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

void KXPageViewController::emptyTiltList() {
    if (curContainerArr) curContainerArr->clear();
}

void KXPageViewController::teardown() {
    // The shared accelerometer's delegate is weak: by now it reads as none
    // when it was this controller; another page's delegate is left alone.
    auto& accelerometer = ui::Accelerometer::shared();
    if (!accelerometer.delegate()) accelerometer.clearDelegate();
    stopTimer();
    if (curContainerArr) curContainerArr->clear();
    pageEntity.reset();
    rightSwipe.reset();
    leftSwip.reset();
    if (curScrollView) {
        curScrollView->removeFromSuperview();
        curScrollView.reset();
    }
    ui::ViewController::teardown();
}
