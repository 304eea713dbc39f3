// The slider panel's page slider and thumbnail mini view: the slider's
// values and pick mapping, opening and closing the mini view, the thumbnail
// grid and its picture window, dragging the row, tapping a thumbnail, and
// sections of one page or none.
#include "IndesignPanelFixture.h"

#include "platform/base/Files.h"
#include "platform/ui/Touches.h"

#include <algorithm>
#include <vector>

using namespace paneltest;

namespace {

// Reads the panel's own fields next to the turner's recorded calls, so a test can tell a move
// inside the mini view from a request to the turner. The "goto" entries ask for a page to be
// shown, and the "setCurrentPageIndex" entries only move the reading position.
class IndesignPanelMiniViewTest : public IndesignPanelTest {
protected:
    // Distance between neighbouring columns as the mini view shows them; with column i picked, the
    // row rests at offset i * pitch().
    float pitch() const { return panel->miniPicWidth + panel->miniPicSpace; }
    float offsetX() const { return panel->topScrollView->contentOffset().x; }
    // Keeps the calls that start with the prefix, in the order they were made; rfind from position
    // 0 can match only at the start.
    std::vector<std::string> turnerCalls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& c : pager->calls)
            if (c.rfind(prefix, 0) == 0) found.push_back(c);
        return found;
    }
    // Shows the bars, as they are while the reader uses the slider.
    void showBars() {
        post("PageViewTap");
        settle();
        // A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_TRUE(panel->isPoped);
    }
    // A horizontal drag over the mini view, run to its end.
    void dragRow(float fromX, float toX) {
        ui::Touches::drag({fromX, 400}, {toX, 400}, 0.2, 10);
        loop().runUntilIdle();
    }
};

} // namespace

TEST_F(IndesignPanelMiniViewTest, SliderKeepsItsValueBetweenZeroAndOne) {
    open();
    struct Case {
        float value;
        float shown;
    };
    // Values outside the range are clamped: 1.5 shows as 1 and -0.2 as 0. The panel is opened
    // without a section, so this holds with no pages at all.
    for (const Case c : {Case{0.4f, 0.4f}, Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{1.0f, 1.0f}}) {
        panel->sliderView->setSliderValue(c.value, false);
        EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), c.shown) << c.value;
    }
    EXPECT_EQ(panel->sliderView->slider->frame().origin.x, 10);
    EXPECT_EQ(panel->sliderView->slider->frame().size.height, 22);
}

TEST_F(IndesignPanelMiniViewTest, FirstSliderMoveOpensTheMiniViewOnTheTurnersPage) {
    makeSection(10);
    open(1024, 768);
    showBars();
    // Changed without any post, so the panel can learn of page 6 only by asking the turner when
    // the mini view opens.
    pager->current = 6;
    // The slider reports a move as the reader drags it.
    panel->sliderView->slider->setValue(0.1f);
    // Among ten pages 0.1 would pick column 1; this first report only opens the mini view, which
    // is why 6 is expected below.
    panel->sliderView->slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_TRUE(panel->isMinView);
    EXPECT_TRUE(panel->isDecelerating);
    EXPECT_EQ(panel->curIndex, 6) << "the first value picks no page";

    // Reports during the 0.3-second opening change nothing.
    panel->sliderValueChanged(0.9f);
    // If the report were not held back, 0.9 would have picked column 9.
    EXPECT_EQ(panel->curIndex, 6);
    settle(Panel::kMiniOpenDuration + 0.05);
    EXPECT_FALSE(panel->isDecelerating);

    // The thumbnail area and the title strip lie under the bars.
    const auto& subs = panel->view()->subviews();
    ASSERT_GE(subs.size(), 4u);
    // Subviews are listed from back to front, so the first two entries are drawn beneath the two
    // bars.
    EXPECT_EQ(subs[0], panel->topScrollView);
    EXPECT_EQ(subs[1], panel->titleBgImg);
    EXPECT_EQ(subs[2], panel->topControlPanel);
    EXPECT_EQ(subs[3], panel->bottomControlPanel);
    EXPECT_FALSE(panel->topScrollView->isHidden());
    EXPECT_FLOAT_EQ(panel->titleBgImg->alpha(), 0.9f);
    // Six page widths at the mini view's scale: 1024 * 6 * 0.34 = 2088.96.
    EXPECT_NEAR(offsetX(), 1024 * 6 * 0.34, 1e-2);
    EXPECT_EQ(panel->miniView->transform(), gfx::AffineTransform::scale(0.34, 0.34));
    EXPECT_EQ(panel->pageTitleLab->text(), "") << "no slider move since the layout";
}

// The reader's finger on the slider: the first move opens the mini view,
// the moves during its 0.3-second opening are held back, and when it has
// opened the mini view takes where the thumb is then, as a move would: a
// quick drag to the end rests on the last page with its title. A drag
// that came back to where the opening began picks no page.
TEST_F(IndesignPanelMiniViewTest, AQuickSliderDragEndsOnWhereTheThumbIs) {
    // A stop of the finger: a part of the track, or back where the first
    // move left it.
    constexpr float kWhereItOpened = -1;
    struct Case {
        const char* name;
        std::vector<float> along; // the finger's stops after the first move
        int picked;               // the column the mini view rests on
        const char* title;
    };
    const Case cases[] = {
        {"to the end in 0.2 s", {0.25f, 0.5f, 0.75f, 1.0f}, 9, "Page 9"},
        {"to the middle", {0.3f, 0.56f}, 5, "Page 5"},
        {"back where it opened", {0.5f, 0.9f, kWhereItOpened}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSection(10);
        open(1024, 768);
        showBars();
        pager->current = 2;
        post("PageChangeRefreshTag", "p2");
        // The thumb's place is measured next, so the page change has to have finished moving it.
        settle();
        auto slider = panel->sliderView->slider;
        const gfx::Rect track = slider->convertRectTo(slider->bounds(), nullptr);
        // Converting to nullptr gives window coordinates, which the touches use.
        const gfx::Point grab = slider->convertRectTo(slider->thumbRect(), nullptr).center();
        const float start = grab.x;
        ui::Touches::down(1, grab);
        loop().runUntilIdle();
        // The first move opens the mini view; the rest come within its opening.
        ui::Touches::move(1, {start + 6, grab.y});
        loop().advance(0.02);
        ASSERT_TRUE(panel->isMinView);
        // Remembered so that the last case can prove the thumb really came back to the same value.
        const float opened = slider->value();
        for (float part : c.along) {
            const float x = part == kWhereItOpened ? start + 6 : track.origin.x + part * track.size.width;
            ui::Touches::move(1, {x, grab.y});
            // The longest case has four stops, so 0.02 + 4 * 0.04 = 0.18 second passes, well
            // inside the 0.3-second opening. More stops or longer pauses would break the "still
            // opening" check below.
            loop().advance(0.04);
        }
        ASSERT_TRUE(panel->isDecelerating) << "still opening";
        EXPECT_EQ(panel->curIndex, 2) << "held back";
        ui::Touches::up(1);
        // Time for the rest of the opening, and then for the row to move to the column the thumb
        // stands for.
        settle(Panel::kMiniOpenDuration + 0.3);
        EXPECT_FALSE(panel->isDecelerating);
        if (c.along.back() == kWhereItOpened) {
            ASSERT_FLOAT_EQ(slider->value(), opened);
        }
        EXPECT_EQ(panel->curIndex, c.picked);
        EXPECT_NEAR(offsetX(), c.picked * pitch(), 1e-2);
        EXPECT_EQ(panel->pageTitleLab->text(), c.title);
        // Two columns on each side of the picked one hold pictures, cut off at columns 0 and 9.
        // For column 9 this gives 7, 8, 9, 9, 9, and the loop below drops the repeats to leave 7,
        // 8, 9.
        const std::vector<int> around{std::max(c.picked - 2, 0), std::max(c.picked - 1, 0), c.picked,
                                      std::min(c.picked + 1, 9), std::min(c.picked + 2, 9)};
        std::vector<int> expected;
        for (int column : around)
            if (expected.empty() || expected.back() != column) expected.push_back(column);
        EXPECT_EQ(columnsWithPictures(), expected);
        EXPECT_TRUE(turnerCalls("goto").empty()) << "the slider turns no page";
        // The cases share one fixture, so this panel has to go before the next case opens its own.
        panel->view()->removeFromSuperview();
        panel.reset();
    }
}

TEST_F(IndesignPanelMiniViewTest, SliderValuePicksTheColumn) {
    makeSection(10);
    open(1024, 768);
    showBars();
    openMiniView();
    struct Case {
        float value;
        int index;
    };
    // The picks match the value times ten pages, rounded down and held to the last column: 0.55
    // gives 5, 0.99 gives 9, and 1.0 would give 10 but stays at 9. The first case picks the column
    // already shown, and its title is still set.
    for (const Case c : {Case{0.0f, 0}, Case{0.55f, 5}, Case{0.99f, 9}, Case{1.0f, 9}, Case{0.3f, 3}}) {
        SCOPED_TRACE(c.value);
        panel->sliderValueChanged(c.value);
        settle(0.3);
        EXPECT_EQ(panel->curIndex, c.index);
        EXPECT_NEAR(offsetX(), c.index * pitch(), 1e-2);
        EXPECT_EQ(panel->pageTitleLab->text(), "Page " + std::to_string(c.index));
    }
    EXPECT_TRUE(turnerCalls("goto").empty()) << "the slider turns no page";
    // Picking by slider leaves the turner's reading position alone, unlike a drag of the row,
    // which sets it.
    EXPECT_TRUE(turnerCalls("setCurrentPageIndex").empty());
}

TEST_F(IndesignPanelMiniViewTest, GridHoldsAColumnPerPageAndARowPerSubPage) {
    makeSection(4, {0, 2, 0, 1});
    open(1024, 768);
    pager->current = 1;
    post("PageChangeRefreshTag", "p1");
    // Sub-pages count from 0 but row 0 is the page itself, so sub-page 1 stands in row 2.
    post("SliderPageSubPageChange", 1); // sub-page 1 of page 1 shown
    openMiniView();
    ASSERT_EQ(panel->minImgArray.size(), 4u);
    const std::size_t rows[] = {1, 3, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(panel->minImgArray[i].size(), rows[i]) << i;
        // The row each column shows: row 2 in column 1, and the page's own row in the others.
        const int shown = i == 1 ? 2 : 0;
        for (std::size_t j = 0; j < rows[i]; ++j) {
            const auto& thumb = panel->minImgArray[i][j];
            SCOPED_TRACE(testing::Message() << "(" << i << ", " << j << ")");
            // The tag packs column and row into one number: row 2 of column 1 is 102.
            EXPECT_EQ(thumb->tag, int(i * 100 + j));
            EXPECT_EQ(thumb->superview(), panel->miniView.get());
            EXPECT_EQ(thumb->bounds().size, gfx::Size(1024, 768));
            // Columns are placed at full page width; the shrinking to 0.34 is done by the
            // transform of the mini view that holds them.
            EXPECT_NEAR(thumb->center().x, 1024 * i + 512, 1e-2);
            // The shown row is centred at 384 and the others lie 768 * 0.9 = 691.2 apart. In
            // column 1, row 0 is at 384 - 2 * 691.2 = -998.4 and row 2 at 384.
            EXPECT_NEAR(thumb->center().y, 768 * 0.9 * (int(j) - shown) + 384, 1e-2);
            EXPECT_EQ(thumb->transform(), gfx::AffineTransform::scale(0.9, 0.9));
            EXPECT_FALSE(thumb->adjustsImageWhenHighlighted);
        }
    }
    // The width has room for two columns beyond the four that exist.
    EXPECT_NEAR(panel->topScrollView->contentSize().width, 1024 * 4 * 0.34 + pitch() * 2, 1e-2);
}

TEST_F(IndesignPanelMiniViewTest, PicturesLoadOnlyAroundThePickedColumn) {
    makeSection(10, {0, 0, 0, 0, 0, 0, 2});
    open(1024, 768);
    showBars();
    pager->current = 6;
    openMiniView();
    EXPECT_EQ(columnsWithPictures(), (std::vector<int>{4, 5, 6, 7, 8}));
    for (const auto& thumb : panel->minImgArray[6]) {
        EXPECT_NE(thumb->backgroundImageForState(ui::ControlStateNormal), nullptr) << "sub-pages too";
        EXPECT_EQ(thumb->layer()->animationForKey("imageFade"), nullptr) << "no fade at the opening";
    }
    // Five columns are loaded and column 6 has three rows, so 4 + 3 = 7 thumbnails hold pictures.
    EXPECT_EQ(panel->curShowImgArray.size(), 7u);
    // The picture is drawn at the thumbnail's size.
    auto shown = panel->minImgArray[6][0]->backgroundImageForState(ui::ControlStateNormal);
    // The file is only 8 by 8, so this size shows that the picture was redrawn for the thumbnail.
    EXPECT_EQ(shown->size(), gfx::Size(1024, 768));

    panel->sliderValueChanged(0.1f); // index 1
    // Two columns each side of column 1 would begin at -1, so the window starts at 0. The clock
    // has not moved since the pick: the pictures are set at once, and the fades checked next are
    // still attached.
    EXPECT_EQ(columnsWithPictures(), (std::vector<int>{0, 1, 2, 3}));
    for (int i = 0; i <= 3; ++i) {
        auto fade = panel->minImgArray[static_cast<std::size_t>(i)][0]->layer()->animationForKey("imageFade");
        ASSERT_NE(fade, nullptr) << i;
        EXPECT_DOUBLE_EQ(fade->duration, 0.5);
    }
    EXPECT_EQ(panel->curShowImgArray.size(), 4u);
}

TEST_F(IndesignPanelMiniViewTest, ThumbnailNamesLeavingTheBookFolderShowNothing) {
    makeSection(3);
    // SetUp did write this picture, so the column stays empty because of the name and not for want
    // of a file.
    nav->snapshotsIndesign[0][0] = resources.sub("Indesign_TopNavBgImg.png"); // absolute
    nav->snapshotsIndesign[1][0] = "../" + base::Files::lastComponent(resources.path()) + "/Indesign_TopNavBgImg.png";
    open(1024, 768);
    openMiniView();
    EXPECT_EQ(columnsWithPictures(), (std::vector<int>{2}));
}

TEST_F(IndesignPanelMiniViewTest, TappingAThumbnailTurnsToItsColumnsShownPage) {
    makeSection(10, {0, 0, 0, 0, 0, 0, 2});
    open(1024, 768);
    showBars();
    pager->current = 6;
    post("PageChangeRefreshTag", "p6");
    post("SliderPageSubPageChange", 1); // the column shows sub-page 1
    openMiniView();
    // Any row of the column goes to the row it shows.
    press(panel->minImgArray[6][0]);
    // Row 0 was pressed, but the column shows row 2, whose id is p6-1.
    EXPECT_EQ(turnerCalls("goto"), (std::vector<std::string>{"goto p6-1 animate=1"}));
    EXPECT_FALSE(panel->isMinView);
    EXPECT_FALSE(panel->isPoped) << "the bars go";
    settle(Panel::kMiniCloseDuration + 0.05);
    EXPECT_EQ(panel->topScrollView->superview(), nullptr);
    EXPECT_TRUE(panel->topScrollView->isHidden());
    EXPECT_EQ(panel->titleBgImg->superview(), nullptr);
    // Closing brings the mini view back to full size, so column 6 now lies at 6 * 1024 = 6144 and
    // no longer at the scaled offset.
    EXPECT_EQ(panel->miniView->transform(), gfx::AffineTransform());
    EXPECT_NEAR(offsetX(), 1024 * 6, 1e-2);
    EXPECT_EQ(panel->minImgArray.size(), 10u) << "the grid stays for the next opening";

    // Another column shows its page.
    pager->calls.clear();
    showBars();
    openMiniView();
    press(panel->minImgArray[3][0]);
    EXPECT_EQ(turnerCalls("goto"), (std::vector<std::string>{"goto p3 animate=1"}));
}

TEST_F(IndesignPanelMiniViewTest, ThumbnailKeepsItsColumnPastOneHundredRows) {
    makeSection(2, {120});
    open(1024, 768);
    openMiniView();
    ASSERT_EQ(panel->minImgArray[0].size(), 121u);
    const auto& thumb = panel->minImgArray[0][105];
    // Row 105 of column 0 has the same tag as row 5 of column 1 would have, 1 * 100 + 5. The
    // column therefore cannot be told from the tag alone, and the press must still lead to p0, not
    // p1.
    EXPECT_EQ(thumb->tag, 105);
    press(thumb);
    EXPECT_EQ(turnerCalls("goto"), (std::vector<std::string>{"goto p0 animate=1"}));
}

TEST_F(IndesignPanelMiniViewTest, SectionChangeRebuildsTheGrid) {
    makeSection(5);
    open(1024, 768);
    openMiniView();
    panel->changeToFullView(0);
    settle();
    ASSERT_EQ(panel->minImgArray.size(), 5u);
    makeSection(3);
    // The flag makes the next opening build a new grid; otherwise the five columns are kept, as a
    // closed mini view keeps its grid. It has been cleared by the time the mini view is open.
    nav->isSectionChange = true;
    post("PageChangeRefreshTag", "p0");
    openMiniView();
    EXPECT_FALSE(nav->isSectionChange);
    EXPECT_EQ(panel->minImgArray.size(), 3u);
    // The old thumbnails have to leave the view as well as the array, or five stale ones would lie
    // under the new three.
    EXPECT_EQ(panel->miniView->subviews().size(), 3u);
}

TEST_F(IndesignPanelMiniViewTest, ReopeningShowsEveryColumnAtItsPageAfterAPageChange) {
    makeSection(4, {1, 1, 1, 1});
    open(1024, 768);
    pager->current = 2;
    post("PageChangeRefreshTag", "p2");
    // Sub-page 0 is row 1 of column 2, which is the 1 in the offsets below: they hold the shown
    // row of each column.
    post("SliderPageSubPageChange", 0);
    openMiniView();
    EXPECT_EQ(panel->minImgOffsetArray, (std::vector<int>{0, 0, 1, 0}));
    panel->changeToFullView(2);
    settle();
    // Reopened: the first other column takes up the page change, so the
    // current column keeps its row.
    openMiniView();
    EXPECT_EQ(panel->minImgOffsetArray, (std::vector<int>{0, 0, 1, 0}));
    // 384 is half of 768, the centre of the page, where the shown row of a column stands.
    EXPECT_NEAR(panel->minImgArray[2][1]->center().y, 384, 1e-2);
    EXPECT_NEAR(panel->minImgArray[1][0]->center().y, 384, 1e-2);
    panel->changeToFullView(2);
    settle();
    // After a page change every column shows its page again.
    post("PageChangeRefreshTag", "p2");
    openMiniView();
    EXPECT_EQ(panel->minImgOffsetArray, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(IndesignPanelMiniViewTest, DragPicksAColumnInTheDirectionOfTheFinger) {
    struct Case {
        float from, to;
        bool left;
    };
    for (const Case c : {Case{700, 400, true}, Case{300, 600, false}}) {
        SCOPED_TRACE(c.left ? "finger left" : "finger right");
        makeSection(10);
        open(1024, 768);
        showBars();
        pager->current = 5;
        // Both cases use the same turner, so calls from the first would spoil the count of picks
        // in the second.
        pager->calls.clear();
        openMiniView();
        panel->sliderValueChanged(0.55f); // index 5, offset 5 pitches
        settle();
        const std::string title = panel->pageTitleLab->text();
        // The touches are sent one by one, because the offset must be read while the finger is
        // still down.
        ui::Touches::down(1, {c.from, 400});
        // Ten steps of 30 points, one every 0.02 second, so the finger is still moving when it
        // lifts.
        const float step = (c.to - c.from) / 10;
        for (int i = 1; i <= 10; ++i) {
            loop().advance(0.02);
            ui::Touches::move(1, {c.from + step * float(i), 400});
        }
        const float x = offsetX();
        ui::Touches::up(1);
        settle();
        // The row must be between its ends at the release; otherwise the limits at columns 0 and
        // 9, and not the direction, could decide the pick.
        ASSERT_GT(x, 0);
        ASSERT_LT(x, 9 * pitch());
        // The column at or just before the offset: any offset from 4 up to 5 pitches gives 4. A
        // finger going left must end on a later column, and one going right on this column or an
        // earlier one.
        const int floorIndex = static_cast<int>(x / pitch());
        const auto picks = turnerCalls("setCurrentPageIndex");
        ASSERT_EQ(picks.size(), 1u);
        const int picked = panel->curIndex;
        EXPECT_EQ(picks[0], "setCurrentPageIndex " + std::to_string(picked));
        if (c.left) {
            EXPECT_GE(picked, floorIndex + 1);
        } else {
            EXPECT_LE(picked, floorIndex);
        }
        EXPECT_GE(picked, 0);
        EXPECT_LE(picked, 9);
        EXPECT_NEAR(offsetX(), picked * pitch(), 1e-2);
        // The thumb goes to index / (count - 1), so column 9 sits at the very end. The value leads
        // back to the same column: 5 / 9 is about 0.556, and times ten, rounded down, gives 5.
        EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), float(picked) / 9.0f);
        EXPECT_EQ(panel->pageTitleLab->text(), title) << "a drag leaves the title";
        EXPECT_TRUE(turnerCalls("goto").empty()) << "the page shown is not turned";
        panel->view()->removeFromSuperview();
    }
}

TEST_F(IndesignPanelMiniViewTest, DragBeyondTheEndsMovesAtAQuarterAndSpringsBack) {
    makeSection(4);
    open(1024, 768);
    showBars();
    openMiniView();
    panel->sliderValueChanged(0);
    settle();
    ASSERT_EQ(offsetX(), 0);
    ui::Touches::down(1, {300, 400});
    for (int i = 1; i <= 10; ++i) {
        loop().advance(0.02);
        ui::Touches::move(1, {300 + 20.0f * float(i), 400});
    }
    const float x = offsetX();
    EXPECT_LT(x, 0) << "the row follows the finger beyond its start";
    // The finger covers 200 points, so the row may go about 50 beyond its start; the 5 allows for
    // some slack.
    EXPECT_GT(x, -200.0f / 4 - 5) << "at a quarter of the finger's speed";
    ui::Touches::up(1);
    settle(Panel::kEdgeSpringDuration + 0.05);
    EXPECT_EQ(offsetX(), 0);
    // Springing back is not a pick, so the turner's position is not set.
    EXPECT_TRUE(turnerCalls("setCurrentPageIndex").empty());
}

TEST_F(IndesignPanelMiniViewTest, SectionOfOnePageOrNoneKeepsTheSliderAtItsStart) {
    makeSection(1);
    open(1024, 768);
    post("PageChangeRefreshTag", "p0");
    showBars();
    EXPECT_EQ(panel->sliderView->slider->value(), 0.0f);
    openMiniView();
    panel->sliderValueChanged(1.0f);
    settle();
    EXPECT_EQ(panel->curIndex, 0);
    // A position of index / (count - 1) would divide by zero with a single page, so the slider is
    // expected to stay at 0.
    EXPECT_EQ(panel->sliderView->slider->value(), 0.0f);
    panel->view()->removeFromSuperview();

    // No pages: the mini view opens empty and a drag picks nothing.
    makeSection(0);
    open(1024, 768);
    showBars();
    EXPECT_EQ(panel->sliderView->slider->value(), 0.0f);
    openMiniView();
    EXPECT_TRUE(panel->isMinView);
    EXPECT_TRUE(panel->minImgArray.empty());
    // With no columns there is nothing to pick, so the slider report and the drag must both pass
    // without a call to the turner.
    panel->sliderValueChanged(0.5f);
    dragRow(700, 400);
    settle();
    EXPECT_TRUE(turnerCalls("setCurrentPageIndex").empty());
    EXPECT_TRUE(turnerCalls("goto").empty());
    EXPECT_EQ(panel->sliderView->slider->value(), 0.0f);
}

TEST_F(IndesignPanelMiniViewTest, OtherTurnersLeaveTheColumnsEmpty) {
    makeSection(3);
    // Only the thumbnail lists go; the page ids remain, so there are still three columns but none
    // has a row.
    nav->snapshotsIndesign.clear();
    open(1024, 768);
    openMiniView();
    ASSERT_EQ(panel->minImgArray.size(), 3u);
    for (const auto& column : panel->minImgArray) EXPECT_TRUE(column.empty());
    panel->sliderValueChanged(0.9f);
    // The slider needs no thumbnails to pick: 0.9 * 3 = 2.7 gives column 2.
    EXPECT_EQ(panel->curIndex, 2);
}

TEST_F(IndesignPanelMiniViewTest, ManySubPagesHoldPicturesNearTheShownRowOnly) {
    makeSection(2, {12});
    open(1024, 768);
    post("PageChangeRefreshTag", "p0");
    post("SliderPageSubPageChange", 5); // row 6 shown
    openMiniView();
    std::vector<int> rows;
    for (std::size_t j = 0; j < panel->minImgArray[0].size(); ++j)
        if (panel->minImgArray[0][j]->backgroundImageForState(ui::ControlStateNormal)) rows.push_back(int(j));
    // Of the 13 rows, three above and three below row 6 are loaded, which keeps a long column from
    // holding all its pictures at once.
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(IndesignPanelMiniViewTest, PopupButtonLeavesTheMiniViewOnItsPage) {
    makeSection(10);
    open(1024, 768);
    showBars();
    pager->current = 2;
    openMiniView();
    panel->sliderValueChanged(0.55f); // column 5
    settle();
    // The catalogue leaves the mini view on the page it is on.
    press(panel->catalogueButton);
    // The page comes from the picked column, 5, although the turner was set to 2, and it is shown
    // without animation.
    EXPECT_EQ(turnerCalls("goto"), (std::vector<std::string>{"goto p5 animate=0"}));
    EXPECT_FALSE(panel->isMinView);
    EXPECT_TRUE(panel->catalogueButton->isSelected());
    settle();
    EXPECT_EQ(panel->topScrollView->superview(), nullptr);
    press(panel->catalogueButton);
    settle();

    // The bookmark and search buttons go back to the turner's page first.
    pager->calls.clear();
    openMiniView();
    panel->sliderValueChanged(0.75f); // column 7
    settle();
    press(panel->collectionButton);
    // The same way out of the mini view, but column 7 is dropped: the turner still stands at 2,
    // and curIndex returns there too.
    EXPECT_EQ(turnerCalls("goto"), (std::vector<std::string>{"goto p2 animate=0"}));
    EXPECT_FALSE(panel->isMinView);
    EXPECT_EQ(panel->curIndex, 2);
}
