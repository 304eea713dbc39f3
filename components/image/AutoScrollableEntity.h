#pragma once
// The record of an auto-scrolling strip: the picture file names of the
// strip, whether it runs top to bottom, and its speed setting.
//
// Read from the "ModuleData" child of the object's "Data" element: each
// "sourceID" child's text appended to `images`; "TimerDelay", when present,
// as a leading whole number (0 when it has none). `isVertical` is set by
// the record table from the module id. Picture files lie at
// `rootPath`/`dataid`/name.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class AutoScrollableEntity : public KXContainerEntity {
public:
    AutoScrollableEntity();
    ~AutoScrollableEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> images;
    bool isVertical = false;
    // Larger is slower.
    int timerDelay = 0;

    void setImages(const std::vector<std::string>& value) { images = value; }
    void setIsVertical(bool value) { isVertical = value; }
    void setTimerDelay(int value) { timerDelay = value; }
};
