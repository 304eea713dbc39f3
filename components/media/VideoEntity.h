#pragma once
// The record of a film object: the film's file (or address), whether it
// loops, whether its play button and the player's control bar show, its
// cover picture and the delay before its first start.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class VideoEntity : public KXContainerEntity {
public:
    VideoEntity();
    ~VideoEntity() override;

    // "AutoLoop", "VideoControlBarIsShow" (YES when the element is missing),
    // "IsOnlineSource" (platform flags), "CoverSourceID" and "Delay"
    // (seconds, with a fraction) of the "Data" element. A looping film is
    // not counted as a run that ends.
    void decodeData(const std::optional<xml::Node>& data) override;

    bool isAutoLoop = false;
    bool showControlBar = true;
    bool isOnlineVideo = false;
    // The cover picture's file name in the publication folder; none when the
    // element is missing.
    std::optional<std::string> coverName;
    float delayCount = 0;

    void setIsAutoLoop(bool value) { isAutoLoop = value; }
    void setShowControlBar(bool value) { showControlBar = value; }
    void setIsOnlineVideo(bool value) { isOnlineVideo = value; }
    void setCoverName(const std::optional<std::string>& value) { coverName = value; }
    void setDelayCount(float value) { delayCount = value; }
};
