/*
 * Builds and fills the rows of a list that shows a picture beside two lines of text, and sets up
 * the table that holds them. A row is taken from the table's reuse pool or newly made, given its
 * search term, and then filled by setCellContent, which reads that term as it runs. The picture is
 * redrawn from its file at each fill. Coloured text is laid over the labels' plain text, using
 * ranges found by an exact search.
 */
#include "panel/KXCollectionTableViewCell.h"

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <string_view>

namespace {

// With 10 points above and below, the 75-point picture fills a row of 95. The text starts at x =
// 100, 15 points right of the picture's edge at 85.
constexpr gfx::Rect kCollectionTitleImgFrame{10, 10, 75, 75};
constexpr gfx::Rect kCollectionTitleLabFrame{100, 30, 200, 15};
constexpr gfx::Rect kCollectionDescLabFrame{100, 50, 175, 15};
constexpr float kTitleFontSize = 15;
constexpr float kDescFontSize = 10;
constexpr float kCollectionSeparatorGrey = 112.0f / 255.0f;
// The scroll view's indicator style for white indicators.
constexpr int kCollectionWhiteIndicators = 2;

base::Strong<ui::Label> makeCollectionLabel(const gfx::Rect& frame, float fontSize) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::system(fontSize));
    label->setTextColor(gfx::Color::white());
    label->setBackgroundColor(gfx::Color::clear());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

// The label's text with every occurrence of the term coloured; the rest
// keeps the label's font and colour.
gfx::AttributedString highlighted(const ui::Label& label, const std::string& text, const std::string& term) {
    // Font and colour are read from the label, so they must be set on it before this runs.
    gfx::TextAttributes plain;
    plain.font = label.font();
    plain.color = label.textColor();
    gfx::AttributedString out(text, plain);
    gfx::TextAttributes marked = plain;
    marked.color = KXCollectionTableViewCell::kHighlightColor;
    for (const gfx::TextRange& range : KXCollectionTableViewCell::allSearchStringRangeInRange(text, term))
        out.setAttributes(range, marked);
    return out;
}

} // namespace

KXCollectionTableViewCell::KXCollectionTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color::clear());
    titleImg = ui::ImageView::create(kCollectionTitleImgFrame);
    titleImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    titleLab = makeCollectionLabel(kCollectionTitleLabFrame, kTitleFontSize);
    descLab = makeCollectionLabel(kCollectionDescLabFrame, kDescFontSize);
    addSubview(titleImg);
    addSubview(titleLab);
    addSubview(descLab);
}

KXCollectionTableViewCell::~KXCollectionTableViewCell() = default;

// Set the search term first: changing it later recolours nothing until the row is filled again.
void KXCollectionTableViewCell::setCellContent(const std::string& path, const std::string& title,
                                               const std::string& desc) {
    // A reused row may still hold the coloured text of its previous entry, so that goes before the
    // plain texts are set.
    titleLab->setAttributedText(std::nullopt);
    descLab->setAttributedText(std::nullopt);
    titleLab->setText(title);
    descLab->setText(desc);
    titleImg->setImage(
        imageWithPath(path, {0, 0, kCollectionTitleImgFrame.size.width, kCollectionTitleImgFrame.size.height}));
    if (searchBarText && !searchBarText->empty()) {
        titleLab->setAttributedText(highlighted(*titleLab, title, *searchBarText));
        descLab->setAttributedText(highlighted(*descLab, desc, *searchBarText));
    }
}

std::vector<gfx::TextRange> KXCollectionTableViewCell::allSearchStringRangeInRange(const std::string& text,
                                                                                    const std::string& term) {
    std::vector<gfx::TextRange> ranges;
    if (term.empty() || text.empty()) return ranges;
    // The search runs on byte offsets, while the ranges count UTF-16 units, so both ends of a
    // match are converted. In UTF-8 "né né", the term "né" is found at bytes 0 and 4, which gives
    // the ranges {0, 2} and {3, 2}.
    const gfx::TextIndex index(text);
    const std::string_view haystack(text);
    std::size_t from = 0;
    while (from < haystack.size()) {
        const std::size_t at = haystack.find(term, from);
        if (at == std::string_view::npos) break;
        const std::size_t start = index.utf16Offset(at);
        const std::size_t end = index.utf16Offset(at + term.size());
        ranges.push_back({start, end - start});
        // The term is not empty, so each round moves on: matches never
        // overlap and the walk ends.
        from = at + term.size();
    }
    return ranges;
}

gfx::ImagePtr KXCollectionTableViewCell::imageWithPath(const std::string& path, const gfx::Rect& rect) {
    // The canvas has only the size of `rect`, yet the picture is drawn at its origin too. An
    // origin other than zero would shift the picture and cut it off, which is why setCellContent
    // passes 0, 0 instead of the view's own frame.
    gfx::BitmapContext context(rect.size, false, 1.0f);
    if (!path.empty()) {
        if (auto image = gfx::Image::fromFile(path)) context.drawImage(*image, rect);
    }
    return context.image();
}

base::Strong<KXCollectionTableViewCell> KXCollectionTableViewCell::dequeueOrCreate(ui::TableView* table) {
    base::Strong<KXCollectionTableViewCell> cell;
    if (table)
        cell = std::dynamic_pointer_cast<KXCollectionTableViewCell>(
            table->dequeueReusableCellWithIdentifier(kReuseIdentifier));
    // Also reached when the dequeued cell is of another class, as the cast then gives null. A
    // reused row keeps its old search term, so callers set or clear it before filling the row.
    if (!cell) {
        cell = create(ui::TableViewCellStyle::Default, kReuseIdentifier);
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    }
    return cell;
}

base::Strong<ui::TableView> KXCollectionTableViewCell::createListTable(const gfx::Rect& frame) {
    auto table = ui::TableView::create(frame, ui::TableViewStyle::Plain);
    table->separatorStyle = ui::TableViewSeparatorStyle::SingleLine;
    table->separatorColor = gfx::Color{kCollectionSeparatorGrey, kCollectionSeparatorGrey, kCollectionSeparatorGrey, 1};
    table->setBackgroundColor(gfx::Color::clear());
    table->indicatorStyle = kCollectionWhiteIndicators;
    return table;
}
