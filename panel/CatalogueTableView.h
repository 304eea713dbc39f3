#pragma once
// The catalogue popup of the slider panel: the pages of the current section
// as a table of contents, one row per page with its snapshot, title and
// description, and a mark on the pages that are bookmarked. Choosing a row
// tells the delegate the row number. It keeps only the lists the panel hands
// it and stores nothing.
#include "panel/KXCollectionTableView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// What the catalogue tells the panel that owns it. Optional; the default
// does nothing.
class CatalogueDelegate {
public:
    virtual ~CatalogueDelegate() = default;
    // The reader chose the row with that index (the page's index in the
    // current section).
    virtual void catalogueCellDidSelected(int row) { (void)row; }
};

class CatalogueTableView : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit CatalogueTableView(const gfx::Rect& frame);

public:
    ~CatalogueTableView() override;
    // Builds the background and the table.
    static base::Strong<CatalogueTableView> create(const gfx::Rect& frame = {});

    // Takes the frame; the table gets (0, 0, w - 4, h), the background the
    // whole view.
    void setFrame(const gfx::Rect& frame);
    void reloadData();

    // Whether row `row` is a bookmarked page: its snapshot (the book folder
    // joined with its entry of `snapshotsArray`) is the landscape or the
    // portrait snapshot of a bookmark in `collectionArr`.
    bool isRowCollected(int row) const;

    // ---- the table ----
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

    // A size change through the plain view lays out the parts as setFrame.
    void boundsSizeDidChange(gfx::Size oldSize) override;

    // ---- parts and lists ----
    base::Strong<ui::ImageView> bgImgView;
    base::Strong<ui::TableView> tableView;

    // The bookmark popup's loaded list (not owned: a later load there leaves
    // the catalogue without marks until it is handed the new list).
    std::weak_ptr<const KXCollectionList> collectionArr;
    void setCollectionArr(const std::shared_ptr<const KXCollectionList>& list) { collectionArr = list; }

    base::Weak<CatalogueDelegate> catalogueDelegate;
    void setCatalogueDelegate(const base::Weak<CatalogueDelegate>& delegate) { catalogueDelegate = delegate; }

    // Snapshot file names (relative to `rootPathStr`; one per row), titles
    // and descriptions of the rows' pages, in row order.
    std::vector<std::string> snapshotsArray;
    std::vector<std::string> titleArray;
    std::vector<std::string> descArray;
    // The book folder; empty when the panel has cleared it.
    std::string rootPathStr;
    void setSnapshotsArray(std::vector<std::string> list) { snapshotsArray = std::move(list); }
    void setTitleArray(std::vector<std::string> list) { titleArray = std::move(list); }
    void setDescArray(std::vector<std::string> list) { descArray = std::move(list); }
    void setRootPathStr(const std::string& path) { rootPathStr = path; }

    static constexpr float kRowHeight = 95;

protected:
    void teardown() override;

private:
    void build();
    void layout();
    // The full path of a row's snapshot; none when the name is not a file
    // inside the book folder.
    std::string snapshotPath(std::size_t row) const;
};
