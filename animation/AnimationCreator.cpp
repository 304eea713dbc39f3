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

#include <initializer_list>

namespace {

using Maker = base::Strong<Animation> (*)();

template <class T>
base::Strong<Animation> make() {
    return base::make<T>();
}

struct Row {
    std::initializer_list<const char*> names;
    Maker maker;
};

} // namespace

base::Strong<Animation> AnimationCreator::createAnimation(std::string_view type) {
    // In this order; the first equal name decides.
    static const Row rows[] = {
        {{"ANIMATION_FADEIN", "ANIMATION_FADEOUT"}, &make<FadeInAnimation>},
        {{"FLOATIN_UP", "FLOATOUT_UP"}, &make<MoveFromBottomFadeInAnimation>},
        {{"ANIMATION_TURNIN", "ANIMATION_TURNOUT"}, &make<RotateMoveInAnimation>},
        {{"ANIMATION_ZOOMOUT", "ANIMATION_ZOOMIN"}, &make<ScaleAnimation>},
        {{"ANIMATION_ROTATEIN", "ANIMATION_ROTATEOUT"}, &make<RotateAnimation>},
        {{"ANIMATION_SEESAW"}, &make<ShakeAnimation>},
        {{"ANIMATION_SPIN"}, &make<ClockRotateAnimation>},
        {{"SCALE_HORZ", "SCALE_VERT", "SCALE_ALL"}, &make<CustomScaleAnimation>},
        {{"FLOATIN_DOWN", "FLOATOUT_DOWN"}, &make<MoveFromTopFadeInAnimation>},
        {{"FLOATIN_LEFT", "FLOATOUT_LEFT"}, &make<MoveFromLeftFadeInAnimation>},
        {{"FLOATIN_RIGHT", "FLOATOUT_RIGHT"}, &make<MoveFromRightFadeInAnimation>},
        {{"MOVE_DOWN", "MOVE_UP"}, &make<MoveFromUp>},
        {{"MOVE_LEFT", "MOVE_RIGHT"}, &make<MoveFromRight>},
        {{"ANIMATION_SENIOR"}, &make<AdvanceAnimation>},
        {{"WIPEOUT_UP", "WIPEOUT_DOWN", "WIPEOUT_LEFT", "WIPEOUT_RIGHT"}, &make<WipeAnimation>},
    };
    for (const Row& row : rows)
        for (const char* name : row.names)
            if (type == name) return row.maker();
    return base::make<Animation>();
}
