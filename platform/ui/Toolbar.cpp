/*
 * Builds a bar of items, with one button per item, and lays the buttons out from left to right.
 * setItems makes the buttons in item order, so items_, buttons_ and the result of itemWidths share
 * one index, which layoutSubviews relies on. A tap goes from the button to the item's trigger, and
 * setEnabled goes the other way, through the item's view pointer.
 */
#include "platform/ui/Toolbar.h"

#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"

#include <algorithm>

namespace ui {

base::Strong<BarButtonItem> BarButtonItem::withTitle(const std::string& title, const base::Weak<base::Object>& target,
                                                     std::function<void()> action) {
    auto i = base::make<BarButtonItem>();
    i->title = title;
    i->setAction(target, std::move(action));
    return i;
}

base::Strong<BarButtonItem> BarButtonItem::withImage(gfx::ImagePtr image, const base::Weak<base::Object>& target,
                                                     std::function<void()> action) {
    auto i = base::make<BarButtonItem>();
    i->image = std::move(image);
    i->setAction(target, std::move(action));
    return i;
}

base::Strong<BarButtonItem> BarButtonItem::flexibleSpace() {
    auto i = base::make<BarButtonItem>();
    i->flexible_ = true;
    return i;
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (auto* b = dynamic_cast<Control*>(view_)) b->setEnabled(enabled);
}

void BarButtonItem::setAction(const base::Weak<base::Object>& target, std::function<void()> action) {
    target_ = target;
    action_ = std::move(action);
}

// Does nothing when disabled, without an action, or once the target is gone. The locked target and
// the item itself are held until the action returns, as the action may replace the bar's items.
void BarButtonItem::trigger() {
    if (!enabled_ || !action_) return;
    auto t = target_.lock();
    if (!t) return;
    auto keep = weak_from_this().lock();
    action_();
}

Toolbar::Toolbar() : Toolbar(gfx::Rect{0, 0, 768, 44}) {}

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame) { setBackgroundColor(tintColor); }

void Toolbar::teardown() {
    // Items are shared and can outlive the bar, so their plain pointers to its buttons are cleared
    // first.
    for (auto& i : items_) i->setView(nullptr);
    View::teardown();
}

void Toolbar::setItems(const std::vector<base::Strong<BarButtonItem>>& items, bool) {
    for (auto& i : items_) i->setView(nullptr);
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    items_ = items;
    for (auto& item : items_) {
        auto b = Button::create();
        if (!item->isFlexibleSpace()) {
            if (item->image) b->setImage(item->image, ControlStateNormal);
            if (!item->title.empty()) {
                b->setTitle(item->title, ControlStateNormal);
                b->setTitleColor(gfx::Color(0.0f, 0.48f, 1.0f), ControlStateNormal);
                b->setTitleFont(gfx::Font::system(16));
            }
            b->setEnabled(item->isEnabled());
            // Held weakly, so that the button's handler does not keep the item alive.
            base::Weak<BarButtonItem> w = item;
            b->addTarget(item, [w] {
                if (auto i = w.lock()) i->trigger();
            }, ControlEventTouchUpInside);
        } else {
            b->setUserInteractionEnabled(false);
        }
        item->setView(b.get());
        addSubview(b);
        buttons_.push_back(b);
    }
    layoutSubviews();
}

void Toolbar::setItemSpacing(float spacing) {
    itemSpacing_ = std::max(0.0f, spacing);
    setNeedsLayout();
}

std::vector<float> Toolbar::itemWidths() const {
    std::vector<float> widths;
    for (const auto& item : items_) {
        float w = item->width;
        if (item->isFlexibleSpace()) {
            w = 0;
        } else if (w <= 0) {
            // The title is measured in the font setItems gives the button, so the two must change
            // together.
            if (item->image) w = item->image->size().width + 12;
            else w = gfx::TextLayout::measure(item->title, gfx::Font::system(16)).width + 12;
        }
        widths.push_back(w);
    }
    return widths;
}

float Toolbar::itemsWidth() const {
    float total = itemSpacing_;
    for (float w : itemWidths()) total += w + itemSpacing_;
    return total;
}

void Toolbar::layoutSubviews() {
    gfx::Rect b = bounds();
    const std::vector<float> widths = itemWidths();
    const int flexible = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item->isFlexibleSpace(); }));
    // With spacing 10 and a 768-wide bar, items of 40 and 60 around one flexible space need
    // 10+50+10+70 = 140, which leaves 628 for the space. The frames start at 10, 60 and 698, and
    // the last ends at 758, one spacing before the edge. A bar too narrow gives 0.
    float extra = flexible > 0 ? std::max(0.0f, b.size.width - itemsWidth()) / float(flexible) : 0;
    float x = b.origin.x + itemSpacing_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        float w = items_[i]->isFlexibleSpace() ? extra : widths[i];
        buttons_[i]->setFrame({x, b.origin.y, w, b.size.height});
        x += w + itemSpacing_;
    }
}

} // namespace ui
