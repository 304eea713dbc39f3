/*
 * Turns queued finger input into touches and settles which gesture recognisers and which view get
 * them. The run loop's input step drains the queue. A finger going down gathers recognisers from
 * the hit view outwards into the arena, candidates_, and each phase is offered to them before the
 * view. Recognisers answer through requestState, which lets them recognise, makes them wait or
 * fails them. Callbacks run with depth_ raised, so settle does its work at the outermost level: it
 * releases held phases and ends the sequence when nothing is still undecided.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Multi-tap: the next touch-down within this time and distance of the last
// lift counts one more tap.
constexpr double kTapInterval = 0.35;
constexpr float kTouchTapSlop = 10;
} // namespace

TouchDispatcher& TouchDispatcher::shared() {
    // Made on first use and never deleted, so the input hook and the test reset are registered
    // once and can reach it at any time.
    static TouchDispatcher* instance = [] {
        auto* d = new TouchDispatcher();
        base::RunLoop::main().addPhaseHook(base::TurnPhase::Input, [] { TouchDispatcher::shared().dispatchQueued(); });
        base::onTestReset("ui.TouchDispatcher", [] { TouchDispatcher::shared().resetForTests(); });
        return d;
    }();
    return *instance;
}

void TouchDispatcher::enqueue(Kind kind, int id, gfx::Point upright) {
    queue_.push_back({kind, id, upright});
    // Makes the loop run a turn at the current time; the input step of that
    // turn dispatches the queue.
    base::RunLoop::main().post([] {});
}

void TouchDispatcher::dispatchQueued() {
    // Each input is taken off the queue before it is handled, so input queued by a handler is
    // dispatched in this same loop.
    while (!queue_.empty()) {
        Input in = queue_.front();
        queue_.pop_front();
        if (in.kind == Kind::Move) {
            // Moves of different fingers queued together are one event, as
            // two fingers of a pinch move together.
            std::vector<std::pair<int, gfx::Point>> moves{{in.id, in.upright}};
            // A second move of the same finger closes the group, so its steps stay separate: moves
            // of fingers 1, 2, 1 become one event for 1 and 2 and another for 1.
            while (!queue_.empty() && queue_.front().kind == Kind::Move &&
                   std::none_of(moves.begin(), moves.end(), [&](auto& m) { return m.first == queue_.front().id; })) {
                moves.emplace_back(queue_.front().id, queue_.front().upright);
                queue_.pop_front();
            }
            handleMoves(moves);
            continue;
        }
        switch (in.kind) {
        case Kind::Down: handleDown(in.id, in.upright); break;
        case Kind::Move: break;
        case Kind::Up: handleEnd(in.id, false); break;
        case Kind::Cancel: handleEnd(in.id, true); break;
        }
    }
}

std::size_t TouchDispatcher::activeTouchCount() const {
    // Records of lifted fingers stay until the sequence ends, so the list's size would count too
    // many.
    return std::size_t(std::count_if(records_.begin(), records_.end(), [](auto& r) { return r->active; }));
}

void TouchDispatcher::resetForTests() {
    queue_.clear();
    // Recognisers outlive the reset, so their arena state is cleared by hand; no action is sent.
    for (auto& c : candidates_) {
        c->state_ = GestureState::Possible;
        c->pending_ = false;
        c->inArena_ = false;
        c->touches_.clear();
    }
    candidates_.clear();
    records_.clear();
    event_ = Event{};
    // Far enough in the past that the next touch-down cannot count as a further tap.
    lastTapTime_ = -1e9;
    lastTapCount_ = 0;
}

// One id can have several records in a sequence, as when a finger lifts and comes down again for a
// double tap; at most one of them is active.
std::shared_ptr<TouchDispatcher::Record> TouchDispatcher::activeRecord(int id) const {
    for (auto& r : records_)
        if (r->active && r->touch->id == id) return r;
    return nullptr;
}

// Tells whether a recogniser still takes touch phases. A pending one does not: it has made its
// request and waits for resolvePending to recognise or fail it.
bool TouchDispatcher::live(const GestureRecognizer& r) const {
    if (!r.enabled_ || r.pending_) return false;
    return r.state_ == GestureState::Possible || r.state_ == GestureState::Began ||
           r.state_ == GestureState::Changed;
}

bool TouchDispatcher::tracks(const GestureRecognizer& r, const Touch& t) const {
    return std::any_of(r.touches_.begin(), r.touches_.end(), [&](auto& x) { return x.get() == &t; });
}

// Walks from the hit view outwards. Past the nearest button, single-tap recognisers are left out,
// so a tap on a button in a panel does not also reach the panel's single tap, while the panel's
// other recognisers stay. With the finger on the thumb of the nearest slider, the walk stops after
// that slider, so nothing outside it can take the drag.
std::vector<base::Strong<GestureRecognizer>> TouchDispatcher::candidatesFor(View* hit, const Touch& touch) {
    std::vector<base::Strong<GestureRecognizer>> out;
    // The button rule and the slider-thumb rule.
    View* button = nullptr;
    for (View* v = hit; v; v = v->superview())
        if (dynamic_cast<Button*>(v)) {
            button = v;
            break;
        }
    View* thumbSlider = nullptr;
    for (View* v = hit; v; v = v->superview())
        if (auto* s = dynamic_cast<Slider*>(v)) {
            if (s->thumbHitRect().contains(touch.location(s))) thumbSlider = v;
            break;
        }
    bool aboveButton = false, aboveSlider = false;
    for (View* v = hit; v; v = v->superview()) {
        if (!aboveSlider || !thumbSlider) {
            v->prepareGestureRecognizers();
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                if (aboveButton && r->isSingleTap()) continue;
                out.push_back(r);
            }
        }
        // Set after the view's own recognisers were read, so a single tap on the button itself is
        // kept.
        if (v == button) aboveButton = true;
        if (v == thumbSlider) aboveSlider = true;
        if (aboveSlider) break;
    }
    return out;
}

// A view is out of the running once a recogniser took the touch, when the finger was a surplus one
// on a single-touch view, or after its ended or cancelled phase. The view may also have been
// released or have left its window since the touch-down.
bool TouchDispatcher::viewCanReceive(const Record& r) const {
    if (r.cancelledForView || r.excludedFromView || r.viewDone) return false;
    auto v = r.touch->view();
    return v && !v->isReleased() && v->window() != nullptr;
}

void TouchDispatcher::deliverToView(Record& r, TouchPhase phase) {
    auto v = r.touch->view();
    if (!v) return;
    TouchSet set{r.touch};
    switch (phase) {
    case TouchPhase::Began:
        // The flags here are set before the view is called, because its handler may come back into
        // the dispatcher, and cancelForView must then see that the view has begun or is done.
        r.viewBegan = true;
        v->touchesBegan(set, &event_);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: v->touchesMoved(set, &event_); break;
    case TouchPhase::Ended:
        r.viewDone = true;
        v->touchesEnded(set, &event_);
        break;
    case TouchPhase::Cancelled:
        r.viewDone = true;
        v->touchesCancelled(set, &event_);
        break;
    }
}

// A pending recogniser is still in the Possible state, so it goes on delaying the view until it is
// resolved.
bool TouchDispatcher::anyDelaying(const Record& r, bool ended) const {
    for (auto& w : r.recognizers) {
        auto g = w.lock();
        if (!g || !g->inArena_) continue;
        bool delays = ended ? g->delaysTouchesEnded : g->delaysTouchesBegan;
        if (delays && g->enabled_ && g->state_ == GestureState::Possible) return true;
    }
    return false;
}

void TouchDispatcher::handleDown(int id, gfx::Point upright) {
    if (activeRecord(id)) return;   // already down
    auto& app = Application::shared();
    gfx::Point pw = app.windowPointFromUpright(upright);
    base::Strong<Window> window;
    base::Strong<View> hit;
    for (auto& w : app.windowsFrontToBack()) {
        // The front window is kept as the touch's window in case no window reports a hit.
        if (!window) window = w;
        if (auto h = w->hitTest(w->layer()->fromSuperlayer(pw), &event_)) {
            window = w;
            hit = h;
            break;
        }
    }
    double now = base::RunLoop::main().now();
    auto touch = std::make_shared<Touch>();
    touch->id = id;
    touch->phase = TouchPhase::Began;
    touch->timestamp = now;
    touch->startTime_ = now;
    touch->location_ = touch->previous_ = touch->start_ = pw;
    touch->view_ = hit;
    touch->window_ = window;
    float dx = pw.x - lastTapPoint_.x, dy = pw.y - lastTapPoint_.y;
    // With a lift at time 1.0 at (100, 100), a touch-down at 1.2 at (103, 104) is 0.2 s and 5
    // units away, so it continues the count; at 1.5 it would start again at 1.
    if (now - lastTapTime_ <= kTapInterval && std::sqrt(dx * dx + dy * dy) <= kTouchTapSlop) {
        touch->tapCount = lastTapCount_ + 1;
    } else {
        touch->tapCount = 1;
    }
    auto rec = std::make_shared<Record>();
    rec->touch = touch;
    records_.push_back(rec);
    event_.touches_.push_back(touch);
    event_.timestamp = now;
    // A touch that hit nothing keeps its record, so its moves and lift are still matched by id,
    // but no recogniser or view gets it.
    if (!hit) return;

    // While this is raised, a settle reached from a recogniser's request returns at once.
    // Otherwise it could end the sequence and clear the lists while the touch is still being
    // handed out.
    ++depth_;
    for (auto& c : candidatesFor(hit.get(), *touch)) {
        bool inArena = std::find(candidates_.begin(), candidates_.end(), c) != candidates_.end();
        // A recogniser brought in by an earlier finger takes this one too, unless it has already
        // finished, failed or is pending.
        if (inArena && !live(*c)) continue;
        if (auto d = c->delegate())
            if (!d->gestureRecognizerShouldReceiveTouch(c.get(), touch.get())) continue;
        if (!inArena) {
            candidates_.push_back(c);
            // Mirrors membership of candidates_. From here the recogniser's state requests are
            // arbitrated instead of taken as they are.
            c->inArena_ = true;
        }
        rec->recognizers.push_back(c);
        c->touches_.push_back(touch);
        c->lastLocation_ = pw;
    }
    // Recognisers first, in the arena's order, then the hit view.
    auto order = candidates_;
    // Asked again for each one, as a recogniser called earlier in the loop may have failed those
    // after it.
    for (auto& c : order)
        if (live(*c) && tracks(*c, *touch)) c->touchesBegan({touch}, event_);

    // A view that takes one finger at a time is not given a second one while the first is down,
    // and never gets that finger later in its life either. Recognisers still follow it.
    if (!hit->multipleTouchEnabled) {
        for (auto& other : records_)
            if (other != rec && other->active && other->touch->view() == hit && !other->excludedFromView)
                rec->excludedFromView = true;
    }
    if (viewCanReceive(*rec)) {
        // A began phase that a recogniser delays is held, not dropped. Moves that come in the
        // meantime are not stored for the view, as it is sent moves only after its began phase.
        if (anyDelaying(*rec, false)) rec->beganHeld = true;
        else deliverToView(*rec, TouchPhase::Began);
    }
    --depth_;
    settle();
}

void TouchDispatcher::handleMoves(const std::vector<std::pair<int, gfx::Point>>& moves) {
    double now = base::RunLoop::main().now();
    std::vector<std::shared_ptr<Record>> moved;
    // All locations are updated before the first recogniser is called, so one that tracks two
    // fingers sees both at their new places. Moves of unknown fingers are skipped.
    for (auto& [id, upright] : moves) {
        auto rec = activeRecord(id);
        if (!rec) continue;
        auto& t = *rec->touch;
        t.previous_ = t.location_;
        t.location_ = Application::shared().windowPointFromUpright(upright);
        t.phase = TouchPhase::Moved;
        t.timestamp = now;
        moved.push_back(rec);
    }
    if (moved.empty()) return;
    event_.timestamp = now;
    ++depth_;
    auto order = candidates_;
    for (auto& c : order) {
        if (!live(*c)) continue;
        TouchSet mine;
        for (auto& rec : moved)
            if (tracks(*c, *rec->touch)) mine.push_back(rec->touch);
        if (mine.empty()) continue;
        c->lastLocation_ = mine.back()->location_;
        c->touchesMoved(mine, event_);
    }
    for (auto& rec : moved)
        if (rec->viewBegan && viewCanReceive(*rec)) deliverToView(*rec, TouchPhase::Moved);
    --depth_;
    settle();
}

void TouchDispatcher::handleEnd(int id, bool cancelled) {
    auto rec = activeRecord(id);
    if (!rec) return;
    auto& t = *rec->touch;
    double now = base::RunLoop::main().now();
    // The lift brings no new location: the touch ends where it last was, and reads as not having
    // moved in this phase.
    t.previous_ = t.location_;
    t.phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
    t.timestamp = now;
    event_.timestamp = now;
    ++depth_;
    auto order = candidates_;
    for (auto& c : order)
        if (live(*c) && tracks(*c, t)) {
            if (cancelled) c->touchesCancelled({rec->touch}, event_);
            else c->touchesEnded({rec->touch}, event_);
        }
    // From here the finger counts as lifted: its id can come down again as a new touch, and settle
    // may find that all fingers are up.
    rec->active = false;
    if (viewCanReceive(*rec)) {
        if (cancelled) {
            // A view that never got the began phase gets no cancelled phase either.
            if (rec->viewBegan) deliverToView(*rec, TouchPhase::Cancelled);
            rec->beganHeld = false;
            rec->viewDone = true;
        } else if (anyDelaying(*rec, true) || rec->beganHeld) {
            // The end is also held when the began phase still is, so that the view cannot get them
            // in the wrong order.
            rec->endedHeld = true;
        } else if (rec->viewBegan) {
            deliverToView(*rec, TouchPhase::Ended);
        }
    }
    // A cancelled touch leaves the memory of the last tap as it was.
    if (!cancelled) {
        lastTapPoint_ = t.location_;
        lastTapTime_ = now;
        lastTapCount_ = t.tapCount;
    }
    --depth_;
    settle();
}

// Either delegate can allow the pair, each being asked with its own recogniser first.
bool TouchDispatcher::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate())
        if (d->gestureRecognizerShouldRecognizeSimultaneously(&a, &b)) return true;
    if (auto d = b.delegate())
        if (d->gestureRecognizerShouldRecognizeSimultaneously(&b, &a)) return true;
    return false;
}

// The way a recogniser in the arena changes state. From Possible, a request to begin or end must
// pass the delegate and then awaited, which may fail it or leave it pending. Once begun, it can
// change, end or be cancelled, and each step sends actions. Requests that fit neither case, such
// as Changed from Possible or anything after the end, are ignored.
void TouchDispatcher::requestState(GestureRecognizer& r, GestureState to) {
    GestureState from = r.state_;
    if (!r.inArena_) {
        // Not part of a touch sequence (set by its owner): take it as is.
        r.state_ = to;
        return;
    }
    if (from == GestureState::Possible) {
        if (r.pending_) {
            // While pending, a recogniser can still give up, but a new request does not replace
            // the one it is waiting with.
            if (to == GestureState::Failed) fail(r);
            return;
        }
        if (to == GestureState::Failed || to == GestureState::Cancelled) {
            fail(r);
        } else if (to == GestureState::Began || to == GestureState::Ended) {
            if (auto d = r.delegate())
                if (!d->gestureRecognizerShouldBegin(&r)) {
                    fail(r);
                    settle();
                    return;
                }
            bool waiting = false, lost = false;
            awaited(r, waiting, lost);
            if (lost) fail(r);
            else if (waiting) {
                // The state stays Possible meanwhile, so the others go on treating it as
                // undecided; the wanted state is kept for resolvePending.
                r.pending_ = true;
                r.pendingState_ = to;
            } else {
                recognize(r, to);
            }
        }
    } else if (from == GestureState::Began || from == GestureState::Changed) {
        if (to == GestureState::Changed || to == GestureState::Ended || to == GestureState::Cancelled) {
            r.state_ = to;
            r.sendActions();
        } else if (to == GestureState::Failed) {
            // Its actions have already been sent for the beginning, so a late failure is reported
            // as a cancellation instead of ending silently.
            r.state_ = GestureState::Cancelled;
            r.sendActions();
        }
    }
    settle();
}

// Switching a recogniser off in mid-sequence cancels it if it had begun, with actions, and
// otherwise fails it, which may free those waiting for it.
void TouchDispatcher::recognizerDisabled(GestureRecognizer& r) {
    if (!r.inArena_) return;
    if (r.state_ == GestureState::Began || r.state_ == GestureState::Changed) {
        r.state_ = GestureState::Cancelled;
        r.sendActions();
    } else if (r.state_ == GestureState::Possible) {
        fail(r);
    }
    settle();
}

// Makes a recogniser win. The rivals are failed and the view's touches cancelled before the
// actions go out, so a handler finds the contest already decided. The strong reference keeps the
// recogniser alive if its action drops the last other one.
void TouchDispatcher::recognize(GestureRecognizer& r, GestureState to) {
    auto keep = std::static_pointer_cast<GestureRecognizer>(r.shared_from_this());
    r.state_ = to;
    r.pending_ = false;
    // Exclusion: everything else still possible that saw one of its
    // touches fails, unless the pair may recognise together. Fingers on
    // unrelated views do not exclude each other.
    auto order = candidates_;
    for (auto& c : order) {
        if (c.get() == &r || c->state_ != GestureState::Possible) continue;
        bool shares = std::any_of(c->touches_.begin(), c->touches_.end(),
                                  [&](auto& t) { return tracks(r, *t); });
        if (!shares || simultaneous(r, *c)) continue;
        // Set directly instead of through fail, which would run resolvePending before all rivals
        // are out; it runs once at the end.
        c->state_ = GestureState::Failed;
        c->pending_ = false;
    }
    if (r.cancelsTouchesInView) {
        // A tap leaves a view that claims its touches its own: it gets its
        // ended phase after the action. A drag, a swipe or a pinch takes
        // them.
        auto recs = records_;
        for (auto& rec : recs)
            if (tracks(r, *rec->touch) && !(r.isTap() && claimedBelow(*rec->touch, nullptr))) cancelForView(*rec);
    }
    r.sendActions();
    resolvePending();
}

// Looks from the hit view outwards and stops before outer, so outer's own claim does not count.
// With a null outer the walk goes up to the root.
bool TouchDispatcher::claimedBelow(const Touch& touch, const View* outer) {
    for (View* v = touch.view().get(); v && v != outer; v = v->superview())
        if (v->claimsTouches()) return true;
    return false;
}

// Sets the flags but never clears them, so callers pass both as false, and they test lost first.
// For a single tap that requires a double tap to fail, the double tap being Possible means
// waiting, Failed frees the single tap, and any other state means lost. A required recogniser
// outside the arena has no say.
void TouchDispatcher::awaited(const GestureRecognizer& r, bool& waiting, bool& lost) const {
    for (auto& w : r.requiredToFail_) {
        auto o = w.lock();
        if (!o || !o->inArena_) continue;
        if (o->state_ == GestureState::Possible) waiting = true;
        else if (o->state_ != GestureState::Failed) lost = true;
    }
    if (!r.yieldsToInnerViews || !r.view_) return;
    // A tap on a view inside this one that claims its touches is that
    // view's own: it is lost as to an inner recogniser that took it.
    if (r.isTap() &&
        std::any_of(r.touches_.begin(), r.touches_.end(), [&](auto& t) { return claimedBelow(*t, r.view_); })) {
        lost = true;
        return;
    }
    // Candidates of views inside this one that saw one of its touches and
    // could still take them keep it waiting. One that took them has failed
    // it already (exclusion), unless the two may recognise together.
    for (auto& c : candidates_) {
        if (c.get() == &r || !c->enabled_ || c->state_ != GestureState::Possible) continue;
        if (!c->view_ || c->view_ == r.view_ || !c->view_->isDescendantOfView(r.view_)) continue;
        if (c->needsMoreTouches()) continue;
        if (std::any_of(c->touches_.begin(), c->touches_.end(), [&](auto& t) { return tracks(r, *t); }))
            waiting = true;
    }
}

// Sends no action, but may free a recogniser that was waiting for this one to fail.
void TouchDispatcher::fail(GestureRecognizer& r) {
    r.state_ = GestureState::Failed;
    r.pending_ = false;
    resolvePending();
}

// Repeats until a pass changes nothing, since one result can decide another. If A waits for B to
// fail and B for C, the failure of C lets B recognise, and that in turn makes A lose.
void TouchDispatcher::resolvePending() {
    bool changed = true;
    while (changed) {
        changed = false;
        auto order = candidates_;
        for (auto& p : order) {
            // Checked on the copied list because recognize calls back into this method, and may
            // have settled later entries already.
            if (!p->pending_ || p->state_ != GestureState::Possible) continue;
            bool waiting = false, lost = false;
            awaited(*p, waiting, lost);
            // A drag held until every finger has lifted is over before it
            // could begin.
            if (!waiting && !lost && p->pendingState_ == GestureState::Began &&
                std::none_of(p->touches_.begin(), p->touches_.end(), [](auto& t) {
                    return t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled;
                }))
                lost = true;
            if (lost) {
                p->state_ = GestureState::Failed;
                p->pending_ = false;
                changed = true;
            } else if (!waiting) {
                recognize(*p, p->pendingState_);
                changed = true;
            }
        }
    }
}

void TouchDispatcher::cancelForView(Record& r) {
    if (r.cancelledForView) return;
    // Worked out before the flag below is set, since viewCanReceive is false from then on.
    bool deliver = viewCanReceive(r) && r.viewBegan;
    r.cancelledForView = true;
    r.beganHeld = false;
    r.endedHeld = false;
    if (deliver) {
        r.viewDone = true;
        if (auto v = r.touch->view()) v->touchesCancelled({r.touch}, &event_);
    }
}

void TouchDispatcher::settle() {
    // Inside a callback this does nothing; the outermost caller lowers depth_ and settles once for
    // all the requests made meanwhile.
    if (depth_ > 0) return;
    ++depth_;
    // Held phases whose delaying recognisers are done.
    auto recs = records_;
    for (auto& rec : recs) {
        if (rec->beganHeld && !anyDelaying(*rec, false)) {
            rec->beganHeld = false;
            if (viewCanReceive(*rec)) deliverToView(*rec, TouchPhase::Began);
        }
        if (rec->endedHeld && !rec->beganHeld && !anyDelaying(*rec, true)) {
            rec->endedHeld = false;
            if (viewCanReceive(*rec) && rec->viewBegan) deliverToView(*rec, TouchPhase::Ended);
        }
    }
    bool anyActive = std::any_of(records_.begin(), records_.end(), [](auto& r) { return r->active; });
    if (!anyActive) {
        // With every finger up, recognisers that do not wait for more
        // touches and are still possible fail.
        auto order = candidates_;
        bool failed = false;
        for (auto& c : order)
            if (c->state_ == GestureState::Possible && !c->pending_ && !c->waitsForMoreTouches()) {
                c->state_ = GestureState::Failed;
                failed = true;
            }
        if (failed) {
            resolvePending();
            for (auto& rec : records_) {
                if (rec->endedHeld && !anyDelaying(*rec, true)) {
                    rec->endedHeld = false;
                    if (viewCanReceive(*rec) && rec->viewBegan) deliverToView(*rec, TouchPhase::Ended);
                }
            }
        }
        // A recogniser that waits for more touches, or is pending, is still Possible and keeps the
        // sequence open with no finger down. A later request or failure of its own leads back
        // here.
        bool busy = std::any_of(candidates_.begin(), candidates_.end(), [](auto& c) {
            return c->state_ == GestureState::Possible || c->state_ == GestureState::Began ||
                   c->state_ == GestureState::Changed;
        });
        bool held = std::any_of(records_.begin(), records_.end(), [](auto& r) { return r->endedHeld; });
        if (!busy && !held) endSequence();
    }
    --depth_;
}

// Puts the recognisers back to Possible for the next sequence. The lists are emptied before the
// first reset call, so a recogniser acting from there finds no arena. The last tap's time, place
// and count are kept, which lets a multi-tap go on across sequences.
void TouchDispatcher::endSequence() {
    auto order = std::move(candidates_);
    candidates_.clear();
    records_.clear();
    event_.touches_.clear();
    for (auto& c : order) {
        c->inArena_ = false;
        c->pending_ = false;
        c->touches_.clear();
        c->state_ = GestureState::Possible;
        c->reset();
    }
}

} // namespace ui
