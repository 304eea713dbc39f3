#pragma once
// The slide of a palette button of the colouring screen: its shown
// position moves 20 design units sideways in half a second and stays there
// (the button's frame never changes). MoveAnimation slides a button of the
// right column: out (to the left) when `isRevser` is YES, back when NO.
// MoveAnimationReverse slides a button of the left column the other way.
#include "platform/base/Object.h"

namespace ui { class View; }

class MoveAnimation {
public:
    MoveAnimation();
    virtual ~MoveAnimation();
    MoveAnimation(const MoveAnimation&) = delete;
    MoveAnimation& operator=(const MoveAnimation&) = delete;

    // Without a view, nothing. Otherwise drops every animation of the view's
    // layer and adds the slide under "moveFromBottomFadeIn".
    void play();
    // Nothing.
    void stop() {}

    base::Strong<ui::View> view() const { return _view.lock(); }
    void setView(const base::Strong<ui::View>& view) { _view = view; }
    bool isRevser = true;
    float scaleW = 1.0f;
    void setIsRevser(bool value) { isRevser = value; }
    void setScaleW(float value) { scaleW = value; }

    // The layer key of the slide.
    static constexpr const char* kKey = "moveFromBottomFadeIn";

protected:
    // The distance of the slide out along x: −20 design units here.
    virtual float outward() const;

private:
    base::Weak<ui::View> _view;
};

class MoveAnimationReverse : public MoveAnimation {
public:
    MoveAnimationReverse();
    ~MoveAnimationReverse() override;

protected:
    // +20 design units.
    float outward() const override;
};
