/*
 * Carries the page's requests to one object's component and view, and does nothing where the part
 * it needs is absent. Playing, pausing and stopping also settle the object's share in the page's
 * play counter, with two flags keeping each add paired with one removal. stopView is the full
 * stop: it ties each animation to a view and a container just long enough to stop it, then refills
 * the start flags. The release runs it while the component and the record still exist.
 */
#include "page/KXContainer.h"

#include "animation/Animation.h"
#include "animation/WipeAnimation.h"
#include "book/KXContainerEntity.h"
#include "page/Component.h"
#include "page/KXPageController.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Stands in for a container whose release has begun: its animations are
// stopped with the object's authored opacity and view, but no start or end
// reaches the container any more.
class ReleasedContainer : public AnimationContainer {
public:
    ReleasedContainer(float alpha, base::Strong<ui::View> view) : alpha_(alpha), view_(std::move(view)) {}
    void onAnimationStart(Animation&) override {}
    void onAnimationEnd(Animation&) override {}
    float animationEntityAlpha() const override { return alpha_; }
    base::Strong<ui::View> animationComponentView() const override { return view_; }

private:
    float alpha_;
    base::Strong<ui::View> view_;
};

// Keeps NaN and infinities away from the layer: a setter given one leaves the geometry as it was.
bool finite(float value) { return std::isfinite(value); }

} // namespace

KXContainer::KXContainer() = default;
KXContainer::~KXContainer() = default;

base::Strong<ui::View> KXContainer::view() const { return component ? component->uicomponent : nullptr; }

std::string KXContainer::entityId() const { return entity ? entity->entityid : std::string(); }

// ---- release ----

void KXContainer::teardown() {
    // The component and the record go only after stopView, which reads both and finds the
    // animations' view through the component.
    if (component) component->unloadView();
    stopView();
    caseIdArray.clear();
    inSpotContainers.clear();
    component.reset();
    entity.reset();
    base::Object::teardown();
}

// ---- geometry ----
// While the values are set the anchor is the top-left corner: x and y name
// the object's corner and the rotation turns about it. The page controller
// moves the anchor to the centre last (resetAnchorPoint).

void KXContainer::setX(float value) {
    // The position names the point where the anchor lies, so the anchor goes to the corner before
    // x is set; y is carried over.
    auto v = view();
    if (!v || !finite(value)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0, 0});
    l.setPosition({value, l.position().y});
}

void KXContainer::setY(float value) {
    auto v = view();
    if (!v || !finite(value)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0, 0});
    l.setPosition({l.position().x, value});
}

void KXContainer::setWidth(float value) {
    auto v = view();
    if (!v || !finite(value)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0, 0});
    // The size is changed through the frame with its origin kept, so the corner stays where it is.
    gfx::Rect f = l.frame();
    f.size.width = value;
    l.setFrame(f);
}

void KXContainer::setHeight(float value) {
    auto v = view();
    if (!v || !finite(value)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0, 0});
    gfx::Rect f = l.frame();
    f.size.height = value;
    l.setFrame(f);
}

void KXContainer::setRotation(float degrees) {
    auto v = view();
    if (!v || !finite(degrees)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0, 0});
    // The layer takes radians: 90 degrees becomes about 1.571.
    l.setValueForKeyPath("transform.rotation", layer::PropertyValue(double(degrees) * std::numbers::pi / 180.0));
}

// Places the view by its centre: the value is the new centre x, not a distance to add, and the
// anchor is left alone.
void KXContainer::setXChange(float value) {
    auto v = view();
    if (!v || !finite(value)) return;
    v->setCenter({value, v->center().y});
}

void KXContainer::setYChange(float value) {
    auto v = view();
    if (!v || !finite(value)) return;
    v->setCenter({v->center().x, value});
}

void KXContainer::setAnchorPoint() {
    if (auto v = view()) v->layer()->setAnchorPoint({0, 0});
}

void KXContainer::setAnchorPointCenter() {
    if (auto v = view()) v->layer()->setAnchorPoint({0.5f, 0.5f});
}

void KXContainer::resetAnchorPoint(float degrees) {
    auto v = view();
    if (!v || !finite(degrees)) return;
    auto& l = *v->layer();
    l.setAnchorPoint({0.5f, 0.5f});
    // With the anchor at the corner, the position is the corner. (dx, dy) is the turned offset
    // from the centre to that corner, so subtracting it gives the centre. A 100 by 50 object at
    // (10, 20) moves its position to (60, 45) at 0 degrees and to (-15, 70) at 90. The position
    // must still name the corner on entry: a second call in a row would shift the object.
    const double w = l.bounds().size.width / 2.0;
    const double h = l.bounds().size.height / 2.0;
    const double r = double(degrees) * std::numbers::pi / 180.0;
    const double dx = -w * std::cos(r) + h * std::sin(r);
    const double dy = -h * std::cos(r) - w * std::sin(r);
    const gfx::Point p = l.position();
    l.setPosition({float(p.x - dx), float(p.y - dy)});
}

// ---- start and stop ----

void KXContainer::beginView() {
    // Taken before the component starts, because playAnimation clears the record's flag when it
    // uses it.
    if (entity) isPlayAnimationAtBegining = entity->isPlayAnimationAtBegining;
    // The local reference keeps the component alive should the call end with this container
    // dropping its own. The other forwarding methods do the same.
    if (auto c = component) c->beginView();
}

void KXContainer::playAll() {
    if (auto c = component) c->playAll();
}

void KXContainer::stopView() {
    if (entity) {
        // During the release no strong reference to this container can be
        // made; the animations are then stopped on behalf of it.
        base::Strong<AnimationContainer> owner;
        if (!isReleased()) owner = strongSelf<KXContainer>();
        else owner = std::make_shared<ReleasedContainer>(entity->alpha, view());
        // A copy, so a change to the record's list during a stop does not disturb the loop.
        const auto animations = entity->animations;
        for (const auto& a : animations) {
            if (!a) continue;
            // Bound just for the stop and unbound after it, so no animation stays tied to the view
            // or container of a page that is going.
            a->setView(animationView(*a));
            a->setContainer(owner);
            a->stop();
            a->setView(nullptr);
            a->setContainer(nullptr);
        }
        // playAnimation consumes its start flag, so both flags are refilled from their cached
        // values and the record can start as authored when it is shown again.
        entity->isPlayAnimationAtBegining = entity->isPlayCacheAnimationAtBegining;
        entity->isPlayAudioOrVideoAtBegining = entity->isPlayCacheAudioOrVideoAtBegining;
    }
    if (auto c = component) {
        c->neeedCallStop = false;
        c->stop();
    }
}

void KXContainer::play() {
    // The earlier run's count goes first; removed after the start, it could take a count added by
    // the new run with it.
    delVideoPlayCounter();
    if (auto c = component) c->play();
}

void KXContainer::stop() {
    // The reverse order of play(): a count added while the component stops is taken off as well.
    if (auto c = component) c->stop();
    delVideoPlayCounter();
}

void KXContainer::pause() {
    if (auto c = component) c->pause();
    delVideoPlayCounter();
}

void KXContainer::change(int index) {
    if (auto c = component) c->change(index);
}

// ---- play counters ----
// A container counts at most once for its media and once for its sequence.
// Once its page has been cleaned it no longer touches the page's counts:
// the page controller may already show (and count) another page.

void KXContainer::addVideoPlayCounter() {
    if (isMediaPlayCounterAdded || isCleaned) return;
    if (auto pc = pageController.lock()) pc->addCounter(this);
    isMediaPlayCounterAdded = true;
}

void KXContainer::delVideoPlayCounter() {
    if (!isMediaPlayCounterAdded) return;
    // Cleared before the page is told, so a call that leads back here returns at once and nothing
    // is taken off twice.
    isMediaPlayCounterAdded = false;
    if (isCleaned) return;
    if (auto pc = pageController.lock()) pc->delCounter(this);
}

// Has its own flag beside the media one, so an object running both media and a sequence is counted
// twice, and the end of either takes off one.
void KXContainer::addAnimationPlayCounter() {
    if (isAnimationCounterAdded || isCleaned) return;
    if (auto pc = pageController.lock()) pc->addCounter(this);
    isAnimationCounterAdded = true;
}

void KXContainer::delAnimationPlayCounter() {
    if (!isAnimationCounterAdded) return;
    isAnimationCounterAdded = false;
    if (isCleaned) return;
    if (auto pc = pageController.lock()) pc->delCounter(this);
}

// ---- visibility ----

void KXContainer::show() {
    auto v = view();
    // Only a real change from hidden goes on, so a repeated show() does not run onShow again.
    if (!v || !v->isHidden()) return;
    // Held until the return, since a behaviour run by onShow may turn the page and release this
    // container.
    auto keep = weak_from_this().lock();
    v->setHidden(false);
    // The component is known to be set here, as view() found the root view through it.
    component->hidden = false;
    component->show();
    onShow();
}

void KXContainer::hide() {
    auto v = view();
    if (!v || v->isHidden()) return;
    auto keep = weak_from_this().lock();
    // The view and the component's flag change first, so component->hide() and onHidde already
    // find the object hidden.
    v->setHidden(true);
    component->hidden = true;
    component->hide();
    onHidde();
}

// ---- media groups ----

void KXContainer::runCaseComponent(const std::string& functionName) {
    if (functionName != "FUNCTION_PLAY_VIDEO_AUDIO" || caseIdArray.empty()) return;
    auto pc = pageController.lock();
    if (!pc) return;
    // Both lists are copied, so a runCase that changes the page's objects or this container's ids
    // does not upset the loop. Matches run in page order, not in the order of the ids.
    const auto objects = pc->objects;
    const auto ids = caseIdArray;
    for (const auto& c : objects) {
        if (!c || !c->component) continue;
        if (std::find(ids.begin(), ids.end(), c->entityId()) != ids.end()) c->component->runCase(pc);
    }
}

// ---- animation view ----

base::Strong<ui::View> KXContainer::animationView(const Animation& animation) const {
    // A wipe falls back to the root view when the component offers no inner one.
    if (dynamic_cast<const WipeAnimation*>(&animation) && component)
        if (auto inner = component->wipeAnimationView()) return inner;
    return view();
}

float KXContainer::animationEntityAlpha() const { return entity ? entity->alpha : 0.0f; }

base::Strong<ui::View> KXContainer::animationComponentView() const { return view(); }
