#pragma once
// A table of rows in sections, each row split into columns, on a scroll
// view: a header row of column titles along the top with a top left corner
// cell, a row header column (the row's number, say) along the left, and
// optional section header strips. The data source answers every question
// about the table's shape and makes and fills every cell.
//
// Layout, in content coordinates: the top left cell at (0, 0, row header
// width, header height); the column headers beside it, each as wide as its
// column (the header row stays at the top of the view and the row header
// column at its left while the content scrolls under them); below them each section (its header strip first when section
// headers are on, as high as the cell the data source made for it) and its
// rows, each as high as the data source says, the row header cell at its
// left (as high as the data source says for it) and one cell a column to
// its right (the column's width × the row's height). The content is as wide
// as the row header and every column, and as high as all of it.
//
// reloadData re-reads the shape at once and drops every cell; the cells of
// the rows in view are made in the next layout pass (or at layoutIfNeeded)
// and those of rows scrolled away are let go, so only the visible part of a
// long table is ever built. The headers are made at each reload.
//
// Widths and heights that are not finite or below 0 count as 0; negative
// counts as none.
//
// Touches: lifting a finger on a row without moving it more than 10 points
// reports the row as selected; the second tap of a double tap reports a
// double tap on the row and column instead; a drag of a column
// header that is let go over another column's header asks the data source
// to swap the two columns (the table reloads when the source says it did).
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class MultiColumnTableView;

class MultiColumnTableViewDataSource {
public:
    virtual ~MultiColumnTableViewDataSource() = default;

    virtual int numberOfSections(MultiColumnTableView& /*table*/) { return 1; }
    virtual int numberOfRowsInSection(MultiColumnTableView& table, int section) = 0;
    virtual int numberOfColumns(MultiColumnTableView& table) = 0;
    virtual float widthOfColumn(MultiColumnTableView& table, int column) = 0;
    virtual float heightOfRow(MultiColumnTableView& table, const IndexPath& row) = 0;

    // A cell, then its content (the table gives the cell its frame after
    // both).
    virtual base::Strong<View> cellForRow(MultiColumnTableView& table, const IndexPath& row, int column) = 0;
    virtual void setContentForCell(MultiColumnTableView& table, View& cell, const IndexPath& row, int column) = 0;

    virtual base::Strong<View> headerCellForColumn(MultiColumnTableView& table, int column) = 0;
    virtual float heightOfColumnHeaders(MultiColumnTableView& table) = 0;
    virtual base::Strong<View> topLeftHeaderCell(MultiColumnTableView& /*table*/) { return nullptr; }

    virtual float widthOfRowHeaderColumn(MultiColumnTableView& /*table*/) { return 0; }
    virtual base::Strong<View> rowHeaderCell(MultiColumnTableView& /*table*/, const IndexPath& /*row*/) {
        return nullptr;
    }
    virtual void setContentForRowHeaderCell(MultiColumnTableView& /*table*/, View& /*cell*/,
                                            const IndexPath& /*row*/) {}
    virtual float heightOfRowHeaderCell(MultiColumnTableView& table, const IndexPath& row) {
        return heightOfRow(table, row);
    }

    virtual base::Strong<View> sectionHeaderCell(MultiColumnTableView& /*table*/, int /*section*/) { return nullptr; }
    virtual void setContentForSectionHeaderCell(MultiColumnTableView& /*table*/, View& /*cell*/, int /*section*/) {}

    // Asked when the reader drops one column's header on another's; answer
    // true when the columns were swapped (the table then reloads).
    virtual bool swapColumns(MultiColumnTableView& /*table*/, int /*column*/, int /*otherColumn*/) { return false; }
    virtual void didDoubleTapRow(MultiColumnTableView& /*table*/, const IndexPath& /*row*/, int /*column*/) {}
    virtual void didSelectRow(MultiColumnTableView& /*table*/, const IndexPath& /*row*/) {}
};

class MultiColumnTableView : public ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit MultiColumnTableView(const gfx::Rect& frame);

public:
    static base::Strong<MultiColumnTableView> create(const gfx::Rect& frame) {
        return base::make<MultiColumnTableView>(frame);
    }

    void setDataSource(const std::weak_ptr<MultiColumnTableViewDataSource>& source);
    std::shared_ptr<MultiColumnTableViewDataSource> dataSource() const { return dataSource_.lock(); }

    // Off: no section header strips (their cells are never asked for).
    bool sectionHeaderEnabled() const { return sectionHeaders_; }
    void setSectionHeaderEnabled(bool enabled);

    void reloadData();

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    int numberOfColumns() const { return int(columnLefts_.size()); }
    // Content rectangles; empty for a row or column outside the table.
    gfx::Rect rectForRow(const IndexPath& row) const;
    gfx::Rect rectForCell(const IndexPath& row, int column) const;
    gfx::Rect rectForColumnHeader(int column) const;
    // The row or column under a content point, if any.
    std::optional<IndexPath> rowAtPoint(gfx::Point p) const;
    std::optional<int> columnAtPoint(gfx::Point p) const;

    // Views now in the table (null when not built or not in view).
    base::Strong<View> cellAt(const IndexPath& row, int column) const;
    base::Strong<View> rowHeaderCellAt(const IndexPath& row) const;
    base::Strong<View> columnHeaderAt(int column) const;
    base::Strong<View> topLeftCell() const { return topLeft_; }
    base::Strong<View> sectionHeaderAt(int section) const;
    // Rows whose cells are built now, in order.
    std::vector<IndexPath> builtRows() const;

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
        std::vector<float> rowTops;
        std::vector<float> rowHeights;
        float bottom = 0;
        base::Strong<View> header;
    };
    struct Row {
        base::Strong<View> rowHeader;
        std::vector<base::Strong<View>> cells;
    };

    void rebuild();
    void dropRows();
    void buildVisibleRows();
    bool validRow(const IndexPath& row) const;

    std::weak_ptr<MultiColumnTableViewDataSource> dataSource_;
    bool sectionHeaders_ = true;
    bool shapeValid_ = false;
    float headerHeight_ = 0;
    float rowHeaderWidth_ = 0;
    std::vector<float> columnLefts_;
    std::vector<float> columnWidths_;
    std::vector<Section> sections_;
    base::Strong<View> topLeft_;
    std::vector<base::Strong<View>> columnHeaders_;
    std::map<IndexPath, Row> rows_;

    // Touch tracking: the row pressed (and where), or the column header
    // being dragged.
    std::optional<IndexPath> pressed_;
    gfx::Point pressPoint_;
    std::optional<int> draggedHeader_;
};

} // namespace ui
