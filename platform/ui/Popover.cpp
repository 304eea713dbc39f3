/*
 * Shows a controller's view in a panel next to an anchor, inside a window of its own above the
 * application's. Presenting maps the anchor to upright screen coordinates, picks a side, and
 * builds the window, the touch catcher and the panel once for reuse. Touches on the catcher and
 * calls to dismiss() meet in close(), which differs only in whether the delegate is told. visible_
 * guards against opening or closing twice, and selfHold_ is the strong reference that keeps a
 * shown popover alive.
 */
#include "platform/ui/Popover.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Takes every touch outside the panel and reports it once.
class OutsideCatcher : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    OutsideCatcher() = default;

public:
    std::function<void()> onTouch;
    void touchesBegan(const TouchSet&, const Event*) override {
        if (onTouch) {
            // Calls a copy, so the function outlives its own call even if the catcher or its
            // onTouch goes away meanwhile.
            auto fn = onTouch;
            fn();
        }
    }
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    // Esc is a touch outside the panel.
    bool performEscape() override {
        if (!onTouch) return false;
        auto fn = onTouch;
        fn();
        return true;
    }
};

// Popovers shown now; a test reset closes them.
std::vector<base::Weak<Popover>>& shownPopovers() {
    static std::vector<base::Weak<Popover>> list;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("ui.Popover", [] {
            // The list is emptied before the loop, so a popover presented during it would not
            // change the list being walked.
            auto l = std::move(list);
            list.clear();
            for (auto& w : l)
                if (auto p = w.lock()) p->dismiss(false);
        });
    }
    return list;
}

// The popovers' window sits above the application's windows and below the
// status bar.
constexpr float kPopoverLevel = 1;

} // namespace

Popover::Popover(base::Strong<ViewController> content) : content_(std::move(content)) {
    if (content_) size_ = content_->contentSizeForViewInPopover;
}

Popover::~Popover() = default;

void Popover::teardown() {
    if (window_) {
        window_->setHidden(true);
        window_.reset();
    }
    holder_.reset();
    panel_.reset();
    base::Object::teardown();
}

void Popover::setPopoverContentSize(gfx::Size size, bool) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    size_ = size;
    if (panel_) {
        // A panel that already exists is resized with its origin kept; a side is chosen again only
        // by presenting.
        gfx::Rect f = panel_->frame();
        panel_->setFrame({f.origin, size});
        if (content_) content_->view()->setFrame({0, 0, size.width, size.height});
    }
}

gfx::Rect Popover::panelFrame() const { return panel_ ? panel_->frame() : gfx::Rect{}; }

void Popover::presentFromItem(BarButtonItem* item, unsigned arrows, bool animated) {
    if (!item || !item->view()) return;
    View* v = item->view();
    presentFromRect(v->bounds(), v, arrows, animated);
}

void Popover::presentFromRect(const gfx::Rect& rect, View* view, unsigned arrows, bool animated) {
    if (!content_ || !view) return;
    auto& app = Application::shared();
    // The anchor in upright screen coordinates.
    gfx::Rect inWindow = view->convertRectTo(rect, nullptr);
    // The window may be turned against the upright screen, so any corner can end up leftmost or
    // topmost. Corners landing at (300,10), (300,50), (280,10) and (280,50) give an anchor at
    // (280,10), 20 wide and 40 high.
    gfx::Point corners[4] = {
        app.uprightPointFromWindow({inWindow.minX(), inWindow.minY()}),
        app.uprightPointFromWindow({inWindow.maxX(), inWindow.minY()}),
        app.uprightPointFromWindow({inWindow.minX(), inWindow.maxY()}),
        app.uprightPointFromWindow({inWindow.maxX(), inWindow.maxY()}),
    };
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    gfx::Rect anchor{x0, y0, x1 - x0, y1 - y0};
    gfx::Size screen = app.uprightSize();
    // Limits only this showing; size_ keeps the requested size for the next one.
    float w = std::min(size_.width, screen.width), h = std::min(size_.height, screen.height);
    if (arrows == 0) arrows = PopoverArrowAny;
    // Slides the panel along the anchor's edge to stay on screen: 200 wide on a screen of 320, a
    // wanted x of 250 becomes 120.
    auto clampX = [&](float x) { return std::clamp(x, 0.0f, std::max(0.0f, screen.width - w)); };
    auto clampY = [&](float y) { return std::clamp(y, 0.0f, std::max(0.0f, screen.height - h)); };
    gfx::Rect frame;
    // The flags name where the arrow points, so Up means the panel is below the anchor. The first
    // permitted side with room wins, in the order below, above, right, left. On a screen 768 high,
    // a panel 300 high fits below an anchor ending at 400 (704 with the gap) but not below one
    // ending at 500 (804).
    if ((arrows & PopoverArrowUp) && anchor.maxY() + kGap + h <= screen.height) {
        frame = {clampX(anchor.midX() - w / 2), anchor.maxY() + kGap, w, h};
    } else if ((arrows & PopoverArrowDown) && anchor.minY() - kGap - h >= 0) {
        frame = {clampX(anchor.midX() - w / 2), anchor.minY() - kGap - h, w, h};
    } else if ((arrows & PopoverArrowLeft) && anchor.maxX() + kGap + w <= screen.width) {
        frame = {anchor.maxX() + kGap, clampY(anchor.midY() - h / 2), w, h};
    } else if ((arrows & PopoverArrowRight) && anchor.minX() - kGap - w >= 0) {
        frame = {anchor.minX() - kGap - w, clampY(anchor.midY() - h / 2), w, h};
    } else {
        // No permitted side has room: the panel goes below and is pushed into the screen, where it
        // may cover the anchor.
        frame = {clampX(anchor.midX() - w / 2), clampY(anchor.maxY() + kGap), w, h};
    }

    if (!window_) {
        window_ = Window::create();
        window_->setWindowLevel(kPopoverLevel);
        auto catcher = base::make<OutsideCatcher>();
        // The popover holds the catcher, so the catcher refers back weakly to avoid a cycle.
        base::Weak<Popover> weak = std::static_pointer_cast<Popover>(shared_from_this());
        catcher->onTouch = [weak] {
            if (auto p = weak.lock()) p->outsideTouched();
        };
        holder_ = catcher;
        window_->addSubview(holder_);
        panel_ = View::create();
        panel_->setBackgroundColor(gfx::Color::white());
        panel_->layer()->setCornerRadius(6);
        panel_->setClipsToBounds(true);
        holder_->addSubview(panel_);
    }
    window_->placeFullScreen(holder_.get());
    panel_->setFrame(frame);
    auto cv = content_->view();
    cv->setFrame({0, 0, w, h});
    if (cv->superview() != panel_.get()) panel_->addSubview(cv);
    // Presenting again while shown only moves the panel; holding itself, joining the list and
    // fading in belong to the start of a showing.
    if (!visible_) {
        visible_ = true;
        selfHold_ = shared_from_this();
        shownPopovers().push_back(std::static_pointer_cast<Popover>(selfHold_));
        if (animated) {
            panel_->setAlpha(0);
            View::animate(0.2, [&] { panel_->setAlpha(1); });
        }
        window_->setHidden(false);
    }
}

void Popover::outsideTouched() {
    if (!visible_) return;
    if (auto d = delegate_.lock())
        if (!d->popoverControllerShouldDismissPopover(this)) return;
    close(true, true);
}

void Popover::dismiss(bool animated) { close(animated, false); }

void Popover::close(bool animated, bool tellDelegate) {
    if (!visible_) return;
    visible_ = false;
    // Carries the self reference to the end of the function, so the popover outlives the delegate
    // call below even when nobody else holds it.
    auto keep = std::move(selfHold_);
    selfHold_.reset();
    auto finish = [this] {
        // Asks isViewLoaded() first, so that closing does not request a view that was never
        // loaded.
        if (content_ && content_->isViewLoaded()) content_->view()->removeFromSuperview();
        if (window_) {
            window_->setHidden(true);
            Application::shared().removeWindow(window_.get());
        }
    };
    if (animated && panel_) {
        base::Weak<Popover> weak = std::static_pointer_cast<Popover>(shared_from_this());
        View::animate(0.2, [&] { panel_->setAlpha(0); }, [weak](bool) {
            auto p = weak.lock();
            // The popover may have been presented again during the fade; removing the content then
            // would empty a visible panel.
            if (!p || p->visible_) return;
            if (p->content_ && p->content_->isViewLoaded()) p->content_->view()->removeFromSuperview();
            if (p->window_) {
                p->window_->setHidden(true);
                Application::shared().removeWindow(p->window_.get());
            }
            // The panel is reused, and a later showing without animation does not set the alpha
            // itself.
            p->panel_->setAlpha(1);
        });
        // Touches stop at once.
        if (window_) window_->setUserInteractionEnabled(false);
        // Runs after the 0.2 second fade, so the reused window takes touches again at its next
        // showing.
        base::RunLoop::main().performAfter(0.25, weak, [weak] {
            if (auto p = weak.lock())
                if (p->window_) p->window_->setUserInteractionEnabled(true);
        });
    } else {
        finish();
    }
    // With animation the delegate is told while the panel is still fading, not at the end of the
    // fade.
    if (tellDelegate)
        if (auto d = delegate_.lock()) d->popoverControllerDidDismissPopover(this);
}

} // namespace ui
