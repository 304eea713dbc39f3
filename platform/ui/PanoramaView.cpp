/*
 * Shows a panorama that a drag turns and that can coast on after release. Pan notices reach onPan,
 * which converts points into radians and moves the camera through turnBy; a repeating timer drives
 * the same path through coast while inertia lasts. Each camera change only asks for a redraw, and
 * draw then has renderFrame project the picture into a bitmap that is reused between frames. The
 * projection reads texture_'s pixels in place, so the two are always replaced or cleared together.
 */
#include "platform/ui/PanoramaView.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Context.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;
// The largest frame the view draws, in pixels a side.
constexpr double kMostPixelsASide = 4096;

} // namespace

PanoramaView::PanoramaView(const gfx::Rect& frame) : View(frame) {
    // This colour is what shows while there is no picture, since draw then returns at once.
    setBackgroundColor(gfx::Color::black());
    setClipsToBounds(true);
}

PanoramaView::~PanoramaView() = default;

base::Strong<PanoramaView> PanoramaView::create(const gfx::Rect& frame) {
    auto view = base::make<PanoramaView>(frame);
    // The view holds the recogniser, so a strong capture in its action would keep the view alive
    // in a cycle.
    auto self = view->weakSelf<PanoramaView>();
    view->pan_ = PanGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onPan();
    });
    view->addGestureRecognizer(view->pan_);
    return view;
}

void PanoramaView::setType(PanoramaType type) {
    type_ = type;
    setPitch(camera_.pitch);
    setNeedsDisplay();
}

bool PanoramaView::addTexture(const std::string& path) {
    texturePath_ = path;
    texture_ = path.empty() ? nullptr : gfx::Image::fromFile(path);
    if (texture_)
        projection_.setSource(texture_->pixels(), texture_->pixelSize().width, texture_->pixelSize().height,
                              texture_->stride());
    else
        projection_.setSource(nullptr, 0, 0, 0);
    setNeedsDisplay();
    return texture_ != nullptr;
}

void PanoramaView::setYaw(double yaw) {
    if (!std::isfinite(yaw)) return;
    // Wrapping keeps the yaw within [-π, π] however many turns are made.
    camera_.yaw = std::remainder(yaw, 2 * std::numbers::pi);
    setNeedsDisplay();
}

void PanoramaView::setPitch(double pitch) {
    if (!std::isfinite(pitch)) return;
    camera_.pitch = std::clamp(pitch, -kHalfPi, kHalfPi);
    setNeedsDisplay();
}

double PanoramaView::radiansPerPoint() const {
    const double h = bounds().size.height;
    // At 60° and a height of 600 points this is 0.1° a point, so a 300 point drag turns 30°.
    // Without a height, drags turn nothing.
    return h > 0 ? camera_.fieldOfView / h : 0.0;
}

void PanoramaView::turnBy(double dyaw, double dpitch) {
    setYaw(camera_.yaw + dyaw);
    setPitch(camera_.pitch + dpitch);
}

void PanoramaView::onPan() {
    if (!pan_) return;
    switch (pan_->state()) {
    case GestureState::Began:
        stopCoasting();
        // The movement that let the drag begin turns the view too, so the
        // picture stays under the finger.
        lastTranslation_ = gfx::Point{};
        [[fallthrough]];
    case GestureState::Changed: {
        // The translation is the total since the drag began, so only the difference from the last
        // one is applied.
        const gfx::Point t = pan_->translation(this);
        const double k = radiansPerPoint();
        // The picture follows the finger: a drag to the right turns left.
        turnBy(-(t.x - lastTranslation_.x) * k, (t.y - lastTranslation_.y) * k);
        lastTranslation_ = t;
        break;
    }
    case GestureState::Ended: {
        const gfx::Point t = pan_->translation(this);
        const double k = radiansPerPoint();
        turnBy(-(t.x - lastTranslation_.x) * k, (t.y - lastTranslation_.y) * k);
        lastTranslation_ = t;
        if (inertiaEnabled) {
            // Points a second times radians a point gives radians a second, with the same signs as
            // the drag itself.
            const gfx::Point v = pan_->velocity(this);
            startCoasting(-v.x * k, v.y * k);
        }
        break;
    }
    case GestureState::Cancelled:
        // A cancelled drag keeps the turn already made but never coasts.
        stopCoasting();
        break;
    default:
        break;
    }
}

void PanoramaView::startCoasting(double yawSpeed, double pitchSpeed) {
    stopCoasting();
    if (!std::isfinite(yawSpeed) || !std::isfinite(pitchSpeed)) return;
    // A release this slow would stop at the first tick, so no timer is started.
    if (std::hypot(yawSpeed, pitchSpeed) < kInertiaStop) return;
    yawVelocity_ = yawSpeed;
    pitchVelocity_ = pitchSpeed;
    lastTick_ = base::RunLoop::main().now();
    auto self = weakSelf<PanoramaView>();
    timer_ = base::Timer::schedule(kFrameInterval, true, self, [self](base::Timer&) {
        if (auto me = self.lock()) me->coast();
    }, true);
}

void PanoramaView::coast() {
    const double now = base::RunLoop::main().now();
    const double dt = std::max(0.0, now - lastTick_);
    lastTick_ = now;
    // The turn over dt at a speed decaying as exp(−t / τ).
    const double decay = std::exp(-dt / kInertiaDecay);
    // The integral of the decaying speed, so the path does not depend on how regularly the timer
    // fires. A release at 2 radians a second turns about 2 × 0.35 = 0.7 radians in all.
    const double moved = kInertiaDecay * (1 - decay);
    turnBy(yawVelocity_ * moved, pitchVelocity_ * moved);
    yawVelocity_ *= decay;
    pitchVelocity_ *= decay;
    if (std::hypot(yawVelocity_, pitchVelocity_) < kInertiaStop) stopCoasting();
}

void PanoramaView::stopCoasting() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    yawVelocity_ = 0;
    pitchVelocity_ = 0;
}

gfx::ImagePtr PanoramaView::renderFrame(float scale) {
    const float s = scale > 0 ? scale : gfx::screenScale();
    const gfx::Size size = bounds().size;
    // Part pixels round up so the frame covers the whole view: 33.3 points at scale 2 give 67
    // pixels.
    const double w = std::ceil(double(size.width) * s);
    const double h = std::ceil(double(size.height) * s);
    // Written as a negated test so that a size that is not a number is refused too.
    if (!(w >= 1 && h >= 1) || w > kMostPixelsASide || h > kMostPixelsASide) return nullptr;
    const gfx::PixelSize px{int(w), int(h)};
    if (!frame_ || frame_->pixelSize().width != px.width || frame_->pixelSize().height != px.height)
        frame_ = std::make_unique<gfx::Bitmap>(px, s);
    projection_.render(frame_->pixels(), px.width, px.height, frame_->stride(), camera_);
    frame_->markChanged();
    return frame_->snapshot();
}

void PanoramaView::draw(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    if (!texture_) return;
    if (auto image = renderFrame()) context.drawImage(*image, bounds());
}

void PanoramaView::teardown() {
    // The timer stops first, so no tick turns the view during the rest of the teardown.
    stopCoasting();
    frame_.reset();
    texture_.reset();
    // The projection still points into the picture just released and has to let go of it.
    projection_.setSource(nullptr, 0, 0, 0);
    View::teardown();
}

} // namespace ui
