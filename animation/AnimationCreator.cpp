/*
 * Turns a type name into a new animation object by searching a constant table that pairs the names
 * each class lists with a function making that class. A new class needs a kTypeNames list and a
 * row in the table; without the row its names give the plain base animation.
 */
#include "animation/AnimationCreator.h"

#include "animation/AdvanceAnimation.h"
#include "animation/Animation.h"
#include "animation/ClockRotateAnimation.h"
#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"
#include "animation/MoveFromBottomFadeInAnimation.h"
#include "animation/MoveFromLeftFadeInAnimation.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromTopFadeInAnimation.h"
#include "animation/MoveFromUp.h"
#include "animation/RotateAnimation.h"
#include "animation/RotateMoveInAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShakeAnimation.h"
#include "animation/WipeAnimation.h"

#include <span>
#include <string_view>

namespace {

using Maker = base::Strong<Animation> (*)();

// Gives every class a maker of the same signature, returning the base pointer, so that one
// function pointer type fits all rows.
template <class T>
base::Strong<Animation> make() {
    return base::make<T>();
}

// The names a class answers to, as the class itself lists them.
struct Row {
    // Refers to the static array of the class without copying it, and lets lists of different
    // lengths share one row type.
    std::span<const std::string_view> names;
    Maker maker;
};

template <class T>
constexpr Row row() {
    return {T::kTypeNames, &make<T>};
}

} // namespace

base::Strong<Animation> AnimationCreator::createAnimation(std::string_view type) {
    // In this order; the first equal name decides.
    static constexpr Row rows[] = {
        row<FadeInAnimation>(),
        row<MoveFromBottomFadeInAnimation>(),
        row<RotateMoveInAnimation>(),
        row<ScaleAnimation>(),
        row<RotateAnimation>(),
        row<ShakeAnimation>(),
        row<ClockRotateAnimation>(),
        row<CustomScaleAnimation>(),
        row<MoveFromTopFadeInAnimation>(),
        row<MoveFromLeftFadeInAnimation>(),
        row<MoveFromRightFadeInAnimation>(),
        row<MoveFromUp>(),
        row<MoveFromRight>(),
        row<AdvanceAnimation>(),
        row<WipeAnimation>(),
    };
    // Names are compared whole and with case: "ANIMATION_SENIOR" reaches AdvanceAnimation,
    // "animation_senior" does not.
    for (const Row& r : rows)
        for (std::string_view name : r.names)
            if (type == name) return r.maker();
    return base::make<Animation>();
}
