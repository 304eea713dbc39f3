#pragma once
// Discrete swipe: at least 50 points in an allowed direction within 0.5 s
// of touch-down, with the sideways movement at most half the movement along
// that direction. It fails as soon as the finger has moved 10 points mainly
// along no allowed direction.
#include "platform/ui/GestureRecognizer.h"

namespace ui {

enum SwipeDirection : unsigned {
    SwipeRight = 1,
    SwipeLeft = 2,
    SwipeUp = 4,
    SwipeDown = 8,
};

class SwipeGestureRecognizer : public GestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SwipeGestureRecognizer() = default;

public:
    static base::Strong<SwipeGestureRecognizer> create(const base::Weak<base::Object>& target,
                                                       std::function<void()> action,
                                                       unsigned direction = SwipeRight);

    // Allowed directions; after recognition, the one that was swiped.
    unsigned direction = SwipeRight;
    int numberOfTouchesRequired = 1;

    static constexpr float kMinDistance = 50;
    static constexpr double kMaxDuration = 0.5;
    static constexpr float kMaxSideways = 0.5f;
    // Movement after which a finger going mainly another way fails it: the
    // distance at which a pan begins.
    static constexpr float kDecisionDistance = 10;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    gfx::Point start_;
    double startTime_ = 0;
    int down_ = 0;
    bool started_ = false;
    unsigned allowed_ = 0;
};

} // namespace ui
