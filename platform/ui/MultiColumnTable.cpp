/*
 * Shows a scrolling table whose column headers and row headers stay pinned to the edges. A reload
 * asks the data source for all sizes and turns them into running offsets for columns, sections and
 * rows; the layout pass then makes cells just for the rows in view and lets go of those that left
 * it. Hit testing and the rect methods read the same offsets, in content coordinates, so these
 * must be rebuilt whenever the source's shape changes. Touches become row taps or a column drag
 * along the header row.
 */
#include "platform/ui/MultiColumnTable.h"

#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Makes a size from the data source fit to be summed: NaN, infinite, zero and negative values
// become 0, and large ones stop at 1e7, so -5 gives 0.
float size(float v) {
    return std::isfinite(v) && v > 0 ? std::min(v, 1e7f) : 0.0f;
}

// A negative count becomes 0, which matters because row counts are later cast to an unsigned size
// for reserve.
int count(int n) {
    return std::max(n, 0);
}

// How far a touch may stray from where it began and still count as a tap on a row.
constexpr float kTapSlop = 10;

} // namespace

MultiColumnTableView::MultiColumnTableView(const gfx::Rect& frame) : ScrollView(frame) {}

void MultiColumnTableView::setDataSource(const std::weak_ptr<MultiColumnTableViewDataSource>& source) {
    dataSource_ = source;
    reloadData();
}

void MultiColumnTableView::setSectionHeaderEnabled(bool enabled) {
    if (sectionHeaders_ == enabled) return;
    sectionHeaders_ = enabled;
    reloadData();
}

// The offsets are rebuilt at once, so rects and row counts are current on return; the cells follow
// in the next layout pass.
void MultiColumnTableView::reloadData() {
    dropRows();
    rebuild();
    setNeedsLayout();
}

void MultiColumnTableView::dropRows() {
    std::vector<base::Strong<View>> gone;
    for (auto& [ip, row] : rows_) {
        if (row.rowHeader) gone.push_back(row.rowHeader);
        for (auto& c : row.cells)
            if (c) gone.push_back(c);
    }
    // The map is emptied before the views are taken out, so nothing that runs during their removal
    // finds rows on their way out.
    rows_.clear();
    View::removeFromSuperviews(gone);
}

void MultiColumnTableView::rebuild() {
    std::vector<base::Strong<View>> gone = columnHeaders_;
    if (topLeft_) gone.push_back(topLeft_);
    for (auto& s : sections_)
        if (s.header) gone.push_back(s.header);
    View::removeFromSuperviews(gone);
    columnHeaders_.clear();
    topLeft_.reset();
    sections_.clear();
    columnLefts_.clear();
    columnWidths_.clear();
    headerHeight_ = 0;
    rowHeaderWidth_ = 0;
    // A press or drag in progress holds indexes into the old shape, so it is abandoned.
    pressed_.reset();
    draggedHeader_.reset();

    auto ds = dataSource();
    if (!ds) {
        setContentSize({0, 0});
        return;
    }
    // The data source's answers are held while it fills the table.
    headerHeight_ = size(ds->heightOfColumnHeaders(*this));
    rowHeaderWidth_ = size(ds->widthOfRowHeaderColumn(*this));
    const int columns = count(ds->numberOfColumns(*this));
    // Columns start to the right of the row header column. With a row header width of 80 and
    // columns of 100 and 120, the lefts are 80 and 180 and the content is 300 wide.
    float x = rowHeaderWidth_;
    for (int c = 0; c < columns; ++c) {
        const float w = size(ds->widthOfColumn(*this, c));
        columnLefts_.push_back(x);
        columnWidths_.push_back(w);
        x += w;
    }
    // Sections stack below the column headers. With a header height of 30, a section strip of 20
    // and two rows of 40, the section's top is 30, its rows start at 50 and 90, and its bottom is
    // 130.
    float y = headerHeight_;
    const int sections = count(ds->numberOfSections(*this));
    for (int si = 0; si < sections; ++si) {
        Section s;
        s.top = y;
        if (sectionHeaders_) {
            s.header = ds->sectionHeaderCell(*this, si);
            if (s.header) {
                ds->setContentForSectionHeaderCell(*this, *s.header, si);
                // The strip's height is read from the cell itself, after its content is set, as
                // setting it may change the frame.
                s.headerHeight = size(s.header->frame().size.height);
            }
        }
        y += s.headerHeight;
        const int rows = count(ds->numberOfRowsInSection(*this, si));
        s.rowTops.reserve(std::size_t(rows));
        s.rowHeights.reserve(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const float h = size(ds->heightOfRow(*this, {si, r}));
            s.rowTops.push_back(y);
            s.rowHeights.push_back(h);
            y += h;
        }
        s.bottom = y;
        sections_.push_back(std::move(s));
    }
    setContentSize({x, y});

    topLeft_ = ds->topLeftHeaderCell(*this);
    // A missing header is stored as null, so that positions in the list still match column
    // numbers. The views join the table in layoutSubviews.
    for (int c = 0; c < columns; ++c) columnHeaders_.push_back(ds->headerCellForColumn(*this, c));
    shapeValid_ = true;
}

int MultiColumnTableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return 0;
    return int(sections_[std::size_t(section)].rowTops.size());
}

// The section is checked first; a row is valid only against the shape taken at the last rebuild.
bool MultiColumnTableView::validRow(const IndexPath& row) const {
    return row.section >= 0 && row.section < int(sections_.size()) && row.row >= 0 &&
           row.row < numberOfRowsInSection(row.section);
}

// Spans the row header column and all the columns, starting from x 0; an invalid row gives an
// empty rect.
gfx::Rect MultiColumnTableView::rectForRow(const IndexPath& row) const {
    if (!validRow(row)) return {};
    const auto& s = sections_[std::size_t(row.section)];
    const float left = rowHeaderWidth_;
    float width = 0;
    for (float w : columnWidths_) width += w;
    return {0, s.rowTops[std::size_t(row.row)], left + width, s.rowHeights[std::size_t(row.row)]};
}

gfx::Rect MultiColumnTableView::rectForCell(const IndexPath& row, int column) const {
    if (!validRow(row) || column < 0 || column >= numberOfColumns()) return {};
    const auto& s = sections_[std::size_t(row.section)];
    const auto c = std::size_t(column);
    return {columnLefts_[c], s.rowTops[std::size_t(row.row)], columnWidths_[c], s.rowHeights[std::size_t(row.row)]};
}

gfx::Rect MultiColumnTableView::rectForColumnHeader(int column) const {
    if (column < 0 || column >= numberOfColumns()) return {};
    const auto c = std::size_t(column);
    // The y follows the scroll offset, which pins the header to the top, while the x stays in
    // content coordinates and so scrolls with the column.
    return {columnLefts_[c], contentOffset().y, columnWidths_[c], headerHeight_};
}

std::optional<IndexPath> MultiColumnTableView::rowAtPoint(gfx::Point p) const {
    // Rows that have scrolled beneath the pinned column headers cannot be hit there.
    if (p.y < contentOffset().y + headerHeight_) return std::nullopt;
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        const auto& s = sections_[si];
        if (p.y < s.top || p.y >= s.bottom) continue;
        // Finds the first row starting after the point; the row before it holds the point. With
        // rows at 50 and 90, a y of 95 gives the second row, while a y of 40 comes before both.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), p.y);
        if (it == s.rowTops.begin()) return std::nullopt;   // on the section's header strip
        const auto r = std::size_t(it - s.rowTops.begin() - 1);
        if (p.y >= s.rowTops[r] + s.rowHeights[r]) return std::nullopt;
        return IndexPath{int(si), int(r)};
    }
    return std::nullopt;
}

std::optional<int> MultiColumnTableView::columnAtPoint(gfx::Point p) const {
    // The pinned row header column hides the columns scrolled beneath it, so a point there belongs
    // to none of them.
    if (p.x < contentOffset().x + rowHeaderWidth_) return std::nullopt;
    for (std::size_t c = 0; c < columnLefts_.size(); ++c)
        if (p.x >= columnLefts_[c] && p.x < columnLefts_[c] + columnWidths_[c]) return int(c);
    return std::nullopt;
}

// Answers null for a row that has no views at the moment, as well as for a cell the source did not
// supply.
base::Strong<View> MultiColumnTableView::cellAt(const IndexPath& row, int column) const {
    auto it = rows_.find(row);
    if (it == rows_.end() || column < 0 || column >= int(it->second.cells.size())) return nullptr;
    return it->second.cells[std::size_t(column)];
}

base::Strong<View> MultiColumnTableView::rowHeaderCellAt(const IndexPath& row) const {
    auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : it->second.rowHeader;
}

base::Strong<View> MultiColumnTableView::columnHeaderAt(int column) const {
    if (column < 0 || column >= int(columnHeaders_.size())) return nullptr;
    return columnHeaders_[std::size_t(column)];
}

base::Strong<View> MultiColumnTableView::sectionHeaderAt(int section) const {
    if (section < 0 || section >= int(sections_.size())) return nullptr;
    return sections_[std::size_t(section)].header;
}

std::vector<IndexPath> MultiColumnTableView::builtRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, row] : rows_) out.push_back(ip);
    return out;
}

void MultiColumnTableView::boundsSizeDidChange(gfx::Size oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    setNeedsLayout();
}

void MultiColumnTableView::buildVisibleRows() {
    const gfx::Rect b = bounds();
    // The visible band begins below the pinned headers, so a row wholly covered by them gets no
    // views.
    const float top = b.origin.y + headerHeight_;
    const float bottom = b.origin.y + b.size.height;
    auto inView = [&](const IndexPath& ip) {
        const gfx::Rect r = rectForRow(ip);
        // Touching the edge is not enough: with the band starting at 130, a row from 90 to 130 is
        // out. Rows of zero height are never built.
        return validRow(ip) && r.maxY() > top && r.minY() < bottom && r.size.height > 0;
    };
    // Rows that left the view are let go.
    std::vector<base::Strong<View>> gone;
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (inView(it->first)) {
            ++it;
            continue;
        }
        if (it->second.rowHeader) gone.push_back(it->second.rowHeader);
        for (auto& c : it->second.cells)
            if (c) gone.push_back(c);
        it = rows_.erase(it);
    }
    View::removeFromSuperviews(gone);

    auto ds = dataSource();
    // Old rows are let go even without a source, but new ones need a source and some height left
    // below the headers.
    if (!ds || !(bottom > top)) return;
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        const auto& s = sections_[si];
        if (s.bottom <= top || s.top >= bottom) continue;
        // The first row ending below the top of the view.
        std::size_t r = std::size_t(std::upper_bound(s.rowTops.begin(), s.rowTops.end(), top) - s.rowTops.begin());
        // The search gives the first row starting below the top, and the one before it may still
        // reach into view: rows at 50, 90 and 130 with a top of 100 give index 2, stepped back to
        // 1.
        if (r > 0) --r;
        for (; r < s.rowTops.size() && s.rowTops[r] < bottom; ++r) {
            const IndexPath ip{int(si), int(r)};
            // A row already built keeps its views; its cells sit in content coordinates and need
            // no new frame when the table scrolls.
            if (!inView(ip) || rows_.count(ip)) continue;
            Row row;
            for (int c = 0; c < numberOfColumns(); ++c) {
                auto cell = ds->cellForRow(*this, ip, c);
                if (cell) {
                    ds->setContentForCell(*this, *cell, ip, c);
                    cell->setFrame(rectForCell(ip, c));
                    addSubview(cell);
                }
                // Null cells are kept too, so that cellAt can look up by column number.
                row.cells.push_back(cell);
            }
            row.rowHeader = ds->rowHeaderCell(*this, ip);
            if (row.rowHeader) {
                ds->setContentForRowHeaderCell(*this, *row.rowHeader, ip);
                addSubview(row.rowHeader);
            }
            rows_.emplace(ip, std::move(row));
        }
    }
}

void MultiColumnTableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (!shapeValid_) rebuild();
    auto keep = dataSource();
    buildVisibleRows();

    // The row headers stay at the left, the section strips span the row
    // header column, and the header row stays at the top, above the rest.
    const gfx::Point offset = contentOffset();
    for (auto& [ip, row] : rows_) {
        if (!row.rowHeader) continue;
        // The source gives the row header its own height, which may differ from the row's. Without
        // a source it shrinks to nothing.
        const float h = keep ? size(keep->heightOfRowHeaderCell(*this, ip)) : 0.0f;
        row.rowHeader->setFrame({offset.x, rectForRow(ip).origin.y, rowHeaderWidth_, h});
        // Cells built in this pass were added on top, so the pinned views are raised again on each
        // layout. The later a group is raised, the higher it lies: row headers, section strips,
        // column headers, then the corner.
        bringSubviewToFront(row.rowHeader.get());
    }
    for (auto& s : sections_) {
        if (!s.header) continue;
        s.header->setFrame({offset.x, s.top, rowHeaderWidth_, s.headerHeight});
        // Headers made by a rebuild are first added here; later passes only move and raise them.
        if (s.header->superview() != this) addSubview(s.header);
        bringSubviewToFront(s.header.get());
    }
    for (std::size_t c = 0; c < columnHeaders_.size(); ++c) {
        auto& h = columnHeaders_[c];
        if (!h) continue;
        h->setFrame(rectForColumnHeader(int(c)));
        if (h->superview() != this) addSubview(h);
        bringSubviewToFront(h.get());
    }
    if (topLeft_) {
        topLeft_->setFrame({offset.x, offset.y, rowHeaderWidth_, headerHeight_});
        if (topLeft_->superview() != this) addSubview(topLeft_);
        bringSubviewToFront(topLeft_.get());
    }
}

void MultiColumnTableView::touchesBegan(const TouchSet& touches, const Event*) {
    pressed_.reset();
    draggedHeader_.reset();
    if (touches.empty()) return;
    const gfx::Point p = touches.front()->location(this);
    pressPoint_ = p;
    // A touch on the header row can only start a column drag, never a row press. In the corner
    // above the row headers it starts neither.
    if (p.y < contentOffset().y + headerHeight_) {
        draggedHeader_ = columnAtPoint(p);
        return;
    }
    pressed_ = rowAtPoint(p);
}

void MultiColumnTableView::touchesMoved(const TouchSet& touches, const Event*) {
    if (!pressed_ || touches.empty()) return;
    const gfx::Point p = touches.front()->location(this);
    // Once the touch has strayed too far the press is gone for good, even if the finger returns. A
    // column drag is not limited this way.
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > kTapSlop) pressed_.reset();
}

void MultiColumnTableView::touchesEnded(const TouchSet& touches, const Event*) {
    if (touches.empty()) return;
    const gfx::Point p = touches.front()->location(this);
    auto ds = dataSource();
    // The table and its source stay alive through the callbacks, which may
    // let go of either.
    auto keep = weak_from_this().lock();
    if (draggedHeader_) {
        const int from = *draggedHeader_;
        // Cleared before the source is called, since that call may come back into the table.
        draggedHeader_.reset();
        std::optional<int> to;
        // A drop counts only within the header row; anywhere else the target stays empty and
        // nothing is swapped.
        if (p.y >= contentOffset().y && p.y < contentOffset().y + headerHeight_) to = columnAtPoint(p);
        // The source does the swap in its own data, and the table reloads only when it answers
        // that it did.
        if (ds && to && *to != from && ds->swapColumns(*this, from, *to)) reloadData();
        return;
    }
    if (!pressed_) return;
    // Copied out and cleared first, so the callbacks below may reload the table without disturbing
    // the row they were given.
    const IndexPath row = *pressed_;
    pressed_.reset();
    if (!ds || !validRow(row)) return;
    if (touches.front()->tapCount >= 2) {
        // The column is -1 when the tap is on no column, such as on the row header.
        ds->didDoubleTapRow(*this, row, columnAtPoint(p).value_or(-1));
        return;
    }
    ds->didSelectRow(*this, row);
}

// A cancelled touch drops the press or drag without telling the source.
void MultiColumnTableView::touchesCancelled(const TouchSet&, const Event*) {
    pressed_.reset();
    draggedHeader_.reset();
}

} // namespace ui
