// Multi-column table views: the layout of headers, row headers, section
// strips and cells from the data source's answers; only the rows in view
// built, and let go when scrolled away; headers kept at the top and left;
// row selection, double taps and column swaps by touch; bad answers from
// the data source kept within bounds.
#include "UiFixture.h"

#include "platform/ui/Label.h"
#include "platform/ui/MultiColumnTable.h"
#include "platform/ui/Touches.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace uitest;

namespace {

base::Strong<ui::Label> label(const gfx::Rect& frame, const std::string& text = {}) {
    auto l = ui::Label::create(frame);
    l->setText(text);
    return l;
}

std::string textOf(const base::Strong<ui::View>& view) {
    auto* l = dynamic_cast<ui::Label*>(view.get());
    return l ? l->text() : "?";
}

// Columns 100, 60 and 40 wide under a 30-point header row, a 50-point row
// header column, rows of 40 points.
struct Source : ui::MultiColumnTableViewDataSource {
    std::vector<int> rows{3};
    std::vector<float> widths{100, 60, 40};
    float rowHeight = 40;
    int cellsMade = 0;
    int sectionCellsAsked = 0;
    bool acceptSwap = true;
    std::vector<std::string> log;

    int numberOfSections(ui::MultiColumnTableView&) override { return int(rows.size()); }
    int numberOfRowsInSection(ui::MultiColumnTableView&, int s) override { return rows[std::size_t(s)]; }
    int numberOfColumns(ui::MultiColumnTableView&) override { return int(widths.size()); }
    float widthOfColumn(ui::MultiColumnTableView&, int c) override { return widths[std::size_t(c)]; }
    float heightOfRow(ui::MultiColumnTableView&, const ui::IndexPath&) override { return rowHeight; }
    base::Strong<ui::View> cellForRow(ui::MultiColumnTableView&, const ui::IndexPath&, int) override {
        ++cellsMade;
        return label({0, 0, 10, 10});
    }
    void setContentForCell(ui::MultiColumnTableView&, ui::View& cell, const ui::IndexPath& ip, int c) override {
        static_cast<ui::Label&>(cell).setText(std::to_string(ip.section) + ":" + std::to_string(ip.row) + ":" +
                                              std::to_string(c));
    }
    base::Strong<ui::View> headerCellForColumn(ui::MultiColumnTableView&, int c) override {
        auto l = label({0, 0, 10, 10}, "col" + std::to_string(c));
        l->setUserInteractionEnabled(true);
        return l;
    }
    float heightOfColumnHeaders(ui::MultiColumnTableView&) override { return 30; }
    base::Strong<ui::View> topLeftHeaderCell(ui::MultiColumnTableView&) override { return label({}, "corner"); }
    float widthOfRowHeaderColumn(ui::MultiColumnTableView&) override { return 50; }
    base::Strong<ui::View> rowHeaderCell(ui::MultiColumnTableView&, const ui::IndexPath&) override {
        return label({0, 0, 50, 30});
    }
    void setContentForRowHeaderCell(ui::MultiColumnTableView&, ui::View& cell, const ui::IndexPath& ip) override {
        static_cast<ui::Label&>(cell).setText("#" + std::to_string(ip.row + 1));
    }
    float heightOfRowHeaderCell(ui::MultiColumnTableView&, const ui::IndexPath&) override { return 30; }
    base::Strong<ui::View> sectionHeaderCell(ui::MultiColumnTableView&, int) override {
        ++sectionCellsAsked;
        return label({0, 0, 50, 20});
    }
    void setContentForSectionHeaderCell(ui::MultiColumnTableView&, ui::View& cell, int s) override {
        static_cast<ui::Label&>(cell).setText("S" + std::to_string(s));
    }
    bool swapColumns(ui::MultiColumnTableView&, int a, int b) override {
        log.push_back("swap " + std::to_string(a) + " " + std::to_string(b));
        if (acceptSwap) std::swap(widths[std::size_t(a)], widths[std::size_t(b)]);
        return acceptSwap;
    }
    void didDoubleTapRow(ui::MultiColumnTableView&, const ui::IndexPath& ip, int c) override {
        log.push_back("double " + std::to_string(ip.section) + ":" + std::to_string(ip.row) + " col " +
                      std::to_string(c));
    }
    void didSelectRow(ui::MultiColumnTableView&, const ui::IndexPath& ip) override {
        log.push_back("select " + std::to_string(ip.section) + ":" + std::to_string(ip.row));
    }
};

} // namespace

class MultiColumnTable : public UiTest {
protected:
    // The table at (100, 100) in the root view, 250 × 200: the header row
    // and four rows show at once.
    void make(bool sectionHeaders = false) {
        table = ui::MultiColumnTableView::create({100, 100, 250, 200});
        table->setSectionHeaderEnabled(sectionHeaders);
        table->setDataSource(source);
        content().addSubview(table);
        loop().runUntilIdle();
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
    base::Strong<ui::MultiColumnTableView> table;
};

TEST_F(MultiColumnTable, LaysOutHeadersRowHeadersAndCellsFromTheDataSource) {
    make();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->numberOfColumns(), 3);
    // As wide as the row header and the columns, as high as the header row
    // and the rows.
    EXPECT_EQ(table->contentSize(), (gfx::Size{250, 150}));

    ASSERT_TRUE(table->topLeftCell());
    EXPECT_EQ(textOf(table->topLeftCell()), "corner");
    EXPECT_EQ(table->topLeftCell()->frame(), (gfx::Rect{0, 0, 50, 30}));
    const gfx::Rect headers[] = {{50, 0, 100, 30}, {150, 0, 60, 30}, {210, 0, 40, 30}};
    for (int c = 0; c < 3; ++c) {
        ASSERT_TRUE(table->columnHeaderAt(c));
        EXPECT_EQ(textOf(table->columnHeaderAt(c)), "col" + std::to_string(c));
        EXPECT_EQ(table->columnHeaderAt(c)->frame(), headers[c]);
    }
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const float top = 30 + 40 * float(r);
        auto rowHeader = table->rowHeaderCellAt({0, r});
        ASSERT_TRUE(rowHeader);
        EXPECT_EQ(textOf(rowHeader), "#" + std::to_string(r + 1));
        EXPECT_EQ(rowHeader->frame(), (gfx::Rect{0, top, 50, 30}));
        for (int c = 0; c < 3; ++c) {
            auto cell = table->cellAt({0, r}, c);
            ASSERT_TRUE(cell);
            EXPECT_EQ(textOf(cell), "0:" + std::to_string(r) + ":" + std::to_string(c));
            EXPECT_EQ(cell->frame(), (gfx::Rect{headers[c].origin.x, top, headers[c].size.width, 40}));
        }
    }
    EXPECT_EQ(table->rectForRow({0, 2}), (gfx::Rect{0, 110, 250, 40}));
    EXPECT_EQ(table->rectForRow({0, 3}), gfx::Rect{});
    EXPECT_EQ(table->rectForCell({0, 0}, 3), gfx::Rect{});
    // Section strips are off: never asked for.
    EXPECT_EQ(source->sectionCellsAsked, 0);
    EXPECT_FALSE(table->sectionHeaderAt(0));
}

TEST_F(MultiColumnTable, SectionStripsGoAboveTheirRowsWhenOn) {
    source->rows = {2, 1};
    make(true);
    EXPECT_EQ(source->sectionCellsAsked, 2);
    // Header row 30, strip 20, two rows, strip 20, one row.
    EXPECT_EQ(table->contentSize().height, 30 + 20 + 80 + 20 + 40);
    ASSERT_TRUE(table->sectionHeaderAt(1));
    EXPECT_EQ(textOf(table->sectionHeaderAt(1)), "S1");
    EXPECT_EQ(table->sectionHeaderAt(1)->frame(), (gfx::Rect{0, 130, 50, 20}));
    EXPECT_EQ(table->rectForRow({1, 0}).origin.y, 150);
    // A point on a strip is no row.
    EXPECT_FALSE(table->rowAtPoint({100, 140}));
    EXPECT_EQ(table->rowAtPoint({100, 155}), (ui::IndexPath{1, 0}));
    EXPECT_EQ(table->rowAtPoint({100, 60}), (ui::IndexPath{0, 0}));
    EXPECT_FALSE(table->rowAtPoint({100, 10}));   // the header row

    // Turning them off reloads without them.
    table->setSectionHeaderEnabled(false);
    loop().runUntilIdle();
    EXPECT_EQ(table->contentSize().height, 30 + 120);
    EXPECT_FALSE(table->sectionHeaderAt(1));
    EXPECT_EQ(source->sectionCellsAsked, 2);
}

TEST_F(MultiColumnTable, BuildsOnlyTheRowsInViewAndKeepsHeadersInPlaceWhileScrolling) {
    source->rows = {1000};
    make();
    // 170 points under the header row: rows 0 to 4 (the fifth in part).
    auto rows = table->builtRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front(), (ui::IndexPath{0, 0}));
    EXPECT_EQ(rows.back(), (ui::IndexPath{0, 4}));
    EXPECT_EQ(source->cellsMade, 15);

    table->setContentOffset({0, 4000});
    table->layoutIfNeeded();
    rows = table->builtRows();
    // Offset 4000: rows under the header band, from content y 4030 to 4200.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), (ui::IndexPath{0, 100}));
    EXPECT_EQ(rows.back(), (ui::IndexPath{0, 104}));
    EXPECT_FALSE(table->cellAt({0, 0}, 0));   // let go
    EXPECT_LE(table->subviews().size(), 5u * 4u + 4u);
    // The header row stays at the top, the row headers at the left.
    EXPECT_EQ(table->columnHeaderAt(1)->frame(), (gfx::Rect{150, 4000, 60, 30}));
    EXPECT_EQ(table->topLeftCell()->frame().origin, (gfx::Point{0, 4000}));
    EXPECT_EQ(table->subviews().back(), table->topLeftCell());

    table->setContentOffset({20, 4000});
    table->layoutIfNeeded();
    EXPECT_EQ(table->rowHeaderCellAt({0, 101})->frame().origin, (gfx::Point{20, 4070}));
    EXPECT_EQ(table->cellAt({0, 101}, 0)->frame().origin, (gfx::Point{50, 4070}));
}

TEST_F(MultiColumnTable, TouchesSelectRowsReportDoubleTapsAndSwapColumns) {
    make();
    // The table's content starts at (100, 100) on the screen.
    ui::Touches::tap({100 + 120, 100 + 30 + 40 + 5});   // row 1, column 0
    loop().runUntilIdle();
    ASSERT_EQ(source->log, (std::vector<std::string>{"select 0:1"}));

    // A second tap at once is a double tap on the row and column.
    ui::Touches::tap({100 + 126, 100 + 30 + 40 + 8});
    loop().runUntilIdle();
    ASSERT_EQ(source->log.size(), 2u);
    EXPECT_EQ(source->log[1], "double 0:1 col 0");
    loop().runFor(1);

    // A finger that moves more than 10 points selects nothing; the header
    // row and the row header column are no rows.
    source->log.clear();
    ui::Touches::drag({100 + 120, 100 + 110}, {100 + 120, 100 + 125}, 0.2, 4);
    loop().runFor(1);
    ui::Touches::tap({100 + 120, 100 + 10});
    loop().runFor(1);
    EXPECT_TRUE(source->log.empty());

    // Dropping column 0's header on column 2's asks for a swap; the table
    // reloads with the new widths when the source did it.
    ui::Touches::drag({100 + 70, 100 + 15}, {100 + 230, 100 + 15}, 0.3, 6);
    loop().runFor(1);
    ASSERT_EQ(source->log, (std::vector<std::string>{"swap 0 2"}));
    EXPECT_EQ(table->rectForColumnHeader(0), (gfx::Rect{50, 0, 40, 30}));
    EXPECT_EQ(table->cellAt({0, 0}, 2)->frame(), (gfx::Rect{150, 30, 100, 40}));

    // Dropped on itself or refused: nothing changes.
    source->log.clear();
    source->acceptSwap = false;
    ui::Touches::drag({100 + 70, 100 + 15}, {100 + 80, 100 + 15}, 0.3, 6);
    loop().runFor(1);
    ui::Touches::drag({100 + 70, 100 + 15}, {100 + 120, 100 + 15}, 0.3, 6);
    loop().runFor(1);
    EXPECT_EQ(source->log, (std::vector<std::string>{"swap 0 1"}));
    EXPECT_EQ(table->rectForColumnHeader(0), (gfx::Rect{50, 0, 40, 30}));
}

TEST_F(MultiColumnTable, AnswersOutsideTheirRangeAreHeldWithin) {
    struct Case {
        const char* what;
        std::vector<int> rows;
        std::vector<float> widths;
        float rowHeight;
        gfx::Size content;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"negative rows", {-5}, {100}, 40, {150, 30}},
        {"width not a number", {2}, {nan, 60}, 40, {110, 110}},
        {"negative width", {2}, {-60, 60}, 40, {110, 110}},
        {"endless row height", {2}, {100}, inf, {150, 30}},
        {"negative row height", {2}, {100}, -1, {150, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source = std::make_shared<Source>();
        source->rows = c.rows;
        source->widths = c.widths;
        source->rowHeight = c.rowHeight;
        make();
        EXPECT_EQ(table->contentSize(), c.content);
        // Rows of no height are never built.
        if (c.content.height <= 30) {
            EXPECT_TRUE(table->builtRows().empty());
        }
        table->removeFromSuperview();
    }
}

TEST_F(MultiColumnTable, ATableWhoseSourceHasGoneIsEmpty) {
    make();
    source.reset();
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(table->builtRows().empty());
    EXPECT_FALSE(table->topLeftCell());
    EXPECT_EQ(table->contentSize(), (gfx::Size{0, 0}));
}
