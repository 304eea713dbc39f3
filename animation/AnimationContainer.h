#pragma once
// What an animation asks of the page object that plays it. The page
// runtime's container implements this; an animation holds it weakly, and
// only while the container has bound it for a play, pause or stop.
#include "platform/base/Object.h"

namespace ui { class View; }

class Animation;

class AnimationContainer {
public:
    virtual ~AnimationContainer() = default;

    // A run of `animation` has started on its view's layer.
    virtual void onAnimationStart(Animation& animation) = 0;
    // A run of `animation` ran to its end by itself. Never sent for a run
    // that was stopped or replaced, nor for one that repeats without end.
    virtual void onAnimationEnd(Animation& animation) = 0;

    // The object's authored opacity (`alpha` of its record).
    virtual float animationEntityAlpha() const = 0;
    // The root view of the object's component (`uicomponent`), or none.
    virtual base::Strong<ui::View> animationComponentView() const = 0;
};
