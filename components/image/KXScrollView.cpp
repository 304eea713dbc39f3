/*
 * Passes touches on a scroll view to a drag handler and to the component held weakly in com. The
 * handler hears of the start and end of a touch, while moves reach it only with isEnableMoveable
 * set. The component is told of the touch-down, and of a release through the tap recogniser or
 * touchesEnded.
 */
#include "components/image/KXScrollView.h"

#include "components/image/ICponentResponderHandle.h"

#include "page/Component.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

KXScrollView::KXScrollView() = default;
KXScrollView::~KXScrollView() = default;

base::Strong<KXScrollView> KXScrollView::create(const gfx::Rect& frame) {
    auto view = base::make<KXScrollView>();
    view->initWithFrame(frame);
    return view;
}

void KXScrollView::initWithFrame(const gfx::Rect& frame) {
    setFrame(frame);
    setBackgroundColor(gfx::Color::clear());
    // Equal limits leave no room to zoom until the range is widened.
    minimumZoomScale = 1.0f;
    maximumZoomScale = 1.0f;
    bouncesZoom = false;
    responder = base::make<ICponentResponderHandle>();
    responder->setResponderView(weakSelf<ui::View>());
    auto self = weakSelf<KXScrollView>();
    auto tap = ui::TapGestureRecognizer::create(self, [self](ui::GestureRecognizer& r) {
        if (auto me = self.lock()) me->tapGesture(r);
    });
    addGestureRecognizer(tap);
}

void KXScrollView::tapGesture(ui::GestureRecognizer& recognizer) {
    // The post goes out whatever the recogniser's state; just the component's call waits for
    // Ended.
    base::NotificationCenter::defaultCenter().post("PageViewTap");
    if (recognizer.state() != ui::GestureState::Ended) return;
    if (auto component = com.lock()) component->onTouchEndTouchUp();
}

void KXScrollView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    if (auto component = com.lock()) component->onTouch();
    if (responder) responder->touchesBegan(touches, event);
}

void KXScrollView::touchesMoved(const ui::TouchSet& touches, const ui::Event* event) {
    if (isEnableMoveable && responder) responder->touchesMoved(touches, event);
}

void KXScrollView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    ui::ScrollView::touchesEnded(touches, event);
    if (responder) responder->touchesEnded(touches, event);
    if (touches.empty() || !touches.front()) return;
    // The point and bounds() are both in this view's coordinates. A release outside still ends the
    // handler's drag above but is not reported to the component.
    const gfx::Point p = touches.front()->location(this);
    if (!bounds().contains(p)) return;
    if (auto component = com.lock()) component->onTouchEndTouchUp();
}

void KXScrollView::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) {
    // The handler closes its drag as at a normal end, but the component gets no release.
    if (responder) responder->touchesEnded(touches, event);
}

void KXScrollView::teardown() {
    responder.reset();
    ui::ScrollView::teardown();
}
