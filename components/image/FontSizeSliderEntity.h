#pragma once
// The record of a font-size slider: the range of text sizes the reader may
// choose from and where the thumb starts. The sizes are points, read as
// integers and not scaled by the book's factors.
#include "book/KXContainerEntity.h"

#include <optional>

class FontSizeSliderEntity : public KXContainerEntity {
public:
    FontSizeSliderEntity();
    ~FontSizeSliderEntity() override;

    // "MaxSize", "MinSize" and "CurrentSize" of the "Data" element, each
    // only when present. The start size is the shared "SStaticFontSize"
    // when it holds a number, else "CurrentSize".
    void decodeData(const std::optional<xml::Node>& data) override;

    // Where the thumb starts when the slider is built now: the record
    // outlives its page, so the rule above is applied again with the shared
    // size as it stands (the record read afresh would); `curFontSize` when
    // the record has no "CurrentSize".
    float startFontSize() const;

    // ---- fields ----
    float maxFontSize = 30;
    float minFontSize = 12;
    float curFontSize = 0;
    // The integer of "CurrentSize", when the element is present.
    std::optional<int> currentSizeElement;

    void setMaxFontSize(float value) { maxFontSize = value; }
    void setMinFontSize(float value) { minFontSize = value; }
    void setCurFontSize(float value) { curFontSize = value; }
};
