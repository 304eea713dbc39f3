#pragma once
// The page slider in the bottom bar of the slider control panel: a clear
// track with a round thumb, from 0 (the section's first page) to 1 (its
// last). Every move of the thumb is told to the delegate, which opens or
// moves the thumbnail mini view; the panel puts the thumb on the current
// page through setSliderValue.
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

// Told of every value the reader moves the slider to.
class SliderViewDelegate {
public:
    virtual ~SliderViewDelegate() = default;
    // A value from 0 to 1.
    virtual void sliderValueChanged(float value) = 0;
};

class KXIndesignSliderView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Places the slider whenever the view's size changes, however the
    // frame was set.
    void boundsSizeDidChange(gfx::Size oldSize) override;
    void placeSlider();
    explicit KXIndesignSliderView(const gfx::Rect& frame);

public:
    ~KXIndesignSliderView() override;
    static base::Strong<KXIndesignSliderView> create(const gfx::Rect& frame = {});

    // Duration of an animated setSliderValue, in seconds.
    static constexpr double kMoveDuration = 0.2;

    // The platform slider, a subview (value 0 to 1).
    base::Strong<ui::Slider> slider;
    // Told of the reader's moves; not owned.
    base::Weak<SliderViewDelegate> delegate;

    base::Weak<SliderViewDelegate> getDelegate() const { return delegate; }
    void setDelegate(const base::Weak<SliderViewDelegate>& value) { delegate = value; }

    // The view's frame; the slider keeps a 10-point margin on each side.
    void setFrame(const gfx::Rect& frame);
    // The slider's value-changed action: hands the value to the delegate.
    void lightChanged();
    // Moves the thumb to the value limited to 0..1, over 0.2 seconds when
    // animated.
    void setSliderValue(float value, bool animated);
};
