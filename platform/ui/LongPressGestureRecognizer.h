#pragma once
// Continuous long press: the touches stay within 10 points for 0.5 s; it
// then follows their movement until they lift.
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LongPressGestureRecognizer() = default;

public:
    static base::Strong<LongPressGestureRecognizer> create(const base::Weak<base::Object>& target,
                                                           std::function<void()> action);

    double minimumPressDuration = 0.5;
    float allowableMovement = 10;
    int numberOfTouchesRequired = 1;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int down_ = 0;
};

} // namespace ui
