#pragma once
// A transition: while it runs, the layer's subtree is drawn as a blend of
// two pictures, "from" (the subtree as last committed when the transition
// was added) and "to" (the live subtree, so changes made after the add, even
// in the start callback, show). A duration of 0 means 0.25 s; the timing is
// linear unless a timing function is set.
#include "platform/layer/Animation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layer {

// In the order of the page-change effect numbers 0–9.
enum class TransitionType {
    Fade, Push, Reveal, MoveIn, Cube, SuckEffect, OglFlip, RippleEffect, PageCurl, PageUnCurl,
};
// None behaves as FromLeft for the directional types.
enum class TransitionSubtype { None, FromRight, FromLeft, FromTop, FromBottom };

class Transition : public Animation {
public:
    static std::shared_ptr<Transition> make(TransitionType type = TransitionType::Fade,
                                            TransitionSubtype subtype = TransitionSubtype::None) {
        auto t = std::make_shared<Transition>();
        t->type = type;
        t->subtype = subtype;
        return t;
    }

    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::None;

    // "fade", "push", "reveal", "moveIn", "cube", "suckEffect", "oglFlip",
    // "rippleEffect", "pageCurl", "pageUnCurl"; exact names.
    static std::optional<TransitionType> typeNamed(std::string_view name);
    static std::string_view nameOf(TransitionType type);
    // "fromRight", "fromLeft", "fromTop", "fromBottom"; "" is None.
    static std::optional<TransitionSubtype> subtypeNamed(std::string_view name);
    static std::string_view nameOf(TransitionSubtype subtype);

    std::shared_ptr<Animation> copy() const override {
        return std::make_shared<Transition>(*this);
    }
    // Transitions change no property.
    void apply(LayerState&, const Sample&) const override {}
};

// A water ripple over a picture: rings spread from `centre`, their leading
// ring at radius `front`; behind it the water rises and falls with
// `wavelength` between crests, its height dying out over `trail`. Each point
// shows the picture moved along its radius by the height there (in points,
// at most `amplitude`).
struct Ripple {
    gfx::Point centre;
    float front = 0;
    float wavelength = 1;
    float amplitude = 0;
    float trail = 1;

    // The move at `distance` from the centre: 0 outside the band
    // [front − trail, front], and at the front itself.
    double shift(double distance) const;
    // The band's radii, where the move can be other than 0.
    double inner() const { return std::max(0.0, double(front) - double(trail)); }
    double outer() const { return std::max(0.0, double(front)); }
};

// One picture placed for a transition frame. Coordinates are the layer's
// bounds space with (0, 0) at the bounds' top-left corner; both pictures
// cover (0, 0)–(w, h) there before `transform`.
struct TransitionPart {
    enum class Picture { From, To };
    Picture picture = Picture::From;
    // Maps the picture into the bounds space; may carry perspective (m34)
    // for cube and oglFlip.
    gfx::Transform3D transform;
    float opacity = 1;
    // Polygon in picture coordinates that limits what is drawn; empty means
    // the whole picture.
    std::vector<gfx::Point> clip;
    // The back of a folded page (page curl): drawn with a light tint.
    bool backFace = false;
    // A ripple that moves the picture's points before it is placed.
    std::optional<Ripple> ripple;
};

// What to draw for a layer while a transition runs on it.
struct TransitionFrame {
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::None;
    double progress = 0;    // 0…1, after the timing function
    std::string key;
    // The subtree as last committed before the add; null for a layer never
    // committed (an empty picture).
    std::shared_ptr<const LayerSnapshot> from;

    // The parts to draw in order for bounds of this size, so that at
    // progress 0 the picture is "from" and at 1 it is "to":
    //   fade: from at 1 − p, then to at p;
    //   rippleEffect: as fade, both pictures under one ripple whose rings
    //         spread from the centre past the corners, strongest halfway
    //         and still at both ends;
    //   push: both slide, the new one entering from the subtype's side;
    //   reveal: to stays, from slides out towards the opposite side;
    //   moveIn: from stays, to slides in over it from the subtype's side;
    //   cube: two faces of a cube turning about its vertical (fromLeft,
    //         fromRight) or horizontal axis, in perspective;
    //   oglFlip: the layer turns over about its centre axis, from in the
    //         first half and to in the second, in perspective;
    //   pageCurl: to below; from folded along a line that sweeps from one
    //         corner (fromRight bottom-right, fromLeft top-left, fromTop
    //         top-right, fromBottom bottom-left) across the page, the
    //         folded part shown as its back; pageUnCurl runs the fold back
    //         with to on top;
    //   suckEffect: to below; from shrinking towards the bottom centre and
    //         fading.
    // Parts may reach outside the bounds; the renderer clips the transition
    // to the layer's bounds.
    std::vector<TransitionPart> parts(gfx::Size size) const;
};

} // namespace layer
