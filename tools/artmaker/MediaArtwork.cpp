#include "tools/artmaker/MediaArtwork.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/BitmapContext.h"
#include "tools/artmaker/Drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace artmaker {

// The pictures' own names, apart from the other sets' (their sources are
// compiled together).
namespace mediaart {

constexpr gfx::Size kSymbol{44, 44};
constexpr gfx::Size kBarButton{30, 30};
constexpr gfx::Size kThumb{16, 16};
constexpr gfx::Size kCover{320, 240};
constexpr gfx::Size kFilmPlay{60, 60};
constexpr gfx::Size kCameraButton{62, 62};
// The EPUB screen's page slider: its thumb, and the track left and right of
// the thumb, which the slider stretches with a 10-point cap at the left
// (and so 10 points at the right): one flat column between the caps.
constexpr gfx::Size kReaderBall{24, 24};
constexpr gfx::Size kReaderTrack{21, 9};
constexpr float kReaderTrackCap = 10;

constexpr gfx::Color kWhite{1, 1, 1, 1};
constexpr gfx::Color kRed{0.86f, 0.16f, 0.14f, 1};

enum class Kind {
    SymbolStopped,   // speaker with a play mark
    SymbolFrame,     // speaker with its waves at a phase of the animation
    BarPlay,
    BarPause,
    Thumb,
    Cover,
    FilmPlay,
    Shutter,
    ShutterStop,
    Switch,
    ReaderBall,      // the EPUB slider's thumb
    ReaderTrackRead, // the EPUB slider's track left of the thumb (read)
    ReaderTrackLeft, // the EPUB slider's track right of the thumb (still to read)
};

struct Entry {
    std::string name;
    gfx::Size size;
    Kind kind;
    bool pressed = false;
    std::string normal;   // the normal form of a pressed one
    int frame = 0;        // animation frame, 1 to 61
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = [] {
        std::vector<Entry> out;
        auto add = [&out](std::string name, gfx::Size size, Kind kind, bool pressed = false,
                          std::string normal = {}, int frame = 0) {
            out.push_back({std::move(name), size, kind, pressed, std::move(normal), frame});
        };
        add("audioPlay.png", kSymbol, Kind::SymbolStopped);
        add("jz_ (1).png", kSymbol, Kind::SymbolFrame, false, {}, 1);
        for (int i = 2; i <= kSoundFrames + 1; ++i) add(soundFrameName(i), kSymbol, Kind::SymbolFrame, false, {}, i);
        add("controlBarPlay.png", kBarButton, Kind::BarPlay);
        add("controlBarPause.png", kBarButton, Kind::BarPause);
        add("progressDot.png", kThumb, Kind::Thumb);
        add("Video.png", kCover, Kind::Cover);
        add("audio_play.png", kFilmPlay, Kind::FilmPlay);
        add("camera.png", kCameraButton, Kind::Shutter);
        add("camerad.png", kCameraButton, Kind::Shutter, true, "camera.png");
        add("camerastop.png", kCameraButton, Kind::ShutterStop, true, "camera.png");
        add("cameraswitch.png", kCameraButton, Kind::Switch);
        add("cameraswitchd.png", kCameraButton, Kind::Switch, true, "cameraswitch.png");
        add("slider_ball.png", kReaderBall, Kind::ReaderBall);
        add("orangeSlide.png", kReaderTrack, Kind::ReaderTrackRead);
        add("yellowSlide.png", kReaderTrack, Kind::ReaderTrackLeft);
        return out;
    }();
    return all;
}

const Entry* entry(std::string_view name) {
    for (const auto& e : entries())
        if (e.name == name) return &e;
    return nullptr;
}

// A round plate filling the glyph box.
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

void drawSpeakerBody(gfx::Context& ctx) {
    ctx.beginPath();
    ctx.moveTo(18, 40);
    ctx.lineTo(32, 40);
    ctx.lineTo(50, 24);
    ctx.lineTo(50, 76);
    ctx.lineTo(32, 60);
    ctx.lineTo(18, 60);
    ctx.closePath();
    ctx.fillPath();
}

// Three waves, lit in turn from the inside out: three pulses travel out
// over the 61 pictures, each wave a third of a pulse behind the one inside
// it.
void drawWaves(gfx::Context& ctx, int frame) {
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float quarter = pi / 4;
    constexpr float pulses = 3;
    const float phase = float(frame - 1) / float(kSoundFrames + 1);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineWidth(6);
    const float radii[] = {10, 20, 30};
    for (int k = 0; k < 3; ++k) {
        const float lit = 0.5f + 0.5f * std::cos(2 * pi * (pulses * phase - float(k) / 3.0f));
        ctx.setStrokeColor({1, 1, 1, std::clamp(0.2f + 0.8f * lit, 0.0f, 1.0f)});
        ctx.beginPath();
        ctx.arc(54, 50, radii[k], -quarter, quarter, true);
        ctx.strokePath();
    }
}

void drawPlayTriangle(gfx::Context& ctx, float cx, float cy, float size) {
    ctx.beginPath();
    ctx.moveTo(cx - size * 0.4f, cy - size * 0.5f);
    ctx.lineTo(cx + size * 0.55f, cy);
    ctx.lineTo(cx - size * 0.4f, cy + size * 0.5f);
    ctx.closePath();
    ctx.fillPath();
}

void drawPauseBars(gfx::Context& ctx) {
    ctx.beginPath();
    ctx.addRoundedRect({30, 26, 14, 48}, 4);
    ctx.addRoundedRect({56, 26, 14, 48}, 4);
    ctx.fillPath();
}

// The film cover: a dark strip with sprocket holes along both edges and a
// lighter frame between them.
void drawCover(gfx::Context& ctx, gfx::Size size) {
    ctx.drawLinearGradient({{0, {0.20f, 0.22f, 0.26f, 1}}, {1, {0.07f, 0.08f, 0.10f, 1}}}, {0, 0}, {0, size.height});
    ctx.setFillColor({0.93f, 0.93f, 0.90f, 0.85f});
    for (float x = 12; x + 16 <= size.width; x += 28) {
        ctx.beginPath();
        ctx.addRoundedRect({x, 10, 16, 12}, 3);
        ctx.addRoundedRect({x, size.height - 22, 16, 12}, 3);
        ctx.fillPath();
    }
    ctx.setFillColor({0.33f, 0.38f, 0.46f, 1});
    ctx.beginPath();
    ctx.addRoundedRect({24, 36, size.width - 48, size.height - 72}, 8);
    ctx.fillPath();
    ctx.setFillColor({1, 1, 1, 0.8f});
    drawPlayTriangle(ctx, size.width / 2, size.height / 2, 56);
}

void drawCamera(gfx::Context& ctx) {
    ctx.beginPath();
    ctx.addRoundedRect({20, 34, 60, 42}, 7);
    ctx.addRect({38, 26, 24, 10});
    ctx.fillPath();
    ctx.setFillColor(kPlate);
    ctx.fillEllipse({37, 42, 26, 26});
    ctx.setFillColor(kInk);
    ctx.fillEllipse({43, 48, 14, 14});
}

void drawSwitch(gfx::Context& ctx) {
    constexpr float pi = std::numbers::pi_v<float>;
    ctx.setLineWidth(7);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.beginPath();
    ctx.arc(50, 50, 22, pi * 1.1f, pi * 1.9f, false);
    ctx.strokePath();
    ctx.beginPath();
    ctx.arc(50, 50, 22, pi * 0.1f, pi * 0.9f, false);
    ctx.strokePath();
    // Arrow heads at the ends of both arcs.
    ctx.beginPath();
    ctx.moveTo(73, 31);
    ctx.lineTo(71, 47);
    ctx.lineTo(58, 39);
    ctx.closePath();
    ctx.moveTo(27, 69);
    ctx.lineTo(29, 53);
    ctx.lineTo(42, 61);
    ctx.closePath();
    ctx.fillPath();
}

} // namespace mediaart

std::string soundFrameName(int i) { return base::formatC("jz_  (%d).png", i); }

void addMediaPictures(std::vector<Picture>& out) {
    for (const auto& e : mediaart::entries()) {
        Picture picture{e.name, e.size, Glyph::Media, e.pressed, e.normal, Shape::Backdrop};
        if (e.kind == mediaart::Kind::ReaderTrackRead || e.kind == mediaart::Kind::ReaderTrackLeft)
            picture.stretch = {true, false, {0, mediaart::kReaderTrackCap, 0, mediaart::kReaderTrackCap}};
        out.push_back(std::move(picture));
    }
}

gfx::ImagePtr drawMediaPicture(const Picture& picture, int scale) {
    const mediaart::Entry* e = mediaart::entry(picture.name);
    if (!e) return nullptr;
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    if (e->kind == mediaart::Kind::Cover) {
        mediaart::drawCover(ctx, picture.size);
        return ctx.image();
    }
    if (e->kind == mediaart::Kind::ReaderTrackRead || e->kind == mediaart::Kind::ReaderTrackLeft) {
        // A rail with round ends inside the caps: orange where the reader
        // has been, pale yellow ahead.
        const gfx::Color fill = e->kind == mediaart::Kind::ReaderTrackRead ? gfx::Color{0.95f, 0.55f, 0.12f, 1}
                                                                 : gfx::Color{0.98f, 0.88f, 0.45f, 1};
        const float h = picture.size.height;
        ctx.setFillColor(fill);
        ctx.beginPath();
        ctx.addRoundedRect({1, 1.5f, picture.size.width - 2, h - 3}, (h - 3) / 2);
        ctx.fillPath();
        return ctx.image();
    }
    if (e->kind == mediaart::Kind::ReaderBall) {
        ctx.save();
        ctx.setShadow({0, 1}, 2, {0, 0, 0, 0.45f});
        ctx.setFillColor({0.99f, 0.97f, 0.92f, 1});
        ctx.fillEllipse({2, 2, picture.size.width - 4, picture.size.height - 4});
        ctx.restore();
        ctx.setFillColor({0.95f, 0.55f, 0.12f, 1});
        ctx.fillEllipse({8, 8, picture.size.width - 16, picture.size.height - 16});
        return ctx.image();
    }
    if (e->kind == mediaart::Kind::Thumb) {
        ctx.setShadow({0, 1}, 2, {0, 0, 0, 0.5f});
        ctx.setFillColor(mediaart::kWhite);
        ctx.fillEllipse({2, 2, picture.size.width - 4, picture.size.height - 4});
        return ctx.image();
    }
    // The rest are drawn in the glyph box, centred in the picture.
    const float side = std::min(picture.size.width, picture.size.height);
    ctx.translate((picture.size.width - side) / 2, (picture.size.height - side) / 2);
    ctx.scale(side / kGlyphBox, side / kGlyphBox);
    mediaart::drawPlate(ctx, e->pressed && e->kind != mediaart::Kind::ShutterStop);
    setInk(ctx, e->pressed);
    switch (e->kind) {
    case mediaart::Kind::SymbolStopped:
        mediaart::drawSpeakerBody(ctx);
        mediaart::drawPlayTriangle(ctx, 70, 50, 26);
        break;
    case mediaart::Kind::SymbolFrame:
        mediaart::drawSpeakerBody(ctx);
        mediaart::drawWaves(ctx, e->frame);
        break;
    case mediaart::Kind::BarPlay:
    case mediaart::Kind::FilmPlay:
        mediaart::drawPlayTriangle(ctx, 52, 50, 44);
        break;
    case mediaart::Kind::BarPause:
        mediaart::drawPauseBars(ctx);
        break;
    case mediaart::Kind::Shutter:
        mediaart::drawCamera(ctx);
        break;
    case mediaart::Kind::ShutterStop:
        ctx.setFillColor(mediaart::kRed);
        ctx.beginPath();
        ctx.addRoundedRect({32, 32, 36, 36}, 6);
        ctx.fillPath();
        break;
    case mediaart::Kind::Switch:
        mediaart::drawSwitch(ctx);
        break;
    case mediaart::Kind::Cover:
    case mediaart::Kind::Thumb:
    case mediaart::Kind::ReaderBall:
    case mediaart::Kind::ReaderTrackRead:
    case mediaart::Kind::ReaderTrackLeft:
        break;
    }
    return ctx.image();
}

} // namespace artmaker
