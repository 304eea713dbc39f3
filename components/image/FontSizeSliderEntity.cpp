/*
 * Reads a slider's size range and works out its starting value, preferring the shared static text
 * size over the record's own.
 */
#include "components/image/FontSizeSliderEntity.h"

#include "components/image/RollingTextEntity.h"

#include "platform/base/TextReaders.h"

FontSizeSliderEntity::FontSizeSliderEntity() = default;
FontSizeSliderEntity::~FontSizeSliderEntity() = default;

void FontSizeSliderEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const xml::ChildTable fields(*data);
    if (auto max = fields.text("MaxSize")) maxFontSize = float(base::readInt(*max));
    if (auto min = fields.text("MinSize")) minFontSize = float(base::readInt(*min));
    if (auto current = fields.text("CurrentSize")) {
        // Must be set before startFontSize runs, which otherwise returns the old curFontSize.
        currentSizeElement = base::readInt(*current);
        curFontSize = startFontSize();
    }
}

float FontSizeSliderEntity::startFontSize() const {
    if (!currentSizeElement) return curFontSize;
    // With 18 stored and a "CurrentSize" of 14, the thumb starts at 18.
    if (auto stored = RollingTextEntity::staticFontSize()) return float(*stored);
    return float(*currentSizeElement);
}
