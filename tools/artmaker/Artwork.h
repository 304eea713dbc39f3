#pragma once
// The framework's own pictures (the control panels' buttons and the
// navigation views' backgrounds, frames and close buttons): what each one shows, the size its layout
// needs and how it is drawn. The control panels load them by name from the
// resources root ("home.png"; "home@2x.png" on a scale-2 screen), so each is
// written at scale 1 and at scale 2.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>
#include <string_view>
#include <vector>

namespace artmaker {

// What a picture shows.
enum class Glyph {
    Dots,        // a 3 × 3 grid of dots: the thumbnails button
    House,       // the home page
    ArrowRight,  // next page
    ArrowLeft,   // previous page
    Cross,       // close the book
    SpeakerOn,   // a speaker with sound waves: background music playing
    SpeakerOff,  // a speaker with a small cross: background music off
    Magnifier,   // page search
    Band,        // a dark see-through band with a lit top edge: a navigation view's background
    Card,        // a light card with a rounded border: the frame of a thumbnail
    Chevron,     // a downward chevron on a rounded tab: close a navigation view
};

// How a picture is laid out: a square button with its glyph on a plate, or a
// piece of a navigation view drawn to the picture's whole size.
enum class Shape {
    Button,
    Backdrop,
};

struct Picture {
    std::string name;        // file name in the resources root, "ops.png"
    gfx::Size size;          // points
    Glyph glyph;
    // The pressed (or, for the music button, the "on") look: a lit
    // background, so that it reads as a different state at a glance.
    bool highlighted = false;
    // The normal form this one is the highlighted form of ("" for a normal
    // form).
    std::string normalName;
    Shape shape = Shape::Button;
};

class Artwork {
public:
    // Every picture, normal forms before their highlighted forms.
    static const std::vector<Picture>& pictures();
    // The picture of that file name; null when there is none.
    static const Picture* find(std::string_view name);

    // "home.png" for scale 1, "home@2x.png" for scale 2.
    static std::string fileName(const Picture& picture, int scale);

    // The picture drawn at scale 1 or 2 (pixel size = points × scale).
    static gfx::ImagePtr draw(const Picture& picture, int scale);
};

} // namespace artmaker
