// Events and behaviours of a container, drop spots and bounce-back.
#include "page/KXContainer.h"

#include "book/KXBehaviorEntity.h"
#include "book/KXContainerEntity.h"
#include "page/Component.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"

#include "platform/layer/Layer.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <array>

namespace {

// For these two events a behaviour's behaviorValue is the id of the spot object, and runBehavior
// runs the behaviour only if checkEnterSpot or checkOutSpot agrees.
constexpr const char* kEnterSpot = "BEHAVIOR_ON_ENTER_SPOT";
constexpr const char* kOutSpot = "BEHAVIOR_ON_OUT_SPOT";

// A rect at (10, 20) of size 30 by 40 gives (10, 20), (40, 20), (10, 60) and (40, 60).
std::array<gfx::Point, 4> corners(const gfx::Rect& f) {
    const float x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
    return {gfx::Point{x, y}, gfx::Point{x + w, y}, gfx::Point{x, y + h}, gfx::Point{x + w, y + h}};
}

// A partial overlap is not enough. The rects are compared as they stand, so both must be in the
// same coordinate space.
bool holdsAllCorners(const gfx::Rect& spot, const gfx::Rect& f) {
    for (const auto& p : corners(f))
        if (!spot.contains(p)) return false;
    return true;
}

} // namespace

base::Strong<KXContainer> KXContainer::containerById(const std::string& id) const {
    if (id.empty()) return nullptr;   // the empty id names no object
    // The controller may be gone already; callers get none then, the same as for an unknown
    // object, and have to test for it.
    auto pc = pageController.lock();
    return pc ? pc->getContainerByID(id) : nullptr;
}

bool KXContainer::runOne(const KXBehaviorEntity& behavior) {
    auto bc = behaviorController.lock();
    if (!bc) return false;
    return bc->runBehavior(entityId(), behavior);
}

// ---- running behaviours ----

bool KXContainer::runBehavior(const std::string& eventName) {
    // True tells the caller to stop, because the page has changed or this container is cleaned or
    // released. False means the page still stands, whether or not a behaviour ran.
    if (isCleaned) return true;
    // A behaviour may turn the page, which releases this container and its
    // record while this loop still runs: keep both for the whole run.
    auto self = weak_from_this().lock();
    if (!self) return true;   // already released with its page
    auto record = entity;
    if (!record) return false;
    // A copy, so that the loop stays valid if a behaviour alters the record's list while it runs.
    const auto behaviors = record->behaviors;

    const auto hasOutSpotBehaviour = [&] {
        return std::any_of(behaviors.begin(), behaviors.end(),
                           [](const auto& b) { return b && b->eventName == kOutSpot; });
    };

    for (const auto& b : behaviors) {
        if (!b) continue;
        bool changed = false;
        if (eventName == kEnterSpot && b->eventName == kEnterSpot) {
            if (checkEnterSpot(*b)) {
                // The start points are taken before the behaviour runs, so a later bounceBack
                // returns the object and its followers to where they were dropped.
                getComStartPoint();
                changed = runOne(*b);
                isSpotTrigger = true;
            }
            // Without an out-spot behaviour checkOutSpot, which empties this list, is not reached.
            // Emptying it here lets a later enter event run again for the same spot.
            if (!hasOutSpotBehaviour()) inSpotContainers.clear();
        } else if (eventName == kOutSpot && b->eventName == kOutSpot) {
            if (checkOutSpot(*b)) {
                getComStartPoint();
                changed = runOne(*b);
                isSpotTrigger = true;
            }
        } else if (b->eventName == eventName) {
            changed = runOne(*b);
        } else {
            continue;
        }
        // The first behaviour that changes the page ends the run; those after it are not started.
        if (changed) {
            // The tilt effect of the old page ends.
            ui::Accelerometer::shared().clearDelegate();
            return true;
        }
        // The page was cleaned meanwhile: nothing more runs on it.
        if (isCleaned) return true;
    }

    // The test is for no behaviours at all: an object that only has one for BEHAVIOR_ON_SHOW does
    // not pass its tap on to the page.
    if (eventName == "BEHAVIOR_ON_MOUSE_UP" && behaviors.empty()) {
        // A tap on an object without behaviours acts like a tap on the page.
        if (auto pc = pageController.lock()) pc->onTap();
    }
    return false;
}

bool KXContainer::runBehavior(const std::string& eventName, int index) {
    if (isCleaned) return true;
    auto self = weak_from_this().lock();
    if (!self) return true;
    // The name only admits these four events. It is not compared with the behaviour's own
    // eventName, so the caller must pass the index of the matching behaviour.
    if (eventName != "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK" && eventName != "BEHAVIOR_ON_COUNTER_NUMBER" &&
        eventName != "BEHAVIOR_ON_ANIMATION_END_AT" && eventName != "BEHAVIOR_ON_ANIMATION_PLAY_AT")
        return false;
    auto record = entity;
    // With three behaviours the indexes 0 to 2 are accepted; 3 and negative ones answer false.
    if (!record || index < 0 || std::size_t(index) >= record->behaviors.size()) return false;
    auto behavior = record->behaviors[std::size_t(index)];
    if (!behavior) return false;
    return runOne(*behavior);
}

bool KXContainer::runBehaviorWithEntity(const KXBehaviorEntity& behavior) {
    if (isCleaned) return true;
    auto self = weak_from_this().lock();
    if (!self) return true;
    // The behaviour may belong to this record, and the reference must stay valid if the run
    // releases the page.
    auto record = entity;   // kept for the run
    return runOne(behavior);
}

// ---- media, show and hide ----

void KXContainer::onPlay() {
    auto self = weak_from_this().lock();
    if (!self) return;
    runBehavior("BEHAVIRO_ON_AUDIO_VIDEO_PLAY");
    // Fetched after the event has run, since a behaviour may have changed or dropped the record.
    auto record = entity;
    if (!record) return;
    if (record->isPlayAudioOrVideoAtBegining) {
        // Started with the page: counted unless it loops; the flag is
        // consumed (stopView restores it).
        if (!record->isLoopPlay) addVideoPlayCounter();
        record->isPlayAudioOrVideoAtBegining = false;
    } else if (isGroupPlay) {
        if (!record->isLoopPlay) addVideoPlayCounter();
    }
}

void KXContainer::onPlayEnd() {
    auto self = weak_from_this().lock();
    if (!self) return;
    // Taken off the count first, so a behaviour started by the end event already finds the lower
    // count.
    delVideoPlayCounter();
    runBehavior("BEHAVIOR_ON_AUDIO_VIDEO_END");
}

void KXContainer::onShow() { runBehavior("BEHAVIOR_ON_SHOW"); }

void KXContainer::onHidde() { runBehavior("BEHAVIOR_ON_HIDE"); }

// ---- drop spots ----

void KXContainer::setSpotInContainer() {
    // Notes the spots the object lies in at this moment: checkEnterSpot then does not fire for
    // them, and checkOutSpot can fire once the object leaves.
    getComStartPoint();
    auto v = view();
    auto record = entity;
    if (!v || !record) return;
    const gfx::Rect f = v->frame();
    const auto behaviors = record->behaviors;
    for (const auto& b : behaviors) {
        if (!b || (b->eventName != kOutSpot && b->eventName != kEnterSpot)) continue;
        auto spot = containerById(b->behaviorValue);
        auto sv = spot ? spot->view() : nullptr;
        if (!sv || !holdsAllCorners(sv->frame(), f)) continue;
        // An enter and an out behaviour may name the same spot; this check keeps it in the list
        // once.
        const bool already = std::any_of(inSpotContainers.begin(), inSpotContainers.end(),
                                         [&](const auto& w) { return w.lock() == spot; });
        if (!already) inSpotContainers.push_back(spot);
    }
}

// Only tests and does not add the spot to inSpotContainers; setSpotInContainer does that.
bool KXContainer::checkEnterSpot(const KXBehaviorEntity& behavior) {
    auto v = view();
    auto spot = containerById(behavior.behaviorValue);
    auto sv = spot ? spot->view() : nullptr;
    if (!v || !sv || sv->isHidden()) return false;
    const bool held = std::any_of(inSpotContainers.begin(), inSpotContainers.end(),
                                  [&](const auto& w) { return w.lock() == spot; });
    // Moving about inside a spot that is already held is not a new entry.
    if (held) return false;
    return holdsAllCorners(sv->frame(), v->frame());
}

bool KXContainer::checkOutSpot(const KXBehaviorEntity& behavior) {
    auto v = view();
    auto spot = containerById(behavior.behaviorValue);
    auto sv = spot ? spot->view() : nullptr;
    if (!v || !sv || sv->isHidden()) return false;
    const bool held = std::any_of(inSpotContainers.begin(), inSpotContainers.end(),
                                  [&](const auto& w) { return w.lock() == spot; });
    if (!held) return false;
    // Leaving needs all four corners outside. For a spot spanning x 0 to 100 and an object 40 wide
    // at a height within it, x 50 is inside, x 80 neither enters nor leaves, and x 110 is out.
    for (const auto& p : corners(v->frame()))
        if (sv->layer()->hitTest(p)) return false;
    inSpotContainers.clear();
    return true;
}

// ---- start positions and spring back ----

void KXContainer::getComStartPoint() {
    // A fresh list for each call stops the walk when linkages form a ring, such as two objects
    // that follow each other.
    std::vector<const KXContainer*> visited;
    collectStartPoints(visited);
}

void KXContainer::collectStartPoints(std::vector<const KXContainer*>& visited) {
    visited.push_back(this);
    // Each container stores its own centre; one without a view keeps its earlier point but still
    // passes the call on to its followers.
    if (auto v = view()) comStartPoint = v->center();
    forEachNewFollower(visited, [&](KXContainer& k, float) { k.collectStartPoints(visited); });
}

void KXContainer::bounceBack() {
    // The whole walk lies between begin and commit, so the object and its followers spring back
    // together in one half-second animation.
    ui::View::beginAnimations("MoveBack");
    ui::View::setAnimationDuration(0.5);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    std::vector<const KXContainer*> visited;
    bounceBackLinked(visited);
    ui::View::commitAnimations();
}

void KXContainer::bounceBackLinked(std::vector<const KXContainer*>& visited) {
    visited.push_back(this);
    // Needs an earlier getComStartPoint. Each follower goes back to its own stored centre, so the
    // linkage rate plays no part here.
    if (auto v = view()) v->setCenter(comStartPoint);
    forEachNewFollower(visited, [&](KXContainer& k, float) { k.bounceBackLinked(visited); });
}
