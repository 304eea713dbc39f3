#pragma once
// Touch injection for tests and the desktop presenter, in upright screen
// coordinates (as a screenshot shows them). Each event is queued and
// delivered in the input step of the next turn, at the loop's current time.
//
// tap, drag and pinch drive the run loop themselves, advancing the virtual
// clock between their steps; down, move, up and cancel only queue.
#include "platform/gfx/Geometry.h"

namespace ui {

class Touches {
public:
    static void down(int id, gfx::Point p);
    static void move(int id, gfx::Point p);
    static void up(int id);
    static void cancel(int id);

    // Down, 0.05 s, up; each step delivered.
    static void tap(gfx::Point p, int id = 1);
    // Down at `from`, then `steps` moves evenly spread over `seconds` to
    // `to`, then up at the time of the last move.
    static void drag(gfx::Point from, gfx::Point to, double seconds, int steps = 10, int id = 1);
    // Two fingers on a line through `centre`, `d0` apart, moving to `d1`
    // apart over `seconds`, then lifting.
    static void pinch(gfx::Point centre, float d0, float d1, double seconds, int steps = 10);

    static constexpr double kTapDuration = 0.05;
};

} // namespace ui
