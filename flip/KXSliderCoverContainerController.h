#pragma once
// Drag state of the slider cover layer.
//
// Cover pages get no slide bindings: the slider cover controller only
// stores and reads these values while it follows the turner's scroll view.
#include "platform/base/Object.h"

class KXSliderCoverContainerController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderCoverContainerController() = default;

public:
    ~KXSliderCoverContainerController() override = default;

    // The turner's content offset x when the current drag began.
    float beginDragX = 0;
    // The last content offset x the cover layer followed.
    float dragingX = 0;
    // YES once the start of the current drag is taken.
    bool isInitPos = false;
    // One page step: the turner's scroll view frame width at the drag start.
    float scrollSpace = 0;

    void setBeginDragX(float value) { beginDragX = value; }
    void setDragingX(float value) { dragingX = value; }
    void setIsInitPos(bool value) { isInitPos = value; }
    void setScrollSpace(float value) { scrollSpace = value; }
};
