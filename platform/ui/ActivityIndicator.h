/*
 * Holds the style, colour and two flags behind a view that paints its own spokes and leaves the
 * turning to its layer. Callers get one from create, stopped and hidden, and startAnimating both
 * shows it and adds the spin. The running flag follows those start and stop calls, not the state
 * of the layer's animation.
 */
#pragma once
// A spinning indicator. Styles: whiteLarge 0 (37 × 37), white 1 and gray 2
// (20 × 20); it takes the size of its style. Hidden while stopped unless
// hidesWhenStopped is turned off.
#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicator : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

public:
    static base::Strong<ActivityIndicator> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White) {
        return base::make<ActivityIndicator>(style);
    }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    gfx::Color color() const { return color_; }
    void setColor(gfx::Color color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    static gfx::Size sizeForStyle(ActivityIndicatorStyle style);
    // The offered size is ignored, since the style alone fixes the size.
    gfx::Size sizeThatFits(gfx::Size) const override { return sizeForStyle(style_); }
    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    // Start and stop must share this key, because removal finds the endless spin by it.
    static constexpr const char* kSpinKey = "activitySpin";

private:
    ActivityIndicatorStyle style_;
    gfx::Color color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

} // namespace ui
