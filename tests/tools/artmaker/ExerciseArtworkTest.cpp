// The exercises' pictures: each at the size the exercise lays it out with,
// at both screen scales, in the build's resources folder; the palette's
// crayons show the colour their brush paints and point into the board; the
// line-matching dot's lit form stands out; the colouring board's background
// is solid and its edit panel leaves white paper under the painting surface.
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/ExerciseArtwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace exercise_artwork_test {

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
};

// Sizes in design units of the 1024 × 768 board (the colouring screen) or
// in points (the dots beside line-matching cells).
const Sized kSizes[] = {
    {"ConnectLinePointUp.png", {15, 15}}, {"ConnectLinePointDown.png", {15, 15}},
    {"paintBackground.png", {1024, 768}}, {"editPanel.png", {1024, 768}},
    {"drpurple.png", {95, 28}},           {"pink.png", {95, 28}},
    {"grey.png", {95, 28}},               {"Orange.png", {95, 28}},
    {"whitegrey.png", {95, 28}},          {"lightblue.png", {95, 28}},
    {"mud.png", {95, 28}},                {"LightGreen.png", {95, 28}},
    {"black.png", {95, 28}},              {"brown.png", {95, 28}},
    {"yellow.png", {95, 28}},             {"green.png", {95, 28}},
    {"bule.png", {95, 28}},               {"red.png", {95, 28}},
    {"sky.png", {95, 28}},                {"purple.png", {95, 28}},
    {"eraser.png", {93, 79}},             {"paintClean.png", {70, 67}},
    {"paintSave.png", {65, 67}},
};

// The colour each crayon's brush paints (0 … 255 per channel) and its
// column.
struct Crayon {
    const char* name;
    float r, g, b;
    bool left;
};

const Crayon kCrayons[] = {
    {"drpurple.png", 0.705f, 0, 1, true},          {"pink.png", 1, 0.713f, 0.756f, true},
    {"grey.png", 0.5f, 0.5f, 0.5f, true},          {"Orange.png", 1, 0.647f, 0, true},
    {"whitegrey.png", 0.741f, 0.717f, 0.419f, true}, {"lightblue.png", 0, 0.478f, 1, true},
    {"mud.png", 0.317f, 0.105f, 0.023f, true},     {"LightGreen.png", 0, 1, 0.972f, true},
    {"black.png", 0, 0, 0, false},                 {"brown.png", 1, 0.494f, 0, false},
    {"yellow.png", 1, 1, 0, false},                {"green.png", 0, 1, 0, false},
    {"bule.png", 0, 0, 1, false},                  {"red.png", 1, 0, 0, false},
    {"sky.png", 0, 0.727f, 1, false},              {"purple.png", 0.261f, 0.203f, 0.605f, false},
};

TEST(ExerciseArtwork, EveryPictureComesAtItsLayoutSizeAtBothScalesInTheResourcesFolder) {
    for (const auto& [name, size] : kSizes) {
        SCOPED_TRACE(name);
        const Picture* picture = Artwork::find(name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size, size);
        // Not one of the panels' square buttons.
        EXPECT_NE(picture->shape, artmaker::Shape::Button);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            auto image = built(*picture, scale);
            ASSERT_TRUE(image);
            const gfx::PixelSize expected{int(size.width) * scale, int(size.height) * scale};
            ASSERT_EQ(image->pixelSize(), expected);
            // Visibly drawn: a good part covered, in more than two colours.
            std::set<std::uint32_t> colours;
            int covered = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x) {
                    const auto px = image->pixelAt(x, y);
                    covered += alphaOf(px) > 0;
                    if (colours.size() < 8) colours.insert(px);
                }
            EXPECT_GT(covered / double(expected.width * expected.height), 0.25);
            EXPECT_GT(colours.size(), 2u);
        }
    }
    // The drawing code and this table agree on what belongs to the exercises.
    int exercise = 0;
    for (const auto& picture : Artwork::pictures()) exercise += picture.glyph == artmaker::Glyph::Exercise;
    EXPECT_EQ(exercise, int(std::size(kSizes)));
}

TEST(ExerciseArtwork, CrayonsShowTheColourTheirBrushPaintsAtTheirCentre) {
    ASSERT_EQ(artmaker::paletteButtons().size(), std::size(kCrayons));
    for (const auto& crayon : kCrayons) {
        SCOPED_TRACE(crayon.name);
        const Picture* picture = Artwork::find(crayon.name);
        ASSERT_TRUE(picture);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            for (const auto& image : {built(*picture, scale), Artwork::draw(*picture, scale)}) {
                ASSERT_TRUE(image);
                const auto size = image->pixelSize();
                const std::uint32_t centre = image->pixelAt(size.width / 2, size.height / 2);
                EXPECT_EQ(alphaOf(centre), 255);
                EXPECT_NEAR(channel(centre, 16), std::lround(crayon.r * 255), 1);
                EXPECT_NEAR(channel(centre, 8), std::lround(crayon.g * 255), 1);
                EXPECT_NEAR(channel(centre, 0), std::lround(crayon.b * 255), 1);
            }
        }
    }
}

// The left column stands 30 units out of the board's left edge and the
// right column out of its right edge: each crayon's tip is on the end that
// lies inside the board, a point at the middle of the end with clear
// corners, while the other end is the body's full height.
TEST(ExerciseArtwork, CrayonsPointIntoTheBoardFromTheirColumn) {
    for (const auto& crayon : kCrayons) {
        SCOPED_TRACE(crayon.name);
        const Picture* picture = Artwork::find(crayon.name);
        ASSERT_TRUE(picture);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            auto image = built(*picture, scale);
            ASSERT_TRUE(image);
            const int w = image->pixelSize().width;
            const int tipX = (crayon.left ? 88 : 6) * scale;
            const int backX = (crayon.left ? 2 : 92) * scale;
            const int mid = 14 * scale, nearTop = 7 * scale;
            ASSERT_LT(tipX, w);
            EXPECT_GT(alphaOf(image->pixelAt(tipX, mid)), 200);
            EXPECT_EQ(alphaOf(image->pixelAt(tipX, nearTop)), 0);
            EXPECT_GT(alphaOf(image->pixelAt(backX, mid)), 200);
            EXPECT_GT(alphaOf(image->pixelAt(backX, nearTop)), 200);
        }
    }
}

// A dot is round (clear corners); the lit dot beside a chosen or matched
// cell differs clearly from the plain one: an orange middle instead of a
// white one.
TEST(ExerciseArtwork, LineMatchingDotsAreRoundAndTheLitOneIsOrange) {
    const Picture* plain = Artwork::find("ConnectLinePointUp.png");
    const Picture* lit = Artwork::find("ConnectLinePointDown.png");
    ASSERT_TRUE(plain && lit);
    EXPECT_FALSE(plain->highlighted);
    EXPECT_TRUE(lit->highlighted);
    EXPECT_EQ(lit->normalName, "ConnectLinePointUp.png");
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        auto a = built(*plain, scale);
        auto b = built(*lit, scale);
        ASSERT_TRUE(a && b);
        const int n = 15 * scale;
        for (const auto& image : {a, b}) {
            EXPECT_EQ(alphaOf(image->pixelAt(0, 0)), 0);
            EXPECT_EQ(alphaOf(image->pixelAt(n - 1, n - 1)), 0);
        }
        // Between ring and centre (the plain dot has a grey pip in its
        // very middle).
        const std::uint32_t white = a->pixelAt(n / 2 - 3 * scale, n / 2);
        EXPECT_EQ(white, 0xffffffffu);
        const std::uint32_t orange = b->pixelAt(n / 2, n / 2);
        EXPECT_EQ(alphaOf(orange), 255);
        EXPECT_EQ(channel(orange, 16), 255);
        EXPECT_LT(channel(orange, 0), 64);
        EXPECT_GT(channel(orange, 8), 100);
        EXPECT_LT(channel(orange, 8), 180);
    }
}

// The background fills the whole board; the edit panel lays white paper
// exactly under the painting surface (195, 151, 648 × 488), a frame round
// it, and leaves the board above the frame clear so the background shows.
TEST(ExerciseArtwork, BoardBackgroundIsSolidAndTheEditPanelFramesWhitePaperUnderTheSurface) {
    const Picture* background = Artwork::find("paintBackground.png");
    const Picture* panel = Artwork::find("editPanel.png");
    ASSERT_TRUE(background && panel);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        auto back = built(*background, scale);
        auto edit = built(*panel, scale);
        ASSERT_TRUE(back && edit);
        for (int y = 0; y < 768; y += 32)
            for (int x = 0; x < 1024; x += 32)
                ASSERT_EQ(alphaOf(back->pixelAt(x * scale, y * scale)), 255) << x << "," << y;
        auto at = [&](int x, int y) { return edit->pixelAt(x * scale, y * scale); };
        // The paper, corner to corner.
        for (const auto& [x, y] : {std::pair{195, 151}, {842, 151}, {195, 638}, {842, 638}, {519, 395}})
            EXPECT_EQ(at(x, y), 0xffffffffu) << x << "," << y;
        // Just outside the paper: the frame, opaque and not white.
        for (const auto& [x, y] : {std::pair{185, 395}, {852, 395}, {519, 141}, {519, 648}}) {
            EXPECT_EQ(alphaOf(at(x, y)), 255) << x << "," << y;
            EXPECT_NE(at(x, y), 0xffffffffu) << x << "," << y;
        }
        // Above the frame, between the trays: clear.
        EXPECT_EQ(alphaOf(at(512, 60)), 0);
        EXPECT_EQ(alphaOf(at(140, 400)), 0);
    }
}

} // namespace exercise_artwork_test
