#pragma once
// The record of the line-matching exercise in two rows: each "Row" of its
// data holds an "UpCell" and a "DownCell" and stands for one pair position
// (a column of the layout). Even cell numbers stand in the upper row, odd
// numbers in the lower one; `lineGap` separates the two rows and `rowGap`
// the pair positions.
#include "components/exercise/LineMatchEntity.h"

class HorConnectLineEntity : public LineMatchEntity {
public:
    HorConnectLineEntity();
    ~HorConnectLineEntity() override;

    Fields fields() override;

    std::vector<std::string> answerArray;    // "LinkID" of every cell
    std::vector<std::string> sourceArray;    // picture file of every cell
    std::vector<std::string> idArray;        // "CellID" of every cell
    float lineGap = 0;                       // between the two rows
    float rowGap = 0;                        // between two pair positions
    int lineWidth = 1;                       // points
    std::string lineColor = "1";             // "1" draws black
    float lineAlpha = 1.0f;                  // opacity of the lines, 0 to 1

    void setAnswerArray(const std::vector<std::string>& value) { answerArray = value; }
    void setSourceArray(const std::vector<std::string>& value) { sourceArray = value; }
    void setIdArray(const std::vector<std::string>& value) { idArray = value; }
    void setLineGap(float value) { lineGap = value; }
    void setRowGap(float value) { rowGap = value; }
    void setLineWidth(int value) { lineWidth = value; }
    void setLineColor(const std::string& value) { lineColor = value; }
    void setLineAlpha(float value) { lineAlpha = value; }
};
