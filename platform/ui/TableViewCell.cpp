/*
 * Builds a table row from a content view holding two labels and an image, with the row's other
 * layers around it. From back to front these are the background view, the selection view, the
 * content view and the separator. The state setters store a flag and go through showSelection,
 * which alone decides whether a selection view is attached and whether the labels are highlighted.
 * layoutSubviews then places the labels and image inside the content view according to the cell
 * style.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(gfx::Rect{0, 0, 320, 44}), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
    setBackgroundColor(gfx::Color::white());
    contentView_ = View::create({0, 0, 320, 44});
    // The 320 × 44 frame is only a starting size: the flexible mask makes the content view follow
    // the cell, and layoutSubviews works from its bounds.
    contentView_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    textLabel_ = Label::create();
    textLabel_->setFont(gfx::Font::boldSystem(18));
    detailLabel_ = Label::create();
    detailLabel_->setFont(gfx::Font::system(14));
    detailLabel_->setTextColor(gfx::Color::gray());
    imageView_ = ImageView::create();
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    contentView_->addSubview(detailLabel_);
    addSubview(contentView_);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(const base::Strong<View>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        view->autoresizingMask = FlexibleWidth | FlexibleHeight;
        // Index 0 keeps it behind the selection view, which goes in directly below the content
        // view, so a selected row still shows its selection.
        insertSubview(view, 0);
    }
}

void TableViewCell::setSelectedBackgroundView(const base::Strong<View>& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    // Attaches the new view at once if the row is already selected or highlighted; after null, the
    // default colored view takes over.
    showSelection();
}

void TableViewCell::showSelection() {
    bool on = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    base::Strong<View> shown = selectedBackgroundView_;
    if (!shown) {
        if (!defaultSelection_) defaultSelection_ = View::create();
        // selectionStyle is a plain field without a setter, so the color is read again on each
        // call; changing the style shows only at the next call.
        defaultSelection_->setBackgroundColor(selectionStyle == TableViewCellSelectionStyle::Gray
                                                  ? gfx::Color::fromWhite(0.85f)
                                                  : gfx::Color(0.0f, 0.48f, 1.0f));
        shown = defaultSelection_;
    }
    // Once a custom view is set, the default one must go, or both would stay attached.
    if (defaultSelection_ && defaultSelection_ != shown) defaultSelection_->removeFromSuperview();
    if (on) {
        shown->setFrame(bounds());
        shown->autoresizingMask = FlexibleWidth | FlexibleHeight;
        // A view already in place is not inserted again, for example when a highlighted row
        // becomes selected.
        if (shown->superview() != this) insertSubviewBelow(shown, contentView_.get());
    } else {
        shown->removeFromSuperview();
    }
    textLabel_->setHighlighted(on && selectionStyle == TableViewCellSelectionStyle::Blue);
    detailLabel_->setHighlighted(on && selectionStyle == TableViewCellSelectionStyle::Blue);
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    showSelection();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    showSelection();
}

void TableViewCell::setSeparatorColor(std::optional<gfx::Color> color) {
    if (!color) {
        if (separator_) separator_->removeFromSuperview();
        return;
    }
    if (!separator_) {
        separator_ = View::create();
        separator_->setUserInteractionEnabled(false);
        separator_->autoresizingMask = FlexibleWidth | FlexibleTopMargin;
    }
    gfx::Rect b = bounds();
    // On a 44-point row the line covers y 43 to 44, and the flexible top margin keeps it at the
    // bottom edge when the height changes.
    separator_->setFrame({b.origin.x, b.maxY() - 1, b.size.width, 1});
    separator_->setBackgroundColor(*color);
    if (separator_->superview() != this) addSubview(separator_);
}

void TableViewCell::prepareForReuse() {
    // The flags are written directly, so overrides of setSelected and setHighlighted do not run
    // here. Texts, image and accessoryType keep the previous row's values; whoever fills the cell
    // must set them again.
    selected_ = false;
    highlighted_ = false;
    showSelection();
    setAlpha(1);
}

void TableViewCell::layoutSubviews() {
    gfx::Rect b = contentView_->bounds();
    float x = 10;
    if (auto img = imageView_->image()) {
        gfx::Size s = img->size();
        imageView_->setFrame({x, (b.size.height - s.height) / 2, s.width, s.height});
        x += s.width + 10;
    } else {
        imageView_->setFrame({x, 0, 0, 0});
    }
    // In a 320-point row a 30-point-wide image moves x to 50 and leaves w = 260; without an image
    // they are 10 and 300.
    float w = std::max(0.0f, b.size.width - x - 10);
    bool hasDetail = !detailLabel_->text().empty();
    switch (style_) {
    case TableViewCellStyle::Subtitle:
        if (hasDetail) {
            textLabel_->setFrame({x, 2, w, b.size.height * 0.55f});
            detailLabel_->setFrame({x, b.size.height * 0.55f, w, b.size.height * 0.4f});
        } else {
            textLabel_->setFrame({x, 0, w, b.size.height});
            detailLabel_->setFrame({x, b.size.height, w, 0});
        }
        break;
    case TableViewCellStyle::Value1:
        textLabel_->setFrame({x, 0, w / 2, b.size.height});
        detailLabel_->setTextAlignment(gfx::TextAlignment::Right);
        detailLabel_->setFrame({x + w / 2, 0, w / 2, b.size.height});
        break;
    case TableViewCellStyle::Value2:
        textLabel_->setFrame({x, 0, w * 0.3f, b.size.height});
        textLabel_->setTextAlignment(gfx::TextAlignment::Right);
        // With x = 10 and w = 300 the title gets 90 points and the detail spans 106 to 310, ending
        // 10 points from the right edge.
        detailLabel_->setFrame({x + w * 0.3f + 6, 0, w * 0.7f - 6, b.size.height});
        break;
    case TableViewCellStyle::Default:
        textLabel_->setFrame({x, 0, w, b.size.height});
        detailLabel_->setFrame({x, b.size.height, w, 0});
        break;
    }
}

} // namespace ui
