#pragma once
// The spherical (equirectangular) projection of a panorama picture onto a
// flat view: the picture covers the whole sphere around the viewer, 360° of
// longitude across its width and 180° of latitude down its height; the view
// is a pinhole camera that looks along `yaw` (radians, turning right) and
// `pitch` (radians, up) with a vertical field of view.
//
// The frame is computed by a tight loop: the camera's tangent-plane
// coordinates are precomputed per column and, with the pitch applied, per
// row, so that each pixel costs two polynomial arc tangents, a square root
// and one (nearest) or four (bilinear) reads of the picture. The arc
// tangents are good to about 1e-5 radians, well under a texel of any
// picture the platform decodes.
#include <cstdint>
#include <vector>

namespace ui {

class PanoramaProjection {
public:
    enum class Sampling : int { Nearest = 0, Bilinear = 1 };

    struct Camera {
        double yaw = 0;                        // radians
        double pitch = 0;                      // radians, clamped to ±90°
        double fieldOfView = 1.0471975511965976;   // vertical, radians (60°)
    };

    // The picture: `width` × `height` pixels, `stride` bytes a row. The
    // pixels are read, not copied; they must outlive the calls of render.
    // A picture without pixels renders transparent frames.
    void setSource(const std::uint32_t* pixels, int width, int height, int strideBytes);

    // Fills `out` (`width` × `height` pixels, `strideBytes` a row).
    void render(std::uint32_t* out, int width, int height, int strideBytes, const Camera& camera,
                Sampling sampling = Sampling::Nearest);

    // The picture point (in pixels, x wrapped into [0, width)) seen through
    // the centre of output pixel (x, y); for tests.
    static void sourcePoint(double x, double y, int width, int height, const Camera& camera, int sourceWidth,
                            int sourceHeight, double& sx, double& sy);

    // The arc tangent used per pixel.
    static float fastAtan2(float y, float x);

private:
    const std::uint32_t* src_ = nullptr;
    int srcWidth_ = 0;
    int srcHeight_ = 0;
    int srcStride_ = 0;   // pixels
    // Per column: tangent-plane x and its square; per row: the pitched
    // camera's y and z.
    std::vector<float> u_, u2_, rowY_, rowZ_;
    // Per pixel of the row being drawn: the picture column and row.
    std::vector<int> cols_, rows_;
    // Bilinear reads: the weights of the right column and the lower row.
    std::vector<int> wx_, wy_;
};

} // namespace ui
