#pragma once
// A two-value animation of one key path. A missing end takes the value the
// layer would show without this animation (the model, then the earlier
// animations), so a missing `fromValue` starts from there.
#include "platform/layer/Animation.h"
#include "platform/layer/PropertyValue.h"

namespace layer {

class BasicAnimation : public PropertyAnimation {
public:
    BasicAnimation() = default;
    explicit BasicAnimation(std::string path) : PropertyAnimation(std::move(path)) {}
    static std::shared_ptr<BasicAnimation> make(std::string path) {
        return std::make_shared<BasicAnimation>(std::move(path));
    }

    std::optional<PropertyValue> fromValue;
    std::optional<PropertyValue> toValue;

    std::shared_ptr<Animation> copy() const override {
        return std::make_shared<BasicAnimation>(*this);
    }
    void apply(LayerState& state, const Sample& sample) const override;
};

} // namespace layer
