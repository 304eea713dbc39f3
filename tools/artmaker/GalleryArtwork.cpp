#include "tools/artmaker/GalleryArtwork.h"

#include "platform/gfx/BitmapContext.h"
#include "tools/artmaker/Drawing.h"

#include <algorithm>
#include <numbers>
#include <string_view>

namespace artmaker {

// The pictures' own names, apart from the other sets' (their sources are
// compiled together).
namespace galleryart {

// The sizes the gallery's full-screen layout gives its pictures.
constexpr gfx::Size kClose{32, 32};
constexpr gfx::Size kShare{36, 36};
constexpr gfx::Size kSound{60, 60};

// The panels' look (Drawing.h) on a round plate, which sits better on the
// black backdrop and under the sound's round progress indicator.

enum class Mark { Cross, Share, Speaker };

struct GalleryPicture {
    const char* name;
    gfx::Size size;
    Mark mark;
    bool pressed;
    const char* normal;  // the normal form of a pressed one, else ""
};

const GalleryPicture kPictures[] = {
    {"ResizePhotosCloseUp.png", kClose, Mark::Cross, false, ""},
    {"ResizePhotosCloseDown.png", kClose, Mark::Cross, true, "ResizePhotosCloseUp.png"},
    {"ResizePhotosShareUp.png", kShare, Mark::Share, false, ""},
    {"ResizePhotosShareDown.png", kShare, Mark::Share, true, "ResizePhotosShareUp.png"},
    {"ResizePhotosAudioUp.png", kSound, Mark::Speaker, false, ""},
};

const GalleryPicture* galleryPicture(std::string_view name) {
    for (const auto& p : kPictures)
        if (name == p.name) return &p;
    return nullptr;
}

void drawPlate(gfx::Context& ctx, bool pressed) {
    const gfx::Rect disc{3, 3, kGlyphBox - 6, kGlyphBox - 6};
    ctx.setFillColor(pressed ? kLitPlate : kPlate);
    ctx.fillEllipse(disc);
    ctx.setStrokeColor(pressed ? kLitPlateEdge : kPlateEdge);
    ctx.setLineWidth(4);
    ctx.beginPath();
    ctx.addEllipse(disc);
    ctx.strokePath();
}

void drawMark(gfx::Context& ctx, Mark mark) {
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    switch (mark) {
    case Mark::Cross:
        ctx.setLineWidth(11);
        strokeLine(ctx, 33, 33, 67, 67);
        strokeLine(ctx, 67, 33, 33, 67);
        break;
    case Mark::Share:
        // An open tray with an arrow rising out of it.
        ctx.setLineWidth(8);
        ctx.beginPath();
        ctx.moveTo(39, 46);
        ctx.lineTo(28, 46);
        ctx.lineTo(28, 76);
        ctx.lineTo(72, 76);
        ctx.lineTo(72, 46);
        ctx.lineTo(61, 46);
        ctx.strokePath();
        strokeLine(ctx, 50, 60, 50, 22);
        ctx.beginPath();
        ctx.moveTo(38, 34);
        ctx.lineTo(50, 22);
        ctx.lineTo(62, 34);
        ctx.strokePath();
        break;
    case Mark::Speaker: {
        // A speaker with two sound waves.
        ctx.beginPath();
        ctx.moveTo(24, 41);
        ctx.lineTo(36, 41);
        ctx.lineTo(51, 27);
        ctx.lineTo(51, 73);
        ctx.lineTo(36, 59);
        ctx.lineTo(24, 59);
        ctx.closePath();
        ctx.fillPath();
        constexpr float quarter = std::numbers::pi_v<float> / 4;
        ctx.setLineWidth(6);
        for (float radius : {11.0f, 22.0f}) {
            ctx.beginPath();
            ctx.arc(54, 50, radius, -quarter, quarter, true);
            ctx.strokePath();
        }
        break;
    }
    }
}

} // namespace galleryart

void addGalleryPictures(std::vector<Picture>& out) {
    for (const auto& p : galleryart::kPictures)
        out.push_back({p.name, p.size, Glyph::Gallery, p.pressed, p.normal, Shape::Backdrop});
}

gfx::ImagePtr drawGalleryPicture(const Picture& picture, int scale) {
    const galleryart::GalleryPicture* p = galleryart::galleryPicture(picture.name);
    if (!p) return nullptr;
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    const float side = std::min(picture.size.width, picture.size.height);
    ctx.translate((picture.size.width - side) / 2, (picture.size.height - side) / 2);
    ctx.scale(side / kGlyphBox, side / kGlyphBox);
    galleryart::drawPlate(ctx, p->pressed);
    setInk(ctx, p->pressed);
    drawMark(ctx, p->mark);
    return ctx.image();
}

} // namespace artmaker
