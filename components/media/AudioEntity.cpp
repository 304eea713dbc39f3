/*
 * Converts the texts of the data's children into the sound's settings; a missing field is
 * converted as empty text, and isLoopPlay is copied only after the loop flag has been read.
 */
#include "components/media/AudioEntity.h"

#include "platform/base/TextReaders.h"

AudioEntity::AudioEntity() = default;
AudioEntity::~AudioEntity() = default;

void AudioEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    const auto text = [&fields](std::string_view key) { return fields.text(key).value_or(std::string()); };
    isAutoLoop = base::platformBool(text("AutoLoop"));
    isControlBarShow = base::platformBool(text("VideoControlBarIsShow"));
    isOnlineSource = base::platformBool(text("IsOnlineSource"));
    delayCount = base::readFloat(text("Delay"));
    isLoopPlay = isAutoLoop;
}
