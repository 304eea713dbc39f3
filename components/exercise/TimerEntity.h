#pragma once
// The record of a timer: counts whole seconds, or seconds and hundredths,
// up from 0 to `maxValue` or down from `maxValue` to 0, shown in a text
// label; a static timer hands its state on to the static timer of the next
// page.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class TimerEntity : public KXContainerEntity {
public:
    TimerEntity();
    ~TimerEntity() override;

    // Reads "isPlayOrderbyDesc", "isPlayMillisecond", "isStaticType"
    // (platform flags), "maxTimer" (exactly "NaN" is 60 seconds, else its
    // integer), "fontColor" and "fontSize" (scaled by the vertical factor
    // the object is decoded with) of the "Data" element.
    void decodeData(const std::optional<xml::Node>& data) override;

    // ---- fields ----
    bool isDesOrder = false;     // counts down from the maximum
    bool isMilliCount = false;   // shows hundredths, ticks every 0.01 s
    bool isStatic = false;       // state passes from page to page
    int fontSize = 0;            // points, already scaled to the screen
    float maxValue = 0;          // seconds, a whole number
    std::string color;           // as authored; read by colorWithHexString

    void setIsDesOrder(bool value) { isDesOrder = value; }
    void setIsMilliCount(bool value) { isMilliCount = value; }
    void setIsStatic(bool value) { isStatic = value; }
    void setFontSize(int value) { fontSize = value; }
    void setMaxValue(float value) { maxValue = value; }
    void setColor(const std::string& value) { color = value; }
};
