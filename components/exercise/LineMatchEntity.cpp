/*
 * Fills a line-matching record from its XML. decodeData writes through the references that
 * fields() returns, so nothing has to be copied back, and the two names given to the constructor
 * decide which child elements of a row are read.
 */
#include "components/exercise/LineMatchEntity.h"

#include "platform/base/TextReaders.h"

namespace {

// The text of a child element; "" when it is missing.
std::string childText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

} // namespace

// Only the pointers are kept, not the text, so the names must outlive the record, as string
// literals do.
LineMatchEntity::LineMatchEntity(const char* firstCell, const char* secondCell)
    : firstCell_(firstCell), secondCell_(secondCell) {}

LineMatchEntity::~LineMatchEntity() = default;

void LineMatchEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    auto module = data->firstChild("ModuleData");
    if (!module) return;
    Fields f = fields();

    if (auto line = module->firstChild("Line")) {
        f.lineColor = childText(*line, "LineColor");
        f.lineWidth = base::readInt(childText(*line, "LineThickness"));
        f.lineAlpha = base::readFloat(childText(*line, "LineAlpha"));
    }

    if (auto rows = module->firstChild("Rows")) {
        for (auto row = rows->firstChild("Row"); row; row = row->nextSibling("Row")) {
            for (const char* cellName : {firstCell_, secondCell_}) {
                auto cell = row->firstChild(cellName);
                if (!cell) {
                    hasIncompleteRow = true;
                    continue;
                }
                // A cell adds one entry to each of the three arrays, "" included, so one index
                // describes one cell. Starting from empty arrays and with complete rows, row 2
                // (counted from 0) fills entries 4 and 5.
                f.answerArray.push_back(childText(*cell, "LinkID"));
                f.sourceArray.push_back(childText(*cell, "SourceID"));
                f.idArray.push_back(childText(*cell, "CellID"));
            }
        }
    }

    f.lineGap = base::readFloat(childText(*module, "LineGap"));
    f.rowGap = base::readFloat(childText(*module, "RowGap"));
}
