#pragma once
// The record of a carousel: pictures standing around a ring.
//
// The record table makes it for the carousel's module id and keeps that id
// in `type`. Read from the "ModuleData" child of the object's "Data"
// element:
//   - each "sourceID" in order: a picture file name appended to `images`;
//   - "itemWidth" times the horizontal factor of the page being decoded into
//     `cwidth`, "itemHeight" times the vertical factor into `cheight` (0 when
//     missing);
//   - "TimerDelay" as an integer into `timerDelay` (0 when missing).
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class CarouselEntity : public KXContainerEntity {
public:
    CarouselEntity();
    ~CarouselEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> images;
    std::string type;
    float cwidth = 0;
    float cheight = 0;
    int timerDelay = 0;

    void setImages(const std::vector<std::string>& value) { images = value; }
    void setType(const std::string& value) { type = value; }
    void setCwidth(float value) { cwidth = value; }
    void setCheight(float value) { cheight = value; }
    void setTimerDelay(int value) { timerDelay = value; }
};
