#pragma once
// A row of the catalogue popup: the page's snapshot scaled to fit 75 x 75
// with its proportions kept, a small bookmark mark, the page title and its
// description, white on a clear background.
#include "platform/ui/TableViewCell.h"

#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

class CatalogueTableViewCell : public ui::TableViewCell {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CatalogueTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

public:
    ~CatalogueTableViewCell() override;
    // Builds the picture view, the mark (hidden) and the two labels.
    static base::Strong<CatalogueTableViewCell> create(ui::TableViewCellStyle style,
                                                       const std::string& reuseIdentifier) {
        return base::make<CatalogueTableViewCell>(style, reuseIdentifier);
    }

    // Picture (10, 10, 75, 75), mark (285, 14, 14, 14), title
    // (100, 30, 175, 15), description (100, 50, 175, 15).
    base::Strong<ui::ImageView> titleImg;
    base::Strong<ui::ImageView> collectImg;
    base::Strong<ui::Label> titleLab;
    base::Strong<ui::Label> descLab;

    // Fills the row: the picture of the file at `path` (nothing when it is
    // missing), the mark shown when `collected`, the title and description.
    void setCellContent(const std::string& path, bool collected, const std::string& title, const std::string& desc);
};
