#pragma once
// Camera capture: a session over one camera at a time (the back or the front
// one), a live preview of it and still pictures as JPEG bytes.
//
// - start() begins the session; CaptureDidStartRunning (object: the service)
//   is posted on the main loop on the turn after, and preview pictures then
//   come to the preview handler on the main thread.
// - captureStill() takes one picture; its completion runs ON A CAPTURE
//   THREAD (never the main one) with the JPEG bytes, or with none when the
//   capture failed. Callers move their own work to the main thread.
// - The preview orientation is one of 1 portrait, 2 portrait upside down,
//   3 landscape right, 4 landscape left; other values change nothing.
//
// CaptureService::create() makes the service the process uses: the stand-in
// of tests while one is installed (setFactoryForTests), otherwise the device
// adapter over the configured source.
#include "platform/base/Object.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace media {

enum class CameraPosition { Back, Front };

class CaptureService : public base::Object {
public:
    using Jpeg = std::vector<std::uint8_t>;
    using StillCompletion = std::function<void(std::optional<Jpeg> jpeg)>;
    using PreviewHandler = std::function<void(const gfx::ImagePtr& picture)>;
    using Factory = std::function<base::Strong<CaptureService>()>;

    ~CaptureService() override = default;

    // A camera of either position exists (a camera is a picture source).
    virtual bool hasCamera() const = 0;
    virtual bool hasDevice(CameraPosition position) const = 0;
    // The camera the session uses; NO (and nothing changes) when there is no
    // camera at that position.
    virtual bool selectDevice(CameraPosition position) = 0;
    virtual CameraPosition currentDevice() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    virtual void setPreviewHandler(PreviewHandler handler) = 0;
    int previewOrientation() const { return previewOrientation_; }
    void setPreviewOrientation(int orientation) {
        if (orientation >= 1 && orientation <= 4) previewOrientation_ = orientation;
    }

    virtual void captureStill(StillCompletion completion) = 0;

    static base::Strong<CaptureService> create();
    // An empty factory goes back to the device adapter.
    static void setFactoryForTests(Factory factory);

protected:
    CaptureService() = default;

private:
    int previewOrientation_ = 1;
};

} // namespace media
