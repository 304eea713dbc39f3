#pragma once
// Continuous pinch with two touches: begins when their distance has changed
// by 3 %. The scale runs from the start of the pinch and can be set.
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class PinchGestureRecognizer : public GestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PinchGestureRecognizer() = default;

public:
    static base::Strong<PinchGestureRecognizer> create(const base::Weak<base::Object>& target, Action action);
    static base::Strong<PinchGestureRecognizer> create(const base::Weak<base::Object>& target,
                                                       std::function<void()> action);

    static constexpr float kThreshold = 0.03f;

    float scale() const { return scale_; }
    // Rebases the pinch so that it reads `scale` now.
    void setScale(float scale);
    // Scale per second.
    float velocity() const { return velocity_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;
    // One finger alone cannot pinch.
    bool needsMoreTouches() const override { return numberOfTouches() < 2; }

private:
    float distance() const;

    float startDistance_ = 0;
    float base_ = 1;       // scale at the start distance
    float scale_ = 1;
    float velocity_ = 0;
    double lastTime_ = 0;
};

} // namespace ui
