// The scroll view: delegate order of drags, paging, deceleration, bounce,
// programmatic offsets, scrolling switched off, nesting and tracking holds.
#include "UiFixture.h"

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MultiColumnTable.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touches.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace uitest;

namespace {

struct Recorder : ui::ScrollViewDelegate {
    Log log;
    std::vector<gfx::Point> offsets;
    std::function<void(ui::ScrollView*)> onWillDecelerate, onEndDecelerate, onScroll;
    void scrollViewDidScroll(ui::ScrollView* s) override {
        log.add("didScroll");
        offsets.push_back(s->contentOffset());
        if (onScroll) onScroll(s);
    }
    void scrollViewWillBeginDragging(ui::ScrollView*) override { log.add("willBeginDragging"); }
    void scrollViewDidEndDragging(ui::ScrollView*, bool decelerate) override {
        log.add(decelerate ? "didEndDragging(YES)" : "didEndDragging(NO)");
    }
    void scrollViewWillBeginDecelerating(ui::ScrollView* s) override {
        log.add("willBeginDecelerating");
        if (onWillDecelerate) onWillDecelerate(s);
    }
    void scrollViewDidEndDecelerating(ui::ScrollView* s) override {
        log.add("didEndDecelerating");
        if (onEndDecelerate) onEndDecelerate(s);
    }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView*) override { log.add("didEndScrollingAnimation"); }
};

} // namespace

class Scroll : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scroll = ui::ScrollView::create(gfx::Rect{100, 100, 500, 400});
        scroll->setContentSize({1500, 400});
        scroll->pagingEnabled = true;
        rec = std::make_shared<Recorder>();
        scroll->setDelegate(rec);
        content().addSubview(scroll);
    }
    base::Strong<ui::ScrollView> scroll;
    std::shared_ptr<Recorder> rec;
};

TEST_F(Scroll, APagingDragReportsInOrderAndRestsOnAPage) {
    // A quick drag of 250 points to the left, then let go.
    ui::Touches::drag({500, 300}, {250, 300}, 0.3, 10);
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_TRUE(loop().isTracking());
    loop().advance(1.0);
    EXPECT_EQ(rec->log.joined(),
              "willBeginDragging didScroll didEndDragging(YES) willBeginDecelerating didScroll didEndDecelerating");
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{500, 0}));
    EXPECT_FALSE(loop().isTracking());
    // Every frame of the deceleration reported, the last exactly on the page.
    EXPECT_EQ(rec->offsets.back(), (gfx::Point{500, 0}));

    // A slow drag of less than half a page goes back; a drag never lands
    // more than one page from where it began.
    struct Case {
        gfx::Point from, to;
        double seconds;
        float expect;
    } cases[] = {
        {{500, 300}, {400, 300}, 2.0, 500},    // slow, 100 points: back to the page
        {{500, 300}, {200, 300}, 3.0, 1000},   // slow, past half a page: the next
        {{200, 300}, {560, 300}, 0.2, 500},    // fast back by 360: one page only
        {{560, 300}, {140, 300}, 0.2, 1000},   // fast on by 420
        {{560, 300}, {140, 300}, 0.2, 1000},   // at the last page: stays
    };
    for (auto& c : cases) {
        rec->log.clear();
        ui::Touches::drag(c.from, c.to, c.seconds, 10);
        loop().advance(1.0);
        EXPECT_EQ(scroll->contentOffset().x, c.expect);
        EXPECT_EQ(rec->log.lines.back(), "didEndDecelerating");
    }
}

TEST_F(Scroll, PagingDeceleratesEvenAfterAZeroDrag) {
    scroll->beginDrag({0, 0});
    scroll->endDrag({0, 0});
    EXPECT_EQ(rec->log.joined(), "willBeginDragging didEndDragging(YES) willBeginDecelerating");
    loop().advance(0.5);
    EXPECT_EQ(rec->log.lines.back(), "didEndDecelerating");
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
}

TEST_F(Scroll, TurningScrollingOffDuringADecelerationStillEndsAndReports) {
    rec->onWillDecelerate = [](ui::ScrollView* s) { s->setScrollEnabled(false); };
    rec->onEndDecelerate = [](ui::ScrollView* s) { s->setScrollEnabled(true); };
    ui::Touches::drag({500, 300}, {250, 300}, 0.3, 10);
    loop().advance(1.0);
    EXPECT_EQ(rec->log.lines.back(), "didEndDecelerating");
    EXPECT_EQ(scroll->contentOffset().x, 500);
    EXPECT_TRUE(scroll->isScrollEnabled());

    // Turned off in the middle of a drag: the drag ends as if let go.
    rec->log.clear();
    rec->onWillDecelerate = nullptr;
    rec->onScroll = [](ui::ScrollView* s) {
        if (s->contentOffset().x > 560) s->setScrollEnabled(false);
    };
    ui::Touches::down(1, {500, 300});
    for (int i = 1; i <= 10; ++i) {
        loop().advance(0.02);
        ui::Touches::move(1, {500.0f - 15 * i, 300});
    }
    loop().advance(0);
    // The later moves of the finger no longer scroll; the deceleration runs.
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(rec->log.joined(), "willBeginDragging didScroll didEndDragging(YES) willBeginDecelerating didScroll");
    ui::Touches::up(1);
    loop().advance(1.0);
    EXPECT_EQ(scroll->contentOffset().x, 500);   // back to the nearest page
    rec->onScroll = nullptr;
    // With scrolling off, a new drag never begins.
    scroll->setScrollEnabled(false);
    rec->log.clear();
    ui::Touches::drag({500, 300}, {200, 300}, 0.2, 10);
    loop().advance(1.0);
    EXPECT_EQ(rec->log.joined(), "");
}

TEST_F(Scroll, ProgrammaticOffsetsReportAtOnceAndAnimatedOnesEveryFrame) {
    scroll->setContentOffset({0, 0});
    EXPECT_EQ(rec->log.joined(), "");   // unchanged: nothing
    scroll->setContentOffset({250, 0});
    EXPECT_EQ(rec->log.joined(), "didScroll");   // synchronous, no end callback
    EXPECT_EQ(rec->offsets.size(), 1u);
    scroll->setContentOffset({2000, 0});         // not clamped
    EXPECT_EQ(scroll->contentOffset().x, 2000);

    rec->log.clear();
    rec->offsets.clear();
    scroll->setContentOffset({2000, 0}, true);   // unchanged: nothing
    loop().advance(1.0);
    EXPECT_EQ(rec->log.joined(), "");
    scroll->setContentOffset({500, 0}, true);
    EXPECT_EQ(rec->log.joined(), "");
    loop().advance(1.0);
    EXPECT_EQ(rec->log.joined(), "didScroll didEndScrollingAnimation");
    EXPECT_GE(rec->offsets.size(), 17u);   // 0.3 s of frames at 60 per second
    EXPECT_EQ(rec->offsets.back(), (gfx::Point{500, 0}));
    for (std::size_t i = 1; i < rec->offsets.size(); ++i) EXPECT_LT(rec->offsets[i].x, rec->offsets[i - 1].x);

    // A plain set stops an animation without its end callback.
    rec->log.clear();
    scroll->setContentOffset({0, 0}, true);
    loop().advance(0.1);
    scroll->setContentOffset({1000, 0});
    loop().advance(1.0);
    EXPECT_EQ(rec->log.joined(), "didScroll");
    EXPECT_EQ(scroll->contentOffset().x, 1000);
}

TEST_F(Scroll, ADragStoppingAnOffsetAnimationEndsItBeforeTheDragBegins) {
    // The animation stopped before its first frame, and after a few: its
    // end is told where it stands, then the drag runs as any drag.
    for (double into : {0.0, 0.1}) {
        SCOPED_TRACE(into);
        scroll->setContentOffset({0, 0});
        rec->log.clear();
        rec->offsets.clear();
        scroll->setContentOffset({500, 0}, true);
        loop().advance(into);
        const float stoppedAt = scroll->contentOffset().x;
        rec->log.clear();
        gfx::Point endedAt{-1, -1};
        struct EndAt : Recorder {
            gfx::Point* at = nullptr;
            void scrollViewDidEndScrollingAnimation(ui::ScrollView* s) override {
                Recorder::scrollViewDidEndScrollingAnimation(s);
                *at = s->contentOffset();
            }
        };
        auto ender = std::make_shared<EndAt>();
        ender->at = &endedAt;
        scroll->setDelegate(ender);
        scroll->beginDrag({0, 0});
        scroll->dragBy({-100, 0});
        EXPECT_EQ(ender->log.joined(), "didEndScrollingAnimation willBeginDragging didScroll");
        EXPECT_EQ(endedAt, (gfx::Point{stoppedAt, 0}));
        EXPECT_EQ(scroll->contentOffset().x, stoppedAt + 100);
        scroll->endDrag({0, 0});
        loop().advance(1.0);
        // Ended once: the stopped animation reports nothing more.
        EXPECT_EQ(std::count(ender->log.lines.begin(), ender->log.lines.end(), "didEndScrollingAnimation"), 1);
        EXPECT_EQ(ender->log.lines.back(), "didEndDecelerating");
        EXPECT_FALSE(loop().isTracking());
        scroll->setDelegate(rec);
    }

    // A delegate that turns scrolling off at that end keeps the drag from
    // beginning; a deceleration stopped by a drag still ends silently.
    struct Stopper : Recorder {
        void scrollViewDidEndScrollingAnimation(ui::ScrollView* s) override {
            Recorder::scrollViewDidEndScrollingAnimation(s);
            s->setScrollEnabled(false);
        }
    };
    auto stopper = std::make_shared<Stopper>();
    scroll->setDelegate(stopper);
    scroll->setContentOffset({0, 0});
    scroll->setContentOffset({500, 0}, true);
    stopper->log.clear();
    scroll->beginDrag({0, 0});
    scroll->dragBy({-100, 0});
    EXPECT_EQ(stopper->log.joined(), "didEndScrollingAnimation");
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(loop().isTracking());
    scroll->setScrollEnabled(true);
    scroll->setDelegate(rec);

    scroll->setContentOffset({0, 0});
    scroll->beginDrag({0, 0});
    scroll->dragBy({-100, 0});
    scroll->endDrag({0, 0});
    rec->log.clear();
    scroll->beginDrag({0, 0});
    EXPECT_EQ(rec->log.joined(), "willBeginDragging");
    scroll->endDrag({0, 0});
    loop().advance(1.0);
}

TEST_F(Scroll, ABounceEndsAtTheEdge) {
    scroll->pagingEnabled = false;
    scroll->setContentSize({500, 1000});
    // Pulled 100 points down from the top: it moves half as far.
    scroll->beginDrag({0, 0});
    scroll->dragBy({0, 100});
    EXPECT_EQ(scroll->contentOffset().y, -50);
    scroll->endDrag({0, 0});
    EXPECT_EQ(rec->log.lines.back(), "willBeginDecelerating");
    loop().advance(1.0);
    EXPECT_EQ(rec->log.lines.back(), "didEndDecelerating");
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // Without bounces it stops at the edge and nothing decelerates.
    rec->log.clear();
    scroll->bounces = false;
    scroll->beginDrag({0, 0});
    scroll->dragBy({0, 100});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->dragBy({0, -700});
    EXPECT_EQ(scroll->contentOffset().y, 600);
    scroll->endDrag({0, 0});
    EXPECT_EQ(rec->log.joined(), "willBeginDragging didScroll didEndDragging(NO)");
    EXPECT_FALSE(loop().isTracking());

    // A fling goes on by v × 0.15 s, clamped to the content.
    scroll->bounces = true;
    scroll->setContentOffset({0, 100});
    scroll->beginDrag({0, 0});
    scroll->endDrag({0, -400});
    loop().advance(1.0);
    EXPECT_EQ(scroll->contentOffset().y, 160);
    scroll->beginDrag({0, 0});
    scroll->endDrag({0, -40});   // under 50 points/s: no deceleration
    EXPECT_EQ(rec->log.lines.back(), "didEndDragging(NO)");
}

TEST_F(Scroll, APanFailsAcrossAnAxisItsScrollViewCannotScroll) {
    // A vertical column inside the horizontal pager.
    auto column = ui::ScrollView::create(gfx::Rect{0, 0, 500, 400});
    column->setContentSize({500, 1200});
    column->pagingEnabled = true;
    auto colRec = std::make_shared<Recorder>();
    column->setDelegate(colRec);
    scroll->addSubview(column);

    ui::Touches::drag({350, 400}, {350, 150}, 0.3, 10);   // vertical
    loop().advance(1.0);
    EXPECT_EQ(column->contentOffset(), (gfx::Point{0, 400}));
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    EXPECT_EQ(rec->log.joined(), "");

    ui::Touches::drag({500, 300}, {250, 300}, 0.3, 10);   // horizontal
    loop().advance(1.0);
    EXPECT_EQ(column->contentOffset(), (gfx::Point{0, 400}));
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{500, 0}));

    // A page whose content fits leaves horizontal drags to a page swipe.
    auto page = base::make<ui::View>(gfx::Rect{0, 600, 768, 400});
    content().addSubview(page);
    auto fits = ui::ScrollView::create(gfx::Rect{0, 0, 768, 400});
    fits->setContentSize({768, 400});
    page->addSubview(fits);
    int swipes = 0;
    auto token = base::make<base::Object>();
    page->addGestureRecognizer(ui::SwipeGestureRecognizer::create(token, [&] { ++swipes; }, ui::SwipeLeft));
    ui::Touches::drag({600, 800}, {400, 800}, 0.2, 10);
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(fits->contentOffset(), (gfx::Point{0, 0}));
}

TEST_F(Scroll, TrackingHoldsDefaultModeTimersUntilTheScrollRests) {
    auto token = base::make<base::Object>();
    Log fired;
    scroll->beginDrag({0, 0});
    loop().performAfter(0.1, token, [&] { fired.add("default"); });
    loop().performAfter(0.1, token, [&] { fired.add("common"); }, "", true);
    loop().advance(0.2);
    EXPECT_EQ(fired.joined(), "common");
    scroll->dragBy({-300, 0});
    scroll->endDrag({0, 0});
    loop().advance(0.1);
    EXPECT_EQ(fired.joined(), "common");   // still decelerating
    loop().advance(0.5);
    EXPECT_EQ(fired.joined(), "common default");

    // Leaving the window ends the hold.
    fired.clear();
    scroll->beginDrag({0, 0});
    loop().performAfter(0.1, token, [&] { fired.add("default"); });
    loop().advance(0.2);
    scroll->removeFromSuperview();
    loop().advance(0);
    EXPECT_EQ(fired.joined(), "default");
    EXPECT_FALSE(loop().isTracking());
}

TEST_F(Scroll, ZoomingScalesTheDelegatesViewWithinTheRange) {
    struct Zoom : Recorder {
        base::Strong<ui::View> view;
        base::Strong<ui::View> viewForZoomingInScrollView(ui::ScrollView*) override { return view; }
        void scrollViewDidZoom(ui::ScrollView*) override { log.add("didZoom"); }
        void scrollViewDidEndZooming(ui::ScrollView*, ui::View*, float s) override {
            log.add("didEndZooming " + std::to_string(int(s * 100)));
        }
    };
    auto z = std::make_shared<Zoom>();
    z->view = ui::View::create({0, 0, 500, 400});
    scroll->pagingEnabled = false;
    scroll->setDelegate(z);
    scroll->addSubview(z->view);
    scroll->setContentSize({500, 400});
    scroll->minimumZoomScale = 1;
    scroll->maximumZoomScale = 3;

    // A pinch scales about its centre, clamped with no bounce.
    ui::Touches::pinch({350, 300}, 100, 250, 0.3, 6);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 2.5f);
    EXPECT_EQ(scroll->contentSize(), (gfx::Size{1250, 1000}));
    EXPECT_EQ(z->view->frame(), (gfx::Rect{0, 0, 1250, 1000}));
    EXPECT_EQ(z->log.lines.back(), "didEndZooming 250");
    z->log.clear();
    ui::Touches::pinch({350, 300}, 100, 400, 0.3, 6);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 3.0f);
    EXPECT_EQ(z->log.lines.front(), "didScroll");   // no drag: both fingers moved as one event

    // By code: plain sets do not end with didEndZooming; animated ones do;
    // an unchanged scale does nothing.
    z->log.clear();
    scroll->setZoomScale(2);
    EXPECT_EQ(z->log.joined(), "didScroll didZoom");
    z->log.clear();
    scroll->setZoomScale(2);
    scroll->setZoomScale(1, true);
    loop().advance(1.0);
    EXPECT_EQ(z->log.lines.back(), "didEndZooming 100");
    EXPECT_EQ(scroll->contentSize(), (gfx::Size{500, 400}));

    // A range of 1 to 1 leaves pinches to a recogniser of the host's own.
    scroll->maximumZoomScale = 1;
    int own = 0;
    auto token = base::make<base::Object>();
    auto pinch = ui::PinchGestureRecognizer::create(token, [&] { ++own; });
    scroll->addGestureRecognizer(pinch);
    ui::Touches::pinch({350, 300}, 100, 250, 0.3, 6);
    EXPECT_GT(own, 0);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 1.0f);
    // Zooming is not affected by scrolling being off.
    scroll->removeGestureRecognizer(pinch.get());
    scroll->maximumZoomScale = 3;
    scroll->setScrollEnabled(false);
    ui::Touches::pinch({350, 300}, 100, 200, 0.3, 6);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 2.0f);
}

TEST_F(Scroll, AnOffsetSetInsideABlockReportsItsFinalValueAtOnce) {
    ui::View::animate(0.2, [&] { scroll->setContentOffset({300, 0}); });
    EXPECT_EQ(rec->log.joined(), "didScroll");
    EXPECT_EQ(rec->offsets.back(), (gfx::Point{300, 0}));
    EXPECT_EQ(scroll->layer()->animationKeys(), (std::vector<std::string>{"view.bounds"}));
}

// Every kind of scroll view shows its content only inside its bounds (the
// renderer clips a masking layer's sublayers); a plain view draws beyond its
// bounds.
TEST_F(Scroll, ScrollViewsOfEveryKindClipTheirContent) {
    const gfx::Rect frame{0, 0, 200, 100};
    const std::vector<std::pair<const char*, base::Strong<ui::View>>> kinds = {
        {"scroll view", ui::ScrollView::create(frame)},
        {"table view", ui::TableView::create(frame)},
        {"grid view", ui::GridView::create(frame)},
        {"multi-column table", ui::MultiColumnTableView::create(frame)},
    };
    for (const auto& [name, view] : kinds) {
        EXPECT_TRUE(view->clipsToBounds()) << name;
        EXPECT_TRUE(view->layer()->masksToBounds()) << name;
    }
    EXPECT_FALSE(ui::View::create(frame)->clipsToBounds());
}
