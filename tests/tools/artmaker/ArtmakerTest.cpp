// artmaker: the framework's pictures come out at the sizes the panels lay
// them out with, at both screen scales, visibly drawn, with pressed forms
// that look pressed; the named-image lookup and the audio reader take what
// it writes; and the build's list of files and the drawings agree.
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/media/AudioDecoder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/Maker.h"
#include "tools/artmaker/PageTurnSound.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace artmaker_test {

using artmaker::Artwork;
using artmaker::Maker;
using artmaker::PageTurnSound;
using artmaker::Picture;
using base::Files;

// The pictures the basic control panel loads by name: normal form, pressed
// (or selected) form.
const std::pair<const char*, const char*> kPanelPairs[] = {
    {"ops.png", "ops_hg.png"},           {"home.png", "home_hg.png"},
    {"next.png", "next_hg.png"},         {"pre.png", "pre_hg.png"},
    {"exit.png", "exit_hg.png"},         {"bg_audio.png", "bg_audio_hg.png"},
    {"search_page.png", "search_page_hd.png"},
};

// The buttons of each bar or form, which the reader sees side by side: the
// basic panel's, the slider panel's top bar ("Up" normal, "Down" pressed or
// selected), the magazine panel's bar and the share form's. Pairs without a
// pressed form have "" as the second name.
struct ButtonSet {
    const char* what;
    std::vector<std::pair<const char*, const char*>> pairs;
    gfx::Size size;
};

const ButtonSet kButtonSets[] = {
    {"basic panel",
     {std::begin(kPanelPairs), std::end(kPanelPairs)},
     {44, 44}},
    {"slider panel, 44 × 44",
     {{"Indesign_NavHomeBtnUp.png", "Indesign_NavHomeBtnDown.png"},
      {"Indesign_NavBackBtnUp.png", "Indesign_NavBackBtnDown.png"},
      {"Indesign_NavCataBtnUp.png", "Indesign_NavCataBtnDown.png"},
      {"Indesign_ShowCoNorUp.png", "Indesign_ShowCoNorDown.png"},
      {"Indesign_ShowCoSeleUp.png", "Indesign_ShowCoSeleDown.png"},
      {"Indesign_SearchBtnUp.png", "Indesign_SearchBtnDown.png"}},
     {44, 44}},
    {"slider panel, 44 × 43",
     {{"Indesign_BackBtnUp.png", "Indesign_BackBtnDown.png"}, {"Indesign_ShareBtnUp.png", "Indesign_ShareBtnDown.png"}},
     {44, 43}},
    {"magazine panel",
     {{"mg_home_btn_n.png", ""},
      {"mg_share_btn_n.png", ""},
      {"mg_return_btn_n.png", ""},
      {"Magazine_ShowCoNorUp.png", "Magazine_ShowCoNorDown.png"},
      {"Magazine_ShowCoSeleUp.png", "Magazine_ShowCoSeleDown.png"}},
     {44, 44}},
    {"share list", {{"Weibo.png", ""}}, {48, 48}},
    {"share form", {{"close_btn_n.png", "close_btn_h.png"}}, {30, 30}},
};

// Pictures of the slider and magazine panels, their popups and the share
// form that are not square buttons, at the sizes their layouts give them.
struct Piece {
    const char* name;
    gfx::Size size;
    artmaker::Shape shape;
    const char* normal;  // the normal form of a pressed one, else ""
};

const Piece kPieces[] = {
    {"Indesign_TopNavBgImg.png", {1024, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottomNavBgImg.png", {1024, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottomNavBgImgPro.png", {768, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottomNavBgImgPro4Ver.png", {320, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottomNavBgImgPro4Hor.png", {480, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottomNavBgImgPro5Hor.png", {568, 44}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImg.png", {1024, 187}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImgPro.png", {768, 187}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImg4Ver.png", {320, 122}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImg5Ver.png", {320, 155}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImg4Hor.png", {480, 120}, artmaker::Shape::Backdrop, ""},
    {"Indesign_TitleBgImg5Hor.png", {568, 120}, artmaker::Shape::Backdrop, ""},
    {"Indesign_SliderBarClearBg.png", {1004, 8}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottonNavSliderBtnUp.png", {22, 22}, artmaker::Shape::Backdrop, ""},
    {"Indesign_BottonNavSliderBtnDown.png", {22, 22}, artmaker::Shape::Backdrop, "Indesign_BottonNavSliderBtnUp.png"},
    {"Indesign_Colle_BgImg.png", {323, 724}, artmaker::Shape::Backdrop, ""},
    {"Indesign_Cata_BgImg.png", {323, 724}, artmaker::Shape::Backdrop, ""},
    {"Indesign_Colle_HeadBgImg.png", {319, 33}, artmaker::Shape::Backdrop, ""},
    {"Indesign_CollectionBtnUp.png", {30, 25}, artmaker::Shape::Pill, ""},
    {"Indesign_CollectionBtnDown.png", {30, 25}, artmaker::Shape::Pill, "Indesign_CollectionBtnUp.png"},
    {"Indesign_Cata_CollectImg.png", {14, 14}, artmaker::Shape::Mark, ""},
    {"mg_con_bg.png", {1024, 44}, artmaker::Shape::Backdrop, ""},
    {"sns_bg.png", {438, 258}, artmaker::Shape::Backdrop, ""},
    {"text_bg.png", {210, 143}, artmaker::Shape::Backdrop, ""},
    {"sc_send_btn_n.png", {80, 31}, artmaker::Shape::Pill, ""},
    {"sns_logout.png", {80, 28}, artmaker::Shape::Pill, ""},
    {"sns_login.png", {80, 28}, artmaker::Shape::Pill, "sns_logout.png"},
    {"sns_logout_btn.png", {60, 18}, artmaker::Shape::Pill, ""},
    {"PageControlUnSelectedImg.png", {12, 12}, artmaker::Shape::Backdrop, ""},
    {"PageControlSelectedImg.png", {12, 12}, artmaker::Shape::Backdrop, "PageControlUnSelectedImg.png"},
};

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

int alphaOf(std::uint32_t argb) { return int(argb >> 24); }
int channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xff); }

// Largest difference of any channel between two premultiplied pixels.
int pixelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16, 24}) d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
    return d;
}

// Share of the pixels of two same-sized images that differ clearly.
double differingShare(const gfx::Image& a, const gfx::Image& b) {
    const auto size = a.pixelSize();
    int differing = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (pixelDistance(a.pixelAt(x, y), b.pixelAt(x, y)) > 48) ++differing;
    return double(differing) / double(size.width * size.height);
}

testsupport::ProgramRun runArtmaker(const std::string& args) {
    return testsupport::runProgram(std::string(ARTMAKER_PATH) + " " + args + " 2>&1");
}

// One resources folder written by the tool's own code, shared by the tests
// that only read it.
class ArtmakerOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        std::string error;
        made_ = Maker::make(dir_->path(), {}, error);
        error_ = error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << error_; }

    static std::string path(const std::string& file) { return Files::join(dir_->path(), file); }
    static std::string root() { return dir_->path(); }

    static gfx::ImagePtr load(const Picture& picture, int scale) {
        return gfx::Image::fromFile(path(Artwork::fileName(picture, scale)));
    }

private:
    static inline testsupport::TempDir* dir_ = nullptr;
    static inline bool made_ = false;
    static inline std::string error_;
};

TEST_F(ArtmakerOutput, WritesEveryFileTheBuildListsAndNoOther) {
    const auto listed = readLines(FRAMEWORK_FILES_LIST);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(asSet(listed), asSet(Maker::outputFiles()));
    EXPECT_EQ(listed.size(), asSet(listed).size()) << "a file is listed twice";
    for (const auto& file : listed) {
        EXPECT_TRUE(Files::exists(path(file))) << file;
        // The build ran the tool into its own resources folder too.
        EXPECT_TRUE(Files::exists(std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + file)) << file;
    }
}

TEST_F(ArtmakerOutput, HasEveryPictureThePanelLoadsAtItsButtonSize) {
    for (const auto& [normal, pressed] : kPanelPairs) {
        const Picture* n = Artwork::find(normal);
        const Picture* p = Artwork::find(pressed);
        ASSERT_TRUE(n) << normal;
        ASSERT_TRUE(p) << pressed;
        EXPECT_FALSE(n->highlighted) << normal;
        EXPECT_TRUE(p->highlighted) << pressed;
        EXPECT_EQ(p->normalName, normal);
        EXPECT_EQ(n->size, (gfx::Size{44, 44})) << normal;
        EXPECT_EQ(p->size, n->size) << pressed;
    }
}

TEST_F(ArtmakerOutput, HasEveryButtonOfEachBarAtItsSizeWithItsPressedForm) {
    int listed = 0;
    for (const auto& set : kButtonSets) {
        SCOPED_TRACE(set.what);
        for (const auto& [normal, pressed] : set.pairs) {
            const Picture* n = Artwork::find(normal);
            ASSERT_TRUE(n) << normal;
            EXPECT_EQ(n->shape, artmaker::Shape::Button) << normal;
            EXPECT_FALSE(n->highlighted) << normal;
            EXPECT_EQ(n->size, set.size) << normal;
            ++listed;
            if (!*pressed) continue;
            const Picture* p = Artwork::find(pressed);
            ASSERT_TRUE(p) << pressed;
            EXPECT_TRUE(p->highlighted) << pressed;
            EXPECT_EQ(p->normalName, normal);
            EXPECT_EQ(p->size, set.size) << pressed;
            ++listed;
        }
    }
    // No square button is drawn that no bar shows.
    int buttons = 0;
    for (const auto& picture : Artwork::pictures()) buttons += picture.shape == artmaker::Shape::Button;
    EXPECT_EQ(buttons, listed);
}

TEST_F(ArtmakerOutput, PanelBarsPopupsSliderAndShareFormPiecesComeAtTheirLayoutSizes) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        const Picture* picture = Artwork::find(piece.name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size, piece.size);
        EXPECT_EQ(picture->shape, piece.shape);
        EXPECT_EQ(picture->normalName, piece.normal);
        EXPECT_EQ(picture->highlighted, *piece.normal != 0);
        for (int scale : {1, 2}) {
            auto image = load(*picture, scale);
            ASSERT_TRUE(image);
            const gfx::PixelSize expected{int(piece.size.width) * scale, int(piece.size.height) * scale};
            ASSERT_EQ(image->pixelSize(), expected);
            // Something is drawn, and it is not a filled rectangle of one
            // colour either.
            std::set<std::uint32_t> colours;
            int covered = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x) {
                    const auto px = image->pixelAt(x, y);
                    covered += alphaOf(px) > 0;
                    if (colours.size() < 8) colours.insert(px);
                }
            EXPECT_GT(covered / double(expected.width * expected.height), 0.25) << "scale " << scale;
            EXPECT_GT(colours.size(), 2u) << "scale " << scale;
        }
        if (*piece.normal) {
            auto normal = load(*Artwork::find(piece.normal), 1);
            auto lit = load(*picture, 1);
            ASSERT_TRUE(normal && lit);
            EXPECT_GT(differingShare(*normal, *lit), 0.1);
        }
    }
}

// Bars, strips and popup backgrounds are stretched to the screen, the
// slider's track to the slider's width with 6-point caps: between the caps
// every column (stretched along x) or row (along y) is the same, so the
// stretched picture keeps its ends and edges as drawn.
TEST_F(ArtmakerOutput, StretchedPicturesAreFlatBetweenTheirCaps) {
    const char* const stretched[] = {
        "Indesign_TopNavBgImg.png",      "Indesign_BottomNavBgImg.png",     "Indesign_BottomNavBgImgPro.png",
        "Indesign_BottomNavBgImgPro4Ver.png", "Indesign_BottomNavBgImgPro4Hor.png",
        "Indesign_BottomNavBgImgPro5Hor.png", "Indesign_TitleBgImg.png",    "Indesign_TitleBgImgPro.png",
        "Indesign_TitleBgImg4Ver.png",   "Indesign_TitleBgImg5Ver.png",     "Indesign_TitleBgImg4Hor.png",
        "Indesign_TitleBgImg5Hor.png",   "Indesign_SliderBarClearBg.png",   "Indesign_Colle_BgImg.png",
        "Indesign_Cata_BgImg.png",       "Indesign_Colle_HeadBgImg.png",    "mg_con_bg.png",
        "lc_bg.png",                     "tbp.png",                         "orangeSlide.png",
        "yellowSlide.png",
    };
    for (const char* name : stretched) {
        const Picture* picture = Artwork::find(name);
        ASSERT_TRUE(picture) << name;
        EXPECT_TRUE(picture->stretch.horizontal || picture->stretch.vertical) << name;
    }
    const Picture* track = Artwork::find("Indesign_SliderBarClearBg.png");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->stretch.caps, (gfx::EdgeInsets{0, 6, 0, 6}));
    EXPECT_TRUE(track->stretch.horizontal);
    EXPECT_FALSE(track->stretch.vertical);

    for (const auto& picture : Artwork::pictures()) {
        const auto& st = picture.stretch;
        if (!st.horizontal && !st.vertical) continue;
        // The caps leave a middle at least a point wide.
        if (st.horizontal) {
            EXPECT_LE(st.caps.left + st.caps.right + 1, picture.size.width) << picture.name;
        }
        if (st.vertical) {
            EXPECT_LE(st.caps.top + st.caps.bottom + 1, picture.size.height) << picture.name;
        }
        for (int scale : {1, 2}) {
            SCOPED_TRACE(Artwork::fileName(picture, scale));
            auto image = load(picture, scale);
            ASSERT_TRUE(image);
            const auto size = image->pixelSize();
            if (st.horizontal) {
                const int from = int(st.caps.left) * scale, to = size.width - int(st.caps.right) * scale;
                int uneven = 0;
                for (int x = from + 1; x < to; ++x)
                    for (int y = 0; y < size.height; ++y)
                        uneven += pixelDistance(image->pixelAt(x, y), image->pixelAt(from, y)) > 2;
                EXPECT_EQ(uneven, 0);
            }
            if (st.vertical) {
                const int from = int(st.caps.top) * scale, to = size.height - int(st.caps.bottom) * scale;
                int uneven = 0;
                for (int y = from + 1; y < to; ++y)
                    for (int x = 0; x < size.width; ++x)
                        uneven += pixelDistance(image->pixelAt(x, y), image->pixelAt(x, from)) > 2;
                EXPECT_EQ(uneven, 0);
            }
        }
    }
}

// The track stretched through the platform's caps, shorter (a phone's
// slider, the part left of the thumb) or longer, keeps its round ends: the
// stretched picture's ends are the drawn picture's caps.
TEST_F(ArtmakerOutput, SliderTrackStretchedWithItsCapsKeepsItsRoundEnds) {
    const Picture* picture = Artwork::find("Indesign_SliderBarClearBg.png");
    ASSERT_TRUE(picture);
    auto file = load(*picture, 2);
    ASSERT_TRUE(file);
    auto track = file->withScale(2);
    ASSERT_TRUE(track);
    auto stretchable = track->resizable(0, 6, 0, 6);
    ASSERT_TRUE(stretchable);
    for (float width : {40.0f, 300.0f, 1500.0f}) {
        SCOPED_TRACE(width);
        gfx::BitmapContext ctx({width, picture->size.height}, false, 2);
        ctx.drawImage(*stretchable, {0, 0, width, picture->size.height});
        auto drawn = ctx.image();
        ASSERT_TRUE(drawn);
        const auto px = track->pixelSize();
        const auto dpx = drawn->pixelSize();
        int differing = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < 12; ++x) {
                differing += pixelDistance(track->pixelAt(x, y), drawn->pixelAt(x, y)) > 24;
                differing += pixelDistance(track->pixelAt(px.width - 1 - x, y), drawn->pixelAt(dpx.width - 1 - x, y)) > 24;
            }
        EXPECT_EQ(differing, 0);
        // The corner pixels stay clear: the ends are round, not cut square.
        EXPECT_EQ(alphaOf(drawn->pixelAt(0, 0)), 0);
        EXPECT_EQ(alphaOf(drawn->pixelAt(dpx.width - 1, dpx.height - 1)), 0);
    }
}

// The panels lay the bookmark button's foreground picture (bookmarked or
// not) over its background picture (not bookmarked): the bookmarked ribbon
// must show through that layering.
TEST_F(ArtmakerOutput, BookmarkedRibbonShowsOverTheNotBookmarkedBackground) {
    const std::pair<const char*, const char*> layers[] = {
        {"Indesign_ShowCoNorUp.png", "Indesign_ShowCoSeleUp.png"},
        {"Indesign_ShowCoNorDown.png", "Indesign_ShowCoSeleDown.png"},
        {"Magazine_ShowCoNorUp.png", "Magazine_ShowCoSeleUp.png"},
        {"Magazine_ShowCoNorDown.png", "Magazine_ShowCoSeleDown.png"},
    };
    for (const auto& [background, bookmarked] : layers) {
        SCOPED_TRACE(bookmarked);
        auto under = load(*Artwork::find(background), 1);
        auto mark = load(*Artwork::find(bookmarked), 1);
        ASSERT_TRUE(under && mark);
        auto layered = [&](const gfx::Image& top) {
            gfx::BitmapContext ctx({44, 44}, false, 1);
            ctx.drawImage(*under, {0, 0, 44, 44});
            ctx.drawImage(top, {0, 0, 44, 44});
            return ctx.image();
        };
        auto plain = layered(*under);
        auto marked = layered(*mark);
        ASSERT_TRUE(plain && marked);
        EXPECT_GT(differingShare(*plain, *marked), 0.05);
    }
}

TEST_F(ArtmakerOutput, PicturesDecodeAtTheirSizeAndShowAGlyphOnAPlate) {
    for (const auto& picture : Artwork::pictures()) {
        if (picture.shape != artmaker::Shape::Button) continue;
        for (int scale : {1, 2}) {
            SCOPED_TRACE(Artwork::fileName(picture, scale));
            auto image = load(picture, scale);
            ASSERT_TRUE(image);
            const gfx::PixelSize expected{int(picture.size.width) * scale, int(picture.size.height) * scale};
            ASSERT_EQ(image->pixelSize(), expected);

            // Mostly covered (the plate), with transparent corners, and a
            // light glyph that stands out from the plate.
            int covered = 0, light = 0, plate = 0;
            for (int y = 0; y < expected.height; ++y) {
                for (int x = 0; x < expected.width; ++x) {
                    const auto px = image->pixelAt(x, y);
                    if (alphaOf(px) == 0) continue;
                    ++covered;
                    if (alphaOf(px) > 200 && channel(px, 0) > 220 && channel(px, 8) > 220) ++light;
                    else ++plate;
                }
            }
            const double all = double(expected.width * expected.height);
            EXPECT_EQ(alphaOf(image->pixelAt(0, 0)), 0);
            EXPECT_GT(covered / all, 0.8);
            EXPECT_GT(light / all, 0.03);
            EXPECT_GT(plate / all, 0.3);
        }
    }
}

TEST_F(ArtmakerOutput, TwoTimesPictureIsTheSameDrawingInFinerPixels) {
    for (const auto& picture : Artwork::pictures()) {
        SCOPED_TRACE(picture.name);
        auto one = load(picture, 1);
        auto two = load(picture, 2);
        ASSERT_TRUE(one && two);
        auto reduced = two->scaledTo(one->pixelSize());
        ASSERT_TRUE(reduced);
        // Edges resample differently; the shapes must sit in the same places.
        EXPECT_LT(differingShare(*one, *reduced), 0.05);
    }
}

TEST_F(ArtmakerOutput, PressedFormsLookDifferentFromTheirNormalForms) {
    for (const auto& picture : Artwork::pictures()) {
        if (picture.normalName.empty() || picture.shape != artmaker::Shape::Button) continue;
        SCOPED_TRACE(picture.name);
        const Picture* normal = Artwork::find(picture.normalName);
        ASSERT_TRUE(normal);
        for (int scale : {1, 2}) {
            auto a = load(*normal, scale);
            auto b = load(picture, scale);
            ASSERT_TRUE(a && b);
            EXPECT_GT(differingShare(*a, *b), 0.3) << "scale " << scale;
        }
    }
}

TEST_F(ArtmakerOutput, EveryButtonOfABarHasItsOwnGlyph) {
    // Buttons of different bars may share a glyph (home is a house in every
    // panel); the buttons of one bar, the slider panel's whole top bar
    // included, never do.
    auto compare = [&](const std::vector<std::string>& names) {
        std::vector<std::pair<std::string, gfx::ImagePtr>> normals;
        for (const auto& name : names) {
            const Picture* picture = Artwork::find(name);
            ASSERT_TRUE(picture) << name;
            normals.emplace_back(name, load(*picture, 1));
            ASSERT_TRUE(normals.back().second) << name;
        }
        for (std::size_t i = 0; i < normals.size(); ++i)
            for (std::size_t j = i + 1; j < normals.size(); ++j) {
                // Buttons one point apart in height compare at a common size.
                auto a = normals[i].second->scaledTo(normals[j].second->pixelSize());
                ASSERT_TRUE(a);
                EXPECT_GT(differingShare(*a, *normals[j].second), 0.03)
                    << normals[i].first << " and " << normals[j].first;
            }
    };
    std::vector<std::string> sliderBar;
    for (const auto& set : kButtonSets) {
        std::vector<std::string> names;
        for (const auto& pair : set.pairs) names.emplace_back(pair.first);
        if (std::string(set.what).starts_with("slider panel"))
            sliderBar.insert(sliderBar.end(), names.begin(), names.end());
        else
            compare(names);
    }
    compare(sliderBar);
}

TEST_F(ArtmakerOutput, NavigationViewPicturesComeAtTheSizesTheirViewsUseAndLookTheirState) {
    // The thumbnail strip's background, thumbnail frames and close tab, the
    // cover flow's background and close button: size in points, the normal
    // form of a lit form, and the least share of the picture drawn on.
    struct Case {
        const char* name;
        gfx::Size size;
        const char* normal;
        double covered;
    };
    const Case cases[] = {
        {"lc_bg.png", {1024, 191}, "", 0.99},       {"lc_bg_n.png", {130, 180}, "", 0.9},
        {"lc_bg_h.png", {130, 180}, "lc_bg_n.png", 0.9}, {"pop_btn_n.png", {60, 24}, "", 0.8},
        {"tbp.png", {1024, 303}, "", 0.99},         {"navbtn.png", {101, 38}, "", 0.8},
        {"navbtn_hg.png", {101, 38}, "navbtn.png", 0.8},
    };
    Files::setResourcesRoot(std::string(BOOKLOOM_BINARY_DIR) + "/resources");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture* picture = Artwork::find(c.name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size, c.size);
        EXPECT_EQ(picture->normalName, c.normal);
        EXPECT_EQ(picture->highlighted, *c.normal != 0);
        for (int scale : {1, 2}) {
            auto image = load(*picture, scale);
            ASSERT_TRUE(image);
            const gfx::PixelSize expected{int(c.size.width) * scale, int(c.size.height) * scale};
            ASSERT_EQ(image->pixelSize(), expected);
            int covered = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x) covered += alphaOf(image->pixelAt(x, y)) > 0;
            EXPECT_GT(covered / double(expected.width * expected.height), c.covered) << "scale " << scale;
        }
        if (*c.normal) {
            auto normal = load(*Artwork::find(c.normal), 1);
            auto lit = load(*picture, 1);
            ASSERT_TRUE(normal && lit);
            EXPECT_GT(differingShare(*normal, *lit), 0.03);
        }
        // The views load them by name from the build's resources.
        auto named = gfx::Image::named(c.name);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->size(), c.size);
    }
}

// The page dots, 12 points square like the dots laid out under a gallery:
// round (the corners are empty), the other items' dot light grey and
// see-through, the current item's dot solid white inside a darker edge.
TEST_F(ArtmakerOutput, PageDotsAreRoundSeeThroughOrSolidWhiteWithADarkEdge) {
    // Un-premultiplied brightness (mean of the channels) of a pixel.
    auto brightness = [](std::uint32_t p) {
        const int a = alphaOf(p);
        return a == 0 ? 0 : (channel(p, 16) + channel(p, 8) + channel(p, 0)) * 255 / (3 * a);
    };
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        auto other = load(*Artwork::find("PageControlUnSelectedImg.png"), scale);
        auto current = load(*Artwork::find("PageControlSelectedImg.png"), scale);
        ASSERT_TRUE(other && current);
        const int n = 12 * scale, mid = n / 2;
        for (const auto& image : {other, current}) {
            ASSERT_EQ(image->pixelSize(), (gfx::PixelSize{n, n}));
            const std::pair<int, int> corners[] = {{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}};
            for (const auto& [x, y] : corners)
                EXPECT_EQ(alphaOf(image->pixelAt(x, y)), 0) << x << "," << y;
            // Round: the same along both axes, both ways (but for the
            // smoothing of the edges).
            EXPECT_LE(pixelDistance(image->pixelAt(scale, mid), image->pixelAt(mid, scale)), 12);
            EXPECT_LE(pixelDistance(image->pixelAt(n - 1 - scale, mid), image->pixelAt(mid, n - 1 - scale)), 12);
        }
        const std::uint32_t centre = other->pixelAt(mid, mid);
        EXPECT_GT(alphaOf(centre), 64);
        EXPECT_LT(alphaOf(centre), 192);
        EXPECT_GT(brightness(centre), 180);
        EXPECT_EQ(current->pixelAt(mid, mid), 0xffffffffu);
        EXPECT_EQ(current->pixelAt(mid - 3 * scale, mid), 0xffffffffu);
        // The edge of the current dot is dark and not quite opaque.
        const std::uint32_t edge = current->pixelAt(scale / 2, mid);
        EXPECT_GT(alphaOf(edge), 32);
        EXPECT_LT(brightness(edge), 96);
    }
}

TEST_F(ArtmakerOutput, NamedLookupFindsThePicturesAtEitherScreenScale) {
    Files::setResourcesRoot(root());
    for (const auto& [normal, pressed] : kPanelPairs) {
        for (const char* name : {normal, pressed}) {
            SCOPED_TRACE(name);
            auto one = gfx::Image::named(name);
            ASSERT_TRUE(one);
            EXPECT_EQ(one->scale(), 1);
            EXPECT_EQ(one->size(), (gfx::Size{44, 44}));
        }
    }
    // A name without its extension finds the picture too.
    EXPECT_EQ(gfx::Image::named("home"), gfx::Image::named("home.png"));

    gfx::setScreenScale(2);
    for (const auto& [normal, pressed] : kPanelPairs) {
        for (const char* name : {normal, pressed}) {
            SCOPED_TRACE(name);
            auto two = gfx::Image::named(name);
            ASSERT_TRUE(two);
            EXPECT_EQ(two->scale(), 2);
            EXPECT_EQ(two->pixelSize(), (gfx::PixelSize{88, 88}));
            EXPECT_EQ(two->size(), (gfx::Size{44, 44}));
        }
    }
}

TEST(Artmaker, BuildResourcesFolderServesTheNamedPictures) {
    Files::setResourcesRoot(std::string(BOOKLOOM_BINARY_DIR) + "/resources");
    for (const auto& set : kButtonSets) {
        for (const auto& [normal, pressed] : set.pairs) {
            auto n = gfx::Image::named(normal);
            ASSERT_TRUE(n) << normal;
            EXPECT_EQ(n->size(), set.size) << normal;
            if (*pressed) {
                EXPECT_TRUE(gfx::Image::named(pressed)) << pressed;
            }
        }
    }
    for (const Piece& piece : kPieces) {
        auto image = gfx::Image::named(piece.name);
        ASSERT_TRUE(image) << piece.name;
        EXPECT_EQ(image->size(), piece.size) << piece.name;
    }
    EXPECT_TRUE(Files::pathForResource("flip", "mp3", PageTurnSound::kBundle));
}

TEST_F(ArtmakerOutput, PageTurnSoundIsFoundAndPlaysAsAShortAudibleSwish) {
    Files::setResourcesRoot(root());
    auto found = Files::pathForResource("flip", "mp3", "bookLoomResources.bundle");
    ASSERT_TRUE(found);
    auto decoder = media::AudioDecoder::open(*found);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->sourceChannels(), 1);

    std::vector<float> frames(4096 * media::kOutputChannels);
    std::size_t total = 0;
    float peak = 0;
    double energy = 0;
    // Bounded: the sound is well under a second.
    for (int round = 0; round < 64; ++round) {
        const std::size_t n = decoder->read(frames.data(), 4096);
        for (std::size_t i = 0; i < n * media::kOutputChannels; ++i) {
            peak = std::max(peak, std::fabs(frames[i]));
            energy += double(frames[i]) * frames[i];
        }
        total += n;
        if (n < 4096) break;
    }
    const double seconds = double(total) / media::kOutputRate;
    // The encoder may add up to a few frames of lead-in and padding.
    EXPECT_GE(seconds, PageTurnSound::kSeconds - 0.01);
    EXPECT_LE(seconds, PageTurnSound::kSeconds + 0.15);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.8f);
    EXPECT_GT(std::sqrt(energy / double(total * media::kOutputChannels)), 0.02);
}

TEST(PageTurnSound, IsTheSameSoundEveryTime) {
    const auto samples = PageTurnSound::samples();
    ASSERT_EQ(samples.size(), std::size_t(PageTurnSound::kSeconds * PageTurnSound::kSampleRate));
    EXPECT_EQ(samples, PageTurnSound::samples());
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.4f, 1e-4f);
    // A soft start and a faded end, no click at either.
    EXPECT_LT(std::fabs(samples.front()), 0.01f);
    EXPECT_LT(std::fabs(samples.back()), 0.01f);

    std::string error;
    const auto first = PageTurnSound::encode(samples, error);
    ASSERT_FALSE(first.empty()) << error;
    EXPECT_EQ(first, PageTurnSound::encode(samples, error));
}

TEST(Maker, RefusesAListThatDoesNotMatchWhatItDraws) {
    auto all = Maker::outputFiles();
    auto without = all;
    without.erase(without.begin());
    auto extra = all;
    extra.push_back("compass.png");
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::string named;
    };
    const Case cases[] = {
        {"a drawn picture not listed", without, all.front()},
        {"a listed picture never drawn", extra, "compass.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string out = dir.sub("resources");
        std::string error;
        EXPECT_FALSE(Maker::make(out, c.list, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_FALSE(Files::exists(out)) << "nothing is written";
    }
    // The same list in another order is fine.
    testsupport::TempDir dir;
    std::string error;
    std::vector<std::string> reversed(all.rbegin(), all.rend());
    EXPECT_TRUE(Maker::make(dir.path(), reversed, error)) << error;
}

TEST(Maker, RewritesItsFilesAndLeavesTheRestOfTheFolderAlone) {
    testsupport::TempDir dir;
    ASSERT_TRUE(Files::createDirectories(dir.sub("book")));
    ASSERT_TRUE(Files::writeAtomic(dir.sub("book/book.dat"), std::string("pages")));
    ASSERT_TRUE(Files::writeAtomic(dir.sub("home.png"), std::string("stale")));
    std::string error;
    ASSERT_TRUE(Maker::make(dir.path(), {}, error)) << error;
    ASSERT_TRUE(Maker::make(dir.path(), {}, error)) << error;
    EXPECT_EQ(Files::readText(dir.sub("book/book.dat")), "pages");
    auto home = gfx::Image::fromFile(dir.sub("home.png"));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->pixelSize(), (gfx::PixelSize{44, 44}));
}

TEST(ArtmakerTool, ListsItsFilesAndFailsTheBuildOnAMismatch) {
    auto listed = runArtmaker("--list");
    ASSERT_EQ(listed.status, 0) << listed.out;
    std::string expected;
    for (const auto& f : Maker::outputFiles()) expected += f + "\n";
    EXPECT_EQ(listed.out, expected);

    testsupport::TempDir dir;
    auto refused = runArtmaker(dir.sub("out") + " ops.png");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("drawn but not listed"), std::string::npos) << refused.out;
    EXPECT_EQ(runArtmaker("").status, 2);
    EXPECT_EQ(runArtmaker("--bogus").status, 2);
}

} // namespace artmaker_test
