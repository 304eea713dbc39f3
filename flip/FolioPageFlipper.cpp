/*
 * Turns from one page view to another by swinging a flap of still pictures over the centre line.
 * An animated change asks the data source for the new view, pictures both views, builds the layers
 * and starts the animation on a later run loop turn. The flip then ends by two separate routes: a
 * timer runs cleanupFlip, which removes the layers and shows the new view, while the animation's
 * stop hides the flipper and reports to the data source. Both setCurrentPage forms call endFlip
 * first, so flips do not overlap.
 */
#include "flip/FolioPageFlipper.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Transform3D.h"
#include "platform/layer/BasicAnimation.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The shortest travel that still reports its stop: a zero duration would
// stand for the default length of an animation.
constexpr double kInstantTravel = 1e-4;

} // namespace

gfx::ImagePtr imageByRenderingView(ui::View& view) {
    const float alpha = view.alpha();
    view.setAlpha(1.0f);
    gfx::ImagePtr image = view.renderImage(1.0f);
    view.setAlpha(alpha);
    return image;
}

FolioPageFlipper::FolioPageFlipper(const gfx::Rect& frame) : ui::View(frame) {}

FolioPageFlipper::~FolioPageFlipper() = default;

void FolioPageFlipper::teardown() {
    dataSource.reset();
    currentView.reset();
    thenewView.reset();
    handedOver_.reset();
    awaitedStop_.reset();
    ui::View::teardown();
}

// The picture is drawn at scale 1.0, the scale it was rendered at, so it keeps its size and the
// masking cuts what overhangs. In a flipper 1000 wide each layer is 500 wide: Left gravity shows 0
// to 500 of the picture, Right shows 500 to 1000.
void FolioPageFlipper::showHalf(layer::Layer& layer, const gfx::ImagePtr& image, layer::ContentsGravity gravity) {
    layer.setMasksToBounds(true);
    layer.setContentsScale(1.0f);
    layer.setContentsGravity(gravity);
    layer.setContents(image);
}

void FolioPageFlipper::initFlip() {
    auto current = currentView.lock();
    auto fresh = thenewView.lock();
    // Both pictures must be taken before the loop below hides the views and sets their alpha to 0;
    // cleanupFlip undoes that for the view that stays.
    gfx::ImagePtr currentImage = current ? imageByRenderingView(*current) : nullptr;
    gfx::ImagePtr newImage = fresh ? imageByRenderingView(*fresh) : nullptr;
    for (const auto& view : {current, fresh}) {
        if (!view) continue;
        view->setHidden(true);
        view->setAlpha(0.0f);
    }

    const gfx::Rect b = bounds();
    const gfx::Rect half{b.origin.x, b.origin.y, b.size.width / 2, b.size.height};

    // The still halves: the side the flap leaves shows the page it uncovers,
    // the side it lands on the page it covers.
    backgroundAnimationLayer = layer::Layer::create();
    backgroundAnimationLayer->setFrame(b);
    backgroundAnimationLayer->setZPosition(kBackgroundZPosition);
    auto left = layer::Layer::create();
    left->setFrame(half);
    auto right = layer::Layer::create();
    right->setFrame(gfx::Rect{half.origin.x + b.size.width / 2, half.origin.y, half.size.width, half.size.height});
    showHalf(*left, flipDirection == 1 ? newImage : currentImage, layer::ContentsGravity::Left);
    showHalf(*right, flipDirection == 1 ? currentImage : newImage, layer::ContentsGravity::Right);
    backgroundAnimationLayer->addSublayer(left);
    backgroundAnimationLayer->addSublayer(right);
    layer()->addSublayer(backgroundAnimationLayer);

    // The flap: hinged at its right edge, the centre line of the flipper.
    flipAnimationLayer = layer::Layer::create(layerClass());
    flipAnimationLayer->setAnchorPoint(gfx::Point{1.0f, 0.5f});
    flipAnimationLayer->setFrame(half);
    layer()->addSublayer(flipAnimationLayer);
    const gfx::Rect faceBounds{0, 0, half.size.width, half.size.height};
    auto front = layer::Layer::create();
    front->setFrame(faceBounds);
    front->setDoubleSided(false);
    auto back = layer::Layer::create();
    back->setFrame(faceBounds);
    back->setDoubleSided(false);
    // Turned half a circle in advance, the back face looks at the reader once the flap has swung
    // over; with both faces single-sided, one picture shows at a time.
    back->setTransform(gfx::Transform3D::rotation(kPi, 0, 1, 0));
    flipAnimationLayer->addSublayer(front);
    flipAnimationLayer->addSublayer(back);

    if (flipDirection == 1) {
        // Backward: the flap lies over the left half and swings onto the
        // right half.
        showHalf(*front, currentImage, layer::ContentsGravity::Left);
        showHalf(*back, newImage, layer::ContentsGravity::Right);
        flipAnimationLayer->setTransform(gfx::Transform3D::perspective(kPerspective).rotated(0, 0, 1, 0));
        startFlipAngle = 0;
        currentAngle = 0;
        endFlipAngle = static_cast<float>(-kPi);
    } else {
        // Forward: the flap starts nearly flat over the right half, slightly
        // raised, and swings onto the left half.
        showHalf(*front, newImage, layer::ContentsGravity::Left);
        showHalf(*back, currentImage, layer::ContentsGravity::Right);
        // The drawn start is -10/11 of pi, about -164 degrees, yet currentAngle is set to -pi
        // below, so a whole travel still lasts the full 0.5 s.
        flipAnimationLayer->setTransform(
            gfx::Transform3D::perspective(-kPerspective).rotated(-10.0 * kPi / 11.0, 0, 1, 0));
        // At -pi the flap lies on the right half showing the old page's right side; at 0 it lies
        // on the left half showing the new page's left side.
        startFlipAngle = static_cast<float>(-kPi);
        currentAngle = static_cast<float>(-kPi);
        endFlipAngle = 0;
    }
}

void FolioPageFlipper::setFlipProgress(float progress, bool setDelegate, bool animate) {
    if (!flipAnimationLayer) return;
    const float angle = startFlipAngle + progress * (endFlipAngle - startFlipAngle);
    const float travel = endFlipAngle - startFlipAngle;
    double duration = 0;
    // The time is the share of the whole travel that this move covers. Going forward from the
    // start, progress 0.5 gives angle -pi/2 and 0.25 s; progress 1 gives angle 0 and 0.5 s.
    if (animate && travel != 0) duration = kFlipDuration * std::fabs((angle - currentAngle) / travel);
    currentAngle = angle;

    const gfx::Transform3D target = gfx::Transform3D::perspective(kPerspective).rotated(angle, 0, 1, 0);
    flipAnimationLayer->removeAllAnimations();
    layer::BasicAnimation animation("transform");
    animation.fromValue = layer::PropertyValue(flipAnimationLayer->transform());
    animation.toValue = layer::PropertyValue(target);
    animation.duration = duration > 0 ? duration : kInstantTravel;
    // The layer's own transform is not changed here, so the finished animation has to stay and
    // hold the flap at its end angle; otherwise the flap would jump back until cleanupFlip removes
    // it.
    animation.fillMode = layer::FillMode::Forwards;
    animation.removedOnCompletion = false;
    if (setDelegate)
        animation.delegate = std::shared_ptr<layer::AnimationDelegate>(strongSelf<FolioPageFlipper>(), this);
    auto added = flipAnimationLayer->addAnimation(animation, kFlipAnimationKey);
    // animationDidStop compares by address, so the object returned by addAnimation is kept, not
    // the local one.
    if (setDelegate) awaitedStop_ = added;

    base::Weak<FolioPageFlipper> weak = weakSelf<FolioPageFlipper>();
    base::RunLoop::main().performAfter(duration, weak, [weak] {
        if (auto me = weak.lock()) me->cleanupFlip();
    });
}

void FolioPageFlipper::animationDidStop(const layer::Animation& animation, bool finished) {
    (void)finished;
    // Only the stop of the flip under way ends it; a flip that a newer one
    // ended has no stop left to report.
    if (!awaitedStop_ || &animation != awaitedStop_.get()) return;
    // Cleared before flipEnd is called, so a page change made from within that call does not find
    // this stop still awaited.
    awaitedStop_.reset();
    setHidden(true);
    if (auto source = dataSource.lock()) source->flipEnd();
}

// The timer removes the layers and the stop clears awaitedStop_, in either order, so a flip counts
// as under way until both have happened.
bool FolioPageFlipper::flipUnderWay() const {
    return backgroundAnimationLayer || flipAnimationLayer || awaitedStop_;
}

void FolioPageFlipper::endFlip() {
    if (!flipUnderWay()) return;
    // Its start and its clean-up are dropped, its stop is no longer
    // awaited, and its layers go now.
    base::RunLoop::main().cancel(this);
    // Must come before the animation is removed: a stop reported by that removal would otherwise
    // hide the flipper and call flipEnd.
    awaitedStop_.reset();
    if (flipAnimationLayer) flipAnimationLayer->removeAllAnimations();
    cleanupFlip();
}

void FolioPageFlipper::flipPage() { setFlipProgress(1.0f, true, true); }

void FolioPageFlipper::cleanupFlip() {
    if (backgroundAnimationLayer) backgroundAnimationLayer->removeFromSuperlayer();
    if (flipAnimationLayer) flipAnimationLayer->removeFromSuperlayer();
    backgroundAnimationLayer.reset();
    flipAnimationLayer.reset();
    animating_ = false;

    if (setNewViewOnCompletion) {
        if (auto old = currentView.lock()) old->removeFromSuperview();
        currentView = thenewView;
    } else if (auto fresh = thenewView.lock()) {
        fresh->removeFromSuperview();
    }
    handedOver_.reset();
    setNewViewOnCompletion = false;
    if (auto current = currentView.lock()) {
        current->setHidden(false);
        current->setAlpha(1.0f);
    }
}

bool FolioPageFlipper::doSetCurrentPage(int page) {
    if (page == currentPage) return false;
    flipDirection = page < currentPage ? 1 : 0;
    currentPage = page;
    auto source = dataSource.lock();
    // thenewView is weak, so without this strong reference a newly made view would be destroyed
    // before addSubview could take it.
    handedOver_ = source ? source->viewForPage(page, this) : nullptr;
    thenewView = handedOver_;
    if (handedOver_) addSubview(handedOver_);
    return true;
}

void FolioPageFlipper::setCurrentPage(int page) {
    endFlip();
    if (!doSetCurrentPage(page)) return;
    setNewViewOnCompletion = true;
    animating_ = false;
    auto fresh = thenewView.lock();
    if (fresh) fresh->setHidden(false);
    if (auto old = currentView.lock(); old && old != fresh) old->removeFromSuperview();
    currentView = fresh;
    handedOver_.reset();
}

void FolioPageFlipper::setCurrentPage(int page, bool animated) {
    endFlip();
    if (!doSetCurrentPage(page)) return;
    setNewViewOnCompletion = true;
    animating_ = true;
    if (!animated) return;
    initFlip();
    base::Weak<FolioPageFlipper> weak = weakSelf<FolioPageFlipper>();
    base::RunLoop::main().performAfter(0, weak, [weak] {
        if (auto me = weak.lock()) me->flipPage();
    });
}

void FolioPageFlipper::setDataSource(const std::weak_ptr<FolioPageFlipperDataSource>& source) {
    dataSource = source;
    auto held = source.lock();
    numberOfPages = held ? held->numberOfPagesForPageFlipper(this) : 0;
    setCurrentPage(1);
}

void FolioPageFlipper::setFrame(const gfx::Rect& frame) {
    ui::View::setFrame(frame);
    auto held = dataSource.lock();
    numberOfPages = held ? held->numberOfPagesForPageFlipper(this) : 0;
    // With 7 pages left and page 9 shown, this moves to page 7. A data source that is gone counts
    // as 0 pages.
    if (currentPage > numberOfPages) setCurrentPage(numberOfPages);
}
