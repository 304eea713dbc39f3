/*
 * Default behaviour shared by page components. Work arrives either from the runtime (page start,
 * group play) or from touches, and most of it is passed on to the container, which runs the
 * animations and the authored events. The container is reached through a weak link locked afresh
 * in each method, so a component without one does nothing and answers NO.
 */
#include "page/Component.h"

#include "book/KXContainerEntity.h"
#include "page/KXContainer.h"
#include "platform/ui/View.h"

Component::Component() = default;
Component::~Component() = default;

void Component::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    hidden = false;
    _containerEntity = entity;
    isbyUserScale = false;
}

// Copies the weak pointer atomically, then locks the copy; the result is null once the container
// has gone.
base::Strong<KXContainer> Component::container() const { return _container.load().lock(); }

void Component::setContainer(const base::Strong<KXContainer>& container) { _container.store(container); }

void Component::beginView() {
    auto record = containerEntity();
    if (!record) return;
    auto owner = container();
    if (record->isPlayAnimationAtBegining && owner) owner->playAnimation(true);
    // Media starts even when there is no container, since play belongs to the component itself.
    if (record->isPlayAudioOrVideoAtBegining) play();
}

void Component::playAll() {
    if (auto owner = container()) owner->playAnimation(true);
    play();
}

bool Component::onTouch() {
    auto owner = container();
    return owner ? owner->runBehavior("BEHAVIOR_ON_CLICK") : false;
}

void Component::onTouchBegin() {
    auto owner = container();
    if (!owner) return;
    owner->setSpotInContainer();
    owner->getComStartPoint();
}

bool Component::onTouchEnd() {
    auto owner = container();
    if (!owner) return false;
    // Cleared before the events run, so that the test below sees only what this drag set, not a
    // value left by an earlier one.
    owner->isSpotTrigger = false;
    bool result = owner->runBehavior("BEHAVIOR_ON_ENTER_SPOT");
    // The out event is tried only when the enter event answered NO.
    if (!result) result = owner->runBehavior("BEHAVIOR_ON_OUT_SPOT");
    if (owner->isSpotTrigger) return result;
    auto record = containerEntity();
    if (record && record->stroyTelling() && record->isPushBack) owner->bounceBack();
    return result;
}

void Component::onTouchEndTouchUp() {
    if (auto owner = container()) owner->runBehavior("BEHAVIOR_ON_MOUSE_UP");
}

void Component::onSwipeUp() {
    if (auto owner = container()) owner->runBehavior("BEHAVIOR_ON_SLIDER_UP");
}

bool Component::onTapGesture() {
    auto owner = container();
    if (!owner) return false;
    if (owner->runBehavior("BEHAVIOR_ON_CLICK")) return true;
    owner->runBehavior("BEHAVIOR_ON_MOUSE_UP");
    // The answer of the mouse-up event is dropped, so only the click can make a tap answer YES.
    return false;
}
