#pragma once
// The round sound button of a quiz question: its picture ("play.png" or
// "stop.png") drawn over the whole button, and over it a ring that fills
// clockwise from the top with the share of the sound already played.
//
// The ring lies in the largest square centred in the button: its outer
// circle is that square, its inner circle the square inset by 3 points. It
// is painted as a radial gradient (ring colour, a colour 0.5 lighter in
// every channel, ring colour) between the radii (side − 6) / 2 and side / 2,
// clipped to the sector between the radii side / 2 − 1 and side / 2 − 9
// that starts at the top and sweeps `progress` × 360°; both circles are
// outlined 1 point wide in the ring colour under the same clip.
//
// The button keeps no cached picture: each draw works the circles out anew.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Animation.h"
#include "platform/ui/Button.h"

namespace gfx { class Context; }
namespace ui { class ImageView; }

class AudioButton : public ui::Button, public layer::AnimationDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit AudioButton(const gfx::Rect& frame);

public:
    // Clear, not opaque, green ring (0.1, 1.0, 0.1, 1.0), progress 0,
    // picture "play.png".
    static base::Strong<AudioButton> initWithFrame(const gfx::Rect& frame);

    // Ring colour, each 0 to 1.
    float r = 0.1f;
    float g = 1.0f;
    float b = 0.1f;
    float a = 1.0f;
    // Share of the ring drawn, 0 to 1.
    float progress = 0;
    // The two circles of the ring, as the last draw worked them out.
    gfx::Rect outerCircleRect;
    gfx::Rect innerCircleRect;
    // The picture under the ring.
    gfx::ImagePtr image;
    // The spinning picture, made by the first startSpin.
    base::Strong<ui::ImageView> loadingView;

    // Stores the value and redraws.
    void setProgress(float value);
    // Stores the ring colour and redraws.
    void setColour(float red, float green, float blue, float alpha);
    // Sets the picture without redrawing (the owner asks for that).
    using ui::Button::setImage;
    void setImage(gfx::ImagePtr picture) { image = std::move(picture); }

    // The loading spinner: "loading" turning once every 2 seconds, the
    // ring hidden, until stopSpin.
    void startSpin();
    void stopSpin();

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    // The square the ring lies in, for a button of that size: side, x0, y0.
    struct RingSquare {
        int side = 0;
        int x0 = 0;
        int y0 = 0;
    };
    static RingSquare ringSquare(gfx::Size size);

    void animationDidStop(const layer::Animation& animation, bool finished) override;
};
