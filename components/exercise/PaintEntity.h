#pragma once
// The record of a colouring object: the page picture the reader colours and
// the authored line thickness of the brush.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class PaintEntity : public KXContainerEntity {
public:
    PaintEntity();
    ~PaintEntity() override;

    // "ModuleData"/"sourceID" (the picture; empty when missing) and
    // "ModuleData"/"lineThickness" (only when present) of the "Data" element.
    void decodeData(const std::optional<xml::Node>& data) override;

    // The page picture's file name inside the publication folder.
    std::string img;
    // The line thickness; 1 when not given.
    int lineWidth = 1;

    void setImg(const std::string& value) { img = value; }
    void setLineWidth(int value) { lineWidth = value; }
};
