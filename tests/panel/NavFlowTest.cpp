// The cover-flow navigation view: its layout per device and orientation, the
// page label in both forms, sliding up centred on the current page and down,
// putting away at once, a chosen cover turning to its page only while up,
// the close button, the label following a drag through the covers, the
// covers reloaded after a section change, and only the covers near the
// centre kept.
#include "NavTestSupport.h"

#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"
#include "platform/layer/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using navtest::NavTest;

namespace {

class NavFlowTest : public NavTest {
protected:
    base::Strong<KXFlowCoverNavigationView> makeFlow(bool vertical, int pages) {
        auto flow = KXFlowCoverNavigationView::create();
        flow->flipView = navTurner;
        flow->rootpath = dir.path();
        flow->isVertical = vertical;
        flow->setHidden(true);
        flow->setUserInteractionEnabled(true);
        flow->load();
        content().addSubview(flow);
        flow->snapshots = writeSnapshots(pages);
        flow->refresh();
        flow->setHidden(false);
        loop().runUntilIdle();
        return flow;
    }
    // The cover shown in front (the one nearest the offset).
    static int frontCover(KXCoverFlowView& coverFlow) {
        int best = -1;
        for (const auto& [i, view] : coverFlow.coverViews())
            if (best < 0 || std::abs(i - coverFlow.offset()) < std::abs(best - coverFlow.offset())) best = i;
        return best;
    }
};

} // namespace

TEST_F(NavFlowTest, LaysOutPerDeviceAndOrientation) {
    struct Case {
        const char* profile;
        int statusBar;
        bool portrait;
        gfx::Rect pageRect;
        gfx::Rect view, flow, background, close;
        float labelMargin;
    };
    const Case cases[] = {
        {"tablet", 1, true, {0, 0, 768, 1024}, {0, 1024, 768, 358}, {0, 40, 768, 323}, {0, 65, 768, 293},
         {334, 32, 101, 38}, 10},
        {"tablet", 3, false, {0, 0, 1024, 768}, {0, 768, 1024, 358}, {0, 40, 1024, 323}, {0, 55, 1024, 303},
         {462, 22, 101, 38}, 10},
        {"phone", 1, true, {0, 0, 320, 480}, {0, 480, 320, 200}, {0, 50, 320, 155}, {0, 65, 320, 150},
         {135, 46, 50, 19}, 0},
        // The landscape layout of a phone turns a portrait page rectangle
        // when the status bar stands at 1 or 3 only.
        {"phone", 3, false, {0, 0, 320, 480}, {0, 320, 480, 230}, {0, 60, 480, 170}, {0, 65, 480, 170},
         {215, 46, 50, 19}, 0},
        {"phone", 4, false, {0, 0, 320, 480}, {0, 480, 320, 230}, {0, 60, 320, 170}, {0, 65, 320, 170},
         {135, 46, 50, 19}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " status bar " + std::to_string(c.statusBar));
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        ui::Application::shared().setStatusBarOrientation(c.statusBar);
        navTurner->pageRect = c.pageRect;
        auto flow = makeFlow(c.portrait, 3);
        EXPECT_EQ(flow->frame(), c.view);
        ASSERT_TRUE(flow->coverFlow);
        EXPECT_EQ(flow->coverFlow->frame(), c.flow);
        EXPECT_EQ(flow->backGround->frame(), c.background);
        EXPECT_EQ(flow->btnClose->frame(), c.close);
        EXPECT_EQ(flow->navLabel->frame(), (gfx::Rect{c.view.size.width / 2 - 160,
                                                      c.view.size.height - 21 - c.labelMargin, 320, 21}));
        // Background, covers, close button and label, back to front.
        const auto& subs = flow->subviews();
        ASSERT_EQ(subs.size(), 4u);
        EXPECT_EQ(subs[0], flow->backGround);
        EXPECT_EQ(subs[1], flow->coverFlow);
        EXPECT_EQ(subs[2], flow->btnClose);
        EXPECT_EQ(subs[3], flow->navLabel);
        flow->removeFromSuperview();
    }
}

TEST_F(NavFlowTest, LabelShowsThePageNumberAfterAUsableTitle) {
    auto flow = makeFlow(true, 12);
    struct Case {
        std::vector<std::string> titles;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {{}, 4, "5 / 12"},
        {{"a", "b", "c", "d", "Fifth"}, 4, "Fifth 5 / 12"},
        {{"a", "b", "c", "d", ""}, 4, "5 / 12"},
        {{"a", "b", "c", "d", "null"}, 4, "5 / 12"},
        {{"a", "b"}, 4, "5 / 12"},
        {{"First"}, 0, "First 1 / 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        flow->snapTitles = c.titles;
        flow->refreshPageNumber(c.index);
        EXPECT_EQ(flow->navLabel->text(), c.text);
    }
    EXPECT_EQ(flow->navLabel->textColor(), (gfx::Color{1, 1, 1, 1}));
    EXPECT_EQ(flow->navLabel->minimumFontSize(), 10);
}

TEST_F(NavFlowTest, SlidesUpOnceCentredOnTheCurrentPageAndDownOrAwayOnce) {
    auto flow = makeFlow(true, 12);
    flow->snapTitles = std::vector<std::string>(12, "");
    flow->snapTitles[4] = "Fifth";
    const float downY = flow->frame().origin.y;
    const float height = flow->frame().size.height;

    // Down: going down or away changes nothing.
    flow->popdown();
    flow->hide();
    EXPECT_EQ(flow->frame().origin.y, downY);
    EXPECT_FALSE(flow->isPoped);

    navTurner->currentIndex = 4;
    flow->popup();
    EXPECT_TRUE(flow->isPoped);
    EXPECT_EQ(flow->frame().origin.y, downY - height);
    EXPECT_DOUBLE_EQ(flow->coverFlow->offset(), 4);
    EXPECT_EQ(frontCover(*flow->coverFlow), 4);
    EXPECT_EQ(snapshotNumber(flow->coverFlow->coverViews().at(4)->image()), 4);
    EXPECT_EQ(flow->navLabel->text(), "Fifth 5 / 12");
    const auto keys = flow->layer()->animationKeys();
    ASSERT_FALSE(keys.empty());
    for (const auto& key : keys) EXPECT_DOUBLE_EQ(flow->layer()->animationForKey(key)->duration, 0.2);
    flow->popup();
    EXPECT_EQ(flow->frame().origin.y, downY - height);

    flow->popdown();
    EXPECT_FALSE(flow->isPoped);
    EXPECT_EQ(flow->frame().origin.y, downY);
    // Unlike the strip, it leaves the panel alone.
    EXPECT_TRUE(navTurner->calls.empty());

    flow->popup();
    loop().runFor(0.5);
    flow->hide();
    EXPECT_FALSE(flow->isPoped);
    EXPECT_EQ(flow->frame().origin.y, downY);
    EXPECT_FALSE(flow->layer()->hasAnimations());
    EXPECT_TRUE(navTurner->calls.empty());
}

TEST_F(NavFlowTest, AChosenCoverTurnsToItsPageOnlyWhileUp) {
    auto flow = makeFlow(true, 6);
    flow->coverFlowChoseIndex(3);
    EXPECT_TRUE(navTurner->calls.empty());

    navTurner->currentIndex = 2;
    flow->popup();
    loop().runFor(0.5);
    // A tap on the cover in front chooses it.
    auto front = flow->coverFlow->coverViews().at(2);
    const gfx::Rect f = front->frame();
    const gfx::Point p = flow->coverFlow->convertPointTo({f.midX(), f.midY()}, nullptr);
    tap(p);
    EXPECT_EQ(navTurner->calls, (std::vector<std::string>{"gotoPage 2 animate=1"}));
    EXPECT_FALSE(flow->isPoped);
    EXPECT_EQ(page->began, 0);
}

TEST_F(NavFlowTest, CloseButtonAsksTheTurnerOnlyWhileUp) {
    auto flow = makeFlow(true, 3);
    flow->closeSnapshot();
    EXPECT_TRUE(navTurner->calls.empty());
    flow->popup();
    loop().runFor(0.5);
    const gfx::Rect close = flow->btnClose->frame();
    tap(flow->convertPointTo({close.midX(), close.midY()}, nullptr));
    EXPECT_EQ(navTurner->calls, (std::vector<std::string>{"onNav"}));
}

TEST_F(NavFlowTest, DraggingThroughTheCoversUpdatesTheLabelAtEveryStep) {
    auto flow = makeFlow(true, 12);
    navTurner->currentIndex = 0;
    flow->popup();
    loop().runFor(0.5);
    const gfx::Rect cf = flow->coverFlow->frame();
    const float side = flow->coverFlow->coverSide();
    const gfx::Point from = flow->convertPointTo({cf.midX() + side, cf.midY()}, nullptr);

    std::set<std::string> seen;
    ui::Touches::down(1, from);
    loop().runUntilIdle();
    for (int step = 1; step <= 30; ++step) {
        ui::Touches::move(1, {from.x - float(step) * side * 0.65f / 10, from.y});
        loop().runUntilIdle();
        seen.insert(flow->navLabel->text());
    }
    ui::Touches::up(1);
    loop().runUntilIdle();
    // Three covers of drag: every page from the second to the fourth was
    // shown in turn, and the row settles on a whole cover.
    for (const char* text : {"2 / 12", "3 / 12", "4 / 12"}) EXPECT_TRUE(seen.count(text)) << text;
    EXPECT_EQ(flow->coverFlow->offset(), std::round(flow->coverFlow->offset()));
    EXPECT_EQ(flow->navLabel->text(), std::to_string(int(flow->coverFlow->offset()) + 1) + " / 12");
    EXPECT_TRUE(navTurner->calls.empty());
    EXPECT_TRUE(flow->isPoped);
}

TEST_F(NavFlowTest, ASectionChangeShowsTheNewCoversFromInsideTheBookOnly) {
    auto flow = makeFlow(true, 5);
    flow->popup();
    EXPECT_EQ(snapshotNumber(flow->coverFlow->coverViews().at(0)->image()), 0);

    flow->snapshots = {"snap3.png", "../snap1.png", ""};
    flow->refresh();
    const auto& views = flow->coverFlow->coverViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(snapshotNumber(views.at(0)->image()), 3);
    EXPECT_FALSE(views.at(1)->image());
    EXPECT_FALSE(views.at(2)->image());
}

TEST_F(NavFlowTest, KeepsOnlyTheCoversNearTheCentre) {
    auto flow = makeFlow(false, 60);
    navTurner->currentIndex = 30;
    flow->popup();
    const int reach = KXCoverFlowView::kSideCovers;
    const auto& views = flow->coverFlow->coverViews();
    EXPECT_EQ(views.size(), std::size_t(2 * reach + 1));
    EXPECT_EQ(views.begin()->first, 30 - reach);
    EXPECT_EQ(views.rbegin()->first, 30 + reach);
    EXPECT_EQ(flow->coverFlow->cachedImageCount(), std::size_t(2 * reach + 1));
    // Side covers stand turned in perspective; the centred one faces the
    // reader.
    EXPECT_EQ(views.at(30)->layer()->transform().m13, 0);
    EXPECT_NE(views.at(31)->layer()->transform().m13, 0);
    EXPECT_NE(views.at(31)->layer()->transform().m34, 0);
}

TEST_F(NavFlowTest, BothViewsWithoutATurnerOrWithABadOffsetDoNothingHarmful) {
    // A view whose turner has gone: sliding, choosing, closing and tapping a
    // row ask nobody and leave the view working.
    auto flow = makeFlow(true, 4);
    flow->flipView.reset();
    flow->popup();
    EXPECT_TRUE(flow->isPoped);
    EXPECT_EQ(flow->navLabel->text(), "1 / 4");
    flow->closeSnapshot();
    EXPECT_TRUE(flow->isPoped);
    flow->coverFlowChoseIndex(2);
    EXPECT_FALSE(flow->isPoped);
    // An offset that is not a number leaves the row where it was.
    flow->coverFlow->setOffset(2);
    flow->coverFlow->setOffset(std::nan(""));
    flow->coverFlow->setOffset(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(flow->coverFlow->offset(), 2);
    // Covers asked for outside the list are empty.
    EXPECT_FALSE(flow->coverFlowImageAtIndex(-1));
    EXPECT_FALSE(flow->coverFlowImageAtIndex(4));

    auto strip = KXLineCoverNavigationView::create();
    strip->rootpath = dir.path();
    strip->load();
    strip->snapshots = {"snap0.png", "snap1.png"};
    strip->refresh();
    strip->popup();
    EXPECT_TRUE(strip->isPoped);
    EXPECT_FALSE(strip->tableViewCover->indexPathForSelectedRow());
    strip->didSelectRowAtIndexPath(strip->tableViewCover.get(), {0, 1});
    // The strip keeps the base's empty hide.
    strip->hide();
    EXPECT_TRUE(strip->isPoped);
    strip->popdown();
    EXPECT_FALSE(strip->isPoped);
    EXPECT_TRUE(navTurner->calls.empty());
}
