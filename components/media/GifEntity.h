#pragma once
// The record of a frame sequence: picture files of the publication folder
// shown one after another over `duration` milliseconds, once or in a loop.
#include "book/KXContainerEntity.h"

#include <string>
#include <vector>

class GifEntity : public KXContainerEntity {
public:
    GifEntity();
    ~GifEntity() override;

    // "IsStroyTelling" of the "Container" element, as a flag text (NO only
    // when missing or exactly "false").
    void decode(const xml::Node& container) override;
    // "GifDuration", the "GifFrames"/"GifFrame" names (each frame's
    // "LocalSourceID", empty when it has none) and "IsPlayOnetime" of the
    // "Data" element; then the base `isLoopPlay` follows the loop flag.
    void decodeData(const std::optional<xml::Node>& data) override;
    bool stroyTelling() const override { return isGifStroyTelling; }

    double duration = 0;               // milliseconds for one run
    int times = 0;                     // not read
    std::vector<std::string> images;   // frame file names, in order
    bool isLoop = false;               // NOT "IsPlayOnetime"
    bool isGifStroyTelling = false;    // the sequence can be dragged

    void setDuration(double value) { duration = value; }
    void setImages(const std::vector<std::string>& value) { images = value; }
    void setIsLoop(bool value) { isLoop = value; }
};
