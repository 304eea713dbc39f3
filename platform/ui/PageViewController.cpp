/*
 * Runs page turns in steps shared by pans and turnPage: beginInteractive takes the neighbouring
 * page from the data source into pending_, finishInteractive drops it or makes it the page waited
 * for, and completeTurn shows it and tells the delegate. Between the last two lies a numbered
 * wait, ended when the data source calls back with that number. At most one turn is pending, but
 * several completed ones may still wait: the last in waiting_, those before it in passed_.
 * Callbacks can start turns or release the controller, so state is settled before they run and
 * isReleased is checked after some of them.
 */
#include "platform/ui/PageViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/Transition.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {
// A pan that only starts along the horizontal axis.
class HorizontalPan : public PanGestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    HorizontalPan() = default;

    // The comparison is strict: a move of (-12, 5) begins the pan, while an exact diagonal such as
    // (10, 10) does not.
    bool shouldBeginForMovement(float dx, float dy) override { return std::fabs(dx) > std::fabs(dy); }
};
} // namespace

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation) {}

void PageViewController::teardown() {
    base::RunLoop::main().cancel(this);
    cancelWaiting();
    pending_.reset();
    shown_.clear();
    ViewController::teardown();
}

void PageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    pan_ = base::make<HorizontalPan>();
    base::Weak<base::Object> self = weak_from_this();
    pan_->addTarget(self, [this] { handlePan(); });
    view()->addGestureRecognizer(pan_);
}

void PageViewController::show(const base::Strong<ViewController>& vc, PageViewControllerNavigationDirection direction,
                              bool animated) {
    auto v = view();
    for (auto& old : shown_) {
        // A page that is shown again keeps its view and its parent; only the others are taken out.
        if (old == vc) continue;
        // Asking an unloaded controller for its view would load one just to remove it.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    shown_.clear();
    if (!vc) return;
    shown_.push_back(vc);
    addChildViewController(vc);
    auto pv = vc->view();
    pv->setFrame(v->bounds());
    pv->autoresizingMask = FlexibleWidth | FlexibleHeight;
    if (pv->superview() != v.get()) v->addSubview(pv);
    // The views are already swapped here, so the transition is only visual and shown_ is right
    // from the start of it.
    if (animated) {
        bool forward = direction == PageViewControllerNavigationDirection::Forward;
        layer::Transition t;
        if (style_ == PageViewControllerTransitionStyle::PageCurl) {
            t.type = forward ? layer::TransitionType::PageCurl : layer::TransitionType::PageUnCurl;
            // For a curl the type carries the direction and the subtype stays the same; for a push
            // the type is fixed and the subtype carries it.
            t.subtype = layer::TransitionSubtype::FromRight;
        } else {
            t.type = layer::TransitionType::Push;
            t.subtype = forward ? layer::TransitionSubtype::FromRight : layer::TransitionSubtype::FromLeft;
        }
        t.duration = kTurnDuration;
        v->layer()->addAnimation(t, "pageTurn");
    }
}

void PageViewController::setViewControllers(const ViewControllerList& controllers,
                                            PageViewControllerNavigationDirection direction, bool animated,
                                            std::function<void(bool)> completion) {
    // Only the first controller is used. With none, the page shown and any wait stay as they are
    // and the completion is not run.
    if (controllers.empty() || !controllers.front()) return;
    // Ended before the new page is shown, or a late ready call would turn away from it.
    cancelWaiting();
    show(controllers.front(), direction, animated);
    if (completion) {
        base::RunLoop::main().performAfter(animated ? kTurnDuration : 0, weak_from_this(),
                                           [completion] { completion(true); }, "", true);
    }
}

bool PageViewController::beginInteractive(PageViewControllerNavigationDirection direction) {
    if (pending_ || shown_.empty()) return false;
    // The loaded check comes first so that a mere question does not load the view.
    if (isViewLoaded() && !view()->userInteractionEnabled()) return false;
    auto ds = dataSource_.lock();
    if (!ds) return false;
    // Holds the controller through the data source and delegate calls, either of which may let go
    // of the last other reference.
    auto keep = weak_from_this().lock();
    // A turn asked while another waits for its page turns from that page.
    ViewController* current = waiting_ ? waiting_.get() : shown_.front().get();
    base::Strong<ViewController> next = direction == PageViewControllerNavigationDirection::Forward
                                            ? ds->viewControllerAfterViewController(this, current)
                                            : ds->viewControllerBeforeViewController(this, current);
    if (!next || isReleased()) return false;
    // Set before the delegate is told, so isTurning already holds in that call and a nested turn
    // is refused.
    pending_ = next;
    pendingDirection_ = direction;
    if (auto d = delegate_.lock()) d->willTransitionToViewControllers(this, {next});
    return true;
}

void PageViewController::finishInteractive(bool completed) {
    if (!pending_) return;
    auto keep = weak_from_this().lock();
    // Emptied before anything else runs, so a callback from here on can begin a new turn.
    auto next = std::move(pending_);
    pending_.reset();
    const PageViewControllerNavigationDirection direction = pendingDirection_;
    // A cancelled turn leaves shown_ and any earlier wait untouched; the delegate hears of it
    // after the time a turn would take.
    if (!completed) {
        base::Weak<PageViewController> weak = std::static_pointer_cast<PageViewController>(shared_from_this());
        base::RunLoop::main().performAfter(kTurnDuration, weak, [weak, previous = shown_] {
            auto p = weak.lock();
            if (!p) return;
            if (auto d = p->delegate_.lock()) d->didFinishAnimating(p.get(), true, previous, false);
        }, "", true);
        return;
    }
    // Back to the page shown: the turn waited for ends, nothing turns.
    if (!shown_.empty() && next == shown_.front()) {
        cancelWaiting();
        return;
    }
    // The page is shown once it is ready; until then the page shown stays.
    if (waiting_ && direction == waitingDirection_) {
        // On past the page waited for: it is passed, and still shown should
        // it come before the page now waited for (the data source decides
        // which pages it goes on making).
        passed_.push_back({std::exchange(waiting_, nullptr), waitingNumber_});
    } else if (waiting_) {
        // Back from the page waited for, to a page still on the side the
        // waiting turns went (back to the page shown ended the wait above):
        // it comes that way when shown, and takes the place of the page
        // passed last.
        waiting_.reset();
        if (!passed_.empty()) passed_.pop_back();
    } else {
        cancelWaiting();
        waitingDirection_ = direction;
    }
    const unsigned number = ++waitCount_;
    // Page and number must be in place before wait is called, since the data source may run ready
    // at once, as the default does.
    waiting_ = next;
    waitingNumber_ = number;
    // With no data source nobody could report the page ready, so it is shown now.
    if (!dataSource_.lock()) {
        passed_.clear();
        completeTurn(std::exchange(waiting_, nullptr), waitingDirection_);
        return;
    }
    wait(next, number);
}

void PageViewController::wait(const base::Strong<ViewController>& page, unsigned number) {
    auto ds = dataSource_.lock();
    if (!ds) return;
    base::Weak<PageViewController> weak = std::static_pointer_cast<PageViewController>(shared_from_this());
    // The callback holds only a weak reference and the number, so it may come late, or twice,
    // without keeping the controller alive.
    ds->whenViewControllerReady(this, page.get(), [weak, number] {
        if (auto p = weak.lock(); p && !p->isReleased()) p->waitedPageReady(number);
    });
}

// Waits are told apart by number, not by page, because one page can be waited for twice. In the
// example in finishInteractive, if 6, 7 and 6 again have numbers 3, 4 and 5, a late call for 3
// matches nothing.
void PageViewController::waitedPageReady(unsigned number) {
    if (waiting_ && number == waitingNumber_) {
        passed_.clear();
        // waiting_ is emptied before the delegate is told, so a turn asked from that call starts
        // from the page now shown.
        completeTurn(std::exchange(waiting_, nullptr), waitingDirection_);
        return;
    }
    // A page passed on the way: shown, the wait for the last page going on;
    // those passed before it are behind it now.
    auto found = std::find_if(passed_.begin(), passed_.end(), [number](const Wait& w) { return w.number == number; });
    if (found == passed_.end()) return;
    auto page = found->page;
    // With 6, 7 and 8 passed and 9 waited for, 7 becoming ready erases 6 and 7 and leaves 8. The
    // page is copied out first, as erasing ends the use of found.
    passed_.erase(passed_.begin(), found + 1);
    completeTurn(std::move(page), waitingDirection_);
}

ViewControllerList PageViewController::passedViewControllers() const {
    ViewControllerList pages;
    for (const Wait& w : passed_) pages.push_back(w.page);
    return pages;
}

void PageViewController::cancelWaiting() {
    waiting_.reset();
    passed_.clear();
    // Moves the count on, so no later wait shares a number with one ended here.
    ++waitCount_;
}

void PageViewController::completeTurn(base::Strong<ViewController> next, PageViewControllerNavigationDirection direction) {
    auto keep = weak_from_this().lock();
    // Copied before show replaces the list; both delegate calls report it.
    ViewControllerList previous = shown_;
    show(next, direction, true);
    if (auto d = delegate_.lock()) d->didTurnToViewControllers(this, previous);
    // The delegate may have torn the controller down in the call above; then no later report is
    // scheduled.
    if (isReleased()) return;
    base::Weak<PageViewController> weak = std::static_pointer_cast<PageViewController>(shared_from_this());
    base::RunLoop::main().performAfter(kTurnDuration, weak, [weak, previous] {
        auto p = weak.lock();
        if (!p) return;
        if (auto d = p->delegate_.lock()) d->didFinishAnimating(p.get(), true, previous, true);
    }, "", true);
}

// True means the turn was accepted; its page may still be waited for. While a pan is turning it
// refuses, so that it cannot finish the reader's own turn.
bool PageViewController::turnPage(PageViewControllerNavigationDirection direction) {
    if (panTurning_ || !beginInteractive(direction)) return false;
    finishInteractive(true);
    return true;
}

void PageViewController::handlePan() {
    if (!pan_) return;
    auto v = view();
    switch (pan_->state()) {
    case GestureState::Began: {
        gfx::Point t = pan_->translation(v.get());
        // The direction is fixed here, and the end of the pan is measured along it.
        auto dir = t.x < 0 ? PageViewControllerNavigationDirection::Forward
                           : PageViewControllerNavigationDirection::Reverse;
        panTurning_ = beginInteractive(dir);
        break;
    }
    case GestureState::Ended: {
        if (!panTurning_) break;
        // Cleared before finishing, so that a callback may call turnPage.
        panTurning_ = false;
        gfx::Point t = pan_->translation(v.get());
        gfx::Point vel = pan_->velocity(v.get());
        bool forward = pendingDirection_ == PageViewControllerNavigationDirection::Forward;
        float along = forward ? -t.x : t.x;
        float speed = forward ? -vel.x : vel.x;
        // In a view 400 wide, a forward pan ending at x = -210 completes, and so does one at -150
        // moving at -350 points/s. Exactly 200 at rest does not, and a pan brought back to the
        // right counts as negative.
        finishInteractive(along > v->bounds().size.width / 2 || speed >= kFling);
        break;
    }
    case GestureState::Cancelled:
        if (panTurning_) {
            panTurning_ = false;
            finishInteractive(false);
        }
        break;
    // The page does not follow the finger: nothing moves until the pan has ended.
    default: break;
    }
}

} // namespace ui
