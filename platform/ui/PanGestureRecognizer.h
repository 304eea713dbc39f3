#pragma once
// Continuous pan: begins once the touches' centroid has moved 10 points
// from where it started. Translation and velocity are in a view's space.
#include "platform/ui/GestureRecognizer.h"

#include <deque>

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PanGestureRecognizer() = default;

public:
    static base::Strong<PanGestureRecognizer> create(const base::Weak<base::Object>& target, Action action);
    static base::Strong<PanGestureRecognizer> create(const base::Weak<base::Object>& target,
                                                     std::function<void()> action);

    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1 << 30;

    static constexpr float kHysteresis = 10;

    // Movement of the centroid since the start, in the view's space (null:
    // window coordinates).
    gfx::Point translation(const View* view) const;
    void setTranslation(gfx::Point translation, const View* view);
    // Points per second, from the most recent movement.
    gfx::Point velocity(const View* view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    // Asked once the first 10 points of movement are made (dx, dy in window
    // coordinates); NO fails the pan. The scroll view's pan refuses a drag
    // along an axis it cannot scroll.
    virtual bool shouldBeginForMovement(float /*dx*/, float /*dy*/) { return true; }

private:
    gfx::Point vectorInView(gfx::Point v, const View* view) const;
    void sample();

    gfx::Point start_;        // window coordinates
    gfx::Point offset_;       // subtracted from the raw movement (setTranslation)
    gfx::Point lastRaw_;      // raw movement at the last sample
    bool started_ = false;
    int down_ = 0;
    struct Sample {
        double t;
        gfx::Point p;
    };
    std::deque<Sample> samples_;
};

} // namespace ui
