/*
 * Lays the record's pictures end to end in a scroll view and pushes the scroll offset along on a
 * repeating timer. `initWithEntity` builds the empty strip, its recognisers and the timer;
 * `loadImg` runs on a later turn of the main run loop, places one button per picture and finally
 * gives `speed` its value. From there `timerUpdate` and the two swipe handlers share `speed`,
 * whose sign is the direction. Button taps reach `itemClicked` with the picture's index in the
 * tag.
 */
#include "components/image/AutoScrollableComponent.h"

#include "components/image/AutoScrollableEntity.h"
#include "components/image/FolderPicture.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

constexpr const char* kAutoScrollItemClick = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK";
// A vertical strip moves this part of the speed a tick.
constexpr float kVerticalShare = 768.0f / 1024.0f;

} // namespace

AutoScrollableComponent::AutoScrollableComponent() = default;
AutoScrollableComponent::~AutoScrollableComponent() = default;

void AutoScrollableComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<AutoScrollableEntity>(record);
    if (!entity) return;
    auto strip = ui::ScrollView::create(gfx::Rect{entity->x, entity->y, entity->width, entity->height});
    strip->setScrollEnabled(false);
    strip->showsHorizontalScrollIndicator = false;
    strip->showsVerticalScrollIndicator = false;
    // The recognisers, the delayed call and the timer hold the component weakly, so none of them
    // keeps it alive; a callback that comes late finds nothing to lock and does nothing.
    auto self = weakSelf<AutoScrollableComponent>();
    const bool vertical = entity->isVertical;
    // A vertical strip maps up to the left handler and down to the right one, so the handlers deal
    // only with "towards the end" and "towards the start".
    strip->addGestureRecognizer(ui::SwipeGestureRecognizer::create(
        self,
        [self] {
            if (auto me = self.lock()) me->onSwipeLeft();
        },
        vertical ? ui::SwipeUp : ui::SwipeLeft));
    strip->addGestureRecognizer(ui::SwipeGestureRecognizer::create(
        self,
        [self] {
            if (auto me = self.lock()) me->onSwipeRight();
        },
        vertical ? ui::SwipeDown : ui::SwipeRight));
    strip->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    _curScrollView = strip;
    setUicomponent(strip);
    // The timer below may tick before the pictures are placed; at speed 0 such a tick moves
    // nothing.
    speed = 0;
    base::RunLoop::main().performAfter(0, self, [self] {
        if (auto me = self.lock()) me->loadImg();
    });
    _timer = base::Timer::schedule(kTick, true, self, [self](base::Timer&) {
        if (auto me = self.lock()) me->timerUpdate();
    });
}

void AutoScrollableComponent::loadImg() {
    auto strip = curScrollView();
    if (!strip || !entity) return;
    const bool vertical = entity->isVertical;
    const float w = entity->width;
    const float h = entity->height;
    auto self = weakSelf<AutoScrollableComponent>();
    float along = 0;
    for (std::size_t i = 0; i < entity->images.size(); ++i) {
        const auto path = folderpicture::path(entity->rootPath, entity->dataid, entity->images[i]);
        const auto pixels = path ? gfx::Image::pixelSizeOfFile(*path) : std::nullopt;
        // A picture without sides has no proportions: its item is empty
        // along the strip.
        float extent = 0;
        if (pixels && pixels->width > 0 && pixels->height > 0) {
            const double ratio = vertical ? double(pixels->height) / pixels->width
                                          : double(pixels->width) / pixels->height;
            // The side across the strip is fixed and the other follows the proportions: in a
            // horizontal strip 300 high, a picture of 800 by 600 pixels becomes 400 wide, and the
            // next one starts 400 further on.
            const double e = ratio * (vertical ? w : h);
            if (std::isfinite(e) && e > 0) extent = float(e);
        }
        const gfx::Rect frame = vertical ? gfx::Rect{0, along, w, extent} : gfx::Rect{along, 0, extent, h};
        auto button = ui::Button::create(ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setContentMode(ui::ContentMode::ScaleToFill);
        if (extent > 0) {
            button->setBackgroundImage(folderpicture::loadFitting(entity->rootPath, entity->dataid, entity->images[i],
                                                                  folderpicture::slotPixels(frame.size.width,
                                                                                            frame.size.height)),
                                       ui::ControlStateNormal);
        }
        button->adjustsImageWhenHighlighted = false;
        // The index in the record's list, so a missing file does not shift the numbers that
        // behaviours refer to.
        button->tag = base::toIntSaturating(double(i));
        button->addTarget(self,
                          [self](ui::Control& pressed) {
                              if (auto me = self.lock()) me->itemClicked(pressed);
                          },
                          ui::ControlEventTouchUpInside);
        strip->addSubview(button);
        along += extent;
    }
    const gfx::Size bounds = strip->bounds().size;
    strip->setContentSize(vertical ? gfx::Size{bounds.width, along} : gfx::Size{along, bounds.height});
    // A setting of 0 has no finite speed; it runs as slowly as any setting
    // past 30.
    const double computed = entity->timerDelay != 0 ? 15.0 / double(entity->timerDelay) : 0.0;
    speed = float(computed);
    // A delay of 10 gives 1.5 points a tick; 60 would give 0.25 and is raised to 0.5. A negative
    // delay gives a negative quotient and also ends at 0.5, so the movement starts towards the
    // end.
    if (!(speed >= kMinSpeed)) speed = kMinSpeed;
}

// The ends are tested on the offset the last tick left, so the strip runs slightly past an end
// before it turns. With content 1000 wide, a view of 400 and speed 1.5, offset 600 still moves on
// to 601.5; the next tick flips the speed and returns to 600.
void AutoScrollableComponent::timerUpdate() {
    auto strip = curScrollView();
    if (!strip || !entity) return;
    const gfx::Point offset = strip->contentOffset();
    const gfx::Size content = strip->contentSize();
    const gfx::Size view = strip->bounds().size;
    if (entity->isVertical) {
        const float y = offset.y;
        if (y < 0 || y > content.height - view.height) speed = -speed;
        strip->setContentOffset(gfx::Point{0, y + speed * kVerticalShare});
    } else {
        const float x = offset.x;
        if (x < 0 || x > content.width - view.width) speed = -speed;
        strip->setContentOffset(gfx::Point{x + speed, 0});
    }
}

// Only the sign changes, so the pace set by `loadImg` stays; a swipe in the direction already
// taken has no effect.
void AutoScrollableComponent::onSwipeLeft() {
    if (speed < 0) speed = -speed;
}

void AutoScrollableComponent::onSwipeRight() {
    if (speed > 0) speed = -speed;
}

void AutoScrollableComponent::itemClicked(const ui::View& button) {
    auto owner = container();
    if (!owner || !owner->entity) return;
    const int tag = button.tag;
    // The list is copied: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != kAutoScrollItemClick) continue;
        // A value without a leading number reads as 0 and so matches the first picture.
        if (base::readInt(behavior->behaviorValue) != tag) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

// Invalidating is what ends the ticks: the run loop holds the timer, and dropping the weak handle
// alone would not stop it. A second call finds no timer and does nothing.
void AutoScrollableComponent::stop() {
    if (auto t = timer()) t->invalidate();
    _timer.reset();
}

void AutoScrollableComponent::teardown() {
    stop();
    // Drops a `loadImg` still waiting from `initWithEntity`, should the component go before that
    // turn comes.
    base::RunLoop::main().cancel(this);
    entity.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
