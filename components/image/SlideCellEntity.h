#pragma once
// The record of a grid strip: one row (sideways) or one column (upright,
// `isVirtical`) of picture cells, each with a normal and a pressed picture.
//
// The record table makes it for the horizontal and the vertical strip's
// module ids, setting `isVirtical` for the latter. Read from the
// "ModuleData" child of the object's "Data" element:
//   - "ItemWidth" times the horizontal factor of the page being decoded into
//     `cellWidth`, "ItemHeight" times the vertical factor into `cellHeight`,
//     each only when present;
//   - each "Data"/"renderer" in order: its "mouseUpSourceID" appended to
//     `normalImages` and its "mouseDownSourceID" to `selImages`, each when
//     present. The two lists fill independently.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class SlideCellEntity : public KXContainerEntity {
public:
    SlideCellEntity();
    ~SlideCellEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    bool isVirtical = false;
    std::vector<std::string> normalImages;
    std::vector<std::string> selImages;
    float cellWidth = 0;
    float cellHeight = 0;

    void setIsVirtical(bool value) { isVirtical = value; }
    void setNormalImages(const std::vector<std::string>& value) { normalImages = value; }
    void setSelImages(const std::vector<std::string>& value) { selImages = value; }
    void setCellWidth(float value) { cellWidth = value; }
    void setCellHeight(float value) { cellHeight = value; }
};
