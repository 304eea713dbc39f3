#include "platform/layer/Compositor.h"

#include "platform/base/Object.h"
#include "platform/layer/AnimationRecord.h"
#include "platform/layer/Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace layer {

namespace {

// Event times computed again at delivery may differ in the last bits.
constexpr double kTimeTolerance = 1e-9;

// Media time at which a record's local time reaches `local`; NaN while the
// layer chain is frozen.
double mediaTimeOf(const Layer& layer, double local, bool* frozen);

} // namespace

// Access to the layer's private parts for the compositor's passes.
struct CompositorAccess {
    static const std::vector<std::shared_ptr<AnimationRecord>>& records(const Layer& l) { return l.animations_; }
    static void detach(Layer& l, const std::shared_ptr<AnimationRecord>& r) {
        auto& list = l.animations_;
        auto it = std::find(list.begin(), list.end(), r);
        if (it != list.end()) list.erase(it);
        r->attached = false;
        Compositor::shared().animationsChanged();
    }
    static double toMedia(const Layer& l, double local, bool* frozen) { return l.layerTimeToMedia(local, frozen); }
    static void commitModel(Layer& l) {
        auto c = std::make_shared<Layer::Committed>();
        c->state = l.model_;
        c->sublayers = l.sublayers_;
        l.committed_ = std::move(c);
        l.dirty_ = false;
    }
    static void markPresentation(Layer& l) {
        if (l.committed_) l.hasPresentation_ = true;
        for (const auto& s : l.sublayers_) markPresentation(*s);
    }
};

namespace {

double mediaTimeOf(const Layer& layer, double local, bool* frozen) {
    return CompositorAccess::toMedia(layer, local, frozen);
}

double startTime(const Layer& layer, const AnimationRecord& r) {
    bool frozen = false;
    const double t = mediaTimeOf(layer, r.begin, &frozen);
    return frozen ? std::numeric_limits<double>::quiet_NaN() : t;
}

double stopTime(const Layer& layer, const AnimationRecord& r) {
    const Animation& a = *r.animation;
    const double active = a.activeDuration(true);
    if (!std::isfinite(active) || !(a.speed > 0) || !std::isfinite(a.speed))
        return std::numeric_limits<double>::quiet_NaN();
    bool frozen = false;
    const double t = mediaTimeOf(layer, r.begin + active / a.speed, &frozen);
    return frozen ? std::numeric_limits<double>::quiet_NaN() : t;
}

template <class T>
void pruneExpired(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
}

// Adds a layer to a list visited at the next turn. A released layer leaves
// its entry (and with it the shared block the entry points at) until that
// turn; while no turn runs (a page built and dropped again and again before
// it is shown) the list would grow with every layer ever made. So the list
// is swept of released layers whenever it reaches twice what was left at
// the last sweep: it stays within twice the layers alive, for a constant
// cost per entry.
void addSwept(std::vector<std::weak_ptr<Layer>>& list, std::size_t& sweepAt, const std::shared_ptr<Layer>& layer) {
    constexpr std::size_t kFirstSweep = 256;
    if (list.size() >= std::max(sweepAt, kFirstSweep)) {
        pruneExpired(list);
        sweepAt = 2 * list.size();
    }
    list.push_back(layer);
}

} // namespace

Compositor& Compositor::shared() {
    // Never destroyed: layers released during exit may still reach it.
    static Compositor* instance = new Compositor();
    return *instance;
}

bool Compositor::isAnimating() {
    pruneExpired(animated_);
    const double now = base::RunLoop::main().now();
    for (const auto& w : animated_) {
        auto l = w.lock();
        if (!l) continue;
        for (const auto& r : CompositorAccess::records(*l)) {
            // Frozen in its layer chain, waiting to begin, or held by its fill
            // after its end, an animation shows the same at every frame; its
            // start wakes the loop as an event.
            const double start = startTime(*l, *r);
            if (std::isnan(start) || now < start - kTimeTolerance) continue;
            const double stop = stopTime(*l, *r);
            if (std::isnan(stop) ? std::isfinite(r->animation->activeDuration(true)) : now >= stop - kTimeTolerance)
                continue;
            return true;
        }
    }
    return false;
}

void Compositor::ensureRegistered() {
    if (registered_) return;
    registered_ = true;
    auto& loop = base::RunLoop::main();
    loop.addEventSource(this);
    displayHook_ = loop.addPhaseHook(base::TurnPhase::Display, [this] { display(); });
    commitHook_ = loop.addPhaseHook(base::TurnPhase::Commit, [this] { commit(); });
    base::onTestReset("layer.compositor", [this] { resetForTests(); });
}

void Compositor::resetForTests() {
    if (registered_) {
        auto& loop = base::RunLoop::main();
        loop.removeEventSource(this);
        loop.removePhaseHook(displayHook_);
        loop.removePhaseHook(commitHook_);
        registered_ = false;
    }
    animated_.clear();
    animationsChanged_ = false;
    changed_.clear();
    needDisplay_.clear();
    changedSweepAt_ = needDisplaySweepAt_ = 0;
    windowRoots_.clear();
    cancelled_.clear();
    order_ = 0;
    ++treeGeneration_;
}

void Compositor::trackAnimations(const std::shared_ptr<Layer>& layer) {
    ensureRegistered();
    for (const auto& w : animated_)
        if (!w.owner_before(layer) && !layer.owner_before(w)) return;
    animated_.push_back(layer);
}

void Compositor::markChanged(const std::shared_ptr<Layer>& layer) {
    ensureRegistered();
    addSwept(changed_, changedSweepAt_, layer);
}

void Compositor::markNeedsDisplay(const std::shared_ptr<Layer>& layer) {
    ensureRegistered();
    addSwept(needDisplay_, needDisplaySweepAt_, layer);
}

void Compositor::addWindowRoot(const std::shared_ptr<Layer>& layer) {
    ensureRegistered();
    windowRoots_.push_back(layer);
    ++treeGeneration_;
}

void Compositor::removeWindowRoot(const Layer* layer) {
    std::erase_if(windowRoots_, [layer](const std::weak_ptr<Layer>& w) {
        auto l = w.lock();
        return !l || l.get() == layer;
    });
    ++treeGeneration_;
}

void Compositor::queueCancelledStop(const std::shared_ptr<AnimationRecord>& record) {
    ensureRegistered();
    cancelled_.push_back({record, base::RunLoop::main().now()});
}

std::optional<double> Compositor::nextEventTime() {
    std::optional<double> next;
    auto consider = [&](double t) {
        if (std::isnan(t)) return;
        if (!next || t < *next) next = t;
    };
    for (const auto& c : cancelled_) consider(c.time);
    for (const auto& w : animated_) {
        auto layer = w.lock();
        if (!layer) continue;
        for (const auto& r : CompositorAccess::records(*layer)) {
            if (!r->startDetected)
                consider(startTime(*layer, *r));
            else if (!r->stopDetected)
                consider(stopTime(*layer, *r));
        }
    }
    return next;
}

void Compositor::deliverEvents(double t) {
    struct Event {
        double time;
        int kind;   // 0 start, 1 stop
        std::uint64_t order;
        std::shared_ptr<AnimationRecord> record;
        bool finished;
    };
    std::vector<Event> events;
    const double limit = t + kTimeTolerance;

    // Stops of animations removed or replaced before they finished.
    std::vector<CancelledStop> keep;
    for (auto& c : cancelled_) {
        if (c.time <= limit)
            events.push_back({c.time, 1, c.record->order, c.record, false});
        else
            keep.push_back(std::move(c));
    }
    cancelled_ = std::move(keep);

    // Starts and finished stops detected now. The outcome of a detected event
    // is fixed: it is delivered even if a callback earlier in this batch
    // removes the animation.
    pruneExpired(animated_);
    const auto layers = animated_;
    for (const auto& w : layers) {
        auto layer = w.lock();
        if (!layer) continue;
        const auto records = CompositorAccess::records(*layer);
        for (const auto& r : records) {
            if (!r->startDetected) {
                const double st = startTime(*layer, *r);
                if (!(st <= limit)) continue;
                r->startDetected = true;
                events.push_back({st, 0, r->order, r, false});
            }
            if (!r->stopDetected) {
                const double et = stopTime(*layer, *r);
                if (!(et <= limit)) continue;
                r->stopDetected = true;
                events.push_back({et, 1, r->order, r, true});
                // An animation removed on completion leaves the layer now.
                if (r->animation->removedOnCompletion) CompositorAccess::detach(*layer, r);
            }
        }
    }
    std::erase_if(animated_, [](const std::weak_ptr<Layer>& w) {
        auto l = w.lock();
        return !l || CompositorAccess::records(*l).empty();
    });
    if (events.empty()) return;

    // At equal times: starts before stops, then in the order the animations
    // were added.
    auto tick = [](double time) { return std::llround(time * 1e9); };
    std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
        const auto ta = tick(a.time), tb = tick(b.time);
        if (ta != tb) return ta < tb;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.order < b.order;
    });
    for (const auto& e : events) {
        auto delegate = e.record->animation->delegate.lock();
        if (!delegate) continue;
        if (e.kind == 0)
            delegate->animationDidStart(*e.record->animation);
        else
            delegate->animationDidStop(*e.record->animation, e.finished);
    }
}

void Compositor::display() {
    auto list = std::move(needDisplay_);
    needDisplay_.clear();
    for (const auto& w : list)
        if (auto layer = w.lock()) layer->displayIfNeeded();
}

void Compositor::commit() {
    auto list = std::move(changed_);
    changed_.clear();
    if (!list.empty() || markedGeneration_ != treeGeneration_ || animationsChanged_) ++changeCount_;
    animationsChanged_ = false;
    for (const auto& w : list) {
        auto layer = w.lock();
        if (layer && !layer->isReleased()) CompositorAccess::commitModel(*layer);
    }
    if (markedGeneration_ != treeGeneration_) {
        markedGeneration_ = treeGeneration_;
        pruneExpired(windowRoots_);
        for (const auto& w : windowRoots_)
            if (auto root = w.lock()) CompositorAccess::markPresentation(*root);
    }
}

} // namespace layer
