/*
 * Builds the four views of a row once, when the cell is made, and afterwards only swaps what they
 * show. setCellContent() writes to all four on each call, so a cell that the table reuses keeps
 * nothing of its former row. The frames are fixed numbers here and are not worked out from the
 * cell's own size.
 */
#include "panel/CatalogueTableViewCell.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The picture ends at x = 85 and the texts run from 100 to 275, which leaves 10 points before the
// mark at 285. Longer texts are cut at the tail by makeLabel().
constexpr gfx::Rect kTitleImgFrame{10, 10, 75, 75};
constexpr gfx::Rect kCollectImgFrame{285, 14, 14, 14};
constexpr gfx::Rect kTitleLabFrame{100, 30, 175, 15};
constexpr gfx::Rect kDescLabFrame{100, 50, 175, 15};

base::Strong<ui::Label> makeLabel(const gfx::Rect& frame, float fontSize) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::system(fontSize));
    label->setTextColor(gfx::Color::white());
    label->setBackgroundColor(gfx::Color::clear());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

} // namespace

CatalogueTableViewCell::CatalogueTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color::clear());
    titleImg = ui::ImageView::create(kTitleImgFrame);
    titleImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    collectImg = ui::ImageView::create(kCollectImgFrame);
    collectImg->setImage(gfx::Image::named("Indesign_Cata_CollectImg.png"));
    collectImg->setHidden(true);
    titleLab = makeLabel(kTitleLabFrame, 15);
    descLab = makeLabel(kDescLabFrame, 10);
    addSubview(titleImg);
    addSubview(collectImg);
    addSubview(titleLab);
    addSubview(descLab);
}

CatalogueTableViewCell::~CatalogueTableViewCell() = default;

void CatalogueTableViewCell::setCellContent(const std::string& path, bool collected, const std::string& title,
                                            const std::string& desc) {
    // An empty path clears the picture without trying to read a file.
    titleImg->setImage(path.empty() ? nullptr : gfx::Image::fromFile(path));
    collectImg->setHidden(!collected);
    titleLab->setText(title);
    descLab->setText(desc);
}
