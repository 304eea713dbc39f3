// The slider's cover layer in the reader's hands: whatever gesture turned
// (or did not turn) the pages, the cover shown afterwards is that of the
// page shown, on every page the reader goes to next.
#include "SliderFixture.h"

#include "book/KXPageEntity.h"
#include "flip/KXSliderCoverController.h"
#include "flip/KXSliderCoverPageController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "flip/KXCoverBaseViewController.h"
#include "panel/KXNavView.h"
#include "page/KXClearScrollView.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slider_cover_gesture_test {

namespace {

using slidertest::BookSpec;
using slidertest::kH;
using slidertest::kW;
using slidertest::pageSpec;
using slidertest::SliderHarness;

// A garden section ("g0" without a cover, "g1".."g3" under "day") and a
// night section ("n0", "n1" under "night"); "g0" is the home page.
BookSpec ribbonBook() {
    BookSpec spec;
    spec.sections = {{"g0", "g1", "g2", "g3"}, {"n0", "n1"}};
    spec.home = "g0";
    for (const char* id : {"g0", "g1", "g2", "g3", "n0", "n1", "day", "night", "launch"}) {
        auto page = pageSpec(id);
        const std::string name = id;
        if (name[0] == 'g' && name != "g0") page.cover = "day";
        if (name[0] == 'n' && name != "night") page.cover = "night";
        spec.pages.push_back(page);
    }
    return spec;
}

// The cover the reader sees: the current column stands in the middle, the
// layer rests on it, and its cover page is `id`, loaded and running ("" for
// a page without a cover: an empty cover page).
void expectCover(const SliderHarness& h, const std::string& id) {
    auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
    ASSERT_TRUE(cover);
    auto column = cover->getCurrentPageController();
    ASSERT_TRUE(column);
    EXPECT_EQ(column, cover->middlePage());
    EXPECT_EQ(column->view()->frame().origin.x, kW);
    EXPECT_EQ(cover->clearScrollView.lock()->contentOffset(), gfx::Point(kW, 0));
    EXPECT_EQ(column->currentCoverPageid, id);
    auto page = column->getCurrentCoverController();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isBeginView);
    EXPECT_EQ(page->currentPageEntity ? page->currentPageEntity->entityid : std::string("none"), id);
    // The slot shown hands its vertical moves to that column.
    EXPECT_EQ(h.current()->coverPageController.lock(), column);
    // No other column runs a cover.
    for (const auto& other : {cover->page1Controller, cover->page2Controller, cover->page3Controller}) {
        if (other == column) continue;
        auto slot = other->getCurrentCoverController();
        EXPECT_FALSE(slot && slot->isBeginView) << other->currentCoverPageid;
    }
}

// The reader's finger on the page strip: moves of dx points (negative:
// toward the next page) one frame apart, then lets go at this velocity
// (points a second the finger moves).
struct Gesture {
    const char* name;
    std::vector<float> moves;
    float velocity;
    bool key;   // the Right key instead of a drag
    std::string landsOn;
};

// Until the pages rest: a deceleration or an animated go-to has ended, and
// the page shown has begun.
void rest(SliderHarness& h) {
    h.settle();
    h.run(ui::ScrollView::kAnimationDuration + 0.2);
}

void perform(SliderHarness& h, const Gesture& g) {
    if (g.key) {
        h.turner->nextPage();
        rest(h);
        return;
    }
    auto sv = h.turner->scrollView;
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    for (float dx : g.moves) {
        sv->dragBy(gfx::Point{dx, 0});
        h.run(1.0 / 60);
    }
    sv->endDrag(gfx::Point{g.velocity, 0});
    rest(h);
}

TEST(SliderCoverGesture, EveryGestureLeavesTheCoverOfThePageShownOnTheNextPages) {
    const std::vector<Gesture> gestures = {
        // About 40 points in 0.08 s, forward and back.
        {"quick flick forward", {-10, -10, -10, -10}, -500, false, "g2"},
        {"quick flick back", {10, 10, 10, 10}, 500, false, "g0"},
        // Toward the next page, then back past where it began.
        {"drag reversed past its start", {-150, -150, 200, 200}, 0, false, "g1"},
        {"drag reversed onto the previous page", {-200, 300, 300, 300}, 0, false, "g0"},
        {"drag reversed with a fling back", {-300, 200, 120}, 500, false, "g0"},
        {"drag taken back", {-100, -100, 100, 100}, 0, false, "g1"},
        {"plain drag", {-200, -200, -200}, 0, false, "g2"},
        {"Right key", {}, 0, true, "g2"},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        SliderHarness h(ribbonBook());
        h.open();
        h.turner->nextPage();
        rest(h);
        ASSERT_EQ(h.shownId(), "g1");
        expectCover(h, "day");

        perform(h, g);
        ASSERT_EQ(h.shownId(), g.landsOn);
        expectCover(h, g.landsOn == "g0" ? "" : "day");

        h.turner->homePage();
        rest(h);
        ASSERT_EQ(h.shownId(), "g0");
        expectCover(h, "");
        struct Step {
            const char* to;
            const char* cover;
        };
        for (const Step& s : {Step{"g2", "day"}, Step{"g3", "day"}, Step{"n0", "night"}, Step{"n1", "night"},
                              Step{"g1", "day"}, Step{"n0", "night"}}) {
            SCOPED_TRACE(s.to);
            ASSERT_TRUE(h.turner->gotoPageWithPageID(s.to, true));
            rest(h);
            ASSERT_EQ(h.shownId(), s.to);
            expectCover(h, s.cover);
        }
    }
}

TEST(SliderCoverGesture, AFlickInterruptedByAnotherDragStillEndsUnderTheRightCover) {
    // A drag that catches the pages while they still slide from a fling
    // toward the page without a cover.
    SliderHarness h(ribbonBook());
    h.open();
    h.turner->nextPage();
    rest(h);
    auto sv = h.turner->scrollView;
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    sv->dragBy(gfx::Point{60, 0});
    h.run(1.0 / 60);
    sv->endDrag(gfx::Point{800, 0});
    h.run(0.05);
    ASSERT_TRUE(sv->isDecelerating());
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    sv->dragBy(gfx::Point{-150, 0});
    h.run(1.0 / 60);
    sv->endDrag(gfx::Point{-600, 0});
    rest(h);
    const std::string shown = h.shownId();
    expectCover(h, shown == "g0" ? "" : "day");
    ASSERT_TRUE(h.turner->gotoPageWithPageID("n1", true));
    rest(h);
    expectCover(h, "night");
}

// One section: "m" (under "night") with four sub-pages, "m0" and "m3" under
// "day", "m1" and "m2" under "night"; "x" has no cover.
BookSpec subPageRibbonBook() {
    BookSpec spec;
    spec.sections = {{"m", "x"}};
    spec.home = "m";
    for (const char* id : {"m", "m0", "m1", "m2", "m3", "x", "day", "night", "launch"}) {
        auto page = pageSpec(id);
        const std::string name = id;
        if (name == "m") page.subPages = {"m0", "m1", "m2", "m3"};
        if (name == "m0" || name == "m3") page.cover = "day";
        if (name == "m" || name == "m1" || name == "m2") page.cover = "night";
        spec.pages.push_back(page);
    }
    return spec;
}

// The cover the reader sees on the sub-page shown: the layer as in
// expectCover, and in its column the current slot in the middle with the
// column resting on it, so no other slot shows.
void expectSubPageCover(const SliderHarness& h, const std::string& id) {
    expectCover(h, id);
    auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
    ASSERT_TRUE(cover);
    auto column = cover->getCurrentPageController();
    ASSERT_TRUE(column);
    auto slot = column->getCurrentCoverController();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->pageViewController->view()->frame().origin.y, kH);
    EXPECT_EQ(column->clearScrollView.lock()->contentOffset(), gfx::Point(0, kH));
}

TEST(SliderCoverGesture, EveryVerticalGestureLeavesTheCoverOfTheSubPageShownOnTheNextOnes) {
    // From "m1": the sub-page above ("m0") has another cover, the one below
    // ("m2") shares it. Moves of dy points (negative: toward the sub-page
    // below) one frame apart, then the finger lets go at this velocity.
    struct VerticalGesture {
        const char* name;
        std::vector<float> moves;
        float velocity;
        std::string landsOn;
        std::string cover;
    };
    const std::vector<VerticalGesture> gestures = {
        {"quick flick up", {10, 10, 10, 10}, 500, "m0", "day"},
        {"quick flick down after a start up", {10, 10, -10, -30}, -500, "m2", "night"},
        {"drag reversed past its start", {150, 150, -200, -200}, 0, "m1", "night"},
        {"drag reversed onto the sub-page below", {150, -300, -300}, -500, "m2", "night"},
        {"drag taken back", {100, 100, -150, -100}, 0, "m1", "night"},
        {"plain drag up", {200, 200, 200}, 0, "m0", "day"},
    };
    for (const VerticalGesture& g : gestures) {
        SCOPED_TRACE(g.name);
        SliderHarness h(subPageRibbonBook());
        h.open();
        ASSERT_EQ(h.shownId(), "m");
        expectSubPageCover(h, "night");
        ASSERT_TRUE(h.turner->gotoPageWithPageID("m1", true));
        rest(h);
        ASSERT_EQ(h.shownId(), "m1");
        expectSubPageCover(h, "night");

        auto sv = h.current()->pageScrollView;
        sv->beginDrag(gfx::Point{kW / 2, kH / 2});
        for (float dy : g.moves) {
            sv->dragBy(gfx::Point{0, dy});
            h.run(1.0 / 60);
        }
        sv->endDrag(gfx::Point{0, g.velocity});
        rest(h);
        ASSERT_EQ(h.shownId(), g.landsOn);
        expectSubPageCover(h, g.cover);

        struct Step {
            const char* to;
            const char* cover;
        };
        for (const Step& s : {Step{"m3", "day"}, Step{"m2", "night"}, Step{"m0", "day"}, Step{"m1", "night"},
                              Step{"m", "night"}, Step{"m0", "day"}}) {
            SCOPED_TRACE(s.to);
            ASSERT_TRUE(h.turner->gotoPageWithPageID(s.to, true));
            rest(h);
            ASSERT_EQ(h.shownId(), s.to);
            expectSubPageCover(h, s.cover);
        }
        // And by hand, one sub-page down at a time.
        for (const Step& s : {Step{"m1", "night"}, Step{"m2", "night"}, Step{"m3", "day"}}) {
            SCOPED_TRACE(s.to);
            h.swipeColumn(-kH / 2 - 20, -300);
            rest(h);
            ASSERT_EQ(h.shownId(), s.to);
            expectSubPageCover(h, s.cover);
        }
    }
}

TEST(SliderCoverGesture, TheLayerMovesWithTheDraggedPageOnlyTowardTheNeighbourOfAnotherCover) {
    // "g1" (under "day") lies between "g0" (no cover) and "g2" (under "day").
    // Half a page toward each, the finger still down: the layer follows the
    // page toward "g0" and stays still toward "g2"; a vertical drag does the
    // same between "m1" (under "night"), "m0" (under "day") and "m2" (under
    // "night").
    struct Case {
        const char* name;
        bool vertical;
        float move;        // points the finger moves (negative: toward the next page)
        float layerMoves;  // how far the layer's offset moves with it
    };
    for (const Case& c : {Case{"toward the page without the cover", false, kW / 2, -kW / 2},
                          Case{"toward the page under the same cover", false, -kW / 2, 0},
                          Case{"up toward the sub-page of another cover", true, kH / 2, -kH / 2},
                          Case{"down toward the sub-page of the same cover", true, -kH / 2, 0}}) {
        SCOPED_TRACE(c.name);
        SliderHarness h(c.vertical ? subPageRibbonBook() : ribbonBook());
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID(c.vertical ? "m1" : "g1", true));
        rest(h);
        auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
        ASSERT_TRUE(cover);
        auto coverColumn = cover->getCurrentPageController();
        ASSERT_TRUE(coverColumn);
        auto layer = c.vertical ? coverColumn->clearScrollView.lock() : cover->clearScrollView.lock();
        ASSERT_TRUE(layer);
        const gfx::Point before = layer->contentOffset();

        auto sv = c.vertical ? h.current()->pageScrollView : h.turner->scrollView;
        const gfx::Point step = c.vertical ? gfx::Point{0, c.move / 2} : gfx::Point{c.move / 2, 0};
        sv->beginDrag(gfx::Point{kW / 2, kH / 2});
        sv->dragBy(step);
        h.run(1.0 / 60);
        sv->dragBy(step);
        h.run(1.0 / 60);
        const gfx::Point during = layer->contentOffset();
        if (c.vertical) {
            EXPECT_EQ(during.x, before.x);
            EXPECT_EQ(during.y, before.y + c.layerMoves);
        } else {
            EXPECT_EQ(during.x, before.x + c.layerMoves);
            EXPECT_EQ(during.y, before.y);
        }
        // Let go: the layer rests under the cover of the page shown.
        sv->endDrag(gfx::Point{0, 0});
        rest(h);
        const std::string shown = h.shownId();
        if (c.vertical)
            expectSubPageCover(h, shown == "m0" ? "day" : "night");
        else
            expectCover(h, shown == "g0" ? "" : "day");
    }
}

TEST(SliderCoverGesture, TheCoverThatSlidInWithItsPageIsTheOneShownAfterwards) {
    // The column (and, down a page's column, the slot) that came into view
    // with the new cover becomes the one shown, with the cover page it had
    // already loaded: nothing is thrown away and loaded again.
    {
        SCOPED_TRACE("from g0 (no cover) to g1 under day, by a drag");
        SliderHarness h(ribbonBook());
        h.open();
        auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
        ASSERT_TRUE(cover);
        auto sv = h.turner->scrollView;
        sv->beginDrag(gfx::Point{kW / 2, kH / 2});
        sv->dragBy(gfx::Point{-300, 0});
        h.run(1.0 / 60);
        auto slidIn = cover->lastPage();
        ASSERT_NE(slidIn, cover->getCurrentPageController());
        ASSERT_EQ(slidIn->currentCoverPageid, "day");
        auto slidInPage = slidIn->getCurrentCoverController();
        ASSERT_TRUE(slidInPage && slidInPage->currentPageEntity);
        auto slidInRecord = slidInPage->currentPageEntity;
        sv->endDrag(gfx::Point{-800, 0});
        rest(h);
        ASSERT_EQ(h.shownId(), "g1");
        expectCover(h, "day");
        EXPECT_EQ(cover->getCurrentPageController(), slidIn);
        EXPECT_EQ(slidIn->getCurrentCoverController(), slidInPage);
        EXPECT_EQ(slidInPage->currentPageEntity, slidInRecord);
    }
    {
        SCOPED_TRACE("from m1 (night) up to m0 under day, by a vertical drag");
        SliderHarness h(subPageRibbonBook());
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("m1", true));
        rest(h);
        auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
        ASSERT_TRUE(cover);
        auto coverColumn = cover->getCurrentPageController();
        ASSERT_TRUE(coverColumn);
        auto sv = h.current()->pageScrollView;
        sv->beginDrag(gfx::Point{kW / 2, kH / 2});
        sv->dragBy(gfx::Point{0, 300});
        h.run(1.0 / 60);
        base::Strong<KXPageController> slidIn;
        for (const auto& slot : {coverColumn->cover1Controller, coverColumn->cover2Controller,
                                 coverColumn->cover3Controller}) {
            if (slot != coverColumn->getCurrentCoverController() && slot->currentPageEntity &&
                slot->currentPageEntity->entityid == "day")
                slidIn = slot;
        }
        ASSERT_TRUE(slidIn);
        auto slidInRecord = slidIn->currentPageEntity;
        sv->endDrag(gfx::Point{0, 800});
        rest(h);
        ASSERT_EQ(h.shownId(), "m0");
        expectSubPageCover(h, "day");
        EXPECT_EQ(cover->getCurrentPageController(), coverColumn);
        EXPECT_EQ(coverColumn->getCurrentCoverController(), slidIn);
        EXPECT_EQ(slidIn->currentPageEntity, slidInRecord);
    }
}

TEST(SliderCoverGesture, TheNavigationViewLiesAboveTheCoverLayerAndThePages) {
    // The thumbnails, once popped up, cover the ribbons as they cover the
    // pages.
    SliderHarness h(ribbonBook());
    h.open();
    auto cover = std::dynamic_pointer_cast<KXSliderCoverController>(h.turner->coverController);
    ASSERT_TRUE(cover);
    auto layer = cover->viewController()->view();
    auto nav = h.turner->navView;
    ASSERT_TRUE(nav);
    auto* turnerView = layer->superview();
    ASSERT_TRUE(turnerView);
    ASSERT_EQ(nav->superview(), turnerView);
    const auto& views = turnerView->subviews();
    auto place = [&](const ui::View* view) {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (views[i].get() == view) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(place(h.turner->scrollView.get()), place(layer.get()));
    EXPECT_LT(place(layer.get()), place(nav.get()));
}

} // namespace

} // namespace slider_cover_gesture_test
