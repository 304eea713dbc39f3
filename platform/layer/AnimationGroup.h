#pragma once
// A group of animations run on the group's own local time: a child's
// beginTime counts from the start of the group, and the group's repeat,
// autoreverse and timing function shape that time. Children are applied in
// list order, so on one key path the later child wins. A child outside its
// active span adds nothing unless its own fill mode holds its value there;
// one whose end lies within 1e-6 s of its ended group's end shows its end
// value. Children never call their delegates, and their
// removedOnCompletion is not used.
#include "platform/layer/Animation.h"

#include <vector>

namespace layer {

class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> make() { return std::make_shared<AnimationGroup>(); }

    std::vector<AnimationPtr> animations;

    // Copies the children too.
    std::shared_ptr<Animation> copy() const override;
    void apply(LayerState& state, const Sample& sample) const override;
};

} // namespace layer
