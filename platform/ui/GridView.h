#pragma once
// A scrolling grid of equal items taken from a data source, with cells that
// are reused as they scroll out of sight.
//
// Layout (items w × h from the data source, spacing sx across and sy down,
// edge insets e):
//   - vertical strategy (the default): rows of as many items as fit the
//     width, at least one; item i in row i / n, column i % n; scrolls up and
//     down;
//   - horizontal strategy: columns of as many items as fit the height, at
//     least one, filled column by column; item i in column i / n, row i % n;
//     scrolls sideways.
// With `centerGrid` the rows (or columns) are centred across the view.
//
// Setting the data source loads the items (as reloadData does). Only the
// items in sight (and those crossing its edges) have a cell; a cell that
// leaves the sight goes to the reuse queue, and `dequeueReusableCell` hands
// it out again after its prepareForReuse. A tap on an item that no control
// inside it takes tells the action delegate the item's index.
#include "platform/ui/ScrollView.h"

#include <deque>
#include <map>
#include <memory>

namespace ui {

class GridView;
class TapGestureRecognizer;

class GridViewCell : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit GridViewCell(const gfx::Rect& frame = {}) : View(frame) {}

public:
    static base::Strong<GridViewCell> create(const gfx::Rect& frame = {}) { return base::make<GridViewCell>(frame); }
    // Called when the grid hands the cell out again.
    virtual void prepareForReuse() {}
};

enum class GridViewStyle : int { Swap = 0, Push = 1 };
enum class GridViewLayoutStrategy : int { Vertical = 0, Horizontal = 1 };

class GridViewDataSource {
public:
    virtual ~GridViewDataSource() = default;
    virtual int numberOfItemsInGridView(GridView* grid) = 0;
    // The size of every item for an interface orientation.
    virtual gfx::Size sizeForItemsInInterfaceOrientation(GridView* grid, int orientation) = 0;
    // The cell of item `index` (none shows nothing there).
    virtual base::Strong<GridViewCell> cellForItemAtIndex(GridView* grid, int index) = 0;
    virtual bool canDeleteItemAtIndex(GridView* /*grid*/, int /*index*/) { return false; }
};

class GridViewActionDelegate {
public:
    virtual ~GridViewActionDelegate() = default;
    virtual void didTapOnItemAtIndex(GridView* /*grid*/, int /*index*/) {}
    virtual void processDeleteActionForItemAtIndex(GridView* /*grid*/, int /*index*/) {}
};

class GridView : public ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit GridView(const gfx::Rect& frame);

public:
    ~GridView() override;
    static base::Strong<GridView> create(const gfx::Rect& frame);

    // ---- settings ----
    GridViewStyle style = GridViewStyle::Swap;
    float itemSpacing = 10;            // across
    float itemVerticalSpacing = 10;    // down
    gfx::EdgeInsets minEdgeInsets{5, 5, 5, 5};
    bool centerGrid = true;
    bool ignoresLongPress = false;
    bool editing = false;
    GridViewLayoutStrategy layoutStrategy() const { return strategy_; }
    void setLayoutStrategy(GridViewLayoutStrategy strategy);

    void setDataSource(const std::weak_ptr<GridViewDataSource>& source);
    std::shared_ptr<GridViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setActionDelegate(const std::weak_ptr<GridViewActionDelegate>& delegate) { actionDelegate_ = delegate; }
    std::shared_ptr<GridViewActionDelegate> actionDelegate() const { return actionDelegate_.lock(); }

    // Asks the data source again for the count, the size and the cells in
    // sight.
    void reloadData();
    // A cell from the reuse queue, prepared for reuse; none when empty.
    base::Strong<GridViewCell> dequeueReusableCell();

    int numberOfItems() const { return count_; }
    gfx::Size itemSize() const { return itemSize_; }
    // Where item `index` lies in the content.
    gfx::Rect frameForItemAtIndex(int index) const;
    // The item at a content point, or −1.
    int itemIndexAtPoint(gfx::Point p) const;
    // The cell showing item `index`, or none when it is out of sight.
    base::Strong<GridViewCell> cellForItemAtIndex(int index) const;

    void layoutSubviews() override;

protected:
    void teardown() override;

private:
    // Items per row (vertical) or per column (horizontal), at least 1.
    int itemsPerLine() const;
    // The offset that centres the lines across the view.
    float centring() const;
    void updateContentSize();
    void tile();
    void onTap();

    std::weak_ptr<GridViewDataSource> dataSource_;
    std::weak_ptr<GridViewActionDelegate> actionDelegate_;
    GridViewLayoutStrategy strategy_ = GridViewLayoutStrategy::Vertical;
    base::Strong<TapGestureRecognizer> tap_;
    std::map<int, base::Strong<GridViewCell>> visible_;
    std::deque<base::Strong<GridViewCell>> reuse_;
    int count_ = 0;
    gfx::Size itemSize_;
};

} // namespace ui
