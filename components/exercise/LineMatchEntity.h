#pragma once
// What the two line-matching records share: the reading of their "Data"
// element. Pictures stand in two lines of cells (two columns, or two rows);
// every "Row" element of the data holds the two cells of one pair position,
// the first cell in one line and the second in the other.
//
// The records declare their own fields, each in its own order; this base
// reaches them through `fields()` so that one reader fills either record.
// The two records differ only in the names of the cell elements.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class LineMatchEntity : public KXContainerEntity {
public:
    ~LineMatchEntity() override;

    // The record's fields, as references into the record.
    struct Fields {
        float& lineAlpha;
        std::string& lineColor;
        int& lineWidth;
        std::vector<std::string>& answerArray;   // "LinkID" of every cell
        std::vector<std::string>& sourceArray;   // "SourceID" of every cell
        std::vector<std::string>& idArray;       // "CellID" of every cell
        float& lineGap;
        float& rowGap;
    };
    virtual Fields fields() = 0;

    // "ModuleData"/"Line" (colour, thickness, alpha; only when "Line" is
    // there), every cell of "ModuleData"/"Rows"/"Row" in document order,
    // "ModuleData"/"LineGap" and "ModuleData"/"RowGap" (points as they
    // stand, not scaled).
    void decodeData(const std::optional<xml::Node>& data) override;

    // Set by decodeData when a "Row" lacks one of its two cells: the cells
    // no longer pair up by their numbers, and the exercise is not built.
    bool hasIncompleteRow = false;

    // The names of the first and second cell element inside a "Row".
    const char* firstCellName() const { return firstCell_; }
    const char* secondCellName() const { return secondCell_; }

protected:
    LineMatchEntity(const char* firstCell, const char* secondCell);

private:
    const char* firstCell_;
    const char* secondCell_;
};
