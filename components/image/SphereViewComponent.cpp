/*
 * Connects a sequence record, the view that turns it and the behaviours of the page object.
 * initWithEntity copies the record's settings into a new SphereView and attaches the gestures;
 * from then on the view calls back through didShowPicIndex, which looks up the behaviours to run.
 * Pinches bypass the view's own logic and change only its transform.
 */
#include "components/image/SphereViewComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/SphereViewEntity.h"

#include "page/KXContainer.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/Layer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float kScaleMaximum = 2.9f;
constexpr float kScaleMinimum = 0.5f;
constexpr const char* kFrameEvent = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE";

// The layer's "transform.scale" (1 when it cannot be read).
double sphereLayerScale(const ui::View& view) {
    auto value = view.layer()->valueForKeyPath("transform.scale");
    auto number = value ? value->number() : std::nullopt;
    // A missing or non-finite value counts as unscaled, so the limits in scale() always divide by
    // a finite number.
    return number && std::isfinite(*number) ? *number : 1.0;
}

} // namespace

SphereViewComponent::SphereViewComponent() = default;
SphereViewComponent::~SphereViewComponent() = default;

void SphereViewComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    auto entity = std::dynamic_pointer_cast<SphereViewEntity>(record);
    if (!entity) return;
    const SphereViewEntity& e = *entity;

    auto view = SphereView::initWithFrame(gfx::Rect{0, 0, e.width, e.height});
    view->setIsAutoRotation(e.isAutoRotation);
    view->setIsClockWise(e.isClockWise);
    std::vector<std::string> paths;
    paths.reserve(e.images.size());
    // A name without a usable path still adds an empty entry, so frame indexes keep matching
    // positions in the record and the behaviours' event values.
    for (const auto& name : e.images)
        paths.push_back(folderpicture::path(e.rootPath, e.dataid, name).value_or(std::string()));
    view->setIsVertical(e.isVertical);
    // The delegate and speed are set only after this call, so laying out reports no frame, and its
    // first offset change is judged by the view's default speed.
    view->setPatharray(paths);
    view->setDelegate(weakSelf<SphereViewComponent>());
    view->setSpeed(e.speed);
    setUicomponent(view);

    // The view holds these gesture handlers and the component holds the view; a strong capture
    // would form a cycle.
    auto weak = weakSelf<SphereViewComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
    if (e.isAllowZoom) {
        view->addGestureRecognizer(ui::PinchGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
            if (auto me = weak.lock()) me->scale(r);
        }));
    }
}

void SphereViewComponent::didShowPicIndex(int index) {
    auto owner = container();
    if (!owner || !owner->entity) return;
    // A copy: a behaviour that changes the page may clean the record's list.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& b : behaviors) {
        // The value is compared as a number: "7" matches when frame 7 is shown.
        if (!b || b->eventName != kFrameEvent || base::readInt(b->behaviorValue) != index) continue;
        if (owner->runBehaviorWithEntity(*b)) break;
    }
}

void SphereViewComponent::scale(ui::GestureRecognizer& recognizer) {
    auto* pinch = dynamic_cast<ui::PinchGestureRecognizer*>(&recognizer);
    auto view = uicomponent;
    if (!pinch || !view) return;
    if (pinch->state() == ui::GestureState::Began) lastScale = 1.0f;
    // The factor is 1 plus the change since the last step: from 1.2 to 1.5 it is 1.3. At a layer
    // scale of 2.8 it is then cut to 2.9 / 2.8, about 1.036.
    float factor = 1.0f - (lastScale - pinch->scale());
    const float current = float(sphereLayerScale(*view));
    if (current > 0) {
        // The object's total scale stays between 0.5 and 2.9.
        factor = std::min(factor, kScaleMaximum / current);
        factor = std::max(factor, kScaleMinimum / current);
    }
    if (std::isfinite(factor)) view->setTransform(view->transform().scaled(factor, factor));
    lastScale = pinch->scale();
}

void SphereViewComponent::teardown() {
    // Timer and delegate go first, so no frame is reported to a component being taken down.
    if (auto view = sphereView()) {
        view->stopTimer();
        view->setDelegate(std::weak_ptr<SphereViewDelegate>());
        view->removeFromSuperview();
    }
    uicomponent.reset();
    Component::teardown();
}
