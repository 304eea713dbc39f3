// The slider cover layer: three cover columns that follow the turner's slot
// scroll view only toward a page with another cover, and in each column three
// cover pages that follow a slot column's vertical scroll view.
#include "tests/support/TempDir.h"

#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXSliderCoverContainerController.h"
#include "flip/KXSliderCoverController.h"
#include "flip/KXSliderCoverPageContainersController.h"
#include "flip/KXSliderCoverPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXClearScrollView.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "tools/bookpack/PagePack.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace slider_cover_test {

namespace {

constexpr float kW = 1024;
constexpr float kH = 768;

// One page of the cover fixture: its id, the cover it names ("" for none).
struct CoverPageSpec {
    std::string id;
    std::string cover;
};

std::string pageXml(const CoverPageSpec& p) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Page>\n";
    x += "  <ID>" + p.id + "</ID>\n  <Type>PAGE_TYPE_HOR</Type>\n";
    x += "  <Width>" + std::to_string(static_cast<int>(kW)) + "</Width>\n";
    x += "  <Height>" + std::to_string(static_cast<int>(kH)) + "</Height>\n";
    if (!p.cover.empty()) x += "  <BeCoveredPageID>" + p.cover + "</BeCoveredPageID>\n";
    x += "  <State>PAGE_NORMAL_STATE</State>\n";
    // One object, so that a loaded page has a container.
    x += "  <Containers>\n    <Container>\n      <ID>" + p.id + "-obj</ID>\n";
    x += "      <X>10</X><Y>10</Y><Width>100</Width><Height>100</Height><Rotation>0</Rotation>\n";
    x += "      <Component>\n        <ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent"
         "</ClassName>\n        <Data><LocalSourceID>none.png</LocalSourceID></Data>\n      </Component>\n";
    x += "    </Container>\n  </Containers>\n</Page>\n";
    return x;
}

// Pages "p1" and "p2" share cover "c1", "p3" has cover "c2", "p4" cover "c3",
// "p5" none. Cover "c3" names a cover of its own ("c1"); "c1" and "c2" do not.
struct CoverBook {
    testsupport::TempDir dir;
    std::string folder = dir.sub("book");

    CoverBook() {
        const std::vector<CoverPageSpec> pages = {{"p1", "c1"}, {"p2", "c1"}, {"p3", "c2"}, {"p4", "c3"},
                                                  {"p5", ""},   {"c1", ""},   {"c2", ""},   {"c3", "c1"}};
        std::vector<bookpack::PageSource> sources;
        for (const auto& p : pages) sources.push_back({p.id, pageXml(p)});
        auto pack = bookpack::PagePack::build(sources);
        std::filesystem::create_directories(folder);
        std::ofstream f(folder + "/book.dat", std::ios::binary | std::ios::trunc);
        f.write(pack->data(), static_cast<std::streamsize>(pack->size()));
    }
    std::shared_ptr<KXPageEntity> page(const std::string& id) const { return KXPageDecoder::decode(id, folder); }
};

// What a cover page controller shows: the page id while loaded ("" when
// cleaned), and whether it runs.
std::string shownId(const base::Strong<KXPageController>& pc) {
    if (!pc || pc->objects.empty() || !pc->currentPageEntity) return "";
    return pc->currentPageEntity->entityid;
}
bool runs(const base::Strong<KXPageController>& pc) { return pc && pc->isBeginView && !pc->objects.empty(); }

base::Strong<KXPageController> coverOf(const base::Strong<KXSliderCoverPageController>& column) {
    return column->getCurrentCoverController();
}

float columnX(const base::Strong<KXSliderCoverPageController>& column) { return column->view()->frame().origin.x; }

// The slider cover layer over a strip of W x H pages, showing the cover of
// "p1", and a scroll view standing for the turner's slot scroll view.
struct CoverLayer {
    CoverBook book;
    base::Strong<KXSliderCoverController> cover = base::make<KXSliderCoverController>();
    base::Strong<ui::ScrollView> slots = ui::ScrollView::create({0, 0, kW, kH});

    CoverLayer() {
        cover->setRootPath(book.folder);
        cover->setup({0, 0, kW, kH});
        cover->initEntity(book.page("p1"));
        slots->setContentSize({3 * kW, kH});
        slots->setContentOffset({kW, 0});
    }
    base::Strong<KXClearScrollView> layer() const { return cover->clearScrollView.lock(); }
    base::Strong<KXSliderCoverPageController> current() const { return cover->getCurrentPageController(); }
    // The columns at x = 0, W and 2W.
    std::array<base::Strong<KXSliderCoverPageController>, 3> columns() const {
        return {cover->firstPage(), cover->middlePage(), cover->lastPage()};
    }
    // The reader swipes the slots by dx (negative: toward the next page);
    // with `forward` the turner hands the scroll steps on to the cover.
    void swipe(float dx, bool forward) {
        cover->scrollViewWillBeginDragging(slots.get());
        const gfx::Point start = slots->contentOffset();
        for (int i = 1; i <= 4; ++i) {
            slots->setContentOffset({start.x - dx * static_cast<float>(i) / 4, 0});
            if (forward) cover->scrollViewDidScroll(slots.get());
        }
        cover->scrollViewWillBeginDecelerating(slots.get());
        cover->scrollViewDidEndDecelerating(slots.get());
        // The turner recycles its own slots: its current slot is back in the
        // middle.
        slots->setContentOffset({kW, 0});
    }
};

TEST(SliderCoverTest, TheLayerIsBuiltWithTheMiddleColumnCurrentAndShowsTheCoverOfTheFirstPage) {
    CoverLayer c;
    auto layer = c.layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->frame(), gfx::Rect(0, 0, kW, kH));
    EXPECT_EQ(layer->contentSize(), gfx::Size(3 * kW, kH));
    EXPECT_EQ(layer->contentOffset(), gfx::Point(kW, 0));
    EXPECT_FALSE(layer->isScrollEnabled());
    EXPECT_EQ(c.cover->viewController()->coverController.lock(), c.cover);

    const auto columns = c.columns();
    EXPECT_EQ(columns[0], c.cover->page1Controller);
    EXPECT_EQ(columns[1], c.cover->page2Controller);
    EXPECT_EQ(columns[2], c.cover->page3Controller);
    EXPECT_EQ(c.current(), c.cover->page2Controller);
    EXPECT_EQ(c.cover->currentPageid(), "c1");
    EXPECT_EQ(shownId(coverOf(c.current())), "c1");
    EXPECT_TRUE(runs(coverOf(c.current())));
    EXPECT_EQ(c.current()->currentCoverPageid, "c1");
    // The shared behaviour controller acts on the cover shown.
    EXPECT_EQ(c.cover->behaviorController()->getPageController(), coverOf(c.current()));
}

TEST(SliderCoverTest, SlidingBetweenPagesUnderOneCoverLeavesTheStripStillAndTheCoverRunning) {
    // "p2" names the same cover: the turner prepares nothing and hands no
    // scroll steps on.
    CoverLayer c;
    auto shown = coverOf(c.current());
    c.swipe(-kW, false);
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW, 0));
    EXPECT_EQ(c.current(), c.cover->page2Controller);
    EXPECT_EQ(coverOf(c.current()), shown);
    EXPECT_TRUE(runs(shown));
    EXPECT_EQ(shownId(shown), "c1");
}

TEST(SliderCoverTest, SlidingToAPageWithAnotherCoverBringsItsCoverAlong) {
    CoverLayer c;
    auto before = c.columns();
    auto oldCover = coverOf(before[1]);

    c.cover->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverController::kDirectionNext);
    auto prepared = coverOf(before[2]);
    EXPECT_EQ(before[2]->currentCoverPageid, "c2");
    EXPECT_EQ(shownId(prepared), "c2");
    EXPECT_FALSE(runs(prepared));

    // The strip follows the slots step by step.
    c.cover->scrollViewWillBeginDragging(c.slots.get());
    c.slots->setContentOffset({kW + 300, 0});
    c.cover->scrollViewDidScroll(c.slots.get());
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW + 300, 0));
    c.slots->setContentOffset({2 * kW, 0});
    c.cover->scrollViewDidScroll(c.slots.get());
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(2 * kW, 0));

    // While it decelerates no column takes touches.
    c.cover->scrollViewWillBeginDecelerating(c.slots.get());
    for (const auto& column : before) EXPECT_FALSE(column->view()->userInteractionEnabled());

    c.cover->scrollViewDidEndDecelerating(c.slots.get());
    for (const auto& column : before) EXPECT_TRUE(column->view()->userInteractionEnabled());
    // The column that came in is current, back in the middle; the old one's
    // cover ended and the new cover began.
    EXPECT_EQ(c.current(), before[2]);
    EXPECT_EQ(columnX(before[2]), kW);
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW, 0));
    EXPECT_EQ(shownId(oldCover), "");
    EXPECT_FALSE(oldCover->isBeginView);
    EXPECT_TRUE(runs(prepared));
    EXPECT_EQ(c.cover->behaviorController()->getPageController(), prepared);
}

TEST(SliderCoverTest, ASlideTakenBackSettlesOnTheSameColumnWithoutCleaningOrBeginning) {
    CoverLayer c;
    auto before = c.columns();
    c.cover->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverController::kDirectionNext);

    c.cover->scrollViewWillBeginDragging(c.slots.get());
    c.slots->setContentOffset({kW + 400, 0});
    c.cover->scrollViewDidScroll(c.slots.get());
    c.slots->setContentOffset({kW, 0});
    c.cover->scrollViewDidScroll(c.slots.get());
    c.cover->scrollViewWillBeginDecelerating(c.slots.get());
    c.cover->scrollViewDidEndDecelerating(c.slots.get());

    EXPECT_EQ(c.columns(), before);
    EXPECT_EQ(c.current(), before[1]);
    EXPECT_TRUE(runs(coverOf(before[1])));
    EXPECT_EQ(shownId(coverOf(before[1])), "c1");
    // The prepared cover stays loaded and waits.
    EXPECT_EQ(shownId(coverOf(before[2])), "c2");
    EXPECT_FALSE(runs(coverOf(before[2])));
}

TEST(SliderCoverTest, TheThreeColumnsAreRecycledByExchangingTheirFrames) {
    // Next, next, previous, each toward a page with another cover: after
    // every settle the current column stands at x = W with offset (W, 0),
    // and the same three columns rotate.
    CoverLayer c;
    const auto a = c.cover->page1Controller;
    const auto b = c.cover->page2Controller;
    const auto d = c.cover->page3Controller;
    using Row = std::array<base::Strong<KXSliderCoverPageController>, 3>;
    struct Step {
        const char* name;
        const char* page;
        int direction;
        float dx;
        Row want;   // columns at x = 0, W, 2W afterwards
    };
    const Step steps[] = {
        {"next", "p3", KXSliderCoverController::kDirectionNext, -kW, {b, d, a}},
        {"next again", "p4", KXSliderCoverController::kDirectionNext, -kW, {d, a, b}},
        {"previous", "p3", KXSliderCoverController::kDirectionPrevious, kW, {b, d, a}},
    };
    const std::string covers[] = {"c2", "c3", "c2"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        SCOPED_TRACE(s.name);
        c.cover->loadCoverPageEntity(c.book.page(s.page), s.direction);
        c.swipe(s.dx, true);
        EXPECT_EQ(c.columns(), s.want);
        EXPECT_EQ(c.current(), s.want[1]);
        EXPECT_EQ(columnX(c.current()), kW);
        EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW, 0));
        EXPECT_EQ(shownId(coverOf(c.current())), covers[i]);
        EXPECT_TRUE(runs(coverOf(c.current())));
        // Only the current column's cover runs.
        for (const auto& column : {a, b, d}) {
            if (column != c.current()) {
                EXPECT_FALSE(runs(coverOf(column)));
            }
        }
    }
    EXPECT_EQ(c.layer()->subviews().size(), 3u);
}

TEST(SliderCoverTest, ACoverIsReloadedOnEveryCall) {
    CoverLayer c;
    // Preparing the same neighbour twice loads its cover afresh each time.
    c.cover->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverController::kDirectionNext);
    auto slot = coverOf(c.cover->lastPage());
    ASSERT_EQ(slot->objects.size(), 1u);
    const auto first = slot->objects[0];
    c.cover->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverController::kDirectionNext);
    ASSERT_EQ(slot->objects.size(), 1u);
    EXPECT_NE(slot->objects[0], first);
    EXPECT_TRUE(first->isCleaned);

    // Showing the current page's cover again restarts it.
    auto shown = coverOf(c.current());
    const auto before = shown->objects.at(0);
    c.cover->initEntity(c.book.page("p2"));
    ASSERT_EQ(shown->objects.size(), 1u);
    EXPECT_NE(shown->objects[0], before);
    EXPECT_TRUE(before->isCleaned);
    EXPECT_TRUE(runs(shown));
}

TEST(SliderCoverTest, PreparingACoverWithoutAPageLeavesTheEndEmpty) {
    struct Case {
        int direction;
        bool rightEnd;
    };
    for (const Case k : {Case{KXSliderCoverController::kDirectionNext, true},
                         Case{KXSliderCoverController::kDirectionPrevious, false}}) {
        SCOPED_TRACE(k.direction);
        CoverLayer c;
        auto column = k.rightEnd ? c.cover->lastPage() : c.cover->firstPage();
        c.cover->loadCoverPageEntity(c.book.page("p3"), k.direction);
        ASSERT_EQ(shownId(coverOf(column)), "c2");
        c.cover->loadCoverPageEntity(nullptr, k.direction);
        EXPECT_EQ(shownId(coverOf(column)), "");
        EXPECT_EQ(column->currentCoverPageid, "");
        // The shown cover is not touched.
        EXPECT_TRUE(runs(coverOf(c.current())));
    }
    // A page without a cover loads an empty cover page.
    CoverLayer c;
    c.cover->loadCoverPageEntity(c.book.page("p5"), KXSliderCoverController::kDirectionNext);
    EXPECT_TRUE(coverOf(c.cover->lastPage())->objects.empty());
    EXPECT_EQ(c.cover->lastPage()->currentCoverPageid, "");
}

TEST(SliderCoverTest, AGoToIsFollowedFromItsStartAndDecelerationOnlyStopsTouches) {
    CoverLayer c;
    c.cover->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverController::kDirectionNext);
    // An earlier drag left its last x behind; the go-to starts from where
    // the slots stand now.
    c.cover->scrollViewWillBeginDragging(c.slots.get());
    EXPECT_EQ(c.cover->containerController->beginDragX, kW);
    EXPECT_EQ(c.cover->containerController->scrollSpace, kW);
    EXPECT_FALSE(c.cover->containerController->isInitPos);
    c.slots->setContentOffset({kW + 500, 0});
    c.cover->scrollViewBeginGoToPage(c.slots.get());
    c.slots->setContentOffset({kW + 600, 0});
    c.cover->scrollViewDidScroll(c.slots.get());
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW + 100, 0));

    c.cover->scrollViewWillBeginDecelerating(c.slots.get());
    EXPECT_EQ(c.layer()->contentOffset(), gfx::Point(kW + 100, 0));
    EXPECT_EQ(c.current(), c.cover->page2Controller);
    EXPECT_TRUE(runs(coverOf(c.current())));
    for (const auto& column : c.columns()) EXPECT_FALSE(column->view()->userInteractionEnabled());
}

TEST(SliderCoverTest, CloseCleansTheCurrentColumnAndTeardownTakesTheColumnsOut) {
    CoverLayer c;
    auto shown = coverOf(c.current());
    c.cover->close();
    EXPECT_EQ(shownId(shown), "");
    EXPECT_FALSE(shown->isBeginView);

    auto layer = c.layer();
    base::Weak<KXSliderCoverPageController> column = c.cover->page1Controller;
    c.cover.reset();
    EXPECT_TRUE(layer->subviews().empty());
    EXPECT_TRUE(column.expired());
}

// ---- one cover column and a slot column's vertical scroll view ----

// A cover column of W x H showing "c1" in its middle slot, with the cover
// layer's shared behaviour controller, and a scroll view standing for the
// slot column's page scroll view.
struct CoverColumn {
    CoverBook book;
    base::Strong<KXBehaviorController> shared = base::make<KXBehaviorController>();
    base::Strong<KXSliderCoverPageController> column = base::make<KXSliderCoverPageController>();
    base::Strong<ui::ScrollView> pages = ui::ScrollView::create({0, 0, kW, kH});

    CoverColumn() {
        column->setBehaviorContoller(shared);
        column->setupRootPath(book.folder);
        column->setup({0, 0, kW, kH});
        column->initEntity(book.page("c1"));
        pages->setContentSize({kW, 3 * kH});
    }
    base::Strong<KXClearScrollView> view() const { return column->clearScrollView.lock(); }
    base::Strong<KXPageController> current() const { return column->getCurrentCoverController(); }
    std::array<base::Strong<KXPageController>, 3> slots() const {
        return {column->cover1Controller, column->cover2Controller, column->cover3Controller};
    }
    // The reader moves the page column by one page (dy > 0: to the page
    // below), the steps handed on to the cover column.
    void move(float dy) {
        column->scrollViewWillBeginDragging(pages.get());
        const float start = pages->contentOffset().y;
        for (int i = 1; i <= 4; ++i) {
            pages->setContentOffset({0, start + dy * static_cast<float>(i) / 4});
            column->scrollViewDidScroll(pages.get());
        }
        column->scrollViewWillBeginDecelerating(pages.get());
        column->scrollViewDidEndDecelerating(pages.get());
    }
};

float slotY(const base::Strong<KXPageController>& pc) { return pc->pageViewController->view()->frame().origin.y; }

TEST(SliderCoverTest, AColumnIsBuiltWithThreeClearSlotsAndTheMiddleOneCurrent) {
    CoverColumn c;
    auto view = c.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view, c.column->view());
    EXPECT_EQ(view->autoresizingMask, static_cast<unsigned>(ui::FlexibleLeftMargin));
    EXPECT_FALSE(view->isScrollEnabled());
    EXPECT_EQ(view->contentSize(), gfx::Size(kW, 3 * kH));
    EXPECT_EQ(view->contentOffset(), gfx::Point(0, kH));
    const auto slots = c.slots();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slotY(slots[i]), static_cast<float>(i) * kH);
        EXPECT_TRUE(slots[i]->pageViewController->isClear);
        EXPECT_EQ(slots[i]->behaviorController.lock(), c.shared);
        EXPECT_EQ(slots[i]->pageViewController->view()->superview(), view.get());
    }
    EXPECT_EQ(c.current(), c.column->cover2Controller);
    EXPECT_EQ(c.column->currentCoverPageid, "c1");
    EXPECT_TRUE(runs(c.current()));
}

TEST(SliderCoverTest, TwoMovesDownMakeEachSlotCurrentInTurnWithOnlyItRunning) {
    CoverColumn c;
    const auto slots = c.slots();
    struct Step {
        const char* subPage;   // the sub-page below and its cover
        const char* cover;
        base::Strong<KXPageController> current;
    };
    const Step steps[] = {{"p3", "c2", slots[2]}, {"p4", "c3", slots[0]}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.cover);
        c.column->loadCoverPageEntity(c.book.page(s.subPage), KXSliderCoverPageController::kDirectionDown);
        // A prepared sub-page cover begins at once, out of view.
        EXPECT_EQ(shownId(s.current), s.cover);
        EXPECT_TRUE(runs(s.current));
        // The column keeps the id of the cover shown until the move settles.
        EXPECT_NE(c.column->currentCoverPageid, s.cover);

        c.move(kH);
        EXPECT_EQ(c.current(), s.current);
        EXPECT_EQ(slotY(s.current), kH);
        EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH));
        EXPECT_EQ(c.column->currentCoverPageid, s.cover);
        ASSERT_TRUE(c.column->currentPageEntity);
        EXPECT_EQ(c.column->currentPageEntity->entityid, s.cover);
        EXPECT_EQ(c.shared->getPageController(), s.current);
        for (const auto& slot : slots) EXPECT_EQ(runs(slot), slot == s.current);
        // The page column's own slots are recycled too: it stands in its
        // middle again.
        c.pages->setContentOffset({0, kH});
    }
    // The three slots still fill the three places.
    std::vector<float> ys;
    for (const auto& slot : slots) ys.push_back(slotY(slot));
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<float>{0, kH, 2 * kH}));
}

TEST(SliderCoverTest, AMoveUpUsesTheTopSlot) {
    CoverColumn c;
    c.pages->setContentOffset({0, kH});
    c.column->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverPageController::kDirectionUp);
    auto top = c.column->cover1Controller;
    EXPECT_EQ(shownId(top), "c2");
    c.move(-kH);
    EXPECT_EQ(c.current(), top);
    EXPECT_EQ(slotY(top), kH);
    EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH));
    EXPECT_FALSE(runs(c.column->cover2Controller));
}

TEST(SliderCoverTest, MovingBetweenSubPagesUnderOneCoverLeavesTheColumnStill) {
    // The slot column hands on no steps: the cover column stays, its cover
    // runs, and the settle only puts the current slot back in the middle.
    CoverColumn c;
    auto shown = c.current();
    c.column->scrollViewWillBeginDragging(c.pages.get());
    c.pages->setContentOffset({0, kH});
    c.column->scrollViewWillBeginDecelerating(c.pages.get());
    c.column->scrollViewDidEndDecelerating(c.pages.get());
    EXPECT_EQ(c.current(), shown);
    EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH));
    EXPECT_TRUE(runs(shown));
}

TEST(SliderCoverTest, ASettleOnTheCurrentSlotOnlyPutsItBackInTheMiddle) {
    CoverColumn c;
    // A prepared cover below runs out of view; the reader goes back.
    c.column->loadCoverPageEntity(c.book.page("p3"), KXSliderCoverPageController::kDirectionDown);
    auto current = c.current();
    current->pageViewController->view()->setFrame({0, 40, kW, kH});
    c.column->scrollViewWillBeginDragging(c.pages.get());
    c.pages->setContentOffset({0, 200});
    c.column->scrollViewDidScroll(c.pages.get());
    c.pages->setContentOffset({0, 0});
    c.column->scrollViewDidScroll(c.pages.get());
    c.column->scrollViewWillBeginDecelerating(c.pages.get());
    c.column->scrollViewDidEndDecelerating(c.pages.get());

    EXPECT_EQ(c.current(), current);
    EXPECT_EQ(current->pageViewController->view()->frame(), gfx::Rect(0, kH, kW, kH));
    EXPECT_TRUE(runs(current));
    EXPECT_EQ(c.column->currentCoverPageid, "c1");
    EXPECT_TRUE(runs(c.column->cover3Controller));
    EXPECT_EQ(slotY(c.column->cover3Controller), 2 * kH);
}

TEST(SliderCoverTest, TheColumnFollowsThePageScrollStepByStep) {
    CoverColumn c;
    c.column->scrollViewWillBeginDragging(c.pages.get());
    EXPECT_EQ(c.column->pageContainerController->beganDragY, 0);
    c.pages->setContentOffset({0, 100});
    c.column->scrollViewDidScroll(c.pages.get());
    EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH + 100));
    c.pages->setContentOffset({0, 250});
    c.column->scrollViewDidScroll(c.pages.get());
    EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH + 250));
    EXPECT_EQ(c.column->pageContainerController->DragingY, 250);
    EXPECT_EQ(c.column->pageContainerController->beganDragY, 0);

    // A go-to follows from where the page column stands when it starts: the
    // column stands as far from its slot as the page column has moved since
    // (not what an earlier drag had left over), and the slots take no
    // touches until it ends.
    c.pages->setContentOffset({0, 700});
    c.column->scrollViewBeginGoToPage(c.pages.get());
    EXPECT_EQ(c.column->pageContainerController->beganDragY, 700);
    for (const auto& slot : c.slots()) EXPECT_FALSE(slot->pageViewController->view()->userInteractionEnabled());
    c.pages->setContentOffset({0, 768});
    c.column->scrollViewDidScroll(c.pages.get());
    EXPECT_EQ(c.view()->contentOffset(), gfx::Point(0, kH + 68));
    EXPECT_EQ(c.column->pageContainerController->DragingY, 768);
    c.column->scrollViewDidEndGoToPage(c.pages.get());
    for (const auto& slot : c.slots()) EXPECT_TRUE(slot->pageViewController->view()->userInteractionEnabled());
}

TEST(SliderCoverTest, ACoverWithoutACoverOfItsOwnIsPutInTheMiddleWhenShown) {
    struct Case {
        const char* cover;
        bool placed;
    };
    for (const Case k : {Case{"c1", true}, Case{"c3", false}}) {
        SCOPED_TRACE(k.cover);
        CoverColumn c;
        auto current = c.current();
        current->pageViewController->view()->setFrame({0, 0, kW, kH});
        c.column->initEntity(c.book.page(k.cover));
        EXPECT_EQ(slotY(current), k.placed ? kH : 0);
        EXPECT_EQ(shownId(current), k.cover);
        EXPECT_TRUE(runs(current));
        EXPECT_EQ(c.column->currentCoverPageid, k.cover);
    }
}

TEST(SliderCoverTest, PreparingASubPageCoverWithoutAPageCleansTheEndSlot) {
    struct Case {
        int direction;
        std::size_t slot;
    };
    for (const Case k : {Case{KXSliderCoverPageController::kDirectionDown, 2},
                         Case{KXSliderCoverPageController::kDirectionUp, 0}}) {
        SCOPED_TRACE(k.direction);
        CoverColumn c;
        auto slot = c.slots()[k.slot];
        c.column->loadCoverPageEntity(c.book.page("p3"), k.direction);
        ASSERT_TRUE(runs(slot));
        c.column->loadCoverPageEntity(nullptr, k.direction);
        EXPECT_EQ(shownId(slot), "");
        EXPECT_FALSE(slot->isBeginView);
        EXPECT_TRUE(runs(c.current()));
    }
}

TEST(SliderCoverTest, TheCoverViewControllersViewIsAStillSeeThroughScrollView) {
    auto vc = base::make<KXCoverBaseViewController>();
    auto view = std::dynamic_pointer_cast<KXClearScrollView>(vc->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->autoresizingMask, static_cast<unsigned>(ui::FlexibleAll));
    EXPECT_FALSE(view->isScrollEnabled());
}

} // namespace

} // namespace slider_cover_test
