#pragma once
// The record of the catalogue columns: for each of the three columns (left,
// middle, right) the picture file names top to bottom and the catalogue
// index of each picture, as text, in the same order.
//
// Read from the "ModuleData" child of the object's "Data" element: its
// "LeftRender", "MiddleRender" and "RightRender" children each hold
// "Render" elements; every "Render" appends the text of its "SourceID" to
// the column's names and the text of its "SourceIndex" to the column's
// indexes (empty text when the child is missing). A missing column element
// leaves that column's lists empty. Picture files lie at
// `rootPath`/`dataid`/name.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class ScrollCatalogEntity : public KXContainerEntity {
public:
    ScrollCatalogEntity();
    ~ScrollCatalogEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> leftArray;
    std::vector<std::string> centerArray;
    std::vector<std::string> rightArray;
    std::vector<std::string> leftIndexArray;
    std::vector<std::string> centerIndexArray;
    std::vector<std::string> rightIndexArray;

    void setLeftArray(const std::vector<std::string>& value) { leftArray = value; }
    void setCenterArray(const std::vector<std::string>& value) { centerArray = value; }
    void setRightArray(const std::vector<std::string>& value) { rightArray = value; }
    void setLeftIndexArray(const std::vector<std::string>& value) { leftIndexArray = value; }
    void setCenterIndexArray(const std::vector<std::string>& value) { centerIndexArray = value; }
    void setRightIndexArray(const std::vector<std::string>& value) { rightIndexArray = value; }
};
