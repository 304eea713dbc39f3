/*
 * Shows one strip item as a button with two background pictures decoded from files. The owner sets
 * the cell size, the paths and the index first and then calls refreshInfo; changing those fields
 * alone alters nothing on screen. A touch released inside the button goes through BtnClicked to
 * the delegate, which can tell the item from the cell's index.
 */
#include "components/image/SlideCell.h"

#include "components/image/FolderPicture.h"
#include "components/image/KXImage.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"

namespace {

// The picture of a full path decoded for a cell of w × h points and scaled
// to it; none for no path or no picture.
gfx::ImagePtr cellPicture(const std::string& path, float w, float h) {
    if (path.empty()) return nullptr;
    // The decoder takes its bound in pixels, while the scaling after it takes the cell's size in
    // points.
    auto picture = gfx::Image::fromFileFitting(path, folderpicture::slotPixels(w, h));
    return KXImage::scaledImage(picture, w, h);
}

} // namespace

SlideCell::SlideCell(const gfx::Rect& frame) : ui::GridViewCell(frame) {}
SlideCell::~SlideCell() = default;

base::Strong<SlideCell> SlideCell::initWithFrame(const gfx::Rect& frame) {
    auto cell = base::make<SlideCell>(frame);
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setBackgroundColor(gfx::Color::clear());
    // The button is a child of the cell, so a strong reference in its closure would make the cell
    // keep itself alive.
    auto self = cell->weakSelf<SlideCell>();
    button->addTarget(self, [self](ui::Control& sender) {
        auto me = self.lock();
        if (auto b = dynamic_cast<ui::Button*>(&sender); me && b) me->BtnClicked(*b);
    }, ui::ControlEventTouchUpInside);
    cell->addSubview(button);
    cell->_backBtn = button;
    return cell;
}

void SlideCell::prepareForReuse() {
    ui::GridViewCell::prepareForReuse();
    if (auto button = backBtn()) {
        button->setBackgroundImage(nullptr, ui::ControlStateNormal);
        button->setBackgroundImage(nullptr, ui::ControlStateHighlighted);
    }
    isSelected = false;
}

void SlideCell::refreshInfo() {
    auto button = backBtn();
    if (!button) return;
    button->setFrame(gfx::Rect{0, 0, cellWidth, cellHeight});
    button->setBackgroundImage(cellPicture(imageNormal, cellWidth, cellHeight), ui::ControlStateNormal);
    button->setBackgroundImage(cellPicture(imagePressed, cellWidth, cellHeight), ui::ControlStateHighlighted);
}

void SlideCell::BtnClicked(ui::Button&) {
    // The delegate is held weakly; a click after its owner has gone is dropped.
    if (auto d = delegate.lock()) d->slideCellCellClicked(this, nullptr);
}

void SlideCell::teardown() {
    delegate.reset();
    imageNormal.clear();
    imagePressed.clear();
    ui::GridViewCell::teardown();
}
