#pragma once
// The camera on FFmpeg's device input (libavdevice). Each camera is a source:
// an input format and an address, such as V4L2 on "/dev/video0", or the
// generated test picture of the "lavfi" input ("testsrc=size=640x480:rate=10")
// that machines without a camera use.
//
// While the session runs, a session thread reads pictures from the chosen
// source, converts them to our pixels and hands the newest one to the
// preview handler on the main thread (at most one hand-over pending, so a
// stalled main loop holds one picture, not a queue). A still capture takes
// the next picture the thread reads, encodes it as JPEG and calls its
// completion on that thread. stop() and the release end and join the thread;
// captures still waiting then complete with none.
//
// Outside input: a source whose picture is larger than the image limits or
// which delivers nothing for kReadTimeout seconds ends the session.
#include "platform/media/CaptureService.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace media {

class DeviceCaptureService : public CaptureService {
    BOOKLOOM_MADE_BY_MAKE;

public:
    struct Source {
        std::string format;   // an input format of libavdevice: "v4l2", "lavfi"
        std::string url;      // the device or the filter graph
    };
    static constexpr double kReadTimeout = 5.0;
    static constexpr int kJpegQuality = 85;
    // Pictures handed to the preview, at most this many a second.
    static constexpr int kPreviewRate = 15;

    static base::Strong<DeviceCaptureService> create(std::optional<Source> back, std::optional<Source> front);
    // The generated test picture of this size.
    static Source testSource(int width, int height);
    // BOOKLOOM_CAMERA=test: the test picture as the back camera (640 × 480);
    // BOOKLOOM_CAMERA=none: no camera; otherwise "/dev/video0" as the back
    // camera and "/dev/video1" as the front one, each when present.
    static base::Strong<DeviceCaptureService> fromEnvironment();

    // Opens the source, reads one picture and gives it as JPEG with its
    // pixel size; none when the source cannot be opened or read. Blocks the
    // calling thread (at most about kReadTimeout seconds).
    struct Still {
        Jpeg jpeg;
        gfx::PixelSize size;
    };
    static std::optional<Still> grabStill(const Source& source);

    ~DeviceCaptureService() override;

    bool hasCamera() const override;
    bool hasDevice(CameraPosition position) const override;
    bool selectDevice(CameraPosition position) override;
    CameraPosition currentDevice() const override { return current_; }
    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setPreviewHandler(PreviewHandler handler) override { preview_ = std::move(handler); }
    void captureStill(StillCompletion completion) override;

protected:
    DeviceCaptureService(std::optional<Source> back, std::optional<Source> front);
    void teardown() override;

private:
    const std::optional<Source>& source(CameraPosition position) const;
    void startThread();
    void stopThread();
    void run(Source source, base::Weak<DeviceCaptureService> weak);
    void deliverPreview();
    void failPending();
    void finish();   // the session thread's last step

    std::optional<Source> back_, front_;
    CameraPosition current_ = CameraPosition::Back;
    bool running_ = false;
    PreviewHandler preview_;

    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::vector<StillCompletion> pending_;   // guarded by mutex_
    gfx::ImagePtr latest_;                   // guarded by mutex_
    bool previewPosted_ = false;             // guarded by mutex_
    bool ended_ = false;                     // the thread has stopped reading; guarded by mutex_
};

} // namespace media
