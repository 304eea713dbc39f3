#pragma once
// The record of a panorama: the file name of its one panoramic picture,
// the text of the first "sourceID" of the object's "ModuleData" (empty when
// there is none). The picture lies directly in the publication folder, not
// in the object's media folder.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class PanoramaEntity : public KXContainerEntity {
public:
    PanoramaEntity();
    ~PanoramaEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::string img;
    void setImg(const std::string& value) { img = value; }
};
