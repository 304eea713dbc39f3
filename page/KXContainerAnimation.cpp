// The animation sequence of a container: the record's animations played one
// after the other, the whole list `repeatCount` times (0: without end), or
// one animation alone. Each animation is bound to a view and to this
// container only while it is played, paused or stopped.
#include "page/KXContainer.h"

#include "animation/Animation.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXContainerEntity.h"
#include "page/Component.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

constexpr const char* kPlayAt = "BEHAVIOR_ON_ANIMATION_PLAY_AT";
constexpr const char* kEndAt = "BEHAVIOR_ON_ANIMATION_END_AT";

bool inside(int index, std::size_t count) { return index >= 0 && std::size_t(index) < count; }

// The objects of the on-play cascade whose behaviours run now: the object
// whose run has started and those whose on-play behaviours led to its play.
// Set only while those behaviours run.
const std::vector<base::Weak<KXContainer>>* gRunningCascade = nullptr;

bool holds(const std::vector<base::Weak<KXContainer>>& cascade, const KXContainer* k) {
    return std::any_of(cascade.begin(), cascade.end(), [k](const auto& w) { return w.lock().get() == k; });
}

} // namespace

// A play request: refused when it comes from an on-play cascade that this
// object is part of already (objects that start each other would restart
// one another for ever at one instant); otherwise the object joins the
// cascade that asked, if any.
bool KXContainer::acceptPlayRequest() {
    if (!gRunningCascade) {
        playCascade.clear();
        return true;
    }
    if (holds(*gRunningCascade, this)) return false;
    playCascade = *gRunningCascade;
    return true;
}

void KXContainer::bind(Animation& animation, const base::Strong<ui::View>& v) {
    if (animation.view() != v) animation.setView(v);
    if (auto self = std::static_pointer_cast<KXContainer>(weak_from_this().lock()))
        animation.setContainer(self);
}

void KXContainer::playAnimation(bool isReset) {
    auto self = weak_from_this().lock();
    if (!self || !acceptPlayRequest()) return;
    if (auto c = component) c->show();
    auto record = entity;
    if (!record || record->animations.empty()) return;
    isSinglePlay = false;
    const auto& animations = record->animations;
    if (inside(animationPlayIndex, animations.size())) {
        auto current = animations[std::size_t(animationPlayIndex)];
        if (current && current->isPaused) {
            // The paused run resumes.
            playAnimationAtIndex(animationPlayIndex, true, isReset);
            return;
        }
    }
    totalAnimationPlayIndex = 0;
    const bool loops = std::any_of(animations.begin(), animations.end(),
                                   [](const auto& a) { return a && a->isLoop; });
    delAnimationPlayCounter();
    if (record->isPlayAnimationAtBegining) {
        // Started with the page: counted unless it loops; the flag is
        // consumed (stopView restores it).
        if (!loops) addAnimationPlayCounter();
        record->isPlayAnimationAtBegining = false;
    } else if (isGroupPlay && !loops) {
        addAnimationPlayCounter();
    }
    playAnimationAtIndex(0, true, isReset);
}

void KXContainer::playSingleAnimation(int index) {
    if (!acceptPlayRequest()) return;
    // An interrupted counted sequence reports no end of its own, so its
    // count goes here, as a new sequence's start takes it off.
    delAnimationPlayCounter();
    if (!entity || entity->animations.empty()) return;
    isSinglePlay = true;
    playAnimationAtIndex(index, false, true);
}

void KXContainer::playAnimationAtIndex(int index, bool isLoop, bool isReset) {
    auto self = weak_from_this().lock();
    if (!self) return;
    if (auto c = component) c->show();
    auto record = entity;
    if (index < 0 || !record || record->animations.empty()) return;
    const auto animations = record->animations;
    const std::size_t n = animations.size();
    if (std::size_t(index) < n) {
        if (index != animationPlayIndex && inside(animationPlayIndex, n)) {
            auto current = animations[std::size_t(animationPlayIndex)];
            if (current && current->isPlaying) current->stop();
        }
        animationPlayIndex = index;
        auto a = animations[std::size_t(index)];
        if (!a) return;
        bind(*a, animationView(*a));
        if (!a->isPaused) {
            // The new run starts on a clean layer with plain timing: another
            // animation of the sequence may have frozen the layer by a
            // pause, and its run goes now, so it is paused no more (played
            // again, it starts afresh instead of resuming a run that is gone).
            for (const auto& other : animations)
                if (other && other != a) other->isPaused = false;
            if (auto v = a->view()) {
                auto& l = *v->layer();
                l.removeAllAnimations();
                l.setSpeed(1.0f);
                l.setTimeOffset(0);
                l.setBeginTime(0);
            }
        }
        a->play();
        return;
    }
    // Past the end of the list.
    if (isReset) isPlayingAnimationCount = 0;
    if (!isLoop) return;
    isPlayingAnimationCount += 1;
    if (record->repeatCount != 0 && isPlayingAnimationCount >= record->repeatCount) {
        isPlayingAnimationCount = 0;
        return;
    }
    playAnimation(false);
}

void KXContainer::pauseAnimation() {
    auto record = entity;
    if (!record || !inside(animationPlayIndex, record->animations.size())) return;
    auto a = record->animations[std::size_t(animationPlayIndex)];
    if (!a || !a->isPlaying) return;
    bind(*a, animationView(*a));
    a->pause();
}

void KXContainer::stopAnimation() {
    auto record = entity;
    if (record && inside(animationPlayIndex, record->animations.size())) {
        if (auto a = record->animations[std::size_t(animationPlayIndex)]) a->stop();
    }
    delAnimationPlayCounter();
}

void KXContainer::onAnimationStart() {
    auto self = weak_from_this().lock();
    if (!self) return;
    // The on-play behaviours run as a cascade of this object and of those
    // whose on-play behaviours asked for its play.
    std::vector<base::Weak<KXContainer>> cascade = std::move(playCascade);
    playCascade.clear();
    cascade.push_back(std::static_pointer_cast<KXContainer>(self));
    const auto* outer = gRunningCascade;
    gRunningCascade = &cascade;
    struct Restore {
        const std::vector<base::Weak<KXContainer>>* outer;
        ~Restore() { gRunningCascade = outer; }
    } restore{outer};

    if (runBehavior("BEHAVIOR_ON_ANIMATION_PLAY")) return;
    auto record = entity;
    if (!record) return;
    const auto behaviors = record->behaviors;
    for (std::size_t k = 0; k < behaviors.size(); ++k) {
        const auto& b = behaviors[k];
        if (!b || b->eventName != kPlayAt || base::readInt(b->behaviorValue) != animationPlayIndex) continue;
        if (runBehavior(kPlayAt, int(k))) return;
    }
}

void KXContainer::onAnimationEnd() {
    auto self = weak_from_this().lock();
    if (!self) return;
    auto record = entity;
    if (!record) return;
    const int n = int(record->animations.size());
    const int i = animationPlayIndex;
    const auto behaviors = record->behaviors;
    for (std::size_t k = 0; k < behaviors.size(); ++k) {
        const auto& b = behaviors[k];
        if (!b || b->eventName != kEndAt || base::readInt(b->behaviorValue) != i) continue;
        if (runBehavior(kEndAt, int(k))) return;   // the sequence does not go on
    }
    if (i + 1 == n && runBehavior("BEHAVIOR_ON_ANIMATION_END")) return;
    if (isSinglePlay) return;
    // The page's count is released at the end of the first pass.
    if (i + 1 == n) delAnimationPlayCounter();
    if (i < n - 1) {
        animationPlayIndex = i + 1;
        playAnimationAtIndex(i + 1, true, false);
        return;
    }
    totalAnimationPlayIndex += 1;
    if (record->repeatCount != 0 && totalAnimationPlayIndex >= record->repeatCount) return;
    animationPlayIndex = 0;
    playAnimationAtIndex(0, true, false);
}

void KXContainer::onAnimationStart(Animation&) { onAnimationStart(); }

void KXContainer::onAnimationEnd(Animation&) { onAnimationEnd(); }
