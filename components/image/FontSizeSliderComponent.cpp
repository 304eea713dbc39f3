#include "components/image/FontSizeSliderComponent.h"

#include "components/image/FontSizeSliderEntity.h"
#include "components/image/RollingTextComponent.h"
#include "components/image/RollingTextEntity.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/TextReaders.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

// A bound the slider can take (book data gives integers; anything else
// stays out of the view).
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

FontSizeSliderComponent::FontSizeSliderComponent() = default;
FontSizeSliderComponent::~FontSizeSliderComponent() = default;

void FontSizeSliderComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    fontSizeEntity = std::dynamic_pointer_cast<FontSizeSliderEntity>(entity);
    if (!fontSizeEntity) return;
    const FontSizeSliderEntity& e = *fontSizeEntity;

    // Made at the object's size: the page sizes the view's layer, and the
    // slider lays out its track and thumb for the size it has.
    slider = ui::Slider::create(gfx::Rect{0, 0, finiteOr(e.width, 0), finiteOr(e.height, 0)});
    auto weak = weakSelf<FontSizeSliderComponent>();
    slider->addTarget(weak, [weak] {
        if (auto me = weak.lock()) me->sliderChanged();
    }, ui::ControlEventValueChanged);
    // The sizes of a drag are kept as they come and saved once it ends.
    slider->addTarget(weak, [weak] {
        if (auto me = weak.lock()) me->sliderReleased();
    }, ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
    slider->setMaximumValue(finiteOr(e.maxFontSize, 30));
    slider->setMinimumValue(finiteOr(e.minFontSize, 12));
    slider->setValue(finiteOr(e.startFontSize(), 0));
    setUicomponent(slider);
    slider->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
}

void FontSizeSliderComponent::sliderChanged() {
    if (!slider) return;
    base::NotificationCenter::defaultCenter().post(RollingTextComponent::kFontSizeChangeFromSlider,
                                                   base::Value(base::toIntSaturating(slider->value())));
}

void FontSizeSliderComponent::sliderReleased() { RollingTextEntity::saveStaticFontSize(); }

void FontSizeSliderComponent::teardown() {
    // A page that goes mid-drag leaves its last size saved.
    RollingTextEntity::saveStaticFontSize();
    if (slider) slider->removeFromSuperview();
    slider.reset();
    fontSizeEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
