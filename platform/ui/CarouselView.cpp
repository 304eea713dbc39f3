/*
 * Arranges item views around one number, offset_, the position in items that stands in front.
 * Drags, timed scrolls and setScrollOffset() change offset_ and then run layoutItems(), which asks
 * the delegate for the width and rebuilds each holder's transform and depth. itemIndexAtPoint()
 * reads those transforms back for taps, so its answers follow the last layout. While wrapping,
 * offset_ may leave the range 0 to n during a drag or a timed scroll; setScrollOffset() brings it
 * back when the scroll ends. A non-null timer_ marks a scroll in progress.
 */
#include "platform/ui/CarouselView.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Transform3D.h"
#include "platform/layer/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

CarouselView::CarouselView(const gfx::Rect& frame) : View(frame) {}

CarouselView::~CarouselView() {
    // The timer callback holds the view only weakly, so the view can go away in mid-scroll;
    // invalidating here stops the repeats.
    if (timer_) timer_->invalidate();
}

base::Strong<CarouselView> CarouselView::create(const gfx::Rect& frame) {
    auto view = base::make<CarouselView>(frame);
    // The recognisers are made here because a weak reference needs a view that is already owned,
    // which it is not inside its constructor. The view owns both recognisers, so strong captures
    // in their callbacks would form a cycle and keep it alive.
    auto self = view->weakSelf<CarouselView>();
    view->pan_ = PanGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onPan();
    });
    view->addGestureRecognizer(view->pan_);
    view->tap_ = TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTap();
    });
    view->tap_->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    view->addGestureRecognizer(view->tap_);
    return view;
}

void CarouselView::setType(CarouselType type) {
    type_ = type;
    layoutItems();
}

void CarouselView::setDataSource(const std::weak_ptr<CarouselDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void CarouselView::setDelegate(const std::weak_ptr<CarouselDelegate>& delegate) {
    delegate_ = delegate;
    layoutItems();
}

void CarouselView::reloadData() {
    // The timer stops before the items change, since its target was worked out for the old count.
    // A scroll cut short this way does not report its end to the delegate.
    stopScrolling();
    for (auto& item : items_)
        if (item.holder) item.holder->removeFromSuperview();
    items_.clear();
    auto source = dataSource_.lock();
    if (source) {
        // Every item stays loaded: at most the visible count, never more
        // than the items.
        const int n = std::max(0, source->numberOfItemsInCarousel(this));
        // Only this many items are loaded, and that count is the n of all the ring arithmetic: 10
        // items with 4 visible give indices 0 to 3.
        const int visible = std::clamp(source->numberOfVisibleItemsInCarousel(this), 0, n);
        items_.reserve(std::size_t(visible));
        for (int i = 0; i < visible; ++i) {
            Item item;
            item.view = source->carouselViewForItemAtIndex(this, i, nullptr);
            item.holder = View::create();
            if (item.view) item.holder->addSubview(item.view);
            addSubview(item.holder);
            items_.push_back(std::move(item));
        }
    }
    if (items_.empty()) offset_ = 0;
    else offset_ = wraps() ? normalised(offset_) : std::clamp(offset_, 0.0, double(items_.size() - 1));
    layoutItems();
}

base::Strong<View> CarouselView::itemViewAtIndex(int index) const {
    if (index < 0 || std::size_t(index) >= items_.size()) return nullptr;
    return items_[std::size_t(index)].view;
}

base::Strong<View> CarouselView::itemHolderAtIndex(int index) const {
    if (index < 0 || std::size_t(index) >= items_.size()) return nullptr;
    return items_[std::size_t(index)].holder;
}

bool CarouselView::wraps() const {
    auto d = delegate_.lock();
    return d && d->carouselShouldWrap(const_cast<CarouselView*>(this));
}

double CarouselView::normalised(double offset) const {
    const double n = double(items_.size());
    if (n <= 0 || !std::isfinite(offset)) return 0;
    double r = std::fmod(offset, n);
    // fmod keeps the sign of its first argument: offset -1 among 5 items stays -1 and is moved up
    // to 4 here.
    if (r < 0) r += n;
    return r;
}

double CarouselView::relativeOffset(int index) const {
    double d = double(index) - offset_;
    if (wraps() && !items_.empty()) {
        const double n = double(items_.size());
        // The nearest way round: within half a turn of the front.
        d = std::remainder(d, n);
    }
    return d;
}

float CarouselView::ringRadius() const {
    const double n = double(items_.size());
    const double half = double(itemWidth_) / 2;
    if (n <= 1) return 0;
    // For width 100, 6 items give 50 / tan(30°) = 86.6, while 3 items would give 28.9 and take the
    // floor of 50. A single item returned 0 above, as it needs no ring.
    return float(std::max(half, half / std::tan(std::numbers::pi / n)));
}

void CarouselView::setScrollOffset(double offset) {
    if (!std::isfinite(offset)) return;
    if (items_.empty()) offset = 0;
    else if (wraps()) offset = normalised(offset);
    else offset = std::clamp(offset, 0.0, double(items_.size() - 1));
    offset_ = offset;
    layoutItems();
}

int CarouselView::currentItemIndex() const {
    if (items_.empty()) return -1;
    const int n = int(items_.size());
    int i = int(std::lround(offset_));
    // Rounding can reach n and a wrapping drag can go below 0, where % would give a negative
    // result: with 5 items, 4.6 rounds to 5 and yields 0, and -0.6 rounds to -1 and yields 4.
    return ((i % n) + n) % n;
}

void CarouselView::layoutSubviews() { layoutItems(); }

void CarouselView::layoutItems() {
    float w = 0;
    if (auto d = delegate_.lock()) w = d->carouselItemWidth(this);
    // A zero, negative or non-finite width falls back to the first item's. If that gives nothing
    // either, itemWidth_ becomes 0 and onPan() ignores drags, because it divides by the width.
    if (!std::isfinite(w) || w <= 0) w = (!items_.empty() && items_[0].view) ? items_[0].view->frame().size.width : 0;
    itemWidth_ = std::isfinite(w) && w > 0 ? w : 0;

    const gfx::Size size = bounds().size;
    const double n = double(items_.size());
    const double radius = ringRadius();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        const gfx::Size own = item.view ? item.view->frame().size : gfx::Size{};
        // The previous pass's transform is cleared first, so that the frame is set on an
        // untransformed layer; the new transform goes on at the end.
        item.holder->layer()->setTransform(gfx::Transform3D::identity());
        item.holder->setFrame({(size.width - own.width) / 2, (size.height - own.height) / 2, own.width, own.height});
        const double d = relativeOffset(int(i));
        gfx::Transform3D t;
        if (type_ == CarouselType::Rotary) {
            const double angle = d * 2 * std::numbers::pi / n;
            // Out to the ring, turned about its upright axis, back so the
            // front item stands in the carousel's plane, then seen from the
            // eye.
            t = gfx::Transform3D::perspective(-1.0 / kEyeDistance)
                    .translated(0, 0, -radius)
                    .rotated(angle, 0, 1, 0)
                    .translated(0, 0, radius);
            // The cosine is 1 at the front and -1 at the back, so nearer items get the higher
            // depth that itemIndexAtPoint() compares.
            item.holder->layer()->setZPosition(float(std::cos(angle)));
        } else {
            t = gfx::Transform3D::translation(d * itemWidth_, 0, 0);
            item.holder->layer()->setZPosition(float(-std::abs(d)));
        }
        item.holder->layer()->setTransform(t);
    }
}

int CarouselView::itemIndexAtPoint(gfx::Point point) const {
    int best = -1;
    float bestZ = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (!item.view) continue;
        const gfx::Size own = item.holder->bounds().size;
        const gfx::Point centre = item.holder->layer()->position();
        const gfx::Transform3D& t = item.holder->layer()->transform();
        // The projected corners of the item, about its centre.
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool first = true, seen = true;
        for (float cx : {-own.width / 2, own.width / 2})
            for (float cy : {-own.height / 2, own.height / 2}) {
                auto p = t.apply(gfx::Point{cx, cy});
                if (!p) {
                    seen = false;
                    continue;
                }
                minX = first ? p->x : std::min(minX, p->x);
                maxX = first ? p->x : std::max(maxX, p->x);
                minY = first ? p->y : std::min(minY, p->y);
                maxY = first ? p->y : std::max(maxY, p->y);
                first = false;
            }
        if (!seen || first) continue;
        const float x = point.x - centre.x, y = point.y - centre.y;
        // The test uses the upright box around the projected corners and leaves out its right and
        // bottom edges, so neighbours that share an edge do not both match.
        if (x < minX || x >= maxX || y < minY || y >= maxY) continue;
        const float z = item.holder->layer()->zPosition();
        // Items of equal depth keep the lower index.
        if (best < 0 || z > bestZ) {
            best = int(i);
            bestZ = z;
        }
    }
    return best;
}

void CarouselView::scrollToItemAtIndex(int index, double duration) {
    stopScrolling();
    if (items_.empty()) return;
    double target = double(index);
    // With 5 items, going from offset 4 to item 0 adds remainder(-4, 5) = 1, so the scroll runs on
    // to 5 and the final setScrollOffset() turns that into 0.
    if (wraps()) target = offset_ + std::remainder(double(index) - offset_, double(items_.size()));
    else target = std::clamp(target, 0.0, double(items_.size() - 1));
    if (!std::isfinite(duration) || duration <= 0) {
        setScrollOffset(target);
        if (auto d = delegate_.lock()) d->carouselDidEndScrollingAnimation(this);
        return;
    }
    scrollFrom_ = offset_;
    scrollTo_ = target;
    scrollStart_ = base::RunLoop::main().now();
    scrollDuration_ = duration;
    auto self = weakSelf<CarouselView>();
    timer_ = base::Timer::schedule(kFrameInterval, true, self, [self](base::Timer&) {
        auto me = self.lock();
        if (!me) return;
        // Progress is read from the clock, not counted in ticks, so late ticks make bigger steps
        // instead of a longer scroll.
        const double t = std::clamp((base::RunLoop::main().now() - me->scrollStart_) / me->scrollDuration_, 0.0, 1.0);
        // Eased in and out.
        const double eased = t * t * (3 - 2 * t);
        me->offset_ = me->scrollFrom_ + (me->scrollTo_ - me->scrollFrom_) * eased;
        if (t >= 1) {
            // Stopping comes before the delegate call, so a new scroll started from there is kept.
            // It also lets go of the timer that holds this callback, so the code below uses the
            // local me and not the captured self.
            me->stopScrolling();
            me->setScrollOffset(me->scrollTo_);
            if (auto d = me->delegate_.lock()) d->carouselDidEndScrollingAnimation(me.get());
            return;
        }
        me->layoutItems();
    }, true);
}

void CarouselView::stopScrolling() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void CarouselView::onPan() {
    if (!pan_ || items_.empty() || itemWidth_ <= 0) return;
    switch (pan_->state()) {
    case GestureState::Began:
        stopScrolling();
        panStart_ = offset_;
        [[fallthrough]];
    case GestureState::Changed: {
        // The ring follows the finger: a drag to the left brings the next
        // item forward.
        const double moved = -double(pan_->translation(this).x) / itemWidth_;
        const double next = panStart_ + moved;
        // Without wrapping, a drag may pull half an item past either end; the release then settles
        // back within the items.
        offset_ = wraps() ? next : std::clamp(next, -0.5, double(items_.size()) - 0.5);
        layoutItems();
        break;
    }
    case GestureState::Ended: {
        // At width 100 and a release speed of -400 points a second, coast is 400 * 0.25 / 100 = 1
        // item, so from 1.3 the target 2.3 settles on 2. The clamp below keeps the rounded value
        // within int.
        const double coast = -double(pan_->velocity(this).x) * kCoastTime / itemWidth_;
        const double target = std::isfinite(coast) ? offset_ + coast : offset_;
        scrollToItemAtIndex(int(std::lround(std::clamp(target, -1e6, 1e6))), kSettleDuration);
        break;
    }
    case GestureState::Cancelled:
        scrollToItemAtIndex(int(std::lround(offset_)), kSettleDuration);
        break;
    default:
        break;
    }
}

void CarouselView::onTap() {
    if (!tap_) return;
    const int index = itemIndexAtPoint(tap_->locationInView(this));
    if (index < 0) return;
    if (auto d = delegate_.lock()) d->carouselDidSelectItemAtIndex(this, index);
}

bool CarouselView::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer* recognizer,
                                                                  GestureRecognizer* other) {
    // Our item tap and an owner's tap both run.
    return recognizer == tap_.get() && dynamic_cast<TapGestureRecognizer*>(other) != nullptr;
}

} // namespace ui
