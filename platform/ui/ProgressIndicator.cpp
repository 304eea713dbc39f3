/*
 * Draws a round progress plate and fades it in and out. The setters only store a value and ask for
 * a redraw; draw then works everything out afresh from the bounds, mode_ and progress_. showing_
 * records what was last asked for, and the end of a fade-out checks it before hiding the view.
 */
#include "platform/ui/ProgressIndicator.h"

#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

ProgressIndicator::ProgressIndicator(const gfx::Rect& frame) : View(frame) {
    setBackgroundColor(gfx::Color::clear());
    setUserInteractionEnabled(false);
    View::setHidden(true);
}

ProgressIndicator::~ProgressIndicator() = default;

base::Strong<ProgressIndicator> ProgressIndicator::create(const View* over) {
    return base::make<ProgressIndicator>(over ? over->bounds() : gfx::Rect{});
}

void ProgressIndicator::setMode(Mode mode) {
    mode_ = mode;
    setNeedsDisplay();
}

void ProgressIndicator::setProgress(float progress) {
    // NaN is tested first because clamp would hand it back unchanged. A progress of 1.7 becomes 1.
    progress_ = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressIndicator::show(bool animated) {
    showing_ = true;
    setHidden(false);
    if (!animated) {
        setAlpha(1);
        return;
    }
    setAlpha(0);
    // The fade holds the indicator weakly, so a pending animation does not keep it alive.
    auto self = weakSelf<ProgressIndicator>();
    View::animate(kFadeDuration, [self] {
        if (auto me = self.lock()) me->setAlpha(1);
    });
}

void ProgressIndicator::hide(bool animated) {
    showing_ = false;
    if (!animated) {
        setHidden(true);
        return;
    }
    auto self = weakSelf<ProgressIndicator>();
    View::animate(
        kFadeDuration,
        [self] {
            if (auto me = self.lock()) me->setAlpha(0);
        },
        [self](bool) {
            // A show that came meanwhile keeps it.
            if (auto me = self.lock(); me && !me->showing_) me->setHidden(true);
        });
}

void ProgressIndicator::draw(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    const gfx::Rect b = bounds();
    const float side = std::min(b.size.width, b.size.height);
    // Written as a negation so that a NaN side is turned away too.
    if (!(side > 4)) return;
    const float cx = b.origin.x + b.size.width / 2;
    const float cy = b.origin.y + b.size.height / 2;
    const float plate = side / 2;
    context.setFillColor(gfx::Color{0, 0, 0, 0.5f});
    context.fillEllipse(gfx::Rect{cx - plate, cy - plate, plate * 2, plate * 2});
    const float ring = plate * 0.7f;
    const float width = std::max(1.0f, plate * 0.12f);
    context.setLineWidth(width);
    context.setStrokeColor(gfx::Color{1, 1, 1, 0.3f});
    context.beginPath();
    context.addEllipse(gfx::Rect{cx - ring, cy - ring, ring * 2, ring * 2});
    context.strokePath();
    const float top = -float(std::numbers::pi) / 2;
    // Without a known progress the arc is a fixed quarter turn. A progress of 0.5 sweeps π, from
    // the top to the bottom.
    const float sweep = mode_ == Mode::Determinate ? progress_ : 0.25f;
    if (sweep <= 0) return;
    context.setStrokeColor(gfx::Color::white());
    context.beginPath();
    context.arc(cx, cy, ring, top, top + sweep * 2 * float(std::numbers::pi), true);
    context.strokePath();
}

} // namespace ui
