// The page view controller and the page-offset store: layout in the page
// rectangle, offsets kept by page id, objects bound to the scrolling, the
// page-tap filter and the tilt effect with its spring-back.
#include "PageControllerFixture.h"

#include "page/KXDefaultRecord.h"
#include "page/KXPageViewController.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// The scroll view is looked up again at each call, so a test does not hold on to one across clean
// and the next load.
ui::ScrollView& scroll(PageHarness& h) { return *h.pc->pageViewController->curScrollView; }

// Builds the stored form of an offset: a list of exactly two numbers, x before y.
base::Value offsetValue(float x, float y) { return base::Value(base::Value::Array{base::Value(x), base::Value(y)}); }

} // namespace

TEST(PageViewController, CentresThePageInThePageRectangle) {
    struct Case {
        float w, h;
        int contentW, contentH;
        gfx::Rect frame;
    };
    // The smaller page is centred in 1024 × 768: (1024 − 800) / 2 = 112 and (768 − 600) / 2 = 84.
    // The taller content of the first case changes only the scroll range, not the frame.
    for (const Case c : {Case{1024, 768, 1024, 2000, {0, 0, 1024, 768}}, Case{800, 600, 800, 600, {112, 84, 800, 600}}}) {
        PageHarness h;
        auto page = makePage("p", c.w, c.h);
        page->contentWidth = c.contentW;
        page->contentHeight = c.contentH;
        h.pc->loadEntity(page);
        EXPECT_EQ(scroll(h).frame(), c.frame);
        EXPECT_EQ(scroll(h).contentSize(), (gfx::Size{static_cast<float>(c.contentW), static_cast<float>(c.contentH)}));
        EXPECT_EQ(h.pc->pageViewController->pageEntity, page);
        // Loading alone already makes the page the accelerometer's delegate, before beginView is
        // called.
        EXPECT_EQ(ui::Accelerometer::shared().delegate(), h.pc->pageViewController);
    }
}

TEST(PageViewController, OffsetsAreKeptByPageIdUntilTheBookCloses) {
    PageHarness h;
    auto tall = makePage("tall", 1024, 768);
    // Content of 2000 in a page of 768 leaves 1232 points to scroll, so the offset of 300 used
    // below is within range.
    tall->contentHeight = 2000;
    auto other = makePage("other");
    h.pc->loadEntity(tall);
    EXPECT_EQ(scroll(h).contentOffset(), (gfx::Point{0, 0}));
    scroll(h).setContentOffset({0, 300});
    // The offset is stored as soon as the view scrolls, not when the page is left, so clean needs
    // no saving step.
    EXPECT_EQ(base::UserDefaults::standard().get("tall"), offsetValue(0, 300));

    h.pc->clean();
    h.pc->loadEntity(other);
    EXPECT_EQ(scroll(h).contentOffset(), (gfx::Point{0, 0}));
    h.pc->clean();
    h.pc->loadEntity(tall);
    EXPECT_EQ(scroll(h).contentOffset(), (gfx::Point{0, 300}));

    // Closing the book forgets every offset it wrote.
    auto& store = KXDefaultRecord::shareRecord();
    // "other" is listed although this test never scrolled it, so showing a page is enough to have
    // its id remembered. The ids stand in the order in which the pages were first shown.
    EXPECT_EQ(store.allKeys(), (std::vector<std::string>{"tall", "other"}));
    store.removeAllObjects();
    EXPECT_TRUE(store.allKeys().empty());
    EXPECT_TRUE(base::UserDefaults::standard().get("tall").isNull());
    h.pc->clean();
    h.pc->loadEntity(tall);
    EXPECT_EQ(scroll(h).contentOffset(), (gfx::Point{0, 0}));
}

TEST(PageViewController, PageWithoutIdSavesNoOffsetAndForeignValuesReadAsNone) {
    PageHarness h;
    auto anonymous = makePage("", 1024, 768);
    anonymous->contentHeight = 2000;
    h.pc->loadEntity(anonymous);
    // The snapshot is taken after loading and just before the scroll, so a difference could only
    // come from the scroll itself.
    const auto before = base::UserDefaults::standard().snapshot();
    scroll(h).setContentOffset({0, 120});
    EXPECT_EQ(base::UserDefaults::standard().snapshot(), before) << "nothing written for a page without an id";
    EXPECT_TRUE(KXDefaultRecord::shareRecord().allKeys().empty());

    // A value under the page's id that is not a list of two numbers is not
    // an offset.
    for (const base::Value& foreign :
         {base::Value("0,300"), base::Value(base::Value::Array{base::Value(5)}),
          base::Value(base::Value::Array{base::Value("a"), base::Value("b")})}) {
        // The three values are a string, a list that is too short, and a list of the right length
        // holding strings. Both the length and the type of the entries have to be checked before
        // an offset is used.
        base::UserDefaults::standard().set("odd", foreign);
        auto page = makePage("odd", 1024, 768);
        page->contentHeight = 2000;
        h.pc->clean();
        h.pc->loadEntity(page);
        EXPECT_EQ(scroll(h).contentOffset(), (gfx::Point{0, 0})) << foreign.debugString();
    }
}

TEST(PageViewController, PageIdsNeverOverwriteTheFrameworksOwnEntries) {
    auto& defaults = base::UserDefaults::standard();
    const std::string bookmarks = "IndesignCollectionArrayPlay sample";
    defaults.set(bookmarks, base::Value(base::Value::Array{base::Value("p1"), base::Value("p3")}));
    defaults.set("SStaticFontSize", 18);
    // The first two ids name entries that already hold values, and the third names one that is not
    // there. This covers both replacing an entry and creating one.
    for (const std::string& id : {bookmarks, std::string("SStaticFontSize"), std::string("curBookIndex")}) {
        SCOPED_TRACE(id);
        PageHarness h;
        auto page = makePage(id, 1024, 768);
        page->contentHeight = 2000;
        h.pc->loadEntity(page);
        scroll(h).setContentOffset({0, 200});
        // Closing the book is part of the test: even if scrolling left an entry alone, removing
        // the remembered keys could still delete it.
        KXDefaultRecord::shareRecord().removeAllObjects();
    }
    EXPECT_EQ(defaults.get(bookmarks), base::Value(base::Value::Array{base::Value("p1"), base::Value("p3")}));
    EXPECT_EQ(defaults.get("SStaticFontSize"), base::Value(18));
    EXPECT_TRUE(defaults.get("curBookIndex").isNull());
}

TEST(DefaultRecord, RemembersKeysOnceAndRemovesThemHarmlesslyTwice) {
    auto& defaults = base::UserDefaults::standard();
    defaults.set("before", offsetValue(1, 2));
    auto& store = KXDefaultRecord::shareRecord();
    EXPECT_EQ(store.objectForKey("before"), offsetValue(1, 2)) << "keys written before the store was made";
    store.setObject(offsetValue(0, 5), "k");
    store.setObject(offsetValue(0, 6), "k");
    EXPECT_EQ(store.allKeys(), std::vector<std::string>{"k"});
    EXPECT_EQ(store.objectForKey("k"), offsetValue(0, 6));
    store.removeObjectForKey("k");
    EXPECT_TRUE(store.objectForKey("k").isNull());
    // Removing a value does not drop its key from the list, so removeAllObjects later meets a key
    // that has no value and has to cope with it.
    EXPECT_EQ(store.allKeys(), std::vector<std::string>{"k"}) << "the key stays remembered";
    store.removeAllObjects();
    EXPECT_TRUE(store.allKeys().empty());
    EXPECT_EQ(defaults.get("before"), offsetValue(1, 2)) << "keys it did not write stay";
}

TEST(PageViewController, InnerSlideObjectsFollowTheVerticalScrollAtTheirRates) {
    PageHarness h;
    auto page = makePage("p", 1024, 768);
    page->contentHeight = 2000;
    h.pc->loadEntity(page);
    auto bound = makeRecord("bound", 100, 400, 50, 60);
    bound->isUseSlide = bound->isPageInnerSlide = true;
    // The page scrolls by 200, so x moves by 200 × 0.5 = 100 to the left, from 100 to 0. With a
    // vertical rate of 0 the object keeps its place on screen: y grows from 400 to 600 in the
    // content, and 600 − 200 = 400.
    bound->sliderHorRate = 0.5f;
    bound->sliderVerRate = 0;
    bound->alpha = 0.7f;
    auto k = h.add<ViewComponent>(bound);
    auto plain = h.add<ViewComponent>(makeRecord("plain", 10, 10, 20, 20));
    auto halfBound = makeRecord("half", 100, 400, 50, 60);
    halfBound->isUseSlide = true;   // not inside the page: left to the turner
    auto half = h.add<ViewComponent>(halfBound);

    scroll(h).setContentOffset({0, 200});
    EXPECT_EQ(k->view()->frame(), (gfx::Rect{0, 600, 50, 60})) << "stays at y 400 on screen, 100 points left";
    EXPECT_FLOAT_EQ(k->view()->layer()->opacity(), 0.7f);
    EXPECT_EQ(plain->view()->frame(), (gfx::Rect{10, 10, 20, 20}));
    EXPECT_EQ(half->view()->frame(), (gfx::Rect{100, 400, 50, 60}));
}

TEST(PageViewController, PageTapFiresOnlyOnAreaNoObjectCovers) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    auto page = makePage("p", 1024, 768);
    page->isGroupPlay = true;   // no groups: a page tap turns the page
    page->contentHeight = 2000;
    h.pc->loadEntity(page);
    h.add<ViewComponent>(makeRecord("quiet", 100, 100, 100, 100));   // no behaviours
    // The button is put straight into the scroll view and is no page object, so the tap filter has
    // to notice it as a control and not through the object list.
    auto button = base::make<ui::Button>(gfx::Rect{600, 100, 60, 40});
    scroll(h).addSubview(button);
    h.pc->setupGesture();
    h.show();
    h.pc->beginView();

    ui::Touches::tap({150, 150});
    ui::Touches::tap({620, 110});
    EXPECT_TRUE(h.turner->nextPageTimes.empty()) << "taps on objects and buttons are left to them";
    ui::Touches::tap({400, 400});
    EXPECT_EQ(h.turner->nextPageTimes.size(), 1u);

    // Scrolled: the object is where it shows, and its old place is page area.
    scroll(h).setContentOffset({0, 100});
    // At offset 100 this tap lands at y = 160 in the content, inside the object's 100 to 200. The
    // tap at 150 below lands at 250, which is free page area, so only that one turns the page.
    ui::Touches::tap({150, 60});
    EXPECT_EQ(h.turner->nextPageTimes.size(), 1u);
    ui::Touches::tap({150, 150});
    EXPECT_EQ(h.turner->nextPageTimes.size(), 2u);
}

TEST(PageViewController, TiltMovesMarkedObjectsOnlyInLandscape) {
    for (int orientation : {1, 3, 4}) {
        SCOPED_TRACE(orientation);
        // The accelerometer, the run loop and the application are shared, so each orientation has
        // to start from a clean state. The reset must come before the orientation is set, or it
        // could undo it.
        base::resetForTests();
        ui::Application::shared().setStatusBarOrientation(orientation);
        PageHarness h;
        h.pc->loadEntity(makePage("p"));
        auto record = makeRecord("tilt", 500, 100, 100, 100);
        record->isEnableGyroHor = true;
        auto k = h.add<ViewComponent>(record);
        auto still = h.add<ViewComponent>(makeRecord("still", 300, 300, 50, 50));
        h.pc->beginView();

        ui::Accelerometer::shared().inject(0, 0.5, 0);
        base::RunLoop::main().runUntilIdle();
        auto& pvc = *h.pc->pageViewController;
        ASSERT_TRUE(pvc.curContainerArr);
        // Only the marked object enters the list. The other one is on the same page to show that
        // it stays where it is.
        ASSERT_EQ(pvc.curContainerArr->size(), 1u);
        EXPECT_TRUE(pvc.isInit);
        h.run(0.1);
        // Each 0.01 s step: x -= velocity × y × direction, x += 10 × ay, with
        // ay = −(0.5 − 0) × direction.
        const int direction = orientation == 3 ? 1 : orientation == 4 ? -1 : 0;
        EXPECT_EQ(pvc.direction, direction);
        // For orientation 3 a step is −2 − 5 = −7, so ten steps in 0.1 s take x from 500 to 430.
        // For orientation 4 the signs turn and x ends at 570. In portrait the direction is 0 and
        // nothing moves.
        const float step = -4.0f * 0.5f * direction + 10.0f * (-0.5f * direction);
        EXPECT_NEAR(k->view()->frame().origin.x, 500 + 10 * step, 1e-3);
        EXPECT_EQ(still->view()->frame().origin.x, 300);

        h.pc->pageViewController->onSwipeLeft();
        // The swipe empties the list and drops the timer as it asks for the next page, so no tilt
        // step moves objects while the page is turning. The list itself still exists, unlike on a
        // clear page.
        EXPECT_TRUE(pvc.curContainerArr->empty());
        EXPECT_FALSE(pvc.timer);
        EXPECT_EQ(h.turner->nextPageTimes.size(), 1u);
    }
}

TEST(PageViewController, ObjectBeyondTheLeftBoundSpringsBackInPhases) {
    ui::Application::shared().setStatusBarOrientation(3);
    PageHarness h;
    h.pc->loadEntity(makePage("p"));
    auto record = makeRecord("tilt", 500, 100, 100, 100);
    record->isEnableGyroHor = true;
    auto k = h.add<ViewComponent>(record);
    h.pc->beginView();
    auto& pvc = *h.pc->pageViewController;
    ui::Accelerometer::shared().inject(0, 0.5, 0);
    base::RunLoop::main().runUntilIdle();
    ASSERT_FALSE(pvc.isBounce);

    // The object is put beyond the left edge by hand, because tilting it there would take many
    // timer steps.
    k->view()->setFrame({-120, 100, 100, 100});
    ui::Accelerometer::shared().inject(0, 0.5, 0);   // still tilting it out
    base::RunLoop::main().runUntilIdle();
    // One reading runs one step of the spring-back, which lowers the velocity from 4 by 0.5.
    EXPECT_FLOAT_EQ(pvc.velocity, 3.5f);
    EXPECT_TRUE(pvc.isFirst);
    ui::Accelerometer::shared().inject(0, -0.5, 0);  // tilting it back: reset
    base::RunLoop::main().runUntilIdle();
    EXPECT_FLOAT_EQ(pvc.velocity, 4.0f);
    EXPECT_TRUE(pvc.isBounce);

    // The whole sequence, one call a step: to 0 in 8, to −1.5 in 6, back
    // to 0 in 6, up to 0.5 in 5 and down in 4, then at rest.
    pvc.acceleration.y = 0.5;
    pvc.direction = 1;
    pvc.resetAnimationValue();
    // isBounce marks the end of the sequence, so it has to be cleared here: the reading before
    // left it true, and the loop would not run at all.
    pvc.isBounce = false;
    std::vector<float> seen;
    int calls = 0;
    // The limit of 100 calls keeps a sequence that never comes to rest from hanging the test.
    while (!pvc.isBounce && calls < 100) {
        pvc.bounceAnimation(true);
        seen.push_back(pvc.velocity);
        ++calls;
    }
    // The phases add up to 8 + 6 + 6 + 5 + 4 = 29 calls. The indexes below are the last call of
    // each phase counted from zero, so the eighth call is seen[7] and the fourteenth is seen[13].
    EXPECT_EQ(calls, 29);
    EXPECT_FLOAT_EQ(seen[7], 0.0f);
    EXPECT_FLOAT_EQ(seen[13], -1.5f);
    EXPECT_FLOAT_EQ(seen[19], 0.0f);
    // This value is compared with a tolerance, since it is reached in small steps of 0.1, which a
    // float cannot hold exactly.
    EXPECT_NEAR(seen[24], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(pvc.velocity, 0.0f);
    EXPECT_TRUE(pvc.isFirst);
    pvc.bounceAnimation(true);
    EXPECT_FLOAT_EQ(pvc.velocity, 0.0f) << "at rest until a reading finds it inside";
}

TEST(PageViewController, PagesWithoutTiltObjectsLetTheAccelerometerGo) {
    // The two cases give up the accelerometer for different reasons: a normal page whose list of
    // tilt objects is empty, and a clear page that has no list.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear page" : "page without tilt objects");
        base::resetForTests();
        auto turner = base::make<RecordingTurner>();
        auto behavior = base::make<KXBehaviorController>();
        auto pc = base::make<KXPageController>();
        behavior->setFlipController(turner);
        pc->setBehaviorController(behavior);
        if (clear)
            pc->setup(gfx::Rect{0, 0, 1024, 768}, true);
        else
            pc->setup(gfx::Rect{0, 0, 1024, 768});
        auto page = makePage("p");
        auto record = makeRecord("tilt");
        record->isEnableGyroHor = clear;   // on a clear page even a marked object stays put
        page->containers.push_back(record);
        pc->loadEntity(page);
        pc->beginView();
        // Beginning does make the page the delegate in both cases. It is the first reading that
        // finds nothing to tilt and lets go, so the check has to come before the injection.
        ASSERT_EQ(ui::Accelerometer::shared().delegate(), pc->pageViewController);
        ui::Accelerometer::shared().inject(0, 0.5, 0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(ui::Accelerometer::shared().delegate());
        EXPECT_FALSE(pc->pageViewController->timer);
        pc->clean();
    }
}
