/*
 * Wraps a platform slider and carries its value both ways. Moves of the thumb run through the
 * action registered in create() to lightChanged() and on to the delegate, while setSliderValue()
 * brings a limited value in from the owner. Both ways of resizing the view end in placeSlider(),
 * which keeps the slider as wide as the view allows.
 */
#include "panel/KXIndesignSliderView.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

namespace {

// The slider's track: the clear picture, stretched between its 6-point ends.
gfx::ImagePtr trackImage() {
    auto image = gfx::Image::named("Indesign_SliderBarClearBg.png");
    return image ? image->resizable(0, 6, 0, 6) : nullptr;
}

// Systems from 7.0 on draw the slider higher in its bar.
float sliderTop() { return ui::compareVersions(ui::Device::current().systemVersion(), "7.0") >= 0 ? 7.0f : 13.0f; }

} // namespace

base::Strong<KXIndesignSliderView> KXIndesignSliderView::create(const gfx::Rect& frame) {
    auto view = base::make<KXIndesignSliderView>(frame);
    // Every change, also while the thumb is dragged, goes to the delegate.
    base::Weak<KXIndesignSliderView> weak = view;
    // Registered here and not in the constructor, where no weak reference to the view exists yet.
    // The view owns the slider, so a strong reference in the action would keep both alive for
    // good.
    view->slider->addTarget(
        weak,
        [weak] {
            if (auto self = weak.lock()) self->lightChanged();
        },
        ui::ControlEventValueChanged);
    return view;
}

KXIndesignSliderView::KXIndesignSliderView(const gfx::Rect& frame) : ui::View(frame) {
    slider = ui::Slider::create({10, 13, frame.size.width - 20, 22});
    slider->continuous = true;
    slider->setBackgroundColor(gfx::Color::clear());
    slider->setMinimumTrackTintColor(gfx::Color::clear());
    slider->setMaximumTrackTintColor(gfx::Color::clear());
    // Both sides of the thumb get the same picture, and the tints above are clear, so the track
    // looks alike before and after the thumb.
    slider->setMinimumTrackImage(trackImage(), ui::ControlStateNormal);
    slider->setMaximumTrackImage(trackImage(), ui::ControlStateNormal);
    slider->setThumbImage(gfx::Image::named("Indesign_BottonNavSliderBtnUp.png"), ui::ControlStateNormal);
    slider->setThumbImage(gfx::Image::named("Indesign_BottonNavSliderBtnDown.png"), ui::ControlStateHighlighted);
    slider->setValue(0);
    addSubview(slider);
}

KXIndesignSliderView::~KXIndesignSliderView() = default;

void KXIndesignSliderView::setFrame(const gfx::Rect& frame) {
    ui::View::setFrame(frame);
    placeSlider();
}

void KXIndesignSliderView::boundsSizeDidChange(gfx::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    placeSlider();
}

void KXIndesignSliderView::placeSlider() {
    // A view 300 points wide gets a slider of 280 at x 10; the top is 7 on system 7.0 and 13 on
    // 6.1.
    if (slider) slider->setFrame({10, sliderTop(), bounds().size.width - 20, 22});
}

void KXIndesignSliderView::lightChanged() {
    // With no delegate left the move is dropped.
    if (auto d = delegate.lock()) d->sliderValueChanged(slider->value());
}

void KXIndesignSliderView::setSliderValue(float value, bool animated) {
    // 1.3 becomes 1 and -0.2 becomes 0. A NaN fails both comparisons and passes through, which is
    // why the negated test follows.
    if (value > 1) value = 1;
    if (value < 0) value = 0;
    // Not a number has no place on the track: the start.
    if (!(value >= 0)) value = 0;
    ui::View::animate(animated ? kMoveDuration : 0.0, [this, value] { slider->setValue(value); });
}
