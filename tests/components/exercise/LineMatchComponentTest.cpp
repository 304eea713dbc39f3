// The line-matching exercise on a shown page, driven by finger drags: the
// layouts of columns and rows, right and wrong pairs with the behaviours
// they run, the line drawn in pixels, and exercises whose data do not make
// a well-formed exercise.
#include "LineMatchFixture.h"

#include "components/exercise/ConnectLineComponent.h"
#include "components/exercise/ConnectLineEntity.h"
#include "components/exercise/HorConnectLineComponent.h"
#include "components/exercise/HorConnectLineEntity.h"

#include "page/ComponentCreator.h"

#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Wiggle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace line_match_component_test {

using namespace linetest;

const gfx::Rect kFrame{100, 100, 400, 300};
const Cell kA{"a.png", "B", "A"}, kB{"b.png", "A", "B"}, kC{"c.png", "D", "C"}, kD{"d.png", "C", "D"};
const std::string kRedLine = "<Line><LineColor>0xFF0000</LineColor><LineThickness>4</LineThickness>"
                             "<LineAlpha>0.5</LineAlpha></Line>";

// Every authored event of the exercise, each going to a page named for it.
std::string allBehaviors() {
    return gotoOn("BEHAVIOR_ON_CONNECT_SIGLE", "0", "single0") + gotoOn("BEHAVIOR_ON_CONNECT_SIGLE", "1", "single1") +
           gotoOn("BEHAVIOR_ON_CONNECT_ALL", "", "all") + gotoOn("BEHAVIOR_ON_CONNECT_SIGLE_ERROR", "7", "error");
}

// Two pairs A–B and C–D, in columns (left/right) or rows (up/down).
std::string twoPairs(const std::string& module, const std::string& line = "") {
    const bool columns = module == kColumnsModule;
    const std::string first = columns ? "LeftCell" : "UpCell";
    const std::string second = columns ? "RightCell" : "DownCell";
    return lineObject("lm", kFrame, module, "cells",
                      moduleData(line, {cell(first, kA) + cell(second, kB), cell(first, kC) + cell(second, kD)},
                                 "100", "20"),
                      allBehaviors());
}

struct Page : LinePage {
    void pictures() {
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) writePicture(folder() + "/cells/" + name, 8, 8);
    }
    LineMatchComponent& lm() const { return exercise("lm"); }
    // Line views in the exercise area.
    std::vector<base::Strong<DrawLineView>> lines() const {
        std::vector<base::Strong<DrawLineView>> out;
        if (auto area = lm().imgView.lock())
            for (const auto& sub : area->subviews())
                if (auto line = std::dynamic_pointer_cast<DrawLineView>(sub)) out.push_back(line);
        return out;
    }
    bool lit(int cell) const { return viewWithTag("lm", LineMatchComponent::kDotTagBase + cell)->isHighlighted(); }
    // A drag from the centre of one cell to the centre of another.
    void join(int from, int to) { drag(screenCentre("lm", from), screenCentre("lm", to)); }
};

int alphaAt(const gfx::Image& image, gfx::Point p) {
    const float s = image.scale();
    return int(image.pixelAt(int(p.x * s), int(p.y * s)) >> 24);
}
int redAt(const gfx::Image& image, gfx::Point p) {
    const float s = image.scale();
    return int((image.pixelAt(int(p.x * s), int(p.y * s)) >> 16) & 0xff);
}
int greenAt(const gfx::Image& image, gfx::Point p) {
    const float s = image.scale();
    return int((image.pixelAt(int(p.x * s), int(p.y * s)) >> 8) & 0xff);
}

TEST(LineMatchComponent, ColumnsLayOutCellsDotsAndTheirBand) {
    Page page;
    page.pictures();
    page.load({twoPairs(kColumnsModule)});
    auto& lm = page.lm();
    auto& columns = dynamic_cast<ConnectLineComponent&>(lm);
    ASSERT_TRUE(lm.imgView.lock());
    EXPECT_EQ(lm.imgView.lock()->frame(), (gfx::Rect{0, 0, 410, 310}));
    // Cells 150 wide ((400 − 100) / 2), 140 high ((300 − 20) / 2), the
    // columns 10 points outside the object.
    EXPECT_EQ(columns.horSapce, 250);
    EXPECT_EQ(page.viewWithTag("lm", 0)->frame(), (gfx::Rect{-10, 0, 150, 140}));
    EXPECT_EQ(page.viewWithTag("lm", 1)->frame(), (gfx::Rect{260, 0, 150, 140}));
    EXPECT_EQ(page.viewWithTag("lm", 2)->frame(), (gfx::Rect{-10, 160, 150, 140}));
    EXPECT_EQ(page.viewWithTag("lm", 3)->frame(), (gfx::Rect{260, 160, 150, 140}));
    EXPECT_EQ(page.viewWithTag("lm", 100)->frame(), (gfx::Rect{150, 62.5f, 15, 15}));
    EXPECT_EQ(page.viewWithTag("lm", 101)->frame(), (gfx::Rect{235, 62.5f, 15, 15}));
    EXPECT_EQ(page.viewWithTag("lm", 103)->frame(), (gfx::Rect{235, 222.5f, 15, 15}));
    EXPECT_EQ(lm.selectTagImgArr.size(), 4u);
    EXPECT_EQ(page.viewWithTag("lm", 0)->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_TRUE(page.viewWithTag("lm", 0)->image()) << "the cell picture from the object's folder";
    EXPECT_EQ(page.lines().size(), 1u) << "one line view waits for the first drag";
    EXPECT_EQ(lm.imagePath, page.folder() + "/cells");

    // Starting a drag sets the band between the dot columns.
    auto line = page.lines().back();
    lm.curTouchMoving(page.viewWithTag("lm", 0)->frame().center(), *line);
    EXPECT_FLOAT_EQ(columns.canDrawMinX, 159.5f);
    EXPECT_FLOAT_EQ(columns.canDrawMaxX, 240.5f);
    // The line starts 1 point from the dot's centre toward the gap and
    // follows the finger inside the band.
    EXPECT_EQ(line->beginPoint, (gfx::Point{158.5f, 70}));
    lm.curTouchMoving({200, 90}, *line);
    EXPECT_EQ(line->endPoint, (gfx::Point{200, 90}));
    // Over a cell of the other column it sticks to that cell's dot.
    lm.curTouchMoving({300, 250}, *line);
    EXPECT_EQ(line->endPoint, (gfx::Point{241.5f, 230}));
    EXPECT_EQ(lm.endImg.lock(), page.viewWithTag("lm", 3));
    lm.curTouchUp({600, 600});
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{}) << "released outside every picture";
}

TEST(LineMatchComponent, RowsLayOutCellsDotsAndTheirBand) {
    Page page;
    page.pictures();
    page.load({twoPairs(kRowsModule)});
    auto& lm = page.lm();
    auto& rows = dynamic_cast<HorConnectLineComponent&>(lm);
    // Cells 190 × 100 with no outward shift; dots centred below the upper
    // cells and above the lower ones.
    EXPECT_EQ(rows.verSapce, 200);
    EXPECT_EQ(page.viewWithTag("lm", 0)->frame(), (gfx::Rect{0, 0, 190, 100}));
    EXPECT_EQ(page.viewWithTag("lm", 1)->frame(), (gfx::Rect{0, 200, 190, 100}));
    EXPECT_EQ(page.viewWithTag("lm", 2)->frame(), (gfx::Rect{210, 0, 190, 100}));
    EXPECT_EQ(page.viewWithTag("lm", 3)->frame(), (gfx::Rect{210, 200, 190, 100}));
    EXPECT_EQ(page.viewWithTag("lm", 100)->frame(), (gfx::Rect{87.5f, 110, 15, 15}));
    EXPECT_EQ(page.viewWithTag("lm", 101)->frame(), (gfx::Rect{87.5f, 175, 15, 15}));
    EXPECT_EQ(page.viewWithTag("lm", 102)->frame(), (gfx::Rect{297.5f, 110, 15, 15}));
    EXPECT_EQ(page.viewWithTag("lm", 103)->frame(), (gfx::Rect{297.5f, 175, 15, 15}));

    auto line = page.lines().back();
    lm.curTouchMoving({50, 50}, *line);
    EXPECT_FLOAT_EQ(rows.canDrawMinY, 119.5f);
    EXPECT_FLOAT_EQ(rows.canDrawMaxY, 180.5f);
    // The line starts at the dot's centre itself.
    EXPECT_EQ(line->beginPoint, (gfx::Point{95, 117.5f}));
    lm.curTouchMoving({150, 150}, *line);
    EXPECT_EQ(line->endPoint, (gfx::Point{150, 150}));
    // Sideways onto another cell of the same row changes nothing.
    lm.curTouchMoving({300, 50}, *line);
    EXPECT_FALSE(lm.endImg.lock());
    EXPECT_EQ(line->endPoint, (gfx::Point{150, 150}));
    lm.curTouchMoving({300, 250}, *line);
    EXPECT_EQ(lm.endImg.lock(), page.viewWithTag("lm", 3));
    EXPECT_EQ(line->endPoint, (gfx::Point{305, 182.5f}));
}

// The same game in both layouts: a right pair runs the single event with
// its value, the last pair runs the all event once, a wrong pair runs the
// error event.
TEST(LineMatchComponent, DragsJoinPairsAndRunTheirBehaviours) {
    for (const std::string& module : {kColumnsModule, kRowsModule}) {
        SCOPED_TRACE(module);
        Page page;
        page.pictures();
        page.load({twoPairs(module)});
        auto& lm = page.lm();
        auto& calls = page.turner->calls;

        // A wrong pair first: A (cell 0) with D (cell 3).
        page.join(0, 3);
        EXPECT_EQ(calls, std::vector<std::string>{"goto error"});
        EXPECT_EQ(lm.rightCount, 0);
        EXPECT_FALSE(page.lit(0));
        EXPECT_FALSE(page.lit(3));
        EXPECT_EQ(page.lines().size(), 1u) << "the wrong line went, a fresh one waits";
        auto wrong = page.viewWithTag("lm", 3);
        EXPECT_EQ(lm.wiggleLayer, wrong->layer());
        EXPECT_TRUE(wrong->layer()->animationForKey(layer::kWiggleKey));
        EXPECT_TRUE(wrong->transform().isIdentity());
        calls.clear();

        // A–B right: the single event of pair position 0.
        page.join(0, 1);
        EXPECT_EQ(calls, std::vector<std::string>{"goto single0"});
        EXPECT_EQ(lm.rightCount, 1);
        EXPECT_TRUE(page.lit(0));
        EXPECT_TRUE(page.lit(1));
        EXPECT_EQ(lm.complentArr, (std::vector<int>{0, 1}));
        ASSERT_EQ(page.lines().size(), 2u) << "the right line stays";
        EXPECT_FALSE(page.lines().front()->userInteractionEnabled());
        calls.clear();

        // A joined cell cannot start a line.
        page.join(1, 2);
        EXPECT_EQ(calls, std::vector<std::string>{});
        EXPECT_TRUE(page.lit(1));

        // D–C right, dragged from the second cell toward the first: the last
        // pair runs the single event of pair position 1, then the all event
        // once.
        page.join(3, 2);
        EXPECT_EQ(calls, (std::vector<std::string>{"goto single1", "goto all"}));
        EXPECT_EQ(lm.rightCount, 2);
        EXPECT_EQ(lm.complentArr, (std::vector<int>{0, 1, 3, 2}));
        EXPECT_EQ(page.lines().size(), 3u);
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(page.lit(c)) << c;
        page.run(0.5);
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(page.viewWithTag("lm", c)->transform().isIdentity()) << c;
    }
}

TEST(LineMatchComponent, SingleValueFollowsEachLayoutsRule) {
    // Columns: the row of the cell the drag began on. Rows: the pair
    // position of the upper cell. A pair dragged from cell 1 (right or lower
    // of position 0) to cell 2 (left or upper of position 1), with B's link
    // naming C.
    for (const std::string& module : {kColumnsModule, kRowsModule}) {
        SCOPED_TRACE(module);
        const bool columns = module == kColumnsModule;
        const std::string first = columns ? "LeftCell" : "UpCell";
        const std::string second = columns ? "RightCell" : "DownCell";
        const Cell b{"b.png", "C", "B"};
        Page page;
        page.pictures();
        page.load({lineObject("lm", kFrame, module, "cells",
                              moduleData("", {cell(first, kA) + cell(second, b), cell(first, kC) + cell(second, kD)},
                                         "100", "20"),
                              allBehaviors())});
        page.join(1, 2);
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{columns ? "goto single0" : "goto single1"});
    }
}

TEST(LineMatchComponent, ReleasingAwayFromEveryPictureRemovesTheLineAndRunsNothing) {
    for (const std::string& module : {kColumnsModule, kRowsModule}) {
        SCOPED_TRACE(module);
        Page page;
        page.pictures();
        page.load({twoPairs(module)});
        auto& lm = page.lm();
        const gfx::Point start = page.screenCentre("lm", 0);
        // Into the gap between the lines of cells, and let go there.
        const gfx::Point gap = module == kColumnsModule ? gfx::Point{300, start.y} : gfx::Point{start.x, 250};
        page.drag(start, gap);
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{});
        EXPECT_EQ(page.lines().size(), 1u);
        EXPECT_FALSE(page.lit(0));
        EXPECT_FALSE(lm.beginImg.lock());
        EXPECT_FALSE(lm.endImg.lock());

        // Releasing over a dot counts as over a picture: the end cell chosen
        // on the way is judged.
        auto centre = [&](int tag) { return page.viewWithTag("lm", tag)->frame().center(); };
        lm.curTouchMoving(centre(0), *page.lines().back());
        lm.curTouchMoving(centre(1), *page.lines().back());
        lm.curTouchUp(centre(101));
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto single0"});
        EXPECT_EQ(lm.rightCount, 1);
        page.turner->calls.clear();

        // Moving from the end cell onto a cell of the begin line keeps the
        // end cell, and releasing there judges the pair with it.
        lm.curTouchMoving(centre(2), *page.lines().back());
        lm.curTouchMoving(centre(3), *page.lines().back());
        lm.curTouchMoving(centre(0), *page.lines().back());
        EXPECT_EQ(lm.endImg.lock(), page.viewWithTag("lm", 3));
        lm.curTouchUp(centre(0));
        EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto single1", "goto all"}));
    }
}

TEST(LineMatchComponent, KeptLineIsDrawnInItsColourAndAlpha) {
    Page page;
    page.pictures();
    page.load({twoPairs(kColumnsModule, kRedLine)});
    page.join(0, 1);
    ASSERT_EQ(page.lines().size(), 2u);
    auto kept = page.lines().front();
    EXPECT_EQ(kept->beginPoint, (gfx::Point{158.5f, 70}));
    EXPECT_EQ(kept->endPoint, (gfx::Point{241.5f, 70}));
    auto image = kept->layer()->drawnContents();
    ASSERT_TRUE(image) << "the line view drew itself";
    // Red at half opacity, 4 points wide, along y = 70 from dot to dot.
    for (float x : {160.f, 200.f, 240.f}) {
        EXPECT_NEAR(alphaAt(*image, {x, 70}), 128, 2) << x;
        EXPECT_NEAR(redAt(*image, {x, 70}), 128, 2) << x;
        EXPECT_EQ(greenAt(*image, {x, 70}), 0) << x;
    }
    EXPECT_EQ(alphaAt(*image, {200, 75}), 0);
    EXPECT_EQ(alphaAt(*image, {100, 70}), 0);
    EXPECT_EQ(alphaAt(*image, {250, 70}), 0);
    // The fresh line view on top shows nothing yet.
    auto fresh = page.lines().back();
    EXPECT_EQ(fresh->beginPoint, (gfx::Point{-100, -100}));
    EXPECT_EQ(fresh->lineColor, "0xFF0000");
    EXPECT_EQ(fresh->lineWidth, 4);
    EXPECT_EQ(fresh->lineAlpha, 0.5f);
}

TEST(LineMatchComponent, ExercisesWhoseCellsDoNotPairUpShowNothing) {
    const std::string one = moduleData("", {cell("LeftCell", kA)}, "", "");
    const std::string gap =
        moduleData("", {cell("LeftCell", kA) + cell("RightCell", kB), cell("RightCell", kD)}, "", "");
    // Two rows each missing a cell: the lists alone would look whole.
    const std::string crossed = moduleData("", {cell("LeftCell", kA), cell("RightCell", kB)}, "", "");
    const std::string upOnly = moduleData("", {cell("UpCell", kA)}, "", "");
    struct Case {
        const char* name;
        std::string module;
        std::string data;
    };
    const Case cases[] = {
        {"one cell", kColumnsModule, one},
        {"a row lacking its left cell", kColumnsModule, gap},
        {"two rows lacking a cell each", kColumnsModule, crossed},
        {"one upper cell", kRowsModule, upOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.pictures();
        page.load({lineObject("lm", kFrame, c.module, "cells", c.data, allBehaviors())});
        auto& lm = page.lm();
        EXPECT_FALSE(lm.imgView.lock());
        EXPECT_TRUE(lm.selectTagImgArr.empty());
        EXPECT_TRUE(page.object("lm")->view()->subviews().empty());
        EXPECT_TRUE(page.object("lm")->view()->gestureRecognizers().empty()) << "takes no touches";
        page.drag({150, 170}, {450, 170});
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{});
    }
}

TEST(LineMatchComponent, ExerciseWithoutRowsShowsNoCellsAndDrawsNothing) {
    Page page;
    page.load({lineObject("lm", kFrame, kColumnsModule, "cells", moduleData("", {}, "100", "20"), allBehaviors())});
    auto& lm = page.lm();
    EXPECT_TRUE(lm.selectTagImgArr.empty());
    ASSERT_EQ(page.lines().size(), 1u);
    page.drag({150, 170}, {450, 170});
    EXPECT_EQ(page.lines().back()->beginPoint, (gfx::Point{-100, -100}));
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{});
}

TEST(LineMatchComponent, CellPicturesAreFoundInsideThePublicationFolderOnly) {
    Page page;
    writePicture(page.folder() + "/cells/img/a.png", 8, 8);
    writePicture(page.folder() + "/outside.png", 8, 8);
    const Cell sub{"img/a.png", "B", "A"}, up{"../outside.png", "A", "B"};
    const Cell absolute{page.folder() + "/outside.png", "D", "C"}, empty{"", "C", "D"};
    page.load({lineObject("lm", kFrame, kColumnsModule, "cells",
                          moduleData("", {cell("LeftCell", sub) + cell("RightCell", up),
                                          cell("LeftCell", absolute) + cell("RightCell", empty)},
                                     "100", "20"),
                          allBehaviors())});
    EXPECT_TRUE(page.viewWithTag("lm", 0)->image()) << "a name with a sub-folder loads";
    EXPECT_FALSE(page.viewWithTag("lm", 1)->image()) << "\"..\" leaves the folder";
    EXPECT_FALSE(page.viewWithTag("lm", 2)->image()) << "an absolute name";
    EXPECT_FALSE(page.viewWithTag("lm", 3)->image());
    // An empty cell still takes part in pairs.
    page.join(0, 1);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto single0"});
}

TEST(LineMatchComponent, PairsWorkWithoutAContainerAndWithListsOfUnequalLength) {
    // Made by the factory and started, but never placed in a container: the
    // pair is judged and nothing is run.
    auto record = std::make_shared<ConnectLineEntity>();
    record->width = 400;
    record->height = 300;
    record->setAnswerArray({"B", "A", "D"});   // one entry short
    record->setSourceArray({"a", "b"});
    record->setIdArray({"A", "B", "C", "D"});
    record->setLineGap(100);
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    auto& lm = dynamic_cast<LineMatchComponent&>(*component);
    EXPECT_FALSE(lm.container());
    lm.beginView();
    ASSERT_EQ(lm.selectTagImgArr.size(), 4u);
    auto line = lm.curDrawLineView.lock();
    ASSERT_TRUE(line);
    auto centre = [&](int tag) {
        for (const auto& sub : lm.imgView.lock()->subviews())
            if (std::dynamic_pointer_cast<ui::ImageView>(sub) && sub->tag == tag) return sub->frame().center();
        return gfx::Point{};
    };
    lm.curTouchMoving(centre(0), *line);
    lm.curTouchMoving(centre(1), *line);
    lm.curTouchUp(centre(1));
    EXPECT_EQ(lm.rightCount, 1);
    // The begin cell's link is missing: the pair is wrong, nothing is read
    // past the list.
    line = lm.curDrawLineView.lock();
    lm.curTouchMoving(centre(3), *line);
    lm.curTouchMoving(centre(2), *line);
    lm.curTouchUp(centre(2));
    EXPECT_EQ(lm.rightCount, 1);
    EXPECT_TRUE(lm.wiggleLayer);
}

TEST(LineMatchComponent, BehaviourThatTurnsThePageDuringThePairTestRunsClean) {
    Page page;
    page.pictures();
    page.load({twoPairs(kColumnsModule)});
    page.turner->gotoAnswer = true;
    auto pc = page.pc;
    page.turner->onGoto = [pc] { pc->clean(); };
    page.join(0, 1);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto single0"});
    EXPECT_FALSE(page.object("lm"));
    base::RunLoop::main().runUntilIdle();
}

TEST(LineMatchComponent, ChosenCellsGrowWhileChosenAndAJoinedWrongEndKeepsItsMark) {
    for (const std::string& module : {kColumnsModule, kRowsModule}) {
        SCOPED_TRACE(module);
        Page page;
        page.pictures();
        page.load({twoPairs(module)});
        auto& lm = page.lm();
        auto centre = [&](int tag) { return page.viewWithTag("lm", tag)->frame().center(); };
        auto scale = [&](int tag) { return page.viewWithTag("lm", tag)->transform().a; };

        // Begin and end cell: dots lit, cells animated to 1.1 over 0.2 s.
        lm.curTouchMoving(centre(0), *page.lines().back());
        lm.curTouchMoving(centre(1), *page.lines().back());
        EXPECT_TRUE(page.lit(0));
        EXPECT_TRUE(page.lit(1));
        EXPECT_FLOAT_EQ(scale(0), 1.1f);
        EXPECT_FLOAT_EQ(scale(1), 1.1f);
        EXPECT_TRUE(page.viewWithTag("lm", 1)->layer()->animationForKey("view.transform"));
        // Leaving the end cell lets it go back.
        lm.curTouchMoving({-50, -50}, *page.lines().back());
        EXPECT_FALSE(lm.endImg.lock());
        EXPECT_FALSE(page.lit(1));
        EXPECT_FLOAT_EQ(scale(1), 1.0f);
        lm.curTouchMoving(centre(1), *page.lines().back());
        lm.curTouchUp(centre(1));
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto single0"});
        page.turner->calls.clear();
        page.run(0.5);

        // C with the joined B is wrong: the error runs, B snaps back to its
        // size at once, keeps its mark and wiggles; C is free again.
        lm.curTouchMoving(centre(2), *page.lines().back());
        lm.curTouchMoving(centre(1), *page.lines().back());
        lm.curTouchUp(centre(1));
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto error"});
        EXPECT_TRUE(page.lit(1));
        EXPECT_TRUE(page.lit(0)) << "the other joined cell is untouched";
        EXPECT_FALSE(page.lit(2));
        EXPECT_FLOAT_EQ(scale(1), 1.0f);
        EXPECT_FALSE(page.viewWithTag("lm", 1)->layer()->animationForKey("view.transform"));
        EXPECT_TRUE(page.viewWithTag("lm", 1)->layer()->animationForKey(layer::kWiggleKey));
        EXPECT_EQ(lm.complentArr, (std::vector<int>{0, 1}));
        EXPECT_EQ(lm.rightCount, 1);

        // A line from C that passes over the joined B and moves on, or is
        // let go away from every picture, leaves B's mark lit.
        page.turner->calls.clear();
        lm.curTouchMoving(centre(2), *page.lines().back());
        lm.curTouchMoving(centre(1), *page.lines().back());
        lm.curTouchMoving({-50, -50}, *page.lines().back());
        EXPECT_TRUE(page.lit(1)) << "moved on";
        lm.curTouchMoving(centre(1), *page.lines().back());
        lm.curTouchUp({-50, -50});
        EXPECT_TRUE(page.lit(1)) << "let go away";
        EXPECT_FALSE(page.lit(2));
        EXPECT_TRUE(page.turner->calls.empty());
    }
}

TEST(LineMatchComponent, TapOnTheExerciseRunsItsClickBehaviours) {
    Page page;
    page.pictures();
    page.load({lineObject("lm", kFrame, kColumnsModule, "cells",
                          moduleData("", {cell("LeftCell", kA) + cell("RightCell", kB)}, "100", "20"),
                          gotoOn("BEHAVIOR_ON_CLICK", "", "clicked"))});
    ui::Touches::tap({300, 200});
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto clicked"});
}

TEST(LineMatchComponent, GapsPastAnyScreenGiveNoFrameThatIsNotFinite) {
    for (const std::string& module : {kColumnsModule, kRowsModule}) {
        SCOPED_TRACE(module);
        const bool columns = module == kColumnsModule;
        Page page;
        page.pictures();
        page.load({lineObject("lm", kFrame, module, "cells",
                              moduleData("", {cell(columns ? "LeftCell" : "UpCell", kA) +
                                              cell(columns ? "RightCell" : "DownCell", kB)},
                                         "1e39", "-1e39"),
                              allBehaviors())});
        auto& lm = page.lm();
        ASSERT_EQ(lm.selectTagImgArr.size(), 2u);
        for (int tag : {0, 1, 100, 101}) {
            const gfx::Rect f = page.viewWithTag("lm", tag)->frame();
            EXPECT_TRUE(std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) &&
                        std::isfinite(f.size.height))
                << tag;
        }
        page.drag({150, 170}, {450, 170});
        page.drag({300, 120}, {300, 350});
        EXPECT_EQ(lm.rightCount, 0);
    }
}

} // namespace line_match_component_test
