#pragma once
// The record of a counter: a whole number shown in a text label, raised,
// lowered and set back by behaviours between `minValue` and `maxValue`,
// either kept by the object itself or shared by every book-wide ("global")
// counter of the open book.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class CounterEntity : public KXContainerEntity {
public:
    CounterEntity();
    ~CounterEntity() override;

    // Reads "scope", "fontSize", "fontColor", "minValue" and "maxValue" of
    // the "Data" element. The size is scaled by the vertical factor the
    // object is decoded with.
    void decodeData(const std::optional<xml::Node>& data) override;

    // ---- fields ----
    bool isGlobal = false;    // "scope" exactly "global"
    int fontSize = 0;         // points, already scaled to the screen
    std::string fontColor;    // as authored; read by CounterComponent::colorWithHexString
    int minValue = 0;         // lower limit and starting value
    int maxValue = 0;         // upper limit

    void setIsGlobal(bool value) { isGlobal = value; }
    void setFontSize(int value) { fontSize = value; }
    void setFontColor(const std::string& value) { fontColor = value; }
    void setMinValue(int value) { minValue = value; }
    void setMaxValue(int value) { maxValue = value; }
};
