// The quiz's and the jigsaw puzzle's pictures: every name they load, at the
// size their layouts give it, at both screen scales, in the build's
// resources folder; pressed forms that differ from their normal forms; the
// select buttons' marks in their colours; the sound pictures leaving the
// progress ring's band clear; the break line flat along the quiz; the
// puzzle's background opaque with its board where the pieces snap.
#include "platform/gfx/Image.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/QuizArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace quiz_artwork_test {

using artmaker::Artwork;
using artmaker::Picture;

int alphaOf(std::uint32_t argb) { return int(argb >> 24); }
int red(std::uint32_t argb) { return int((argb >> 16) & 0xff); }
int green(std::uint32_t argb) { return int((argb >> 8) & 0xff); }
int blue(std::uint32_t argb) { return int(argb & 0xff); }

gfx::ImagePtr built(const Picture& picture, int scale) {
    return gfx::Image::fromFile(std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + Artwork::fileName(picture, scale));
}

gfx::ImagePtr builtNamed(const char* name, int scale) {
    const Picture* picture = Artwork::find(name);
    return picture ? built(*picture, scale) : nullptr;
}

struct Sized {
    const char* name;
    gfx::Size size;
    const char* normal;  // the normal form of a pressed one, else ""
};

// Every picture the quiz and the puzzle load by name, with its layout size.
const Sized kSizes[] = {
    {"quiz_breakline.png", {810, 4}, ""},
    {"quiz_sel_btn_n.png", {22, 22}, ""},
    {"quiz_sel_btn_h.png", {22, 22}, "quiz_sel_btn_n.png"},
    {"quiz_sel_btn_ns.png", {22, 22}, ""},
    {"quiz_sel_btn_s.png", {22, 22}, ""},
    {"quiz_sel_btn_w.png", {22, 22}, ""},
    {"quiz_pre.png", {29, 28}, ""},
    {"quiz_next.png", {29, 28}, ""},
    {"play.png", {50, 50}, ""},
    {"stop.png", {50, 50}, ""},
    {"loading.png", {44, 44}, ""},
    {"puzzle-background.png", {1024, 768}, ""},
    {"puzzle-2-3.png", {112, 46}, ""},
    {"puzzle-2-3-pressed.png", {112, 46}, "puzzle-2-3.png"},
    {"puzzle-3-4.png", {112, 46}, ""},
    {"puzzle-3-4-pressed.png", {112, 46}, "puzzle-3-4.png"},
    {"puzzle-4-6.png", {112, 46}, ""},
    {"puzzle-4-6-pressed.png", {112, 46}, "puzzle-4-6.png"},
    {"puzzle-star.png", {112, 46}, ""},
    {"puzzle-star-pressed.png", {112, 46}, "puzzle-star.png"},
    {"puzzle-start.png", {150, 150}, ""},
    {"puzzle-start-pressed.png", {150, 150}, "puzzle-start.png"},
    {"puzzle-lineh.png", {597, 2}, ""},
    {"puzzle-linev.png", {2, 441}, ""},
    {"puzzle-popup.png", {444, 217}, ""},
    {"puzzle-finish-popup.png", {457, 325}, ""},
    {"puzzle-ok.png", {151, 45}, ""},
    {"puzzle-ok-pressed.png", {151, 45}, "puzzle-ok.png"},
    {"puzzle-cancel.png", {151, 45}, ""},
    {"puzzle-cencel-pressed.png", {151, 45}, "puzzle-cancel.png"},
};

double coverage(const gfx::Image& image) {
    const auto px = image.pixelSize();
    int covered = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) covered += alphaOf(image.pixelAt(x, y)) > 0;
    return covered / double(px.width * px.height);
}

TEST(QuizArtwork, EveryNameTheQuizAndThePuzzleLoadIsDrawnAtItsLayoutSizeAtBothScales) {
    for (const auto& [name, size, normal] : kSizes) {
        SCOPED_TRACE(name);
        const Picture* picture = Artwork::find(name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->glyph, artmaker::Glyph::Quiz);
        EXPECT_EQ(picture->size, size);
        EXPECT_EQ(picture->normalName, normal);
        EXPECT_EQ(picture->highlighted, *normal != 0);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            for (const auto& image : {built(*picture, scale), Artwork::draw(*picture, scale)}) {
                ASSERT_TRUE(image);
                ASSERT_EQ(image->pixelSize(),
                          (gfx::PixelSize{int(size.width) * scale, int(size.height) * scale}));
                // Visibly drawn.
                EXPECT_GT(coverage(*image), 0.1);
            }
        }
    }
    // The drawing code and this table agree on what belongs to the family,
    // and the correctly spelt cancel name is not drawn in place of the one
    // the puzzle loads.
    int family = 0;
    for (const auto& picture : Artwork::pictures()) family += picture.glyph == artmaker::Glyph::Quiz;
    EXPECT_EQ(family, int(std::size(kSizes)));
    EXPECT_EQ(Artwork::find("puzzle-cancel-pressed.png"), nullptr);
    // "loading" is loaded without its extension; the named lookup adds it.
    EXPECT_TRUE(Artwork::find("loading.png"));
}

TEST(QuizArtwork, PressedFormsDifferFromTheirNormalForms) {
    for (const auto& [name, size, normal] : kSizes) {
        if (!*normal) continue;
        SCOPED_TRACE(name);
        for (int scale : {1, 2}) {
            auto up = builtNamed(normal, scale);
            auto down = builtNamed(name, scale);
            ASSERT_TRUE(up && down);
            ASSERT_EQ(up->pixelSize(), down->pixelSize());
            const auto px = up->pixelSize();
            int differing = 0;
            for (int y = 0; y < px.height; ++y)
                for (int x = 0; x < px.width; ++x) {
                    const auto a = up->pixelAt(x, y), b = down->pixelAt(x, y);
                    const int most = std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)),
                                                std::abs(blue(a) - blue(b)), std::abs(alphaOf(a) - alphaOf(b))});
                    differing += most > 24;
                }
            EXPECT_GT(differing / double(px.width * px.height), 0.2);
        }
    }
}

TEST(QuizArtwork, SelectButtonsShowTheChoiceAndTheRightOrWrongMarkInTheirColours) {
    struct Case {
        const char* name;
        // What dominates the button at a point (in points): the face above
        // the middle, clear of the right and wrong marks, or the chosen
        // button's dot in the middle.
        enum { White, Blue, Green, Red } colour;
        int x, y;
    };
    const Case cases[] = {
        {"quiz_sel_btn_n.png", Case::White, 11, 5},
        {"quiz_sel_btn_ns.png", Case::Blue, 11, 11},
        {"quiz_sel_btn_ns.png", Case::White, 11, 4},
        {"quiz_sel_btn_s.png", Case::Green, 11, 5},
        {"quiz_sel_btn_w.png", Case::Red, 11, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int scale : {1, 2}) {
            auto image = builtNamed(c.name, scale);
            ASSERT_TRUE(image);
            // Round: the corners are clear.
            EXPECT_EQ(alphaOf(image->pixelAt(0, 0)), 0);
            const auto px = image->pixelAt(c.x * scale, c.y * scale);
            EXPECT_GT(alphaOf(px), 200);
            switch (c.colour) {
            case Case::White: EXPECT_GT(std::min({red(px), green(px), blue(px)}), 220); break;
            case Case::Blue: EXPECT_GT(blue(px), red(px) + 80); break;
            case Case::Green: EXPECT_GT(green(px), red(px) + 60); break;
            case Case::Red: EXPECT_GT(red(px), green(px) + 80); break;
            }
        }
    }
}

TEST(QuizArtwork, SoundPicturesLeaveTheProgressRingsBandClear) {
    for (const char* name : {"play.png", "stop.png"}) {
        SCOPED_TRACE(name);
        for (int scale : {1, 2}) {
            auto image = builtNamed(name, scale);
            ASSERT_TRUE(image);
            const float c = 25.0f * float(scale);
            // The ring is drawn between the radii 16 and 24: nothing of the
            // picture is there, all the way round.
            for (int step = 0; step < 24; ++step) {
                const float angle = float(step) * 2 * 3.14159265f / 24;
                for (float radius : {17.0f, 20.0f, 23.5f}) {
                    const int x = int(c + radius * float(scale) * std::cos(angle));
                    const int y = int(c + radius * float(scale) * std::sin(angle));
                    EXPECT_EQ(alphaOf(image->pixelAt(x, y)), 0) << radius << " " << step;
                }
            }
            // The middle carries the white symbol on its dark disc.
            const auto middle = image->pixelAt(int(c), int(c));
            EXPECT_GT(alphaOf(middle), 200);
            EXPECT_GT(red(middle), 200);
            const auto disc = image->pixelAt(int(c), int(c + 12.5f * float(scale)));
            EXPECT_GT(alphaOf(disc), 150);
            EXPECT_LT(red(disc), 80);
        }
    }
}

TEST(QuizArtwork, StretchedAndTiledPicturesHoldTheirShape) {
    // The break line is stretched across the quiz: every column is the same.
    const Picture* line = Artwork::find("quiz_breakline.png");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->stretch.horizontal);
    auto image = built(*line, 2);
    ASSERT_TRUE(image);
    const auto px = image->pixelSize();
    for (int y = 0; y < px.height; ++y)
        for (int x = 1; x < px.width; ++x) ASSERT_EQ(image->pixelAt(x, y), image->pixelAt(0, y)) << x << "," << y;

    // The board's grid lines are solid all along.
    for (const char* name : {"puzzle-lineh.png", "puzzle-linev.png"}) {
        auto grid = builtNamed(name, 1);
        ASSERT_TRUE(grid);
        EXPECT_EQ(coverage(*grid), 1.0) << name;
    }

    // The puzzle's background covers the whole screen, and the board where
    // the pieces snap is one flat colour, unlike the table round it.
    auto background = builtNamed("puzzle-background.png", 1);
    ASSERT_TRUE(background);
    EXPECT_EQ(coverage(*background), 1.0);
    const auto board = background->pixelAt(213 + 5, 123 + 5);
    for (auto [x, y] : {std::pair{213 + 590, 123 + 5}, {213 + 300, 123 + 220}, {213 + 5, 123 + 435}})
        EXPECT_EQ(background->pixelAt(x, y), board);
    const auto table = background->pixelAt(840, 40);
    EXPECT_GT(std::abs(red(table) - red(board)) + std::abs(green(table) - green(board)), 60);
}

} // namespace quiz_artwork_test
