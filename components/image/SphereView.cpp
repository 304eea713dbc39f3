/*
 * Turns scroll movement or timer ticks into steps of one frame index and puts the frame at that
 * index on screen. The scroll callback and timerUpdate both move imageIndex, then hand over to
 * updateAnimationView, which wraps it, displays the frame and tells the delegate. Dragging and
 * recentring share currentOffset: steps are measured from it, and the jump at rest is computed
 * from it. The axis and auto rotation flags must be set before setPatharray, which lays out the
 * content and starts the timer by them.
 */
#include "components/image/SphereView.h"

#include "components/image/FolderPicture.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kRotationInterval = 0.05;
constexpr int kLaps = 4;

} // namespace

SphereView::SphereView(const gfx::Rect& frame) : ui::View(frame) {}
SphereView::~SphereView() = default;

base::Strong<SphereView> SphereView::initWithFrame(const gfx::Rect& frame) {
    auto view = base::make<SphereView>(frame);
    const gfx::Rect inner{0, 0, frame.size.width, frame.size.height};
    view->scrview = ui::ScrollView::create(inner);
    // Without bouncing the offset stays within the content, so a rubber band at either end cannot
    // add steps.
    view->scrview->bounces = false;
    view->scrview->pagingEnabled = false;
    view->scrview->showsHorizontalScrollIndicator = false;
    view->scrview->showsVerticalScrollIndicator = false;
    view->scrview->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(view));
    view->addSubview(view->scrview);
    view->aniview = ui::ImageView::create(inner);
    view->aniview->setUserInteractionEnabled(false);
    view->aniview->setContentMode(ui::ContentMode::ScaleToFill);
    view->addSubview(view->aniview);
    return view;
}

int SphereView::lap() const {
    // Multiplied in 64 bits because spacing times frames can exceed an int; the result is held
    // between 0 and the largest int.
    const long long points = static_cast<long long>(imageSpacing) * sequenceSize;
    if (points > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return points < 0 ? 0 : static_cast<int>(points);
}

float SphereView::axisOffset(const ui::ScrollView& scrollView) const {
    const gfx::Point o = scrollView.contentOffset();
    return isVertical ? o.y : o.x;
}

void SphereView::setPatharray(const std::vector<std::string>& paths) {
    if (!paths.empty() && scrview) {
        patharr = paths;
        sequenceSize = int(std::min<std::size_t>(paths.size(), std::size_t(std::numeric_limits<int>::max())));
        const gfx::Size size = frame().size;
        const double length = isVertical ? size.height : size.width;
        const double perFrame = length / sequenceSize;
        // Keeps a lap at least as long as the view. With 36 frames on a width of 1024 each needs
        // 28.4 points: 28 / 5 + 1 = 6, so the spacing becomes 30 and a lap 1080 points. With 200
        // frames (5.12 points each) the default 10 stays.
        if (imageSpacing < perFrame) {
            // The next multiple of 5 above it; at absurd lengths the
            // largest spacing an int holds.
            const long long next = (static_cast<long long>(base::toIntSaturating(perFrame)) / 5 + 1) * 5;
            imageSpacing = static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max()));
        }
        const float one = float(lap());
        scrview->setContentSize(isVertical ? gfx::Size{size.width, one * kLaps} : gfx::Size{one * kLaps, size.height});
        // Passes through the step rule like any other offset change.
        scrview->setContentOffset(isVertical ? gfx::Point{0, one} : gfx::Point{one, 0});
        currentOffset = base::toIntSaturating(axisOffset(*scrview));
        // Frame 0 is shown, whatever index that first step left.
        display(0);
    }
    if (_isAutoRotation) {
        // A running timer is ended first, so two never step the same index. The callback holds the
        // view weakly and does not prolong its life.
        stopTimer();
        auto weak = weakSelf<SphereView>();
        _timer = base::Timer::schedule(kRotationInterval, true, weak, [weak](base::Timer&) {
            if (auto me = weak.lock()) me->timerUpdate();
        });
    }
}

void SphereView::timerUpdate() {
    imageIndex += _isClockWise ? 1 : -1;
    updateAnimationView();
}

void SphereView::scrollViewWillBeginDragging(ui::ScrollView*) {}

void SphereView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const float o = axisOffset(*scrollView);
    // In double, reference plus speed cannot overflow. At speed 5 and reference 360, offset 365
    // does nothing; 366 steps once and becomes the reference.
    const double c = currentOffset;
    if (o < c - speed) {
        --imageIndex;
        currentOffset = base::toIntSaturating(o);
        updateAnimationView();
    } else if (o > c + speed) {
        ++imageIndex;
        currentOffset = base::toIntSaturating(o);
        updateAnimationView();
    }
}

void SphereView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    if (!willDecelerate) resetContentpos(scrollView);
}

void SphereView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) { resetContentpos(scrollView); }

void SphereView::resetContentpos(ui::ScrollView* scrollView) {
    const int one = lap();
    if (!scrollView || one <= 0) return;   // no frames: nothing to centre
    const float o = axisOffset(*scrollView);
    // The lap the offset lies in. With laps of 360, resting at 800 gives 2; if the reference is
    // 797, the target is 797 − 360 = 437. Starting from the reference drops the few points not yet
    // turned into a step.
    const int n = base::toIntSaturating(o / float(one));
    double target = 0;
    if (n == 0) target = double(currentOffset) + one;
    else if (n >= 1 && n <= kLaps - 1) target = double(currentOffset) - one;
    else return;
    const float t = float(target);
    // The jump passes through the step rule: one frame in its direction.
    scrollView->setContentOffset(isVertical ? gfx::Point{scrollView->contentOffset().x, t}
                                            : gfx::Point{t, scrollView->contentOffset().y});
    // Needed when a lap is no longer than `speed`: the step rule then ignores the jump and leaves
    // the old reference.
    currentOffset = base::toIntSaturating(axisOffset(*scrollView));
}

void SphereView::updateAnimationView() {
    // With 36 frames, a step back from 0 wraps to 35 unshown when auto rotation is off; the next
    // step back shows 34.
    if (imageIndex < 0) {
        imageIndex = sequenceSize - 1;
        if (!_isAutoRotation) return;
    } else if (imageIndex >= sequenceSize) {
        imageIndex = 0;
        if (!_isAutoRotation) return;
    }
    // Without frames the index alone moves.
    if (imageIndex < 0 || std::size_t(imageIndex) >= patharr.size()) return;
    display(imageIndex);
    if (auto d = delegate.lock()) d->didShowPicIndex(imageIndex);
}

void SphereView::display(int index) {
    if (!aniview) return;
    gfx::ImagePtr picture;
    // For a bad index or an empty path `picture` stays null, which clears the display instead of
    // leaving the previous frame up.
    if (index >= 0 && std::size_t(index) < patharr.size() && !patharr[std::size_t(index)].empty()) {
        const gfx::Size size = frame().size;
        picture = gfx::Image::fromFileFitting(patharr[std::size_t(index)],
                                              folderpicture::slotPixels(size.width, size.height));
    }
    aniview->setImage(std::move(picture));
}

void SphereView::stopTimer() {
    if (!_timer) return;
    _timer->invalidate();
    _timer.reset();
}

void SphereView::teardown() {
    // Timer and scroll callbacks are cut off before the paths are cleared, so no late step reaches
    // this view.
    stopTimer();
    if (scrview) scrview->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>());
    delegate.reset();
    patharr.clear();
    ui::View::teardown();
}
