#pragma once
// Moves the object along a path through authored points. Chosen by the
// animation's "ClassName", not by its type. Without "Aspect" the object's
// centre follows a smooth spline through every point, the time between two
// points in proportion to the straight distance between them; with it the
// object follows a chain of Bézier curves over the points and turns to face
// its direction of travel. The object is held at its authored opacity.
// Layer keys "movementAnimation" (the spline move by itself) and
// "scaleAnimation" (the group). In the spline shape both report to this
// animation; only the group's reports reach the container, so a run starts
// and ends once.
#include "animation/Animation.h"

#include <vector>

class MovementAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MovementAnimation();

public:
    static constexpr const char* kMoveKey = "movementAnimation";
    static constexpr const char* kGroupKey = "scaleAnimation";

    // The path's points in the page, in points.
    std::vector<gfx::Point> points;
    // NO: spline through the points; YES: Bézier chain with turning.
    bool aspect = false;

    void animationDidStart(const layer::Animation& animation) override;
    void animationDidStop(const layer::Animation& animation, bool finished) override;
    void decode(const std::optional<xml::Node>& data) override;

    // The key time of each point: 0, then the running share of the path's
    // length. When the points all coincide they are evenly spaced.
    std::vector<double> keyTimes() const;
    // The same for any list of points.
    static std::vector<double> keyTimesOf(const std::vector<gfx::Point>& path);

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The frame as read (upright), the rotation and the authored opacity.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
