#pragma once
// The table from an "AnimationType" name to an animation class.
#include "platform/base/Object.h"

#include <string_view>

class Animation;

class AnimationCreator {
public:
    // A new animation of the class the name selects (compared exactly,
    // letter case included); a plain Animation for any other name and for
    // the empty text.
    static base::Strong<Animation> createAnimation(std::string_view type);
};
