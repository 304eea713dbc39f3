#pragma once
// Drag positions of a slider cover column: where the page column's last
// vertical drag began and the offset the cover column followed last.
#include "platform/base/Object.h"

class KXSliderCoverPageContainersController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderCoverPageContainersController() = default;

public:
    ~KXSliderCoverPageContainersController() override = default;

    // The page scroll view's content offset y when the last drag began.
    float beganDragY = 0;
    // Its content offset y at the last followed step.
    float DragingY = 0;

    void setBeganDragY(float value) { beganDragY = value; }
    void setDragingY(float value) { DragingY = value; }
};
