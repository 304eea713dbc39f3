/*
 * Hangs a table panel under a button and serves as that table's data source. showDropDown builds
 * both at height 0 and animates them open; the table then calls back for counts, sizes and views.
 * Cells and row headers are made empty by one method and filled by a separate setContent method,
 * with the row texts read from list. A pick goes through didSelectRow, which stores the index,
 * starts the closing and then tells the delegate.
 */
#include "components/exercise/PakoDropDown.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdio>

namespace {

// The row header and the three columns take 50 + 167 + 50 + 50 = 317 of the panel's 320 points, so
// widening one of them soon needs a larger kWidth.
constexpr float kTopicWidth = 167;
constexpr float kNarrowWidth = 50;
constexpr float kHeaderHeight = 30;
constexpr float kRowHeaderWidth = 50;
constexpr float kCellSide = 40;
constexpr int kColumns = 3;

const char* const kColumnTitles[kColumns] = {"问题", "结果", "分数"};

// Makes a centred label 50 points wide; a caller with a wider column has to set the frame
// afterwards, as headerCellForColumn does for column 0.
base::Strong<ui::Label> headerLabel(const std::string& text) {
    auto label = ui::Label::create({0, 0, kRowHeaderWidth, kHeaderHeight});
    label->setText(text);
    label->setTextAlignment(gfx::TextAlignment::Center);
    return label;
}

} // namespace

PakoDropDown::PakoDropDown() = default;

PakoDropDown::~PakoDropDown() = default;

// Centres the panel on the button by moving it left by half the difference in width. A button at x
// 400, y 50, 100 wide and 40 high gives x = 400 − 110 = 290 and y = 90, so both have their middle
// at 450.
gfx::Rect PakoDropDown::frameUnder(const ui::Button& button, float height) {
    const gfx::Rect b = button.frame();
    return {b.origin.x - (kWidth - b.size.width) / 2, b.origin.y + b.size.height, kWidth, height};
}

base::Strong<PakoDropDown> PakoDropDown::showDropDown(const base::Strong<ui::Button>& button, float height,
                                                      const std::vector<std::string>& items) {
    auto panel = base::make<PakoDropDown>();
    // Without a button the caller still gets a panel, but one with no table and no superview.
    if (!button) return panel;
    panel->btnSender = button;
    panel->setFrame(frameUnder(*button, 0));
    panel->list = items;
    const auto& layer = panel->layer();
    // The shadow falls outside the panel's bounds, so clipping to them would cut it off.
    panel->setClipsToBounds(false);
    layer->setShadowOffset({-5, 5});
    layer->setShadowRadius(5);
    layer->setShadowOpacity(0.5f);

    panel->table = ui::MultiColumnTableView::create({0, 0, kWidth, 0});
    panel->table->setSectionHeaderEnabled(false);
    // The panel owns the table, so the table gets a weak reference back; a strong one would let
    // the two keep each other alive.
    panel->table->setDataSource(panel->weakSelf<PakoDropDown>());
    panel->table->setBackgroundColor(gfx::Color::white());

    const gfx::Rect open = frameUnder(*button, height);
    PakoDropDown* p = panel.get();
    // The block uses p->table without a check, so the table has to be made before this call.
    ui::View::animate(kDuration, [p, open, height]() {
        p->setFrame(open);
        p->table->setFrame({0, 0, kWidth, height});
    });
    if (auto* parent = button->superview()) parent->addSubview(panel);
    panel->addSubview(panel->table);
    return panel;
}

// The closed frame is worked out from the button before the animation, while the block holds the
// panel weakly and does nothing if it has gone by then.
void PakoDropDown::hideDropDown(ui::Button& button) {
    const gfx::Rect closed = frameUnder(button, 0);
    auto self = weakSelf<PakoDropDown>();
    ui::View::animate(kDuration, [self, closed]() {
        auto me = self.lock();
        if (!me) return;
        me->setFrame(closed);
        if (me->table) me->table->setFrame({0, 0, kWidth, 0});
    });
}

// Locking keeps the delegate alive during the call; if it has gone or was not set, the pick goes
// unreported.
void PakoDropDown::myDelegate() {
    if (auto d = delegate.lock()) d->pakoDropDownDelegateMethod(*this);
}

int PakoDropDown::numberOfSections(ui::MultiColumnTableView&) {
    return 1;
}

int PakoDropDown::numberOfRowsInSection(ui::MultiColumnTableView&, int) {
    return int(list.size());
}

int PakoDropDown::numberOfColumns(ui::MultiColumnTableView&) {
    return kColumns;
}

float PakoDropDown::widthOfColumn(ui::MultiColumnTableView&, int column) {
    return column == 0 ? kTopicWidth : kNarrowWidth;
}

float PakoDropDown::heightOfRow(ui::MultiColumnTableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// Gives an empty label that wraps over as many lines as it needs; its text and its column's width
// are set in setContentForCell.
base::Strong<ui::View> PakoDropDown::cellForRow(ui::MultiColumnTableView&, const ui::IndexPath&, int) {
    auto label = ui::Label::create({0, 0, kCellSide, kCellSide});
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    return label;
}

void PakoDropDown::setContentForCell(ui::MultiColumnTableView& t, ui::View& cell, const ui::IndexPath& row,
                                     int column) {
    auto* label = dynamic_cast<ui::Label*>(&cell);
    if (!label) return;
    // A row outside list leaves the label's text as it was.
    if (row.row >= 0 && std::size_t(row.row) < list.size()) label->setText(list[std::size_t(row.row)]);
    gfx::Rect f = label->frame();
    // The cell was made 40 points wide whatever its column, so the width is put right here: 167
    // for column 0, 50 for the others.
    f.size.width = widthOfColumn(t, column);
    label->setFrame(f);
}

base::Strong<ui::View> PakoDropDown::headerCellForColumn(ui::MultiColumnTableView&, int column) {
    // The check has to come before the title lookup, which would otherwise read outside
    // kColumnTitles.
    if (column < 0 || column >= kColumns) return nullptr;
    auto label = headerLabel(kColumnTitles[column]);
    label->setUserInteractionEnabled(true);
    if (column == 0) label->setFrame({0, 0, kTopicWidth, kHeaderHeight});
    return label;
}

float PakoDropDown::heightOfColumnHeaders(ui::MultiColumnTableView&) {
    return kHeaderHeight;
}

base::Strong<ui::View> PakoDropDown::topLeftHeaderCell(ui::MultiColumnTableView&) {
    return headerLabel("编号");
}

float PakoDropDown::widthOfRowHeaderColumn(ui::MultiColumnTableView&) {
    return kRowHeaderWidth;
}

base::Strong<ui::View> PakoDropDown::rowHeaderCell(ui::MultiColumnTableView&, const ui::IndexPath&) {
    return ui::Label::create({0, 0, kRowHeaderWidth, kHeaderHeight});
}

void PakoDropDown::setContentForRowHeaderCell(ui::MultiColumnTableView&, ui::View& cell, const ui::IndexPath& row) {
    auto* label = dynamic_cast<ui::Label*>(&cell);
    if (!label) return;
    char text[16];
    // Rows count from 0 but are shown from 1, so row 0 reads "1". The longest int takes 11
    // characters and a terminator, which fits the 16 bytes.
    std::snprintf(text, sizeof text, "%d", row.row + 1);
    label->setText(text);
    label->setTextAlignment(gfx::TextAlignment::Center);
}

float PakoDropDown::heightOfRowHeaderCell(ui::MultiColumnTableView&, const ui::IndexPath&) {
    return kHeaderHeight;
}

base::Strong<ui::View> PakoDropDown::sectionHeaderCell(ui::MultiColumnTableView&, int) {
    auto label = ui::Label::create({0, 0, kRowHeaderWidth, kHeaderHeight});
    label->setBackgroundColor(gfx::Color::orange());
    return label;
}

void PakoDropDown::setContentForSectionHeaderCell(ui::MultiColumnTableView&, ui::View& cell, int section) {
    auto* label = dynamic_cast<ui::Label*>(&cell);
    if (!label) return;
    char text[32];
    std::snprintf(text, sizeof text, "Section %d", section);
    label->setText(text);
}

// Titles and widths are looked up by fixed column number and no column order is kept here;
// allowing swaps would need one.
bool PakoDropDown::swapColumns(ui::MultiColumnTableView&, int, int) {
    return false;
}

void PakoDropDown::didDoubleTapRow(ui::MultiColumnTableView&, const ui::IndexPath&, int) {}

void PakoDropDown::didSelectRow(ui::MultiColumnTableView&, const ui::IndexPath& row) {
    // Stored before the delegate is called, because the delegate is handed just the panel and has
    // to read the picked row from it. If the button has gone, the panel is not closed but the pick
    // is still reported.
    currentSelectIndex = row.row;
    if (auto sender = btnSender.lock()) hideDropDown(*sender);
    myDelegate();
}

void PakoDropDown::teardown() {
    // The table leaves the view tree and is released before the base class tears down;
    // hideDropDown's block therefore checks table before using it.
    if (table) table->removeFromSuperview();
    table.reset();
    ui::View::teardown();
}
