#pragma once
// The record of a jigsaw puzzle object: the picture the puzzle cuts.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class PuzzlePiecesEntity : public KXContainerEntity {
public:
    PuzzlePiecesEntity();
    ~PuzzlePiecesEntity() override;

    // "ModuleData"/"sourceID" of the "Data" element (empty when missing).
    void decodeData(const std::optional<xml::Node>& data) override;

    // The picture's file name inside the publication folder.
    std::string img;

    void setImg(const std::string& value) { img = value; }
};
