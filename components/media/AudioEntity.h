#pragma once
// The record of a sound object: a file of the publication folder or an
// online address (the base `dataid`), played once or in a loop, shown as a
// small play symbol or as a control bar, after a start delay.
//
// The flags are the platform's boolean reading of their texts (a text that
// begins, after blanks, a sign and zeros, with Y, y, T, t or a digit 1 to 9
// is YES). The delay is seconds, fractions kept.
#include "book/KXContainerEntity.h"

class AudioEntity : public KXContainerEntity {
public:
    AudioEntity();
    ~AudioEntity() override;

    // "AutoLoop", "VideoControlBarIsShow", "IsOnlineSource" and "Delay" of
    // the "Data" element; then the base `isLoopPlay` follows the loop flag,
    // so the page does not wait for the end of a looping sound.
    void decodeData(const std::optional<xml::Node>& data) override;

    bool isAutoLoop = false;        // starts again at its end
    bool isControlBarShow = false;  // a control bar instead of the play symbol
    bool isOnlineSource = false;    // `dataid` is an address, not a file name
    float delayCount = 0;           // seconds before the first start

    void setIsAutoLoop(bool value) { isAutoLoop = value; }
    void setIsControlBarShow(bool value) { isControlBarShow = value; }
    void setIsOnlineSource(bool value) { isOnlineSource = value; }
    void setDelayCount(float value) { delayCount = value; }
};
