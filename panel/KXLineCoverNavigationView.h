#pragma once
// The thumbnail strip: a band 220 points high that waits just below the
// bottom edge of the screen and slides up over the page when the reader
// asks for the thumbnails. It shows the current section's page snapshots
// side by side, each in a frame with the page title under it, scrolls
// sideways, marks the current page and turns to a page when its thumbnail is
// tapped. The close button at its top slides it away and then asks the page
// turner to fold the control panel away too.
//
// The strip is a table view turned a quarter turn so that its rows run from
// left to right; each row is a KXLineCoverCell turned back upright.
#include "panel/KXNavView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// One thumbnail of the strip: a frame picture, the snapshot and the title.
class KXLineCoverCell : public ui::TableViewCell {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXLineCoverCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

public:
    ~KXLineCoverCell() override;
    static base::Strong<KXLineCoverCell> create(ui::TableViewCellStyle style, const std::string& reuseIdentifier) {
        return base::make<KXLineCoverCell>(style, reuseIdentifier);
    }

    // The frame shows "lc_bg_h.png" while selected, "lc_bg_n.png" otherwise.
    void setSelected(bool selected, bool animated = false) override;
    // The frames of the portrait and of the landscape layout.
    void changeToVertical();
    void changeToHorizontal();
    // Shows the picture of that file (full path); none when it cannot be
    // read.
    void setSnapshot(const std::string& path);

    base::Strong<ui::ImageView> bgImg;
    base::Strong<ui::ImageView> snapImg;
    base::Strong<ui::Label> title;
};

class KXLineCoverNavigationView : public KXNavView,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXLineCoverNavigationView() = default;
    explicit KXLineCoverNavigationView(const gfx::Rect& frame) : KXNavView(frame) {}

public:
    ~KXLineCoverNavigationView() override;
    static base::Strong<KXLineCoverNavigationView> create(const gfx::Rect& frame = {}) {
        return base::make<KXLineCoverNavigationView>(frame);
    }

    // Height of the strip, in points.
    static constexpr float kStripHeight = 220;

    void load() override;
    void changeToHorizontal() override;
    void changeToVertical() override;
    void popup() override;
    void popdown() override;
    void refresh() override;

    // Table content: one section, a row per snapshot.
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    base::Strong<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
    base::Strong<ui::View> viewForFooterInSection(ui::TableView* tableView, int section) override;

    // YES only inside one of the strip's direct subviews, so that touches
    // beside them reach the page.
    bool pointInside(gfx::Point p, const ui::Event* event) override;

    // NO after load; YES once the table has been given its frame (once).
    bool isTableViewInit = false;
    base::Strong<ui::TableView> tableViewCover;
    base::Strong<ui::ImageView> bgImg;
    base::Strong<ui::Button> btnClose;

private:
    void layout(bool portrait);
};
