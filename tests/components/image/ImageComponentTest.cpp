// The image component on a page: its four presentations, the picture's
// life with show and hide, pictures that cannot be had, the end of a zoom in
// place, pinch scaling with linked containers, and what the page runtime
// reads of it.
#include "ImageFixture.h"

#include "animation/FadeInAnimation.h"
#include "animation/WipeAnimation.h"
#include "page/Component.h"

#include "platform/layer/Layer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace image_component_test {

#if defined(__SANITIZE_ADDRESS__)
#define IMAGETEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMAGETEST_ASAN 1
#endif
#endif

#ifdef IMAGETEST_ASAN
// From the sanitizer runtime (declared here: no header ships it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace imagetest;

// Bytes the process holds now (AddressSanitizer builds only).
std::optional<std::size_t> liveBytes() {
#ifdef IMAGETEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

constexpr std::uint32_t kQuadrants[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// A JPEG of w × h pixels in four quadrants: red, green on top; blue, white
// below.
std::vector<std::uint8_t> quadrantJpeg(int w, int h) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = kQuadrants[(y >= h / 2) * 2 + (x >= w / 2)];
    auto image = gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::move(pixels));
    return image ? image->encodeJpeg(0.9f) : std::vector<std::uint8_t>{};
}

int channelGap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return gap;
}

// A pinch recogniser of the component's own (the scroll view's zoom pinch
// is not one).
bool hasPinch(const ui::ScrollView& view) {
    const auto& rs = view.gestureRecognizers();
    return std::any_of(rs.begin(), rs.end(), [&view](const auto& r) {
        return dynamic_cast<ui::PinchGestureRecognizer*>(r.get()) && r.get() != view.pinchGestureRecognizer();
    });
}

void expectRect(const gfx::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(ImageComponent, PlainPictureIsItsOwnRootView) {
    ImagePage page;
    page.picture("a.png", 40, 30);
    page.load({imageObject("plain", gfx::Rect{100, 200, 300, 250}, "a.png")});
    auto& c = page.image("plain");
    auto imv = c.imv();
    ASSERT_TRUE(imv);
    EXPECT_EQ(c.uicomponent, imv);
    EXPECT_EQ(c.imagePath, page.folder() + "/a.png");
    ASSERT_TRUE(imv->image());
    EXPECT_FLOAT_EQ(imv->image()->size().width, 40);
    expectRect(imv->frame(), 100, 200, 300, 250);
    EXPECT_TRUE(imv->userInteractionEnabled());
    EXPECT_EQ(imv->com.lock().get(), &c);
    EXPECT_FALSE(imv->isEnableMoveable());
}

TEST(ImageComponent, LongPicturesScrollOneWayFittedToTheObject) {
    ImagePage page;
    page.picture("wide.png", 2000, 500);
    page.picture("tall.png", 600, 3000);
    page.load({imageObject("ver", gfx::Rect{0, 0, 300, 250}, "wide.png", "<ImageType>text_ver_image</ImageType>"),
               imageObject("hor", gfx::Rect{0, 300, 300, 250}, "tall.png", "<ImageType>text_hor_image</ImageType>")});

    auto& ver = page.image("ver");
    auto host = std::dynamic_pointer_cast<KXScrollView>(ver.uicomponent);
    ASSERT_TRUE(host);
    ASSERT_TRUE(ver.imv());
    EXPECT_EQ(ver.imv()->superview(), host.get());
    expectRect(ver.imv()->frame(), 0, 0, 1000, 250);
    EXPECT_FLOAT_EQ(host->contentSize().width, 1000);
    EXPECT_FLOAT_EQ(host->contentSize().height, 250);
    EXPECT_FLOAT_EQ(host->contentOffset().x, 700) << "first seen at its right end";
    EXPECT_TRUE(host->alwaysBounceHorizontal);
    EXPECT_FALSE(host->alwaysBounceVertical);
    EXPECT_FLOAT_EQ(host->maximumZoomScale, 1.0f);
    EXPECT_FALSE(hasPinch(*host));
    EXPECT_EQ(host->com.lock().get(), &ver);

    auto& hor = page.image("hor");
    auto host2 = std::dynamic_pointer_cast<KXScrollView>(hor.uicomponent);
    ASSERT_TRUE(host2);
    expectRect(hor.imv()->frame(), 0, 0, 300, 1500);
    EXPECT_FLOAT_EQ(host2->contentSize().width, 300);
    EXPECT_FLOAT_EQ(host2->contentSize().height, 1500);
    EXPECT_FLOAT_EQ(host2->contentOffset().y, 0);
    EXPECT_TRUE(host2->alwaysBounceVertical);
    EXPECT_FALSE(host2->alwaysBounceHorizontal);

    // The page drags the tall one up and down.
    host2->beginDrag(gfx::Point{150, 200});
    host2->dragBy(gfx::Point{0, -400});
    host2->endDrag(gfx::Point{0, 0});
    EXPECT_FLOAT_EQ(host2->contentOffset().y, 400);
}

TEST(ImageComponent, ZoomablePicturesSitInTheZoomHost) {
    ImagePage page;
    page.picture("a.png", 50, 50);
    page.load({
        // No "ZoomType": zoom in place. A typed picture that may be zoomed
        // is zoomable, not long.
        imageObject("inner", gfx::Rect{0, 0, 300.5f, 250.75f}, "a.png",
                    "<IsAllowUserZoom>true</IsAllowUserZoom><ImageType>text_ver_image</ImageType>",
                    "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>"),
        imageObject("pinch", gfx::Rect{0, 300, 200, 100}, "a.png",
                    "<IsAllowUserZoom>1</IsAllowUserZoom><ZoomType>zoom_outer</ZoomType>"),
    });

    auto& inner = page.image("inner");
    auto host = std::dynamic_pointer_cast<KXScrollView>(inner.uicomponent);
    ASSERT_TRUE(host);
    EXPECT_EQ(inner.imv()->superview(), host.get());
    EXPECT_FLOAT_EQ(host->minimumZoomScale, 1.0f);
    EXPECT_FLOAT_EQ(host->maximumZoomScale, 4.0f);
    EXPECT_FALSE(hasPinch(*host));
    EXPECT_TRUE(host->isEnableMoveable);
    EXPECT_TRUE(host->isMoveScale);
    EXPECT_TRUE(inner.imv()->isEnableMoveable());
    EXPECT_EQ(inner.viewForZoomingInScrollView(host.get()), inner.imv());
    // Built at whole points, then fitted to the placed host by the page.
    expectRect(inner.imv()->frame(), 0, 0, 300.5f, 250.75f);
    EXPECT_FALSE(host->alwaysBounceHorizontal) << "not the long-picture set-up";

    auto& pinch = page.image("pinch");
    auto host2 = std::dynamic_pointer_cast<KXScrollView>(pinch.uicomponent);
    ASSERT_TRUE(host2);
    EXPECT_TRUE(hasPinch(*host2));
    EXPECT_FLOAT_EQ(host2->maximumZoomScale, 1.0f);
    expectRect(pinch.imv()->frame(), 0, 0, 200, 100);
}

TEST(ImageComponent, ZoomHostStartsWithThePictureAtWholePoints) {
    // Before the page places it, the picture takes the object's size cut to
    // whole points; setImageSize then fits it to the host.
    auto record = decodeRecord(imageObject("z", gfx::Rect{0, 0, 300.9f, 250.2f}, "none.png",
                                           "<IsAllowUserZoom>true</IsAllowUserZoom>"));
    auto component = base::make<ImageComponent>();
    component->initWithEntity(record);
    ASSERT_TRUE(component->imv());
    expectRect(component->imv()->frame(), 0, 0, 300, 250);
    component->uicomponent->setFrame(gfx::Rect{5, 5, 120, 80});
    component->setImageSize();
    expectRect(component->imv()->frame(), 0, 0, 120, 80);
}

TEST(ImageComponent, HiddenObjectsHoldNoPicture) {
    ImagePage page;
    page.picture("a.png", 20, 20);
    page.load({imageObject("h", gfx::Rect{0, 0, 100, 100}, "a.png", "", "<IsHideAtBegining>true</IsHideAtBegining>"),
               imageObject("v", gfx::Rect{0, 200, 100, 100}, "a.png")});
    auto& h = page.image("h");
    EXPECT_FALSE(h.imv()->image()) << "no picture until it is first shown";
    EXPECT_TRUE(page.view("h")->isHidden());

    page.object("h")->show();
    EXPECT_TRUE(h.imv()->image());
    EXPECT_FALSE(page.view("h")->isHidden());
    auto first = h.imv()->image();
    h.show();
    EXPECT_EQ(h.imv()->image(), first) << "a shown picture is not decoded again";

    page.object("h")->hide();
    EXPECT_FALSE(h.imv()->image());
    page.object("v")->hide();
    EXPECT_FALSE(page.image("v").imv()->image());
    page.object("v")->show();
    EXPECT_TRUE(page.image("v").imv()->image());
}

TEST(ImageComponent, PicturesOnlyComeFromInsideThePublicationFolder) {
    ImagePage page;
    page.picture("img/a.png", 20, 10);
    writePicture(page.folder() + "/../outside-" + std::to_string(::getpid()) + ".png", 20, 10);
    const std::string escaping = "../outside-" + std::to_string(::getpid()) + ".png";
    const std::string absolute = page.folder() + "/img/a.png";
    page.load({
        imageObject("sub", gfx::Rect{0, 0, 100, 100}, "img/a.png"),
        imageObject("up", gfx::Rect{0, 100, 100, 100}, escaping),
        imageObject("abs", gfx::Rect{0, 200, 100, 100}, absolute),
        imageObject("none", gfx::Rect{0, 300, 100, 100}, ""),
        imageObject("missing", gfx::Rect{0, 400, 100, 100}, "later.png"),
        imageObject("long", gfx::Rect{0, 500, 300, 250}, "later.png", "<ImageType>text_ver_image</ImageType>"),
    });
    std::filesystem::remove(page.folder() + "/../outside-" + std::to_string(::getpid()) + ".png");

    EXPECT_TRUE(page.image("sub").imv()->image()) << "sub-folders stay valid";
    for (const char* id : {"up", "abs", "none"}) {
        SCOPED_TRACE(id);
        auto& c = page.image(id);
        EXPECT_TRUE(c.imagePath.empty());
        ASSERT_TRUE(c.imv());
        EXPECT_FALSE(c.imv()->image());
        c.show();
        EXPECT_FALSE(c.imv()->image());
    }
    // The object keeps the frame its container gives it.
    expectRect(page.view("up")->frame(), 0, 100, 100, 100);

    // A missing file leaves the view empty; every show tries it again.
    auto& missing = page.image("missing");
    EXPECT_FALSE(missing.imv()->image());
    page.picture("later.png", 8, 8);
    missing.show();
    EXPECT_TRUE(missing.imv()->image());

    // A long picture without a picture: an empty scroller whose content is
    // its frame.
    auto host = std::dynamic_pointer_cast<KXScrollView>(page.image("long").uicomponent);
    ASSERT_TRUE(host);
    expectRect(page.image("long").imv()->frame(), 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(host->contentSize().width, 300);
    EXPECT_FLOAT_EQ(host->contentSize().height, 250);
    EXPECT_FLOAT_EQ(host->contentOffset().x, 0);
}

TEST(ImageComponent, OversizedPicturesCountAsUnreadable) {
    ImagePage page;
    writeHugePicture(page.folder() + "/huge.png", 65535, 65535);
    page.load({imageObject("huge", gfx::Rect{0, 0, 100, 100}, "huge.png"),
               imageObject("hugeLong", gfx::Rect{0, 200, 100, 100}, "huge.png",
                           "<ImageType>text_hor_image</ImageType>")});
    EXPECT_FALSE(page.image("huge").imv()->image());
    expectRect(page.view("huge")->frame(), 0, 0, 100, 100);
    auto host = std::dynamic_pointer_cast<KXScrollView>(page.image("hugeLong").uicomponent);
    ASSERT_TRUE(host);
    EXPECT_FLOAT_EQ(host->contentSize().height, 100);
}

TEST(ImageComponent, ZoomInPlaceKeepsOnlyZoomsOfAtLeastOnePointZeroFive) {
    ImagePage page;
    page.picture("a.png", 50, 50);
    page.load({imageObject("z", gfx::Rect{0, 0, 200, 200}, "a.png", "<IsAllowUserZoom>true</IsAllowUserZoom>")});
    auto& c = page.image("z");
    auto host = std::dynamic_pointer_cast<KXScrollView>(c.uicomponent);
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->isEnableMoveable);

    host->setZoomScale(1.04f);
    c.scrollViewDidEndZooming(host.get(), c.imv().get(), 1.04f);
    EXPECT_FALSE(host->isScrollEnabled());
    EXPECT_TRUE(host->isEnableMoveable) << "draggable whatever the record says";
    EXPECT_FLOAT_EQ(c.linkSizeRate, 0.0f);
    page.run(0.35);
    EXPECT_FLOAT_EQ(host->zoomScale(), 1.0f) << "springs back";

    host->setZoomScale(1.05f);
    c.scrollViewDidEndZooming(host.get(), c.imv().get(), 1.05f);
    EXPECT_TRUE(host->isScrollEnabled());
    EXPECT_FALSE(host->isEnableMoveable);
    EXPECT_FLOAT_EQ(c.linkSizeRate, 1.05f);
    page.run(0.35);
    EXPECT_FLOAT_EQ(host->zoomScale(), 1.05f);

    // A real pinch spreads to the host's limit of 4 and keeps it.
    ui::Touches::pinch(gfx::Point{100, 100}, 40, 400, 0.5);
    page.run(0.5);
    EXPECT_FLOAT_EQ(host->zoomScale(), 4.0f);
    EXPECT_FLOAT_EQ(c.linkSizeRate, 4.0f);
    EXPECT_TRUE(host->isScrollEnabled());
}

TEST(ImageComponent, PinchScalingStaysBetweenOnceAndTwoAndAHalfAndTakesTheLinkedObjects) {
    ImagePage page;
    page.picture("a.png", 50, 50);
    page.load({
        imageObject("p", gfx::Rect{184, 312, 400, 400}, "a.png",
                    "<IsAllowUserZoom>true</IsAllowUserZoom><ZoomType>zoom_outer</ZoomType>", linkTo("f", 0.5f)),
        imageObject("f", gfx::Rect{0, 900, 50, 50}, "a.png"),
    });
    auto& c = page.image("p");
    auto root = c.uicomponent;
    auto follower = page.view("f");
    const gfx::Point centre{384, 512};

    // Spreading the fingers three times over stops at 2.5, the follower too
    // (the rate does not change the pinch factor).
    ui::Touches::pinch(centre, 60, 180, 0.5);
    page.run(0.2);
    EXPECT_NEAR(scaleOf(*root), 2.5, 1e-5);
    EXPECT_NEAR(scaleOf(*follower), 2.5, 1e-5);
    EXPECT_TRUE(c.isbyUserScale);

    // Closing them stops at once.
    ui::Touches::pinch(centre, 180, 20, 0.5);
    page.run(0.2);
    EXPECT_NEAR(scaleOf(*root), 1.0, 1e-6);
    EXPECT_NEAR(scaleOf(*follower), 1.0, 1e-6);
    EXPECT_FALSE(c.isbyUserScale) << "exactly 1.0 again";
}

TEST(ImageComponent, PinchStepsAreClampedAtTheLimits) {
    ImagePage page;
    page.load({
        imageObject("p", gfx::Rect{0, 0, 100, 100}, "a.png",
                    "<IsAllowUserZoom>true</IsAllowUserZoom><ZoomType>x</ZoomType>", linkTo("f")),
        imageObject("f", gfx::Rect{0, 200, 50, 50}, "a.png"),
    });
    auto& c = page.image("p");
    auto root = c.uicomponent;
    auto follower = page.view("f");

    // Drives the component's pinch action with a recogniser whose scale the
    // test sets; a new pinch starts from `lastScale` 1.
    struct Step {
        float start;       // the object's scale before the step
        float pinch;       // the recogniser's scale at the step
        double expected;   // the object's scale after it
        bool scaled;       // isbyUserScale after it
    } steps[] = {
        {2.4f, 1.2f, 2.5, true},    // spreading at 2.4 stops at 2.5
        {1.1f, 0.5f, 1.0, false},   // closing at 1.1 stops at 1.0
        {1.0f, 1.3f, 1.3, true},
        {1.5f, 0.9f, 1.35, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.start);
        root->setTransform(gfx::AffineTransform::scale(s.start, s.start));
        follower->setTransform(gfx::AffineTransform::identity());
        auto pinch = base::make<ui::PinchGestureRecognizer>();
        pinch->setScale(s.pinch);
        c.lastScale = 1.0f;
        c.pinGestureRecognizer(*pinch);
        EXPECT_NEAR(scaleOf(*root), s.expected, 1e-5);
        EXPECT_NEAR(scaleOf(*follower), s.expected / s.start, 1e-5) << "the follower takes the step";
        EXPECT_FLOAT_EQ(c.lastScale, s.pinch);
        EXPECT_EQ(c.isbyUserScale, s.scaled);
    }
}

TEST(ImageComponent, RuntimeReadsTheInnerImageViewSizeRateAndPrintCheck) {
    ImagePage page;
    page.picture("a.png", 50, 50);
    page.load({
        imageObject("typed", gfx::Rect{0, 0, 300, 250}, "a.png", "<ImageType>text_hor_image</ImageType>"),
        imageObject("zoom", gfx::Rect{0, 300, 200, 200}, "a.png", "<IsAllowUserZoom>true</IsAllowUserZoom>",
                    linkTo("typed", 1.0f) +
                        "<Behaviors>" + behavior("BEHAVIOR_ON_CLICK", "FUNCTION_PRINT", "typed") + "</Behaviors>"),
    });
    auto typed = page.object("typed");
    auto zoom = page.object("zoom");

    // A wipe runs on the picture inside a typed image's scroller; on the
    // root view otherwise.
    auto wipe = base::make<WipeAnimation>();
    auto fade = base::make<FadeInAnimation>();
    EXPECT_EQ(typed->animationView(*wipe), page.image("typed").imv());
    EXPECT_EQ(typed->animationView(*fade), typed->view());
    EXPECT_EQ(zoom->animationView(*wipe), zoom->view()) << "untyped: the root view";

    // The size rate of a zoom in place scales the linked image's picture.
    page.image("zoom").linkSizeRate = 1.5f;
    zoom->runLinkageContainerScrollView();
    EXPECT_NEAR(scaleOf(*page.image("typed").imv()), 1.5, 1e-5);

    // The print function prints image objects.
    EXPECT_FALSE(zoom->component->onTouch());
    EXPECT_EQ(page.turner->count("print typed"), 1);
}

TEST(ImageComponent, UnusableRecordsAndSizesBuildWithoutError) {
    // A record of another class gives a component without a view; its
    // operations do nothing.
    auto plain = base::make<ImageComponent>();
    plain->initWithEntity(std::make_shared<KXContainerEntity>());
    EXPECT_FALSE(plain->uicomponent);
    EXPECT_FALSE(plain->imv());
    plain->show();
    plain->hide();
    plain->setImageSize();

    // Sizes past the float range: whole-point sizes saturate and frames
    // that are not finite are left as they were.
    ImagePage page;
    page.picture("a.png", 20, 40);
    const auto huge = [](std::string xml) {
        const std::string width = "<Width>7</Width>";
        return xml.replace(xml.find(width), width.size(), "<Width>1e39</Width>");
    };
    page.load({
        huge(imageObject("zoom", gfx::Rect{0, 0, 7, 100}, "a.png", "<IsAllowUserZoom>true</IsAllowUserZoom>")),
        huge(imageObject("long", gfx::Rect{0, 200, 7, 100}, "a.png", "<ImageType>text_hor_image</ImageType>")),
    });
    ASSERT_TRUE(std::isinf(page.object("zoom")->entity->width));
    for (const char* id : {"zoom", "long"}) {
        SCOPED_TRACE(id);
        auto& c = page.image(id);
        ASSERT_TRUE(c.imv());
        const gfx::Rect f = c.imv()->frame();
        EXPECT_TRUE(std::isfinite(f.size.width) && std::isfinite(f.size.height));
    }
}

// A picture is decoded at the pixels it is shown at: the object's size at
// the screen's scale, times the largest zoom of a zoomable picture, and the
// fitted size of a long picture; never larger than the file.
TEST(ImageComponent, PicturesAreDecodedAtTheSizeTheyAreShownAt) {
    const struct {
        const char* name;
        gfx::Rect frame;
        gfx::PixelSize file;
        std::string data;
        float screenScale;
        gfx::PixelSize decoded;
    } rows[] = {
        {"plain", {0, 0, 200, 100}, {1000, 500}, "", 1, {200, 100}},
        {"plain, scale 2", {0, 0, 200, 100}, {1000, 500}, "", 2, {400, 200}},
        {"plain, a picture smaller than its object", {0, 0, 200, 100}, {100, 50}, "", 2, {100, 50}},
        {"plain, a fractional size rounds up", {0, 0, 100.5f, 50.2f}, {1000, 500}, "", 1, {101, 51}},
        {"zoom in place: up to 4 times", {0, 0, 200, 100}, {1000, 500}, "<IsAllowUserZoom>true</IsAllowUserZoom>", 1,
         {800, 400}},
        {"pinch scaling: up to 2.5 times", {0, 0, 200, 100}, {1000, 500},
         "<IsAllowUserZoom>true</IsAllowUserZoom><ZoomType>zoom_outer</ZoomType>", 1, {500, 250}},
        {"long, fitted to the width", {0, 0, 300, 250}, {600, 3000}, "<ImageType>text_hor_image</ImageType>", 1,
         {300, 1500}},
        {"long, fitted to the height", {0, 0, 300, 250}, {2000, 500}, "<ImageType>text_ver_image</ImageType>", 1,
         {1000, 250}},
        {"long, scale 2", {0, 0, 300, 250}, {2000, 500}, "<ImageType>text_ver_image</ImageType>", 2, {2000, 500}},
        {"an object of no size", {0, 0, 0, 0}, {1000, 500}, "", 1, {1, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        gfx::setScreenScale(r.screenScale);
        ImagePage page;
        page.picture("a.png", r.file.width, r.file.height);
        page.load({imageObject("o", r.frame, "a.png", r.data)});
        auto picture = page.image("o").imv()->image();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelSize(), r.decoded);
    }
    gfx::setScreenScale(1);

    // The long pictures keep the layout of the file's own size.
    ImagePage page;
    page.picture("v.png", 2000, 500);
    page.load({imageObject("v", gfx::Rect{0, 0, 300, 250}, "v.png", "<ImageType>text_ver_image</ImageType>")});
    auto host = std::dynamic_pointer_cast<KXScrollView>(page.image("v").uicomponent);
    ASSERT_TRUE(host);
    expectRect(page.image("v").imv()->frame(), 0, 0, 1000, 250);
    EXPECT_FLOAT_EQ(host->contentOffset().x, 700);

    // A hidden object decodes nothing until it is shown, and then as much.
    page.picture("h.png", 1000, 500);
    page.load({imageObject("h", gfx::Rect{0, 0, 200, 100}, "h.png", "", "<IsHideAtBegining>true</IsHideAtBegining>")});
    auto& hidden = page.image("h");
    EXPECT_FALSE(hidden.imv()->image());
    hidden.show();
    ASSERT_TRUE(hidden.imv()->image());
    EXPECT_EQ(hidden.imv()->image()->pixelSize(), (gfx::PixelSize{200, 100}));
}

// Six large pictures shown small: the page holds about what it shows, not
// the files' pixels, and each still shows its picture.
TEST(ImageComponent, APageOfLargePicturesHoldsWhatItShows) {
    const int w = 4096, h = 2048;
    const auto jpeg = quadrantJpeg(w, h);
    ASSERT_FALSE(jpeg.empty());
    ImagePage page;
    std::vector<std::string> objects;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "big" + std::to_string(i) + ".jpg";
        std::ofstream out(page.folder() + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        ASSERT_TRUE(out);
        objects.push_back(imageObject("o" + std::to_string(i), gfx::Rect{0, float(i) * 130, 256, 128}, name));
    }
    const auto before = liveBytes();
    page.load(objects);
    const auto after = liveBytes();
    if (before && after) {
        const std::size_t onePicture = std::size_t(w) * h * 4;
        EXPECT_LT(*after - std::min(*before, *after), onePicture) << "six pictures of " << onePicture << " bytes";
    }
    for (int i = 0; i < 6; ++i) {
        auto picture = page.image("o" + std::to_string(i)).imv()->image();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelSize(), (gfx::PixelSize{256, 128}));
        const int xs[2] = {64, 192}, ys[2] = {32, 96};
        for (int q = 0; q < 4; ++q)
            EXPECT_LE(channelGap(picture->pixelAt(xs[q % 2], ys[q / 2]), kQuadrants[q]), 8) << "quadrant " << q;
    }
}

} // namespace image_component_test
