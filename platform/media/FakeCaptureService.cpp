#include "platform/media/FakeCaptureService.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Worker.h"
#include "platform/gfx/ImageCodec.h"

namespace media {

namespace {

constexpr gfx::PixelSize kFixtureSize{40, 30};

struct Installed {
    bool on = false;
    FakeCaptureService::Cameras cameras = FakeCaptureService::Cameras::None;
    std::vector<base::Weak<FakeCaptureService>> made;
};

Installed& installed() {
    static Installed state;
    return state;
}

std::vector<std::uint32_t> fixturePixels(CameraPosition position) {
    // Pixels are ARGB: 0xff2040e0 is opaque with red 0x20, green 0x40 and blue 0xe0.
    const std::uint32_t colour = position == CameraPosition::Back ? 0xff2040e0u : 0xffe04020u;
    return std::vector<std::uint32_t>(std::size_t(kFixtureSize.width) * std::size_t(kFixtureSize.height), colour);
}

const char* name(CameraPosition position) { return position == CameraPosition::Back ? "back" : "front"; }

} // namespace

FakeCaptureService::FakeCaptureService(Cameras cameras) : cameras_(cameras) {}

base::Strong<FakeCaptureService> FakeCaptureService::create(Cameras cameras) {
    return base::make<FakeCaptureService>(cameras);
}

void FakeCaptureService::install(Cameras cameras) {
    installed().on = true;
    installed().cameras = cameras;
    installed().made.clear();
    CaptureService::setFactoryForTests([]() -> base::Strong<CaptureService> {
        auto fake = FakeCaptureService::create(installed().cameras);
        installed().made.push_back(fake);
        return fake;
    });
    base::onTestReset("FakeCaptureService", [] { FakeCaptureService::uninstall(); });
}

void FakeCaptureService::uninstall() {
    installed() = Installed{};
    CaptureService::setFactoryForTests({});
}

std::vector<base::Strong<FakeCaptureService>> FakeCaptureService::made() {
    std::vector<base::Strong<FakeCaptureService>> out;
    for (const auto& weak : installed().made)
        if (auto fake = weak.lock()) out.push_back(fake);
    return out;
}

gfx::ImagePtr FakeCaptureService::fixturePicture(CameraPosition position) {
    return gfx::Image::fromPixels(kFixtureSize, fixturePixels(position));
}

CaptureService::Jpeg FakeCaptureService::fixtureJpeg(CameraPosition position) {
    const auto pixels = fixturePixels(position);
    // The row length is in bytes: 40 pixels of 4 bytes make 160.
    return gfx::ImageCodec::encodeJpeg(kFixtureSize, pixels.data(), kFixtureSize.width * 4, 90);
}

bool FakeCaptureService::hasCamera() const { return cameras_ != Cameras::None; }

bool FakeCaptureService::hasDevice(CameraPosition position) const {
    switch (cameras_) {
    case Cameras::None: return false;
    case Cameras::BackOnly: return position == CameraPosition::Back;
    case Cameras::BackAndFront: return true;
    }
    return false;
}

bool FakeCaptureService::selectDevice(CameraPosition position) {
    // Recorded before the check, so a refused selection is listed too, while the current camera
    // stays as it was.
    calls_.push_back(std::string("select ") + name(position));
    if (!hasDevice(position)) return false;
    current_ = position;
    return true;
}

void FakeCaptureService::start() {
    calls_.push_back("start");
    // A repeated start, or one without a camera, is recorded but announces nothing.
    if (running_ || !hasCamera()) return;
    running_ = true;
    base::Weak<FakeCaptureService> weak = weakSelf<FakeCaptureService>();
    base::RunLoop::main().performAfter(0, weak, [weak] {
        auto self = weak.lock();
        if (!self || !self->running_) return;
        base::NotificationCenter::defaultCenter().post(base::CaptureDidStartRunning, base::Value::object(weak));
        if (self->preview_) self->preview_(fixturePicture(self->current_));
    });
}

void FakeCaptureService::stop() {
    calls_.push_back("stop");
    running_ = false;
}

void FakeCaptureService::captureStill(StillCompletion completion) {
    calls_.push_back("capture orientation=" + std::to_string(previewOrientation()));
    std::optional<Jpeg> result;
    // The outcome is settled now, not when the delay ends: a later stop() or change of camera does
    // not alter a capture already asked for.
    if (running_ && hasCamera() && !failNext_) result = fixtureJpeg(current_);
    // Cleared by each capture, even one that would have failed anyway, so a requested failure
    // never carries over to a second capture.
    failNext_ = false;
    base::RunLoop::main().performAfter(kCaptureDelay, weakSelf<FakeCaptureService>(),
                                       [result = std::move(result), completion = std::move(completion)] {
                                           // The completion runs off the main thread, so a caller
                                           // must move to the main loop before touching its own
                                           // main-thread state.
                                           base::Worker::run([result, completion] { completion(result); });
                                       });
}

void FakeCaptureService::teardown() {
    running_ = false;
    // Dropping the handler releases whatever it captured.
    preview_ = nullptr;
    base::RunLoop::main().cancel(this);
    CaptureService::teardown();
}

} // namespace media
