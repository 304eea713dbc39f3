#include "tools/artmaker/ExerciseArtwork.h"

#include "platform/gfx/BitmapContext.h"

#include <algorithm>
#include <string_view>

namespace artmaker {

// The pictures' own names, apart from the other sets' (their sources are
// compiled together).
namespace exerciseart {

// The board is 1024 × 768 design units; the painting surface lies on it at
// (195, 151), 648 × 488, and the pictures are drawn to that layout.
constexpr gfx::Size kBoard{1024, 768};
constexpr gfx::Rect kSurface{195, 151, 648, 488};

// Palette crayons are 95 × 28 (30 units of them outside the board), the
// eraser 93 × 79, the clean button 70 × 67, the save button 65 × 67, the
// line-matching dots 15 × 15.
constexpr gfx::Size kCrayon{95, 28};
constexpr gfx::Size kEraser{93, 79};
constexpr gfx::Size kClean{70, 67};
constexpr gfx::Size kSave{65, 67};
constexpr gfx::Size kDot{15, 15};

constexpr gfx::Color kWood{0.62f, 0.42f, 0.24f, 1};
constexpr gfx::Color kDarkWood{0.36f, 0.23f, 0.12f, 1};
constexpr gfx::Color kTray{0.30f, 0.21f, 0.13f, 0.88f};
constexpr gfx::Color kWhite{1, 1, 1, 1};

gfx::Color shade(const gfx::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

gfx::Color mix(const gfx::Color& a, const gfx::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The board behind everything: warm paper, lighter in the middle.
void drawBackground(gfx::Context& ctx) {
    ctx.drawLinearGradient({{0, {0.97f, 0.92f, 0.82f, 1}}, {1, {0.86f, 0.76f, 0.60f, 1}}}, {0, 0},
                           {0, kBoard.height});
    ctx.drawRadialGradient({{0, {1, 0.98f, 0.92f, 0.55f}}, {1, {1, 0.98f, 0.92f, 0}}},
                           {kBoard.width / 2, kBoard.height / 2}, 0, {kBoard.width / 2, kBoard.height / 2}, 520);
}

// The edit panel: a wooden frame round white paper under the painting
// surface, the two palette trays the crayons stand out of (the right one
// longer, for the eraser) and the shelf the clean and save buttons sit on.
// Everything else is clear, so the background shows.
void drawEditPanel(gfx::Context& ctx) {
    // Trays, half outside the board like the crayons; a chosen crayon slides
    // 20 units further in, still over its tray.
    ctx.setFillColor(kTray);
    ctx.beginPath();
    ctx.addRoundedRect({-16, 172, 104, 330}, 16);
    ctx.fillPath();
    ctx.beginPath();
    ctx.addRoundedRect({kBoard.width - 88, 172, 104, 460}, 16);
    ctx.fillPath();

    // The shelf along the bottom.
    ctx.save();
    ctx.beginPath();
    ctx.addRoundedRect({40, 672, kBoard.width - 80, 88}, 18);
    ctx.clip();
    ctx.drawLinearGradient({{0, kWood}, {1, kDarkWood}}, {0, 672}, {0, 760});
    ctx.restore();

    // The frame, with the paper inside it.
    const gfx::Rect frame{kSurface.origin.x - 24, kSurface.origin.y - 24, kSurface.size.width + 48,
                          kSurface.size.height + 48};
    ctx.save();
    ctx.beginPath();
    ctx.addRoundedRect(frame, 14);
    ctx.clip();
    ctx.drawLinearGradient({{0, mix(kWood, kWhite, 0.15f)}, {1, kDarkWood}}, frame.origin,
                           {frame.origin.x + frame.size.width, frame.origin.y + frame.size.height});
    ctx.restore();
    ctx.setFillColor(shade(kDarkWood, 0.8f));
    ctx.fillRect({kSurface.origin.x - 4, kSurface.origin.y - 4, kSurface.size.width + 8, kSurface.size.height + 8});
    ctx.setFillColor(kWhite);
    ctx.fillRect(kSurface);
}

// A crayon pointing right, drawn to the 95 × 28 button: a body in its
// colour with a paper band at each end, a sheen along the top, and a
// sharpened tip. The middle of the body is the plain colour.
void drawCrayon(gfx::Context& ctx, const gfx::Color& colour) {
    const gfx::Color edge = shade(colour, 0.6f).withAlpha(1);
    const gfx::Color band = mix(colour, gfx::Color{0.1f, 0.08f, 0.06f, 1}, 0.35f);

    // The tip: a cone narrowing to a rounded point.
    ctx.setFillColor(colour);
    ctx.beginPath();
    ctx.moveTo(70, 4);
    ctx.lineTo(88, 11);
    ctx.quadCurveTo(94, 14, 88, 17);
    ctx.lineTo(70, 24);
    ctx.closePath();
    ctx.fillPath();
    // The sharpened wood between body and tip.
    ctx.setFillColor(gfx::Color{0.93f, 0.80f, 0.60f, 1});
    ctx.beginPath();
    ctx.moveTo(70, 4);
    ctx.lineTo(80, 8);
    ctx.lineTo(80, 20);
    ctx.lineTo(70, 24);
    ctx.closePath();
    ctx.fillPath();

    // The body.
    ctx.setFillColor(colour);
    ctx.beginPath();
    ctx.addRoundedRect({0, 4, 72, 20}, 4);
    ctx.fillPath();
    // Paper bands.
    ctx.setFillColor(band);
    ctx.fillRect({12, 4, 6, 20});
    ctx.fillRect({60, 4, 6, 20});
    // The sheen along the top.
    ctx.setFillColor(gfx::Color{1, 1, 1, 0.35f});
    ctx.fillRect({2, 6, 66, 3});
    // The outline, so that light colours stand out on the light board.
    ctx.setStrokeColor(edge);
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect({0.5f, 4.5f, 71, 19}, 4);
    ctx.strokePath();
}

// The eraser, pointing left (it stands in the right column): a white
// rubber end and a blue sleeve, seen a little from above.
void drawEraser(gfx::Context& ctx) {
    const gfx::Color rubber{0.97f, 0.95f, 0.93f, 1};
    const gfx::Color sleeve{0.20f, 0.42f, 0.78f, 1};
    const gfx::Color outline{0.40f, 0.40f, 0.44f, 1};
    // The top face, in shade: the light falls on the front.
    ctx.setFillColor(gfx::Color{0.84f, 0.80f, 0.76f, 1});
    ctx.beginPath();
    ctx.moveTo(14, 28);
    ctx.lineTo(26, 14);
    ctx.lineTo(92, 14);
    ctx.lineTo(92, 28);
    ctx.closePath();
    ctx.fillPath();
    ctx.setFillColor(mix(sleeve, kWhite, 0.3f));
    ctx.beginPath();
    ctx.moveTo(40, 28);
    ctx.lineTo(52, 14);
    ctx.lineTo(92, 14);
    ctx.lineTo(92, 28);
    ctx.closePath();
    ctx.fillPath();
    // The front face.
    ctx.setFillColor(rubber);
    ctx.beginPath();
    ctx.addRoundedRect({6, 28, 87, 38}, 6);
    ctx.fillPath();
    ctx.setFillColor(sleeve);
    ctx.fillRect({40, 28, 53, 38});
    ctx.setFillColor(shade(sleeve, 0.7f));
    ctx.fillRect({40, 28, 4, 38});
    // Rubbed-off crumbs under the tip.
    ctx.setFillColor(gfx::Color{0.55f, 0.55f, 0.58f, 1});
    ctx.fillEllipse({2, 68, 6, 6});
    ctx.fillEllipse({12, 70, 5, 5});
    ctx.setStrokeColor(outline);
    ctx.setLineWidth(1.5f);
    ctx.setLineJoin(gfx::LineJoin::Round);
    ctx.beginPath();
    ctx.addRoundedRect({6.75f, 28.75f, 85.5f, 36.5f}, 6);
    ctx.strokePath();
    ctx.beginPath();
    ctx.moveTo(14, 28.75f);
    ctx.lineTo(26, 14.75f);
    ctx.lineTo(92.25f, 14.75f);
    ctx.strokePath();
}

// A round-cornered plate in its colour with a white glyph in its middle.
void drawPlate(gfx::Context& ctx, gfx::Size size, const gfx::Color& colour) {
    const gfx::Rect plate{2, 2, size.width - 4, size.height - 4};
    ctx.save();
    ctx.beginPath();
    ctx.addRoundedRect(plate, 14);
    ctx.clip();
    ctx.drawLinearGradient({{0, mix(colour, kWhite, 0.25f)}, {1, shade(colour, 0.8f)}}, {0, 2},
                           {0, size.height - 2});
    ctx.restore();
    ctx.setStrokeColor(gfx::Color{1, 1, 1, 0.8f});
    ctx.setLineWidth(2);
    ctx.beginPath();
    ctx.addRoundedRect(plate, 14);
    ctx.strokePath();
}

// The clean button: a bin on a red plate.
void drawClean(gfx::Context& ctx) {
    drawPlate(ctx, kClean, gfx::Color{0.85f, 0.30f, 0.22f, 1});
    ctx.setFillColor(kWhite);
    ctx.fillRect({23, 18, 24, 4});                       // lid
    ctx.fillRect({31, 14, 8, 4});                        // handle
    ctx.beginPath();                                     // can
    ctx.moveTo(24, 25);
    ctx.lineTo(46, 25);
    ctx.lineTo(43, 52);
    ctx.lineTo(27, 52);
    ctx.closePath();
    ctx.fillPath();
    ctx.setFillColor(gfx::Color{0.85f, 0.30f, 0.22f, 1});
    for (float x : {30.0f, 34.0f, 38.0f}) ctx.fillRect({x, 29, 2, 19});
}

// The save button: a picture with an arrow down into a tray, on a green
// plate.
void drawSave(gfx::Context& ctx) {
    drawPlate(ctx, kSave, gfx::Color{0.20f, 0.60f, 0.34f, 1});
    ctx.setStrokeColor(kWhite);
    ctx.setFillColor(kWhite);
    ctx.setLineWidth(4);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    ctx.beginPath();   // tray
    ctx.moveTo(17, 40);
    ctx.lineTo(17, 52);
    ctx.lineTo(48, 52);
    ctx.lineTo(48, 40);
    ctx.strokePath();
    ctx.beginPath();   // shaft
    ctx.moveTo(32.5f, 14);
    ctx.lineTo(32.5f, 36);
    ctx.strokePath();
    ctx.beginPath();   // head
    ctx.moveTo(22, 30);
    ctx.lineTo(32.5f, 45);
    ctx.lineTo(43, 30);
    ctx.closePath();
    ctx.fillPath();
}

// A line-matching dot: a white disc in a grey ring, or (lit) an orange disc
// in a white ring.
void drawDot(gfx::Context& ctx, bool lit) {
    ctx.setFillColor(lit ? kWhite : gfx::Color{0.45f, 0.47f, 0.52f, 1});
    ctx.fillEllipse({0.5f, 0.5f, 14, 14});
    ctx.setFillColor(lit ? gfx::Color{1, 0.55f, 0.10f, 1} : kWhite);
    ctx.fillEllipse({2.5f, 2.5f, 10, 10});
    if (!lit) {
        ctx.setFillColor(gfx::Color{0.45f, 0.47f, 0.52f, 1});
        ctx.fillEllipse({5.5f, 5.5f, 4, 4});
    }
}

bool isExercisePicture(std::string_view name) {
    if (name == "ConnectLinePointUp.png" || name == "ConnectLinePointDown.png" || name == "paintBackground.png" ||
        name == "editPanel.png" || name == "eraser.png" || name == "paintClean.png" || name == "paintSave.png")
        return true;
    const auto& buttons = paletteButtons();
    return std::any_of(buttons.begin(), buttons.end(), [&](const PaletteButton& b) { return name == b.name; });
}

} // namespace exerciseart

const std::vector<PaletteButton>& paletteButtons() {
    static const std::vector<PaletteButton> buttons = {
        {"drpurple.png", {0.705f, 0, 1}, true},
        {"pink.png", {1, 0.713f, 0.756f}, true},
        {"grey.png", {0.5f, 0.5f, 0.5f}, true},
        {"Orange.png", {1, 0.647f, 0}, true},
        {"whitegrey.png", {0.741f, 0.717f, 0.419f}, true},
        {"lightblue.png", {0, 0.478f, 1}, true},
        {"mud.png", {0.317f, 0.105f, 0.023f}, true},
        {"LightGreen.png", {0, 1, 0.972f}, true},
        {"black.png", {0, 0, 0}, false},
        {"brown.png", {1, 0.494f, 0}, false},
        {"yellow.png", {1, 1, 0}, false},
        {"green.png", {0, 1, 0}, false},
        {"bule.png", {0, 0, 1}, false},
        {"red.png", {1, 0, 0}, false},
        {"sky.png", {0, 0.727f, 1}, false},
        {"purple.png", {0.261f, 0.203f, 0.605f}, false},
    };
    return buttons;
}

void addExercisePictures(std::vector<Picture>& out) {
    auto add = [&](const char* name, gfx::Size size, bool lit = false, const char* normal = "") {
        out.push_back({name, size, Glyph::Exercise, lit, normal, Shape::Backdrop});
    };
    // Line matching: the dot beside each cell, lit while its cell is chosen
    // or matched.
    add("ConnectLinePointUp.png", exerciseart::kDot);
    add("ConnectLinePointDown.png", exerciseart::kDot, true, "ConnectLinePointUp.png");
    // The colouring screen: the background and the edit panel are stretched
    // over the whole board.
    add("paintBackground.png", exerciseart::kBoard);
    add("editPanel.png", exerciseart::kBoard);
    for (const auto& button : paletteButtons()) add(button.name, exerciseart::kCrayon);
    add("eraser.png", exerciseart::kEraser);
    add("paintClean.png", exerciseart::kClean);
    add("paintSave.png", exerciseart::kSave);
}

gfx::ImagePtr drawExercisePicture(const Picture& picture, int scale) {
    if (!exerciseart::isExercisePicture(picture.name)) return nullptr;
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    const std::string_view name = picture.name;
    if (name == "ConnectLinePointUp.png" || name == "ConnectLinePointDown.png") {
        exerciseart::drawDot(ctx, picture.highlighted);
    } else if (name == "paintBackground.png") {
        exerciseart::drawBackground(ctx);
    } else if (name == "editPanel.png") {
        exerciseart::drawEditPanel(ctx);
    } else if (name == "eraser.png") {
        exerciseart::drawEraser(ctx);
    } else if (name == "paintClean.png") {
        exerciseart::drawClean(ctx);
    } else if (name == "paintSave.png") {
        exerciseart::drawSave(ctx);
    } else {
        for (const auto& button : paletteButtons()) {
            if (name != button.name) continue;
            if (!button.leftColumn) {
                // The right column's crayons point left, into the board.
                ctx.translate(picture.size.width, 0);
                ctx.scale(-1, 1);
            }
            exerciseart::drawCrayon(ctx, button.colour);
        }
    }
    return ctx.image();
}

} // namespace artmaker
