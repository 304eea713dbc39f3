/*
 * Shows rows from a data source, keeping cells in place just for rows that cross the bounds.
 * rebuildGeometry asks the data source for counts and heights and stores each section's positions
 * in sections_; layoutSubviews then pools the cells that left the bounds and fetches cells for
 * rows that came in. geometryValid_ marks the stored positions as stale, so that the next layout,
 * selection, scroll or edit rebuilds them first. The data source must already hold the new rows
 * when an insertion or deletion is reported. A touch marks a row as pressed, and its release
 * selects that row.
 */
#include "platform/ui/TableView.h"

#include "platform/base/Trace.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

TableView::TableView(const gfx::Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    alwaysBounceVertical = true;
    setBackgroundColor(style == TableViewStyle::Grouped ? gfx::Color::fromWhite(0.94f) : gfx::Color::white());
}

void TableView::setDataSource(const std::weak_ptr<TableViewDataSource>& ds) {
    dataSource_ = ds;
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setTableDelegate(const std::weak_ptr<TableViewDelegate>& d) {
    tableDelegate_ = d;
    setDelegate(d);
    geometryValid_ = false;
    setNeedsLayout();
}

int TableView::numberOfRowsInSection(int section) const {
    // Answers from the stored geometry, not the data source, so it gives the count as of the last
    // rebuild; countsMatch relies on that old count.
    if (section < 0 || section >= int(sections_.size())) return 0;
    return int(sections_[std::size_t(section)].rowHeights.size());
}

bool TableView::valid(const IndexPath& ip) const {
    return ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
           ip.row < int(sections_[std::size_t(ip.section)].rowHeights.size());
}

void TableView::rebuildGeometry() {
    // Set before the data source is asked, so that a callback which comes back into this table
    // does not start another rebuild, and one which marks the geometry stale is not overruled at
    // the end.
    geometryValid_ = true;
    for (auto& s : sections_) {
        if (s.header) s.header->removeFromSuperview();
        if (s.footer) s.footer->removeFromSuperview();
    }
    sections_.clear();
    auto ds = dataSource();
    float y = 0;
    if (ds) {
        int n = std::max(0, ds->numberOfSectionsInTableView(this));
        for (int si = 0; si < n; ++si) {
            Section s;
            // A table of one grouped section with a 30-point header, two 44-point rows and no
            // footer has the section's top at 10, rows at 40 and 84 and its bottom at 128; the
            // closing gap makes the content 138 high.
            if (style_ == TableViewStyle::Grouped) y += 10;
            s.top = y;
            s.header = ds->viewForHeaderInSection(this, si);
            auto hh = ds->heightForHeaderInSection(this, si);
            // A height from the data source wins over the view's own; negative and non-finite
            // heights become 0, so positions do not run backwards.
            s.headerHeight = hh ? std::max(0.0f, *hh) : (s.header ? s.header->frame().size.height : 0);
            if (!std::isfinite(s.headerHeight)) s.headerHeight = 0;
            y += s.headerHeight;
            int rows = std::max(0, ds->numberOfRowsInSection(this, si));
            for (int r = 0; r < rows; ++r) {
                auto h = ds->heightForRowAtIndexPath(this, {si, r});
                float rh = h ? *h : rowHeight;
                if (!std::isfinite(rh) || rh < 0) rh = 0;
                s.rowTops.push_back(y);
                s.rowHeights.push_back(rh);
                y += rh;
            }
            s.footer = ds->viewForFooterInSection(this, si);
            auto fh = ds->heightForFooterInSection(this, si);
            s.footerHeight = fh ? std::max(0.0f, *fh) : (s.footer ? s.footer->frame().size.height : 0);
            if (!std::isfinite(s.footerHeight)) s.footerHeight = 0;
            y += s.footerHeight;
            s.bottom = y;
            sections_.push_back(std::move(s));
        }
        if (style_ == TableViewStyle::Grouped && n > 0) y += 10;
    }
    setContentSize({bounds().size.width, y});
    // The selection is an index path, so it survives a rebuild as long as a row with that index
    // still exists.
    if (selected_ && !valid(*selected_)) selected_.reset();
}

void TableView::enqueue(const base::Strong<TableViewCell>& cell) {
    cell->removeFromSuperview();
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleAll() {
    // Taken out of visible_ first, so lookups find no cell that is on its way to the pool. The
    // clear is needed because a moved-from map has unspecified contents.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) enqueue(cell);
}

void TableView::reloadData() {
    recycleAll();
    rebuildGeometry();
    setNeedsLayout();
}

base::Strong<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::size_t TableView::pooledCellCount(const std::string& identifier) const {
    auto it = pool_.find(identifier);
    return it == pool_.end() ? 0 : it->second.size();
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    if (!valid(ip)) return {};
    auto& s = sections_[std::size_t(ip.section)];
    float inset = sideInset();
    return {inset, s.rowTops[std::size_t(ip.row)], bounds().size.width - 2 * inset,
            s.rowHeights[std::size_t(ip.row)]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point p) const {
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        auto& s = sections_[si];
        // Only y is compared, and a shared edge belongs to the lower row: with rows at 40 and 84,
        // y = 84 gives the second. Headers, footers and gaps give no row.
        for (std::size_t r = 0; r < s.rowTops.size(); ++r)
            if (p.y >= s.rowTops[r] && p.y < s.rowTops[r] + s.rowHeights[r]) return IndexPath{int(si), int(r)};
    }
    return std::nullopt;
}

base::Strong<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<base::Strong<TableViewCell>> TableView::visibleCells() const {
    std::vector<base::Strong<TableViewCell>> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

void TableView::boundsSizeDidChange(gfx::Size oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().size.width) {
        // Row heights are not asked for again on a new width, so the content height stays and the
        // placed cells just take the new width.
        setContentSize({bounds().size.width, contentSize().height});
        for (auto& [ip, c] : visible_) c->setFrame(rectForRowAtIndexPath(ip));
    }
    setNeedsLayout();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (!geometryValid_) {
        recycleAll();
        rebuildGeometry();
    }
    auto ds = dataSource();
    gfx::Rect b = bounds();
    float top = b.origin.y, bottom = b.origin.y + b.size.height;
    // Cells that left the view go to the pool.
    std::vector<IndexPath> gone;
    // The paths are collected first because erasing from the map inside this loop would invalidate
    // its iterator. A row that merely touches an edge of the bounds counts as gone.
    for (auto& [ip, c] : visible_) {
        gfx::Rect r = rectForRowAtIndexPath(ip);
        if (!valid(ip) || r.maxY() <= top || r.minY() >= bottom) gone.push_back(ip);
    }
    for (auto& ip : gone) {
        auto c = visible_[ip];
        visible_.erase(ip);
        enqueue(c);
    }
    // Headers and footers of sections in view.
    float inset = sideInset();
    // Each section's header and footer is placed, in view or not; unlike cells they are kept and
    // not pooled.
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        auto& s = sections_[si];
        if (s.header) {
            s.header->setFrame({inset, s.top, b.size.width - 2 * inset, s.headerHeight});
            if (s.header->superview() != this) addSubview(s.header);
        }
        if (s.footer) {
            s.footer->setFrame({inset, s.bottom - s.footerHeight, b.size.width - 2 * inset, s.footerHeight});
            if (s.footer->superview() != this) addSubview(s.footer);
        }
    }
    if (!ds) return;
    // Rows now in view, top to bottom.
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        auto& s = sections_[si];
        if (s.bottom <= top || s.top >= bottom) continue;
        for (std::size_t r = 0; r < s.rowTops.size(); ++r) {
            float y0 = s.rowTops[r], y1 = y0 + s.rowHeights[r];
            if (y1 <= top || y0 >= bottom) continue;
            IndexPath ip{int(si), int(r)};
            // A row that already has a cell keeps it, so the data source is called just for rows
            // coming into view.
            if (visible_.count(ip)) continue;
            auto cell = ds->cellForRowAtIndexPath(this, ip);
            if (!cell) continue;
            cell->setFrame(rectForRowAtIndexPath(ip));
            // A reused cell may still carry another row's looks, so selection, corners and
            // separator are set on each cell fetched, the zero radius included.
            cell->setSelected(selected_ && *selected_ == ip);
            // Grouped sections round the ends of their background.
            bool end = ip.row == 0 || ip.row + 1 == int(s.rowTops.size());
            cell->layer()->setCornerRadius(style_ == TableViewStyle::Grouped && end ? 8.0f : 0.0f);
            cell->setSeparatorColor(separatorStyle == TableViewSeparatorStyle::SingleLine
                                        ? std::optional<gfx::Color>(separatorColor)
                                        : std::nullopt);
            visible_[ip] = cell;
            if (cell->superview() != this) insertSubview(cell, 0);
        }
    }
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position) {
    if (!geometryValid_) rebuildGeometry();
    if (!valid(ip)) return;
    if (selected_ && *selected_ != ip)
        if (auto c = cellForRowAtIndexPath(*selected_)) c->setSelected(false, animated);
    // Kept even when the row has no cell; layoutSubviews marks the cell once it scrolls in. The
    // delegate is not told here, only on a tap.
    selected_ = ip;
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
    if (selected_ && *selected_ == ip) selected_.reset();
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    if (!geometryValid_) rebuildGeometry();
    if (!valid(ip)) return;
    gfx::Rect r = rectForRowAtIndexPath(ip);
    gfx::Rect b = bounds();
    float y = b.origin.y;
    // For a 400-point view at offset 0, 700 points of content and a row from 440 to 484, Bottom
    // gives 84, Middle 262, and Top 440, which the clamp lowers to 300. None moves just far enough
    // to show the row, here 84, and not at all when it is wholly in view.
    switch (position) {
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - b.size.height / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - b.size.height; break;
    case TableViewScrollPosition::None:
        if (r.minY() < b.origin.y) y = r.minY();
        else if (r.maxY() > b.origin.y + b.size.height) y = r.maxY() - b.size.height;
        break;
    }
    float maxY = std::max(0.0f, contentSize().height - b.size.height);
    y = std::clamp(y, 0.0f, maxY);
    setContentOffset({b.origin.x, y}, animated);
}

bool TableView::countsMatch(const std::vector<IndexPath>& paths, int sign) {
    auto ds = dataSource();
    if (!ds) return false;
    int n = std::max(0, ds->numberOfSectionsInTableView(this));
    if (n != int(sections_.size())) return false;
    for (int si = 0; si < n; ++si) {
        int change = 0;
        for (auto& p : paths)
            if (p.section == si) ++change;
        // The stored count is the one from before the edit: with 5 rows and two deleted, the data
        // source must now report 3.
        int expected = numberOfRowsInSection(si) + sign * change;
        if (std::max(0, ds->numberOfRowsInSection(this, si)) != expected) return false;
    }
    return true;
}

void TableView::fadeIn(const std::vector<IndexPath>& paths) {
    layoutIfNeeded();
    std::vector<base::Strong<TableViewCell>> cells;
    for (auto& p : paths)
        if (auto c = cellForRowAtIndexPath(p)) cells.push_back(c);
    for (auto& c : cells) c->setAlpha(0);
    View::animate(0.3, [&] {
        for (auto& c : cells) c->setAlpha(1);
    });
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    if (!geometryValid_) rebuildGeometry();
    if (!countsMatch(paths, +1)) {
        TRACE("table view: the row counts do not match the insertion; reloading");
        reloadData();
        return;
    }
    if (selected_) {
        // Rows inserted at or above the selection push it down.
        IndexPath s = *selected_;
        for (auto& p : paths)
            if (p.section == s.section && p.row <= s.row) ++selected_->row;
    }
    reloadData();
    if (animation != TableViewRowAnimation::None) fadeIn(paths);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    if (!geometryValid_) rebuildGeometry();
    if (!countsMatch(paths, -1)) {
        TRACE("table view: the row counts do not match the deletion; reloading");
        reloadData();
        return;
    }
    // The rows that go fade out over the others' new places.
    std::vector<base::Strong<TableViewCell>> leaving;
    for (auto& p : paths) {
        if (auto c = cellForRowAtIndexPath(p)) {
            // Out of visible_ before the reload, or recycleAll would pool the cell and another row
            // could take it while it fades.
            visible_.erase(p);
            leaving.push_back(c);
        }
        if (selected_ && *selected_ == p) selected_.reset();
    }
    if (selected_) {
        // Paths count rows as they were before the deletion, so each is compared with the
        // unchanged copy: selected row 5 with rows 1 and 4 deleted becomes 3.
        IndexPath s = *selected_;
        for (auto& p : paths)
            if (p.section == s.section && p.row < s.row) --selected_->row;
    }
    // The selection is shifted before this, since the rebuild drops an index beyond the new count.
    reloadData();
    if (animation == TableViewRowAnimation::None || leaving.empty()) {
        for (auto& c : leaving) enqueue(c);
        return;
    }
    // The completion holds the cells but only a weak reference to the table, which may go away
    // during the fade.
    base::Weak<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    for (auto& c : leaving) addSubview(c);
    View::animate(0.3, [&] {
        for (auto& c : leaving) c->setAlpha(0);
    }, [weak, leaving](bool) {
        auto t = weak.lock();
        for (auto& c : leaving) {
            // Full opacity comes back first, or the next row to reuse the cell would be invisible.
            c->setAlpha(1);
            if (t) t->enqueue(c);
            else c->removeFromSuperview();
        }
    });
}

// ---- touches ----

void TableView::touchesBegan(const TouchSet& touches, const Event*) {
    if (touches.empty() || !allowsSelection) return;
    gfx::Point p = touches.front()->location(this);
    pressed_ = indexPathForRowAtPoint(p);
    pressPoint_ = p;
    if (pressed_)
        if (auto c = cellForRowAtIndexPath(*pressed_)) c->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event*) {
    if (!pressed_ || touches.empty()) return;
    gfx::Point p = touches.front()->location(this);
    // Exactly 10 points, such as 6 across and 8 down, is still a press. Once dropped, the press
    // does not return in this touch.
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > 10) {
        if (auto c = cellForRowAtIndexPath(*pressed_)) c->setHighlighted(false);
        pressed_.reset();
    }
}

void TableView::touchesEnded(const TouchSet&, const Event*) {
    if (!pressed_) return;
    IndexPath ip = *pressed_;
    pressed_.reset();
    // Holds the table alive through the delegate call at the end, which may release it.
    auto keep = weak_from_this().lock();
    if (auto c = cellForRowAtIndexPath(ip)) c->setHighlighted(false);
    if (selected_ && *selected_ != ip)
        if (auto c = cellForRowAtIndexPath(*selected_)) c->setSelected(false);
    selected_ = ip;
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(true);
    // The selection is already in place, so the delegate may deselect the row from within this
    // call.
    if (auto d = tableDelegate()) d->didSelectRowAtIndexPath(this, ip);
}

void TableView::touchesCancelled(const TouchSet&, const Event*) {
    if (!pressed_) return;
    // The earlier selection stands and the delegate hears nothing.
    if (auto c = cellForRowAtIndexPath(*pressed_)) c->setHighlighted(false);
    pressed_.reset();
}

} // namespace ui
