#include "panel/KXCoverFlowView.h"

#include "platform/gfx/Transform3D.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A side cover stands this far turned away from the reader.
constexpr double kSideAngle = 70 * std::numbers::pi / 180;
// The eye, in points in front of the covers.
constexpr double kEyeDistance = 500;
// Centre of the first side cover from the centre of the row, and the step
// between the following side covers, in cover sides.
constexpr float kFirstStep = 0.65f;
constexpr float kSideStep = 0.3f;
// How far a side cover stands behind the centred one, in cover sides.
constexpr double kSetBack = 0.45;
// Finger travel, in points, below which a touch is a tap.
constexpr float kTapSlop = 8;

} // namespace

KXCoverFlowView::~KXCoverFlowView() = default;

int KXCoverFlowView::count() const {
    auto d = delegate.lock();
    return d ? std::max(0, d->numberOfCoversInCoverFlow()) : 0;
}

float KXCoverFlowView::coverSide() const {
    const gfx::Size size = bounds().size;
    return std::max(0.0f, std::min(size.height * 0.8f, size.width / 2));
}

void KXCoverFlowView::setOffset(double offset) {
    if (!std::isfinite(offset)) return;
    offset_ = offset;
}

void KXCoverFlowView::clearImageCache() { images_.clear(); }

void KXCoverFlowView::redraw() {
    auto d = delegate.lock();
    const int n = count();
    const double clamped = n > 0 ? std::clamp(offset_, 0.0, double(n - 1)) : 0.0;
    const int centre = int(std::lround(clamped));
    const int first = std::max(0, centre - kSideCovers);
    const int last = std::min(n - 1, centre + kSideCovers);

    // Views and pictures of covers that moved out of reach go.
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = images_.begin(); it != images_.end();)
        it = it->first < first || it->first > last ? images_.erase(it) : std::next(it);

    const float side = coverSide();
    const gfx::Size size = bounds().size;
    // Back to front: the covers furthest from the centre first.
    std::vector<int> order;
    for (int i = first; i <= last; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::abs(double(a) - clamped) > std::abs(double(b) - clamped);
    });
    for (int i : order) {
        auto& view = views_[i];
        if (!view) view = ui::ImageView::create();
        auto image = images_.find(i);
        if (image == images_.end()) image = images_.emplace(i, d ? d->coverFlowImageAtIndex(i) : nullptr).first;
        view->setImage(image->second);
        view->setContentMode(ui::ContentMode::ScaleAspectFit);

        const double dist = double(i) - clamped;
        const double reach = std::min(std::abs(dist), 1.0);
        const double sign = dist < 0 ? -1.0 : 1.0;
        double centreX = double(size.width) / 2 + sign * reach * kFirstStep * side;
        if (std::abs(dist) > 1) centreX += sign * (std::abs(dist) - 1) * kSideStep * side;

        view->layer()->setTransform(gfx::Transform3D::identity());
        view->setFrame({float(centreX) - side / 2, (size.height - side) / 2, side, side});
        view->layer()->setZPosition(float(-std::abs(dist)));
        // Turned about its upright middle, then set back, then seen from the
        // eye: a side cover's near edge stays no taller than the centred one.
        view->layer()->setTransform(gfx::Transform3D::perspective(-1.0 / kEyeDistance)
                                        .translated(0, 0, -reach * kSetBack * side)
                                        .rotated(-sign * reach * kSideAngle, 0, 1, 0));
        if (view->superview() != this) addSubview(view);
        else bringSubviewToFront(view.get());
    }

    if (n > 0 && centre != centred_) {
        centred_ = centre;
        if (d) d->refreshPageNumber(centre);
    }
}

int KXCoverFlowView::coverAtPoint(gfx::Point p) const {
    // The nearest cover in front wins: look from the centre outwards.
    int best = -1;
    double bestDist = 0;
    for (const auto& [i, view] : views_) {
        const gfx::Rect f = view->frame();
        if (p.x < f.origin.x || p.x >= f.origin.x + f.size.width || p.y < f.origin.y ||
            p.y >= f.origin.y + f.size.height)
            continue;
        const double dist = std::abs(double(i) - offset_);
        if (best < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

void KXCoverFlowView::moveTo(double offset) {
    setOffset(offset);
    redraw();
}

void KXCoverFlowView::touchesBegan(const ui::TouchSet& touches, const ui::Event*) {
    if (touches.empty()) return;
    tracking_ = true;
    dragged_ = false;
    startX_ = touches.front()->location(this).x;
    startOffset_ = offset_;
}

void KXCoverFlowView::touchesMoved(const ui::TouchSet& touches, const ui::Event*) {
    if (!tracking_ || touches.empty()) return;
    const float dx = touches.front()->location(this).x - startX_;
    if (std::abs(dx) > kTapSlop) dragged_ = true;
    if (!dragged_) return;
    const float side = coverSide();
    if (side <= 0) return;
    const int n = count();
    const double target = startOffset_ - double(dx) / double(side * kFirstStep);
    moveTo(n > 0 ? std::clamp(target, 0.0, double(n - 1)) : 0.0);
}

void KXCoverFlowView::touchesEnded(const ui::TouchSet& touches, const ui::Event*) {
    if (!tracking_) return;
    tracking_ = false;
    if (dragged_) {
        moveTo(std::round(offset_));
        return;
    }
    if (touches.empty()) return;
    const int chosen = coverAtPoint(touches.front()->location(this));
    if (chosen < 0) return;
    if (auto d = delegate.lock()) d->coverFlowChoseIndex(chosen);
}

void KXCoverFlowView::touchesCancelled(const ui::TouchSet&, const ui::Event*) {
    if (!tracking_) return;
    tracking_ = false;
    if (dragged_) moveTo(std::round(offset_));
}
