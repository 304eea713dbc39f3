/*
 * Fills a counter's record from its data element, scaling the font size by the decoder's vertical
 * factor.
 */
#include "components/exercise/CounterEntity.h"

#include "animation/AnimationDecoder.h"

#include "platform/base/TextReaders.h"

CounterEntity::CounterEntity() = default;
CounterEntity::~CounterEntity() = default;

void CounterEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    // An absent field reads as empty text, so a counter without a scope is not global. Size 15 at
    // factor 1.5 gives 22.5, stored as 22.
    const auto text = [&fields](std::string_view key) { return fields.text(key).value_or(std::string()); };
    isGlobal = text("scope") == "global";
    // Truncated toward zero; a factor that makes the size overflow saturates.
    fontSize = base::toIntSaturating(double(base::readInt(text("fontSize"))) * double(AnimationDecoder::getSY()));
    fontColor = text("fontColor");
    minValue = base::readInt(text("minValue"));
    maxValue = base::readInt(text("maxValue"));
}
