/*
 * Fills a film record from the child elements of its data element, turning their texts into flags,
 * a cover name and a delay.
 */
#include "components/media/VideoEntity.h"

#include "platform/base/TextReaders.h"

VideoEntity::VideoEntity() = default;
VideoEntity::~VideoEntity() = default;

void VideoEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    const auto text = [&fields](std::string_view key) { return fields.text(key).value_or(std::string()); };
    isAutoLoop = base::platformBool(text("AutoLoop"));
    // Kept optional so that a missing element leaves the control bar showing, as opposed to one
    // that says no.
    const std::optional<std::string> bar = fields.text("VideoControlBarIsShow");
    showControlBar = bar ? base::platformBool(*bar) : true;
    isOnlineVideo = base::platformBool(text("IsOnlineSource"));
    coverName = fields.text("CoverSourceID");
    delayCount = base::readFloat(text("Delay"));
    isLoopPlay = isAutoLoop;
}
