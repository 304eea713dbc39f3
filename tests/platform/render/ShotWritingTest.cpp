// Screenshots and PNG files are written atomically: a write that fails part
// way (a full disk, here a file size limit) or stops before the rename leaves
// the earlier good file as it was, and no temporary file beside it.
#include "platform/base/Files.h"
#include "platform/layer/Layer.h"
#include "platform/render/Renderer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using render::Renderer;

gfx::ImagePtr solid(int w, int h, std::uint32_t argb) {
    return gfx::Image::fromPixels({w, h}, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h), argb));
}

// While alive, files this process writes cannot grow past `bytes`: writes
// beyond fail as on a full disk (and SIGXFSZ is ignored, so they fail with
// an error instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

struct Failure {
    const char* what;
    std::function<bool(const std::function<bool()>&)> during;   // runs the write under the failure
};

const Failure kFailures[] = {
    {"the disk fills up mid-write",
     [](const std::function<bool()>& write) {
         FileSizeLimit limit(16);   // less than a PNG header
         EXPECT_TRUE(limit.ok());
         return write();
     }},
    {"the process stops before the rename",
     [](const std::function<bool()>& write) {
         base::Files::setBeforeRenameHookForTests([](const std::string&) { return false; });
         bool ok = write();
         base::Files::setBeforeRenameHookForTests(nullptr);
         return ok;
     }},
};

} // namespace

TEST(ShotWriting, AFailedPngWriteKeepsTheEarlierFile) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.what);
        testsupport::TempDir t;
        const std::string path = t.sub("shot.png");
        ASSERT_TRUE(Renderer::writePng(*solid(4, 4, 0xffff0000u), path));
        const auto good = base::Files::readBytes(path);
        ASSERT_TRUE(good);
        // A bigger, noisier picture whose PNG is well past the limit.
        std::vector<std::uint32_t> noise(64 * 64);
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
        auto next = gfx::Image::fromPixels({64, 64}, noise);
        ASSERT_TRUE(next);
        EXPECT_FALSE(f.during([&] { return Renderer::writePng(*next, path); }));
        EXPECT_EQ(base::Files::readBytes(path), good);
        EXPECT_EQ(base::Files::list(t.path()), std::vector<std::string>{"shot.png"}) << "no temporary left";
        // Once the trouble is gone the new picture is written in full.
        ASSERT_TRUE(Renderer::writePng(*next, path));
        EXPECT_EQ(base::Files::readBytes(path), next->encodePng());
    }
}

// The host's screenshots go through the screen capture.
TEST(ShotWriting, AFailedScreenCaptureKeepsTheEarlierShot) {
    auto window = layer::Layer::create();
    window->setFrame({0, 0, 40, 60});
    window->setBackgroundColor(gfx::Color::red());
    Renderer::setScreenProvider([&] {
        render::Screen s;
        s.windows = {window.get()};
        s.size = {40, 60};
        return std::optional<render::Screen>(s);
    });
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.what);
        testsupport::TempDir t;
        const std::string path = t.sub("screen.png");
        ASSERT_TRUE(base::Files::writeAtomic(path, std::string("an earlier shot")));
        EXPECT_FALSE(f.during([&] { return Renderer::captureScreen(path); }));
        EXPECT_EQ(base::Files::readText(path), "an earlier shot");
        EXPECT_EQ(base::Files::list(t.path()), std::vector<std::string>{"screen.png"});
        ASSERT_TRUE(Renderer::captureScreen(path));
        auto shot = gfx::Image::fromFile(path);
        gfx::Image::clearCaches();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->pixelSize(), (gfx::PixelSize{40, 60}));
    }
    Renderer::setScreenProvider({});
}
