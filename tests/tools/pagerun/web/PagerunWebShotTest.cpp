// pagerun --shot with the real browser: a web object (the sample book's
// HTML5 garden card) is in the picture, drawn by the browser, before the
// shot is written, whatever the page's clock says.
#include "platform/gfx/Image.h"
#include "platform/web/Browser.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

TEST(PagerunWebShot, TheShotWaitsForTheBrowsersPictureOfAWebObject) {
    if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    testsupport::TempDir dir;
    const std::string shot = dir.sub("media.png");
    // The card lies at (40, 480, 940, 240) of the media page; its green
    // panel fills most of its upper half. One second is not enough for the
    // browser on the page's clock.
    const testsupport::ProgramRun r = testsupport::runProgram(
        "BOOKLOOM_RESOURCES='" + std::string(BOOKLOOM_BINARY_DIR) + "/resources' '" + PAGERUN_PATH + "' '" +
        SAMPLE_BOOK_DIR + "' media --for 1 --shot '" + shot + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("showed no picture"), std::string::npos) << r.out;
    gfx::ImagePtr image = gfx::Image::fromFile(shot);
    ASSERT_TRUE(image);
    int green = 0, samples = 0;
    for (int y = 500; y < 590; y += 10) {
        for (int x = 80; x < 940; x += 20) {
            const std::uint32_t p = image->pixelAt(x, y);
            const int r8 = (p >> 16) & 0xff, g8 = (p >> 8) & 0xff, b8 = p & 0xff;
            ++samples;
            if (g8 > r8 + 30 && g8 > b8 + 30) ++green;
        }
    }
    EXPECT_GT(green, samples / 2) << green << " of " << samples << " samples green";
}
