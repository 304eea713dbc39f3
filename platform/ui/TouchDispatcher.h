#pragma once
// Delivers injected touches: finds the hit view, runs the gesture
// recognisers' arbitration (GestureRecognizer.h) and hands the hit view its
// phases. Input is queued and dispatched in the input step of the next
// run-loop turn, at the loop's current time.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <deque>
#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

class TouchDispatcher {
public:
    static TouchDispatcher& shared();

    // Points are upright screen coordinates (as a screenshot shows them).
    enum class Kind { Down, Move, Up, Cancel };
    void enqueue(Kind kind, int id, gfx::Point upright = {});
    // Dispatches everything queued (the input step of a turn).
    void dispatchQueued();
    bool hasQueued() const { return !queue_.empty(); }

    // The arena's side of GestureRecognizer::setState and setEnabled.
    void requestState(GestureRecognizer& recognizer, GestureState to);
    void recognizerDisabled(GestureRecognizer& recognizer);

    // Touches currently down.
    std::size_t activeTouchCount() const;
    // Ends every touch sequence at once, telling nobody (tests).
    void resetForTests();

private:
    TouchDispatcher() = default;

    struct Record {
        base::Strong<Touch> touch;
        bool active = true;
        bool viewBegan = false;
        bool viewDone = false;
        bool cancelledForView = false;
        bool excludedFromView = false;
        bool beganHeld = false;
        bool endedHeld = false;
        std::vector<base::Weak<GestureRecognizer>> recognizers;
    };
    struct Input {
        Kind kind;
        int id;
        gfx::Point upright;
    };

    void handleDown(int id, gfx::Point upright);
    void handleMoves(const std::vector<std::pair<int, gfx::Point>>& moves);
    void handleEnd(int id, bool cancelled);
    std::shared_ptr<Record> activeRecord(int id) const;
    std::vector<base::Strong<GestureRecognizer>> candidatesFor(View* hit, const Touch& touch);
    bool live(const GestureRecognizer& r) const;
    bool tracks(const GestureRecognizer& r, const Touch& t) const;
    bool viewCanReceive(const Record& r) const;
    void deliverToView(Record& r, TouchPhase phase);
    void recognize(GestureRecognizer& r, GestureState to);
    void fail(GestureRecognizer& r);
    void resolvePending();
    void cancelForView(Record& r);
    void settle();
    void endSequence();
    bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
    // The require-to-fail state of a recogniser's recognition: waiting for
    // a recogniser it must see fail (or, yielding to inner views, for a
    // candidate inside its view), or lost to one that recognised.
    // A tap that yields to inner views is also lost when it began on a view
    // inside its own that claims its touches.
    void awaited(const GestureRecognizer& r, bool& waiting, bool& lost) const;
    // Whether the touch's view, or a view between it and `outer` (outer
    // itself excluded; null: the window), claims its touches.
    static bool claimedBelow(const Touch& touch, const View* outer);
    bool anyDelaying(const Record& r, bool ended) const;

    std::deque<Input> queue_;
    std::vector<std::shared_ptr<Record>> records_;
    std::vector<base::Strong<GestureRecognizer>> candidates_;
    Event event_;
    int depth_ = 0;
    // Multi-tap counting of touches.
    gfx::Point lastTapPoint_;
    double lastTapTime_ = -1e9;
    int lastTapCount_ = 0;
};

} // namespace ui
