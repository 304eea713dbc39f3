#pragma once
// The water ripple of the ripple transition, drawn on the CPU: every pixel
// inside the ripple's band shows the picture at a point moved along its
// radius by the water's height there, sampled bilinearly, and is lit by the
// water's slope (lighter where the surface leans towards the centre,
// darker on the far side of each crest). Pixels outside the band are copied
// as they are. The result depends on the ripple alone, so a frame at a given
// progress is always the same.
#include "platform/layer/Transition.h"

#include <cstddef>
#include <cstdint>

namespace render {

// `source` and `dest`: premultiplied 32-bit pixels (alpha in the top byte),
// `width` × `height`, rows `stride` bytes apart in both; they must not
// overlap. `scale`: pixels per point of the ripple's measures. Sizes of 0
// or less, or a scale that is not positive, draw nothing.
void rippleWarp(const std::uint32_t* source, std::uint32_t* dest, int width, int height, std::size_t stride,
                const layer::Ripple& ripple, double scale);

// Both pictures of a ripple transition in one pass: `to` at `toOpacity`
// over `from` at `fromOpacity`, both under the same ripple, lit once. A
// null picture is an empty one. The same as warping each and drawing them
// in turn, at half the cost of finding where each pixel looks.
void rippleBlend(const std::uint32_t* from, float fromOpacity, const std::uint32_t* to, float toOpacity,
                 std::uint32_t* dest, int width, int height, std::size_t stride, const layer::Ripple& ripple,
                 double scale);

// Whether the rows may be worked eight pixels at a time on processors that
// have AVX2 (the default); when not, every processor works them four at a
// time. The pictures are the same either way.
void setRippleWideRows(bool allowed);

} // namespace render
