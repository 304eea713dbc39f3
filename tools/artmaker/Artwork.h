#pragma once
// The framework's own pictures (the control panels' buttons, bars and
// popup backgrounds, the page slider's parts, the share form's pieces and the
// navigation views' backgrounds, frames and close buttons, the page dots of
// the picture components): what each one
// shows, the size its layout needs and how it is drawn. The control panels load them by name from the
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
    Return,      // an arrow that turns back: the page read before
    List,        // three bulleted lines: the table of contents
    Bookmark,    // a bookmark ribbon, outlined: the page is not bookmarked
    Bookmarked,  // a bookmark ribbon, filled: the page is bookmarked
    BookmarkAdd, // an outlined ribbon with a plus: bookmark this page
    Shelf,       // books on a shelf: back to the shelf (close the book)
    Share,       // an arrow rising out of a tray: share the page
    Bubble,      // a speech bubble: post a message about the page
    Send,        // a paper dart: publish the message
    Person,      // a head and shoulders: the sign-in state
    SignIn,      // an arrow entering a door: sign in
    TopBar,      // a dark bar with a lit line along its bottom edge
    BottomBar,   // a dark bar with a lit line along its top edge
    TitleStrip,  // a dark see-through band with lit top and bottom lines: the mini view's title strip
    PanelLeftEdge,   // a dark popup with a lit border strip on its left edge
    PanelRightEdge,  // a dark popup with a lit border strip on its right edge
    Header,      // a popup's header strip, lit along its bottom
    Track,       // a thin light rail with round ends: the page slider's track
    Knob,        // a round knob: the page slider's thumb
    Form,        // a dark rounded sheet with a lit border: the share form
    Field,       // a light rounded field: behind the share form's text
    PageDot,     // a small round dot: grey-white and see-through, or (lit) solid white with a soft dark edge
    Exercise,    // an exercise's picture (line-matching dots, the colouring board): see ExerciseArtwork
    Gallery,     // the photo gallery's close and share buttons and sound icon: see GalleryArtwork
    Media,       // a media object's picture (play symbol, control bar, film cover, camera): see MediaArtwork
    Quiz,        // a quiz's or a jigsaw puzzle's picture (select buttons, sound button, puzzle screen): see QuizArtwork
};

// How a picture is laid out: a square button with its glyph on a plate, a
// piece of a view drawn to the picture's whole size, a button whose plate is
// the whole (oblong) picture with the glyph in its middle, or a bare glyph
// filling the picture (a small mark).
enum class Shape {
    Button,
    Backdrop,
    Pill,
    Mark,
};

// How the views stretch a picture: along x, along y, and the caps (points)
// that keep their drawing. Between the caps the picture is flat along each
// stretched direction, so stretching only repeats its middle and the edges
// and corners stay as drawn.
struct Stretch {
    bool horizontal = false;
    bool vertical = false;
    gfx::EdgeInsets caps;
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
    Stretch stretch = {};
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
