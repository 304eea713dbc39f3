#pragma once
// A node of the layer tree: model properties, sublayers, timing and the
// animations attached to it.
//
// Model and presentation. The getters and setters below are the model.
// Animations never change it; `evaluate(t)` gives what the layer shows at
// media time t (the model with every attached animation applied at the
// layer's local time), and `presentation()` is that at the run loop's
// current time once the layer has been committed in a window. There are no
// implicit animations: every model change shows at once.
//
// Time. A layer's local time is (t_parent − beginTime) × speed + timeOffset,
// where the root's parent time is media time (base::RunLoop::now()). Pausing
// is speed 0 with timeOffset set to the local time then; everything below
// freezes and no animation event fires there.
//
// Frames (layers and views alike). Reading: the bounding box of the bounds'
// corners, transformed about the anchor by the affine part of the transform
// and placed at `position`. Writing f: with an identity affine part,
// bounds.size = f.size and position = f.origin + anchor × f.size; otherwise
// the size is kept when the frame already has f's size (within 1e-4), else
// it becomes the bounding box of f's size mapped through the inverse affine
// part; then position moves until the frame's origin is f.origin.
//
// Non-finite values written to bounds, position, frame, transform, opacity
// or anchor point are ignored and traced.
//
// Run-loop turn (the Compositor joins base::RunLoop): animation starts and
// stops are delivered before queue items due at the same time; the display
// phase asks draw delegates for layers marked with setNeedsDisplay; the
// commit phase keeps each changed layer's model as "last committed" (what
// transitions start from) and marks the layers under a window root as
// having a presentation.
//
// For the renderer, per layer at media time t:
//   evaluate(t)            the properties to draw (LayerState)
//   transitionAt(t)        when a transition runs: draw its parts instead of
//                          the layer's subtree (Transition.h). Each picture
//                          is the subtree flattened into the layer's bounds
//                          (the layer's own background, contents and
//                          sublayers, without its own transform, position
//                          and opacity): "from" is the frame's snapshot,
//                          "to" the live subtree at t. The blend is then
//                          placed with the layer's evaluated geometry.
//   sublayersInDrawOrder() insertion order, stable-sorted by zPosition
//   kind()                 Plain flattens its subtree; Transform keeps 3D
#include "platform/base/Object.h"
#include "platform/layer/Animation.h"
#include "platform/layer/LayerState.h"
#include "platform/layer/PropertyValue.h"
#include "platform/layer/Transition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layer {

class Layer;
class Compositor;
struct AnimationRecord;

// Draws a layer's own content on demand. Called in the display phase of a
// turn for layers marked with setNeedsDisplay; the delegate usually renders
// into a bitmap of bounds size × contentsScale and hands the picture to
// Layer::setDrawnContents.
class LayerDisplayDelegate {
public:
    virtual ~LayerDisplayDelegate() = default;
    virtual void displayLayer(Layer& layer) = 0;
};

class Layer : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Layer(LayerKind kind = LayerKind::Plain);

public:
    static base::Strong<Layer> create(LayerKind kind = LayerKind::Plain);
    ~Layer() override;

    LayerKind kind() const { return model_.kind; }

    // ---- model properties ----
    const LayerState& model() const { return model_; }
    const gfx::Rect& bounds() const { return model_.bounds; }
    void setBounds(const gfx::Rect& bounds);
    gfx::Point position() const { return model_.position; }
    void setPosition(gfx::Point position);
    // Setting it keeps position, so the frame moves.
    gfx::Point anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(gfx::Point anchor);
    float zPosition() const { return model_.zPosition; }
    void setZPosition(float z);
    const gfx::Transform3D& transform() const { return model_.transform; }
    void setTransform(const gfx::Transform3D& transform);
    float opacity() const { return model_.opacity; }
    void setOpacity(float opacity);
    bool hidden() const { return model_.hidden; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return model_.masksToBounds; }
    void setMasksToBounds(bool masks);
    bool doubleSided() const { return model_.doubleSided; }
    void setDoubleSided(bool doubleSided);

    const gfx::ImagePtr& contents() const { return model_.contents; }
    void setContents(gfx::ImagePtr image);
    const std::shared_ptr<gfx::Bitmap>& contentsBitmap() const { return model_.contentsBitmap; }
    void setContentsBitmap(std::shared_ptr<gfx::Bitmap> bitmap);
    float contentsScale() const { return model_.contentsScale; }
    void setContentsScale(float scale);
    const gfx::Rect& contentsRect() const { return model_.contentsRect; }
    void setContentsRect(const gfx::Rect& unitRect);
    ContentsGravity contentsGravity() const { return model_.contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);

    gfx::Color backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(gfx::Color color);
    float borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(float width);
    gfx::Color borderColor() const { return model_.borderColor; }
    void setBorderColor(gfx::Color color);
    float cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(float radius);
    gfx::Color shadowColor() const { return model_.shadowColor; }
    void setShadowColor(gfx::Color color);
    float shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(float opacity);
    gfx::Size shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(gfx::Size offset);
    float shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(float radius);

    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);

    // Key paths (KeyPath.h) on the model. A write that changes nothing
    // (unknown path, wrong kind, not finite) answers NO and is traced.
    std::optional<PropertyValue> valueForKeyPath(std::string_view keyPath) const;
    bool setValueForKeyPath(std::string_view keyPath, const PropertyValue& value);

    // ---- drawn content ----
    void setDisplayDelegate(std::weak_ptr<LayerDisplayDelegate> delegate);
    // Marks the layer; its display delegate is asked in the next display
    // phase (once, however often it was marked).
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Asks the delegate now if the layer is marked.
    void displayIfNeeded();
    const gfx::ImagePtr& drawnContents() const { return model_.drawnContents; }
    void setDrawnContents(gfx::ImagePtr image);

    // ---- tree ----
    Layer* superlayer() const { return superlayer_; }
    const std::vector<base::Strong<Layer>>& sublayers() const { return sublayers_; }
    // Insertion order, stable-sorted by zPosition: back to front.
    std::vector<Layer*> sublayersInDrawOrder() const;
    // Adding puts the layer on top, moving it from its old superlayer.
    // Adding a layer to itself or to one of its own sublayers is refused.
    void addSublayer(const base::Strong<Layer>& layer);
    void insertSublayer(const base::Strong<Layer>& layer, std::size_t index);
    void insertSublayerBelow(const base::Strong<Layer>& layer, const Layer* sibling);
    void insertSublayerAbove(const base::Strong<Layer>& layer, const Layer* sibling);
    void removeFromSuperlayer();
    // Takes every layer of the list out of its superlayer, as
    // removeFromSuperlayer does for one; each superlayer's list is compacted
    // once, so taking many layers out of one parent costs one pass.
    static void removeFromSuperlayers(const std::vector<base::Strong<Layer>>& layers);
    bool isDescendantOf(const Layer* ancestor) const;   // itself included

    // A window's root layer: the layers under it get a presentation once
    // committed.
    void setWindowRoot(bool isRoot);
    bool isWindowRoot() const { return windowRoot_; }

    // ---- time ----
    float speed() const { return speed_; }
    void setSpeed(float speed);
    double timeOffset() const { return timeOffset_; }
    void setTimeOffset(double offset);
    double beginTime() const { return beginTime_; }
    void setBeginTime(double begin);
    // Local time at the run loop's current time, or at a given media time.
    double localTime() const;
    double localTimeAt(double mediaTime) const;
    // Converts a time between the local times of two layers; null is media
    // time.
    static double convertTime(double t, const Layer* from, const Layer* to);
    // Speed 0 on this layer or above it.
    bool isFrozen() const;

    // ---- geometry ----
    // Points between the bounds spaces of two layers (null: the space of the
    // root above this layer). Each step applies the full transform about the
    // anchor, projective ones through the plane's homography.
    gfx::Point convertPointTo(gfx::Point p, const Layer* to) const;
    gfx::Point convertPointFrom(gfx::Point p, const Layer* from) const;
    // Bounding box of the converted corners.
    gfx::Rect convertRectTo(const gfx::Rect& r, const Layer* to) const;
    gfx::Rect convertRectFrom(const gfx::Rect& r, const Layer* from) const;
    // A point in the superlayer's space to this layer's bounds space, and back.
    gfx::Point fromSuperlayer(gfx::Point p) const;
    gfx::Point toSuperlayer(gfx::Point p) const;
    // Half-open test of a point in this layer's bounds space.
    bool containsPoint(gfx::Point p) const { return model_.bounds.contains(p); }
    // On model values, p in the superlayer's space: a hidden layer gives
    // none; with masksToBounds a point outside the bounds gives none; then
    // the sublayers front to back; then the layer itself if its bounds hold
    // the point.
    base::Strong<Layer> hitTest(gfx::Point p);

    // ---- animations ----
    // Adds a copy under `key` and answers the copy. An animation already
    // under the same key is removed first (it stops with NO unless its
    // finished stop was already detected); the new one goes to the end of
    // the order. An empty key never replaces anything. A top-level
    // beginTime of 0 is resolved to the layer's local time now. A
    // transition takes its "from" picture here.
    std::shared_ptr<const Animation> addAnimation(const Animation& animation,
                                                  const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<const Animation> animationForKey(const std::string& key) const;
    // Keys of the attached animations in their order (empty keys left out).
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }

    // ---- presentation ----
    // What the layer shows at the run loop's current time; none until the
    // layer has been committed once while under a window root.
    std::optional<LayerState> presentation() const;
    bool hasPresentation() const { return hasPresentation_; }
    // Pure: the model with every attached animation applied at media time t.
    LayerState evaluate(double mediaTime) const;
    // A key path of evaluate(t).
    std::optional<PropertyValue> presentationValue(const std::string& keyPath,
                                                   double mediaTime) const;
    // The latest-added transition that applies at media time t.
    std::optional<TransitionFrame> transitionAt(double mediaTime) const;
    // The subtree as last committed; null when never committed.
    std::shared_ptr<const LayerSnapshot> committedSnapshot() const;

protected:
    void teardown() override;

private:
    friend class Compositor;
    friend struct CompositorAccess;

    struct Committed {
        LayerState state;
        std::vector<base::Strong<Layer>> sublayers;
    };

    void changed();                      // marks the model for the next commit
    void treeChanged();
    void detachFromSuperlayer();
    void insertAt(const base::Strong<Layer>& layer, std::size_t index);
    bool canAdopt(const Layer* layer) const;
    void removeRecord(std::size_t index);
    double layerTimeToMedia(double localTime, bool* frozen) const;

    LayerState model_;
    Layer* superlayer_ = nullptr;
    std::vector<base::Strong<Layer>> sublayers_;
    float speed_ = 1;
    double timeOffset_ = 0;
    double beginTime_ = 0;

    std::vector<std::shared_ptr<AnimationRecord>> animations_;

    std::weak_ptr<LayerDisplayDelegate> displayDelegate_;
    bool needsDisplay_ = false;

    std::shared_ptr<const Committed> committed_;
    bool dirty_ = false;
    bool hasPresentation_ = false;
    bool windowRoot_ = false;
};

} // namespace layer
