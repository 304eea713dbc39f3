#pragma once
// A horizontal slider. The value is kept between the minimum and the
// maximum: setting the minimum above the maximum raises the maximum to it,
// setting the maximum below the minimum lowers the minimum to it, and the
// value is clamped again after each change.
//
// Only a touch on the thumb tracks (the thumb's frame grown by 10 points);
// a touch on the track does nothing. A touch that begins on the thumb
// belongs to the slider: no recogniser above it takes part. Continuous
// sliders send ValueChanged while dragging, others once, on release. Set
// inside an animation block, the value moves the thumb with the block.
#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"

#include <map>
#include <optional>

namespace ui {

class ImageView;

class Slider : public Control {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Slider();
    explicit Slider(const gfx::Rect& frame);

public:
    static base::Strong<Slider> create(const gfx::Rect& frame = {}) { return base::make<Slider>(frame); }

    float value() const { return value_; }
    void setValue(float value);
    void setValue(float value, bool animated);
    float minimumValue() const { return min_; }
    void setMinimumValue(float v);
    float maximumValue() const { return max_; }
    void setMaximumValue(float v);
    bool continuous = true;

    void setThumbImage(gfx::ImagePtr image, unsigned state);
    gfx::ImagePtr thumbImageForState(unsigned state) const;
    gfx::ImagePtr currentThumbImage() const { return thumbImageForState(state()); }
    void setMinimumTrackImage(gfx::ImagePtr image, unsigned state);
    void setMaximumTrackImage(gfx::ImagePtr image, unsigned state);
    gfx::ImagePtr minimumTrackImageForState(unsigned state) const;
    gfx::ImagePtr maximumTrackImageForState(unsigned state) const;
    std::optional<gfx::Color> minimumTrackTintColor() const { return minTint_; }
    void setMinimumTrackTintColor(std::optional<gfx::Color> c);
    std::optional<gfx::Color> maximumTrackTintColor() const { return maxTint_; }
    void setMaximumTrackTintColor(std::optional<gfx::Color> c);

    // The thumb's frame in the slider's bounds, and the area that starts a
    // drag (the thumb grown by 10 points).
    gfx::Rect thumbRect() const;
    gfx::Rect thumbHitRect() const;
    static constexpr float kThumbSlop = 10;
    static constexpr float kDefaultThumb = 23;

    void layoutSubviews() override;
    void boundsSizeDidChange(gfx::Size oldSize) override;

protected:
    bool beginTracking(Touch& touch) override;
    void continueTracking(Touch& touch) override;
    void endTracking(Touch& touch, bool cancelled) override;
    void stateDidChange() override { updateParts(); }

private:
    void updateParts();
    gfx::Size thumbSize() const;
    float valueForThumbCentre(float x) const;
    void clampValue();

    float value_ = 0, min_ = 0, max_ = 1;
    float grab_ = 0;              // finger offset from the thumb centre
    float valueAtStart_ = 0;
    std::map<unsigned, gfx::ImagePtr> thumbs_, minTracks_, maxTracks_;
    std::optional<gfx::Color> minTint_, maxTint_;
    base::Strong<ImageView> minTrack_, maxTrack_, thumb_;
};

} // namespace ui
