#pragma once
// Drawing a picture through a plane-to-plane projective map.
//
// Layers whose accumulated 4×4 transform has a perspective part cannot be
// drawn by Cairo, whose transforms are affine. Their flattened picture is
// mapped instead through the homography of the plane z = 0, sampled as
// pixman's projective transforms sample it (bilinear), masked by the
// visible part of the projected quad.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace render {

// A 3×3 projective map on row vectors: [x y 1]·H = [X Y W], the image point
// being (X/W, Y/W). Composition follows the 4×4 transforms: a.then(b) applies
// a first.
struct Homography {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Homography identity() { return {}; }
    // The affine map x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    static Homography affine(double a, double b, double c, double d, double tx, double ty);
    static Homography translation(double tx, double ty) { return affine(1, 0, 0, 1, tx, ty); }
    static Homography scale(double sx, double sy) { return affine(sx, 0, 0, sy, 0, 0); }

    Homography then(const Homography& next) const;
    std::optional<Homography> inverted() const;
    std::array<double, 3> applyHomogeneous(double x, double y) const;
    // The image of (x, y); none where W is not positive.
    std::optional<std::array<double, 2>> apply(double x, double y) const;
    bool isAffine(double eps = 1e-9) const;
};

struct PolygonPoint {
    double x = 0, y = 0;
};

class ProjectiveMapper {
public:
    // Points closer to the eye plane than this, in homogeneous W, are cut off.
    static constexpr double kMinW = 1e-5;

    // The quad (0,0)-(w,h) mapped through h, clipped to W >= kMinW
    // (Sutherland-Hodgman in homogeneous coordinates) and projected. Empty when
    // the whole quad lies behind the eye.
    static std::vector<PolygonPoint> visiblePolygon(double w, double h, const Homography& map);

    // Signed area of a polygon; positive for a clockwise turn on a y-down
    // screen, the sense of an untransformed rectangle.
    static double signedArea(const std::vector<PolygonPoint>& polygon);

    // Draws `source` (a Cairo ARGB32 image surface) so that its pixel
    // coordinates map through `toUser` into the current user space of `cr`,
    // at the given opacity, within the current clip. When cullBackFacing is
    // set, a picture whose projected quad turns the other way than an
    // unmapped one in the same user space is not drawn. Returns whether
    // anything was drawn.
    static bool draw(cairo_t* cr, cairo_surface_t* source, const Homography& toUser, double opacity,
                     bool cullBackFacing = false);

    // Perspective pictures draw() warped straight over an image's pixels
    // (at full opacity, within one clip rectangle on whole pixels or none)
    // instead of painting a warped copy, since the program started (for
    // tests).
    static std::uint64_t straightDrawCount();

    // The picture `src` (premultiplied ARGB, sw × sh) through the projective
    // map `matrix` (16.16; device pixel centre → homogeneous picture point,
    // its rows giving X, Y and W) into `out` (rw × rh, its pixel (0, 0) at
    // pixel (ox, oy) of the map's space), through the A8 coverage `mask` of
    // the same size: what pixman's SRC composite of that picture, bilinear
    // and not repeating, gives, to the bit. NO, with `out` in any state,
    // where pixman would not map a row's start. (draw() uses it for maps
    // pixman takes as projective.)
    static bool warp(const std::int32_t (&matrix)[3][3], const unsigned char* src, int sw, int sh,
                     std::size_t srcStride, const unsigned char* mask, std::size_t maskStride, unsigned char* out,
                     std::size_t outStride, int rw, int rh, int ox, int oy);

    // The device → picture map `matrix` in 16.16 as Cairo gives it to
    // pixman for a composite whose extents centre on (xc, yc): the whole
    // pixels of its move taken out (device pixel (x, y) is then sampled at
    // pixel (x + xOffset, y + yOffset) of the map `fixed`, rows X, Y and W),
    // the rest rounded, the move set so that pixman and the exact map agree
    // at the centre.
    static void cairoFixedMap(const cairo_matrix_t& matrix, double xc, double yc, std::int32_t (&fixed)[3][3],
                              int* xOffset, int* yOffset);

    // Draws `source` (ARGB32) through the affine map `toUser` into the user
    // space of `cr`, cut to the convex polygon `cut` (source pixels), over
    // what is there: the pixels Cairo gives a bilinear picture painted
    // within that cut, to the bit (the map taken to 16.16 as Cairo takes it,
    // true at the middle of what is drawn, and sampled as pixman samples),
    // for a picture turned against the pixels, which pixman samples on its
    // slow general path. Applies on an image target drawn over at full
    // opacity, within one clip rectangle of whole pixels or none; NO, with
    // nothing drawn, elsewhere.
    static bool drawCut(cairo_t* cr, cairo_surface_t* source, const Homography& toUser,
                        const std::vector<PolygonPoint>& cut);

    // Draws `source` (ARGB32) through the affine map `toUser` into the user
    // space of `cr`, whole, over what is there, where its pixels land on the
    // target's (moved by whole pixels, neither scaled nor turned): the pixels
    // Cairo gives the picture painted there, its rows copied in bands at
    // once on the band pool. Applies on an image target drawn over at full
    // opacity, within one clip rectangle of whole pixels or none; NO, with
    // nothing drawn, elsewhere.
    static bool drawWhole(cairo_t* cr, cairo_surface_t* source, const Homography& toUser);

    // Draws `source` (ARGB32) through the device → picture map
    // `deviceToSource`, bilinear and padded at its edges, times the A8
    // coverage `mask` (w × h, its pixel (0, 0) on the target's pixel (x0,
    // y0)), over the pixels of the image `target` (no device offset): the
    // pixels Cairo's mask of such a picture through such a mask gives, to
    // the bit, the map taken to 16.16 as Cairo takes it for a composite
    // whose extents centre on (xc, yc). For a picture turned against the
    // pixels, which pixman samples on its slow general path; NO, with
    // nothing drawn, where it does not apply, and for a map that is upright
    // in 16.16, which pixman scales on its fast path.
    static bool drawPaddedThroughMask(cairo_surface_t* target, cairo_surface_t* source,
                                      const cairo_matrix_t& deviceToSource, const unsigned char* mask, int maskStride,
                                      int x0, int y0, int w, int h, double xc, double yc);
};

} // namespace render
