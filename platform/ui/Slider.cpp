/*
 * Maps a value between min_ and max_ to the place of a thumb along the bounds, and a dragged thumb
 * back to a value. Setters change a field, clamp where needed and end in updateParts, which lays
 * out both tracks and the thumb for the current state. In a drag, beginTracking records the grip,
 * continueTracking goes through setValue, and endTracking sends the closing events.
 */
#include "platform/ui/Slider.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Drawn once and kept until the screen scale changes. The circle is inset by 1 so that its
// outline, half a point to either side of the edge, stays inside the image.
gfx::ImagePtr defaultThumb() {
    static gfx::ImagePtr image;
    static float madeAt = 0;
    float scale = gfx::screenScale();
    if (!image || madeAt != scale) {
        gfx::BitmapContext ctx({Slider::kDefaultThumb, Slider::kDefaultThumb}, false, scale);
        gfx::Rect r{1, 1, Slider::kDefaultThumb - 2, Slider::kDefaultThumb - 2};
        ctx.setFillColor(gfx::Color::white());
        ctx.fillEllipse(r);
        ctx.setStrokeColor(gfx::Color::fromWhite(0.6f));
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addEllipse(r);
        ctx.strokePath();
        image = ctx.image();
        madeAt = scale;
    }
    return image;
}

// Only an exact match on the state counts; otherwise the normal state's image is used, and null
// when there is none either.
gfx::ImagePtr lookup(const std::map<unsigned, gfx::ImagePtr>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(ControlStateNormal);
    return it != m.end() ? it->second : nullptr;
}

} // namespace

Slider::Slider() : Slider(gfx::Rect{}) {}

Slider::Slider(const gfx::Rect& frame) : Control(frame) {
    minTrack_ = ImageView::create();
    maxTrack_ = ImageView::create();
    thumb_ = ImageView::create();
    minTint_ = gfx::Color(0.0f, 0.48f, 1.0f, 1.0f);
    maxTint_ = gfx::Color::fromWhite(0.72f);
}

void Slider::clampValue() {
    // Negated so that a NaN, which fails the comparison, also becomes the minimum.
    if (!(value_ >= min_)) value_ = min_;
    if (value_ > max_) value_ = max_;
}

void Slider::setValue(float v) {
    if (!std::isfinite(v)) return;
    value_ = v;
    clampValue();
    updateParts();
}

void Slider::setValue(float v, bool animated) {
    if (!animated) return setValue(v);
    // The block captures v by reference, so it must run before this call returns.
    View::animate(0.2, [&] { setValue(v); });
}

void Slider::setMinimumValue(float v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    // With a range of 0 to 1, a new minimum of 5 makes both ends 5, and clampValue then moves the
    // value to 5.
    if (max_ < min_) max_ = min_;
    clampValue();
    updateParts();
}

void Slider::setMaximumValue(float v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    clampValue();
    updateParts();
}

void Slider::setThumbImage(gfx::ImagePtr image, unsigned state) {
    if (image) thumbs_[state] = std::move(image);
    else thumbs_.erase(state);
    updateParts();
}
gfx::ImagePtr Slider::thumbImageForState(unsigned state) const { return lookup(thumbs_, state); }

void Slider::setMinimumTrackImage(gfx::ImagePtr image, unsigned state) {
    if (image) minTracks_[state] = std::move(image);
    else minTracks_.erase(state);
    updateParts();
}
void Slider::setMaximumTrackImage(gfx::ImagePtr image, unsigned state) {
    if (image) maxTracks_[state] = std::move(image);
    else maxTracks_.erase(state);
    updateParts();
}
gfx::ImagePtr Slider::minimumTrackImageForState(unsigned state) const { return lookup(minTracks_, state); }
gfx::ImagePtr Slider::maximumTrackImageForState(unsigned state) const { return lookup(maxTracks_, state); }

void Slider::setMinimumTrackTintColor(std::optional<gfx::Color> c) {
    minTint_ = c;
    updateParts();
}
void Slider::setMaximumTrackTintColor(std::optional<gfx::Color> c) {
    maxTint_ = c;
    updateParts();
}

gfx::Size Slider::thumbSize() const {
    if (auto img = currentThumbImage()) return img->size();
    return {kDefaultThumb, kDefaultThumb};
}

gfx::Rect Slider::thumbRect() const {
    gfx::Rect b = bounds();
    gfx::Size t = thumbSize();
    // The thumb's left edge travels the width less the thumb. At width 223 with a 23-point thumb
    // the span is 200, so a value of 0.25 in 0 to 1 puts the left edge at 50 and the centre at
    // 61.5.
    float span = std::max(0.0f, b.size.width - t.width);
    float f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    float x = b.origin.x + span * f;
    float y = b.origin.y + (b.size.height - t.height) / 2;
    return {x, y, t.width, t.height};
}

gfx::Rect Slider::thumbHitRect() const { return thumbRect().inset(-kThumbSlop, -kThumbSlop); }

float Slider::valueForThumbCentre(float x) const {
    gfx::Rect b = bounds();
    gfx::Size t = thumbSize();
    float span = b.size.width - t.width;
    if (!(span > 0) || !(max_ > min_)) return min_;
    // Inverse of thumbRect: with the same sizes, a centre at 61.5 gives (61.5 - 11.5) / 200 =
    // 0.25.
    float f = (x - b.origin.x - t.width / 2) / span;
    f = std::clamp(f, 0.0f, 1.0f);
    return min_ + f * (max_ - min_);
}

void Slider::updateParts() {
    if (!minTrack_) return;
    // Added on the first call, the thumb last so that it lies over the tracks, which meet under
    // its centre.
    if (minTrack_->superview() != this) {
        addSubview(minTrack_);
        addSubview(maxTrack_);
        addSubview(thumb_);
    }
    gfx::Rect b = bounds();
    gfx::Rect t = thumbRect();
    float cx = t.midX();
    auto minImg = minimumTrackImageForState(state());
    auto maxImg = maximumTrackImageForState(state());
    float trackH = 4;
    if (minImg) trackH = std::max(trackH, minImg->size().height);
    if (maxImg) trackH = std::max(trackH, maxImg->size().height);
    float ty = b.origin.y + (b.size.height - trackH) / 2;
    minTrack_->setImage(minImg);
    maxTrack_->setImage(maxImg);
    minTrack_->setBackgroundColor(minImg ? gfx::Color::clear() : minTint_.value_or(gfx::Color::clear()));
    maxTrack_->setBackgroundColor(maxImg ? gfx::Color::clear() : maxTint_.value_or(gfx::Color::clear()));
    minTrack_->setFrame({b.origin.x, ty, std::max(0.0f, cx - b.origin.x), trackH});
    maxTrack_->setFrame({cx, ty, std::max(0.0f, b.maxX() - cx), trackH});
    auto thumbImg = currentThumbImage();
    thumb_->setImage(thumbImg ? thumbImg : defaultThumb());
    thumb_->setFrame(t);
}

void Slider::layoutSubviews() { updateParts(); }

void Slider::boundsSizeDidChange(gfx::Size oldSize) {
    Control::boundsSizeDidChange(oldSize);
    updateParts();
}

bool Slider::beginTracking(Touch& touch) {
    gfx::Point p = touch.location(this);
    if (!thumbHitRect().contains(p)) return false;
    // Keeps the finger's distance from the centre so that the thumb does not jump: gripped at 65
    // with the centre at 61.5, a move to 85 puts the centre at 81.5.
    grab_ = p.x - thumbRect().midX();
    valueAtStart_ = value_;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    return true;
}

void Slider::continueTracking(Touch& touch) {
    gfx::Point p = touch.location(this);
    float old = value_;
    setValue(valueForThumbCentre(p.x - grab_));
    touchInside_ = insideForTracking(touch);
    // Compared after clamping, so dragging on past an end sends nothing more.
    if (continuous && value_ != old) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::endTracking(Touch& touch, bool cancelled) {
    setHighlighted(false);
    if (cancelled) {
        sendActionsForControlEvents(ControlEventTouchCancel);
        return;
    }
    // A drag that comes back to its starting value sends no change.
    if (!continuous && value_ != valueAtStart_) sendActionsForControlEvents(ControlEventValueChanged);
    sendActionsForControlEvents(insideForTracking(touch) ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

} // namespace ui
