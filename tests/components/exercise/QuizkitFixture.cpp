#include "tests/components/exercise/QuizkitFixture.h"

#include "platform/base/Files.h"
#include "platform/media/FakeAudio.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/PageObjectFixture.h"

#include <filesystem>

namespace quizkit {

Argb pixel(const gfx::Image& image, int x, int y) {
    const std::uint32_t p = image.pixelAt(x, y);
    // The alpha is in the top byte, so 0xffc00000 reads as 255, 192, 0, 0.
    return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

void QuizkitTest::SetUp() {
    const std::string resources = dir.sub("resources");
    std::filesystem::create_directories(resources);
    testsupport::writePicture(resources + "/play.png", 50, 50, kPlayArgb);
    testsupport::writePicture(resources + "/stop.png", 50, 50, kStopArgb);
    testsupport::writePicture(resources + "/loading.png", 44, 44, kLoadingArgb);
    base::Files::setResourcesRoot(resources);
    media::FakeAudio::install();
    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
}

void QuizkitTest::TearDown() {
    window.reset();
    root.reset();
    loop().runUntilIdle();
    media::FakeAudio::uninstall();
}

ui::View& QuizkitTest::content() {
    return *root->view();
}

std::string QuizkitTest::sound(const char* name, double seconds) {
    const std::string path = dir.sub(name);
    // A negative length registers nothing for the path, which is how a test asks for a missing
    // sound. Zero still counts as a length.
    if (seconds >= 0) media::FakeAudio::setDuration(path, seconds);
    return path;
}

gfx::ImagePtr QuizkitTest::named(const char* name) {
    return gfx::Image::named(name);
}

} // namespace quizkit
