/*
 * Implements a tree of views, each backed by its own layer, which holds the frame, transform,
 * opacity and visibility. Animatable setters go through AnimationBlock, so an open block can
 * animate the change. A new size first resizes the subviews by their masks, then marks the view
 * for the layout pass, which runs in the loop's Layout phase and works from the roots down.
 * Hierarchy changes keep the subview list, the superview pointer and the layer order in step, with
 * callbacks before and after. Drawing runs the other way: the layer asks the view for contents
 * through a bridge.
 */
#include "platform/ui/View.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/layer/AnimationBlock.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

// ---- display bridge: the layer asks the view to draw ----

struct View::DisplayBridge : layer::LayerDisplayDelegate {
    // Not owning: the view clears it in teardown and in its destructor, so a layer that outlives
    // the view asks nobody to draw.
    View* view = nullptr;
    void displayLayer(layer::Layer&) override {
        if (view) view->displayNow();
    }
};

// ---- layout pass ----

namespace {

// Weak entries, so a mark does not keep a removed view alive until the next pass.
std::vector<base::Weak<View>>& markedForLayout() {
    static std::vector<base::Weak<View>> marked;
    return marked;
}

View::RenderHook& renderHook() {
    static View::RenderHook hook;
    return hook;
}

void runLayoutPass() {
    // Layout can mark more views; run until nothing is marked (bounded).
    for (int round = 0; round < 8 && !markedForLayout().empty(); ++round) {
        // Taken out whole, so marks made while laying out collect in an empty list for the next
        // round. What is still marked after eight rounds waits for the next pass.
        auto marked = std::move(markedForLayout());
        markedForLayout().clear();
        std::vector<base::Strong<View>> roots;
        for (auto& w : marked) {
            auto v = w.lock();
            // A view may have been laid out since it was marked, by a direct layoutIfNeeded for
            // example; its flag is then clear and the entry is stale.
            if (!v || !v->needsLayout()) continue;
            // Layout starts at the root of the marked view's tree, so a parent sets its children's
            // frames before they lay out their own. Several marked views under one root cost one
            // walk.
            View* top = v.get();
            while (top->superview()) top = top->superview();
            auto root = std::static_pointer_cast<View>(top->shared_from_this());
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
        }
        for (auto& r : roots) r->layoutIfNeeded();
    }
}

// Installed on first need; later calls return at once, so the pass is hooked into the loop a
// single time.
void ensureLayoutHook() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    base::RunLoop::main().addPhaseHook(base::TurnPhase::Layout, runLayoutPass);
    base::onTestReset("ui.View.layout", [] { markedForLayout().clear(); });
}

bool finite(float v) { return std::isfinite(v); }
bool finiteRect(const gfx::Rect& r) {
    return finite(r.origin.x) && finite(r.origin.y) && finite(r.size.width) && finite(r.size.height);
}

layer::ContentsGravity gravityFor(ContentMode mode) {
    using G = layer::ContentsGravity;
    switch (mode) {
    case ContentMode::ScaleToFill: return G::Resize;
    case ContentMode::ScaleAspectFit: return G::ResizeAspect;
    case ContentMode::ScaleAspectFill: return G::ResizeAspectFill;
    // The old image is stretched like ScaleToFill until the new drawing arrives;
    // boundsSizeDidChange asks for that drawing.
    case ContentMode::Redraw: return G::Resize;
    case ContentMode::Center: return G::Center;
    case ContentMode::Top: return G::Top;
    case ContentMode::Bottom: return G::Bottom;
    case ContentMode::Left: return G::Left;
    case ContentMode::Right: return G::Right;
    case ContentMode::TopLeft: return G::TopLeft;
    case ContentMode::TopRight: return G::TopRight;
    case ContentMode::BottomLeft: return G::BottomLeft;
    case ContentMode::BottomRight: return G::BottomRight;
    }
    return G::Resize;
}

} // namespace

// ---- construction ----

View::View() : View(gfx::Rect{}) {}

View::View(const gfx::Rect& frame) : layer_(layer::Layer::create()), bridge_(std::make_shared<DisplayBridge>()) {
    bridge_->view = this;
    layer_->setDisplayDelegate(bridge_);
    // Set straight on the layer, so construction neither animates nor marks the view for layout. A
    // frame that is not finite leaves the layer's initial one.
    if (finiteRect(frame)) layer_->setFrame(frame);
}

View::~View() {
    if (bridge_) bridge_->view = nullptr;
}

// The bridge is cut first, so the layer cannot ask for a drawing while the view is being taken
// apart. The subviews are walked in a copy because detach erases each from subviews_.
void View::teardown() {
    if (bridge_) bridge_->view = nullptr;
    // Take the subtree apart so every subview sees its superview go.
    auto subs = subviews_;
    for (auto& s : subs) s->detach();
    subviews_.clear();
    for (auto& r : recognizers_) r->setView(nullptr);
    recognizers_.clear();
    if (superview_) detach();
    Responder::teardown();
}

// ---- geometry ----

void View::changeAnimated(const char* keyPath, const std::function<void()>& setModel) {
    layer::AnimationBlock::change(*layer_, keyPath, setModel);
}

gfx::Rect View::frame() const { return layer_->frame(); }

void View::setFrame(const gfx::Rect& frame) {
    if (!finiteRect(frame)) {
        TRACE("ignored a frame that is not finite");
        return;
    }
    // Kept from before the change, because setFrame on the layer may alter the bounds size.
    // Comparing it afterwards tells a resize, which needs autoresizing and layout, from a plain
    // move, which needs neither.
    gfx::Size old = layer_->bounds().size;
    if (frame == layer_->frame()) return;
    // Both the bounds and the position may change; each animates from the
    // value shown when a block is open.
    changeAnimated("position", [&] { changeAnimated("bounds", [&] { layer_->setFrame(frame); }); });
    if (!(layer_->bounds().size == old)) boundsSizeDidChange(old);
}

gfx::Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(const gfx::Rect& bounds) {
    if (!finiteRect(bounds)) {
        TRACE("ignored bounds that are not finite");
        return;
    }
    gfx::Size old = layer_->bounds().size;
    if (bounds == layer_->bounds()) return;
    changeAnimated("bounds", [&] { layer_->setBounds(bounds); });
    // A change of origin alone moves the content without laying it out again.
    if (!(layer_->bounds().size == old)) boundsSizeDidChange(old);
}

gfx::Point View::center() const { return layer_->position(); }

void View::setCenter(gfx::Point center) {
    if (!finite(center.x) || !finite(center.y)) {
        TRACE("ignored a centre that is not finite");
        return;
    }
    if (center == layer_->position()) return;
    changeAnimated("position", [&] { layer_->setPosition(center); });
}

gfx::AffineTransform View::transform() const { return layer_->transform().affine(); }

void View::setTransform(const gfx::AffineTransform& t) {
    if (!finite(t.a) || !finite(t.b) || !finite(t.c) || !finite(t.d) || !finite(t.tx) || !finite(t.ty)) {
        TRACE("ignored a transform that is not finite");
        return;
    }
    auto m = gfx::Transform3D::fromAffine(t);
    // An equal value returns early here, as in the other setters, so no animation is started for a
    // change that shows nothing.
    if (m == layer_->transform()) return;
    changeAnimated("transform", [&] { layer_->setTransform(m); });
}

float View::alpha() const { return layer_->opacity(); }

void View::setAlpha(float alpha) {
    if (!finite(alpha)) {
        TRACE("ignored an alpha that is not finite");
        return;
    }
    if (alpha == layer_->opacity()) return;
    changeAnimated("opacity", [&] { layer_->setOpacity(alpha); });
}

bool View::isHidden() const { return layer_->hidden(); }
void View::setHidden(bool hidden) { layer_->setHidden(hidden); }

bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

void View::setBackgroundColor(gfx::Color color) {
    backgroundColor_ = color;
    if (color == layer_->backgroundColor()) return;
    changeAnimated("backgroundColor", [&] { layer_->setBackgroundColor(color); });
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    layer_->setContentsGravity(gravityFor(mode));
}

// Searches depth first, starting with the view itself, so with duplicate tags a parent wins over
// its children and a subview nearer the back wins over one in front.
View* View::viewWithTag(int t) {
    if (tag == t) return this;
    for (auto& s : subviews_)
        if (View* v = s->viewWithTag(t)) return v;
    return nullptr;
}

void View::boundsSizeDidChange(gfx::Size oldSize) {
    gfx::Size newSize = layer_->bounds().size;
    // Subviews are resized before the view is marked, so layoutSubviews later starts from the
    // autoresized frames and can override them.
    if (autoresizesSubviews) autoresizeSubviews(oldSize, newSize);
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
    else if (hasCustomDrawing()) setNeedsDisplay();
}

void View::autoresizeSubviews(gfx::Size oldSize, gfx::Size newSize) {
    // Per axis, the change is shared among the flexible items in proportion
    // to their lengths (equally when all are 0); with none flexible the
    // leading margin stays.
    auto share = [](float delta, float lead, float len, float trail, bool fLead, bool fLen, bool fTrail,
                    float& dLead, float& dLen) {
        dLead = dLen = 0;
        int count = int(fLead) + int(fLen) + int(fTrail);
        if (count == 0 || delta == 0) return;
        // A negative length counts as 0: a subview that overhangs its parent has a negative
        // trailing margin, which would otherwise shrink the total and enlarge the other shares.
        double total = (fLead ? std::max(0.0f, lead) : 0) + (fLen ? std::max(0.0f, len) : 0) +
                       (fTrail ? std::max(0.0f, trail) : 0);
        auto part = [&](bool flex, float v) -> double {
            if (!flex) return 0;
            if (total <= 0) return double(delta) / count;
            return double(delta) * std::max(0.0f, v) / total;
        };
        // With the parent going from 100 to 130 wide and a subview at 10, 60 wide, the trailing
        // margin is 30. If the width and right margin are flexible, the total is 90 and the width
        // takes 30 * 60 / 90 = 20. The right margin's 10 is not returned; it is what remains once
        // the others are placed.
        dLead = float(part(fLead, lead));
        dLen = float(part(fLen, len));
    };
    auto subs = subviews_;
    for (auto& s : subs) {
        unsigned m = s->autoresizingMask;
        if (m == AutoresizingNone) continue;
        gfx::Rect f = s->frame();
        gfx::Rect nf = f;
        float dl, dw;
        share(newSize.width - oldSize.width, f.origin.x, f.size.width,
              oldSize.width - f.origin.x - f.size.width, m & FlexibleLeftMargin, m & FlexibleWidth,
              m & FlexibleRightMargin, dl, dw);
        nf.origin.x += dl;
        nf.size.width += dw;
        share(newSize.height - oldSize.height, f.origin.y, f.size.height,
              oldSize.height - f.origin.y - f.size.height, m & FlexibleTopMargin, m & FlexibleHeight,
              m & FlexibleBottomMargin, dl, dw);
        nf.origin.y += dl;
        nf.size.height += dw;
        // Setting the frame carries the resize further down, since a changed size makes the
        // subview autoresize its own subviews. An unchanged frame stops it here.
        if (!(nf == f)) s->setFrame(nf);
    }
}

// ---- hierarchy ----

Window* View::window() const {
    // Asked for every view that moves: a flag, not a type query, per level.
    for (const View* v = this; v; v = v->superview_)
        if (v->isWindow_) return static_cast<Window*>(const_cast<View*>(v));
    return nullptr;
}

// A view counts as its own descendant. insertAt relies on this walk to refuse a view that holds
// the new parent somewhere below it, which would close a loop in the tree.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// Tells a whole subtree, parents before children, about a change of window. It is called once with
// before set, ahead of the move, and once after it. In the second call a view's controller hears
// after the view's subviews have. A move within one window tells nobody.
void View::notifyWindowChange(View* root, Window* oldWindow, Window* newWindow, bool before) {
    if (oldWindow == newWindow) return;
    // Held so that a callback which drops the view cannot free it during the walk.
    auto keep = std::static_pointer_cast<View>(root->shared_from_this());
    if (before) root->willMoveToWindow(newWindow);
    else root->didMoveToWindow();
    auto subs = root->subviews_;
    for (auto& s : subs) notifyWindowChange(s.get(), oldWindow, newWindow, before);
    if (!before) {
        if (auto vc = root->controller_.lock()) vc->viewWindowDidChange(oldWindow, newWindow);
    }
}

void View::detach() {
    View* parent = superview_;
    if (!parent) return;
    // Held while it moves out (none when it is being released).
    auto self = std::static_pointer_cast<View>(weak_from_this().lock());
    // Read while superview_ is still set; after the unlink the walk up would no longer reach the
    // window.
    Window* oldWindow = window();
    // With no owner left the view cannot be held, and notifyWindowChange needs a strong reference
    // to it. The view's own callbacks are then skipped, while the parent is still told and
    // unlinked.
    bool tearing = isReleased() || !self;
    if (!tearing) {
        willMoveToSuperview(nullptr);
        notifyWindowChange(this, oldWindow, nullptr, true);
    }
    parent->willRemoveSubview(this);
    auto& subs = parent->subviews_;
    std::erase_if(subs, [this](const base::Strong<View>& v) { return v.get() == this; });
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
    if (!tearing) {
        notifyWindowChange(this, oldWindow, nullptr, false);
        didMoveToSuperview();
    }
}

void View::removeFromSuperview() { detach(); }

// Removes many views in stages: the callbacks before leaving, the parents' lists, the layers, then
// the callbacks after. Taking 100 views out of one parent filters its list once instead of
// searching it 100 times.
void View::removeFromSuperviews(const std::vector<base::Strong<View>>& views) {
    struct Leaving {
        base::Strong<View> view;
        View* parent;
        Window* oldWindow;
    };
    // Each leaving view is marked with the parent it leaves (leavingFrom_),
    // which both spots a view listed twice and picks the entries each
    // parent's list drops, without a map of parents to children.
    std::vector<Leaving> leaving;
    leaving.reserve(views.size());
    std::vector<View*> parents;
    for (const auto& v : views) {
        if (!v || !v->superview_ || v->isReleased()) continue;
        if (v->leavingFrom_ == v->superview_) continue;   // listed twice
        Window* oldWindow = v->window();
        v->willMoveToSuperview(nullptr);
        notifyWindowChange(v.get(), oldWindow, nullptr, true);
        View* parent = v->superview_;   // a callback may have moved it
        if (!parent) continue;
        parent->willRemoveSubview(v.get());
        // Set after the callbacks have run, so it names the parent the view really leaves and not
        // one it had before them.
        v->leavingFrom_ = parent;
        parents.push_back(parent);
        leaving.push_back({v, parent, oldWindow});
    }
    // Sorting brings equal parents together so that unique leaves one entry for each, and each
    // list is filtered once.
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (View* parent : parents) {
        std::erase_if(parent->subviews_, [parent](const base::Strong<View>& s) {
            return s->leavingFrom_ == parent && s->superview_ == parent;
        });
    }
    // Cleared before the later callbacks run; a mark left behind would make a future removal from
    // the same parent look like a duplicate.
    for (auto& l : leaving) l.view->leavingFrom_ = nullptr;
    std::vector<base::Strong<layer::Layer>> layers;
    layers.reserve(leaving.size());
    for (auto& l : leaving) {
        // A view that no longer has the recorded parent keeps its superview and its layer's place.
        if (l.view->superview_ != l.parent) continue;
        l.view->superview_ = nullptr;
        layers.push_back(l.view->layer_);
    }
    layer::Layer::removeFromSuperlayers(layers);
    for (auto& l : leaving) {
        if (l.view->superview_) continue;   // moved elsewhere meanwhile
        notifyWindowChange(l.view.get(), l.oldWindow, nullptr, false);
        l.view->didMoveToSuperview();
    }
}

void View::insertAt(const base::Strong<View>& view, std::size_t index) {
    // Inserting a view into itself or into one of its own descendants is silently ignored.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    auto keep = view;
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (view->superview_ == this) {
        // A move within the same parent.
        auto& subs = subviews_;
        auto it = std::find(subs.begin(), subs.end(), view);
        std::size_t from = std::size_t(it - subs.begin());
        subs.erase(it);
        // The index counts positions before the removal. In [A, B, C], moving A to 3 leaves [B, C]
        // and lowers the index to 2, which gives [B, C, A].
        if (index > from) --index;
        index = std::min(index, subs.size());
        subs.insert(subs.begin() + std::ptrdiff_t(index), view);
    } else {
        // Both callbacks run while the view is still in its old place, so they can look at the
        // superview and window it is leaving.
        view->willMoveToSuperview(this);
        if (oldWindow != newWindow) notifyWindowChange(view.get(), oldWindow, newWindow, true);
        // Read again after the callbacks, since one of them may have moved or removed the view.
        if (View* old = view->superview_) {
            old->willRemoveSubview(view.get());
            auto& os = old->subviews_;
            os.erase(std::remove(os.begin(), os.end(), view), os.end());
            view->superview_ = nullptr;
        }
        // Clamped only now, because the callbacks may have shortened the list; an index past the
        // end appends.
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
        view->superview_ = this;
    }
    // Keep the layer order in step: just above the previous view's layer,
    // or below the next one's, or first.
    const std::size_t pos = index;   // where it was just put (no search: appends stay cheap)
    if (pos + 1 < subviews_.size()) {
        layer_->insertSublayerBelow(view->layer_, subviews_[pos + 1]->layer_.get());
    } else if (pos > 0) {
        layer_->insertSublayerAbove(view->layer_, subviews_[pos - 1]->layer_.get());
    } else {
        layer_->addSublayer(view->layer_);
    }
    // A view marked before it had an owner (in its constructor) joins the
    // next layout pass now.
    if (view->needsLayout_) {
        ensureLayoutHook();
        // A view listed twice does no harm: the pass skips entries whose flag is clear and lays
        // out each root once per round.
        markedForLayout().push_back(view);
    }
    if (oldWindow != newWindow) notifyWindowChange(view.get(), oldWindow, newWindow, false);
    // These two calls also follow a reorder within the same parent, so overrides must cope with
    // the superview being unchanged.
    view->didMoveToSuperview();
    didAddSubview(view.get());
}

void View::addSubview(const base::Strong<View>& view) {
    if (!view) return;
    insertAt(view, subviews_.size());
}

void View::insertSubview(const base::Strong<View>& view, std::size_t index) { insertAt(view, index); }

void View::insertSubviewBelow(const base::Strong<View>& view, const View* sibling) {
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        if (subviews_[i].get() == sibling) return insertAt(view, i);
    // A sibling that is not a subview here puts the view at the front.
    addSubview(view);
}

void View::insertSubviewAbove(const base::Strong<View>& view, const View* sibling) {
    // In [A, B, C], placing A above B asks for index 2; insertAt lowers it to 1 after taking A
    // out, giving [B, A, C].
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        if (subviews_[i].get() == sibling) return insertAt(view, i + 1);
    addSubview(view);
}

void View::bringSubviewToFront(const View* view) {
    for (auto& s : subviews_)
        if (s.get() == view) {
            // insertAt takes a reference and erases the entry it finds, so it gets a copy and not
            // the list's own element. Returning at once matters too, as the loop's iterators are
            // no longer valid.
            auto keep = s;
            return insertAt(keep, subviews_.size());
        }
}

void View::sendSubviewToBack(const View* view) {
    for (auto& s : subviews_)
        if (s.get() == view) {
            auto keep = s;
            return insertAt(keep, 0);
        }
}

// Swaps two places without any hierarchy callbacks, as neither view changes parent. An index out
// of range does nothing.
void View::exchangeSubviews(std::size_t i, std::size_t j) {
    if (i >= subviews_.size() || j >= subviews_.size() || i == j) return;
    std::swap(subviews_[i], subviews_[j]);
    // Re-stack the two layers to match.
    auto restack = [this](std::size_t k) {
        auto& v = subviews_[k];
        if (k + 1 < subviews_.size()) layer_->insertSublayerBelow(v->layer_, subviews_[k + 1]->layer_.get());
        else if (k > 0) layer_->insertSublayerAbove(v->layer_, subviews_[k - 1]->layer_.get());
    };
    // The lower place goes first. Swapping 0 and 2 in [A, B, C, D] gives [C, B, A, D]: C goes
    // below B, making the layers A, C, B, D, then A goes below D, making C, B, A, D.
    restack(std::min(i, j));
    restack(std::max(i, j));
}

// ---- conversion ----

namespace {
// A null view stands for the window of the view being converted; outside a window there is no
// layer to name and the result is null.
const layer::Layer* layerOf(const View* from, const View* other) {
    if (other) return other->layer().get();
    if (Window* w = from->window()) return w->layer().get();
    return nullptr;
}
} // namespace

gfx::Point View::convertPointTo(gfx::Point p, const View* to) const {
    return layer_->convertPointTo(p, layerOf(this, to));
}
gfx::Point View::convertPointFrom(gfx::Point p, const View* from) const {
    return layer_->convertPointFrom(p, layerOf(this, from));
}
gfx::Rect View::convertRectTo(const gfx::Rect& r, const View* to) const {
    return layer_->convertRectTo(r, layerOf(this, to));
}
gfx::Rect View::convertRectFrom(const gfx::Rect& r, const View* from) const {
    return layer_->convertRectFrom(r, layerOf(this, from));
}

// ---- layout ----

void View::setNeedsLayout() {
    ensureLayoutHook();
    // The flag keeps a view from being listed again for each call before the next pass.
    if (needsLayout_) return;
    needsLayout_ = true;
    // In a constructor no owner exists yet, so the lock yields nothing and the flag alone is set;
    // insertAt lists the view later.
    if (auto self = weak_from_this().lock()) markedForLayout().push_back(std::static_pointer_cast<View>(self));
}

void View::layoutIfNeeded() {
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews marks the view
        // again instead of being lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    auto subs = subviews_;
    // The copy may still hold views that an earlier layout took out of this parent; those are
    // passed over.
    for (auto& s : subs)
        if (s->superview_ == this) s->layoutIfNeeded();
}

// The default answer is the current size, whatever size is offered, so sizeToFit has an effect
// where a subclass answers differently.
gfx::Size View::sizeThatFits(gfx::Size) const { return bounds().size; }

void View::sizeToFit() {
    gfx::Size s = sizeThatFits(bounds().size);
    gfx::Rect f = frame();
    setFrame({f.origin, s});
}

// ---- drawing ----

void View::setNeedsDisplay() { layer_->setNeedsDisplay(); }

void View::draw(gfx::Context&, const gfx::Rect&) {}

void View::displayNow() {
    // A view without custom drawing leaves its layer's contents alone, so contents set by other
    // means survive a display request.
    if (!hasCustomDrawing()) return;
    gfx::Rect b = bounds();
    if (b.isEmpty()) {
        // Nothing can be drawn into an empty area, and the earlier drawing must not linger.
        layer_->setDrawnContents(nullptr);
        return;
    }
    gfx::BitmapContext ctx(b.size, false, 0);
    // Shifts drawing so that the bounds origin lands on the bitmap's corner: with an origin of (0,
    // 50), content at y = 50 is drawn in the first row.
    ctx.translate(-b.origin.x, -b.origin.y);
    draw(ctx, b);
    layer_->setDrawnContents(ctx.image());
}

void View::setRenderHook(RenderHook hook) { renderHook() = std::move(hook); }

gfx::ImagePtr View::renderImage(float scale) const {
    // Rendering is supplied through setRenderHook; until a hook is set there is no image and
    // callers get null.
    if (!renderHook()) return nullptr;
    return renderHook()(*layer_, scale > 0 ? scale : Screen::main().scale());
}

// ---- touches ----

bool View::isBlockedByAnimation() const { return layer::AnimationBlock::blocksInteraction(*layer_); }

base::Strong<View> View::hitTest(gfx::Point p, const Event* event) {
    // A view that fails here takes its whole subtree out of the search, even subviews that would
    // accept the touch themselves.
    if (isHidden() || alpha() < 0.01f || !userInteractionEnabled_ || isBlockedByAnimation()) return nullptr;
    // Tested before the subviews, so with the default pointInside a part of a subview that lies
    // outside this view's bounds gets no touches.
    if (!pointInside(p, event)) return nullptr;
    auto subs = subviews_;
    // Walked from the end because later subviews lie in front; the first hit wins, and the view
    // itself is the answer when no subview takes the point.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        gfx::Point q = (*it)->layer_->fromSuperlayer(p);
        if (auto hit = (*it)->hitTest(q, event)) return hit;
    }
    return std::static_pointer_cast<View>(shared_from_this());
}

bool View::pointInside(gfx::Point p, const Event*) { return bounds().contains(p); }

// Offers the escape depth first from the front, each subview before its parent, and stops at the
// first view that handles it. Hidden or nearly transparent views are skipped with their subtrees.
bool View::escapeFrontmost(View& root) {
    if (root.isHidden() || root.alpha() < 0.01f) return false;
    // A copy: a view that closes may take itself out of the list.
    auto subs = root.subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (*it && escapeFrontmost(**it)) return true;
    return root.performEscape();
}

Responder* View::nextResponder() const {
    // A view's controller comes right after the view in the responder chain, ahead of the
    // superview.
    if (auto vc = controller_.lock()) return vc.get();
    return superview_;
}

void View::addGestureRecognizer(const base::Strong<GestureRecognizer>& recognizer) {
    insertGestureRecognizer(recognizer, recognizers_.size());
}

void View::insertGestureRecognizer(const base::Strong<GestureRecognizer>& recognizer, std::size_t index) {
    if (!recognizer) return;
    // A recogniser belongs to one view at a time, so it leaves its old view first. Adding it again
    // to the same view keeps its current place in the order.
    if (View* old = recognizer->view()) {
        if (old == this) return;
        old->removeGestureRecognizer(recognizer.get());
    }
    index = std::min(index, recognizers_.size());
    recognizers_.insert(recognizers_.begin() + static_cast<std::ptrdiff_t>(index), recognizer);
    recognizer->setView(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    for (auto it = recognizers_.begin(); it != recognizers_.end(); ++it) {
        if (it->get() == recognizer) {
            // The list may hold the last reference, and the recogniser must live until its view
            // pointer is cleared.
            auto keep = *it;
            recognizers_.erase(it);
            keep->setView(nullptr);
            return;
        }
    }
}

// ---- animation blocks ----

namespace {

layer::TimingFunction curveFunction(int curve) {
    switch (curve) {
    case AnimationCurveEaseIn: return layer::TimingFunction::easeIn();
    case AnimationCurveEaseOut: return layer::TimingFunction::easeOut();
    case AnimationCurveLinear: return layer::TimingFunction::linear();
    // Values that match none of the cases get ease-in-out too.
    default: return layer::TimingFunction::easeInOut();
    }
}

// An open legacy block: its settings apply at commit time, so changes are
// made inside a layer block that is opened at beginAnimations and whose
// options are updated by the setters.
struct LegacyBlock {
    std::string id;
    std::shared_ptr<layer::AnimationBlock> block;
    layer::AnimationBlock::Options options;
    base::Weak<base::Object> delegate;
    // Tells a block that never had a delegate from one whose delegate has since gone; the weak
    // pointer is empty in both cases.
    bool hasDelegate = false;
    std::function<void(const std::string&)> willStart;
    std::function<void(const std::string&, bool)> didStop;
};

// A stack of open blocks: beginAnimations pushes, commitAnimations pops, and the setters between
// them act on the last, innermost one.
std::vector<LegacyBlock>& legacyBlocks() {
    static std::vector<LegacyBlock> blocks;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("ui.View.legacyBlocks", [] { blocks.clear(); });
    }
    return blocks;
}

} // namespace

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    layer::AnimationBlock::Options o;
    // Negative, infinite and NaN times become 0, so they never reach the block.
    o.duration = (std::isfinite(duration) && duration > 0) ? duration : 0;
    o.delay = (std::isfinite(delay) && delay > 0) ? delay : 0;
    // The curve sits in bits 16 to 19 of the options: 0x20000 gives 2, and options of 0 give 0.
    o.curve = curveFunction(int((options >> 16) & 0xF));
    o.allowUserInteraction = (options & AnimationOptionAllowUserInteraction) != 0;
    auto block = layer::AnimationBlock::begin(o);
    // Runs while the block is open, which is how the setters called inside find it and animate
    // their changes.
    if (changes) changes();
    // Lays out now, inside the block, so frames set by layoutSubviews animate as well; left to the
    // loop's Layout phase they would change after the commit. The pass covers every marked view,
    // not just those the changes touched.
    if (options & AnimationOptionLayoutSubviews) runLayoutPass();
    block->setCompletion(std::move(completion));
    block->commit();
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
    animate(duration, 0, 0, changes, std::move(completion));
}

void View::beginAnimations(const std::string& animationID) {
    LegacyBlock b;
    b.id = animationID;
    b.options.duration = 0.2;
    b.options.curve = layer::TimingFunction::easeInOut();
    // Stays open after this returns, so changes up to the matching commitAnimations belong to it,
    // and each begin needs its own commit.
    b.block = layer::AnimationBlock::begin(b.options);
    legacyBlocks().push_back(std::move(b));
}

void View::setAnimationDuration(double duration) {
    // With no legacy block open the setting is dropped, and it does not carry over to a later
    // block.
    if (legacyBlocks().empty()) return;
    auto& b = legacyBlocks().back();
    b.options.duration = (std::isfinite(duration) && duration > 0) ? duration : 0;
    // The stored options are passed on whole, so the delay and curve chosen earlier are kept.
    b.block->setOptions(b.options);
}

void View::setAnimationDelay(double delay) {
    if (legacyBlocks().empty()) return;
    auto& b = legacyBlocks().back();
    b.options.delay = (std::isfinite(delay) && delay > 0) ? delay : 0;
    b.block->setOptions(b.options);
}

void View::setAnimationCurve(int curve) {
    if (legacyBlocks().empty()) return;
    auto& b = legacyBlocks().back();
    b.options.curve = curveFunction(curve);
    b.block->setOptions(b.options);
}

void View::setAnimationDelegate(const base::Weak<base::Object>& delegate) {
    if (legacyBlocks().empty()) return;
    legacyBlocks().back().delegate = delegate;
    legacyBlocks().back().hasDelegate = true;
}

void View::setAnimationWillStartSelector(std::function<void(const std::string&)> fn) {
    if (!legacyBlocks().empty()) legacyBlocks().back().willStart = std::move(fn);
}

void View::setAnimationDidStopSelector(std::function<void(const std::string&, bool)> fn) {
    if (!legacyBlocks().empty()) legacyBlocks().back().didStop = std::move(fn);
}

void View::setAnimationTransition(AnimationTransition transition, View* view, bool /*cache*/) {
    // A transition needs both an open block and a view; without either the call does nothing.
    if (legacyBlocks().empty() || !view) return;
    auto& b = legacyBlocks().back();
    switch (transition) {
    case AnimationTransition::CurlUp:
        b.block->addTransition(*view->layer_, layer::TransitionType::PageCurl, layer::TransitionSubtype::None);
        break;
    case AnimationTransition::CurlDown:
        b.block->addTransition(*view->layer_, layer::TransitionType::PageUnCurl, layer::TransitionSubtype::None);
        break;
    case AnimationTransition::FlipFromLeft:
        b.block->addTransition(*view->layer_, layer::TransitionType::OglFlip, layer::TransitionSubtype::FromLeft);
        break;
    case AnimationTransition::FlipFromRight:
        b.block->addTransition(*view->layer_, layer::TransitionType::OglFlip, layer::TransitionSubtype::FromRight);
        break;
    case AnimationTransition::None: break;
    }
}

void View::commitAnimations() {
    if (legacyBlocks().empty()) return;
    // Taken off the stack before the commit, so a callback that opens or commits legacy blocks
    // meets the enclosing block and not this one.
    LegacyBlock b = std::move(legacyBlocks().back());
    legacyBlocks().pop_back();
    std::string id = b.id;
    auto delegate = b.delegate;
    bool hasDelegate = b.hasDelegate;
    // Checked when a callback fires, not at commit: a delegate that dies during the animation
    // silences it, while a block with no delegate set still calls back. The weak copy does not
    // prolong the delegate's life.
    auto alive = [delegate, hasDelegate] { return !hasDelegate || !delegate.expired(); };
    if (b.willStart) {
        auto fn = b.willStart;
        b.block->setWillStart([fn, id, alive] {
            if (alive()) fn(id);
        });
    }
    if (b.didStop) {
        auto fn = b.didStop;
        // Captures copies of the function and the id, because the local block is gone by the time
        // an animation ends.
        b.block->setCompletion([fn, id, alive](bool finished) {
            if (alive()) fn(id, finished);
        });
    }
    b.block->commit();
}

// True inside the closure form of animate as well, which opens a layer block without adding to the
// legacy stack.
bool View::areAnimationsOpen() { return !legacyBlocks().empty() || layer::AnimationBlock::current() != nullptr; }

} // namespace ui
