/*
 * Paints a picture with a progress ring over it, and turns a subview as a loading spinner. The
 * setters only store values and ask for a redraw; draw reads them and works out the ring through
 * ringSquare. Spinning runs as a chain of single turns: startSpin adds one, animationDidStop adds
 * the next, and stopSpin breaks the chain.
 */
#include "components/exercise/AudioButton.h"

#include "platform/gfx/Context.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr const char* kSpinKey = "rotationAnimation";
constexpr double kSpinSeconds = 2.0;

// The ring as built: green, fully opaque.
constexpr float kRingRed = 0.1f;
constexpr float kRingGreen = 1.0f;
constexpr float kRingBlue = 0.1f;
constexpr float kRingAlpha = 1.0f;

} // namespace

AudioButton::AudioButton(const gfx::Rect& frame) : ui::Button(frame) {}

base::Strong<AudioButton> AudioButton::initWithFrame(const gfx::Rect& frame) {
    auto button = base::make<AudioButton>(frame);
    button->setHidden(false);
    button->setAlpha(1);
    button->setBackgroundColor(gfx::Color::clear());
    button->setColour(kRingRed, kRingGreen, kRingBlue, kRingAlpha);
    button->setProgress(0);
    button->image = gfx::Image::named("play.png");
    return button;
}

// The value is stored as given; draw limits it to 0 to 1 and shows a value that is not finite as
// 0.
void AudioButton::setProgress(float value) {
    progress = value;
    setNeedsDisplay();
}

void AudioButton::setColour(float red, float green, float blue, float alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
    setNeedsDisplay();
}

// The shorter side sets the square and the spare length is halved in whole numbers. A 100.5 by
// 45.8 button gives side 45 and x0 = 55 / 2 = 27, with y0 left at 0.
AudioButton::RingSquare AudioButton::ringSquare(gfx::Size size) {
    // Sizes are cut toward zero; a size that is not a finite number counts
    // as 0, so the ring is then empty.
    auto whole = [](float v) { return std::isfinite(v) ? int(std::clamp(v, -1e6f, 1e6f)) : 0; };
    const float w = size.width;
    const float h = size.height;
    RingSquare square;
    if (!(w > h)) {
        square.side = whole(w);
        square.y0 = whole(h - float(square.side)) / 2;
    } else {
        square.side = whole(h);
        square.x0 = whole(w - float(square.side)) / 2;
    }
    return square;
}

void AudioButton::draw(gfx::Context& ctx, const gfx::Rect& rect) {
    ui::Button::draw(ctx, rect);
    ctx.drawImage(image, rect);

    const RingSquare sq = ringSquare(frame().size);
    const float side = float(sq.side);
    const float x0 = float(sq.x0);
    const float y0 = float(sq.y0);
    outerCircleRect = {x0, y0, side, side};
    innerCircleRect = {x0 + 3, y0 + 3, side - 6, side - 6};
    // The two circle rectangles are stored before this exit, so they follow the size even when no
    // ring is drawn.
    if (sq.side <= 0) return;
    const gfx::Point c{x0 + side / 2, y0 + side / 2};
    const float shown = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    constexpr float pi = std::numbers::pi_v<float>;
    const float top = -pi / 2;
    // Angles start at the top, a quarter turn before zero: progress 0.25 gives π/2 − π/2 = 0, the
    // three o'clock point.
    const float end = shown * 2 * pi - pi / 2;
    const gfx::Color ring{r, g, b, a};

    ctx.save();
    ctx.save();
    // The sector of the ring from the top, clockwise, as far as the
    // progress goes: the outer arc out, the inner arc back.
    ctx.beginPath();
    ctx.moveTo(c.x, y0 + 1);
    ctx.arc(c.x, c.y, side / 2 - 1, top, end, true);
    // Running back along the smaller radius leaves a band; without this arc the clip would take in
    // the area towards the centre.
    ctx.arc(c.x, c.y, side / 2 - 9, end, top, false);
    ctx.closePath();
    ctx.clip();

    // Each channel is capped at 1: the built green ring (0.1, 1, 0.1) gets the light colour (0.6,
    // 1, 0.6).
    const gfx::Color light{std::min(r + 0.5f, 1.0f), std::min(g + 0.5f, 1.0f), std::min(b + 0.5f, 1.0f),
                           std::min(a + 0.5f, 1.0f)};
    ctx.drawRadialGradient({{0, ring}, {0.5f, light}, {1, ring}}, c, (side - 6) / 2, c, side / 2);

    ctx.setStrokeColor(ring);
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addEllipse(outerCircleRect);
    ctx.strokePath();
    ctx.beginPath();
    ctx.addEllipse(innerCircleRect);
    ctx.strokePath();
    ctx.restore();
    ctx.restore();
}

void AudioButton::startSpin() {
    const gfx::Size size = bounds().size;
    // The picture is made once and then reused, so its frame keeps the button size of the first
    // call.
    if (!loadingView) {
        loadingView = ui::ImageView::create({3, 3, size.width - 6, size.height - 6});
        loadingView->setImage(gfx::Image::named("loading"));
        addSubview(loadingView);
    }
    loadingView->setHidden(false);
    setColour(0, 0, 0, 0);
    // Turn about the picture's own centre.
    const gfx::Rect f = loadingView->frame();
    // The centre was read before this line because moving the anchor point can shift the layer;
    // setting the position afterwards puts it back.
    loadingView->layer()->setAnchorPoint({0.5f, 0.5f});
    loadingView->layer()->setPosition({f.midX(), f.midY()});

    layer::BasicAnimation spin("transform.rotation.z");
    spin.fromValue = 0.0;
    spin.toValue = 2 * std::numbers::pi;
    spin.duration = kSpinSeconds;
    spin.delegate = weakSelf<AudioButton>();
    loadingView->layer()->addAnimation(spin, kSpinKey);
}

// An interrupted turn or a hidden picture ends the chain here.
void AudioButton::animationDidStop(const layer::Animation& /*animation*/, bool finished) {
    // One turn done: the next one, until stopSpin takes the animation off.
    if (finished && loadingView && !loadingView->isHidden()) startSpin();
}

void AudioButton::stopSpin() {
    if (loadingView) {
        loadingView->layer()->removeAllAnimations();
        loadingView->setHidden(true);
    }
    // The built colour comes back, not one a caller set before the spin.
    setColour(kRingRed, kRingGreen, kRingBlue, kRingAlpha);
}
