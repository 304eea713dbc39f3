#pragma once
// The properties of one layer as plain values: the model a layer holds, and
// what it shows at a time (its presentation). Also the frozen picture of a
// subtree that transitions start from.
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Transform3D.h"

#include <memory>
#include <vector>

namespace gfx { class Bitmap; }

namespace layer {

// A transform layer keeps its sublayers' 3D placement instead of flattening
// them into its own plane.
enum class LayerKind { Plain, Transform };

enum class ContentsGravity {
    Resize, ResizeAspect, ResizeAspectFill, Center,
    Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight,
};

struct LayerState {
    gfx::Rect bounds;
    gfx::Point position;
    gfx::Point anchorPoint{0.5f, 0.5f};
    float zPosition = 0;
    gfx::Transform3D transform;
    float opacity = 1;
    bool hidden = false;
    bool masksToBounds = false;
    bool doubleSided = true;

    // Contents: a picture, or a retained bitmap the owner rasterises into
    // itself (drawn when there is no picture).
    gfx::ImagePtr contents;
    std::shared_ptr<gfx::Bitmap> contentsBitmap;
    float contentsScale = 1;
    gfx::Rect contentsRect{0, 0, 1, 1};   // unit rectangle of the contents
    ContentsGravity contentsGravity = ContentsGravity::Resize;
    // What the draw delegate drew at the last display pass (bounds size ×
    // contentsScale); drawn above the contents.
    gfx::ImagePtr drawnContents;

    gfx::Color backgroundColor = gfx::Color::clear();
    float borderWidth = 0;
    gfx::Color borderColor = gfx::Color::black();
    float cornerRadius = 0;
    gfx::Color shadowColor = gfx::Color::black();
    float shadowOpacity = 0;
    gfx::Size shadowOffset{0, -3};
    float shadowRadius = 3;

    LayerKind kind = LayerKind::Plain;
};

// The model of a subtree as it was at one commit. The root's own geometry
// (position, transform) is where it was; a transition draws the picture in
// the layer's current place.
struct LayerSnapshot {
    LayerState state;
    // In insertion order (sort by zPosition for drawing, as for live layers).
    std::vector<std::shared_ptr<const LayerSnapshot>> sublayers;
};

} // namespace layer
