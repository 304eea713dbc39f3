// The golden scenes: each scene rendered at its times must match the PNGs in
// scenes/golden within a small tolerance. Set BOOKLOOM_UPDATE_GOLDENS=1 to
// write the current renders as the new goldens (then look at them).
#include "platform/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "tools/layershot/Scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Built from the source folder fixed at compile time, so the scenes are found from any working
// directory and an update writes into the source tree.
const std::string kScenes = std::string(BOOKLOOM_SOURCE_DIR) + "/tests/platform/render/scenes";

struct Difference {
    int worst = 0;             // largest channel difference
    double mean = 0;           // mean channel difference
    double farFraction = 0;    // pixels with a channel off by more than kFar
};
// Exclusive: a channel off by 8 still passes, one off by 9 makes its pixel far.
constexpr int kFar = 8;

// Reads b at a's coordinates, so the two should be of one size, and not empty since the sums are
// divided by the pixel count.
Difference compare(const gfx::Image& a, const gfx::Image& b) {
    Difference d;
    int w = a.pixelSize().width, h = a.pixelSize().height;
    long long total = 0, far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            int pixelWorst = 0;
            // 0xff102030 against 0xff1a2031 gives differences 0, 10, 0 and 1: the total grows by
            // 11, the pixel's worst is 10, and it counts once as far.
            for (int shift : {24, 16, 8, 0}) {
                int diff = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                total += diff;
                pixelWorst = std::max(pixelWorst, diff);
            }
            d.worst = std::max(d.worst, pixelWorst);
            far += pixelWorst > kFar;
        }
    d.mean = double(total) / (4.0 * w * h);
    d.farFraction = double(far) / (double(w) * h);
    return d;
}

TEST(GoldenScenes, RenderWithinToleranceOfTheirGoldens) {
    // Only the variable's presence counts, so setting it to 0 or to nothing also rewrites the
    // goldens.
    const bool update = std::getenv("BOOKLOOM_UPDATE_GOLDENS") != nullptr;
    struct Case { const char* scene; std::vector<double> times; } cases[] = {
        {"fade", {0, 0.25, 0.5, 0.75, 1}},
        {"flip", {0, 0.25, 0.5, 0.75, 1}},
        {"wipe", {0, 0.25, 0.5, 0.75, 1}},
        {"push", {0, 0.25, 0.5, 0.75, 1}},
    };
    for (const auto& c : cases) {
        // Each scene starts from a fresh compositor and clock.
        base::resetForTests();
        std::string error;
        auto scene = layershot::Scene::load(kScenes + "/" + c.scene + ".json", &error);
        ASSERT_TRUE(scene) << c.scene << ": " << error;
        render::Renderer renderer;
        for (double t : c.times) {
            std::string golden = kScenes + "/golden/" + layershot::shotName(c.scene, t);
            auto image = renderer.renderAt(*scene->root, t, scene->scale);
            ASSERT_TRUE(image) << golden;
            if (update) {
                ASSERT_TRUE(render::Renderer::writePng(*image, golden));
                // An updating run compares nothing, so it works for a scene that has no goldens
                // yet.
                continue;
            }
            auto expected = gfx::Image::fromFile(golden);
            ASSERT_TRUE(expected) << "missing " << golden;
            ASSERT_EQ(expected->pixelSize(), image->pixelSize()) << golden;
            Difference d = compare(*image, *expected);
            // The mean catches a slight shift over the whole picture, the fraction below a small
            // spot that is plainly wrong. If 1% of the pixels are off by 50 in one channel, the
            // mean is only 0.125 and passes, but 0.01 is over the 0.002 allowed.
            EXPECT_LE(d.mean, 0.5) << golden;
            EXPECT_LE(d.farFraction, 0.002) << golden << " (worst channel difference " << d.worst << ")";
        }
    }
}

TEST(GoldenScenes, GoldensShowTheirScenesChanging) {
    // Guards the goldens themselves: each scene's pictures differ over time,
    // and the flip is edge-on (empty but for the background) halfway.
    for (const char* scene : {"fade", "flip", "wipe", "push"}) {
        auto first = gfx::Image::fromFile(kScenes + "/golden/" + layershot::shotName(scene, 0));
        auto middle = gfx::Image::fromFile(kScenes + "/golden/" + layershot::shotName(scene, 0.5));
        auto last = gfx::Image::fromFile(kScenes + "/golden/" + layershot::shotName(scene, 1));
        ASSERT_TRUE(first && middle && last) << scene;
        // More than 5 is over ten times the mean allowed against a golden, so no single frozen
        // picture could match both neighbours.
        EXPECT_GT(compare(*first, *middle).mean, 5) << scene;
        EXPECT_GT(compare(*middle, *last).mean, 5) << scene;
    }
    auto edgeOn = gfx::Image::fromFile(kScenes + "/golden/" + layershot::shotName("flip", 0.5));
    ASSERT_TRUE(edgeOn);
    // The corner stands for the background, which holds as long as the flip leaves it uncovered
    // halfway.
    std::uint32_t background = edgeOn->pixelAt(0, 0);
    int other = 0;
    for (int y = 0; y < edgeOn->pixelSize().height; ++y)
        for (int x = 0; x < edgeOn->pixelSize().width; ++x) other += edgeOn->pixelAt(x, y) != background;
    // Leaves room for the thin line an edge-on layer may still draw.
    EXPECT_LT(other, 250);
}

TEST(LayershotScene, RefusesBrokenAndUnsafeScenes) {
    std::string home = std::getenv("BOOKLOOM_HOME");
    // Each case pairs a scene with a fragment of the message it must give, so the rest of the
    // wording may change freely. The 1e300 sizes are valid JSON numbers but far outside int.
    struct Case { const char* text; const char* error; } cases[] = {
        {"not json", "JSON"},
        {R"({"images": {"x": {"file": "../outside.png"}}})", "inside the scene's folder"},
        {R"({"images": {"x": {"file": "/etc/passwd"}}})", "inside the scene's folder"},
        {R"({"images": {"x": {"file": "missing.png"}}})", "cannot read"},
        {R"({"layers": [{"id": "a", "image": "nothing"}]})", "no image"},
        {R"({"layers": [{"id": "a", "opacity": "high"}]})", "number"},
        {R"({"layers": [{"id": "a", "no.such.path": 1}]})", "unknown key path"},
        {R"({"layers": [{"id": "a"}, {"id": "a"}]})", "taken"},
        {R"({"animations": [{"layer": "b", "keyPath": "opacity"}]})", "no layer"},
        {R"({"animations": [{"kind": "transition", "type": "wobble"}]})", "transition type"},
        {R"({"size": [0, 10]})", "size"},
        {R"({"images": {"x": {"pattern": "checker", "size": [100000, 4], "colors": ["#fff", "#000"]}}})", "size"},
        {R"({"images": {"x": {"pattern": "solid", "size": [1e300, 4], "colors": ["#fff"]}}})", "size"},
        {R"({"images": {"x": {"pattern": "solid", "size": [4, -1e300], "colors": ["#fff"]}}})", "size"},
        {R"({"images": {"x": {"pattern": "checker", "size": [4, 4], "cell": -1e300, "colors": ["#fff", "#000"]}}})",
         "cell"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by the case before can't satisfy the search.
        std::string error;
        EXPECT_FALSE(layershot::Scene::parse(c.text, home, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
    // A well-formed scene: pictures, key paths and changes after the commit.
    std::string error;
    auto scene = layershot::Scene::parse(R"({
        "size": [20, 10], "background": "white",
        "images": {"red": {"pattern": "solid", "size": [2, 2], "colors": ["#f00"]}},
        "layers": [{"id": "a", "frame": [0, 0, 10, 10], "image": "red", "contentsRect": [0, 0, 1, 1]}],
        "changes": [{"layer": "a", "set": {"position": [15, 5]}}]})",
                                         home, &error);
    ASSERT_TRUE(scene) << error;
    auto image = render::Renderer().renderAt(*scene->root, 0);
    ASSERT_TRUE(image);
    // The layer starts over x 0 to 10 with its centre at 5. The change moves the centre to 15, so
    // it covers 10 to 20: x = 2 shows the white background and x = 15 the red picture. Both hold
    // at time 0, so the move is seen at once.
    EXPECT_EQ(image->pixelAt(2, 5), 0xffffffffu);
    EXPECT_EQ(image->pixelAt(15, 5), 0xffff0000u);
}

// Numbers far past the int range saturate: a checker cell of 1e300 is one
// cell, all of the first colour.
TEST(LayershotScene, HugeNumbersSaturate) {
    std::string error;
    // Converting 1e300 to int without limiting it first is undefined in C++. Unlike the negative
    // cell refused in the test above, this one must load.
    auto scene = layershot::Scene::parse(R"({
        "size": [8, 8],
        "images": {"x": {"pattern": "checker", "size": [8, 8], "cell": 1e300, "colors": ["#f00", "#00f"]}},
        "layers": [{"id": "a", "frame": [0, 0, 8, 8], "image": "x"}]})",
                                         std::getenv("BOOKLOOM_HOME"), &error);
    ASSERT_TRUE(scene) << error;
    auto image = render::Renderer().renderAt(*scene->root, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(1, 1), 0xffff0000u);
    EXPECT_EQ(image->pixelAt(6, 6), 0xffff0000u);
}

// A picture file reached through a symbolic link must stay in the scene's
// folder, whatever the link's name says.
TEST(LayershotScene, PictureLinksStayInsideTheScenesFolder) {
    testsupport::TempDir t;
    const std::string folder = t.sub("scene");
    // Comes before the writes, since opening a stream for output doesn't create missing folders.
    std::filesystem::create_directories(folder + "/pictures");
    auto picture = gfx::Image::fromPixels({2, 2}, std::vector<std::uint32_t>(4, 0xff00ff00u));
    ASSERT_TRUE(picture);
    const std::vector<std::uint8_t> png = picture->encodePng();
    // Both files hold the same valid PNG, so only where a file lies can decide whether it loads.
    for (const std::string& file : {t.sub("outside.png"), folder + "/pictures/inside.png"})
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A relative target is resolved from the link's own folder, so this one reaches the picture
    // beside the scene folder.
    std::filesystem::create_symlink("../outside.png", folder + "/link.png");
    // With this link, up/outside.png leaves the folder without any ".." in its name; only
    // resolving the links shows it.
    std::filesystem::create_directory_symlink(t.path(), folder + "/up");
    std::filesystem::create_symlink("pictures/inside.png", folder + "/alias.png");
    struct Case {
        const char* file;
        bool loads;
    };
    for (const Case& c : {Case{"link.png", false}, Case{"up/outside.png", false}, Case{"alias.png", true},
                          Case{"pictures/inside.png", true}}) {
        SCOPED_TRACE(c.file);
        std::string error;
        // The name is spliced into the JSON as it is, so names in the cases must need no escaping.
        auto scene = layershot::Scene::parse(std::string(R"({"images": {"x": {"file": ")") + c.file + R"("}}})",
                                             folder, &error);
        EXPECT_EQ(bool(scene), c.loads) << error;
        if (!c.loads) {
            // The reason matters too: a file that merely couldn't be read would also fail to load.
            EXPECT_NE(error.find("inside the scene's folder"), std::string::npos) << error;
        }
    }
}

TEST(LayershotScene, TimesAndShotNames) {
    EXPECT_EQ(layershot::parseTimes("0,0.25,1.5"), (std::vector<double>{0, 0.25, 1.5}));
    // One bad item refuses the whole list. "nan" and "inf" are here because the standard number
    // parsers accept them, and "0.5x" because they stop quietly at the x.
    for (const char* bad : {"", "1,", ",1", "a", "-1", "1,nan", "inf", "0.5x"})
        EXPECT_FALSE(layershot::parseTimes(bad)) << bad;
    // Three decimals, padded with zeros. The golden tests find their files by this name, so a new
    // format means renaming the goldens.
    EXPECT_EQ(layershot::shotName("flip", 0.25), "flip-t0.250.png");
}

} // namespace
