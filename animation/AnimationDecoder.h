#pragma once
// Turns one "Animation" element into an animation object, and keeps the two
// process-wide scale factors (book units to screen points) of the container
// being decoded.
//
// The container decoder sets both factors at the start of every container,
// before its animations are decoded; the decoders of some animations and
// components read them while that container is decoded. They keep the last
// container's values and are 1.0 at start-up (and after a test reset).
#include "platform/base/Object.h"
#include "platform/xml/Node.h"

class Animation;

class AnimationDecoder {
public:
    // The class path that selects the path movement, whatever the type.
    static constexpr const char* kMovePathClassName =
        "com.tavro.flex.core.movement.model::CatmullRomMovePath";

    AnimationDecoder() = default;

    // A new, decoded animation for an "Animation" element.
    static base::Strong<Animation> decode(const xml::Node& animation);

    static void setSX(float sx);
    static void setSY(float sy);
    static float getSX();
    static float getSY();
};
