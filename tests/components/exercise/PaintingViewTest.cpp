// The painting surface: where a stamp lands and how large it is, how many
// stamps a segment gets, the shared stamp buffer's growth, the brush's
// clamped colour and its point size by divisor, clearing and layout, the
// upright snapshot against its golden picture, and strokes drawn by touches
// on the manual clock, also when the surface lies in a paging scroll view.
#include "components/exercise/PaintingView.h"

#include "PaintFixture.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

using painttest::inkedPixels;

namespace {

constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kClear = 0u;

// A surface of this size, laid out once (which clears it).
base::Strong<PaintingView> surface(float w, float h) {
    auto view = PaintingView::initWithFrame(gfx::Rect{0, 0, w, h});
    view->layoutIfNeeded();
    return view;
}

// The pixel at (i, j) counted from the bottom left, as drawing coordinates
// name it.
std::uint32_t drawn(const PaintingView& view, int i, int j) {
    const auto& buffer = view.viewRenderbuffer();
    const int h = buffer->pixelSize().height;
    return buffer->pixels()[std::size_t(h - 1 - j) * std::size_t(buffer->pixelSize().width) + std::size_t(i)];
}

// Painted pixels as (i, j) from the bottom left.
std::set<std::pair<int, int>> paintedCells(const PaintingView& view) {
    std::set<std::pair<int, int>> cells;
    for (int j = 0; j < view.backingHeight; ++j)
        for (int i = 0; i < view.backingWidth; ++i)
            if (drawn(view, i, j) != kClear) cells.insert({i, j});
    return cells;
}

std::set<std::pair<int, int>> square(int left, int bottom, int side) {
    std::set<std::pair<int, int>> cells;
    for (int j = bottom; j < bottom + side; ++j)
        for (int i = left; i < left + side; ++i) cells.insert({i, j});
    return cells;
}

// A surface shown in a window, at (x, y) of the root view.
struct Shown {
    base::Strong<ui::Window> window = ui::Window::create();
    base::Strong<ui::ViewController> root = ui::ViewController::create();
    Shown() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        base::RunLoop::main().runUntilIdle();
    }
    ~Shown() {
        window.reset();
        root.reset();
        base::RunLoop::main().runUntilIdle();
    }
};

} // namespace

TEST(PaintingView, AStampIsASquareOfItsPointSizeOverThePixelCentresItCovers) {
    struct Case {
        gfx::Point at;
        int scale;   // the divisor: 10 → 3 pixels, 16 → 2, 4 → 8
        std::set<std::pair<int, int>> cells;
    } cases[] = {
        {{10, 10}, 10, square(8, 8, 3)},        // centres 8.5 … 10.5 lie in [8.5, 11.5)
        {{10.5f, 10.5f}, 10, square(9, 9, 3)},  // a centre on a pixel centre
        {{10, 10}, 16, square(9, 9, 2)},        // [9, 11): centres 9.5 and 10.5
        {{10.2f, 10.7f}, 16, square(9, 10, 2)},   // [9.2, 11.2) × [9.7, 11.7)
        {{10, 10}, 4, square(6, 6, 8)},
        {{0, 0}, 10, square(0, 0, 1)},          // [-1.5, 1.5): cut by the edges
        {{39.9f, 29.9f}, 10, square(38, 28, 2)},
    };
    for (const Case& c : cases) {
        auto view = surface(40, 30);
        view->setKBrushScale(c.scale);
        view->setBrushColorWithRed(1, 0, 0);
        view->renderLineFromPoint(c.at, c.at);
        EXPECT_EQ(PaintingView::lastStampCount(), 1u);
        EXPECT_EQ(paintedCells(*view), c.cells) << c.at.x << "," << c.at.y << " scale " << c.scale;
        EXPECT_EQ(drawn(*view, c.cells.begin()->first, c.cells.begin()->second), kRed);
    }
}

TEST(PaintingView, ASegmentGetsAStampEveryTenthOfAPixelAndLeavesItsEndToTheNext) {
    struct Case {
        gfx::Point from, to;
        std::size_t stamps;
    } cases[] = {
        {{10, 10}, {11, 10}, 10},
        {{10, 10}, {10.05f, 10}, 1},
        {{10, 10}, {10, 10}, 1},
        {{5, 5}, {8, 9}, 50},   // 5 pixels
        {{0, 0}, {100, 0}, 1000},
    };
    for (const Case& c : cases) {
        auto view = surface(120, 40);
        view->setKBrushScale(32);   // one-pixel stamps
        view->setBrushColorWithRed(1, 0, 0);
        view->renderLineFromPoint(c.from, c.to);
        EXPECT_EQ(PaintingView::lastStampCount(), c.stamps) << c.to.x << "," << c.to.y;
    }
    // One-pixel stamps along a row from x 10 to 12: the stamp at 10.0 covers
    // the centre 9.5 on its lower edge, the last one (11.9) the centre 11.5.
    auto view = surface(40, 20);
    view->setKBrushScale(32);
    view->setBrushColorWithRed(1, 0, 0);
    view->renderLineFromPoint(gfx::Point{10, 10.5f}, gfx::Point{12, 10.5f});
    EXPECT_EQ(paintedCells(*view), (std::set<std::pair<int, int>>{{9, 10}, {10, 10}, {11, 10}}));
    // A move to the same point leaves one stamp there.
    view->renderLineFromPoint(gfx::Point{30.5f, 5.5f}, gfx::Point{30.5f, 5.5f});
    EXPECT_EQ(drawn(*view, 30, 5), kRed);
}

TEST(PaintingView, TheSharedStampBufferIsMadeAtTheFirstStrokeAndGrowsByDoubling) {
    EXPECT_FALSE(PaintingView::vertexBufferAllocated());
    EXPECT_EQ(PaintingView::vertexMax(), 64u);
    auto view = surface(200, 40);
    view->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{13, 10});   // 30 stamps
    EXPECT_TRUE(PaintingView::vertexBufferAllocated());
    EXPECT_EQ(PaintingView::vertexMax(), 64u);
    view->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{16.4f, 10});   // 64 stamps: still room
    EXPECT_EQ(PaintingView::vertexMax(), 64u);
    view->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{16.5f, 10});   // 65
    EXPECT_EQ(PaintingView::vertexMax(), 128u);
    // 100 pixels need 1,000 stamps: 64 → 128 → 256 → 512 → 1,024.
    view->renderLineFromPoint(gfx::Point{10, 20}, gfx::Point{110, 20});
    EXPECT_EQ(PaintingView::lastStampCount(), 1000u);
    EXPECT_EQ(PaintingView::vertexMax(), 1024u);
    // It is shared by every surface and never shrinks.
    auto other = surface(50, 50);
    other->renderLineFromPoint(gfx::Point{1, 1}, gfx::Point{2, 1});
    EXPECT_EQ(PaintingView::vertexMax(), 1024u);
    view->renderLineFromPoint(gfx::Point{0, 0}, gfx::Point{150, 0});   // 1,500 stamps
    EXPECT_EQ(PaintingView::vertexMax(), 2048u);
}

TEST(PaintingView, ThePointSizeFollowsTheDivisorOnlyWhenTheColourIsSet) {
    struct Case {
        int scale;
        int size;   // 0: unchanged
    } cases[] = {
        {11, 2}, {10, 3}, {9, 3}, {8, 4}, {7, 4}, {6, 5}, {5, 6}, {4, 8}, {3, 10}, {2, 16}, {1, 32},
        {12, 2}, {16, 2}, {17, 1}, {32, 1}, {0, 0}, {-1, 0}, {33, 0}, {-2147483647 - 1, 0},
    };
    for (const Case& c : cases) {
        auto view = surface(10, 10);
        EXPECT_EQ(view->pointSize(), 3) << "a new surface draws 3-pixel points";
        view->setKBrushScale(4);
        view->setBrushColorWithRed(0, 0, 0);
        ASSERT_EQ(view->pointSize(), 8);
        view->setKBrushScale(c.scale);
        EXPECT_EQ(view->pointSize(), 8) << "the divisor alone changes nothing";
        view->setBrushColorWithRed(0, 0, 1);
        EXPECT_EQ(view->pointSize(), c.size ? c.size : 8) << "divisor " << c.scale;
        EXPECT_EQ(view->brushPixel(), 0xff0000ffu) << "the colour is set whatever the divisor";
    }
}

TEST(PaintingView, TheBrushClampsEachChannelAndPaintsOpaque) {
    struct Case {
        float r, g, b;
        std::uint32_t pixel;
    } cases[] = {
        {5.1f, -3.3f, -2.46f, 0xffff0000u},
        {1, 0.494f, 0, 0xffff7e00u},
        {0.5f, 0.5f, 0.5f, 0xff808080u},
        {0, 0.478f, 1, 0xff007affu},
        {0.261f, 0.203f, 0.605f, 0xff43349au},
        {0, 0, 0, 0xff000000u},
    };
    for (const Case& c : cases) {
        auto view = surface(20, 20);
        view->setBrushColorWithRed(c.r, c.g, c.b);
        view->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{10, 10});
        EXPECT_EQ(drawn(*view, 10, 10), c.pixel) << c.r << " " << c.g << " " << c.b;
    }
    // Until a colour is set the brush is opaque white, and a stamp replaces
    // what lay under it.
    auto view = surface(20, 20);
    view->setBrushColorWithRed(1, 0, 0);
    view->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{10, 10});
    view->setBrushColorWithRed(0, 0, 1);
    view->renderLineFromPoint(gfx::Point{11, 10}, gfx::Point{11, 10});
    EXPECT_EQ(drawn(*view, 8, 9), kRed);
    EXPECT_EQ(drawn(*view, 9, 9), 0xff0000ffu);
    auto fresh = surface(20, 20);
    fresh->renderLineFromPoint(gfx::Point{5, 5}, gfx::Point{5, 5});
    EXPECT_EQ(drawn(*fresh, 4, 4), 0xffffffffu);
}

TEST(PaintingView, EraseClearsToTransparentAndOnlyTheFirstLayoutErases) {
    auto view = PaintingView::initWithFrame(gfx::Rect{0, 0, 30, 20});
    EXPECT_TRUE(view->needsErase);
    view->layoutIfNeeded();
    EXPECT_FALSE(view->needsErase);
    EXPECT_EQ(view->backingWidth, 30);
    EXPECT_EQ(view->backingHeight, 20);
    view->setBrushColorWithRed(1, 0, 0);
    view->renderLineFromPoint(gfx::Point{5, 5}, gfx::Point{25, 15});
    const std::size_t painted = paintedCells(*view).size();
    EXPECT_GT(painted, 20u);
    // A later layout pass rebuilds the buffer without clearing it.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(paintedCells(*view).size(), painted);
    view->erase();
    EXPECT_TRUE(paintedCells(*view).empty());
    auto picture = view->snapshot(view.get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(inkedPixels(*picture), 0);
}

TEST(PaintingView, ASnapshotOfAnUnpaintedSurfaceIsTransparentAtItsSize) {
    auto view = surface(64, 48);
    auto picture = view->snapshot(view.get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelSize(), (gfx::PixelSize{64, 48}));
    EXPECT_EQ(inkedPixels(*picture), 0);
}

TEST(PaintingView, ASnapshotIsUpright) {
    auto view = surface(40, 30);
    view->setKBrushScale(32);
    view->setBrushColorWithRed(0, 1, 0);
    // Drawing y 29.5 is the top row of the view.
    view->renderLineFromPoint(gfx::Point{3.5f, 29.5f}, gfx::Point{3.5f, 29.5f});
    auto picture = view->snapshot(view.get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelAt(3, 0), 0xff00ff00u);
    EXPECT_EQ(inkedPixels(*picture), 1);
}

namespace {

const std::string kGolden =
    std::string(BOOKLOOM_SOURCE_DIR) + "/tests/components/exercise/golden/painting_stroke.png";

} // namespace

// Set BOOKLOOM_UPDATE_GOLDENS=1 to write the current drawing as the new
// golden (then look at it).
TEST(PaintingView, AHundredPixelStrokeMatchesItsGoldenPictureExactly) {
    auto view = surface(160, 120);
    view->setBrushColorWithRed(1, 0, 0);
    view->renderLineFromPoint(gfx::Point{30, 30}, gfx::Point{90, 110});   // 100 pixels
    EXPECT_EQ(PaintingView::lastStampCount(), 1000u);
    view->setKBrushScale(4);
    view->setBrushColorWithRed(0.0f, 0.478f, 1.0f);
    view->renderLineFromPoint(gfx::Point{20, 100}, gfx::Point{120, 100});   // 100 pixels across it
    auto picture = view->snapshot(view.get());
    ASSERT_TRUE(picture);
    if (std::getenv("BOOKLOOM_UPDATE_GOLDENS")) {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        const auto png = picture->encodePng();
        std::ofstream(kGolden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return;
    }
    const auto golden = gfx::Image::fromFile(kGolden);
    ASSERT_TRUE(golden) << "missing " << kGolden;
    ASSERT_EQ(golden->pixelSize(), picture->pixelSize());
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) differing += golden->pixelAt(x, y) != picture->pixelAt(x, y);
    EXPECT_EQ(differing, 0);
    // What the golden holds: the red stroke's start stamp at the bottom left
    // (upright rows), the blue band over it near the top, nothing else.
    EXPECT_EQ(picture->pixelAt(29, 119 - 29), kRed);
    EXPECT_EQ(picture->pixelAt(60, 119 - 100), 0xff007affu);
    EXPECT_EQ(picture->pixelAt(5, 5), kClear);
    EXPECT_EQ(picture->pixelAt(150, 110), kClear);
}

TEST(PaintingView, ADragPaintsItsTrailAndATapLeavesNoMark) {
    Shown shown;
    auto view = PaintingView::initWithFrame(gfx::Rect{100, 200, 200, 150});
    shown.root->view()->addSubview(view);
    base::RunLoop::main().runUntilIdle();
    view->setBrushColorWithRed(1, 0, 0);

    ui::Touches::tap(gfx::Point{150, 250});
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(paintedCells(*view).empty()) << "a tap draws nothing";

    // Screen (120, 300) is (20, 100) in the view, (20, 50) in drawing
    // coordinates; the drag runs to view (180, 100).
    ui::Touches::drag(gfx::Point{120, 300}, gfx::Point{280, 300}, 0.4, 8);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(view->location().x, 180.0f);
    EXPECT_EQ(view->location().y, 50.0f);
    const auto cells = paintedCells(*view);
    EXPECT_TRUE(cells.count({20, 49}) && cells.count({179, 49})) << "the trail runs from the start";
    EXPECT_FALSE(cells.count({181, 49})) << "the last sample itself is not stamped";
    for (const auto& [i, j] : cells) EXPECT_TRUE(j >= 48 && j <= 50) << i << "," << j;
}

TEST(PaintingView, ADragOnTheSurfaceInsideAPagingScrollViewPaintsAndDoesNotScroll) {
    Shown shown;
    auto scroller = ui::ScrollView::create(gfx::Rect{0, 0, 600, 600});
    scroller->setContentSize(gfx::Size{1800, 600});
    scroller->pagingEnabled = true;
    shown.root->view()->addSubview(scroller);
    auto view = PaintingView::initWithFrame(gfx::Rect{100, 100, 300, 300});
    scroller->addSubview(view);
    base::RunLoop::main().runUntilIdle();
    view->setBrushColorWithRed(0, 0, 1);

    ui::Touches::drag(gfx::Point{350, 250}, gfx::Point{150, 250}, 0.3, 10);
    base::RunLoop::main().advance(1.0);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scroller->contentOffset().x, 0.0f) << "the drag is the surface's";
    EXPECT_GT(paintedCells(*view).size(), 400u);
    EXPECT_EQ(drawn(*view, 100, 149), 0xff0000ffu);
}
