/*
 * Queues touch events on the shared dispatcher and, for whole gestures, runs the main loop so that
 * they are delivered. A gesture queues an event, runs a zero-length turn to dispatch it at the
 * current time, then advances the clock before the next event.
 */
#include "platform/ui/Touches.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/TouchDispatcher.h"

namespace ui {

namespace {
void deliver() { base::RunLoop::main().advance(0); }
} // namespace

void Touches::down(int id, gfx::Point p) { TouchDispatcher::shared().enqueue(TouchDispatcher::Kind::Down, id, p); }
void Touches::move(int id, gfx::Point p) { TouchDispatcher::shared().enqueue(TouchDispatcher::Kind::Move, id, p); }
void Touches::up(int id) { TouchDispatcher::shared().enqueue(TouchDispatcher::Kind::Up, id); }
void Touches::cancel(int id) { TouchDispatcher::shared().enqueue(TouchDispatcher::Kind::Cancel, id); }

void Touches::tap(gfx::Point p, int id) {
    down(id, p);
    deliver();
    base::RunLoop::main().advance(kTapDuration);
    up(id);
    deliver();
}

void Touches::drag(gfx::Point from, gfx::Point to, double seconds, int steps, int id) {
    if (steps < 1) steps = 1;
    down(id, from);
    deliver();
    // One second in 10 steps gives 0.1 s per move; zero or negative seconds put the whole drag at
    // one instant.
    double dt = seconds > 0 ? seconds / steps : 0;
    for (int i = 1; i <= steps; ++i) {
        base::RunLoop::main().advance(dt);
        float f = float(i) / float(steps);
        move(id, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        deliver();
    }
    up(id);
    deliver();
}

void Touches::pinch(gfx::Point c, float d0, float d1, double seconds, int steps) {
    if (steps < 1) steps = 1;
    // Fixed ids keep the two fingers apart from the default id 1 of tap and drag.
    const int a = 101, b = 102;
    down(a, {c.x - d0 / 2, c.y});
    down(b, {c.x + d0 / 2, c.y});
    deliver();
    double dt = seconds > 0 ? seconds / steps : 0;
    for (int i = 1; i <= steps; ++i) {
        base::RunLoop::main().advance(dt);
        // From 100 to 200 apart in 10 steps, step 5 gives 150, so the fingers sit 75 either side
        // of the centre.
        float d = d0 + (d1 - d0) * float(i) / float(steps);
        move(a, {c.x - d / 2, c.y});
        move(b, {c.x + d / 2, c.y});
        deliver();
    }
    up(a);
    up(b);
    deliver();
}

} // namespace ui
