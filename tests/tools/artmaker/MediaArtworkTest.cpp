// The media objects' pictures: each at the size its object's layout gives
// it, at both screen scales, in the build's resources folder under the
// exact names the objects load (the play symbol's frames keep their
// blanks); the play symbol's frames change from one to the next, and the
// pressed forms differ from their normal forms.
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/MediaArtwork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using artmaker::Artwork;
using artmaker::Picture;

namespace {

// Reads the file the build wrote, not a fresh drawing, so the size test fails when the resources
// folder lacks a picture. A null result is left for the caller to assert on.
gfx::ImagePtr built(const Picture& picture, int scale) {
    return gfx::Image::fromFile(std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + Artwork::fileName(picture, scale));
}

// The share of pixels whose colour or cover differs by more than the
// threshold in some channel.
double difference(const gfx::Image& a, const gfx::Image& b, int threshold = 32) {
    // Only a's size bounds the loops, so b must be at least as large as a.
    const auto size = a.pixelSize();
    int differing = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            int most = 0;
            // Each shift picks one byte of the packed pixel, and the widest gap of the four
            // counts. For 0xff204060 against 0xff204a60 the gap is 0x4a - 0x40 = 10, which is a
            // difference at threshold 8 but not at 32.
            for (int shift : {0, 8, 16, 24})
                most = std::max(most, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
            differing += most > threshold;
        }
    return double(differing) / double(size.width * size.height);
}

} // namespace

TEST(MediaArtwork, EveryPictureComesAtItsLayoutSizeAtBothScales) {
    struct Sized {
        std::string name;
        gfx::Size size;
    };
    std::vector<Sized> sizes = {
        {"audioPlay.png", {44, 44}},       {"jz_ (1).png", {44, 44}},        {"controlBarPlay.png", {30, 30}},
        {"controlBarPause.png", {30, 30}}, {"progressDot.png", {16, 16}},    {"Video.png", {320, 240}},
        {"audio_play.png", {60, 60}},      {"camera.png", {62, 62}},         {"camerad.png", {62, 62}},
        {"camerastop.png", {62, 62}},      {"cameraswitch.png", {62, 62}}, {"cameraswitchd.png", {62, 62}},
        {"slider_ball.png", {24, 24}},     {"orangeSlide.png", {21, 9}},     {"yellowSlide.png", {21, 9}},
    };
    // Adds 60 names to the 15 rows above, so the count at the end of the test must come to 75.
    for (int i = 2; i <= 61; ++i) sizes.push_back({base::formatC("jz_  (%d).png", i), {44, 44}});
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        const Picture* picture = Artwork::find(name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size, size);
        for (int scale : {1, 2}) {
            auto image = built(*picture, scale);
            ASSERT_TRUE(image) << Artwork::fileName(*picture, scale);
            EXPECT_EQ(image->pixelSize(), (gfx::PixelSize{int(size.width) * scale, int(size.height) * scale}));
        }
    }
    // The loop above proves only that the listed names exist. This count also catches a Media
    // picture that was added to the drawing code without a row here.
    int media = 0;
    for (const auto& picture : Artwork::pictures()) media += picture.glyph == artmaker::Glyph::Media;
    EXPECT_EQ(media, int(sizes.size())) << "the drawing code and this table agree";
    EXPECT_FALSE(Artwork::find("jz_ (2).png")) << "the frames after the first have two blanks";
}

TEST(MediaArtwork, PlaySymbolFramesMoveAndPressedFormsDifferFromTheirNormalForms) {
    // Stops at 60 because each round also draws frame i + 1, so the last pair is 60 and 61. The
    // first frame's name has a single blank and is therefore spelt out.
    for (int i = 1; i < 61; ++i) {
        const std::string name = i == 1 ? "jz_ (1).png" : artmaker::soundFrameName(i);
        const std::string next = artmaker::soundFrameName(i + 1);
        const Picture* a = Artwork::find(name);
        const Picture* b = Artwork::find(next);
        ASSERT_TRUE(a && b) << name;
        auto pa = Artwork::draw(*a, 1);
        auto pb = Artwork::draw(*b, 1);
        ASSERT_TRUE(pa && pb);
        // One changed pixel is enough: in a 44 by 44 frame that is a share of 1/1936.
        EXPECT_GT(difference(*pa, *pb, 8), 0.0) << name << " and " << next;
    }
    for (const auto& picture : Artwork::pictures()) {
        if (picture.glyph != artmaker::Glyph::Media || picture.normalName.empty()) continue;
        SCOPED_TRACE(picture.name);
        const Picture* normal = Artwork::find(picture.normalName);
        ASSERT_TRUE(normal);
        auto a = Artwork::draw(picture, 2);
        auto b = Artwork::draw(*normal, 2);
        ASSERT_TRUE(a && b);
        // Pressed forms must differ plainly: a 62 point picture at scale 2 has 15376 pixels, so at
        // least 1538 must differ by more than the default 32.
        EXPECT_GT(difference(*a, *b), 0.1);
    }
}
