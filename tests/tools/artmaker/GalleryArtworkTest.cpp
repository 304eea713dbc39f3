// The photo gallery's pictures: each at the size the gallery's full-screen
// layout gives it, at both screen scales, in the build's resources folder;
// round plates with clear corners and a white mark in the middle; the
// pressed forms are lit and read as a different state at a glance.
#include "platform/gfx/Image.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/GalleryArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

namespace gallery_artwork_test {

using artmaker::Artwork;
using artmaker::Picture;

int alphaOf(std::uint32_t argb) { return int(argb >> 24); }
int channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xff); }

// The picture as the build wrote it into its resources folder.
gfx::ImagePtr built(const Picture& picture, int scale) {
    return gfx::Image::fromFile(std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + Artwork::fileName(picture, scale));
}

struct Sized {
    const char* name;
    gfx::Size size;
    const char* normal;  // the normal form of a pressed one, else ""
};

// The top bar's close button (32 × 32) and share button (36 × 36), and the
// sound icon (60 × 60), by the names the gallery loads.
const Sized kSizes[] = {
    {"ResizePhotosCloseUp.png", {32, 32}, ""},
    {"ResizePhotosCloseDown.png", {32, 32}, "ResizePhotosCloseUp.png"},
    {"ResizePhotosShareUp.png", {36, 36}, ""},
    {"ResizePhotosShareDown.png", {36, 36}, "ResizePhotosShareUp.png"},
    {"ResizePhotosAudioUp.png", {60, 60}, ""},
};

bool differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16, 24}) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    return most > 48;
}

TEST(GalleryArtwork, EveryPictureComesAtItsLayoutSizeAtBothScalesAsARoundPlateWithAWhiteMark) {
    for (const auto& [name, size, normal] : kSizes) {
        SCOPED_TRACE(name);
        const Picture* picture = Artwork::find(name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size, size);
        EXPECT_EQ(picture->normalName, normal);
        EXPECT_EQ(picture->highlighted, *normal != 0);
        // Not one of the panels' square buttons.
        EXPECT_NE(picture->shape, artmaker::Shape::Button);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            for (const auto& image : {built(*picture, scale), Artwork::draw(*picture, scale)}) {
                ASSERT_TRUE(image);
                const int w = int(size.width) * scale, h = int(size.height) * scale;
                ASSERT_EQ(image->pixelSize(), (gfx::PixelSize{w, h}));
                // Round: the corners are clear, the plate covers most of it.
                for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                    EXPECT_EQ(alphaOf(image->pixelAt(x, y)), 0);
                int covered = 0, light = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const auto px = image->pixelAt(x, y);
                        covered += alphaOf(px) > 0;
                        light += alphaOf(px) > 200 && channel(px, 0) > 220 && channel(px, 8) > 220 &&
                                 channel(px, 16) > 220;
                    }
                const double all = double(w * h);
                EXPECT_GT(covered / all, 0.65);
                EXPECT_LT(covered / all, 0.85);
                // A white mark that stands out of the plate.
                EXPECT_GT(light / all, 0.04);
            }
        }
    }
    // The drawing code and this table agree on what belongs to the gallery.
    int gallery = 0;
    for (const auto& picture : Artwork::pictures()) gallery += picture.glyph == artmaker::Glyph::Gallery;
    EXPECT_EQ(gallery, int(std::size(kSizes)));
}

TEST(GalleryArtwork, PressedFormsAreLitBlueAndDifferFromTheirNormalForms) {
    for (const auto& [name, size, normal] : kSizes) {
        if (!*normal) continue;
        SCOPED_TRACE(name);
        const Picture* down = Artwork::find(name);
        const Picture* up = Artwork::find(normal);
        ASSERT_TRUE(down && up);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            auto a = built(*up, scale);
            auto b = built(*down, scale);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a->pixelSize(), b->pixelSize());
            const auto px = a->pixelSize();
            int differing = 0;
            for (int y = 0; y < px.height; ++y)
                for (int x = 0; x < px.width; ++x) differing += differs(a->pixelAt(x, y), b->pixelAt(x, y));
            EXPECT_GT(differing / double(px.width * px.height), 0.3);
            // On the plate above the mark: dark and see-through when up,
            // nearly opaque blue when down.
            const int x = px.width / 2, y = px.height / 8;
            const auto plain = a->pixelAt(x, y);
            const auto lit = b->pixelAt(x, y);
            EXPECT_GT(alphaOf(plain), 0);
            EXPECT_LT(alphaOf(plain), 200);
            EXPECT_GT(alphaOf(lit), 200);
            EXPECT_GT(channel(lit, 0), channel(lit, 16) + 80);
            // The mark's middle is white in both.
            for (const auto& image : {a, b}) {
                const auto centre = image->pixelAt(px.width / 2, px.height / 2);
                EXPECT_GT(channel(centre, 16), 220);
                EXPECT_GT(alphaOf(centre), 200);
            }
        }
    }
}

} // namespace gallery_artwork_test
