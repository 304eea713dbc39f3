/*
 * Shows a tapped view's image enlarged over its parent controller's view. install puts a tap
 * recognizer on each view, and its tap leads to focus, which asks the delegate for the image,
 * host, frames and optional file, then opens a dimmed overlay. The picture animates to its final
 * frame while a worker loads the file's image to replace it. A tap on the overlay calls close;
 * overlay_ doubles as the sign that a picture is open.
 */
#include "platform/ui/TapToFocusZoom.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Worker.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool tapZoomFiniteRect(const gfx::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

} // namespace

TapToFocusZoom::TapToFocusZoom(const std::weak_ptr<TapToFocusZoomDelegate>& delegate) : delegate_(delegate) {}

TapToFocusZoom::~TapToFocusZoom() = default;

void TapToFocusZoom::teardown() {
    // The overlay and the recognizers on views that still exist are removed before the base class
    // tears down.
    close();
    for (auto& entry : installed_) {
        auto view = entry.view.lock();
        auto tap = entry.tap.lock();
        if (view && tap) view->removeGestureRecognizer(tap.get());
    }
    installed_.clear();
    base::Object::teardown();
}

bool TapToFocusZoom::isInstalledOn(const View* view) const {
    return view && std::any_of(installed_.begin(), installed_.end(), [view](const Installed& entry) {
               // An entry counts only while its recognizer is alive too; a view that lost it can
               // be installed again.
               auto v = entry.view.lock();
               return v.get() == view && !entry.tap.expired();
           });
}

void TapToFocusZoom::install(const std::vector<base::Strong<View>>& views) {
    // Views that went are forgotten.
    installed_.erase(std::remove_if(installed_.begin(), installed_.end(),
                                    [](const Installed& entry) { return entry.view.expired(); }),
                     installed_.end());
    for (const auto& view : views) {
        // Entries are added inside the loop, so a view listed twice gets one recognizer.
        if (!view || isInstalledOn(view.get())) continue;
        view->setUserInteractionEnabled(true);
        auto self = weakSelf<TapToFocusZoom>();
        // The view owns the recognizer, so a strong reference to the view in its action would keep
        // both alive in a cycle.
        base::Weak<View> target = view;
        auto tap = TapGestureRecognizer::create(self, [self, target] {
            auto me = self.lock();
            auto v = target.lock();
            if (me && v) me->focus(v.get());
        });
        view->addGestureRecognizer(tap);
        installed_.push_back(Installed{view, tap});
    }
}

void TapToFocusZoom::focus(View* view) {
    // While a picture is open, further taps on installed views are ignored until close resets
    // overlay_.
    if (!view || overlay_) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto image = delegate->tapToFocusImageForView(view);
    auto parent = delegate->tapToFocusParentViewController(view);
    // All required parts are checked before anything is created, so an early return leaves no
    // half-built overlay.
    if (!image || !parent) return;
    auto host = parent->view();
    if (!host) return;
    const auto path = delegate->tapToFocusPathForView(view);
    const gfx::Rect finalFrame = delegate->tapToFocusFinalFrameForView(view);
    // The overlay has the host's bounds, so the picture starts where the tapped view appears; if
    // the conversion gives NaN or infinity, it starts at the final frame.
    gfx::Rect start = view->convertRectTo(view->bounds(), host.get());
    if (!tapZoomFiniteRect(start)) start = finalFrame;

    overlay_ = View::create(host->bounds());
    overlay_->setBackgroundColor(gfx::Color::fromWhite(0, 0.5f));
    overlay_->setUserInteractionEnabled(true);
    imageView_ = ImageView::create(start);
    imageView_->setImage(image);
    overlay_->addSubview(imageView_);
    host->addSubview(overlay_);
    auto self = weakSelf<TapToFocusZoom>();
    overlay_->addGestureRecognizer(TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->close();
    }));

    base::Weak<ImageView> picture = imageView_;
    if (tapZoomFiniteRect(finalFrame)) {
        View::animate(kDuration, [picture, finalFrame] {
            if (auto v = picture.lock()) v->setFrame(finalFrame);
        });
    }

    // Numbers each opening so a late load can be matched to it. If opening 1 is closed and opening
    // 2 shown before the first file is ready, 1 no longer equals 2 and that image is dropped.
    const unsigned shown = ++shown_;
    if (path && !path->empty()) {
        const std::string file = *path;
        base::Worker::run([self, shown, file] {
            auto full = gfx::Image::fromFile(file);
            if (!full) return;
            // Views are touched only back on the main loop. The weak self is locked there, not on
            // the worker, so a load in progress does not keep this object alive.
            base::RunLoop::main().postFromAnyThread([self, shown, full] {
                auto me = self.lock();
                // close does not change shown_, so the imageView_ check is what drops a load that
                // finishes after closing.
                if (me && me->shown_ == shown && me->imageView_) me->imageView_->setImage(full);
            });
        });
    }
}

// Does nothing when no picture is open, so teardown can call it unconditionally.
void TapToFocusZoom::close() {
    if (overlay_) overlay_->removeFromSuperview();
    overlay_.reset();
    imageView_.reset();
}

} // namespace ui
