#pragma once
// The compositor joins the layer tree to the main run loop:
//   - as an event source it delivers animation starts and stops at their
//     event times, before queue items due at the same time (starts before
//     stops, then in the order the animations were added);
//   - in the display phase it asks the display delegates of marked layers;
//   - in the commit phase it keeps each changed layer's model as "last
//     committed" and marks the layers under window roots as having a
//     presentation.
// It registers itself with base::RunLoop::main() on first use and again
// after a test reset.
#include "platform/base/RunLoop.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace layer {

class Layer;
struct AnimationRecord;

class Compositor : public base::EventSource {
public:
    static Compositor& shared();

    std::optional<double> nextEventTime() override;
    void deliverEvents(double t) override;

    // The phases of a turn (also callable by tests without a turn).
    void display();
    void commit();

    // For a presenter deciding whether to draw: true while an animation
    // attached to a layer runs, that is between its begin and its end on a
    // layer chain that is not frozen (one waiting to begin or held by its
    // fill after its end shows the same at every frame), and a count that
    // grows at every commit that changed a model or the tree, or after
    // animations were added or taken off.
    bool isAnimating();
    std::uint64_t changeCount() const { return changeCount_; }
    // Entries waiting for the next turn in the lists of changed layers and
    // of layers to draw (released layers count until they are swept).
    std::size_t pendingCount() const { return changed_.size() + needDisplay_.size(); }

    // ---- used by Layer ----
    void ensureRegistered();
    void trackAnimations(const std::shared_ptr<Layer>& layer);
    void markChanged(const std::shared_ptr<Layer>& layer);
    void markNeedsDisplay(const std::shared_ptr<Layer>& layer);
    void treeChanged() { ++treeGeneration_; }
    void animationsChanged() { animationsChanged_ = true; }
    void addWindowRoot(const std::shared_ptr<Layer>& layer);
    void removeWindowRoot(const Layer* layer);
    // Queues the stop(NO) of an animation removed before its finished stop.
    void queueCancelledStop(const std::shared_ptr<AnimationRecord>& record);
    std::uint64_t nextOrder() { return ++order_; }

    void resetForTests();

private:
    Compositor() = default;

    bool registered_ = false;
    base::RunLoop::HookToken displayHook_ = 0;
    base::RunLoop::HookToken commitHook_ = 0;
    std::uint64_t order_ = 0;
    std::uint64_t treeGeneration_ = 1;
    std::uint64_t markedGeneration_ = 0;
    std::uint64_t changeCount_ = 0;
    bool animationsChanged_ = false;
    std::vector<std::weak_ptr<Layer>> animated_;
    std::vector<std::weak_ptr<Layer>> changed_;
    std::vector<std::weak_ptr<Layer>> needDisplay_;
    // The sizes at which the two lists are next swept of released layers.
    std::size_t changedSweepAt_ = 0;
    std::size_t needDisplaySweepAt_ = 0;
    std::vector<std::weak_ptr<Layer>> windowRoots_;
    struct CancelledStop {
        std::shared_ptr<AnimationRecord> record;
        double time;
    };
    std::vector<CancelledStop> cancelled_;
};

} // namespace layer
