#include "components/exercise/TimerEntity.h"

#include "animation/AnimationDecoder.h"

#include "platform/base/TextReaders.h"

TimerEntity::TimerEntity() = default;
TimerEntity::~TimerEntity() = default;

void TimerEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    const auto text = [&fields](std::string_view key) { return fields.text(key).value_or(std::string()); };
    isDesOrder = base::platformBool(text("isPlayOrderbyDesc"));
    isMilliCount = base::platformBool(text("isPlayMillisecond"));
    isStatic = base::platformBool(text("isStaticType"));
    const std::string maximum = text("maxTimer");
    maxValue = maximum == "NaN" ? 60.0f : float(base::readInt(maximum));
    color = text("fontColor");
    fontSize = base::toIntSaturating(double(base::readInt(text("fontSize"))) * double(AnimationDecoder::getSY()));
}
