#pragma once
// A row of a table view: a content view with a text label, a detail label
// and an image view, background views, an accessory type, selection and
// highlight states, and a reuse identifier.
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

class Label;
class ImageView;

enum class TableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellAccessory : int { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };

class TableViewCell : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

public:
    static base::Strong<TableViewCell> create(TableViewCellStyle style, const std::string& reuseIdentifier) {
        return base::make<TableViewCell>(style, reuseIdentifier);
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }

    View* contentView() const { return contentView_.get(); }
    Label* textLabel() const { return textLabel_.get(); }
    Label* detailTextLabel() const { return detailLabel_.get(); }
    ImageView* imageView() const { return imageView_.get(); }
    base::Strong<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const base::Strong<View>& view);
    base::Strong<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const base::Strong<View>& view);

    TableViewCellAccessory accessoryType = TableViewCellAccessory::None;
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Blue;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // The table's separator line along the bottom edge (none: no line).
    void setSeparatorColor(std::optional<gfx::Color> color);

    // Called before a pooled cell is handed out again.
    virtual void prepareForReuse();

    void layoutSubviews() override;

private:
    void showSelection();

    std::string reuseIdentifier_;
    TableViewCellStyle style_;
    base::Strong<View> contentView_;
    base::Strong<Label> textLabel_, detailLabel_;
    base::Strong<ImageView> imageView_;
    base::Strong<View> backgroundView_, selectedBackgroundView_, defaultSelection_, separator_;
    bool selected_ = false;
    bool highlighted_ = false;
};

} // namespace ui
