#pragma once
// A table of rows in sections, on a scroll view.
//
// reloadData re-reads the counts at once; the visible cells are fetched top
// to bottom in the next layout pass (or at layoutIfNeeded). A cell that
// leaves the view goes to the reuse pool under its identifier, and
// dequeueReusableCell hands it out again after its prepareForReuse. Each
// cell's frame is the table's width × the row height.
//
// Touch-down highlights a row; lifting without scrolling selects it and
// calls didSelectRow; a drag removes the highlight. selectRow by code
// selects and scrolls without calling the delegate.
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend bool operator<(const IndexPath& a, const IndexPath& b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    }
};

enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5 };
enum class TableViewSeparatorStyle : int { None = 0, SingleLine = 1 };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* /*tableView*/) { return 1; }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    virtual base::Strong<TableViewCell> cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
    // Optional: none uses the table's rowHeight.
    virtual std::optional<float> heightForRowAtIndexPath(TableView* /*tableView*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual base::Strong<View> viewForHeaderInSection(TableView* /*tableView*/, int /*section*/) { return nullptr; }
    // Optional: none uses the header view's height (0 without a view).
    virtual std::optional<float> heightForHeaderInSection(TableView* /*tableView*/, int /*section*/) {
        return std::nullopt;
    }
    virtual base::Strong<View> viewForFooterInSection(TableView* /*tableView*/, int /*section*/) { return nullptr; }
    virtual std::optional<float> heightForFooterInSection(TableView* /*tableView*/, int /*section*/) {
        return std::nullopt;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectRowAtIndexPath(TableView* /*tableView*/, const IndexPath& /*indexPath*/) {}
};

class TableView : public ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TableView(const gfx::Rect& frame, TableViewStyle style = TableViewStyle::Plain);

public:
    static base::Strong<TableView> create(const gfx::Rect& frame, TableViewStyle style = TableViewStyle::Plain) {
        return base::make<TableView>(frame, style);
    }

    TableViewStyle style() const { return style_; }
    void setDataSource(const std::weak_ptr<TableViewDataSource>& ds);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setTableDelegate(const std::weak_ptr<TableViewDelegate>& d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    float rowHeight = 44;
    TableViewSeparatorStyle separatorStyle = TableViewSeparatorStyle::SingleLine;
    gfx::Color separatorColor = gfx::Color::fromWhite(0.88f);
    bool allowsSelection = true;

    void reloadData();
    base::Strong<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point p) const;
    // The visible cell of a row, or null.
    base::Strong<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::vector<base::Strong<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // The data source's counts must already include the change; the rows
    // fade over 0.3 s. A count that does not match reloads and traces.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);

    // Reuse pool size for an identifier (tests).
    std::size_t pooledCellCount(const std::string& identifier) const;

    void layoutSubviews() override;
    void boundsSizeDidChange(gfx::Size oldSize) override;

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

private:
    struct Section {
        float top = 0;
        float headerHeight = 0;
        float footerHeight = 0;
        std::vector<float> rowTops;
        std::vector<float> rowHeights;
        float bottom = 0;
        base::Strong<View> header, footer;
    };

    void rebuildGeometry();
    void recycleAll();
    void enqueue(const base::Strong<TableViewCell>& cell);
    float sideInset() const { return style_ == TableViewStyle::Grouped ? 10.0f : 0.0f; }
    bool valid(const IndexPath& ip) const;
    bool countsMatch(const std::vector<IndexPath>& paths, int sign);
    void fadeIn(const std::vector<IndexPath>& paths);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    std::vector<Section> sections_;
    bool geometryValid_ = false;
    std::map<IndexPath, base::Strong<TableViewCell>> visible_;
    std::map<std::string, std::vector<base::Strong<TableViewCell>>> pool_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    gfx::Point pressPoint_;
};

} // namespace ui
