// Camera capture: the stand-in's cameras and its still pictures on the run
// loop's clock, and the device adapter on FFmpeg's generated test picture,
// which needs no camera.
#include "platform/media/CaptureService.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/media/DeviceCaptureService.h"
#include "platform/media/FakeCaptureService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace capture_service_test {

using media::CameraPosition;
using media::CaptureService;
using media::DeviceCaptureService;
using media::FakeCaptureService;

// The services post their work to this one main loop, which stands still until a test turns it
// with advance() or runUntilIdle(). That lets a test look at the state both before and after a
// posted call.
base::RunLoop& loop() { return base::RunLoop::main(); }

// There are two layers of optional: captureAndWait() returning nothing means the completion never
// came, while a result with an empty jpeg means it came without a picture.
struct StillResult {
    std::optional<CaptureService::Jpeg> jpeg;
    // Starts as true so that a result nobody filled in fails the checks that the completion ran
    // off the main thread.
    bool onMainThread = true;
};

// Asks for a still and waits (real time, bounded) for its completion while
// the main loop keeps turning.
std::optional<StillResult> captureAndWait(CaptureService& service, double seconds) {
    // The lambda shares ownership of the promise, so a completion that comes after the wait has
    // given up still writes to a live object.
    auto promise = std::make_shared<std::promise<StillResult>>();
    auto future = promise->get_future();
    service.captureStill([promise](std::optional<CaptureService::Jpeg> jpeg) {
        // The thread has to be asked for in here, as only the completion itself runs on the
        // delivering thread. A promise takes one value, so a second completion would throw.
        promise->set_value({std::move(jpeg), base::isMainThread()});
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Each pass waits up to 20 ms and then turns the loop, so work that the service sends
        // through the main loop is not held up by the wait.
        if (future.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) return future.get();
        loop().runUntilIdle();
    }
    return std::nullopt;
}

TEST(FakeCaptureServiceTest, CamerasOfEachConfiguration) {
    struct Case {
        FakeCaptureService::Cameras cameras;
        bool any, back, front;
    } const cases[] = {
        {FakeCaptureService::Cameras::None, false, false, false},
        {FakeCaptureService::Cameras::BackOnly, true, true, false},
        {FakeCaptureService::Cameras::BackAndFront, true, true, true},
    };
    for (const auto& c : cases) {
        auto fake = FakeCaptureService::create(c.cameras);
        EXPECT_EQ(fake->hasCamera(), c.any);
        EXPECT_EQ(fake->hasDevice(CameraPosition::Back), c.back);
        EXPECT_EQ(fake->hasDevice(CameraPosition::Front), c.front);
        // Switching to a missing camera keeps the one in use.
        EXPECT_EQ(fake->selectDevice(CameraPosition::Front), c.front);
        EXPECT_EQ(fake->currentDevice(), c.front ? CameraPosition::Front : CameraPosition::Back);
    }
}

TEST(FakeCaptureServiceTest, StartPostsOnTheNextTurnAndStillComesAfterADelayOffTheMainThread) {
    auto fake = FakeCaptureService::create(FakeCaptureService::Cameras::BackAndFront);
    int started = 0;
    gfx::ImagePtr preview;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        {}, base::CaptureDidStartRunning, base::Value::object(fake), [&](const base::Notification&) { ++started; });
    fake->setPreviewHandler([&](const gfx::ImagePtr& picture) { preview = picture; });
    fake->start();
    // start() only queues the notification: the count is still 0 here, and the short advance
    // delivers it together with the first preview picture.
    EXPECT_EQ(started, 0);
    loop().advance(0.01);
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pixelSize(), (gfx::PixelSize{40, 30}));

    fake->selectDevice(CameraPosition::Front);
    fake->setPreviewOrientation(3);
    fake->setPreviewOrientation(9);   // not an orientation: kept at 3
    std::optional<StillResult> result;
    fake->captureStill([&result](std::optional<CaptureService::Jpeg> jpeg) {
        result = StillResult{std::move(jpeg), base::isMainThread()};
    });
    // The two advances bracket the delay: nothing has come after 0.09 s, and by 0.11 s the still
    // is there.
    loop().advance(0.09);
    EXPECT_FALSE(result);
    loop().advance(0.02);
    loop().runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->onMainThread);
    ASSERT_TRUE(result->jpeg);
    EXPECT_EQ(*result->jpeg, FakeCaptureService::fixtureJpeg(CameraPosition::Front));
    // Setting the orientation leaves no entry of its own. The value shows in the capture entry,
    // where 3 proves that the 9 was turned down.
    EXPECT_EQ(fake->calls(), (std::vector<std::string>{"start", "select front", "capture orientation=3"}));
    token.remove();
}

TEST(FakeCaptureServiceTest, CaptureWhileStoppedOrFailingGivesNothing) {
    auto fake = FakeCaptureService::create(FakeCaptureService::Cameras::BackOnly);
    std::vector<bool> delivered;
    auto ask = [&] {
        fake->captureStill([&delivered](std::optional<CaptureService::Jpeg> jpeg) {
            delivered.push_back(jpeg.has_value());
        });
        // Longer than the delay of a still, so each request is answered before the next is made
        // and the answers line up with the requests.
        loop().advance(0.2);
        loop().runUntilIdle();
    };
    ask();   // not started
    fake->start();
    // The failure covers one capture: the next request gives nothing and the one after it a
    // picture, hence false, false, true with the request made before start().
    fake->failNextCapture();
    ask();
    ask();
    EXPECT_EQ(delivered, (std::vector<bool>{false, false, true}));
}

TEST(DeviceCaptureServiceTest, GeneratedTestPictureGivesAJpegOfItsSize) {
    auto still = DeviceCaptureService::grabStill(DeviceCaptureService::testSource(320, 240));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size, (gfx::PixelSize{320, 240}));
    ASSERT_EQ(gfx::ImageCodec::sniff(still->jpeg.data(), still->jpeg.size()), gfx::ImageCodec::Kind::Jpeg);
    auto decoded = gfx::ImageCodec::decodeJpeg(still->jpeg.data(), still->jpeg.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, (gfx::PixelSize{320, 240}));
    // The test picture is coloured, not a blank frame.
    std::set<std::uint32_t> colours(decoded->data.begin(), decoded->data.end());
    EXPECT_GT(colours.size(), 8u);
}

TEST(DeviceCaptureServiceTest, RunningSessionShowsPreviewAndDeliversStillOnItsThread) {
    auto service = DeviceCaptureService::create(DeviceCaptureService::testSource(160, 120), std::nullopt);
    EXPECT_TRUE(service->hasCamera());
    EXPECT_FALSE(service->hasDevice(CameraPosition::Front));
    EXPECT_FALSE(service->selectDevice(CameraPosition::Front));
    gfx::ImagePtr preview;
    service->setPreviewHandler([&](const gfx::ImagePtr& picture) { preview = picture; });
    service->start();
    ASSERT_TRUE(service->isRunning());

    auto result = captureAndWait(*service, 20);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->onMainThread);
    ASSERT_TRUE(result->jpeg);
    auto size = gfx::ImageCodec::probe(result->jpeg->data(), result->jpeg->size());
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (gfx::PixelSize{160, 120}));

    // The loop is turned for a preview posted to it, and the sleep gives the capturing thread real
    // time. The 20 seconds are a limit, not the expected wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!preview && std::chrono::steady_clock::now() < until) {
        loop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pixelSize(), (gfx::PixelSize{160, 120}));

    service->stop();
    EXPECT_FALSE(service->isRunning());
    // Stopped: a still completes with nothing instead of waiting for ever.
    auto late = captureAndWait(*service, 20);
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->jpeg);
}

TEST(DeviceCaptureServiceTest, SourceThatCannotBeOpenedGivesNothing) {
    // A path that does not exist fails the same way on every machine, with or without a camera.
    const DeviceCaptureService::Source missing{"v4l2", "/nonexistent/video9"};
    EXPECT_FALSE(DeviceCaptureService::grabStill(missing));
    auto service = DeviceCaptureService::create(missing, std::nullopt);
    service->start();
    auto result = captureAndWait(*service, 20);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->jpeg);
    // The service goes before the last turn of the loop, so whatever it still has queued there
    // runs without it.
    service.reset();
    loop().runUntilIdle();
}

} // namespace capture_service_test
