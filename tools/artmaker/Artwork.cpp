#include "tools/artmaker/Artwork.h"

#include "platform/gfx/BitmapContext.h"

#include <algorithm>
#include <numbers>

namespace artmaker {

namespace {

// Every button picture is a 44-point square: the smallest comfortable touch
// target, and the frame the basic panel gives a button before its layout
// (the exit button keeps it for good).
constexpr gfx::Size kButton{44, 44};

// Glyphs are drawn in a 100 × 100 box centred in the picture.
constexpr float kBox = 100;

constexpr gfx::Color kPlate{0.08f, 0.09f, 0.11f, 0.55f};
constexpr gfx::Color kPlateEdge{1, 1, 1, 0.35f};
constexpr gfx::Color kLitPlate{0.16f, 0.50f, 0.93f, 0.95f};
constexpr gfx::Color kLitPlateEdge{1, 1, 1, 0.75f};
constexpr gfx::Color kInk{1, 1, 1, 0.92f};
constexpr gfx::Color kLitInk{1, 1, 1, 1};

std::vector<Picture> makeCatalogue() {
    struct Pair {
        const char* stem;
        const char* litSuffix;
        Glyph glyph;
    };
    // Thumbnails, home, next, previous, exit and search: a normal and a
    // pressed form of the same glyph.
    const Pair pairs[] = {
        {"ops", "_hg", Glyph::Dots},         {"home", "_hg", Glyph::House},
        {"next", "_hg", Glyph::ArrowRight},  {"pre", "_hg", Glyph::ArrowLeft},
        {"exit", "_hg", Glyph::Cross},       {"search_page", "_hd", Glyph::Magnifier},
    };
    std::vector<Picture> out;
    for (const auto& p : pairs) {
        std::string normal = std::string(p.stem) + ".png";
        out.push_back({normal, kButton, p.glyph, false, ""});
        out.push_back({std::string(p.stem) + p.litSuffix + ".png", kButton, p.glyph, true, normal});
    }
    // The music button shows "bg_audio_hg.png" while the music plays and
    // "bg_audio.png" (its selected state) while it is off: the playing form
    // is the lit one and carries the waves.
    out.push_back({"bg_audio.png", kButton, Glyph::SpeakerOff, false, ""});
    out.push_back({"bg_audio_hg.png", kButton, Glyph::SpeakerOn, true, "bg_audio.png"});

    // The navigation views. The thumbnail strip: its background, stretched
    // across the screen 191 points high; the frame of a thumbnail, 130 × 180
    // (stretched to 250 wide in the landscape layout), lit when marked; and
    // the close tab at its top. The cover flow: its background, stretched
    // across the screen 293 to 303 points high on a tablet, and the close
    // button, 101 × 38 on a tablet (50 × 19 on a phone).
    out.push_back({"lc_bg.png", {1024, 191}, Glyph::Band, false, "", Shape::Backdrop});
    out.push_back({"lc_bg_n.png", {130, 180}, Glyph::Card, false, "", Shape::Backdrop});
    out.push_back({"lc_bg_h.png", {130, 180}, Glyph::Card, true, "lc_bg_n.png", Shape::Backdrop});
    out.push_back({"pop_btn_n.png", {60, 24}, Glyph::Chevron, false, "", Shape::Backdrop});
    out.push_back({"tbp.png", {1024, 303}, Glyph::Band, false, "", Shape::Backdrop});
    out.push_back({"navbtn.png", {101, 38}, Glyph::Chevron, false, "", Shape::Backdrop});
    out.push_back({"navbtn_hg.png", {101, 38}, Glyph::Chevron, true, "navbtn.png", Shape::Backdrop});
    return out;
}

void strokeLine(gfx::Context& ctx, float x0, float y0, float x1, float y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.strokePath();
}

void drawSpeaker(gfx::Context& ctx) {
    ctx.beginPath();
    ctx.moveTo(22, 40);
    ctx.lineTo(34, 40);
    ctx.lineTo(50, 25);
    ctx.lineTo(50, 75);
    ctx.lineTo(34, 60);
    ctx.lineTo(22, 60);
    ctx.closePath();
    ctx.fillPath();
}

void drawGlyph(gfx::Context& ctx, Glyph glyph) {
    constexpr float quarter = std::numbers::pi_v<float> / 4;
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    switch (glyph) {
    case Glyph::Dots:
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                ctx.fillEllipse({25.0f + 20.0f * float(col), 25.0f + 20.0f * float(row), 10, 10});
        break;
    case Glyph::House:
        ctx.beginPath();
        ctx.moveTo(50, 20);
        ctx.lineTo(82, 49);
        ctx.lineTo(73, 49);
        ctx.lineTo(73, 79);
        ctx.lineTo(27, 79);
        ctx.lineTo(27, 49);
        ctx.lineTo(18, 49);
        ctx.closePath();
        ctx.addRect({44, 59, 12, 20});  // the door, cut out
        ctx.fillPath(gfx::FillRule::EvenOdd);
        break;
    case Glyph::ArrowRight:
    case Glyph::ArrowLeft: {
        const float dir = glyph == Glyph::ArrowRight ? 1.0f : -1.0f;
        ctx.setLineWidth(10);
        ctx.beginPath();
        ctx.moveTo(50 - 10 * dir, 26);
        ctx.lineTo(50 + 14 * dir, 50);
        ctx.lineTo(50 - 10 * dir, 74);
        ctx.strokePath();
        break;
    }
    case Glyph::Cross:
        ctx.setLineWidth(10);
        strokeLine(ctx, 32, 32, 68, 68);
        strokeLine(ctx, 68, 32, 32, 68);
        break;
    case Glyph::SpeakerOn:
        drawSpeaker(ctx);
        ctx.setLineWidth(6);
        for (float radius : {12.0f, 24.0f}) {
            ctx.beginPath();
            ctx.arc(52, 50, radius, -quarter, quarter, true);
            ctx.strokePath();
        }
        break;
    case Glyph::SpeakerOff:
        drawSpeaker(ctx);
        ctx.setLineWidth(6);
        strokeLine(ctx, 62, 40, 80, 60);
        strokeLine(ctx, 80, 40, 62, 60);
        break;
    case Glyph::Magnifier:
        ctx.setLineWidth(8);
        ctx.beginPath();
        ctx.addEllipse({26, 26, 34, 34});
        ctx.strokePath();
        ctx.setLineWidth(11);
        strokeLine(ctx, 58, 58, 75, 75);
        break;
    case Glyph::Band:
    case Glyph::Card:
    case Glyph::Chevron:
        break;   // drawn to the whole picture by drawBackdrop
    }
}

// A piece of a navigation view, drawn to the picture's whole size.
void drawBackdrop(gfx::Context& ctx, const Picture& picture) {
    const float w = picture.size.width;
    const float h = picture.size.height;
    switch (picture.glyph) {
    case Glyph::Band:
        // Dark and see-through, darker towards the bottom, with a lit line
        // along the top edge.
        ctx.drawLinearGradient({{0, {0.10f, 0.11f, 0.14f, 0.72f}}, {1, {0.02f, 0.02f, 0.03f, 0.90f}}},
                               {0, 0}, {0, h});
        ctx.setFillColor(kPlateEdge);
        ctx.fillRect({0, 0, w, 2});
        break;
    case Glyph::Card: {
        // A light card, its border lit blue when marked.
        const gfx::Rect card{3, 3, w - 6, h - 6};
        ctx.setFillColor(gfx::Color{0.93f, 0.93f, 0.95f, 0.95f});
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.fillPath();
        // A dark band along the bottom, under the white page title.
        ctx.save();
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.clip();
        ctx.setFillColor(gfx::Color{0.16f, 0.18f, 0.22f, 0.95f});
        ctx.fillRect({0, h - 36, w, 36});
        ctx.restore();
        ctx.setStrokeColor(picture.highlighted ? kLitPlate : gfx::Color{0.55f, 0.57f, 0.62f, 1});
        ctx.setLineWidth(picture.highlighted ? 6 : 2);
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.strokePath();
        break;
    }
    case Glyph::Chevron: {
        // A rounded tab with a downward chevron: lit when pressed.
        const gfx::Rect tab{1, 1, w - 2, h - 2};
        ctx.setFillColor(picture.highlighted ? kLitPlate : kPlate);
        ctx.beginPath();
        ctx.addRoundedRect(tab, h / 3);
        ctx.fillPath();
        ctx.setStrokeColor(picture.highlighted ? kLitPlateEdge : kPlateEdge);
        ctx.setLineWidth(1.5f);
        ctx.beginPath();
        ctx.addRoundedRect(tab, h / 3);
        ctx.strokePath();
        ctx.setStrokeColor(picture.highlighted ? kLitInk : kInk);
        ctx.setLineCap(gfx::LineCap::Round);
        ctx.setLineJoin(gfx::LineJoin::Round);
        ctx.setLineWidth(std::max(2.0f, h / 8));
        ctx.beginPath();
        ctx.moveTo(w / 2 - h / 3, h * 0.35f);
        ctx.lineTo(w / 2, h * 0.65f);
        ctx.lineTo(w / 2 + h / 3, h * 0.35f);
        ctx.strokePath();
        break;
    }
    default:
        break;
    }
}

} // namespace

const std::vector<Picture>& Artwork::pictures() {
    static const std::vector<Picture> catalogue = makeCatalogue();
    return catalogue;
}

const Picture* Artwork::find(std::string_view name) {
    for (const auto& p : pictures())
        if (p.name == name) return &p;
    return nullptr;
}

std::string Artwork::fileName(const Picture& picture, int scale) {
    if (scale != 2) return picture.name;
    auto dot = picture.name.rfind('.');
    return picture.name.substr(0, dot) + "@2x" + picture.name.substr(dot);
}

gfx::ImagePtr Artwork::draw(const Picture& picture, int scale) {
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    if (picture.shape == Shape::Backdrop) {
        drawBackdrop(ctx, picture);
        return ctx.image();
    }
    const float side = std::min(picture.size.width, picture.size.height);
    const float k = side / kBox;
    ctx.translate((picture.size.width - side) / 2, (picture.size.height - side) / 2);
    ctx.scale(k, k);

    // The plate: a rounded square, dark and see-through, or lit when pressed.
    const gfx::Rect plate{3, 3, kBox - 6, kBox - 6};
    ctx.setFillColor(picture.highlighted ? kLitPlate : kPlate);
    ctx.beginPath();
    ctx.addRoundedRect(plate, 20);
    ctx.fillPath();
    ctx.setStrokeColor(picture.highlighted ? kLitPlateEdge : kPlateEdge);
    ctx.setLineWidth(3);
    ctx.beginPath();
    ctx.addRoundedRect(plate, 20);
    ctx.strokePath();

    const gfx::Color ink = picture.highlighted ? kLitInk : kInk;
    ctx.setFillColor(ink);
    ctx.setStrokeColor(ink);
    drawGlyph(ctx, picture.glyph);
    return ctx.image();
}

} // namespace artmaker
