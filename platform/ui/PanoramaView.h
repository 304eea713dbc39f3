#pragma once
// A panorama viewer: one picture wrapped around the viewer on a sphere (the
// only projection it has) that a drag turns. The view draws its frame with PanoramaProjection, a 60° vertical
// field of view, whenever the camera or the size changes.
//
// A drag across the whole view height turns the view by the field of view;
// the pitch stops 90° up or down. With inertia on, the view keeps turning
// after a drag ends at the release speed, slowing with a time constant of
// kInertiaDecay seconds on the run loop's clock until it is slower than
// kInertiaStop radians a second.
//
// Its pan recogniser claims every drag that starts inside it, so a drag
// inside never turns the page or scrolls what lies around it.
//
// Following the device orientation or the accelerometer is stored but
// never acted on (readings do not move the view); `scrollingMode` is
// stored.
#include "platform/ui/PanoramaProjection.h"
#include "platform/ui/View.h"

#include "platform/gfx/Image.h"

#include <memory>
#include <string>

namespace base { class Timer; }
namespace gfx { class Bitmap; }

namespace ui {

class PanGestureRecognizer;

enum class PanoramaType : int { Spherical = 0 };

class PanoramaView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PanoramaView(const gfx::Rect& frame);

public:
    ~PanoramaView() override;
    static base::Strong<PanoramaView> create(const gfx::Rect& frame);

    static constexpr double kInertiaDecay = 0.35;
    static constexpr double kInertiaStop = 0.02;
    static constexpr double kFrameInterval = 1.0 / 60;

    // ---- switches ----
    bool orientationSupported = false;
    bool accelerometerEnabled = false;
    bool scrollingMode = false;
    bool inertiaEnabled = false;
    PanoramaType type() const { return type_; }
    void setType(PanoramaType type);

    // Loads the picture of a file (none: nothing shows). Answers whether a
    // picture was read.
    bool addTexture(const std::string& path);
    const std::string& texturePath() const { return texturePath_; }
    const gfx::ImagePtr& texture() const { return texture_; }

    // ---- camera ----
    double yaw() const { return camera_.yaw; }
    double pitch() const { return camera_.pitch; }
    double fieldOfView() const { return camera_.fieldOfView; }
    void setYaw(double yaw);
    void setPitch(double pitch);
    // Radians a second; zero while still.
    double yawVelocity() const { return yawVelocity_; }
    double pitchVelocity() const { return pitchVelocity_; }
    bool isCoasting() const { return timer_ != nullptr; }

    const base::Strong<PanGestureRecognizer>& panRecognizer() const { return pan_; }

    // The frame as drawn at the view's pixel size (none without a size).
    gfx::ImagePtr renderFrame(float scale = 0);

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    void teardown() override;

private:
    void onPan();
    void turnBy(double dyaw, double dpitch);
    void startCoasting(double yawSpeed, double pitchSpeed);
    void stopCoasting();
    void coast();
    // Radians per point of drag.
    double radiansPerPoint() const;

    PanoramaType type_ = PanoramaType::Spherical;
    PanoramaProjection projection_;
    PanoramaProjection::Camera camera_;
    gfx::ImagePtr texture_;
    std::string texturePath_;
    base::Strong<PanGestureRecognizer> pan_;
    gfx::Point lastTranslation_;
    base::Strong<base::Timer> timer_;
    double yawVelocity_ = 0;
    double pitchVelocity_ = 0;
    double lastTick_ = 0;
    std::unique_ptr<gfx::Bitmap> frame_;
};

} // namespace ui
