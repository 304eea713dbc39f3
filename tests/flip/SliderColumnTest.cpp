// A slider column: a page with its sub-pages in three recycled vertical
// slots; scrolling by the reader, go-tos within the column, covers, taps.
#include "SliderFixture.h"

#include "book/KXPageEntity.h"
#include "flip/KXSliderCoverController.h"
#include "flip/KXSliderCoverPageController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageContainerController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXClearScrollView.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <gtest/gtest.h>

namespace slider_column_test {

using namespace slidertest;

namespace {

// One section of pages with 0, 1, 3, 4 and 5 sub-pages ("nK" has "nK-0".. ).
BookSpec columnBook() {
    BookSpec spec = oneSectionBook({"n0", "n1", "n3", "n4", "n5"});
    // Walks a copy, because the body appends to spec.pages, and growing that vector would
    // invalidate the iterators of a loop running over it.
    for (auto& p : std::vector<PageSpec>(spec.pages)) {
        // Passes over ids that are not two characters starting with 'n', so the digit is read from
        // ids such as "n3": '3' - '0' gives 3, and the sub-pages become n3-0, n3-1 and n3-2.
        if (p.id.size() != 2 || p.id[0] != 'n') continue;
        const int count = p.id[1] - '0';
        std::vector<std::string> subs;
        for (int i = 0; i < count; ++i) subs.push_back(p.id + "-" + std::to_string(i));
        // p belongs to the copy, so the list has to be written to the entry with the same id in
        // spec.pages; set on p, it would be lost.
        for (auto& q : spec.pages)
            if (q.id == p.id) q.subPages = subs;
        for (const auto& sub : subs) spec.pages.push_back(pageSpec(sub));
    }
    return spec;
}

// The page id shown in each slot, top to bottom ("" when the slot is
// empty or hidden).
std::vector<std::string> slots(const base::Strong<KXSliderPageController>& column) {
    std::vector<std::string> out;
    for (const auto& pc : {column->firstPage(), column->middlePage(), column->lastPage()}) {
        // The null tests come first because the later terms dereference the pointers. A visible
        // slot without objects counts as empty too, which is how the bottom slot of a freshly
        // opened n5 reads as "" although its view is not hidden.
        const bool shown = pc && pc->pageViewController && !pc->pageViewController->view()->isHidden() &&
                           !pc->objects.empty() && pc->currentPageEntity;
        out.push_back(shown ? pc->currentPageEntity->entityid : std::string());
    }
    return out;
}

// The value is in the content coordinates of the column's scroll view (0, kH or 2 * kH from top to
// bottom slot), so it can be compared directly with contentOffset().y.
float slotY(const base::Strong<KXPageController>& pc) { return pc->pageViewController->view()->frame().origin.y; }

// Opens the column book and goes (at once) to the page.
void openAt(SliderHarness& h, const std::string& page) {
    h.open();
    // The go-to is skipped when the book already opened on the page. It is unanimated, so callers
    // find the column at rest without running the clock. The ASSERT_ macros return from the
    // function they stand in, so this helper has to stay void.
    if (h.currentMainId() != page) {
        ASSERT_TRUE(h.turner->gotoPageWithPageID(page, false));
    }
    ASSERT_EQ(h.currentMainId(), page);
}

} // namespace

// The height is one screen for each page, capped at the three slots: n0 has 1 page and gives kH,
// n1 has 2 and gives 2 * kH, n5 has 6 and still gives 3 * kH. On opening, only the main page and
// its first sub-page are loaded.
TEST(SliderColumn, ContentHeightAndSlotsFollowTheSubPageCount) {
    struct Case {
        std::string page;
        float height;
        bool middleHidden;
        bool bottomHidden;
        std::vector<std::string> slots;
    };
    const std::vector<Case> cases = {
        {"n0", kH, true, true, {"n0", "", ""}},
        {"n1", 2 * kH, false, true, {"n1", "n1-0", ""}},
        {"n5", 3 * kH, false, false, {"n5", "n5-0", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        SliderHarness h(columnBook());
        openAt(h, c.page);
        auto column = h.current();
        EXPECT_EQ(column->pageScrollView->contentSize().height, c.height);
        EXPECT_EQ(column->page2Controller->pageViewController->view()->isHidden(), c.middleHidden);
        EXPECT_EQ(column->page3Controller->pageViewController->view()->isHidden(), c.bottomHidden);
        EXPECT_EQ(slots(column), c.slots);
        EXPECT_EQ(column->subPageIndex, -1);
        EXPECT_EQ(column->getCurrentPageController(), column->firstPage());
    }
}

// The result doubles as a status: 0 and up is a position among the sub-pages, -1 the main page, -2
// an id this column does not hold. A sub-page of another column, such as n4-0, and the empty id
// both count as strangers.
TEST(SliderColumn, SearchSubPageIndexTellsMainPageSubPagesAndStrangers) {
    SliderHarness h(columnBook());
    openAt(h, "n3");
    auto column = h.current();
    struct Case {
        std::string id;
        int position;
    };
    for (const Case& c : {Case{"n3", -1}, Case{"n3-0", 0}, Case{"n3-2", 2}, Case{"n4-0", -2}, Case{"n4", -2},
                          Case{"", -2}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(column->searchSubPageIndex(c.id), c.position);
    }
}

TEST(SliderColumn, ScrollingDownFiveSubPagesKeepsTheShownPageInItsSlot) {
    SliderHarness h(columnBook());
    openAt(h, "n5");
    auto column = h.current();
    NotificationLog log({"SliderPageSubPageChange"});
    const float h1 = kH;
    struct Step {
        std::string shown;
        float y;   // y of the shown page's slot
        std::vector<std::string> slots;
    };
    // The slots act as a window sliding over six pages. After each swipe the pages are handed on
    // so that the shown one sits in the middle slot with a neighbour on either side. The last
    // sub-page has nothing below it, so the window stops: n5-4 is shown in the bottom slot, and
    // the three pages are the same as one step before.
    const std::vector<Step> down = {
        {"n5-0", h1, {"n5", "n5-0", "n5-1"}},
        {"n5-1", h1, {"n5-0", "n5-1", "n5-2"}},
        {"n5-2", h1, {"n5-1", "n5-2", "n5-3"}},
        {"n5-3", h1, {"n5-2", "n5-3", "n5-4"}},
        {"n5-4", 2 * h1, {"n5-2", "n5-3", "n5-4"}},
    };
    for (const auto& step : down) {
        h.swipeColumn(-kH * 0.6f);
        SCOPED_TRACE(step.shown);
        auto shown = column->getCurrentPageController();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->currentPageEntity->entityid, step.shown);
        EXPECT_EQ(slotY(shown), step.y);
        // The offset has to match the slot exactly; if the pages were recycled without moving the
        // offset along, the reader would see a neighbour instead.
        EXPECT_EQ(column->pageScrollView->contentOffset().y, step.y);
        EXPECT_EQ(slots(column), step.slots);
        EXPECT_LE(SliderHarness::loadedPages(column).size(), 3u);
        // Only the shown page runs, with the shared behaviour controller.
        EXPECT_TRUE(shown->isBeginView);
        EXPECT_EQ(h.turner->behaviorController->getPageController(), shown);
    }
    // One post for each swipe, carrying the new sub-page index; recycling the slots must not add
    // posts of its own.
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), (std::vector<int>{0, 1, 2, 3, 4}));
    // Back up to the main page, which shows only in the top slot.
    log.clear();
    for (int i = 0; i < 5; ++i) h.swipeColumn(kH * 0.6f);
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), (std::vector<int>{3, 2, 1, 0, -1}));
    EXPECT_EQ(column->getCurrentPageController()->currentPageEntity->entityid, "n5");
    EXPECT_EQ(slotY(column->getCurrentPageController()), 0);
    // The page below keeps what it had: still no more than three pages.
    EXPECT_EQ(slots(column), (std::vector<std::string>{"n5", "n5-0", "n5-1"}));
}

TEST(SliderColumn, GotoFromTheBottomSlotToTheMainPageMovesUpWithoutAJump) {
    SliderHarness h(columnBook());
    openAt(h, "n4");
    auto column = h.current();
    // Sets up the case where the target cannot simply be scrolled to: with n4-3 in the bottom
    // slot, the main page belongs two slots higher.
    ASSERT_TRUE(column->gotoPageWithPageID("n4-3", false));
    auto shown = column->getCurrentPageController();
    ASSERT_EQ(shown->currentPageEntity->entityid, "n4-3");
    ASSERT_EQ(slotY(shown), 2 * kH);

    // The checks up to the next run look at the state between the call and the end of the scroll,
    // when the slots are already rearranged but the column is still busy.
    ASSERT_TRUE(column->gotoPageWithPageID("n4", true));
    // The shown page first moved to the middle slot, the offset with it:
    // the picture stayed; the main page waits in the top slot.
    EXPECT_EQ(slotY(shown), kH);
    EXPECT_TRUE(column->isBusy);
    EXPECT_EQ(column->firstPage()->currentPageEntity->entityid, "n4");
    h.run(0.5);
    EXPECT_FALSE(column->isBusy);
    EXPECT_FALSE(column->isGotoPage);
    EXPECT_EQ(column->pageScrollView->contentOffset().y, 0);
    EXPECT_EQ(column->subPageIndex, -1);
    EXPECT_EQ(column->getCurrentPageController()->currentPageEntity->entityid, "n4");
    EXPECT_EQ(slots(column)[0], "n4");
    EXPECT_EQ(slots(column)[1], "n4-0");
    EXPECT_LE(SliderHarness::loadedPages(column).size(), 3u);
}

// From the main page the target is loaded one slot below, so the scroll covers one screen even
// though n3-2 is three pages down. Once it ends, the same controller is moved to the bottom slot,
// which leaves the middle one for n3-1.
TEST(SliderColumn, GotoTheLastSubPageEndsInTheBottomSlot) {
    SliderHarness h(columnBook());
    openAt(h, "n3");
    auto column = h.current();
    ASSERT_TRUE(column->gotoPageWithPageID("n3-2", true));
    // Loaded into the middle slot and scrolled there.
    auto target = column->middlePage();
    EXPECT_EQ(target->currentPageEntity->entityid, "n3-2");
    h.run(0.5);
    auto shown = column->getCurrentPageController();
    EXPECT_EQ(shown, target);
    EXPECT_EQ(slotY(shown), 2 * kH);
    EXPECT_EQ(column->pageScrollView->contentOffset().y, 2 * kH);
    // The page above it is the one the reader scrolls back to.
    EXPECT_EQ(slots(column)[1], "n3-1");
    EXPECT_EQ(slots(column)[2], "n3-2");
    EXPECT_TRUE(shown->isBeginView);
}

// The clock is never run between the go-to and the checks, so slots, flags and the notification
// must all be final on return. The jump passes n5-0 but posts only the index it lands on.
TEST(SliderColumn, UnanimatedGotoIsDoneWhenItReturns) {
    SliderHarness h(columnBook());
    openAt(h, "n5");
    auto column = h.current();
    NotificationLog log({"SliderPageSubPageChange"});
    ASSERT_TRUE(column->gotoPageWithPageID("n5-1", false));
    EXPECT_FALSE(column->isBusy);
    EXPECT_FALSE(column->isGotoPage);
    EXPECT_TRUE(column->endDecelerate);
    auto shown = column->getCurrentPageController();
    EXPECT_EQ(shown->currentPageEntity->entityid, "n5-1");
    EXPECT_TRUE(shown->isBeginView);
    EXPECT_EQ(slots(column), (std::vector<std::string>{"n5-0", "n5-1", "n5-2"}));
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), std::vector<int>{1});
    EXPECT_TRUE(column->pageScrollView->isScrollEnabled());
}

TEST(SliderColumn, GotoRefusalsAndOwnPage) {
    SliderHarness h(columnBook());
    openAt(h, "n0");
    auto column = h.current();
    NotificationLog log({"SliderPageSubPageChange"});
    // A stranger: NO, nothing posted.
    EXPECT_FALSE(column->gotoPageWithPageID("n1", true));
    EXPECT_TRUE(log.posts.empty());
    // Its own page: YES, position -1 posted, nothing moves.
    EXPECT_TRUE(column->gotoPageWithPageID("n0", true));
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), std::vector<int>{-1});
    EXPECT_FALSE(column->isGotoPage);
    EXPECT_FALSE(column->isBusy);

    // A column moving for a go-to drops the next one.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("n5", false));
    // The turner now shows another column, so the pointer has to be fetched again; the old one
    // still refers to the column of n0.
    column = h.current();
    ASSERT_TRUE(column->gotoPageWithPageID("n5-0", true));
    EXPECT_TRUE(column->isBusy);
    // No time has passed since the previous go-to, so it is still scrolling. The refused request
    // is not queued either: the column ends on n5-0.
    EXPECT_FALSE(column->gotoPageWithPageID("n5-1", true));
    h.run(0.5);
    EXPECT_EQ(column->getCurrentPageController()->currentPageEntity->entityid, "n5-0");
}

TEST(SliderColumn, DragDuringAGotoIsIgnored) {
    SliderHarness h(columnBook());
    openAt(h, "n5");
    auto column = h.current();
    ASSERT_TRUE(column->gotoPageWithPageID("n5-0", true));
    // Plants a marker that a drag start would overwrite, so the check after the callback can tell
    // that it was left alone.
    column->sliderContainerController->setBeginDragY(-123);
    const gfx::Point bound = column->currentUpBound;
    // Calls the delegate method directly, since scrolling by hand is switched off during the
    // go-to.
    column->scrollViewWillBeginDragging(column->pageScrollView.get());
    EXPECT_EQ(column->sliderContainerController->beginDragY, -123);
    EXPECT_EQ(column->currentUpBound.y, bound.y);
    EXPECT_FALSE(column->endDecelerate);
    // Scrolling by hand stays off while the go-to scrolls.
    h.run(0.1);
    EXPECT_FALSE(column->pageScrollView->isScrollEnabled());
    h.run(0.4);
    EXPECT_TRUE(column->pageScrollView->isScrollEnabled());
}

TEST(SliderColumn, ReloadingWithItsOwnRecordShowsTheMainPageFresh) {
    SliderHarness h(columnBook());
    openAt(h, "n3");
    auto column = h.current();
    // Moves off the main page first; otherwise the reset of index, offset and slots by the reload
    // would not be observable.
    ASSERT_TRUE(column->gotoPageWithPageID("n3-1", false));
    auto record = column->currentPageEntity;
    column->loadPage(column->currentPageEntity);
    EXPECT_EQ(column->currentPageEntity, record);
    EXPECT_EQ(column->subPageIndex, -1);
    EXPECT_EQ(column->pageScrollView->contentOffset().y, 0);
    EXPECT_EQ(slots(column), (std::vector<std::string>{"n3", "n3-0", ""}));
    // Loading alone does not start the page, unlike the unanimated go-to, after which the shown
    // page has begun.
    EXPECT_FALSE(column->getCurrentPageController()->isBeginView);
}

TEST(SliderColumn, TapPostsPageViewTapExceptOnAButton) {
    SliderHarness h(columnBook());
    openAt(h, "n1");
    auto column = h.current();
    NotificationLog log({"PageViewTap"});
    auto touchOn = [](const base::Strong<ui::View>& view) {
        ui::Touch touch;
        touch.view_ = view;
        return touch;
    };
    auto button = ui::Button::create();
    auto plain = ui::View::create();
    auto onButton = touchOn(button);
    auto onPlain = touchOn(plain);
    auto* tap = column->tapRecognizer.get();
    ASSERT_TRUE(tap);
    EXPECT_FALSE(column->gestureRecognizerShouldReceiveTouch(tap, &onButton));
    EXPECT_TRUE(column->gestureRecognizerShouldReceiveTouch(tap, &onPlain));
    // The log covers the whole test, so exactly one post also shows that asking about the two
    // touches posted nothing.
    column->scrollViewTap();
    EXPECT_EQ(log.posts.size(), 1u);
    EXPECT_TRUE(log.posts[0].object.isNull());
}

TEST(SliderColumn, OrientationCheckAsksForATwin) {
    auto spec = oneSectionBook({"plain", "twin"});
    // Only the second page gets a link, and that alone makes checkOrientation answer true, for
    // both orientations tried.
    spec.pages[1].link = "other";
    SliderHarness h(spec);
    h.open();
    for (const int orientation : {1, 3}) {
        SCOPED_TRACE(orientation);
        EXPECT_FALSE(h.turner->page1Controller->checkOrientation(orientation));
        EXPECT_TRUE(h.turner->page2Controller->checkOrientation(orientation));
    }
}

// The cover layer should move with a drag only when the neighbour in that direction has a
// different cover. Here c and c-0 share X while c-1 has Y, so from c-0 the layer stays still
// upward and follows downward.
TEST(SliderColumn, CoverColumnFollowsOnlyTowardAnotherCover) {
    BookSpec spec = oneSectionBook({"c", "d"});
    spec.pages[0].subPages = {"c-0", "c-1"};
    spec.pages[0].cover = "X";
    auto sub0 = pageSpec("c-0");
    sub0.cover = "X";
    auto sub1 = pageSpec("c-1");
    sub1.cover = "Y";
    spec.pages.push_back(sub0);
    spec.pages.push_back(sub1);
    spec.pages.push_back(pageSpec("X"));
    spec.pages.push_back(pageSpec("Y"));
    SliderHarness h(spec);
    h.open();
    auto column = h.current();
    auto cover = column->coverPageController.lock();
    ASSERT_TRUE(cover);
    ASSERT_EQ(cover->currentCoverPageid, "X");
    // Main page: nothing above; the sub-page below shares the cover.
    EXPECT_FALSE(column->changeCover(KXSliderPageController::kCoverUp));
    EXPECT_FALSE(column->changeCover(KXSliderPageController::kCoverDown));
    h.swipeColumn(-kH * 0.6f);
    ASSERT_EQ(column->subPageIndex, 0);
    // From sub-page 0: the page above shares X, the one below has Y.
    auto coverView = cover->clearScrollView.lock();
    ASSERT_TRUE(coverView);
    auto sv = column->pageScrollView;
    // The start of the drag settles both directions at once, and the moves below rely on these two
    // flags.
    sv->beginDrag(gfx::Point{500, 300});
    EXPECT_FALSE(column->changeUpCover);
    EXPECT_TRUE(column->changeDownCover);
    const float start = coverView->contentOffset().y;
    sv->dragBy(gfx::Point{0, 40});   // toward the page above
    EXPECT_EQ(coverView->contentOffset().y, start);
    // The finger is now 40 - 120 = -80 points from where it began, past the resting position and
    // on the side of c-1, so the layer has to have left its starting offset.
    sv->dragBy(gfx::Point{0, -120});   // toward the page below
    EXPECT_NE(coverView->contentOffset().y, start);
    sv->endDrag(gfx::Point{0, 0});
    h.run(1.0);
}

} // namespace slider_column_test
