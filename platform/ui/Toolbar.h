#pragma once
// A bar of items. Each item has a title or an image, an enabled flag and a
// target-action pair, and can anchor a popover. Items are laid out from the
// bar's left edge, itemSpacing before, between and after them; a flexible
// space takes what the bar has left over, shared with the other flexible
// spaces.
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class Button;

class BarButtonItem : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    BarButtonItem() = default;

public:
    static base::Strong<BarButtonItem> withTitle(const std::string& title, const base::Weak<base::Object>& target,
                                                 std::function<void()> action);
    static base::Strong<BarButtonItem> withImage(gfx::ImagePtr image, const base::Weak<base::Object>& target,
                                                 std::function<void()> action);
    // Flexible space between items.
    static base::Strong<BarButtonItem> flexibleSpace();

    std::string title;
    gfx::ImagePtr image;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    float width = 0;   // 0: sized by its content
    bool isFlexibleSpace() const { return flexible_; }
    int tag = 0;

    void setAction(const base::Weak<base::Object>& target, std::function<void()> action);
    // What a tap does.
    void trigger();

    // The view that shows the item while it is in a toolbar.
    View* view() const { return view_; }
    void setView(View* view) { view_ = view; }

private:
    base::Weak<base::Object> target_;
    std::function<void()> action_;
    bool enabled_ = true;
    bool flexible_ = false;
    View* view_ = nullptr;
};

class Toolbar : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Toolbar();
    explicit Toolbar(const gfx::Rect& frame);

public:
    static base::Strong<Toolbar> create(const gfx::Rect& frame = {0, 0, 768, 44}) {
        return base::make<Toolbar>(frame);
    }

    const std::vector<base::Strong<BarButtonItem>>& items() const { return items_; }
    void setItems(const std::vector<base::Strong<BarButtonItem>>& items, bool animated = false);
    gfx::Color tintColor = gfx::Color::fromWhite(0.9f);
    // The space before, between and after the items.
    float itemSpacing() const { return itemSpacing_; }
    void setItemSpacing(float spacing);
    // The width the items take with their spacing, flexible spaces taking
    // none: a bar at least this wide shows every item whole.
    float itemsWidth() const;

    void layoutSubviews() override;

protected:
    void teardown() override;

private:
    // The width of each item, 0 for a flexible space.
    std::vector<float> itemWidths() const;
    std::vector<base::Strong<BarButtonItem>> items_;
    std::vector<base::Strong<Button>> buttons_;
    float itemSpacing_ = 10;
};

} // namespace ui
