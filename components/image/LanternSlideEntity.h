#pragma once
// The record of a lantern slideshow: pictures shown one at a time, each
// with the transition that brings it in (type, direction, duration) and the
// time it stays, how the reader may switch pictures (tap, swipe or both),
// whether the show loops and whether manual switching wraps from the last
// picture to the first.
//
// Read from the object's "Data" element:
//   - "SwitchType": "slide" swipes only, "click" taps only, anything else
//     (or nothing) both;
//   - "IsLoop", "IsEndToStart": YES only for exactly "true";
//   - "Images": each "Image" child in order: "AniType" through the type
//     codes, "AniProperty" through the direction codes, the texts of
//     "Delay", "Duration" (milliseconds) and "SourceID" as written. After
//     the pictures, `isAutoPlay` takes the record's start flag and the
//     record's loop flag takes `isLoop`, so the page does not wait for a
//     looping show to end. Without "Images" both stay as they are.
//
// Picture i is the file `rootPath`/`dataid`/`showImgArr`[i].
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LanternSlideEntity : public KXContainerEntity {
public:
    LanternSlideEntity();
    ~LanternSlideEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    // Type codes: "transitionFade" 0, "transitionPush" 1, "transitionReveal"
    // 2, "transitionMoveIn" 3, "cubeEffect" 4, "suckEffect" 5, "flipEffect"
    // 6, "rippleEffect" 7, "pageCurl" 8, "pageUnCurl" 9, anything else 0.
    static int typeCode(std::string_view text);
    // Direction codes: "right" 0, "left" 1, "up" 2, "down" 3, anything
    // else 4 (no direction). Exact texts.
    static int directionCode(std::string_view text);

    // ---- fields ----
    bool isSwipe = false;        // the next transition was started by a swipe
    bool isAutoPlay = false;     // the show switches pictures by itself
    bool isLoop = false;         // automatic switching starts again after the last
    bool isEndToStart = false;   // manual switching wraps between last and first
    bool isClickSwitch = true;   // a tap switches to the next picture
    bool isSlideSwitch = true;   // a swipe switches pictures
    int swipeDir = 0;            // last swipe: 0 left, 1 right, 2 up, 3 down
    int loopCount = 0;           // not used
    std::vector<std::string> showImgArr;             // picture file names
    std::vector<int> animationTypeArr;               // type code per picture
    std::vector<int> animationDirArr;                // direction code per picture
    std::vector<std::string> animationDurationArr;   // ms, as written
    std::vector<std::string> animationDelayArr;      // ms, as written

    void setIsSwipe(bool value) { isSwipe = value; }
    void setIsAutoPlay(bool value) { isAutoPlay = value; }
    void setIsLoop(bool value) { isLoop = value; }
    void setIsEndToStart(bool value) { isEndToStart = value; }
    void setIsClickSwitch(bool value) { isClickSwitch = value; }
    void setIsSlideSwitch(bool value) { isSlideSwitch = value; }
    void setSwipeDir(int value) { swipeDir = value; }
    void setLoopCount(int value) { loopCount = value; }
    void setShowImgArr(const std::vector<std::string>& value) { showImgArr = value; }
    void setAnimationTypeArr(const std::vector<int>& value) { animationTypeArr = value; }
    void setAnimationDirArr(const std::vector<int>& value) { animationDirArr = value; }
    void setAnimationDurationArr(const std::vector<std::string>& value) { animationDurationArr = value; }
    void setAnimationDelayArr(const std::vector<std::string>& value) { animationDelayArr = value; }
};
