#pragma once
// The record of the split-image columns: the picture file names of the
// series, each read from a "sourceID" child of the object's "ModuleData"
// element in document order (none without "ModuleData" or "sourceID").
// Picture files lie at `rootPath`/`dataid`/name.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class SliceEntity : public KXContainerEntity {
public:
    SliceEntity();
    ~SliceEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> imagePathArr;

    void setImagePathArr(const std::vector<std::string>& value) { imagePathArr = value; }
};
