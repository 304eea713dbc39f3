/*
 * Draws twelve spokes of rising opacity and turns them with an endless layer animation, so the
 * drawing itself holds no phase. Starting and stopping are guarded by one flag, which makes
 * repeated calls harmless and also decides whether a change to the hiding rule takes effect at
 * once.
 */
#include "platform/ui/ActivityIndicator.h"

#include "platform/gfx/Context.h"
#include "platform/layer/KeyframeAnimation.h"

#include <cmath>
#include <limits>

namespace ui {

gfx::Size ActivityIndicator::sizeForStyle(ActivityIndicatorStyle style) {
    return style == ActivityIndicatorStyle::WhiteLarge ? gfx::Size{37, 37} : gfx::Size{20, 20};
}

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(gfx::Rect{{0, 0}, sizeForStyle(style)}), style_(style) {
    color_ = style == ActivityIndicatorStyle::Gray ? gfx::Color::gray() : gfx::Color::white();
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
    style_ = style;
    // A new style replaces any colour set through setColor, so a custom colour has to be set after
    // the style.
    color_ = style == ActivityIndicatorStyle::Gray ? gfx::Color::gray() : gfx::Color::white();
    // Read before the resize and put back after it, so the view grows or shrinks about the same
    // centre.
    gfx::Point c = center();
    setBounds({bounds().origin, sizeForStyle(style)});
    setCenter(c);
    setNeedsDisplay();
}

void ActivityIndicator::setColor(gfx::Color color) {
    color_ = color;
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

void ActivityIndicator::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    // Twelve spokes stepping round once a second.
    layer::KeyframeAnimation spin("transform.rotation.z");
    spin.calculationMode = layer::CalculationMode::Discrete;
    for (int i = 0; i < 12; ++i) {
        // Step 3, for example, is a quarter turn (3π/6) at key time 0.25.
        spin.values.emplace_back(double(i) * M_PI / 6);
        spin.keyTimes.push_back(double(i) / 12);
    }
    spin.duration = 1.0;
    spin.repeatCount = std::numeric_limits<float>::infinity();
    layer()->addAnimation(spin, kSpinKey);
    setNeedsDisplay();
}

void ActivityIndicator::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    layer()->removeAnimation(kSpinKey);
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::draw(gfx::Context& ctx, const gfx::Rect& rect) {
    float r = std::min(rect.size.width, rect.size.height) / 2;
    gfx::Point c{rect.midX(), rect.midY()};
    ctx.setLineWidth(r * 0.18f);
    ctx.setLineCap(gfx::LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        // Opacity runs from 0.25 at spoke 0 to 1 at spoke 11.
        ctx.setStrokeColor(color_.withAlpha(0.25f + 0.75f * float(i) / 11));
        ctx.beginPath();
        // In a 20-point square r is 10, so spokes run from 5 to 9 and the round cap, half of the
        // 1.8 width, ends at 9.9, just inside the edge.
        ctx.moveTo(c.x + float(std::cos(a)) * r * 0.5f, c.y + float(std::sin(a)) * r * 0.5f);
        ctx.lineTo(c.x + float(std::cos(a)) * r * 0.9f, c.y + float(std::sin(a)) * r * 0.9f);
        ctx.strokePath();
    }
}

} // namespace ui
