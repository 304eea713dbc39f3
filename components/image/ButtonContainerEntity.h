#pragma once
// The record of a two-image button: the picture shown at rest and the one
// shown while a finger is on the button, both files in the object's folder
// (the publication folder joined with the media id).
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class ButtonContainerEntity : public KXContainerEntity {
public:
    ButtonContainerEntity();
    ~ButtonContainerEntity() override;

    // "SourceID" and "DownSourceID" of the "Data" element, each only when
    // present.
    void decodeData(const std::optional<xml::Node>& data) override;

    std::string upImgName;     // "SourceID": the picture at rest
    std::string downImgName;   // "DownSourceID": the picture while pressed

    void setUpImgName(const std::string& value) { upImgName = value; }
    void setDownImgName(const std::string& value) { downImgName = value; }
};
