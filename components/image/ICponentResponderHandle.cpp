/*
 * Lets a finger drag a page object, either freely or along a straight path between two points of
 * its record. touchesBegan picks the view to move and stores its flags, path and first touch
 * point; touchesMoved and touchesEnded work from that state and do nothing when the object is not
 * moveable. Every move shifts the view's centre by the change since the last touch point and
 * passes the applied offset to the container, so linked containers can follow. Lifting the finger
 * brings a path object back between its end points.
 */
#include "components/image/ICponentResponderHandle.h"

#include "components/image/KXImage.h"
#include "components/image/KXScrollView.h"

#include "book/KXContainerEntity.h"
#include "page/Component.h"
#include "page/KXContainer.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace {

// How far, in the view's coordinates, a drag may overshoot the path's ends along its main axis;
// touchesEnded takes the overshoot back.
constexpr float kMargin = 30.0f;
constexpr double kPressScale = 1.05;

} // namespace

ICponentResponderHandle::ICponentResponderHandle() = default;
ICponentResponderHandle::~ICponentResponderHandle() = default;

// Measured in the superview, whose coordinates stay put while the view itself moves under the
// finger. Without a touch the last point is returned, which makes the move zero.
gfx::Point ICponentResponderHandle::touchPoint(const ui::TouchSet& touches) const {
    if (touches.empty() || !touches.front()) return p1;
    auto view = _curView.lock();
    return touches.front()->location(view ? view->superview() : nullptr);
}

void ICponentResponderHandle::touchesBegan(const ui::TouchSet& touches, const ui::Event*) {
    auto owner = _responderView.lock();
    if (!owner) return;

    // The view to move: a picture inside a zoom host moves the host, and the
    // host's flags decide.
    base::Strong<ui::View> moved = owner;
    base::Weak<Component> component;
    // A view that matches none of the cases below leaves both flags false, so the touch moves
    // nothing.
    bool moveScale = false;
    bool moveable = false;
    ui::View* parent = owner->superview();
    if (auto* host = dynamic_cast<KXScrollView*>(parent)) {
        moved = std::static_pointer_cast<ui::View>(host->shared_from_this());
        component = host->com;
        moveScale = host->isMoveScale;
        moveable = host->isEnableMoveable;
    } else if (auto* image = dynamic_cast<KXImage*>(owner.get())) {
        component = image->com;
        moveScale = image->isMoveScale;
        moveable = image->isEnableMoveable();
    } else if (auto* host2 = dynamic_cast<KXScrollView*>(owner.get())) {
        component = host2->com;
        moveScale = host2->isMoveScale;
        moveable = host2->isEnableMoveable;
    }
    _curView = moved;
    _com = component;
    isMoveScale = moveScale;
    isEnableMoveable = moveable;
    if (!isEnableMoveable) return;

    if (isMoveScale) {
        dw = 10;
        dh = 10;
        beganScaleWithWidth(dw, dh, moved.get());
    }
    auto com = _com.lock();
    auto record = com ? com->containerEntity() : nullptr;
    // A path needs two points, start and end; with fewer the object drags freely.
    if (record && record->stroyTellPt.size() >= 2) {
        isStoryTelling = true;
        startPoint = gfx::Point{record->stroyTellPt[0].x, record->stroyTellPt[0].y};
        distancePoint = gfx::Point{record->stroyTellPt[1].x, record->stroyTellPt[1].y};
        const float run = distancePoint.x - startPoint.x;
        // A vertical path has no finite slope; it is treated as the steepest
        // one below (the step follows dy only).
        k = run != 0 ? (distancePoint.y - startPoint.y) / run : 0.0f;
    }
    p1 = touchPoint(touches);
}

void ICponentResponderHandle::touchesMoved(const ui::TouchSet& touches, const ui::Event*) {
    if (!isEnableMoveable) return;
    auto view = _curView.lock();
    if (!view) return;
    p2 = touchPoint(touches);
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    gfx::Point offset{dx, dy};

    if (!isStoryTelling) {
        const gfx::Point c = view->center();
        view->setCenter(gfx::Point{c.x + dx, c.y + dy});
    } else {
        const float maxX = std::max(startPoint.x, distancePoint.x);
        const float minX = std::min(startPoint.x, distancePoint.x);
        const float maxY = std::max(startPoint.y, distancePoint.y);
        const float minY = std::min(startPoint.y, distancePoint.y);
        const bool samePoint = startPoint.x == distancePoint.x && startPoint.y == distancePoint.y;
        const bool vertical = startPoint.x == distancePoint.x;
        // The slope picks the main axis: up to 1 the finger's dx drives the step, above that its
        // dy does, so the division by k is by a value larger than 1 in size.
        const float ak = std::fabs(k);

        float xLo, xHi, yLo, yHi;
        gfx::Point step;
        if (samePoint) {
            // No direction: the object stays on the point.
            xLo = xHi = minX;
            yLo = yHi = minY;
            step = gfx::Point{0, 0};
        } else if (!vertical && ak <= 1.0f) {
            // From (100, 100) to (300, 200), k is 0.5: x may run from 70 to 330 and y from 85 to
            // 215, and a dx of 10 steps the centre by (10, 5).
            xLo = minX - kMargin;
            xHi = maxX + kMargin;
            yLo = minY - kMargin * ak;
            yHi = maxY + kMargin * ak;
            step = gfx::Point{dx, dx * k};
        } else {
            yLo = minY - kMargin;
            yHi = maxY + kMargin;
            // From (100, 100) to (200, 300), k is 2: y may run from 70 to 330 and x from 85 to
            // 215, and a dy of 10 steps by (5, 10). A vertical path has k = 0, so its x is pinned
            // instead of divided.
            xLo = vertical ? minX : minX - kMargin / ak;
            xHi = vertical ? maxX : maxX + kMargin / ak;
            step = gfx::Point{vertical ? 0.0f : dy / k, dy};
        }
        offset = step;
        const gfx::Point c = view->center();
        gfx::Point n{c.x + step.x, c.y + step.y};
        if (samePoint) {
            n = c;
            offset = gfx::Point{0, 0};
        } else {
            // Reaching a bound on either axis pins the centre there and zeroes the whole offset,
            // so linked containers stop as well.
            if (n.x >= xHi) {
                n.x = xHi;
                offset = gfx::Point{0, 0};
            } else if (n.x <= xLo) {
                n.x = xLo;
                offset = gfx::Point{0, 0};
            }
            if (n.y >= yHi) {
                n.y = yHi;
                offset = gfx::Point{0, 0};
            } else if (n.y <= yLo) {
                n.y = yLo;
                offset = gfx::Point{0, 0};
            }
        }
        view->setCenter(n);
    }

    // Linked containers get the step along the path, not the raw finger movement.
    if (auto com = _com.lock())
        if (auto container = com->container()) container->runLinkageContainerXY(offset.x, offset.y);
    // The next move is measured from here; otherwise earlier movement would be added again.
    p1 = p2;
}

void ICponentResponderHandle::touchesEnded(const ui::TouchSet&, const ui::Event*) {
    if (!isEnableMoveable) return;
    auto view = _curView.lock();
    if (!view) return;
    if (isMoveScale) stopScaleWithWidth(dw, dh, view.get());
    if (isStoryTelling) {
        const float maxX = std::max(startPoint.x, distancePoint.x);
        const float minX = std::min(startPoint.x, distancePoint.x);
        const float maxY = std::max(startPoint.y, distancePoint.y);
        const float minY = std::min(startPoint.y, distancePoint.y);
        gfx::Point c = view->center();
        // In the first example above, a centre released at (330, 215) slides back to (300, 200);
        // one already between the ends stays where it is.
        if (c.x >= maxX) c.x = maxX;
        else if (c.x <= minX) c.x = minX;
        if (c.y >= maxY) c.y = maxY;
        else if (c.y <= minY) c.y = minY;
        ui::View::animate(0.2, [view, c] { view->setCenter(c); });
    }
}

void ICponentResponderHandle::touchesCancelled(const ui::TouchSet&, const ui::Event*) {}

void ICponentResponderHandle::runLinkageContainerWidth(float w, float h) {
    auto com = _com.lock();
    auto container = com ? com->container() : nullptr;
    if (container) container->runLinkageContainerWidth(w, h);
}

void ICponentResponderHandle::beganScaleWithWidth(float, float, ui::View* view) {
    if (!view) return;
    auto target = std::static_pointer_cast<ui::View>(view->shared_from_this());
    // Multiplies the current transform, so an existing scale or rotation is kept. The captured
    // pointer keeps the view alive for the animation.
    ui::View::animate(0.5, [target] { target->setTransform(target->transform().scaled(kPressScale, kPressScale)); });
}

void ICponentResponderHandle::stopScaleWithWidth(float, float, ui::View* view) {
    if (!view) return;
    auto target = std::static_pointer_cast<ui::View>(view->shared_from_this());
    ui::View::animate(0.5, [target] {
        // The inverse factor cancels the press growth, as 1.05 times 1 / 1.05 is 1, without
        // resetting the rest of the transform.
        target->setTransform(target->transform().scaled(1.0 / kPressScale, 1.0 / kPressScale));
    });
}
