// Table views: cells fetched in the layout pass, reused through the pool,
// selection by touch and by code, and row changes checked against the
// data source.
#include "UiFixture.h"

#include "platform/base/Trace.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touches.h"

namespace table_view_test {

using namespace uitest;

namespace {

// Serves as data source and delegate at once. Each entry of rows is one section and holds its row
// count, so a test changes the table by assigning rows and then telling the table. The counters
// and lists record what the table asked for.
struct Source : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<int> rows{100};
    int made = 0, reused = 0;
    std::vector<std::string> fetched;
    std::vector<ui::IndexPath> selected;
    // When set, row 0 of every section gets this height; the other rows return nullopt and keep
    // the table's default of 44.
    std::optional<float> tallRow;
    int numberOfSectionsInTableView(ui::TableView*) override { return int(rows.size()); }
    int numberOfRowsInSection(ui::TableView*, int s) override { return rows[std::size_t(s)]; }
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* t, const ui::IndexPath& ip) override {
        // An empty result means the pool holds no "row" cell, so made counts new cells and reused
        // counts pooled ones.
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        if (cell) ++reused;
        else {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "row");
            ++made;
        }
        // A reused cell still carries its former row's text, so the label is set on both paths.
        cell->textLabel()->setText(std::to_string(ip.section) + ":" + std::to_string(ip.row));
        fetched.push_back(cell->textLabel()->text());
        return cell;
    }
    std::optional<float> heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) override {
        if (tallRow && ip.row == 0) return *tallRow;
        return std::nullopt;
    }
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) override { selected.push_back(ip); }
};

} // namespace

// The table is 440 high and default rows are 44, so exactly ten rows fit while the offset is a
// multiple of 44.
class Table : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        table = ui::TableView::create({0, 0, 320, 440});
        source = std::make_shared<Source>();
        table->setDataSource(source);
        table->setTableDelegate(source);
        content().addSubview(table);
    }
    base::Strong<ui::TableView> table;
    std::shared_ptr<Source> source;
};

TEST_F(Table, CellsAreFetchedInTheLayoutPassAndReused) {
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 100);   // counts at once
    EXPECT_TRUE(source->fetched.empty());              // cells in the layout pass
    EXPECT_EQ(table->contentSize(), (gfx::Size{320, 4400}));
    loop().runUntilIdle();
    EXPECT_EQ(source->made, 10);
    EXPECT_EQ(source->fetched.front(), "0:0");
    EXPECT_EQ(source->fetched.back(), "0:9");          // top to bottom
    auto cell = table->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame(), (gfx::Rect{0, 132, 320, 44}));

    // Scrolling one page down: the ten cells that left are reused.
    source->fetched.clear();
    // 440 is ten rows, so rows 10 to 19 replace 0 to 9 with no overlap. The old cells have to
    // reach the pool before the new rows are fetched, or made would rise above 10.
    table->setContentOffset({0, 440});
    table->layoutIfNeeded();
    EXPECT_EQ(source->made, 10);
    EXPECT_EQ(source->reused, 10);
    EXPECT_EQ(source->fetched.front(), "0:10");
    EXPECT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(table->pooledCellCount("row"), 0u);

    // Half a row down: one more row shows, the pool gives nothing, a cell
    // is made.
    table->setContentOffset({0, 462});
    // The view now spans 462 to 902: row 10 is still half visible and frees no cell, while row 20,
    // starting at 880, needs one.
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 11u);
    EXPECT_EQ(source->made, 11);

    // A reload sends every visible cell to the pool and fetches again.
    source->rows = {3};
    // Eleven cells go to the pool and three come back out for the new rows, which leaves eight and
    // makes none.
    table->reloadData();
    table->setContentOffset({0, 0});
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 3u);
    EXPECT_EQ(table->pooledCellCount("row"), 8u);
    EXPECT_EQ(source->made, 11);
}

namespace {
struct Cell : ui::TableViewCell {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using ui::TableViewCell::TableViewCell;

public:
    int prepared = 0;
    void prepareForReuse() override {
        ++prepared;
        // The base class does its own preparation too, so the override adds the count without
        // replacing it.
        ui::TableViewCell::prepareForReuse();
    }
};
} // namespace

TEST_F(Table, PooledCellsArePreparedForReuse) {
    auto c = base::make<Cell>(ui::TableViewCellStyle::Subtitle, "x");
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("x"), nullptr);
    // Put it in the pool through a layout that no longer shows it.
    struct One : ui::TableViewDataSource {
        base::Strong<ui::TableViewCell> cell;
        int n = 1;
        int numberOfRowsInSection(ui::TableView*, int) override { return n; }
        base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
            return cell;
        }
    };
    auto one = std::make_shared<One>();
    one->cell = c;
    table->setDataSource(one);
    // No reloadData is called first: setting the data source is enough for this layout to fetch
    // the cell.
    table->layoutIfNeeded();
    c->setSelected(true);
    one->n = 0;
    table->reloadData();
    // No layout runs between the reload and this call, so the reload itself has to pool the cell.
    auto back = table->dequeueReusableCellWithIdentifier("x");
    EXPECT_EQ(back, c);
    EXPECT_EQ(c->prepared, 1);
    EXPECT_FALSE(c->isSelected());
    // Dequeuing takes the cell out of the pool, so one cell can't be handed to two rows.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("x"), nullptr);
}

TEST_F(Table, TouchSelectsARowAndADragDoesNot) {
    loop().runUntilIdle();
    // 100 / 44 is 2.27, and row 2 covers 88 to 132.
    ui::Touches::down(1, {100, 100});   // row 2
    loop().advance(0);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isHighlighted());
    ui::Touches::up(1);
    loop().advance(0);
    ASSERT_EQ(source->selected.size(), 1u);
    EXPECT_EQ(source->selected[0], (ui::IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isHighlighted());

    // A drag scrolls and takes the highlight away without selecting.
    ui::Touches::drag({100, 300}, {100, 100}, 0.3, 10);
    loop().advance(1.0);
    EXPECT_EQ(source->selected.size(), 1u);
    EXPECT_GT(table->contentOffset().y, 100);
    for (auto& c : table->visibleCells()) EXPECT_FALSE(c->isHighlighted());

    // By code: selects and scrolls, without the delegate.
    table->selectRowAtIndexPath({0, 50}, false, ui::TableViewScrollPosition::Top);
    // Row 50 starts at 50 * 44 = 2200.
    EXPECT_EQ(table->contentOffset().y, 2200);
    // The cell for row 50 exists only after a layout at the new offset; without it the next line
    // would have no cell to ask.
    table->layoutIfNeeded();
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 50})->isSelected());
    EXPECT_EQ(source->selected.size(), 1u);
    table->deselectRowAtIndexPath({0, 50}, false);
    // Row 2 was selected by the touch earlier, so an empty result also shows that selecting row 50
    // replaced it.
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(Table, RowChangesMustMatchTheDataSource) {
    source->rows = {5, 2};
    source->tallRow = 100;
    table->reloadData();
    table->layoutIfNeeded();
    // Section 0 is 100 + 4 * 44 = 276 high, and section 1 starts right below it with its own tall
    // row 0.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (gfx::Rect{0, 276, 320, 100}));
    table->selectRowAtIndexPath({0, 3}, false, ui::TableViewScrollPosition::None);

    // The source changes before the table is told, because the table checks its old count plus the
    // insertions, 5 + 1, against what the source now reports.
    source->rows = {6, 2};
    table->insertRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
    // The insertion at row 1 is above the selected row 3, so the selection moves to 4 with its
    // row.
    EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 4}));
    // Read at the start of the fade, before time advances. A missing value counts as 1 and fails
    // the check.
    EXPECT_LT(table->cellForRowAtIndexPath({0, 1})->layer()->presentationValue("opacity", loop().now())->number().value_or(1), 1);
    loop().advance(0.5);

    // A count that does not match reloads and traces.
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    source->rows = {9, 2};
    // Six rows less one is 5, but the source says 9, so the table takes the source's count.
    table->deleteRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Fade);
    // The sink refers to the local traces, so it is removed before that goes out of scope.
    base::setTraceSink({});
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("do not match"), std::string::npos);
    source->rows = {8, 2};
    // Row 8 is the last of the nine old rows and doesn't exist among the eight new ones: deleted
    // paths use the numbering from before the change.
    table->deleteRowsAtIndexPaths({{0, 8}}, ui::TableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfRowsInSection(0), 8);
}

} // namespace table_view_test
