// The thumbnail strip: its layout per device and orientation, the table
// keeping its first frame, sliding up and down (once, marking the current
// page, folding the panel only when it went down), thumbnails and titles from
// the lists, a tap turning to that page, and touches beside its pieces
// reaching the page.
#include "NavTestSupport.h"

#include "panel/KXLineCoverNavigationView.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

using navtest::NavTest;

namespace {

// Every test builds its strip through makeStrip, with navTurner standing for the page turner. Its
// currentIndex is the page to be marked, and its calls list shows what the strip asked for.
class NavStripTest : public NavTest {
protected:
    // The strip stays hidden while it is loaded and filled, and isVertical is set before load. The
    // pictures are on disk before refresh looks for them, and the loop runs idle at the end so
    // that a test starts from a settled strip.
    base::Strong<KXLineCoverNavigationView> makeStrip(bool vertical, int pages) {
        auto strip = KXLineCoverNavigationView::create();
        strip->flipView = navTurner;
        strip->rootpath = dir.path();
        strip->isVertical = vertical;
        strip->setHidden(true);
        strip->setUserInteractionEnabled(true);
        strip->load();
        content().addSubview(strip);
        strip->snapshots = writeSnapshots(pages);
        strip->refresh();
        strip->setHidden(false);
        loop().runUntilIdle();
        return strip;
    }
    // Null when the table answers no cell for the row or the cell is of another type, so callers
    // check it before use.
    static base::Strong<KXLineCoverCell> cell(KXLineCoverNavigationView& strip, int row) {
        return std::dynamic_pointer_cast<KXLineCoverCell>(strip.tableViewCover->cellForRowAtIndexPath({0, row}));
    }
};

} // namespace

TEST_F(NavStripTest, LaysOutPerDeviceAndOrientation) {
    struct Case {
        const char* profile;
        int statusBar;
        bool portrait;
        gfx::Rect strip;
        float pitch;
        gfx::Rect cellFrame, cellSnapshot, cellTitle;
    };
    // The snapshot is centred in its cell: 10 + 110 + 10 = 130 in portrait, 19 + 212 + 19 = 250 in
    // landscape. The title starts at 154, right under the snapshot, or at 157, three points lower.
    const gfx::Rect pf{0, 5, 130, 180}, ps{10, 14, 110, 140}, pt{10, 154, 110, 20};
    const gfx::Rect lf{0, 5, 250, 180}, ls{19, 14, 212, 140}, lt{19, 157, 212, 20};
    // Each strip starts at the y where the screen ends, such as 1024 on the upright tablet, so it
    // waits wholly below the screen. The pitch is the cell width plus 20: 130 gives 150, 250 gives
    // 270.
    const Case cases[] = {
        {"tablet", 1, true, {0, 1024, 768, 220}, 150, pf, ps, pt},
        {"tablet", 3, false, {0, 768, 1024, 220}, 270, lf, ls, lt},
        // A phone's screen is portrait; the landscape layout turns it when
        // the status bar stands at 1 or 3 only.
        {"phone", 1, true, {0, 480, 320, 220}, 150, pf, ps, pt},
        {"phone", 3, false, {0, 320, 480, 220}, 270, lf, ls, lt},
        {"phone", 4, false, {0, 480, 320, 220}, 270, lf, ls, lt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " status bar " + std::to_string(c.statusBar));
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        ui::Application::shared().setStatusBarOrientation(c.statusBar);
        auto strip = makeStrip(c.portrait, 3);
        EXPECT_EQ(strip->frame(), c.strip);
        EXPECT_EQ(strip->isVertical, c.portrait);
        // The background leaves out the top 29 points and fills the rest of the strip: 220 - 29 =
        // 191.
        EXPECT_EQ(strip->bgImg->frame(), (gfx::Rect{0, 29, c.strip.size.width, 191}));
        const gfx::Size close = strip->btnClose->frame().size;
        // The button's size is taken from the button itself, so only its place is fixed here; a
        // button without a width would still pass the centring check below.
        EXPECT_GT(close.width, 0);
        EXPECT_EQ(strip->btnClose->frame(), (gfx::Rect{c.strip.size.width / 2 - close.width / 2, 10, close.width,
                                                       close.height}));
        EXPECT_TRUE(strip->isTableViewInit);
        // The table starts at 29 but keeps the full height of 220, so it reaches 29 points past
        // the strip's lower edge.
        EXPECT_EQ(strip->tableViewCover->frame(), (gfx::Rect{0, 29, c.strip.size.width, 220}));
        const gfx::Rect r0 = strip->tableViewCover->rectForRowAtIndexPath({0, 0});
        const gfx::Rect r1 = strip->tableViewCover->rectForRowAtIndexPath({0, 1});
        EXPECT_EQ(r1.origin.y - r0.origin.y, c.pitch);
        auto first = cell(*strip, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->bgImg->frame(), c.cellFrame);
        EXPECT_EQ(first->snapImg->frame(), c.cellSnapshot);
        EXPECT_EQ(first->title->frame(), c.cellTitle);
        // The next case puts a strip of its own into the same window, so this one has to leave
        // first.
        strip->removeFromSuperview();
    }
}

TEST_F(NavStripTest, TableKeepsItsFirstFrameWhileTheStripFollowsARotation) {
    auto strip = makeStrip(true, 4);
    const gfx::Rect table = strip->tableViewCover->frame();
    // Called directly, without turning the device, so what changes below comes from this call
    // alone.
    strip->changeToHorizontal();
    EXPECT_EQ(strip->frame(), (gfx::Rect{0, 768, 1024, 220}));
    EXPECT_EQ(strip->bgImg->frame(), (gfx::Rect{0, 29, 1024, 191}));
    EXPECT_EQ(strip->btnClose->frame().midX(), 512);
    // The table stays 768 wide under a strip that is now 1024 wide.
    EXPECT_EQ(strip->tableViewCover->frame(), table);
    EXPECT_FALSE(strip->isVertical);
    const gfx::Rect r0 = strip->tableViewCover->rectForRowAtIndexPath({0, 0});
    const gfx::Rect r1 = strip->tableViewCover->rectForRowAtIndexPath({0, 1});
    // The row pitch follows the new orientation, from 150 to 270, although the table's frame does
    // not.
    EXPECT_EQ(r1.origin.y - r0.origin.y, 270);
}

TEST_F(NavStripTest, SlidesUpOnceMarkingTheCurrentPageAndDownOnceFoldingThePanel) {
    // Twenty rows at a pitch of 150 are about 3000 long. The middle of row 10 lies near 1575, far
    // enough from both ends for the table to scroll it to the centre.
    auto strip = makeStrip(true, 20);
    const float downY = strip->frame().origin.y;
    navTurner->currentIndex = 10;

    strip->popup();
    EXPECT_TRUE(strip->isPoped);
    // The frame has its final value as soon as popup returns; the slide is only an animation on
    // the layer, so no loop run is needed here.
    EXPECT_EQ(strip->frame().origin.y, downY - 220);
    auto animation = strip->layer()->animationKeys();
    // Checked first because the loop below would pass without testing anything if there were no
    // animation.
    EXPECT_FALSE(animation.empty());
    for (const auto& key : animation) EXPECT_DOUBLE_EQ(strip->layer()->animationForKey(key)->duration, 0.2);
    // A second popup while the strip is up must not lift it by another 220.
    strip->popup();
    EXPECT_EQ(strip->frame().origin.y, downY - 220);

    // The marked row's cell has to exist before it can be looked up.
    strip->tableViewCover->layoutIfNeeded();
    ASSERT_TRUE(strip->tableViewCover->indexPathForSelectedRow());
    EXPECT_EQ(strip->tableViewCover->indexPathForSelectedRow()->row, 10);
    auto marked = cell(*strip, 10);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->isSelected());
    EXPECT_EQ(marked->bgImg->image(), gfx::Image::named("lc_bg_h.png"));
    // The marked row stands in the middle of the strip.
    const gfx::Rect row = strip->tableViewCover->rectForRowAtIndexPath({0, 10});
    // The bounds move with the scroll position, so their middle is the middle of the rows now in
    // view.
    const gfx::Rect shown = strip->tableViewCover->bounds();
    EXPECT_NEAR(row.midY(), shown.midY(), 0.5);
    // Marking a row from code must not count as a tap, which would turn the page.
    EXPECT_TRUE(navTurner->calls.empty());

    strip->popdown();
    EXPECT_FALSE(strip->isPoped);
    EXPECT_EQ(strip->frame().origin.y, downY);
    strip->popdown();
    EXPECT_EQ(strip->frame().origin.y, downY);
    // One entry for two popdown calls: the second found the strip already down.
    EXPECT_EQ(navTurner->calls, (std::vector<std::string>{"popDownControlPanel"}));

    // Turned on and up again: the new current page is marked.
    navTurner->currentIndex = 12;
    strip->popup();
    strip->tableViewCover->layoutIfNeeded();
    EXPECT_EQ(strip->tableViewCover->indexPathForSelectedRow()->row, 12);
    EXPECT_TRUE(cell(*strip, 12) && cell(*strip, 12)->isSelected());
    // The old row may have no cell any more after scrolling; if it still has one, it must not be
    // selected.
    EXPECT_FALSE(cell(*strip, 10) && cell(*strip, 10)->isSelected());
}

TEST_F(NavStripTest, APageWithoutARowMarksNothing) {
    auto strip = makeStrip(false, 3);
    // Three snapshots give rows 0 to 2, so page 7 has none; the strip still slides up.
    navTurner->currentIndex = 7;
    strip->popup();
    EXPECT_TRUE(strip->isPoped);
    EXPECT_FALSE(strip->tableViewCover->indexPathForSelectedRow());
}

TEST_F(NavStripTest, ThumbnailsShowTheirSnapshotsAndTitlesFromInsideTheBookOnly) {
    auto strip = makeStrip(true, 3);
    // The rows follow the snapshots, not the titles: four entries make four rows, and the last two
    // have no title. The third entry climbs out of the book folder and must stay empty.
    strip->snapshots = {"snap0.png", "", "../snap2.png", "snap2.png"};
    strip->snapTitles = {"One", "Two"};
    strip->refresh();
    loop().runUntilIdle();
    struct Row {
        int row;
        int snapshot;   // -1: empty
        const char* title;
    };
    for (const Row r : {Row{0, 0, "One"}, Row{1, -1, "Two"}, Row{2, -1, ""}, Row{3, 2, ""}}) {
        SCOPED_TRACE(r.row);
        auto c = cell(*strip, r.row);
        ASSERT_TRUE(c);
        // The picture's width tells which file was loaded: snap2.png is 12 wide, which gives 2.
        EXPECT_EQ(snapshotNumber(c->snapImg->image()), r.snapshot);
        EXPECT_EQ(c->title->text(), r.title);
        EXPECT_EQ(c->bgImg->image(), gfx::Image::named("lc_bg_n.png"));
        EXPECT_EQ(c->selectionStyle, ui::TableViewCellSelectionStyle::None);
    }
}

TEST_F(NavStripTest, TappingAThumbnailTurnsToItsPage) {
    auto strip = makeStrip(true, 4);
    strip->popup();
    // Longer than the 0.2 second slide, so the strip rests in place before it is tapped.
    loop().runFor(0.5);
    auto target = cell(*strip, 2);
    ASSERT_TRUE(target);
    // A tap takes a point of the screen, so the cell's centre is converted out of its own
    // coordinates.
    const gfx::Point centre = target->convertPointTo(
        gfx::Point{target->bounds().midX(), target->bounds().midY()}, nullptr);
    tap(centre);
    // The row number is the page index, with no offset, and the turn is animated.
    EXPECT_EQ(navTurner->calls, (std::vector<std::string>{"gotoPage 2 animate=1"}));
    EXPECT_EQ(page->began, 0);
}

TEST_F(NavStripTest, CloseButtonSlidesDownAndTouchesBesideThePiecesReachThePage) {
    auto strip = makeStrip(true, 2);
    strip->popup();
    loop().runFor(0.5);
    // Read once while the strip is up. It serves both taps, since the first one leaves the strip
    // where it is.
    const gfx::Rect f = strip->frame();
    // The band above the table, beside the close button.
    tap({f.origin.x + 20, f.origin.y + 5});
    // Five points down is above the button's top at 10 and the table's at 29, so the strip lets
    // the touch through.
    EXPECT_EQ(page->began, 1);
    EXPECT_TRUE(strip->isPoped);

    const gfx::Rect close = strip->btnClose->frame();
    // The button's frame is relative to the strip, so the strip's origin is added to get a screen
    // point.
    tap({f.origin.x + close.midX(), f.origin.y + close.midY()});
    EXPECT_EQ(page->began, 1);
    EXPECT_FALSE(strip->isPoped);
    EXPECT_EQ(navTurner->calls, (std::vector<std::string>{"popDownControlPanel"}));
}
