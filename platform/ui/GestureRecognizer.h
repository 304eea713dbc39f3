#pragma once
// Gesture recognisers: attached to a view, they see every touch that begins
// on that view or below it and turn touch sequences into actions.
//
// States: possible 0, began 1, changed 2, ended 3 (= recognised),
// cancelled 4, failed 5. Discrete kinds go from possible to ended;
// continuous kinds go began, changed…, then ended or cancelled.
//
// Arbitration among the recognisers of one touch sequence (the candidates:
// the enabled recognisers of the hit view and of each ancestor up to the
// window, deepest view first, then in the order they were added):
//   - the delegate's shouldReceiveTouch is asked once per recogniser and
//     touch; NO leaves the recogniser out for that touch;
//   - one-finger one-tap recognisers above a button that was hit are left
//     out, and a touch that begins on a slider's thumb leaves out every
//     recogniser above the slider;
//   - the candidates see each touch event in order; shouldBegin is asked
//     just before a recogniser leaves the possible state (NO: it fails);
//   - when one recognises, every other candidate still possible that saw
//     one of its touches fails, unless either delegate lets the pair
//     recognise together; within one event the first candidate in order
//     wins;
//   - a recogniser that requires another to fail waits until that one
//     fails (then recognises) or recognises (then fails);
//   - a recogniser that yields to inner views (a page's tap, the pan of a
//     strip of pages) waits likewise for every candidate of a view inside
//     its own view that shares its touches and could still take them: the
//     innermost views claim a touch first, and it gets what none of them
//     took; a continuous one whose touches have all lifted meanwhile no
//     longer begins;
//   - a view that claims its touches (View::claimsTouches, a web page)
//     keeps its taps: a tap yielding to inner views fails on it, and any
//     other tap that recognises leaves it its touch (its ended phase comes
//     after the action); a drag, a swipe or a pinch that takes the touch
//     cancels it there as anywhere;
//   - the hit view gets began at once (unless a candidate delays it),
//     touchesCancelled when a candidate with cancelsTouchesInView
//     recognises, and an ended phase held while a candidate with
//     delaysTouchesEnded is still possible, delivered after the action.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;
class GestureRecognizer;
class TouchDispatcher;

enum class GestureState : int {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Recognized = 3,
    Cancelled = 4,
    Failed = 5,
};

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer* /*recognizer*/, Touch* /*touch*/) {
        return true;
    }
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer* /*recognizer*/) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer* /*recognizer*/,
                                                                GestureRecognizer* /*other*/) {
        return false;
    }
};

class GestureRecognizer : public base::Object {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    ~GestureRecognizer() override;

    // Several target-action pairs; the target is held weakly and an action
    // whose target has gone is skipped.
    void addTarget(const base::Weak<base::Object>& target, Action action);
    void addTarget(const base::Weak<base::Object>& target, std::function<void()> action);
    void removeTarget(const base::Object* target);

    GestureState state() const { return state_; }

    bool isEnabled() const { return enabled_; }
    // Disabling cancels a recogniser that has begun and fails one that is
    // still possible.
    void setEnabled(bool enabled);

    bool cancelsTouchesInView = true;
    bool delaysTouchesBegan = false;
    bool delaysTouchesEnded = true;
    // Takes only the touches that no recogniser of a view inside its own
    // view takes (see the arbitration above). NO by default.
    bool yieldsToInnerViews = false;

    void setDelegate(const std::weak_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // This recogniser waits for `other` to fail before it recognises.
    void requireToFail(const base::Strong<GestureRecognizer>& other);

    View* view() const { return view_; }

    // The centroid of the recogniser's current touches (the last ones when
    // they have lifted), in the view's space (null: window coordinates).
    virtual gfx::Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const;
    gfx::Point locationOfTouch(std::size_t index, const View* view) const;

    // ---- for subclasses and the dispatcher ----
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to the start, when the touch sequence is over.
    virtual void reset();
    // YES while a recogniser that saw all its touches lift still waits for
    // more (a multi-tap between its taps); others fail when touches end.
    virtual bool waitsForMoreTouches() const { return false; }
    // Whether this recogniser is a one-finger one-tap kind (the button rule).
    virtual bool isSingleTap() const { return false; }
    // Whether it is a tap of any count (the rule of views that claim their
    // touches).
    virtual bool isTap() const { return false; }
    // YES while it cannot recognise with the touches it has (a two-finger
    // kind with one finger down): it keeps no yielding recogniser waiting.
    virtual bool needsMoreTouches() const { return false; }

    // Requests a state change; the arena applies the arbitration rules.
    void setState(GestureState state);

    // Set by View::addGestureRecognizer.
    void setView(View* view) { view_ = view; }

    const TouchSet& trackedTouches() const { return touches_; }

protected:
    GestureRecognizer() = default;
    void teardown() override;

private:
    friend class TouchDispatcher;
    struct Target {
        base::Weak<base::Object> target;
        Action action;
    };
    void sendActions();
    bool canTransition(GestureState to) const;

    std::vector<Target> targets_;
    GestureState state_ = GestureState::Possible;
    GestureState pendingState_ = GestureState::Possible;   // held by require-to-fail
    bool pending_ = false;
    bool enabled_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<base::Weak<GestureRecognizer>> requiredToFail_;
    View* view_ = nullptr;
    TouchSet touches_;         // touches it is tracking in this sequence
    gfx::Point lastLocation_;  // window coordinates, kept after the touches lift
    bool inArena_ = false;
};

} // namespace ui
