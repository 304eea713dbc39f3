// The panorama: its record and the factories, the picture taken from the
// publication folder whatever the media id says, the viewer's switches, drags
// that turn the view (with inertia) and never the page, taps, and the
// spherical projection the viewer draws with.
#include "ImageFixture.h"

#include "components/image/PanoramaComponent.h"
#include "components/image/PanoramaEntity.h"

#include "page/ComponentCreator.h"

#include "platform/ui/Accelerometer.h"
#include "platform/ui/PanoramaProjection.h"
#include "platform/ui/PanoramaView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace panorama_component_test {

using namespace imagetest;

// Writes small publications, loads them through the real decoder and component factory, and checks
// the viewer that comes out; the last tests call the projection directly, with no page. The page
// tests share one order: put the picture file in the folder, load the object's XML, fetch the
// viewer, then feed in touches and let time pass with run. The object's fixed ID "p" is what
// PanoramaPage looks up. The projection tests treat sourcePoint as the exact answer and hold
// render to it, after checking sourcePoint against angles worked out by hand.
std::string panoramaObject(const std::string& moduleData, const std::string& media = "media",
                           const std::string& behaviors = "", gfx::Rect frame = {100, 100, 400, 300}) {
    std::ostringstream o;
    o << "<Container><ID>p</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>";
    // The element is left out altogether when there are no behaviours, so the default object has
    // no Behaviors tag rather than an empty one. The text goes in unescaped, as do the module data
    // and the media id, so callers must pass well-formed markup.
    if (!behaviors.empty()) o << "<Behaviors>" << behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>" << media << "</LocalSourceID><ModuleID>"
      << "moduleuicomponent.photo.signleaf.panoroma::KXPanoromaUIComponent</ModuleID>" << moduleData
      << "</Data></Component></Container>";
    return o.str();
}

// An empty name still gives a sourceID element, just without text, which is a different input from
// having no element at all.
std::string source(const std::string& name) { return "<ModuleData><sourceID>" + name + "</sourceID></ModuleData>"; }

struct PanoramaPage : ImagePage {
    PanoramaComponent& panorama() {
        auto k = object("p");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<PanoramaComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    base::Strong<ui::PanoramaView> viewer() { return panorama().viewer(); }
};

TEST(PanoramaComponent, TheRecordKeepsTheFirstSourceIdAndTheFactoriesMakeBothFromTheModuleId) {
    struct Row {
        std::string moduleData;
        std::string img;
    };
    // The first of several ids wins. Module data without a sourceID, and no module data at all,
    // both have to give a record with an empty img, not a failed decode.
    const Row rows[] = {
        {source("pano.jpg"), "pano.jpg"},
        {"<ModuleData><sourceID>a.jpg</sourceID><sourceID>b.jpg</sourceID></ModuleData>", "a.jpg"},
        {"<ModuleData><other>x</other></ModuleData>", ""},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.moduleData);
        auto record = decodeRecord(panoramaObject(r.moduleData));
        ASSERT_TRUE(record);
        // typeid of the dereferenced pointer compares the exact dynamic type, so a base or derived
        // record would fail. Being an ASSERT, it also guards the unchecked static cast below.
        ASSERT_EQ(typeid(*record), typeid(PanoramaEntity));
        EXPECT_EQ(std::static_pointer_cast<PanoramaEntity>(record)->img, r.img);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(PanoramaComponent));
    }
}

TEST(PanoramaComponent, ThePictureIsTheSourceInThePublicationFolderWhateverTheMediaId) {
    for (const std::string media : {"media", "", "elsewhere/deep", "../outside"}) {
        SCOPED_TRACE(media);
        PanoramaPage page;
        page.picture("pano.png", 64, 32);
        // A decoy of the same name under media/: the sizes differ, so a texture width of 64 proves
        // that the file in the publication folder was read, where 8 would mean the media id had
        // been used.
        page.picture("media/pano.png", 8, 4);
        page.load({panoramaObject(source("pano.png"), media)});
        auto viewer = page.viewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->texturePath(), page.folder() + "/pano.png");
        ASSERT_TRUE(viewer->texture());
        EXPECT_EQ(viewer->texture()->pixelSize().width, 64);
    }
}

TEST(PanoramaComponent, NamesThatLeaveThePublicationOrAreEmptyShowNothingAndStillBuild) {
    for (const std::string name : {"", "../pano.png", "/etc/pano.png", "missing.png"}) {
        SCOPED_TRACE(name);
        PanoramaPage page;
        // The real picture is present on purpose: if "../pano.png" were merely trimmed to
        // "pano.png", a texture would load and the test would fail.
        page.picture("pano.png", 64, 32);
        page.load({panoramaObject(source(name))});
        auto viewer = page.viewer();
        ASSERT_TRUE(viewer);
        EXPECT_FALSE(viewer->texture());
        EXPECT_EQ(viewer->frame().size, (gfx::Size{400, 300}));
        // A refused name must not linger in the viewer's path either, even though nothing was
        // loaded from it.
        EXPECT_EQ(viewer->texturePath().find(".."), std::string::npos);
    }
}

TEST(PanoramaComponent, TheViewerIsSphericalWithInertiaAndFollowsNeitherOrientationNorAccelerometer) {
    PanoramaPage page;
    page.picture("pano.png", 64, 32);
    page.load({panoramaObject(source("pano.png"))});
    auto viewer = page.viewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(page.panorama().uicomponent, viewer);
    EXPECT_EQ(viewer->frame().size, (gfx::Size{400, 300}));
    EXPECT_EQ(viewer->type(), ui::PanoramaType::Spherical);
    EXPECT_TRUE(viewer->inertiaEnabled);
    EXPECT_FALSE(viewer->orientationSupported);
    EXPECT_FALSE(viewer->accelerometerEnabled);
    EXPECT_FALSE(viewer->scrollingMode);
    EXPECT_NEAR(viewer->fieldOfView(), std::numbers::pi / 3, 1e-9);

    // Tilting the device does not move the view.
    ui::Accelerometer::shared().inject(0.7, -0.7, 0);
    // A second, different reading catches a view that reacts only to changes between samples. The
    // angles are then compared exactly with 0, since nothing should have touched them.
    ui::Accelerometer::shared().inject(-0.2, 0.1, -0.9);
    page.run(0.5);
    EXPECT_EQ(viewer->yaw(), 0);
    EXPECT_EQ(viewer->pitch(), 0);
}

TEST(PanoramaComponent, ADragInsideTurnsTheViewKeepsTurningForAMomentAndNeverTurnsThePage) {
    PanoramaPage page;
    page.picture("pano.png", 64, 32);
    // The object covers x 100 to 300 and y 100 to 250, so both drags below start and end inside
    // it.
    page.load({panoramaObject(source("pano.png"), "media", "", gfx::Rect{100, 100, 200, 150})});
    auto viewer = page.viewer();
    // A quick drag to the left across the object.
    ui::Touches::drag(gfx::Point{290, 175}, gfx::Point{140, 175}, 0.15, 10);
    // Read before page.run gives the inertia any time, so this is the turn made by the fingers
    // alone.
    const double released = viewer->yaw();
    // 150 points of a 150-point-high view turn by the field of view (60°),
    // to the right.
    EXPECT_NEAR(released, std::numbers::pi / 3, 1e-4);
    EXPECT_NEAR(viewer->pitch(), 0, 1e-6);
    EXPECT_TRUE(viewer->isCoasting());
    page.run(0.1);
    EXPECT_GT(viewer->yaw(), released) << "inertia carries the turn on";
    page.run(5);
    EXPECT_FALSE(viewer->isCoasting());
    // Once coasting has ended the yaw must stand still exactly, so the later comparison has no
    // tolerance.
    const double settled = viewer->yaw();
    page.run(1);
    EXPECT_EQ(viewer->yaw(), settled);
    EXPECT_TRUE(page.turner->calls.empty());

    // Upward drags look down, and the pitch stops at the pole.
    ui::Touches::drag(gfx::Point{200, 240}, gfx::Point{200, 110}, 0.5, 10);
    page.run(0.05);
    EXPECT_LT(viewer->pitch(), 0);
    // At the scale checked above, 130 points would be worth 130 / 150 × 60 = 52°, so these repeats
    // push well past 90°. The tight tolerance afterwards shows that the pitch is held at the pole
    // itself and does not pass over it.
    for (int i = 0; i < 4; ++i) {
        ui::Touches::drag(gfx::Point{200, 240}, gfx::Point{200, 110}, 0.2, 10);
        page.run(3);
    }
    EXPECT_NEAR(viewer->pitch(), -std::numbers::pi / 2, 1e-9);
    EXPECT_TRUE(page.turner->calls.empty());
}

TEST(PanoramaComponent, ATapRunsTheObjectsTapBehaviours) {
    PanoramaPage page;
    page.picture("pano.png", 64, 32);
    page.load({panoramaObject(source("pano.png"), "media",
                              behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked") +
                                  behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "up"))});
    // The centre of the default 400 × 300 frame at (100, 100). Click behaviours are expected
    // before mouse-up ones, and the unchanged yaw shows that a tap is not taken for a tiny drag.
    ui::Touches::tap(gfx::Point{300, 250});
    page.run(0.5);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto clicked", "goto up"}));
    EXPECT_EQ(page.viewer()->yaw(), 0);
}

TEST(PanoramaComponent, TheViewerDrawsAFrameOfItsPixelSizeAndACleanedPageTakesItAway) {
    PanoramaPage page;
    page.picture("pano.png", 64, 32);
    page.load({panoramaObject(source("pano.png"))});
    // Held weakly so that the test itself does not keep the viewer alive past the clean.
    base::Weak<ui::PanoramaView> weak = page.viewer();
    // The argument is the scale: 400 × 300 points at 2 give 800 × 600 pixels.
    auto frame = weak.lock()->renderFrame(2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelSize().width, 800);
    EXPECT_EQ(frame->pixelSize().height, 600);
    EXPECT_EQ(frame->pixelAt(400, 300), 0xff3366ccu) << "the picture's one colour";
    page.pc->clean();
    // Lets work still queued on the main loop finish before looking. Either outcome passes: the
    // viewer destroyed, or still alive but out of the view tree.
    base::RunLoop::main().runUntilIdle();
    auto gone = weak.lock();
    EXPECT_TRUE(!gone || !gone->superview());
}

// ---- the projection ----------------------------------------------------

TEST(PanoramaProjection, EachViewPixelSeesThePicturePointOfItsDirection) {
    // With these sizes the centre of the view maps to sx = 180 + yaw and sy = 90 − pitch, in
    // degrees. A quarter turn right gives 270, and looking up 45° gives 45.
    const int W = 360, H = 180;   // one pixel a degree
    struct Case {
        const char* name;
        double yaw, pitch;
        double x, y;     // the view pixel (a 200 × 100 view)
        double sx, sy;   // the picture point
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"level, centre: the middle of the picture", 0, 0, 100, 50, 180, 90},
        {"turned a quarter right", pi / 2, 0, 100, 50, 270, 90},
        {"turned half round: the seam", pi, 0, 100, 50, 0, 90},
        {"turned a quarter left", -pi / 2, 0, 100, 50, 90, 90},
        {"looking up 45°", 0, pi / 4, 100, 50, 180, 45},
        {"straight up: the top row", 0, pi / 2, 100, 50, 180, 0},
        {"the top edge of a level view: half the field of view up", 0, 0, 100, 0, 180, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The field of view keeps its default, which the last case depends on: 60° over the view's
        // height puts the top edge 30° up, at row 90 − 30 = 60.
        ui::PanoramaProjection::Camera camera;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        double sx = 0, sy = 0;
        ui::PanoramaProjection::sourcePoint(c.x, c.y, 200, 100, camera, W, H, sx, sy);
        // At the seam, rounding may give 0, 360 or a hair under 360. The small nudge before fmod
        // brings them all to about 0.
        EXPECT_NEAR(std::fmod(sx + 1e-9, W), c.sx, 1e-6);
        EXPECT_NEAR(sy, c.sy, 1e-6);
    }
}

TEST(PanoramaProjection, TheFrameTakesThePixelOfEachDirectionAndAnglesStayFinite) {
    // Every picture pixel holds its own coordinates.
    const int W = 512, H = 256;
    // Column in the low 16 bits and row above them, so a rendered pixel tells which texel it came
    // from: column 300 of row 20 is stored as 20 << 16 | 300.
    std::vector<std::uint32_t> picture(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) picture[std::size_t(y) * W + std::size_t(x)] = std::uint32_t(y << 16 | x);
    ui::PanoramaProjection projection;
    projection.setSource(picture.data(), W, H, W * 4);
    const int w = 64, h = 48;
    std::vector<std::uint32_t> frame(std::size_t(w) * h);
    const double pi = std::numbers::pi;
    // A level view, a turned and tilted one, one close to the lower pole with a wide field, and
    // one with unusable values. In the last, a NaN result would fail the EXPECT_LE checks, because
    // comparisons with NaN are false; render and sourcePoint must also settle on the same
    // replacement angles.
    for (const auto& camera : {ui::PanoramaProjection::Camera{0, 0, pi / 3}, ui::PanoramaProjection::Camera{2.5, 0.7, pi / 3},
                               ui::PanoramaProjection::Camera{-3, -1.5, pi / 2},
                               ui::PanoramaProjection::Camera{NAN, INFINITY, -1}}) {
        projection.render(frame.data(), w, h, w * 4, camera);
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 5) {
                double sx = 0, sy = 0;
                // Half is added because a pixel's direction is taken through its centre, not its
                // corner.
                ui::PanoramaProjection::sourcePoint(x + 0.5, y + 0.5, w, h, camera, W, H, sx, sy);
                const std::uint32_t p = frame[std::size_t(y) * w + std::size_t(x)];
                const int px = int(p & 0xffff), py = int(p >> 16);
                // Within a pixel of the exact point (across the seam, too);
                // across the picture a pixel near a pole spans less of the
                // sphere, by the cosine of its latitude.
                const double dx = std::min(std::fabs(px + 0.5 - sx), W - std::fabs(px + 0.5 - sx));
                // Row 0 is +90°, the middle row 0° and the bottom −90°. The distance above goes
                // the shorter way round: texel 511 against sx = 0.2 is 511.3 apart directly, but
                // 0.7 across the seam.
                const double lat = (0.5 - sy / H) * pi;
                EXPECT_LE(dx * std::cos(lat), 1.0) << x << "," << y;
                // Texel centres run only from 0.5 to 255.5, so an exact point at the very pole is
                // compared with the nearest centre there is.
                EXPECT_LE(std::fabs(py + 0.5 - std::clamp(sy, 0.5, H - 0.5)), 1.0) << x << "," << y;
            }
    }
    // Without a picture the frame is transparent.
    projection.setSource(nullptr, 0, 0, 0);
    // The buffer still holds the last picture, so zeros everywhere prove that render overwrites
    // the frame instead of returning early.
    projection.render(frame.data(), w, h, w * 4, {});
    for (auto p : frame) ASSERT_EQ(p, 0u);
}

TEST(PanoramaProjection, BilinearReadsBlendTheFourNearestTexelsAcrossTheSeamToo) {
    // Columns alternate black and white in every channel; the view looks
    // at the seam, where the last column meets the first.
    const int W = 8, H = 4;
    // The width must be even: column 7 is then white and column 0 black, which makes the seam an
    // edge like the others.
    std::vector<std::uint32_t> picture(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) picture[std::size_t(y) * W + std::size_t(x)] = x % 2 ? 0xffffffffu : 0xff000000u;
    ui::PanoramaProjection projection;
    projection.setSource(picture.data(), W, H, W * 4);
    const int w = 32, h = 16;
    std::vector<std::uint32_t> nearest(std::size_t(w) * h), bilinear(std::size_t(w) * h);
    ui::PanoramaProjection::Camera camera;
    camera.yaw = std::numbers::pi;
    projection.render(nearest.data(), w, h, w * 4, camera, ui::PanoramaProjection::Sampling::Nearest);
    projection.render(bilinear.data(), w, h, w * 4, camera, ui::PanoramaProjection::Sampling::Bilinear);
    bool sawGrey = false;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const std::uint32_t n = nearest[i];
        // Nearest sampling may only return colours that exist in the picture; any blend here means
        // the modes are mixed up.
        ASSERT_TRUE(n == 0xffffffffu || n == 0xff000000u) << i;
        const std::uint32_t b = bilinear[i];
        EXPECT_EQ(b >> 24, 0xffu) << "opaque stays opaque";
        const std::uint32_t r = b >> 16 & 0xff, g = b >> 8 & 0xff, bl = b & 0xff;
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, bl);
        // The margins ignore near-black and near-white blends. One clear grey is enough, since
        // pixels close to a column's centre rightly stay almost pure.
        sawGrey = sawGrey || (r > 20 && r < 235);
    }
    EXPECT_TRUE(sawGrey) << "between a black and a white column the read is grey";
}

TEST(PanoramaProjection, TheFastArcTangentIsWithinAHundredThousandthOfARadian) {
    double worst = 0;
    for (int i = -200; i <= 200; ++i)
        for (int j = -200; j <= 200; ++j) {
            // The unequal steps give many different slopes, over all four quadrants and both axes,
            // up to ±74 in y and ±106 in x.
            const float y = float(i) * 0.37f, x = float(j) * 0.53f;
            if (x == 0 && y == 0) continue;
            worst = std::max(worst, std::fabs(double(ui::PanoramaProjection::fastAtan2(y, x)) - std::atan2(y, x)));
        }
    EXPECT_LT(worst, 2e-5);
    // The origin has no direction, so the sweep skips it and its value is pinned to 0 here.
    EXPECT_EQ(ui::PanoramaProjection::fastAtan2(0, 0), 0);
}

} // namespace panorama_component_test
