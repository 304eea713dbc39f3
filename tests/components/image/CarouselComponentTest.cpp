// The carousel: its record read from the page (one table), the factories,
// the paired mode of a turned object, the item sizes that follow the first
// picture, taps on items and the behaviours they run, spinning by drags,
// the single connection at page start, and pictures from the publication
// folder only.
#include "ImageFixture.h"

#include "components/image/CarouselComponent.h"
#include "components/image/CarouselEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/render/Renderer.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace carousel_component_test {

using namespace imagetest;

// Written as the ModuleID. The object's class name is the general template one, so this id is what
// singles out the carousel, and the record keeps it as its type.
const char* const kModule = "moduleuicomponent.module.magazine::KXCarouselImageUIComponent";

// What a test may vary in the carousel object. The frame starts at the page's origin, so window
// points equal points in the carousel. moduleData, behaviors and flags are raw markup.
struct Ring {
    gfx::Rect frame{0, 0, 600, 300};
    int rotation = 0;
    std::string moduleData;
    std::string behaviors;
    std::string flags;
};

// sources(2) names p0.png and p1.png, the same names RingPage::open gives the files it writes, so
// the index of a source is also the index of its picture.
std::string sources(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<sourceID>p" + std::to_string(i) + ".png</sourceID>";
    return out;
}

// The id is fixed to c, which RingPage::ring looks up, so a page can hold one such object. flags
// goes in at the container level, beside Rotation, and an empty behaviour list leaves the
// Behaviors element out altogether.
std::string ringObject(const Ring& r) {
    std::ostringstream o;
    o << "<Container><ID>c</ID><X>" << r.frame.origin.x << "</X><Y>" << r.frame.origin.y << "</Y><Width>"
      << r.frame.size.width << "</Width><Height>" << r.frame.size.height << "</Height><Rotation>" << r.rotation
      << "</Rotation>" << r.flags;
    if (!r.behaviors.empty()) o << "<Behaviors>" << r.behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>ring</LocalSourceID><ModuleID>" << kModule << "</ModuleID><ModuleData>" << r.moduleData
      << "</ModuleData></Data></Component></Container>";
    return o.str();
}

struct RingPage : ImagePage {
    // Picture i is (10 + i) × 10 unless sizes are given.
    void open(const Ring& r, int pictures = 6, bool begin = true) {
        // pictures is the number of files written, not the number of sources listed in the object.
        // Tests that bring their own files pass 0, so that nothing is added or overwritten.
        for (int i = 0; i < pictures; ++i) picture("ring/p" + std::to_string(i) + ".png", 10 + i, 10);
        load({ringObject(r)});
        // The carousel gets its items when the page begins, so the files and the object must be in
        // place by now. With begin false the page is loaded but not started.
        if (begin) pc->beginView();
        // Item pictures are delivered by a background load; draining the main loop makes sure they
        // have arrived before a test looks at the views.
        base::RunLoop::main().runUntilIdle();
    }
    CarouselComponent& ring() {
        auto k = object("c");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<CarouselComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    // The picture an item view shows, by its width (picture i is 10 + i
    // wide); -1 for none.
    int pictureOf(int item) {
        // An item without a picture gives -1 as well as an item without an image view, so a caller
        // can't tell the two apart.
        auto view = std::dynamic_pointer_cast<ui::ImageView>(ring().carousel->itemViewAtIndex(item));
        if (!view || !view->image()) return -1;
        // Works for the pictures written by open: a 14-point-wide picture gives 14 - 10 = 4. It
        // measures the image and not the view's frame, which may be scaled.
        return int(std::lround(view->image()->size().width)) - 10;
    }
};

void writeColour(const std::string& path, int side, std::uint32_t argb) {
    auto image = gfx::Image::fromPixels(gfx::PixelSize{side, side},
                                        std::vector<std::uint32_t>(std::size_t(side) * std::size_t(side), argb));
    ASSERT_TRUE(image);
    // An output stream doesn't create folders, so the parent must exist first. The stream below is
    // a temporary that closes at the end of its statement, which leaves the file complete when the
    // function returns.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto png = image->encodePng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
}

// In an ARGB value red sits in bits 16 to 23 and blue in the lowest eight: 0xffff0000 gives red
// 255 and blue 0. The thresholds leave room for blended edge pixels. Green isn't looked at, which
// is enough for pictures of pure red, blue and green.
bool reddish(std::uint32_t argb) { return ((argb >> 16) & 0xff) > 200 && (argb & 0xff) < 60; }
bool bluish(std::uint32_t argb) { return (argb & 0xff) > 200 && ((argb >> 16) & 0xff) < 60; }

TEST(CarouselEntity, ReadsPicturesItemSizesWithThePageFactorsAndTheTimerDelay) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string moduleData;
        float sx, sy;
        V images;
        float cwidth, cheight;
        int timerDelay;
    };
    // With the factors 2 and 0.5 a width of 100 becomes 200 and a height of 40 becomes 20. The
    // delay takes the leading digits, so 1500ms reads as 1500, and the unknown x element between
    // two sources is passed over without upsetting their order.
    const Row rows[] = {
        {"pictures in document order", "<sourceID>b.png</sourceID><x/><sourceID>a.png</sourceID>", 1, 1,
         V{"b.png", "a.png"}, 0, 0, 0},
        {"sizes scaled", "<itemWidth>100</itemWidth><itemHeight>40</itemHeight>", 2, 0.5f, {}, 200, 20, 0},
        {"timer delay as an integer", "<TimerDelay>1500ms</TimerDelay>", 1, 1, {}, 0, 0, 1500},
        {"nothing given: empty and 0", "", 2, 2, {}, 0, 0, 0},
        {"not numbers read as 0", "<itemWidth>abc</itemWidth><TimerDelay>x</TimerDelay>", 1, 1, {}, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Ring ring;
        ring.moduleData = r.moduleData;
        auto doc = xml::Document::parse(ringObject(ring));
        ASSERT_TRUE(doc);
        // The decoder is called directly so that a row can choose the horizontal and vertical page
        // factors.
        auto record = std::dynamic_pointer_cast<CarouselEntity>(KXContainerDecoder::decode(doc->root(), r.sx, r.sy));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, kModule);
        EXPECT_EQ(record->images, r.images);
        EXPECT_FLOAT_EQ(record->cwidth, r.cwidth);
        EXPECT_FLOAT_EQ(record->cheight, r.cheight);
        EXPECT_EQ(record->timerDelay, r.timerDelay);
    }
}

TEST(CarouselComponent, IsMadeByTheFactoriesAsARotaryClippedCarouselOfTheObjectsSize) {
    Ring r;
    r.moduleData = sources(2);
    auto record = decodeRecord(ringObject(r));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(CarouselEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(CarouselComponent));
    auto* carousel = dynamic_cast<ui::CarouselView*>(component->uicomponent.get());
    ASSERT_TRUE(carousel);
    // Type, clipping and frame are set when the component is made, before any page exists; the
    // items come later, with the connection at page start.
    EXPECT_EQ(carousel->type(), ui::CarouselType::Rotary);
    EXPECT_TRUE(carousel->clipsToBounds());
    EXPECT_EQ(carousel->frame(), (gfx::Rect{0, 0, 600, 300}));
    // Not connected before the page starts.
    EXPECT_EQ(carousel->numberOfItems(), 0);
}

TEST(CarouselComponent, ATurnedObjectWithAnEvenNumberOfPicturesShowsThemInPairs) {
    struct Row {
        int pictures, rotation, items;
        bool paired;
    };
    // Pairing needs both a rotation of 90 and an even count. Six pictures at 90 give 6 / 2 = 3
    // items; five stay five, and so do six at 45 or 0. No pictures at all counts as even, so it is
    // paired with 0 items.
    const Row rows[] = {{6, 90, 3, true}, {5, 90, 5, false}, {6, 45, 6, false}, {6, 0, 6, false}, {0, 90, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pictures << " pictures at " << row.rotation);
        RingPage page;
        Ring r;
        r.rotation = row.rotation;
        r.moduleData = sources(row.pictures);
        page.open(r, row.pictures);
        auto& c = page.ring();
        // itemCount stays the full number of pictures even in paired mode; the halved number is
        // what the carousel is told through its data source.
        EXPECT_EQ(c.itemCount, row.pictures);
        EXPECT_EQ(c.isPaired(), row.paired);
        EXPECT_EQ(c.numberOfItemsInCarousel(c.carousel.get()), row.items);
        EXPECT_EQ(c.carousel->numberOfItems(), row.items);
        EXPECT_TRUE(c.carouselShouldWrap(c.carousel.get()));
    }
}

TEST(CarouselComponent, ATapInPairedModeShowsTheSecondHalfPictureOnTheTappedItemOnly) {
    RingPage page;
    Ring r;
    r.rotation = 90;
    r.moduleData = sources(6);
    page.open(r);
    auto& c = page.ring();
    ASSERT_EQ(c.carousel->numberOfItems(), 3);
    // Before any tap the three items show the first half, pictures 0 to 2. Pictures 3 to 5 are
    // their partners.
    EXPECT_EQ((std::vector<int>{page.pictureOf(0), page.pictureOf(1), page.pictureOf(2)}), (std::vector<int>{0, 1, 2}));

    // The partner is the item's index plus half the count: 1 + 3 = 4. The next tap, on item 0,
    // shows 0 + 3 = 3 and puts item 1 back to its own picture, so one item at a time shows its
    // partner.
    c.carouselDidSelectItemAtIndex(c.carousel.get(), 1);
    EXPECT_EQ((std::vector<int>{page.pictureOf(0), page.pictureOf(1), page.pictureOf(2)}), (std::vector<int>{0, 4, 2}));
    c.carouselDidSelectItemAtIndex(c.carousel.get(), 0);
    EXPECT_EQ((std::vector<int>{page.pictureOf(0), page.pictureOf(1), page.pictureOf(2)}), (std::vector<int>{3, 1, 2}));

    // Five pictures at 90: no swap.
    RingPage odd;
    r.moduleData = sources(5);
    odd.open(r, 5);
    odd.ring().carouselDidSelectItemAtIndex(odd.ring().carousel.get(), 1);
    EXPECT_EQ(odd.pictureOf(1), 1);
    EXPECT_EQ(odd.pictureOf(0), 0);
}

TEST(CarouselComponent, ItemSizesFollowTheFirstPictureAtTheObjectsHeight) {
    struct Row {
        const char* name;
        int w0, h0;            // the first picture (0: missing)
        gfx::Size second;      // the second picture's own size
        float itemWidth;
        gfx::Rect view0, view1;
    };
    // The item width is the first picture's width scaled to the object's height of 300: 800 × 300
    // / 600 = 400, 200 × 300 / 100 = 600 and 150 × 300 / 300 = 150. When the first picture is
    // taller than the object, the second view takes the first one's cut size too, 400 × 300,
    // although its own picture is 50 × 50.
    const Row rows[] = {
        {"taller than the object: cut to its height", 800, 600, {50, 50}, 400, {0, 0, 400, 300}, {0, 0, 400, 300}},
        {"lower than the object: own sizes", 200, 100, {50, 40}, 600, {0, 0, 200, 100}, {0, 0, 50, 40}},
        {"exactly the object's height: own sizes", 150, 300, {50, 40}, 150, {0, 0, 150, 300}, {0, 0, 50, 40}},
        {"missing first picture: the object's height", 0, 0, {50, 40}, 300, {0, 0, 0, 0}, {0, 0, 50, 40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RingPage page;
        if (row.w0 > 0) page.picture("ring/p0.png", row.w0, row.h0);
        page.picture("ring/p1.png", int(row.second.width), int(row.second.height));
        Ring r;
        r.moduleData = sources(2);
        // The page is loaded by hand because open would write its own p0.png and p1.png over the
        // sizes this row needs.
        page.load({ringObject(r)});
        page.pc->beginView();
        base::RunLoop::main().runUntilIdle();
        auto& c = page.ring();
        const float w = c.carouselItemWidth(c.carousel.get());
        // A missing first picture has height 0, and scaling by it would divide by zero; the
        // object's height stands in, which keeps the width finite.
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_FLOAT_EQ(w, row.itemWidth);
        EXPECT_FLOAT_EQ(c.carousel->itemWidth(), row.itemWidth);
        ASSERT_TRUE(c.carousel->itemViewAtIndex(0) && c.carousel->itemViewAtIndex(1));
        EXPECT_EQ(c.carousel->itemViewAtIndex(0)->frame(), row.view0);
        // For two items the tangent formula of the drag test, w / 2 / tan(π / 2), would come out
        // near 0, so the radius expected here is half the item width instead.
        EXPECT_EQ(c.carousel->itemViewAtIndex(1)->frame(), row.view1);
        // The ring is just wide enough for two items side by side.
        EXPECT_FLOAT_EQ(c.carousel->ringRadius(), row.itemWidth / 2);
    }
}

TEST(CarouselComponent, ATapOnAnItemRunsItsClickBehavioursUntilOneChangesThePageAndTheObjectsTapToo) {
    // The last argument of behavior is the item index it answers to. Two behaviours share item 2,
    // so the test can see whether the second still runs after the first has changed the page.
    Ring r;
    r.moduleData = sources(4);
    r.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "first", "2") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "front", "0") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "second", "2") +
                  behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "tap");
    {
        RingPage page;
        page.turner->gotoAnswer = true;
        page.open(r, 4);
        auto& c = page.ring();
        // Calling the delegate method directly leaves out touches, so the object's own tap doesn't
        // join in. The turner reports a page change after the first match, and second is not run.
        c.carouselDidSelectItemAtIndex(c.carousel.get(), 2);
        EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto first"}));
        // No behaviour names item 1, so the list of calls stays as it was.
        c.carouselDidSelectItemAtIndex(c.carousel.get(), 1);
        EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto first"}));
    }
    {
        // A finger on the front item: its click behaviours and the object's
        // tap both run.
        RingPage page;
        page.open(r, 4);
        EXPECT_EQ(page.ring().carousel->itemIndexAtPoint(gfx::Point{300, 150}), 0);
        ui::Touches::tap(gfx::Point{300, 150});
        page.run(0.5);
        EXPECT_EQ(page.turner->count("goto front"), 1);
        EXPECT_EQ(page.turner->count("goto tap"), 1);
        EXPECT_EQ(page.turner->count("goto first"), 0);
        // Outside every item: only the object's tap.
        ui::Touches::tap(gfx::Point{20, 20});
        page.run(0.5);
        EXPECT_EQ(page.turner->count("goto front"), 1);
        EXPECT_EQ(page.turner->count("goto tap"), 2);
    }
}

TEST(CarouselComponent, ADragSpinsTheRingInPerspectiveAndItWrapsAround) {
    RingPage page;
    Ring r;
    r.moduleData = sources(4);
    page.open(r, 4);
    auto& c = page.ring();
    auto carousel = c.carousel;
    ASSERT_EQ(carousel->numberOfItems(), 4);
    const float w = carousel->itemWidth();
    // The drags below are measured in item widths, so a width of 0 would turn them into no
    // movement at all.
    ASSERT_GT(w, 0);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    // Four items on a ring: the radius puts neighbours side by side.
    EXPECT_NEAR(carousel->ringRadius(), w / 2 / std::tan(M_PI / 4), 1e-3);
    // The front item draws over the others, in perspective.
    const auto front = carousel->itemHolderAtIndex(0)->layer();
    const auto side = carousel->itemHolderAtIndex(1)->layer();
    EXPECT_GT(front->zPosition(), side->zPosition());
    // m34 is the entry of the transform that makes size depend on depth; at zero, the turned items
    // would be drawn flat, without near and far edges.
    EXPECT_FLOAT_EQ(front->transform().m34, float(-1.0 / ui::CarouselView::kEyeDistance));

    // A slow drag to the right past the first item wraps to the last.
    ui::Touches::drag(gfx::Point{100, 150}, gfx::Point{100 + w * 1.2f, 150}, 3);
    page.run(1);
    EXPECT_EQ(carousel->currentItemIndex(), 3);
    // The offset itself is wrapped into the ring's range too, so it reads 3 and not -1. The second
    // of running time lets the settling finish before these checks.
    EXPECT_NEAR(carousel->scrollOffset(), 3, 1e-6);
    EXPECT_FALSE(carousel->isScrolling());
    // A drag to the left brings the next item, round the ring, to the front.
    ui::Touches::drag(gfx::Point{500, 150}, gfx::Point{500 - w * 1.2f, 150}, 3);
    page.run(1);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{}) << "a drag taps nothing";
}

TEST(CarouselComponent, ThePageStartConnectsTheCarouselOnceAndTheComponentsEndDisconnectsIt) {
    // With the flag set the object also asks for its media to start with the page. Either way the
    // result must be one connection.
    for (bool startMedia : {false, true}) {
        SCOPED_TRACE(startMedia);
        RingPage page;
        Ring r;
        r.moduleData = sources(3);
        if (startMedia) r.flags = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";
        page.open(r, 3);
        auto& c = page.ring();
        auto carousel = c.carousel;
        ASSERT_EQ(carousel->numberOfItems(), 3);
        // The component has several base classes, and a base part may lie at another address than
        // the whole object. The cast gives the address of the very part that the carousel holds.
        EXPECT_EQ(carousel->dataSource().get(), static_cast<ui::CarouselDataSource*>(&c));
        EXPECT_EQ(carousel->delegate().get(), static_cast<ui::CarouselDelegate*>(&c));
        // The ring is moved off its starting place and a view is remembered, so that a reload by
        // the second play would show up as a changed offset or a new view.
        carousel->setScrollOffset(2);
        const auto view = carousel->itemViewAtIndex(1);
        c.play();
        EXPECT_EQ(carousel->scrollOffset(), 2) << "a second play changes nothing";
        EXPECT_EQ(carousel->itemViewAtIndex(1), view);
        EXPECT_FALSE(carousel->isScrolling()) << "no interval: the ring never spins by itself";

        // Dropping the component ends the connection. carousel is a shared pointer taken earlier
        // and keeps the view alive for the checks, but c must not be used from here on.
        page.object("c")->component.reset();
        EXPECT_EQ(carousel->numberOfItems(), 0);
        EXPECT_FALSE(carousel->dataSource());
        EXPECT_FALSE(carousel->delegate());
        EXPECT_FALSE(carousel->superview());
    }
}

TEST(CarouselComponent, PicturesComeFromTheObjectsFolderOnly) {
    RingPage page;
    page.picture("ring/sub/a.png", 30, 20);
    page.picture("outside.png", 30, 20);
    Ring r;
    r.moduleData = "<sourceID>sub/a.png</sourceID><sourceID>../outside.png</sourceID><sourceID>/etc/x.png</sourceID>"
                   "<sourceID></sourceID><sourceID>missing.png</sourceID>";
    page.open(r, 0);
    auto& c = page.ring();
    // A refused source keeps its place as an empty path, so item indexes still match the order in
    // the record. The loop covers indexes 1 to 3; missing.png has an acceptable name and fails
    // only when its file is looked for.
    ASSERT_EQ(c.imgs.size(), 5u);
    EXPECT_EQ(c.imgs[0], page.folder() + "/ring/sub/a.png");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(c.imgs[i], "") << i;
    ASSERT_EQ(c.carousel->numberOfItems(), 5);
    auto first = std::dynamic_pointer_cast<ui::ImageView>(c.carousel->itemViewAtIndex(0));
    ASSERT_TRUE(first && first->image());
    EXPECT_EQ(first->contentMode(), ui::ContentMode::ScaleAspectFit) << "the background load has delivered";
    for (int i = 1; i < 5; ++i) {
        auto view = std::dynamic_pointer_cast<ui::ImageView>(c.carousel->itemViewAtIndex(i));
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->image()) << i;
        EXPECT_TRUE(std::isfinite(view->frame().size.width));
    }
}

TEST(CarouselComponent, TheCompositorDrawsTheTurnedRingInPerspective) {
    RingPage page;
    // Items 0 and 1 are red and blue, so each can be found by its colour. The other two are green,
    // which neither reddish nor bluish accepts.
    writeColour(page.folder() + "/ring/p0.png", 200, 0xffff0000u);
    writeColour(page.folder() + "/ring/p1.png", 200, 0xff0000ffu);
    writeColour(page.folder() + "/ring/p2.png", 200, 0xff00ff00u);
    writeColour(page.folder() + "/ring/p3.png", 200, 0xff00ff00u);
    Ring r;
    r.moduleData = sources(4);
    page.load({ringObject(r)});
    page.pc->beginView();
    base::RunLoop::main().runUntilIdle();
    auto carousel = page.ring().carousel;
    ASSERT_EQ(carousel->numberOfItems(), 4);

    // In front: the first picture square and unturned in the middle.
    auto front = render::Renderer::shared().renderAt(*carousel->layer(), page.now());
    ASSERT_TRUE(front);
    // The picture is lower than the object and keeps its own 200 points, centred in 600 × 300: x
    // 200 to 400 and y 50 to 250. So (205, 55) lies just inside a corner and (190, 150) just
    // outside the left edge.
    EXPECT_TRUE(reddish(front->pixelAt(300, 150)));
    EXPECT_TRUE(reddish(front->pixelAt(205, 55)));
    EXPECT_FALSE(reddish(front->pixelAt(190, 150)));

    // Half a step on: the first picture turned away to the left, the second
    // coming in from the right, each narrower than its picture, with its
    // near and far edges of different heights.
    carousel->setScrollOffset(0.5);
    auto turned = render::Renderer::shared().renderAt(*carousel->layer(), page.now());
    ASSERT_TRUE(turned);
    // -1 means no such pixel yet. The scan runs along the middle row: the first match fixes the
    // left edge, and later matches push the right edge along.
    int redLeft = -1, redRight = -1, blueLeft = -1, blueRight = -1;
    for (int x = 0; x < 600; ++x) {
        const auto px = turned->pixelAt(x, 150);
        if (reddish(px)) {
            if (redLeft < 0) redLeft = x;
            redRight = x;
        }
        if (bluish(px)) {
            if (blueLeft < 0) blueLeft = x;
            blueRight = x;
        }
    }
    // Without a red or a blue pixel the widths below would be worked out from -1 and mean nothing,
    // so the test stops here.
    ASSERT_GE(redLeft, 0);
    ASSERT_GE(blueLeft, 0);
    EXPECT_LT(redRight, blueLeft + 2) << "side by side";
    // Half a step on a ring of four is 45 degrees, which narrows a 200-point square to roughly 141
    // before perspective. The bounds of 60 and 190 are wide, but still rule out an unturned
    // picture.
    EXPECT_LT(redRight - redLeft, 190);
    EXPECT_GT(redRight - redLeft, 60);
    EXPECT_LT(blueRight - blueLeft, 190);
    auto height = [&](int x) {
        int h = 0;
        for (int y = 0; y < 300; ++y) h += reddish(turned->pixelAt(x, y)) ? 1 : 0;
        return h;
    };
    // A square turned without perspective would have two equal upright edges. The columns are
    // taken two pixels inside, away from blended edge pixels, and abs leaves open which edge is
    // the taller.
    EXPECT_GT(std::abs(height(redLeft + 2) - height(redRight - 2)), 6) << "seen in perspective";
}

TEST(CarouselComponent, AFirstPictureTooLargeToDecodeGivesAnEmptyItemAsWideAsTheObjectIsHigh) {
    RingPage page;
    writeHugePicture(page.folder() + "/ring/p0.png", 65535, 65535);
    page.picture("ring/p1.png", 50, 40);
    Ring r;
    r.moduleData = sources(2);
    // open is told to write no pictures, as its own p0.png would replace the oversized one written
    // above.
    page.open(r, 0);
    auto& c = page.ring();
    ASSERT_EQ(c.carousel->numberOfItems(), 2);
    auto first = std::dynamic_pointer_cast<ui::ImageView>(c.carousel->itemViewAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->image());
    EXPECT_EQ(first->frame(), (gfx::Rect{0, 0, 0, 0}));
    // A picture that can't be decoded counts like a missing one: the width falls back to the
    // object's height of 300, and the second item keeps its own 50 × 40.
    EXPECT_FLOAT_EQ(c.carouselItemWidth(c.carousel.get()), 300);
    EXPECT_EQ(c.carousel->itemViewAtIndex(1)->frame(), (gfx::Rect{0, 0, 50, 40}));
}

} // namespace carousel_component_test
