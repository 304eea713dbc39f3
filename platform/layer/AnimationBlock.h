#pragma once
// View-animation blocks: the model changes at once, and each change also
// gets a basic animation from the value shown before it to the new model
// value, with the block's delay, duration and curve, under the key
// "view.<keyPath>". The completion comes from the run loop when all of the
// block's animations have stopped: finished YES, or NO when one of them was
// removed or replaced first (a later block on the same property replaces
// it). A block that animated nothing, or whose duration is 0, completes on
// the next turn with YES. Will-start comes when the block's animations
// start. A transition added through a block counts as a change.
//
// Use (the view toolkit's View::animate and begin/commitAnimations):
//   auto block = AnimationBlock::begin(options);
//   ... setters call AnimationBlock::change(layer, "position", [&]{ ... });
//   block->setCompletion(fn);
//   block->commit();
// Blocks nest; changes belong to the innermost open block.
#include "platform/layer/Animation.h"
#include "platform/layer/PropertyValue.h"
#include "platform/layer/Transition.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layer {

class Layer;

class AnimationBlock : public AnimationDelegate,
                       public std::enable_shared_from_this<AnimationBlock> {
public:
    struct Options {
        double duration = 0.2;
        double delay = 0;
        TimingFunction curve = TimingFunction::easeInOut();
        bool allowUserInteraction = false;
    };

    // Opens a block; it stays the innermost one until commit().
    static std::shared_ptr<AnimationBlock> begin(const Options& options);
    // The innermost open block, or null.
    static std::shared_ptr<AnimationBlock> current();

    // Runs `setModel` (which changes the layer's model property behind
    // keyPath). Inside an open block with a duration > 0 the change is
    // animated from the value shown before it; outside it just happens.
    static void change(Layer& layer, const std::string& keyPath,
                       const std::function<void()>& setModel);
    // The same for a setter that changes several key paths at once (a
    // frame: "position" and "bounds").
    static void change(Layer& layer, const std::vector<std::string>& keyPaths,
                       const std::function<void()>& setModel);

    // Animates layer's keyPath from `shownBefore` to its model value now.
    void addChange(Layer& layer, const std::string& keyPath, const PropertyValue& shownBefore);
    // Adds a transition with the block's delay, duration and curve under
    // "transition".
    void addTransition(Layer& layer, TransitionType type, TransitionSubtype subtype);

    void setCompletion(std::function<void(bool finished)> completion);
    void setWillStart(std::function<void()> willStart);
    // Closes the block. Blocks that are not innermost close their inner
    // blocks first.
    void commit();

    const Options& options() const { return options_; }
    // Replaces the options for the changes still to come (the legacy
    // form sets duration, delay and curve after opening the block).
    void setOptions(const Options& options) { options_ = options; }
    bool isOpen() const { return open_; }
    bool isComplete() const { return completed_; }

    // True while the layer has a running animation of a block that does not
    // allow user interaction.
    static bool blocksInteraction(const Layer& layer);

    void animationDidStart(const Animation& animation) override;
    void animationDidStop(const Animation& animation, bool finished) override;

    explicit AnimationBlock(const Options& options) : options_(options) {}

private:
    struct Entry {
        std::weak_ptr<Layer> layer;
        std::string key;
        const Animation* animation = nullptr;   // the layer's copy (identity only)
        bool stopped = false;
    };

    void finish(bool finished);
    void maybeComplete();

    Options options_;
    std::function<void(bool)> completion_;
    std::function<void()> willStart_;
    std::vector<Entry> entries_;
    bool open_ = true;
    bool started_ = false;
    bool allFinished_ = true;
    bool completed_ = false;
};

} // namespace layer
