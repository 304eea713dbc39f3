/*
 * Draws the pictures of the quiz and the jigsaw puzzle from code, with one table as the source for
 * names, sizes and variants. addQuizPictures turns the table's rows into catalogue entries;
 * drawQuizPicture later finds a row again by its name, makes a bitmap and lets drawKind choose the
 * drawing function. Coordinates are in points with y growing downwards, and the scale goes to the
 * bitmap context, so the drawing code is the same at both scales. The helpers share the context's
 * colours, line width and caps and mostly leave them changed, so a drawing function sets what it
 * needs just before it draws.
 */
#include "tools/artmaker/QuizArtwork.h"

#include "platform/gfx/BitmapContext.h"
#include "tools/artmaker/Drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace artmaker {

// The pictures' own names, apart from the other sets' (their sources are
// compiled together).
namespace quizart {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- sizes the quiz's and the puzzle's layouts give their pictures ----
constexpr gfx::Size kBreakLine{810, 4};
// Several drawing functions below use fixed coordinates that fit these sizes (22 × 22 here, 150 ×
// 150 for the start button), so a changed size needs its drawing changed too.
constexpr gfx::Size kSelect{22, 22};
constexpr gfx::Size kArrow{29, 28};
constexpr gfx::Size kSound{50, 50};
constexpr gfx::Size kLoading{44, 44};
constexpr gfx::Size kScreen{1024, 768};
constexpr gfx::Size kSideButton{112, 46};
constexpr gfx::Size kStart{150, 150};
// The two line lengths equal the board's width and height in kBoard, 597 and 441, and should
// change with it.
constexpr gfx::Size kLineH{597, 2};
constexpr gfx::Size kLineV{2, 441};
constexpr gfx::Size kPopup{444, 217};
constexpr gfx::Size kFinishPopup{457, 325};
constexpr gfx::Size kPopupButton{151, 45};

// The board of the puzzle screen and its left-hand plates (x 49, 106 × 45 at
// y 190, 353 and 482), as the screen lays its views over the background.
constexpr gfx::Rect kBoard{213, 123, 597, 441};
constexpr float kPlateX = 49;
constexpr gfx::Size kPlate{106, 45};
constexpr float kPlateTops[] = {190, 353, 482};
// The tray is the bottom 136 points of the screen, so it starts at y 632.
constexpr float kTrayTop = 768 - 136;

// ---- colours ----
constexpr gfx::Color kOrange{0.96f, 0.55f, 0.10f, 1};
constexpr gfx::Color kDarkOrange{0.78f, 0.38f, 0.04f, 1};
constexpr gfx::Color kRight{0.16f, 0.68f, 0.27f, 1};
constexpr gfx::Color kWrong{0.86f, 0.18f, 0.16f, 1};
constexpr gfx::Color kChosen{0.16f, 0.50f, 0.93f, 1};
constexpr gfx::Color kRim{0.55f, 0.57f, 0.60f, 1};
constexpr gfx::Color kWhite{1, 1, 1, 1};
constexpr gfx::Color kDisc{0.12f, 0.13f, 0.16f, 0.85f};
constexpr gfx::Color kWood{0.55f, 0.36f, 0.20f, 1};
constexpr gfx::Color kDarkWood{0.32f, 0.20f, 0.10f, 1};
constexpr gfx::Color kFelt{0.16f, 0.33f, 0.25f, 1};
constexpr gfx::Color kPanel{0.20f, 0.24f, 0.32f, 0.96f};

// Multiplies the colour channels by k, capped at 1, and keeps alpha. The cap can shift the hue:
// kOrange at 1.25 has red 1.2 cut to 1, while green rises in full to 0.69.
gfx::Color shade(const gfx::Color& c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}

// Selects the drawing in drawKind, whose switch has no default: a new value without a case there
// would leave its picture blank. Most pressed forms share the Kind of their normal form and differ
// by the pressed flag; the select button's pressed form has its own.
enum class Kind {
    BreakLine,
    SelectNormal,
    SelectPressed,
    SelectChosen,
    SelectRight,
    SelectWrong,
    Previous,
    Next,
    Play,
    Stop,
    Loading,
    PuzzleBackground,
    Grid23,
    Grid34,
    Grid46,
    Star,
    Start,
    LineH,
    LineV,
    Popup,
    FinishPopup,
    Ok,
    Cancel,
};

struct QuizPicture {
    const char* name;
    gfx::Size size;
    Kind kind;
    bool pressed;
    const char* normal;  // the normal form of a pressed one, else ""
};

// The name is the key between catalogue and drawing and is compared exactly. A pressed row names
// its normal form in the last column, and that name must be spelled as in the normal form's own
// row.
const QuizPicture kPictures[] = {
    {"quiz_breakline.png", kBreakLine, Kind::BreakLine, false, ""},
    {"quiz_sel_btn_n.png", kSelect, Kind::SelectNormal, false, ""},
    {"quiz_sel_btn_h.png", kSelect, Kind::SelectPressed, true, "quiz_sel_btn_n.png"},
    {"quiz_sel_btn_ns.png", kSelect, Kind::SelectChosen, false, ""},
    {"quiz_sel_btn_s.png", kSelect, Kind::SelectRight, false, ""},
    {"quiz_sel_btn_w.png", kSelect, Kind::SelectWrong, false, ""},
    {"quiz_pre.png", kArrow, Kind::Previous, false, ""},
    {"quiz_next.png", kArrow, Kind::Next, false, ""},
    {"play.png", kSound, Kind::Play, false, ""},
    {"stop.png", kSound, Kind::Stop, false, ""},
    {"loading.png", kLoading, Kind::Loading, false, ""},
    {"puzzle-background.png", kScreen, Kind::PuzzleBackground, false, ""},
    {"puzzle-2-3.png", kSideButton, Kind::Grid23, false, ""},
    {"puzzle-2-3-pressed.png", kSideButton, Kind::Grid23, true, "puzzle-2-3.png"},
    {"puzzle-3-4.png", kSideButton, Kind::Grid34, false, ""},
    {"puzzle-3-4-pressed.png", kSideButton, Kind::Grid34, true, "puzzle-3-4.png"},
    {"puzzle-4-6.png", kSideButton, Kind::Grid46, false, ""},
    {"puzzle-4-6-pressed.png", kSideButton, Kind::Grid46, true, "puzzle-4-6.png"},
    {"puzzle-star.png", kSideButton, Kind::Star, false, ""},
    {"puzzle-star-pressed.png", kSideButton, Kind::Star, true, "puzzle-star.png"},
    {"puzzle-start.png", kStart, Kind::Start, false, ""},
    {"puzzle-start-pressed.png", kStart, Kind::Start, true, "puzzle-start.png"},
    {"puzzle-lineh.png", kLineH, Kind::LineH, false, ""},
    {"puzzle-linev.png", kLineV, Kind::LineV, false, ""},
    {"puzzle-popup.png", kPopup, Kind::Popup, false, ""},
    {"puzzle-finish-popup.png", kFinishPopup, Kind::FinishPopup, false, ""},
    {"puzzle-ok.png", kPopupButton, Kind::Ok, false, ""},
    {"puzzle-ok-pressed.png", kPopupButton, Kind::Ok, true, "puzzle-ok.png"},
    {"puzzle-cancel.png", kPopupButton, Kind::Cancel, false, ""},
    {"puzzle-cencel-pressed.png", kPopupButton, Kind::Cancel, true, "puzzle-cancel.png"},
};

// A linear search that returns a pointer into the static table, so it stays valid and is not to be
// freed; null when the name is not in this set.
const QuizPicture* quizPicture(std::string_view name) {
    for (const auto& p : kPictures)
        if (name == p.name) return &p;
    return nullptr;
}

void fillRounded(gfx::Context& ctx, const gfx::Rect& r, float radius, const gfx::Color& c) {
    ctx.setFillColor(c);
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
    ctx.fillPath();
}

void strokeRounded(gfx::Context& ctx, const gfx::Rect& r, float radius, const gfx::Color& c, float width) {
    ctx.setStrokeColor(c);
    ctx.setLineWidth(width);
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
    ctx.strokePath();
}

// A rounded plate lit from above: a vertical gradient from a lighter to a
// darker form of the colour, with a light rim.
void drawPlate(gfx::Context& ctx, const gfx::Rect& r, float radius, const gfx::Color& c) {
    // The save and restore confine the clip to the gradient; otherwise the rim and whatever is
    // drawn later would be cut to this plate.
    ctx.save();
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
    ctx.clip();
    ctx.drawLinearGradient({{0, shade(c, 1.25f)}, {1, shade(c, 0.8f)}}, {0, r.minY()}, {0, r.maxY()});
    ctx.restore();
    // The inset is half the line width, so the rim's outer edge lies on the plate's edge. This
    // runs after the restore and therefore leaves the stroke colour at 45% white and the width at
    // 1.5: callers that stroke afterwards must set their own.
    strokeRounded(ctx, r.inset(0.75f, 0.75f), radius, {1, 1, 1, 0.45f}, 1.5f);
}

// Strokes with the caller's colour, width and caps, and s scales the mark about (x, y). At (11,
// 11) with s 14 it runs from (6.1, 11) down to (9.6, 14.5) and up to (16.3, 7.1).
void checkMark(gfx::Context& ctx, float x, float y, float s) {
    ctx.beginPath();
    ctx.moveTo(x - 0.35f * s, y);
    ctx.lineTo(x - 0.1f * s, y + 0.25f * s);
    ctx.lineTo(x + 0.38f * s, y - 0.28f * s);
    ctx.strokePath();
}

void crossMark(gfx::Context& ctx, float x, float y, float s) {
    strokeLine(ctx, x - 0.28f * s, y - 0.28f * s, x + 0.28f * s, y + 0.28f * s);
    strokeLine(ctx, x + 0.28f * s, y - 0.28f * s, x - 0.28f * s, y + 0.28f * s);
}

void star(gfx::Context& ctx, float cx, float cy, float outer, float inner) {
    ctx.beginPath();
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The first is at
    // -90 degrees, so one tip points straight up.
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 ? inner : outer;
        const float angle = -kPi / 2 + float(i) * kPi / 5;
        const float x = cx + radius * std::cos(angle);
        const float y = cy + radius * std::sin(angle);
        if (i == 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
    }
    ctx.closePath();
    ctx.fillPath();
}

void clockFace(gfx::Context& ctx, float cx, float cy, float r) {
    // The width grows with the radius (2.9 points at radius 16), and half of it lies outside r.
    // The hands point up and right, showing three o'clock. The colour is the caller's.
    ctx.setLineWidth(r * 0.18f);
    ctx.beginPath();
    ctx.addEllipse({cx - r, cy - r, 2 * r, 2 * r});
    ctx.strokePath();
    strokeLine(ctx, cx, cy, cx, cy - r * 0.62f);
    strokeLine(ctx, cx, cy, cx + r * 0.45f, cy);
}

// (x, y) is the top of the pole, which goes down by s; the pennant reaches 0.75 s to the right.
// The pole takes the stroke colour and the pennant the fill colour, so the caller sets both.
void flag(gfx::Context& ctx, float x, float y, float s) {
    ctx.setLineWidth(s * 0.1f);
    strokeLine(ctx, x, y, x, y + s);
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(x + 0.75f * s, y + 0.2f * s);
    ctx.lineTo(x, y + 0.45f * s);
    ctx.closePath();
    ctx.fillPath();
}

// ---- the quiz ----

void drawSelect(gfx::Context& ctx, Kind kind) {
    // The 2-point rim reaches one point beyond the disc, which leaves half a point free on each
    // side of the 22-point picture.
    const gfx::Rect disc{1.5f, 1.5f, 19, 19};
    gfx::Color face = kWhite;
    gfx::Color rim = kRim;
    // The first switch picks the colours of face and rim, the second adds the mark on top. The
    // normal button takes the defaults in both: a white face, a grey rim and no mark.
    switch (kind) {
    case Kind::SelectPressed: face = {0.80f, 0.88f, 1, 1}; rim = kChosen; break;
    case Kind::SelectChosen: rim = kChosen; break;
    case Kind::SelectRight: face = kRight; rim = shade(kRight, 0.7f); break;
    case Kind::SelectWrong: face = kWrong; rim = shade(kWrong, 0.7f); break;
    default: break;
    }
    ctx.setFillColor(face);
    ctx.fillEllipse(disc);
    ctx.setStrokeColor(rim);
    ctx.setLineWidth(2);
    ctx.beginPath();
    ctx.addEllipse(disc);
    ctx.strokePath();
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    // The rim has changed the stroke colour, so white is set again for the check and the cross.
    ctx.setStrokeColor(kWhite);
    ctx.setLineWidth(2.5f);
    switch (kind) {
    case Kind::SelectChosen:
        ctx.setFillColor(kChosen);
        ctx.fillEllipse({6, 6, 10, 10});
        break;
    case Kind::SelectRight: checkMark(ctx, 11, 11, 14); break;
    case Kind::SelectWrong: crossMark(ctx, 11, 11, 14); break;
    default: break;
    }
}

void drawArrow(gfx::Context& ctx, bool next) {
    // An orange round plate with a white chevron, pointing back or on.
    drawPlate(ctx, {1, 0.5f, 27, 27}, 13.5f, kOrange);
    ctx.setStrokeColor(kWhite);
    ctx.setLineWidth(3);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    // Mirrors the chevron about x 14.5: its tip is at 18.5 for the next arrow and at 10.5 for the
    // previous one.
    const float dir = next ? 1.0f : -1.0f;
    ctx.beginPath();
    ctx.moveTo(14.5f - 3 * dir, 7);
    ctx.lineTo(14.5f + 4 * dir, 14);
    ctx.lineTo(14.5f - 3 * dir, 21);
    ctx.strokePath();
}

void drawSound(gfx::Context& ctx, bool playing) {
    ctx.setFillColor(kDisc);
    // The disc is smaller than the picture and centred at (25, 25), leaving an 11-point margin all
    // round.
    ctx.fillEllipse({11, 11, 28, 28});
    ctx.setFillColor(kWhite);
    // True gives the stop picture, a square centred on the disc; false gives the play triangle.
    if (playing) {
        ctx.fillRect({19.5f, 19.5f, 11, 11});
        return;
    }
    ctx.beginPath();
    ctx.moveTo(20.5f, 17);
    ctx.lineTo(32.5f, 25);
    ctx.lineTo(20.5f, 33);
    ctx.closePath();
    ctx.fillPath();
}

void drawLoading(gfx::Context& ctx) {
    // Twelve spokes, fading round the circle, so a turn reads as motion.
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineWidth(4);
    for (int i = 0; i < 12; ++i) {
        const float angle = -kPi / 2 + float(i) * kPi / 6;
        const float c = std::cos(angle), s = std::sin(angle);
        // Opacity falls clockwise from 1 at the top spoke to about 0.31 at the twelfth.
        ctx.setStrokeColor({1, 1, 1, 0.25f + 0.75f * float(12 - i) / 12});
        // Spokes run from radius 10 to 19; the round caps add 2 points, which still fits the 22
        // available.
        strokeLine(ctx, 22 + 10 * c, 22 + 10 * s, 22 + 19 * c, 22 + 19 * s);
    }
}

// ---- the puzzle ----

void drawPuzzleBackground(gfx::Context& ctx) {
    // A wooden table, a green felt board in a wooden frame, the three time
    // plates on the left and the tray along the bottom.
    ctx.drawLinearGradient({{0, shade(kWood, 1.15f)}, {1, kWood}}, {0, 0}, {0, kScreen.height});
    ctx.setStrokeColor({0, 0, 0, 0.06f});
    ctx.setLineWidth(2);
    // Faint slanted wood grain: 27 lines from y 14 to y 612, each dropping 6 points, so none
    // reaches the tray at 632.
    for (float y = 14; y < kTrayTop; y += 23) strokeLine(ctx, 0, y, kScreen.width, y + 6);

    const gfx::Rect frame = kBoard.inset(-14, -14);
    // The frame is a full plate 14 points larger than the board on each side; the felt is painted
    // over its middle, so it has to come second.
    drawPlate(ctx, frame, 10, kDarkWood);
    ctx.setFillColor(kFelt);
    ctx.fillRect(kBoard);
    ctx.setStrokeColor({0, 0, 0, 0.35f});
    ctx.setLineWidth(2);
    // With a width of 2 and an outset of 1, the dark line lies just outside the board and does not
    // cover the felt.
    ctx.strokeRect(kBoard.inset(-1, -1));

    ctx.setFillColor(kWhite);
    ctx.setStrokeColor(kWhite);
    for (std::size_t i = 0; i < std::size(kPlateTops); ++i) {
        const gfx::Rect plate{kPlateX, kPlateTops[i], kPlate.width, kPlate.height};
        // The wood extends 4 points past the area given by kPlate, so a rim shows round a view
        // laid there.
        drawPlate(ctx, plate.inset(-4, -4), 12, kDarkWood);
        // What the plate shows, drawn above it: the clock, the finish flag,
        // the best-time star.
        const float cx = plate.midX();
        // The icon centres end up at y 162, 325 and 454, and the icons stay clear of the plate
        // below them.
        const float cy = plate.minY() - 28;
        ctx.setFillColor(kWhite);
        // Needed in each round, because drawPlate has just left its translucent rim colour as the
        // stroke colour.
        ctx.setStrokeColor(kWhite);
        if (i == 0) clockFace(ctx, cx, cy, 16);
        else if (i == 1) flag(ctx, cx - 10, cy - 16, 32);
        else {
            ctx.setFillColor({1, 0.84f, 0.2f, 1});
            star(ctx, cx, cy, 18, 8);
        }
    }

    ctx.setFillColor({0, 0, 0, 0.35f});
    // Translucent black, so the wood gradient still shows through the tray; a thin light edge
    // follows on top.
    ctx.fillRect({0, kTrayTop, kScreen.width, kScreen.height - kTrayTop});
    ctx.setFillColor({1, 1, 1, 0.25f});
    ctx.fillRect({0, kTrayTop, kScreen.width, 2});
}

void drawGridButton(gfx::Context& ctx, gfx::Size size, int rows, int columns, bool pressed) {
    const gfx::Rect r{2, 2, size.width - 4, size.height - 4};
    // A radius of half the height makes the ends fully round.
    drawPlate(ctx, r, r.size.height / 2, pressed ? kDarkOrange : kOrange);
    // The grid of the game: rows × columns white cells in a 52 × 30 box.
    const gfx::Rect box{size.width / 2 - 26, size.height / 2 - 15, 52, 30};
    const float gap = 2;
    // The gaps are taken off first and the rest is divided evenly. For 2 × 3 a cell is (52 - 4) /
    // 3 = 16 wide and (30 - 2) / 2 = 14 high; for 4 × 6 it is 7 by 6.
    const float w = (box.size.width - gap * float(columns - 1)) / float(columns);
    const float h = (box.size.height - gap * float(rows - 1)) / float(rows);
    ctx.setFillColor(pressed ? gfx::Color{1, 1, 1, 0.75f} : kWhite);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            ctx.fillRect({box.origin.x + float(col) * (w + gap), box.origin.y + float(row) * (h + gap), w, h});
}

void drawStarButton(gfx::Context& ctx, gfx::Size size, bool pressed) {
    const gfx::Rect r{2, 2, size.width - 4, size.height - 4};
    drawPlate(ctx, r, r.size.height / 2, pressed ? kDarkOrange : kOrange);
    ctx.setFillColor(pressed ? gfx::Color{1, 0.84f, 0.2f, 1} : kWhite);
    // The star reaches 17 points above its centre but under 14 below it, so it is set one point
    // lower to look centred.
    star(ctx, size.width / 2, size.height / 2 + 1, 17, 7.5f);
}

void drawStartButton(gfx::Context& ctx, bool pressed) {
    const gfx::Color green = pressed ? shade(kRight, 0.75f) : kRight;
    const gfx::Rect disc{6, 6, 138, 138};
    ctx.save();
    ctx.beginPath();
    ctx.addEllipse(disc);
    ctx.clip();
    // The highlight begins up and left of the middle. The outer radius of 80 exceeds the disc's
    // 69, so the clip, not the gradient, forms the edge.
    ctx.drawRadialGradient({{0, shade(green, 1.35f)}, {1, shade(green, 0.8f)}}, {62, 52}, 0, {75, 75}, 80);
    ctx.restore();
    ctx.setStrokeColor({1, 1, 1, 0.8f});
    ctx.setLineWidth(5);
    ctx.beginPath();
    // Inset by half the line width, so the white ring stays inside the disc.
    ctx.addEllipse(disc.inset(2.5f, 2.5f));
    ctx.strokePath();
    ctx.setFillColor(kWhite);
    ctx.beginPath();
    ctx.moveTo(58, 42);
    ctx.lineTo(108, 75);
    ctx.lineTo(58, 108);
    ctx.closePath();
    ctx.fillPath();
}

// Serves both directions: the picture's size alone makes the line horizontal or vertical.
void drawGridLine(gfx::Context& ctx, gfx::Size size) {
    ctx.setFillColor({1, 1, 1, 0.85f});
    ctx.fillRect({0, 0, size.width, size.height});
}

void drawPopup(gfx::Context& ctx, gfx::Size size, bool finish) {
    const gfx::Rect r{3, 3, size.width - 6, size.height - 6};
    fillRounded(ctx, r, 18, kPanel);
    strokeRounded(ctx, r.inset(1.5f, 1.5f), 17, {1, 1, 1, 0.6f}, 3);
    ctx.setFillColor(kWhite);
    ctx.setStrokeColor(kWhite);
    if (!finish) {
        // A question: a round mark above the OK and cancel buttons.
        ctx.setFillColor(kOrange);
        ctx.fillEllipse({size.width / 2 - 34, 28, 68, 68});
        ctx.setStrokeColor(kWhite);
        ctx.setLineWidth(8);
        ctx.setLineCap(gfx::LineCap::Round);
        ctx.beginPath();
        // The hook of the question mark. It ends at 60 degrees, 6 right of and 10.4 below its
        // centre, near y 62.4, where the stem below picks it up at y 63.
        ctx.arc(size.width / 2, 52, 12, -kPi, kPi / 3, true);
        ctx.strokePath();
        strokeLine(ctx, size.width / 2 + 6, 63, size.width / 2, 70);
        ctx.setFillColor(kWhite);
        ctx.fillEllipse({size.width / 2 - 5, 78, 10, 10});
        return;
    }
    // Finished: a golden star on the left, and a caption mark before each of
    // the two texts (the time at y 114, the best time at y 172, from x 228).
    ctx.setFillColor({1, 0.84f, 0.2f, 1});
    // The large star stays left of x 180, clear of the caption marks at x 207 and the texts from x
    // 228.
    star(ctx, 110, 150, 70, 30);
    ctx.setFillColor({1, 1, 1, 0.12f});
    // Faint boxes behind the texts. Their middles, 114 + 21.5 and 172 + 21.5, are the y values at
    // which the clock and the small star are centred.
    ctx.fillRect({228, 114, 171, 43});
    ctx.fillRect({228, 172, 171, 43});
    ctx.setFillColor(kWhite);
    ctx.setStrokeColor(kWhite);
    clockFace(ctx, 207, 135.5f, 12);
    ctx.setFillColor({1, 0.84f, 0.2f, 1});
    star(ctx, 207, 193.5f, 14, 6);
}

void drawPopupButton(gfx::Context& ctx, gfx::Size size, bool ok, bool pressed) {
    const gfx::Color base = ok ? kRight : kWrong;
    const gfx::Rect r{2, 2, size.width - 4, size.height - 4};
    // The plate is drawn before the stroke settings below, since it would overwrite the colour and
    // width of the mark.
    drawPlate(ctx, r, r.size.height / 2, pressed ? shade(base, 0.7f) : base);
    ctx.setStrokeColor(kWhite);
    ctx.setLineWidth(5);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    if (ok) checkMark(ctx, size.width / 2, size.height / 2, 30);
    else crossMark(ctx, size.width / 2, size.height / 2, 30);
}

void drawKind(gfx::Context& ctx, const QuizPicture& p) {
    switch (p.kind) {
    case Kind::BreakLine:
        // Flat along x: a grey rule with a light line under it.
        ctx.setFillColor({0.55f, 0.57f, 0.60f, 1});
        // Only the two middle rows of the 4-point height are painted; the outer two stay empty.
        ctx.fillRect({0, 1, p.size.width, 1});
        ctx.setFillColor({1, 1, 1, 0.8f});
        ctx.fillRect({0, 2, p.size.width, 1});
        break;
    case Kind::SelectNormal:
    case Kind::SelectPressed:
    case Kind::SelectChosen:
    case Kind::SelectRight:
    case Kind::SelectWrong: drawSelect(ctx, p.kind); break;
    case Kind::Previous: drawArrow(ctx, false); break;
    case Kind::Next: drawArrow(ctx, true); break;
    case Kind::Play: drawSound(ctx, false); break;
    case Kind::Stop: drawSound(ctx, true); break;
    case Kind::Loading: drawLoading(ctx); break;
    case Kind::PuzzleBackground: drawPuzzleBackground(ctx); break;
    // The two numbers are rows, then columns, so the picture named 2-3 shows two rows of three
    // cells.
    case Kind::Grid23: drawGridButton(ctx, p.size, 2, 3, p.pressed); break;
    case Kind::Grid34: drawGridButton(ctx, p.size, 3, 4, p.pressed); break;
    case Kind::Grid46: drawGridButton(ctx, p.size, 4, 6, p.pressed); break;
    case Kind::Star: drawStarButton(ctx, p.size, p.pressed); break;
    case Kind::Start: drawStartButton(ctx, p.pressed); break;
    case Kind::LineH:
    case Kind::LineV: drawGridLine(ctx, p.size); break;
    case Kind::Popup: drawPopup(ctx, p.size, false); break;
    case Kind::FinishPopup: drawPopup(ctx, p.size, true); break;
    case Kind::Ok: drawPopupButton(ctx, p.size, true, p.pressed); break;
    case Kind::Cancel: drawPopupButton(ctx, p.size, false, p.pressed); break;
    }
}

} // namespace quizart

// Appends in table order and keeps what is already in the list. Each entry carries the table's
// name, by which drawQuizPicture finds the row again.
void addQuizPictures(std::vector<Picture>& out) {
    for (const auto& p : quizart::kPictures) {
        Picture picture{p.name, p.size, Glyph::Quiz, p.pressed, p.normal, Shape::Backdrop};
        // The break line is stretched across the quiz and is flat along x.
        if (p.kind == quizart::Kind::BreakLine) picture.stretch.horizontal = true;
        out.push_back(picture);
    }
}

// Null means that the name belongs to another set, not that drawing failed. The bitmap takes its
// size from the catalogue entry while the drawing uses the table's, so the two must agree, as they
// do for entries made by addQuizPictures. A scale other than 2 is drawn as 1.
gfx::ImagePtr drawQuizPicture(const Picture& picture, int scale) {
    const quizart::QuizPicture* p = quizart::quizPicture(picture.name);
    if (!p) return nullptr;
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    drawKind(ctx, *p);
    return ctx.image();
}

} // namespace artmaker
