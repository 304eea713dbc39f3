#pragma once
// What the tests of the quiz's sound button, drawn buttons and results
// panel share: a resources folder of their own holding "play.png",
// "stop.png" and "loading.png" in colours of their own, stand-in sounds, a
// window with a root view on the manual clock, and pixel reading.
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

namespace ui { class View; class Window; class ViewController; }
namespace gfx { class Context; }

namespace quizkit {

// The colours of the test's own pictures.
inline constexpr std::uint32_t kPlayArgb = 0xff0000c0u;
inline constexpr std::uint32_t kStopArgb = 0xffc00000u;
inline constexpr std::uint32_t kLoadingArgb = 0xff808080u;

struct Argb {
    int a, r, g, b;
};
Argb pixel(const gfx::Image& image, int x, int y);

class QuizkitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static base::RunLoop& loop() { return base::RunLoop::main(); }
    ui::View& content();
    // A file path for a stand-in sound lasting `seconds` (none: missing).
    std::string sound(const char* name, double seconds);
    // The picture the named lookup gives now.
    static gfx::ImagePtr named(const char* name);

    testsupport::TempDir dir;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
};

} // namespace quizkit
