#pragma once
// Key paths of layer properties.
//
//   "opacity", "zPosition", "hidden", "masksToBounds", "doubleSided",
//   "cornerRadius", "borderWidth", "shadowOpacity", "shadowRadius"  numbers/flags
//   "position", "position.x", "position.y"
//   "anchorPoint", "anchorPoint.x", "anchorPoint.y"
//   "bounds", "bounds.origin", "bounds.origin.x", "bounds.origin.y",
//   "bounds.size", "bounds.size.width", "bounds.size.height"
//   "transform"                          the whole 4×4 matrix
//   "transform.rotation" (= z), "transform.rotation.x", ".y", ".z"  radians
//   "transform.scale" (mean of x and y), "transform.scale.x", ".y", ".z"
//   "transform.translation.x", ".y", ".z"
//   "contentsRect", "contentsRect.origin", "contentsRect.origin.x",
//   "contentsRect.origin.y", "contentsRect.size", "contentsRect.size.width",
//   "contentsRect.size.height"
//   "contents"                           a picture
//   "backgroundColor", "borderColor", "shadowColor", "shadowOffset"
//
// A write to a part of the transform decomposes the matrix, replaces one
// value and recomposes it, keeping the perspective and the other parts.
// An unknown key path reads as none; writing it, or writing a value of the
// wrong kind or a number that is not finite, changes nothing and answers NO.
#include "platform/layer/LayerState.h"
#include "platform/layer/PropertyValue.h"

#include <optional>
#include <string_view>

namespace layer {

std::optional<PropertyValue> readKeyPath(const LayerState& state, std::string_view keyPath);
bool writeKeyPath(LayerState& state, std::string_view keyPath, const PropertyValue& value);
bool isKnownKeyPath(std::string_view keyPath);

} // namespace layer
