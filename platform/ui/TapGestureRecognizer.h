#pragma once
// Discrete tap: every touch lifts within 10 points of where it began, each
// press lasts at most 0.75 s, and the next tap of a multi-tap begins within
// 0.35 s of the last lift. More touches than required make it fail.
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TapGestureRecognizer() = default;

public:
    static base::Strong<TapGestureRecognizer> create(const base::Weak<base::Object>& target,
                                                     std::function<void()> action);
    static base::Strong<TapGestureRecognizer> create(const base::Weak<base::Object>& target, Action action);

    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;

    static constexpr float kSlop = 10;
    static constexpr double kMaxPress = 0.75;
    static constexpr double kMaxGap = 0.35;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;
    bool waitsForMoreTouches() const override { return taps_ > 0 && taps_ < numberOfTapsRequired; }
    bool isSingleTap() const override { return numberOfTapsRequired == 1 && numberOfTouchesRequired == 1; }
    bool isTap() const override { return true; }

private:
    void cancelTimers();
    int taps_ = 0;
    int down_ = 0;        // fingers down in the current tap
    int maxDown_ = 0;     // most fingers down at once in the current tap
};

} // namespace ui
