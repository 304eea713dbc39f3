/*
 * Turns model changes into animations that share one set of options and report one common
 * completion. A change reads the shown value, runs the setter and hands the old value to the
 * innermost open block, which adds an animation to the layer and records it as an entry. Start and
 * stop callbacks then mark entries off, and the block finishes once it is committed and no entry
 * is live. A shared registry holds a block from begin until it finishes, moving it from the open
 * list to the running one at commit.
 */
#include "platform/layer/AnimationBlock.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"

#include <algorithm>

namespace layer {

namespace {

// An animation refers to its delegate only weakly, so without these references a block nobody else
// holds would be gone before its stops arrive.
struct Registry {
    std::vector<std::shared_ptr<AnimationBlock>> open;      // innermost last
    std::vector<std::shared_ptr<AnimationBlock>> running;   // committed, not complete
};

Registry& registry() {
    static Registry r;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("layer.animationBlocks", [] {
            // Moved out first, so the blocks are destroyed after the registry is already empty, in
            // case objects they captured call back into it.
            auto open = std::move(r.open);
            auto running = std::move(r.running);
            r.open.clear();
            r.running.clear();
        });
    }
    return r;
}

const std::string kTransitionKey = "transition";

} // namespace

std::shared_ptr<AnimationBlock> AnimationBlock::begin(const Options& options) {
    auto block = std::make_shared<AnimationBlock>(options);
    registry().open.push_back(block);
    return block;
}

std::shared_ptr<AnimationBlock> AnimationBlock::current() {
    auto& open = registry().open;
    return open.empty() ? nullptr : open.back();
}

void AnimationBlock::change(Layer& layer, const std::string& keyPath, const std::function<void()>& setModel) {
    auto block = current();
    if (!block || !(block->options_.duration > 0)) {
        if (setModel) setModel();
        return;
    }
    auto before = layer.presentationValue(keyPath, base::RunLoop::main().now());
    if (setModel) setModel();
    if (before) block->addChange(layer, keyPath, *before);
}

void AnimationBlock::change(Layer& layer, const std::vector<std::string>& keyPaths,
                            const std::function<void()>& setModel) {
    auto block = current();
    if (!block || !(block->options_.duration > 0)) {
        if (setModel) setModel();
        return;
    }
    const double t = base::RunLoop::main().now();
    std::vector<std::optional<PropertyValue>> before;
    // The values are all taken before the setter runs, because one call may change several of
    // these paths.
    for (const auto& k : keyPaths) before.push_back(layer.presentationValue(k, t));
    if (setModel) setModel();
    for (std::size_t i = 0; i < keyPaths.size(); ++i)
        if (before[i]) block->addChange(layer, keyPaths[i], *before[i]);
}

void AnimationBlock::addChange(Layer& layer, const std::string& keyPath, const PropertyValue& shownBefore) {
    if (!open_ || !(options_.duration > 0)) return;
    auto to = layer.valueForKeyPath(keyPath);
    // No entry is made when nothing would move, so such a block can still complete on the next
    // turn.
    if (!to || *to == shownBefore) return;
    BasicAnimation anim(keyPath);
    anim.fromValue = shownBefore;
    anim.toValue = *to;
    anim.duration = options_.duration;
    anim.timingFunction = options_.curve;
    if (options_.delay > 0) {
        // The value shown before holds during the delay.
        anim.beginTime = layer.localTime() + options_.delay;
        anim.fillMode = FillMode::Backwards;
    }
    anim.delegate = std::static_pointer_cast<AnimationDelegate>(shared_from_this());
    const std::string key = "view." + keyPath;
    // A second change of the same property in this block replaces the first
    // without making the block unfinished.
    for (auto& e : entries_) {
        // Marking the old entry first makes animationDidStop skip it when its unfinished stop
        // arrives, so allFinished_ stays true.
        if (!e.stopped && e.key == key && e.layer.lock().get() == &layer) e.stopped = true;
    }
    auto copy = layer.addAnimation(anim, key);
    if (!copy) return;
    auto self = std::static_pointer_cast<Layer>(layer.shared_from_this());
    entries_.push_back({self, key, copy.get(), false});
}

void AnimationBlock::addTransition(Layer& layer, TransitionType type, TransitionSubtype subtype) {
    if (!open_) return;
    Transition t;
    t.type = type;
    t.subtype = subtype;
    t.duration = options_.duration;
    t.timingFunction = options_.curve;
    if (options_.delay > 0) t.beginTime = layer.localTime() + options_.delay;
    t.delegate = std::static_pointer_cast<AnimationDelegate>(shared_from_this());
    for (auto& e : entries_) {
        if (!e.stopped && e.key == kTransitionKey && e.layer.lock().get() == &layer) e.stopped = true;
    }
    auto copy = layer.addAnimation(t, kTransitionKey);
    if (!copy) return;
    auto self = std::static_pointer_cast<Layer>(layer.shared_from_this());
    entries_.push_back({self, kTransitionKey, copy.get(), false});
}

void AnimationBlock::setCompletion(std::function<void(bool)> completion) { completion_ = std::move(completion); }

void AnimationBlock::setWillStart(std::function<void()> willStart) { willStart_ = std::move(willStart); }

void AnimationBlock::commit() {
    if (!open_) return;
    auto self = shared_from_this();
    auto& open = registry().open;
    // Inner blocks still open close first.
    while (!open.empty() && open.back() != self) open.back()->commit();
    std::erase(open, self);
    open_ = false;
    registry().running.push_back(self);
    bool anyLive = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; });
    if (!anyLive && !started_) {
        // Nothing animated: complete on the next turn.
        base::RunLoop::main().post([self] {
            if (self->completed_) return;
            if (!self->started_) {
                self->started_ = true;
                if (self->willStart_) self->willStart_();
            }
            // Passes false if an entry's animation was removed unfinished while the block was
            // still open.
            self->finish(self->allFinished_);
        });
        return;
    }
    // Finishes at once if the animations had started and all stopped while the block was open;
    // otherwise the last stop callback does it.
    maybeComplete();
}

// An entry counts from the moment it is added, so a layer is also blocked during the delay.
// options_ is read at query time, so a setOptions call changes the answer for earlier entries too.
bool AnimationBlock::blocksInteraction(const Layer& layer) {
    auto check = [&](const std::vector<std::shared_ptr<AnimationBlock>>& blocks) {
        for (const auto& b : blocks) {
            if (b->options_.allowUserInteraction || b->completed_) continue;
            for (const auto& e : b->entries_)
                if (!e.stopped && e.layer.lock().get() == &layer) return true;
        }
        return false;
    };
    return check(registry().running) || check(registry().open);
}

void AnimationBlock::animationDidStart(const Animation&) {
    if (started_) return;
    started_ = true;
    if (willStart_) willStart_();
}

void AnimationBlock::animationDidStop(const Animation& animation, bool finished) {
    for (auto& e : entries_) {
        // Matched by address against the layer's copy; the stored pointer is compared, not
        // dereferenced.
        if (!e.stopped && e.animation == &animation) {
            e.stopped = true;
            if (!finished) allFinished_ = false;
            break;
        }
    }
    maybeComplete();
}

void AnimationBlock::maybeComplete() {
    // Stops that arrive while the block is open are only recorded, since more changes may follow;
    // commit checks again.
    if (open_ || completed_) return;
    for (const auto& e : entries_)
        if (!e.stopped) return;
    finish(allFinished_);
}

void AnimationBlock::finish(bool finished) {
    if (completed_) return;
    // Set before the callback runs, so a nested call returns early and the completion runs once.
    completed_ = true;
    // Erasing from the running list may drop the last other reference; self keeps the members
    // valid until the callback returns.
    auto self = shared_from_this();
    std::erase(registry().running, self);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(finished);
}

} // namespace layer
