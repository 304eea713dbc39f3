/*
 * Plays a list of picture files as a sequence in one image view. initWithEntity copies the frames
 * and timing from the record and shows the first frame; play schedules runTimer, which makes a
 * repeating timer whose steps go to timerUpdate. The flag timerstoped decides whether a step does
 * anything, so pause can leave the timer alive and a later play goes on at currentIndex, while
 * stop drops the timer and returns to the first frame. A run that does not loop ends in playEnd,
 * which tells the container.
 */
#include "components/media/GifComponent.h"

#include "components/media/GifEntity.h"

#include "book/KXBehaviorEntity.h"

#include "page/KXContainer.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kRunTimer = "runTimer";

} // namespace

GifComponent::GifComponent() = default;
GifComponent::~GifComponent() = default;

// An empty or unknown file name gives no picture here, and the callers pass that on to the image
// view, so the step count does not depend on readable files.
gfx::ImagePtr GifComponent::frameImage(std::size_t index) const {
    if (index >= imgs.size()) return nullptr;
    auto path = base::Files::mediaPath(rootpath, imgs[index]);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

void GifComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<GifEntity>(record);
    isPlaying = false;
    isPaused = false;
    if (!entity) return;
    rootpath = entity->rootPath;
    imgs = entity->images;

    imageView = ui::ImageView::withImage(frameImage(0));
    imageView->setUserInteractionEnabled(true);

    // A record without a duration gives each frame a tenth of a second, so
    // the timer never runs without a pause.
    const double seconds = entity->duration / 1000.0;
    // A duration of 3000 with 6 frames gives 3.0 / 6 = 0.5 seconds a frame. The test for an empty
    // list avoids a division by zero.
    if (std::isfinite(seconds) && seconds > 0)
        interval = float(imgs.empty() ? seconds : seconds / double(imgs.size()));
    else
        interval = kDefaultFrameInterval;
    isLoop = entity->isLoop;

    setUicomponent(imageView);
    auto weak = weakSelf<GifComponent>();
    imageView->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->didTap();
    }));
    auto swipe = ui::SwipeGestureRecognizer::create(
        weak, [weak] { if (auto me = weak.lock()) me->onSwipeUp(); }, ui::SwipeUp);
    // A swipe up with no behaviour to run takes no part, and leaves the drag
    // to the page around the picture.
    swipe->setEnabled(std::any_of(entity->behaviors.begin(), entity->behaviors.end(), [](const auto& b) {
        return b && b->eventName == "BEHAVIOR_ON_SLIDER_UP";
    }));
    imageView->addGestureRecognizer(swipe);
    if (entity->stroyTelling()) {
        imageView->addGestureRecognizer(ui::PanGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
            if (auto me = weak.lock()) me->didPan(r);
        }));
    }
    currentIndex = 0;
}

void GifComponent::didTap() {
    // An object without behaviours lets the page know of the tap.
    if (entity && entity->behaviors.empty()) base::NotificationCenter::defaultCenter().post("PageViewTap");
    onTapGesture();
}

void GifComponent::didPan(ui::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
    auto holder = container();
    if (!pan || !imageView || !holder) return;
    // Keeps this object alive until the method returns, should a touch report to the container
    // release it.
    const auto self = strongSelf<GifComponent>();
    const ui::View* parent = imageView->superview();
    switch (recognizer.state()) {
    case ui::GestureState::Began:
        onTouchBegin();
        dragStart_ = imageView->center();
        break;
    case ui::GestureState::Changed: {
        const gfx::Point moved = pan->translation(parent);
        const gfx::Point now = imageView->center();
        // The new centre is worked out from the start of the drag, while linked objects get only
        // the step since the last event. With a start at x 100, a translation of 30 and the view
        // now at 120, the view goes to 130 and the linked objects move by 10.
        const gfx::Point next{dragStart_.x + moved.x, dragStart_.y + moved.y};
        imageView->setCenter(next);
        holder->runLinkageContainerXY(next.x - now.x, next.y - now.y);
        break;
    }
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
        onTouchEnd();
        break;
    default:
        break;
    }
}

float GifComponent::startPageTime() {
    if (!entity || !std::isfinite(entity->duration)) return 0;
    return float(entity->duration / 1000.0);
}

void GifComponent::play() {
    if (isPlaying || !entity) return;
    // Nothing to show: no run, no reports.
    if (imgs.empty()) return;
    const auto self = strongSelf<GifComponent>();
    timerstoped = false;
    auto weak = weakSelf<GifComponent>();
    // An earlier pending start is cancelled, so at most one is waiting.
    base::RunLoop::main().cancel(this, kRunTimer);
    base::RunLoop::main().performAfter(
        0, weak, [weak] { if (auto me = weak.lock()) me->runTimer(); }, kRunTimer);
    // Set before onPlay, so that a behaviour calling play again from there returns at the first
    // test.
    isPlaying = true;
    isPaused = false;
    base::logEvent("media", "sequence " + entity->entityid + " start");
    if (auto holder = container()) holder->onPlay();
}

void GifComponent::runTimer() {
    // After a pause the old timer is still valid and is used again; a second one would step the
    // frames twice as fast.
    if (timer && timer->isValid()) return;
    auto weak = weakSelf<GifComponent>();
    timer = base::Timer::schedule(
        interval, true, weak, [weak](base::Timer&) { if (auto me = weak.lock()) me->timerUpdate(); }, true);
}

void GifComponent::timerUpdate() {
    if (timerstoped || imgs.empty()) return;
    if (currentIndex < 0 || std::size_t(currentIndex) >= imgs.size()) currentIndex = 0;
    if (imageView) imageView->setImage(frameImage(std::size_t(currentIndex)));
    // The index names the next frame to show. With 3 frames the steps show 0, 1 and 2; after the
    // third the index is 3, so it wraps to 0 and the run ends or loops.
    ++currentIndex;
    if (std::size_t(currentIndex) < imgs.size()) return;
    currentIndex = 0;
    if (!isLoop) {
        // Must come before playEnd: a behaviour that starts the sequence again from the end report
        // clears this flag, and setting it afterwards would halt the new run.
        timerstoped = true;
        playEnd();
    }
}

void GifComponent::playEnd() {
    const auto self = strongSelf<GifComponent>();
    // Cleared before the container hears of the end, because play refuses to start while isPlaying
    // is set.
    isPlaying = false;
    isPaused = false;
    if (entity) base::logEvent("media", "sequence " + entity->entityid + " end");
    if (auto holder = container()) holder->onPlayEnd();
}

void GifComponent::pause() {
    timerstoped = true;
    isPaused = true;
    isPlaying = false;
}

void GifComponent::stop() {
    // A run that ended by itself has both flags clear, so a stop after it leaves the last frame in
    // view.
    if (!isPaused && !isPlaying) return;
    dropTimer();
    timerstoped = true;
    isPlaying = false;
    currentIndex = 0;
    if (imageView) imageView->setImage(frameImage(0));
}

void GifComponent::dropTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

void GifComponent::unloadView() {
    dropTimer();
    base::RunLoop::main().cancel(this, kRunTimer);
}

void GifComponent::teardown() {
    dropTimer();
    base::RunLoop::main().cancel(this);
    imgs.clear();
    if (imageView) imageView->removeFromSuperview();
    imageView.reset();
    entity.reset();
    Component::teardown();
}
