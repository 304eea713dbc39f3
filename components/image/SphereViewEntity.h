#pragma once
// The record of a turning picture sequence: the 360-degree rotating image
// and the horizontal and vertical image sequences. The frames are files in
// the object's folder (the publication folder joined with the media id),
// named in XML order.
//
// The factory sets the module's flags first (`isLoop` NO for both image
// sequences, `isVertical` YES for the vertical one); "IsHorSlider", read
// after them, wins over the module.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class SphereViewEntity : public KXContainerEntity {
public:
    SphereViewEntity();
    ~SphereViewEntity() override;

    // The keys under "Data"/"ModuleData":
    //   "sourceID" (repeated)  frame names, in document order;
    //   "Speed"                integer, 5 when missing;
    //   "IsAutoRotation"       the platform's boolean reading;
    //   "RotationType"         clockwise exactly for "clockwise";
    //   "IsHorSlider"          horizontal exactly for "true", else vertical;
    //   "IsAllowZoom"          exactly "true".
    // A flag whose element is missing keeps its value.
    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> images;   // frame file names
    bool isLoop = false;               // kept; every sequence wraps
    bool isVertical = false;           // the drag runs up and down
    bool isAutoRotation = false;       // turns by itself
    bool isClockWise = false;          // the direction it turns by itself
    bool isAllowZoom = false;          // a pinch scales the object
    int speed = 5;                     // points of drag per frame step

    void setIsLoop(bool value) { isLoop = value; }
    void setIsVertical(bool value) { isVertical = value; }
    void setIsAutoRotation(bool value) { isAutoRotation = value; }
    void setIsClockWise(bool value) { isClockWise = value; }
    void setIsAllowZoom(bool value) { isAllowZoom = value; }
    void setSpeed(int value) { speed = value; }
};
