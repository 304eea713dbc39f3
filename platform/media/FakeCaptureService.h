#pragma once
// The stand-in camera of tests. It has no camera, a back camera only, or a
// back and a front camera. Its preview is a fixture picture (blue from the
// back camera, red from the front one), handed to the preview handler on the
// turn after start(); a still capture delivers the JPEG of the current
// camera's fixture picture 0.1 s later on the run loop's clock, on a worker
// thread as a real capture does. A capture without a camera, while stopped
// or after failNextCapture() completes with none. Every call is recorded
// (main thread).
//
// install() makes CaptureService::create() hand out new stand-ins of that
// kind; base::resetForTests uninstalls it.
#include "platform/media/CaptureService.h"

#include <string>
#include <vector>

namespace media {

class FakeCaptureService : public CaptureService {
    BOOKLOOM_MADE_BY_MAKE;

public:
    enum class Cameras { None, BackOnly, BackAndFront };

    static base::Strong<FakeCaptureService> create(Cameras cameras);
    static void install(Cameras cameras);
    static void uninstall();
    // The stand-ins made through CaptureService::create since install(),
    // oldest first (those still alive).
    static std::vector<base::Strong<FakeCaptureService>> made();

    // The fixture pictures: 40 × 30 pixels.
    static gfx::ImagePtr fixturePicture(CameraPosition position);
    static Jpeg fixtureJpeg(CameraPosition position);
    static constexpr double kCaptureDelay = 0.1;

    bool hasCamera() const override;
    bool hasDevice(CameraPosition position) const override;
    bool selectDevice(CameraPosition position) override;
    CameraPosition currentDevice() const override { return current_; }
    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setPreviewHandler(PreviewHandler handler) override { preview_ = std::move(handler); }
    void captureStill(StillCompletion completion) override;

    void failNextCapture() { failNext_ = true; }
    // "start", "stop", "select back|front", "capture orientation=<n>", in order.
    const std::vector<std::string>& calls() const { return calls_; }

protected:
    explicit FakeCaptureService(Cameras cameras);
    void teardown() override;

private:
    Cameras cameras_;
    CameraPosition current_ = CameraPosition::Back;
    bool running_ = false;
    bool failNext_ = false;
    PreviewHandler preview_;
    std::vector<std::string> calls_;
};

} // namespace media
