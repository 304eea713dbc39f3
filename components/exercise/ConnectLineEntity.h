#pragma once
// The record of the line-matching exercise in two columns: each "Row" of
// its data holds a "LeftCell" and a "RightCell". Cells are numbered from 0
// in list order: even numbers stand in the left column, odd numbers in the
// right one, and cell i stands in row i / 2.
#include "components/exercise/LineMatchEntity.h"

class ConnectLineEntity : public LineMatchEntity {
public:
    ConnectLineEntity();
    ~ConnectLineEntity() override;

    Fields fields() override;

    float lineAlpha = 1.0f;                  // opacity of the lines, 0 to 1
    std::string lineColor = "1";             // "1" draws black
    int lineWidth = 1;                       // points
    std::vector<std::string> answerArray;    // "LinkID" of every cell
    std::vector<std::string> sourceArray;    // picture file of every cell
    std::vector<std::string> idArray;        // "CellID" of every cell
    float lineGap = 0;                       // between the two columns
    float rowGap = 0;                        // between two rows

    void setLineAlpha(float value) { lineAlpha = value; }
    void setLineColor(const std::string& value) { lineColor = value; }
    void setLineWidth(int value) { lineWidth = value; }
    void setAnswerArray(const std::vector<std::string>& value) { answerArray = value; }
    void setSourceArray(const std::vector<std::string>& value) { sourceArray = value; }
    void setIdArray(const std::vector<std::string>& value) { idArray = value; }
    void setLineGap(float value) { lineGap = value; }
    void setRowGap(float value) { rowGap = value; }
};
