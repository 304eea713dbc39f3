#pragma once
// A row of the bookmark list, also used for the results of the slider
// panel's page search: a 75 x 75 picture at the left, a title and a
// description line beside it, white on a clear background. When a search
// term is set, every occurrence of it in the title and the description is
// coloured yellow.
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextIndex.h"
#include "platform/ui/TableViewCell.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
class TableView;
} // namespace ui

class KXCollectionTableViewCell : public ui::TableViewCell {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXCollectionTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

public:
    ~KXCollectionTableViewCell() override;
    // Builds the picture view and the two labels.
    static base::Strong<KXCollectionTableViewCell> create(ui::TableViewCellStyle style,
                                                          const std::string& reuseIdentifier) {
        return base::make<KXCollectionTableViewCell>(style, reuseIdentifier);
    }

    // Picture view (10, 10, 75, 75), title (100, 30, 200, 15) and
    // description (100, 50, 175, 15).
    base::Strong<ui::ImageView> titleImg;
    base::Strong<ui::Label> titleLab;
    base::Strong<ui::Label> descLab;
    // The term to colour in the title and the description; none shows both
    // plain.
    std::optional<std::string> searchBarText;
    void setSearchBarText(std::optional<std::string> text) { searchBarText = std::move(text); }

    // Fills the row: the picture of the file at `path` drawn stretched to
    // 75 x 75 (empty when the file is missing or the path is empty), the
    // title and the description.
    void setCellContent(const std::string& path, const std::string& title, const std::string& desc);

    // Every occurrence of `term` in `text`, front to back, not overlapping,
    // compared exactly (case included). Ranges count UTF-16 units. An empty
    // term or text gives none.
    static std::vector<gfx::TextRange> allSearchStringRangeInRange(const std::string& text, const std::string& term);

    // A picture of `rect`'s size with the file's picture drawn stretched into
    // `rect`; a missing or unreadable file gives an empty (transparent)
    // picture of that size.
    static gfx::ImagePtr imageWithPath(const std::string& path, const gfx::Rect& rect);

    // The reuse identifier of these rows.
    static constexpr const char* kReuseIdentifier = "CollectionTableViewCell";

    // A row of `table` free for reuse, or else a new one without a selection
    // look (also when `table` is null).
    static base::Strong<KXCollectionTableViewCell> dequeueOrCreate(ui::TableView* table);

    // A plain table of `frame` in the look of the lists that show these rows:
    // grey single-line separators, a clear background, white scroll
    // indicators.
    static base::Strong<ui::TableView> createListTable(const gfx::Rect& frame);

    // Colour of the highlighted term.
    static constexpr gfx::Color kHighlightColor{1, 1, 0, 1};
};
