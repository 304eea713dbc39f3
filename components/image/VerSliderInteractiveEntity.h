#pragma once
// The record of the scroll-triggered column: the picture file names of the
// column, top to bottom, each the text of a "sourceID" child of the
// object's "ModuleData" element (none without "ModuleData" or "sourceID").
// Picture files lie at `rootPath`/`dataid`/name.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class VerSliderInteractiveEntity : public KXContainerEntity {
public:
    VerSliderInteractiveEntity();
    ~VerSliderInteractiveEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> itemArray;

    void setItemArray(const std::vector<std::string>& value) { itemArray = value; }
};
