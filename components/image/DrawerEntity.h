#pragma once
// The record of a drawer menu: the handle's two pictures and the pictures
// of the menu buttons, files in the object's folder (the publication folder
// joined with the media id). The same record serves the bottom and the
// right drawer; the book's orientation decides the edge.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class DrawerEntity : public KXContainerEntity {
public:
    DrawerEntity();
    ~DrawerEntity() override;

    // The "renderer" elements under "Data"/"ModuleData", in order: the
    // first gives the handle ("mouseUpSourceID" at rest, "mouseDownSourceID"
    // pressed), each further one a menu button, each picture list growing
    // only by the elements present. `segCount` is then the number of normal
    // button pictures.
    void decodeData(const std::optional<xml::Node>& data) override;

    int segCount = 4;                         // number of menu buttons
    std::string btnPic;                       // the handle at rest
    std::string btnSelPic;                    // the handle pressed
    std::vector<std::string> segBtnPics;      // menu buttons at rest
    std::vector<std::string> segBtnSelPics;   // menu buttons pressed

    void setSegCount(int value) { segCount = value; }
    void setBtnPic(const std::string& value) { btnPic = value; }
    void setBtnSelPic(const std::string& value) { btnSelPic = value; }
};
