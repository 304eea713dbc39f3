/*
 * Lays equal items out in lines and keeps cells only for those in sight. reloadData takes the
 * count and item size from the source, and itemsPerLine and centring then derive all geometry from
 * these, the bounds and the spacing, with no frames stored. tile compares that geometry with the
 * bounds, moves cells that left into the reuse queue and asks the source for the missing ones.
 * Layout runs the same steps again, so a new size or scroll position is picked up there.
 */
#include "platform/ui/GridView.h"

#include "platform/base/TextReaders.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Items that may hold a cell at once, whatever their sizes: items without
// extent all lie in sight, and a grid never makes more cells than this.
constexpr int kMostCells = 4096;

// Infinity would pass the max with 0 in reloadData and spoil every frame computed from the item
// size.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

GridView::GridView(const gfx::Rect& frame) : ScrollView(frame) {}

GridView::~GridView() = default;

base::Strong<GridView> GridView::create(const gfx::Rect& frame) {
    auto grid = base::make<GridView>(frame);
    auto self = grid->weakSelf<GridView>();
    // The grid owns the recogniser, so the action holds the grid weakly; a strong capture would
    // form a cycle that keeps both alive.
    grid->tap_ = TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTap();
    });
    grid->addGestureRecognizer(grid->tap_);
    return grid;
}

void GridView::setLayoutStrategy(GridViewLayoutStrategy strategy) {
    strategy_ = strategy;
    updateContentSize();
    setNeedsLayout();
}

void GridView::setDataSource(const std::weak_ptr<GridViewDataSource>& source) {
    dataSource_ = source;
    reloadData();
}

// Every shown cell is queued before the source is asked, so tile can fill the grid again from the
// same cells. A missing source or a negative count gives an empty grid.
void GridView::reloadData() {
    for (auto& [index, cell] : visible_) {
        cell->removeFromSuperview();
        reuse_.push_back(cell);
    }
    visible_.clear();
    auto source = dataSource();
    count_ = source ? std::max(0, source->numberOfItemsInGridView(this)) : 0;
    itemSize_ = source ? source->sizeForItemsInInterfaceOrientation(this, 1) : gfx::Size{};
    itemSize_.width = std::max(0.0f, finiteOrZero(itemSize_.width));
    itemSize_.height = std::max(0.0f, finiteOrZero(itemSize_.height));
    updateContentSize();
    tile();
}

// Oldest cell first. The caller gets the only reference the grid held, so a cell it doesn't return
// to the grid is not queued again.
base::Strong<GridViewCell> GridView::dequeueReusableCell() {
    if (reuse_.empty()) return nullptr;
    auto cell = reuse_.front();
    reuse_.pop_front();
    cell->prepareForReuse();
    return cell;
}

int GridView::itemsPerLine() const {
    const gfx::Size s = bounds().size;
    const bool vertical = strategy_ == GridViewLayoutStrategy::Vertical;
    const float room = vertical ? s.width - minEdgeInsets.left - minEdgeInsets.right
                                : s.height - minEdgeInsets.top - minEdgeInsets.bottom;
    const float item = vertical ? itemSize_.width : itemSize_.height;
    const float gap = vertical ? itemSpacing : itemVerticalSpacing;
    // Written as a negation so that NaN spacing also lands here, as do zero and negative sums that
    // can't be divided by.
    if (!(item + gap > 0)) return 1;
    // n items need n − 1 gaps, so one gap is added to the room before dividing. With a width of
    // 320, insets of 5, items 100 wide and spacing 10, that is (310 + 10) / 110 = 2.9, so 2 per
    // row.
    const double n = std::floor((double(room) + gap) / (double(item) + gap));
    return std::clamp(base::toIntSaturating(n), 1, kMostCells);
}

float GridView::centring() const {
    if (!centerGrid) return 0;
    const gfx::Size s = bounds().size;
    // A grid with fewer items than fit one line is centred by its real count. In a room of 310
    // with items of 100 and spacing 10, two items use 210 and shift by 50, while a single item
    // shifts by 105. Lines wider than the room get 0 rather than a negative shift.
    const int n = std::min(itemsPerLine(), std::max(count_, 1));
    if (strategy_ == GridViewLayoutStrategy::Vertical) {
        const float used = float(n) * itemSize_.width + float(n - 1) * itemSpacing;
        return std::max(0.0f, (s.width - minEdgeInsets.left - minEdgeInsets.right - used) / 2);
    }
    const float used = float(n) * itemSize_.height + float(n - 1) * itemVerticalSpacing;
    return std::max(0.0f, (s.height - minEdgeInsets.top - minEdgeInsets.bottom - used) / 2);
}

// Vertical, two 100 × 100 items per row, spacing 10, insets 5 and a shift of 50: item 3 is in row
// 1, column 1, at x = 5 + 50 + 110 = 165 and y = 5 + 110 = 115.
gfx::Rect GridView::frameForItemAtIndex(int index) const {
    const int n = itemsPerLine();
    const float c = centring();
    const int line = index / n;
    const int at = index % n;
    if (strategy_ == GridViewLayoutStrategy::Vertical)
        return gfx::Rect{minEdgeInsets.left + c + float(at) * (itemSize_.width + itemSpacing),
                         minEdgeInsets.top + float(line) * (itemSize_.height + itemVerticalSpacing), itemSize_.width,
                         itemSize_.height};
    return gfx::Rect{minEdgeInsets.left + float(line) * (itemSize_.width + itemSpacing),
                     minEdgeInsets.top + c + float(at) * (itemSize_.height + itemVerticalSpacing), itemSize_.width,
                     itemSize_.height};
}

// Gaps between items give −1, and so does an item without a cell, even when its frame contains the
// point.
int GridView::itemIndexAtPoint(gfx::Point p) const {
    // The lines in sight are few; the search runs over those only.
    for (const auto& [index, cell] : visible_)
        if (frameForItemAtIndex(index).contains(p)) return index;
    return -1;
}

base::Strong<GridViewCell> GridView::cellForItemAtIndex(int index) const {
    auto it = visible_.find(index);
    return it == visible_.end() ? nullptr : it->second;
}

void GridView::updateContentSize() {
    const gfx::Size s = bounds().size;
    const int n = itemsPerLine();
    // Rounds up: 7 items at 2 per line make 6 / 2 + 1 = 4 lines. An empty grid has no lines, and
    // its extent along the scroll axis is just the insets.
    const int lines = count_ == 0 ? 0 : (count_ - 1) / n + 1;
    if (strategy_ == GridViewLayoutStrategy::Vertical) {
        const float extent = lines == 0 ? 0
                                        : float(lines) * itemSize_.height + float(lines - 1) * itemVerticalSpacing;
        const gfx::Size size{s.width, minEdgeInsets.top + extent + minEdgeInsets.bottom};
        if (contentSize() != size) setContentSize(size);
    } else {
        const float extent = lines == 0 ? 0 : float(lines) * itemSize_.width + float(lines - 1) * itemSpacing;
        const gfx::Size size{minEdgeInsets.left + extent + minEdgeInsets.right, s.height};
        if (contentSize() != size) setContentSize(size);
    }
}

void GridView::tile() {
    auto source = dataSource();
    const gfx::Rect sight = bounds();
    const int n = itemsPerLine();
    const bool vertical = strategy_ == GridViewLayoutStrategy::Vertical;
    const float step = vertical ? itemSize_.height + itemVerticalSpacing : itemSize_.width + itemSpacing;
    const float start = vertical ? sight.origin.y - minEdgeInsets.top : sight.origin.x - minEdgeInsets.left;
    const float length = vertical ? sight.size.height : sight.size.width;
    int first = 0;
    int last = count_ - 1;
    // Narrows the work to the lines crossing the bounds. Scrolled to y = 250 in a view 300 high,
    // with a line step of 110 and a top inset of 5, lines floor(245 / 110) = 2 to floor(545 / 110)
    // = 4 qualify; at 2 per line these are items 4 to 9. Scrolling above the top gives a negative
    // line, clamped to 0. Without a positive step every item stays a candidate, up to kMostCells.
    if (step > 0) {
        const int lines = count_ == 0 ? 0 : (count_ - 1) / n + 1;
        const int firstLine = std::clamp(base::toIntSaturating(std::floor(start / step)), 0, lines);
        const int lastLine = std::clamp(base::toIntSaturating(std::floor((start + length) / step)), 0, lines);
        first = firstLine * n;
        last = std::min(count_ - 1, (lastLine + 1) * n - 1);
    }
    last = std::min(last, first + kMostCells - 1);

    // Cells out of sight go to the queue.
    std::vector<int> gone;
    // Indices are collected first because erasing from the map inside this loop would invalidate
    // its iterator. This pass comes before new cells are requested, so the source can dequeue the
    // ones just freed.
    for (const auto& [index, cell] : visible_)
        if (index < first || index > last || !frameForItemAtIndex(index).intersects(sight)) gone.push_back(index);
    for (int index : gone) {
        auto cell = visible_[index];
        visible_.erase(index);
        cell->removeFromSuperview();
        reuse_.push_back(cell);
    }
    if (!source) return;
    for (int i = first; i <= last; ++i) {
        const gfx::Rect f = frameForItemAtIndex(i);
        // Items without extent are in sight where they lie.
        if (!f.intersects(sight) && !(f.size.width == 0 || f.size.height == 0)) continue;
        // A cell already shown keeps its content and only moves, as after a change of strategy or
        // width.
        if (visible_.count(i)) {
            visible_[i]->setFrame(f);
            continue;
        }
        auto cell = source->cellForItemAtIndex(this, i);
        if (!cell) continue;
        cell->setFrame(f);
        addSubview(cell);
        visible_[i] = cell;
    }
}

// The content size comes before tiling, since a resized view may fit a different number of items
// per line.
void GridView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateContentSize();
    tile();
}

void GridView::onTap() {
    if (!tap_) return;
    const int index = itemIndexAtPoint(tap_->locationInView(this));
    if (index < 0) return;
    if (auto d = actionDelegate()) d->didTapOnItemAtIndex(this, index);
}

// Cells are dropped here rather than queued, and the base class is torn down last.
void GridView::teardown() {
    for (auto& [index, cell] : visible_) cell->removeFromSuperview();
    visible_.clear();
    reuse_.clear();
    dataSource_.reset();
    actionDelegate_.reset();
    ScrollView::teardown();
}

} // namespace ui
