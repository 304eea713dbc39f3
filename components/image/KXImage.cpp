#include "components/image/KXImage.h"

#include "components/image/ICponentResponderHandle.h"

#include "book/KXBehaviorEntity.h"
#include "book/KXContainerEntity.h"
#include "page/Component.h"
#include "page/KXContainer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSwipeUpEvent = "BEHAVIOR_ON_SLIDER_UP";

} // namespace

KXImage::KXImage() = default;
KXImage::~KXImage() = default;

base::Strong<KXImage> KXImage::create(gfx::ImagePtr image) {
    auto view = base::make<KXImage>();
    view->initWithImage(std::move(image));
    return view;
}

void KXImage::initWithImage(gfx::ImagePtr image) {
    const gfx::Size size = image ? image->size() : gfx::Size{};
    setImage(std::move(image));
    setFrame(gfx::Rect{0, 0, size.width, size.height});
    setUserInteractionEnabled(true);

}

ICponentResponderHandle* KXImage::dragHandler() {
    // Made by the first touch that needs it: most image views are never
    // dragged. A released view makes none.
    if (!responder && !isReleased()) {
        responder = base::make<ICponentResponderHandle>();
        responder->setResponderView(weakSelf<ui::View>());
    }
    return responder.get();
}

void KXImage::prepareGestureRecognizers() {
    // A page makes many image views and the reader touches few of them: the
    // tap and the swipe are made when a touch first reaches this one. They
    // go to the front of the list, where they would have been had they been
    // made with the view, ahead of any pan added since.
    if (_gesturesMade || isReleased()) return;
    _gesturesMade = true;
    auto self = weakSelf<KXImage>();
    auto tap = ui::TapGestureRecognizer::create(self, [self](ui::GestureRecognizer& r) {
        if (auto me = self.lock()) me->didTapGesture(r);
    });
    tap->setDelegate(self);
    tap->cancelsTouchesInView = false;
    insertGestureRecognizer(tap, 0);

    auto swipe = ui::SwipeGestureRecognizer::create(
        self, [self] { if (auto me = self.lock()) me->onSwipeUp(); }, ui::SwipeUp);
    swipe->setDelegate(self);
    insertGestureRecognizer(swipe, 1);
}

bool KXImage::runsSwipeUp() const {
    auto component = com.lock();
    auto container = component ? component->container() : nullptr;
    auto record = container ? container->entity : nullptr;
    if (!record) return false;
    return std::any_of(record->behaviors.begin(), record->behaviors.end(),
                       [](const auto& b) { return b && b->eventName == kSwipeUpEvent; });
}

void KXImage::initWithImage(gfx::ImagePtr image, float width, float height) {
    initWithImage(scaledImage(image, width, height));
}

gfx::ImagePtr KXImage::scaledImage(const gfx::ImagePtr& image, float width, float height) {
    if (!image) return nullptr;
    const float scale = gfx::screenScale();
    const double targetWidth = double(width) * scale;
    const double targetHeight = double(height) * scale;
    const int pw = base::toIntSaturating(targetWidth);
    const int ph = base::toIntSaturating(targetHeight);
    // A slot without pixels has nothing to draw into.
    if (pw <= 0 || ph <= 0) return image;
    if (!(1.5 * targetWidth <= double(image->size().width))) return image;
    if (!gfx::Image::sizeAllowed(pw, ph)) return image;
    gfx::BitmapContext context(gfx::Size{float(pw), float(ph)}, false, 1.0f);
    context.drawImage(*image, gfx::Rect{0, 0, float(pw), float(ph)});
    auto result = context.image();
    return result ? result : image;
}

base::Strong<ui::PanGestureRecognizer> KXImage::makePan() {
    auto self = weakSelf<KXImage>();
    auto pan = ui::PanGestureRecognizer::create(self, [self] { if (auto me = self.lock()) me->didGesture(); });
    pan->setDelegate(self);
    pan->cancelsTouchesInView = false;
    return pan;
}

void KXImage::setIsEnableMoveable(bool value) {
    _isEnableMoveable = value;
    if (value) addGestureRecognizer(makePan());
}

void KXImage::didTapGesture(ui::GestureRecognizer&) {
    auto component = com.lock();
    if (!component) return;
    auto container = component->container();
    auto record = container ? container->entity : nullptr;
    if (!record || record->behaviors.empty()) base::NotificationCenter::defaultCenter().post("PageViewTap");
    _tapped = true;
    isCanGotoPage = component->onTapGesture();
}

void KXImage::onSwipeUp() {
    if (auto component = com.lock()) component->onSwipeUp();
}

void KXImage::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    // A new touch: what an earlier tap answered no longer holds.
    isCanGotoPage = false;
    _tapped = false;
    auto component = com.lock();
    if (_isEnableMoveable) {
        if (component) component->onTouchBegin();
        if (auto* drag = dragHandler()) drag->touchesBegan(touches, event);
        if (isMoveScale) {
            dw = 10;
            dh = 10;
            if (auto* drag = dragHandler()) drag->runLinkageContainerWidth(dw / 2, dh / 2);
        }
    } else if (component && component->isbyUserScale) {
        if (!touches.empty() && touches.front()) p1 = touches.front()->location(superview());
        if (PanGesture) removeGestureRecognizer(PanGesture.get());
        PanGesture = makePan();
        addGestureRecognizer(PanGesture);
    }
}

void KXImage::touchesMoved(const ui::TouchSet& touches, const ui::Event* event) {
    if (_isEnableMoveable) {
        if (auto* drag = dragHandler()) drag->touchesMoved(touches, event);
        return;
    }
    auto component = com.lock();
    if (!component || !component->isbyUserScale) return;
    if (touches.empty() || !touches.front()) return;
    p2 = touches.front()->location(superview());
    // p1 stays: the superview moves with the object, so the point first
    // touched stays under the finger.
    if (auto root = component->uicomponent) {
        const gfx::Point c = root->center();
        root->setCenter(gfx::Point{c.x + (p2.x - p1.x), c.y + (p2.y - p1.y)});
    }
}

void KXImage::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    // The tap of this touch has already changed the page.
    if (isCanGotoPage) return;
    // A tap has run this touch's behaviours here; the next responder (the
    // zoom host) does not run them again.
    if (!_tapped) ui::ImageView::touchesEnded(touches, event);
    auto component = com.lock();
    if (_isEnableMoveable) {
        if (auto* drag = dragHandler()) drag->touchesEnded(touches, event);
        if (auto* drag = isMoveScale ? dragHandler() : nullptr) drag->runLinkageContainerWidth(-dw / 2, -dh / 2);
    } else if (PanGesture) {
        removeGestureRecognizer(PanGesture.get());
        PanGesture.reset();
    }
    if (component) component->onTouchEnd();
}

void KXImage::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) {
    if (_isEnableMoveable) {
        if (auto* drag = dragHandler()) drag->touchesEnded(touches, event);
        if (auto* drag = isMoveScale ? dragHandler() : nullptr) drag->runLinkageContainerWidth(-dw / 2, -dh / 2);
    } else if (PanGesture) {
        removeGestureRecognizer(PanGesture.get());
        PanGesture.reset();
    }
}

bool KXImage::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch*) {
    // A swipe up that has no behaviour to run takes no part, and leaves the
    // drag to the page around the picture (its column's scroll to a
    // sub-page).
    if (dynamic_cast<ui::SwipeGestureRecognizer*>(recognizer)) return runsSwipeUp();
    return true;
}

bool KXImage::gestureRecognizerShouldBegin(ui::GestureRecognizer*) { return true; }

void KXImage::teardown() {
    PanGesture.reset();
    responder.reset();
    ui::ImageView::teardown();
}
