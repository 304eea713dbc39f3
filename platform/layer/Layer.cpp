/*
 * Keeps a tree of layers with their model values, clocks and running animations, and answers
 * geometry, hit-test and presentation queries about them. Setters write model_ and call changed(),
 * which hands the layer to the shared Compositor once until its dirty flag is cleared. Sublayers
 * are owned by their parent and point back through a plain superlayer_ pointer, so the code that
 * moves a layer updates both sides before letting go of it. Time and points convert by walking
 * that superlayer chain. Animations leave model_ alone: evaluate() applies them to a copy, while
 * transitions are reported separately together with the last committed snapshot.
 */
#include "platform/layer/Layer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/layer/AnimationRecord.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/KeyPath.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace layer {

namespace {

// These overloads build on one another, so a single NaN or infinite component is enough for a
// setter to refuse the whole value.
bool finite(float v) { return std::isfinite(v); }
bool finite(gfx::Point p) { return finite(p.x) && finite(p.y); }
bool finite(gfx::Size s) { return finite(s.width) && finite(s.height); }
bool finite(const gfx::Rect& r) { return finite(r.origin) && finite(r.size); }
bool finite(const gfx::Transform3D& t) { return PropertyValue(t).isFinite(); }

// Stands for a point that has no image under a transform. It spreads through later arithmetic, and
// boundingBox() passes over such corners.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The plane's homography of a 4×4 transform: (x, y, 1)·H for z = 0.
struct Homography {
    // Points multiply from the left as row vectors, so row 2 holds the translation and column 2
    // yields the divisor w.
    double m[3][3];
};

Homography homographyOf(const gfx::Transform3D& t) {
    // With z = 0 on input the third row has no effect, and the resulting z is not wanted, so the
    // third column goes too. What remains of the fourth column carries the perspective.
    return {{{t.m11, t.m12, t.m14}, {t.m21, t.m22, t.m24}, {t.m41, t.m42, t.m44}}};
}

// Divides the adjugate by the determinant. There is no inverse when the plane collapses to a line
// or point, for example at scale 0 or when turned edge-on by 90° about the y axis, which makes m11
// zero.
std::optional<Homography> inverted(const Homography& h) {
    const auto& a = h.m;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    Homography r;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return r;
}

gfx::Point project(const Homography& h, double x, double y) {
    const double u = x * h.m[0][0] + y * h.m[1][0] + h.m[2][0];
    const double v = x * h.m[0][1] + y * h.m[1][1] + h.m[2][1];
    const double w = x * h.m[0][2] + y * h.m[1][2] + h.m[2][2];
    // Written as a negated comparison so that a NaN w is caught along with one near zero, where
    // the division would blow up.
    if (!(std::fabs(w) > 1e-12)) return {kNaN, kNaN};
    return {float(u / w), float(v / w)};
}

// Turns the unit anchor into bounds coordinates: with origin x 10, width 100 and anchor x 0.5 the
// result is 60.
gfx::Point anchorInBounds(const LayerState& s) {
    return {s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width,
            s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height};
}

// Guards against a corrupted tree when following committed sublayers.
constexpr int kMaxSnapshotDepth = 512;

} // namespace

// ---- creation and release ----

base::Strong<Layer> Layer::create(LayerKind kind) {
    auto layer = base::make<Layer>(kind);
    // Has to wait until the object has an owner: inside the constructor weak_from_this() is still
    // empty and changed() would do nothing.
    layer->changed();
    return layer;
}

Layer::Layer(LayerKind kind) { model_.kind = kind; }

Layer::~Layer() = default;

// Undoes the links to this layer before its members go. Animations are removed first, so those
// still running get their cancelled stop queued while the layer is otherwise intact.
void Layer::teardown() {
    removeAllAnimations();
    if (windowRoot_) Compositor::shared().removeWindowRoot(this);
    windowRoot_ = false;
    // A sublayer may outlive this layer through another owner, and its plain back pointer would
    // then dangle.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
    // Moved to a local list so that sublayers released by subs.clear() go only after this layer's
    // own list is empty and the compositor has been told.
    auto subs = std::move(sublayers_);
    sublayers_.clear();
    committed_.reset();
    Compositor::shared().treeChanged();
    subs.clear();
    Object::teardown();
}

// Queues the layer once per dirty period; further changes are covered by the first mark. Without a
// live shared owner it returns before setting dirty_, so a later call can still queue the layer.
void Layer::changed() {
    if (dirty_) return;
    auto self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    if (!self) return;
    dirty_ = true;
    Compositor::shared().markChanged(self);
}

void Layer::treeChanged() { Compositor::shared().treeChanged(); }

// ---- model setters ----

void Layer::setBounds(const gfx::Rect& bounds) {
    if (!finite(bounds)) {
        TRACE("non-finite bounds ignored");
        return;
    }
    model_.bounds = bounds;
    changed();
}

void Layer::setPosition(gfx::Point position) {
    if (!finite(position)) {
        TRACE("non-finite position ignored");
        return;
    }
    model_.position = position;
    changed();
}

void Layer::setAnchorPoint(gfx::Point anchor) {
    if (!finite(anchor)) {
        TRACE("non-finite anchor point ignored");
        return;
    }
    model_.anchorPoint = anchor;
    changed();
}

// No list needs reordering here, because sublayersInDrawOrder() works the order out from zPosition
// on each call.
void Layer::setZPosition(float z) {
    if (!finite(z)) {
        TRACE("non-finite z position ignored");
        return;
    }
    model_.zPosition = z;
    changed();
}

void Layer::setTransform(const gfx::Transform3D& transform) {
    if (!finite(transform)) {
        TRACE("non-finite transform ignored");
        return;
    }
    model_.transform = transform;
    changed();
}

// Only finiteness is checked; a value outside 0 to 1 is stored as given.
void Layer::setOpacity(float opacity) {
    if (!finite(opacity)) {
        TRACE("non-finite opacity ignored");
        return;
    }
    model_.opacity = opacity;
    changed();
}

void Layer::setHidden(bool hidden) { model_.hidden = hidden; changed(); }
void Layer::setMasksToBounds(bool masks) { model_.masksToBounds = masks; changed(); }
void Layer::setDoubleSided(bool doubleSided) { model_.doubleSided = doubleSided; changed(); }
void Layer::setContents(gfx::ImagePtr image) { model_.contents = std::move(image); changed(); }
// The bitmap is shared with the caller, not copied. Setting the same one again still marks the
// layer changed.
void Layer::setContentsBitmap(std::shared_ptr<gfx::Bitmap> bitmap) {
    model_.contentsBitmap = std::move(bitmap);
    changed();
}
void Layer::setContentsScale(float scale) {
    // The comparison is inside the negation, so zero and negative scales are refused together with
    // NaN and infinity, and the old scale stays.
    if (!(finite(scale) && scale > 0)) {
        TRACE("invalid contents scale ignored");
        return;
    }
    model_.contentsScale = scale;
    changed();
}
void Layer::setContentsRect(const gfx::Rect& unitRect) {
    if (!finite(unitRect)) {
        TRACE("non-finite contents rectangle ignored");
        return;
    }
    model_.contentsRect = unitRect;
    changed();
}
void Layer::setContentsGravity(ContentsGravity gravity) { model_.contentsGravity = gravity; changed(); }
void Layer::setBackgroundColor(gfx::Color color) { model_.backgroundColor = color; changed(); }
void Layer::setBorderWidth(float width) {
    if (!finite(width)) return;
    model_.borderWidth = width;
    changed();
}
void Layer::setBorderColor(gfx::Color color) { model_.borderColor = color; changed(); }
void Layer::setCornerRadius(float radius) {
    if (!finite(radius)) return;
    model_.cornerRadius = radius;
    changed();
}
void Layer::setShadowColor(gfx::Color color) { model_.shadowColor = color; changed(); }
void Layer::setShadowOpacity(float opacity) {
    if (!finite(opacity)) return;
    model_.shadowOpacity = opacity;
    changed();
}
void Layer::setShadowOffset(gfx::Size offset) {
    if (!finite(offset)) return;
    model_.shadowOffset = offset;
    changed();
}
void Layer::setShadowRadius(float radius) {
    if (!finite(radius)) return;
    model_.shadowRadius = radius;
    changed();
}

// ---- frame ----

gfx::Rect Layer::frame() const {
    // Derived on each call, never stored. The rectangle is laid out around the anchor,
    // transformed, then moved to the position: size 100×50, anchor (0.5, 0.5), position (200, 100)
    // and no transform give origin (150, 75). The bounds origin plays no part.
    const gfx::Size size = model_.bounds.size;
    const gfx::Rect local(-model_.anchorPoint.x * size.width, -model_.anchorPoint.y * size.height,
                          size.width, size.height);
    return model_.transform.affine().apply(local).offset(model_.position.x, model_.position.y);
}

// Solves for bounds size and position so that frame() lands on the given rectangle; transform,
// anchor and bounds origin stay as they are.
void Layer::setFrame(const gfx::Rect& f) {
    if (!finite(f)) {
        TRACE("non-finite frame ignored");
        return;
    }
    const gfx::AffineTransform a = model_.transform.affine();
    const gfx::Point anchor = model_.anchorPoint;
    if (a.isIdentity()) {
        model_.bounds.size = f.size;
        // Inverse of frame() without a transform: x 150, width 100 and anchor 0.5 give position x
        // 200.
        model_.position = {f.origin.x + anchor.x * f.size.width, f.origin.y + anchor.y * f.size.height};
        changed();
        return;
    }
    const gfx::Rect current = frame();
    // When the size is the same within a small tolerance this is a mere move, and the bounds keep
    // their exact size instead of taking one from the inverse mapping.
    const bool sameSize = std::fabs(current.size.width - f.size.width) <= 1e-4f &&
                          std::fabs(current.size.height - f.size.height) <= 1e-4f;
    if (!sameSize) {
        gfx::AffineTransform linear = a;
        // Translation does not affect a size, so only the linear part is inverted. At scale 2 a
        // frame of 100×40 gives bounds of 50×20.
        linear.tx = linear.ty = 0;
        const gfx::Rect mapped = linear.inverted().apply(gfx::Rect(0, 0, f.size.width, f.size.height));
        model_.bounds.size = mapped.size;
    }
    // Measured again because the new bounds size also moves the frame's origin. The position then
    // shifts by the remaining error: placed at x 30 but wanted at 10, it moves by -20.
    const gfx::Rect placed = frame();
    model_.position = {model_.position.x + (f.origin.x - placed.origin.x),
                       model_.position.y + (f.origin.y - placed.origin.y)};
    changed();
}

// ---- key paths ----

std::optional<PropertyValue> Layer::valueForKeyPath(std::string_view keyPath) const {
    // Reads the model value, without running animations; presentationValue() includes them.
    return readKeyPath(model_, keyPath);
}

bool Layer::setValueForKeyPath(std::string_view keyPath, const PropertyValue& value) {
    if (!writeKeyPath(model_, keyPath, value)) {
        TRACE("key path \"%.*s\" not written", int(keyPath.size()), keyPath.data());
        return false;
    }
    changed();
    return true;
}

// ---- drawn content ----

void Layer::setDisplayDelegate(std::weak_ptr<LayerDisplayDelegate> delegate) {
    // Held weakly, so the layer does not keep its delegate alive. Setting it does not request a
    // display.
    displayDelegate_ = std::move(delegate);
}

void Layer::setNeedsDisplay() {
    // Repeated requests collapse into one until displayIfNeeded() clears the flag.
    if (needsDisplay_) return;
    auto self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    if (!self) return;
    needsDisplay_ = true;
    Compositor::shared().markNeedsDisplay(self);
}

void Layer::displayIfNeeded() {
    if (!needsDisplay_) return;
    // Cleared before the call, so a delegate that asks for another display from within
    // displayLayer() is queued again. It is cleared even when the delegate is gone.
    needsDisplay_ = false;
    if (auto d = displayDelegate_.lock()) d->displayLayer(*this);
}

void Layer::setDrawnContents(gfx::ImagePtr image) {
    // Kept apart from model_.contents, so drawing does not overwrite an image set by
    // setContents().
    model_.drawnContents = std::move(image);
    changed();
}

// ---- tree ----

std::vector<Layer*> Layer::sublayersInDrawOrder() const {
    // The pointers do not own the layers and are good only while sublayers_ still holds them.
    std::vector<Layer*> out;
    out.reserve(sublayers_.size());
    for (const auto& s : sublayers_) out.push_back(s.get());
    // Sublayers mostly come in order already (most share one zPosition):
    // they are sorted only when they are not (or a zPosition is not a
    // number, which leaves the sort's order to the sort).
    bool ordered = true;
    for (std::size_t i = 0; ordered && i < out.size(); ++i) {
        const float z = out[i]->model_.zPosition;
        ordered = !std::isnan(z) && (i == 0 || !(z < out[i - 1]->model_.zPosition));
    }
    // The sort must be stable so that layers with equal zPosition keep their list order: z values
    // 0, 5, 0 become first, third, second.
    if (!ordered)
        std::stable_sort(out.begin(), out.end(),
                         [](const Layer* a, const Layer* b) { return a->model_.zPosition < b->model_.zPosition; });
    return out;
}

// A layer counts as its own descendant. canAdopt() relies on this to refuse adding a layer to
// itself, and convertPointTo() to find `to` itself as the common ancestor.
bool Layer::isDescendantOf(const Layer* ancestor) const {
    for (const Layer* l = this; l; l = l->superlayer_)
        if (l == ancestor) return true;
    return false;
}

bool Layer::canAdopt(const Layer* layer) const { return layer && !isDescendantOf(layer); }

// Takes the layer out of its parent's list and marks both as changed; does nothing for a layer
// without a parent.
void Layer::detachFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    superlayer_ = nullptr;
    auto& list = parent->sublayers_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& s) { return s.get() == this; });
    base::Strong<Layer> keep;
    if (it != list.end()) {
        keep = std::move(*it);
        list.erase(it);
    }
    parent->changed();
    changed();
    treeChanged();
    // `keep` may be the last owner: the release runs here, after the tree is
    // consistent again.
}

namespace {
// Position of `sibling` in the list, or the list's size when absent. Searched
// from the back: a layer is most often put next to the last one added.
std::size_t layerIndexIn(const std::vector<base::Strong<Layer>>& list, const Layer* sibling) {
    for (std::size_t i = list.size(); i > 0; --i)
        if (list[i - 1].get() == sibling) return i - 1;
    return list.size();
}
} // namespace

void Layer::insertAt(const base::Strong<Layer>& layer, std::size_t index) {
    if (!canAdopt(layer.get())) {
        TRACE("refused to add a layer into its own subtree");
        return;
    }
    // Holds the layer through the detach, even if `layer` refers to the very entry that the old
    // parent's list drops.
    base::Strong<Layer> keep = layer;
    if (keep->superlayer_) keep->detachFromSuperlayer();
    // Clamped after the detach, when the list may have become shorter, so an index past the end
    // means the top.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), keep);
    keep->superlayer_ = this;
    keep->changed();
    changed();
    treeChanged();
}

void Layer::addSublayer(const base::Strong<Layer>& layer) {
    if (!layer) return;
    // Adding a layer that is already here moves it to the end: A added to [A, B, C] gives [B, C,
    // A].
    if (layer->superlayer_ == this) layer->detachFromSuperlayer();
    insertAt(layer, sublayers_.size());
}

void Layer::insertSublayer(const base::Strong<Layer>& layer, std::size_t index) {
    if (!layer) return;
    // The index counts the list without the layer itself when it was already a sublayer here.
    if (layer->superlayer_ == this) layer->detachFromSuperlayer();
    insertAt(layer, index);
}

void Layer::insertSublayerBelow(const base::Strong<Layer>& layer, const Layer* sibling) {
    if (!layer || layer.get() == sibling) return;
    // Must come before the search, since removing the layer shifts those after it. Moving A below
    // C in [A, B, C] leaves [B, C], finds C at 1 and gives [B, A, C]; the old index 2 would put A
    // after C.
    if (layer->superlayer_ == this) layer->detachFromSuperlayer();
    const std::size_t at = layerIndexIn(sublayers_, sibling);
    // An absent or null sibling puts the layer at the very bottom.
    insertAt(layer, at == sublayers_.size() ? 0 : at);
}

void Layer::insertSublayerAbove(const base::Strong<Layer>& layer, const Layer* sibling) {
    if (!layer || layer.get() == sibling) return;
    if (layer->superlayer_ == this) layer->detachFromSuperlayer();
    const std::size_t at = layerIndexIn(sublayers_, sibling);
    // An absent or null sibling puts the layer at the top, otherwise it goes directly after the
    // sibling.
    insertAt(layer, at == sublayers_.size() ? at : at + 1);
}

void Layer::removeFromSuperlayer() { detachFromSuperlayer(); }

void Layer::removeFromSuperlayers(const std::vector<base::Strong<Layer>>& layers) {
    // The leaving layers as (parent, layer) pairs sorted by parent, so each
    // parent's list is compacted once; the list passed in holds them until
    // the trees are consistent again, so their releases run after that.
    using Leaving = std::pair<Layer*, const Layer*>;
    std::vector<Leaving> leaving;
    leaving.reserve(layers.size());
    // Null entries and layers without a parent are left out here and skipped again in the last
    // loop.
    for (const auto& l : layers)
        if (l && l->superlayer_) leaving.emplace_back(l->superlayer_, l.get());
    const auto before = [](const Leaving& a, const Leaving& b) {
        // std::less gives unrelated pointers a total order, which the built-in < does not promise.
        const std::less<const Layer*> less;
        return a.first != b.first ? less(a.first, b.first) : less(a.second, b.second);
    };
    std::sort(leaving.begin(), leaving.end(), before);
    for (auto group = leaving.begin(); group != leaving.end();) {
        Layer* parent = group->first;
        const auto groupEnd =
            std::find_if(group, leaving.end(), [parent](const Leaving& e) { return e.first != parent; });
        std::erase_if(parent->sublayers_, [&](const base::Strong<Layer>& sub) {
            // Within a group the pairs are sorted by layer, so each sublayer is looked up in
            // logarithmic time.
            return std::binary_search(group, groupEnd, Leaving{parent, sub.get()}, before);
        });
        parent->changed();
        parent->treeChanged();
        group = groupEnd;
    }
    // Back pointers are cleared only after the lists are compacted. A layer listed twice has none
    // the second time and is skipped.
    for (const auto& l : layers) {
        if (!l || !l->superlayer_) continue;
        l->superlayer_ = nullptr;
        l->changed();
        l->treeChanged();
    }
}

// Registers or removes the layer as a window root only on a real change. The flag also tells
// teardown() whether there is a registration to remove.
void Layer::setWindowRoot(bool isRoot) {
    if (windowRoot_ == isRoot) return;
    auto self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    if (!self) return;
    windowRoot_ = isRoot;
    if (isRoot)
        Compositor::shared().addWindowRoot(self);
    else
        Compositor::shared().removeWindowRoot(this);
    treeChanged();
}

// ---- time ----

void Layer::setSpeed(float speed) {
    if (!finite(speed)) {
        TRACE("non-finite speed ignored");
        return;
    }
    // The offset is not adjusted, so local time can jump. With begin 0 and offset 0, going from
    // speed 1 to 0 at parent time 10 drops it from 10 to 0; a time offset of 10 holds it at 10.
    speed_ = speed;
}

void Layer::setTimeOffset(double offset) {
    if (!std::isfinite(offset)) {
        TRACE("non-finite time offset ignored");
        return;
    }
    timeOffset_ = offset;
}

void Layer::setBeginTime(double begin) {
    if (!std::isfinite(begin)) {
        TRACE("non-finite begin time ignored");
        return;
    }
    beginTime_ = begin;
}

double Layer::localTime() const { return localTimeAt(base::RunLoop::main().now()); }

// Resolves the parents first, so each layer scales the time its superlayer shows. With begin 10,
// speed 2 and offset 0, parent time 13 gives (13 - 10) * 2 = 6.
double Layer::localTimeAt(double mediaTime) const {
    const double parent = superlayer_ ? superlayer_->localTimeAt(mediaTime) : mediaTime;
    return (parent - beginTime_) * speed_ + timeOffset_;
}

double Layer::layerTimeToMedia(double local, bool* frozen) const {
    double t = local;
    for (const Layer* l = this; l; l = l->superlayer_) {
        if (!(l->speed_ > 0)) {
            // Frozen (or running backwards): no media time reaches `local`.
            if (frozen) *frozen = true;
            return std::numeric_limits<double>::quiet_NaN();
        }
        // Undoes one step of localTimeAt(), starting at this layer and going up: 6 / 2 + 10 gives
        // 13 again.
        t = (t - l->timeOffset_) / l->speed_ + l->beginTime_;
    }
    if (frozen) *frozen = false;
    return t;
}

double Layer::convertTime(double t, const Layer* from, const Layer* to) {
    // A null `from` or `to` stands for media time itself.
    double media = t;
    if (from) {
        bool frozen = false;
        media = from->layerTimeToMedia(t, &frozen);
        // A frozen layer shows the same local time at every media time.
        if (frozen) media = base::RunLoop::main().now();
    }
    return to ? to->localTimeAt(media) : media;
}

bool Layer::isFrozen() const {
    // One stopped ancestor freezes the whole subtree. Only a speed of exactly 0 counts here,
    // whereas layerTimeToMedia() also reports negative speeds as frozen.
    for (const Layer* l = this; l; l = l->superlayer_)
        if (l->speed_ == 0) return true;
    return false;
}

// ---- geometry ----

gfx::Point Layer::toSuperlayer(gfx::Point p) const {
    // The transform acts around the anchor, which lands on the position. With bounds 100×100 at
    // the origin, anchor (0.5, 0.5), position (200, 200) and no transform, (10, 10) becomes (-40,
    // -40) and then (160, 160).
    const gfx::Point a = anchorInBounds(model_);
    const gfx::Point q = project(homographyOf(model_.transform), double(p.x) - a.x, double(p.y) - a.y);
    return {q.x + model_.position.x, q.y + model_.position.y};
}

gfx::Point Layer::fromSuperlayer(gfx::Point p) const {
    auto inv = inverted(homographyOf(model_.transform));
    // A flattened layer has no way back from its superlayer, so callers get NaN coordinates and
    // not a made-up point.
    if (!inv) return {kNaN, kNaN};
    const gfx::Point q = project(*inv, double(p.x) - model_.position.x, double(p.y) - model_.position.y);
    const gfx::Point a = anchorInBounds(model_);
    return {q.x + a.x, q.y + a.y};
}

gfx::Point Layer::convertPointTo(gfx::Point p, const Layer* to) const {
    // Up to the common ancestor, then down to `to`. Without one (another
    // tree, or no `to`) the root spaces stand for each other.
    const Layer* common = nullptr;
    if (to) {
        // Walks up from this layer, so the first match is the nearest common ancestor and no
        // further transforms are applied than needed.
        for (const Layer* l = this; l; l = l->superlayer_) {
            if (to->isDescendantOf(l)) {
                common = l;
                break;
            }
        }
    }
    // Stops at a root without applying its transform, since a root has no superlayer space to
    // convert into.
    for (const Layer* l = this; l != common && l->superlayer_; l = l->superlayer_) p = l->toSuperlayer(p);
    if (!to) return p;
    std::vector<const Layer*> down;
    for (const Layer* d = to; d != common && d->superlayer_; d = d->superlayer_) down.push_back(d);
    // The list was gathered from `to` upwards, so it is run backwards to descend from the
    // outermost layer.
    for (auto it = down.rbegin(); it != down.rend(); ++it) p = (*it)->fromSuperlayer(p);
    return p;
}

gfx::Point Layer::convertPointFrom(gfx::Point p, const Layer* from) const {
    if (from) return from->convertPointTo(p, this);
    // From the root space above this layer down to it.
    std::vector<const Layer*> down;
    for (const Layer* d = this; d && d->superlayer_; d = d->superlayer_) down.push_back(d);
    for (auto it = down.rbegin(); it != down.rend(); ++it) p = (*it)->fromSuperlayer(p);
    return p;
}

namespace {

template <class F>
gfx::Rect boundingBox(const gfx::Rect& r, F&& map) {
    const gfx::Point corners[4] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()},
                                   {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    // The running value has to be the first argument below: std::min and std::max return it when
    // the comparison with a NaN corner fails, so such corners are skipped.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& c : corners) {
        const gfx::Point q = map(c);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    // If no corner could be mapped, the limits are still at their infinite starting values and the
    // result is an empty rectangle.
    if (!(x1 >= x0) || !(y1 >= y0)) return gfx::Rect{};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

gfx::Rect Layer::convertRectTo(const gfx::Rect& r, const Layer* to) const {
    // Under rotation this is the box around the turned rectangle, so converting there and back can
    // return a larger one.
    return boundingBox(r, [&](gfx::Point p) { return convertPointTo(p, to); });
}

gfx::Rect Layer::convertRectFrom(const gfx::Rect& r, const Layer* from) const {
    return boundingBox(r, [&](gfx::Point p) { return convertPointFrom(p, from); });
}

// Takes a point in the superlayer's space and returns the deepest, frontmost layer there. It works
// on model values, so a layer in mid-animation is hit where its model places it.
base::Strong<Layer> Layer::hitTest(gfx::Point p) {
    if (model_.hidden) return nullptr;
    const gfx::Point q = fromSuperlayer(p);
    // Without masking, sublayers that stick out of the bounds can still be hit.
    if (model_.masksToBounds && !model_.bounds.contains(q)) return nullptr;
    const auto order = sublayersInDrawOrder();
    // Reverse draw order asks the layer drawn last first; this layer's own area counts only when
    // no sublayer claims the point.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto hit = (*it)->hitTest(q)) return hit;
    if (model_.bounds.contains(q)) return std::static_pointer_cast<Layer>(weak_from_this().lock());
    return nullptr;
}

// ---- animations ----

std::shared_ptr<const Animation> Layer::addAnimation(const Animation& animation, const std::string& key) {
    auto self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    if (!self) return nullptr;
    // The layer runs its own copy, so later changes to the caller's object have no effect on it.
    auto copy = animation.copy();
    // A named animation replaces the one with the same key, so at most one match exists.
    // Animations with an empty key pile up side by side.
    if (!key.empty()) {
        for (std::size_t i = 0; i < animations_.size(); ++i) {
            if (animations_[i]->key == key) {
                removeRecord(i);
                break;
            }
        }
    }
    auto record = std::make_shared<AnimationRecord>();
    record->key = key;
    record->animation = copy;
    // A begin time of 0 means now, in this layer's local time. The resolved time is written into
    // the copy, which is also what the caller gets back.
    if (copy->beginTime == 0 || !std::isfinite(copy->beginTime)) copy->beginTime = localTime();
    record->begin = copy->beginTime;
    record->order = Compositor::shared().nextOrder();
    record->layer = self;
    if (dynamic_cast<const Transition*>(copy.get())) {
        record->isTransition = true;
        // Captured when the transition is added, so it holds the look from before the changes not
        // yet committed. It is null if the layer was never committed.
        record->from = committedSnapshot();
    }
    animations_.push_back(record);
    Compositor::shared().trackAnimations(self);
    Compositor::shared().animationsChanged();
    return copy;
}

void Layer::removeRecord(std::size_t index) {
    // Copied, not referenced: erasing the entry below could otherwise drop the last owner while
    // the record is still in use.
    auto record = animations_[index];
    animations_.erase(animations_.begin() + std::ptrdiff_t(index));
    record->attached = false;
    Compositor::shared().animationsChanged();
    // An animation whose stop was already noticed must not get a second, cancelled one.
    if (!record->stopDetected) {
        record->stopDetected = true;
        Compositor::shared().queueCancelledStop(record);
    }
}

void Layer::removeAnimation(const std::string& key) {
    // Animations without a key cannot be removed by name; removeAllAnimations() does take them.
    if (key.empty()) return;
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        if (animations_[i]->key == key) {
            removeRecord(i);
            return;
        }
    }
}

// Removes from the front, so cancelled stops are queued in the order the animations were added.
void Layer::removeAllAnimations() {
    while (!animations_.empty()) removeRecord(0);
}

std::shared_ptr<const Animation> Layer::animationForKey(const std::string& key) const {
    if (key.empty()) return nullptr;
    for (const auto& r : animations_)
        if (r->key == key) return r->animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : animations_)
        if (!r->key.empty()) keys.push_back(r->key);
    return keys;
}

// ---- presentation ----

LayerState Layer::evaluate(double mediaTime) const {
    LayerState state = model_;
    if (animations_.empty()) return state;
    const double local = localTimeAt(mediaTime);
    // Applied in the order they were added, each on top of the earlier results, so a later
    // animation sees what the earlier ones left in the state.
    for (const auto& r : animations_) {
        // A transition does not change single properties; transitionAt() reports it instead.
        if (r->isTransition) continue;
        r->animation->applyAt(state, local - r->begin, true);
    }
    return state;
}

std::optional<LayerState> Layer::presentation() const {
    // Unlike this method, presentationValue() evaluates without asking hasPresentation_.
    if (!hasPresentation_) return std::nullopt;
    return evaluate(base::RunLoop::main().now());
}

std::optional<PropertyValue> Layer::presentationValue(const std::string& keyPath, double mediaTime) const {
    return readKeyPath(evaluate(mediaTime), keyPath);
}

std::optional<TransitionFrame> Layer::transitionAt(double mediaTime) const {
    if (animations_.empty()) return std::nullopt;
    const double local = localTimeAt(mediaTime);
    // The newest transition wins. One that yields no sample at this time is passed over, so an
    // older one may still show.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
        const auto& r = *it;
        if (!r->isTransition) continue;
        auto sample = r->animation->sample(local - r->begin, true);
        if (!sample) continue;
        // The cast holds because addAnimation() sets isTransition only after a dynamic_cast to
        // Transition succeeded.
        const auto& t = static_cast<const Transition&>(*r->animation);
        TransitionFrame frame;
        frame.type = t.type;
        frame.subtype = t.subtype;
        frame.progress = sample->progress;
        frame.key = r->key;
        frame.from = r->from;
        return frame;
    }
    return std::nullopt;
}

std::shared_ptr<const LayerSnapshot> Layer::committedSnapshot() const {
    struct Builder {
        static std::shared_ptr<const LayerSnapshot> build(const Layer& l, int depth) {
            // A layer that was never committed has no snapshot, and its parent's snapshot then
            // leaves it out. The same happens to levels deeper than the limit, which also ends a
            // cycle.
            if (!l.committed_ || depth > kMaxSnapshotDepth) return nullptr;
            auto snap = std::make_shared<LayerSnapshot>();
            // The state is copied, so the snapshot does not change when the layer is committed
            // again.
            snap->state = l.committed_->state;
            for (const auto& sub : l.committed_->sublayers)
                if (auto s = build(*sub, depth + 1)) snap->sublayers.push_back(std::move(s));
            return snap;
        }
    };
    return Builder::build(*this, 0);
}

} // namespace layer
