/*
 * Gathers controllers that appear or disappear into batches and tells them on a later run loop
 * turn, moving each controller's stored state along as it does so. Changes go to the innermost
 * open batch, or else to a default batch shared by the turn. A posted task delivers the will
 * callbacks, then the did callbacks unless the batch holds them for releaseDids(). A batch opened
 * with beginBatch() should be ended before its posted task runs, because changes added after the
 * wills have gone out are not announced.
 */
#include "platform/ui/AppearanceQueue.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace ui {

namespace {

struct State {
    std::vector<std::shared_ptr<AppearanceQueue::Batch>> open;   // innermost last
    std::shared_ptr<AppearanceQueue::Batch> turnBatch;           // default batch of this turn
};

State& state() {
    static State s;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("ui.AppearanceQueue", [] { AppearanceQueue::resetForTests(); });
    }
    return s;
}

// The stored state runs from none to appearing, appeared, disappearing and back to none. Delivery
// checks it before each callback, so a controller doesn't get a did without its will.
enum { kNone = 0, kAppearing = 1, kAppeared = 2, kDisappearing = 3 };

// An expired entry locks to null and so can't match, as callers pass a non-null controller.
bool contains(const std::vector<AppearanceQueue::Batch::Item>& items, const ViewController* vc) {
    return std::any_of(items.begin(), items.end(), [&](auto& i) { return i.controller.lock().get() == vc; });
}

void eraseItem(std::vector<AppearanceQueue::Batch::Item>& items, const ViewController* vc) {
    std::erase_if(items, [&](auto& i) { return i.controller.lock().get() == vc; });
}

base::Weak<ViewController> weakOf(ViewController* vc) {
    return std::static_pointer_cast<ViewController>(vc->shared_from_this());
}

} // namespace

void AppearanceQueue::resetForTests() {
    auto& s = state();
    s.open.clear();
    s.turnBatch.reset();
}

std::shared_ptr<AppearanceQueue::Batch> AppearanceQueue::beginBatch(bool animated) {
    auto b = std::make_shared<Batch>();
    b->holdDids = animated;
    state().open.push_back(b);
    schedule(b);
    return b;
}

void AppearanceQueue::endBatch(const std::shared_ptr<Batch>& batch) { std::erase(state().open, batch); }

std::shared_ptr<AppearanceQueue::Batch> AppearanceQueue::batchForChange() {
    auto& s = state();
    if (!s.open.empty()) return s.open.back();
    // A default batch whose wills have gone out can't take more changes, so a new one is started
    // and scheduled.
    if (!s.turnBatch || s.turnBatch->willsDone) {
        s.turnBatch = std::make_shared<Batch>();
        schedule(s.turnBatch);
    }
    return s.turnBatch;
}

void AppearanceQueue::schedule(const std::shared_ptr<Batch>& batch) {
    // The task owns the batch, so it is delivered even after endBatch() or once the caller has let
    // go of it. Releasing before this task runs only sets the flag, and both halves are then
    // delivered here.
    base::RunLoop::main().post([batch] {
        deliverWills(batch);
        if (!batch->holdDids || batch->released) deliverDids(batch);
    });
}

void AppearanceQueue::releaseDids(const std::shared_ptr<Batch>& batch) {
    if (!batch) return;
    batch->released = true;
    if (batch->willsDone && !batch->didsDone) deliverDids(batch);
}

void AppearanceQueue::appear(ViewController* vc) {
    if (!vc || vc->isReleased()) return;
    auto b = batchForChange();
    if (contains(b->disappearing, vc)) {
        // Left and came back before anything was said: nothing to tell.
        eraseItem(b->disappearing, vc);
        return;
    }
    if (contains(b->appearing, vc)) return;
    // The batch's hold flag doubles as the animated argument later passed to the callbacks.
    b->appearing.push_back({weakOf(vc), b->holdDids});
}

void AppearanceQueue::disappear(ViewController* vc) {
    if (!vc || vc->isReleased()) return;
    auto b = batchForChange();
    // Mirror of appear(): the two cancel out only within one batch. Across batches both entries
    // stay, and the state checks at delivery decide what is said.
    if (contains(b->appearing, vc)) {
        eraseItem(b->appearing, vc);
        return;
    }
    if (contains(b->disappearing, vc)) return;
    b->disappearing.push_back({weakOf(vc), b->holdDids});
}

void AppearanceQueue::askOrientation(ViewController* vc) {
    if (!vc || vc->isReleased()) return;
    batchForChange()->orientationQuestions.push_back(weakOf(vc));
}

// In an animated batch the function waits for releaseDids() as well.
void AppearanceQueue::after(std::function<void()> fn) {
    if (fn) batchForChange()->after.push_back(std::move(fn));
}

void AppearanceQueue::deliverWills(const std::shared_ptr<Batch>& b) {
    if (b->willsDone) return;
    // Marked done and detached before any callback runs, so changes made from a callback go to a
    // fresh default batch when no batch is open.
    b->willsDone = true;
    if (state().turnBatch == b) state().turnBatch.reset();
    // A screen that comes to the top stands in an orientation it supports
    // before it is asked about it and before it appears.
    if (!b->orientationQuestions.empty()) Application::shared().followSupportedOrientations();
    int o = Application::shared().statusBarOrientation();
    // The answers are ignored here; the orientation has already been settled above.
    for (auto& w : b->orientationQuestions)
        if (auto vc = w.lock()) vc->shouldAutorotateToInterfaceOrientation(o);
    // Copies, because a callback may change the lists of a batch that is still open.
    auto dis = b->disappearing;
    auto app = b->appearing;
    for (auto& i : dis)
        if (auto vc = i.controller.lock())
            if (vc->appearanceState() == kAppeared || vc->appearanceState() == kAppearing) {
                vc->setAppearanceState(kDisappearing);
                vc->viewWillDisappear(i.animated);
            }
    for (auto& i : app)
        if (auto vc = i.controller.lock())
            if (vc->appearanceState() == kNone || vc->appearanceState() == kDisappearing) {
                vc->setAppearanceState(kAppearing);
                vc->viewWillAppear(i.animated);
            }
}

void AppearanceQueue::deliverDids(const std::shared_ptr<Batch>& b) {
    if (b->didsDone) return;
    b->didsDone = true;
    for (auto& i : b->disappearing)
        if (auto vc = i.controller.lock())
            if (vc->appearanceState() == kDisappearing) {
                vc->setAppearanceState(kNone);
                vc->viewDidDisappear(i.animated);
            }
    for (auto& i : b->appearing)
        if (auto vc = i.controller.lock())
            if (vc->appearanceState() == kAppearing) {
                vc->setAppearanceState(kAppeared);
                vc->viewDidAppear(i.animated);
            }
    // Moved out first, so the functions and what they capture are freed after this run even if
    // someone still holds the batch.
    auto after = std::move(b->after);
    for (auto& fn : after) fn();
}

} // namespace ui
