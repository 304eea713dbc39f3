/*
 * Gives each navigation test a fresh recording turner on top of the panel window, and makes
 * numbered pictures for it. The number is carried by the pixel width, so a loaded thumbnail can be
 * traced back to its file.
 */
#include "NavTestSupport.h"

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

namespace navtest {

void NavTest::SetUp() {
    paneltest::PanelTest::SetUp();
    navTurner = base::make<NavTurner>();
}

void NavTest::TearDown() {
    navTurner.reset();
    // These settings are shared by all tests, so they are put back for the next one.
    ui::Device::current().useProfile("tablet");
    ui::Application::shared().setStatusBarOrientation(1);
    paneltest::PanelTest::TearDown();
}

std::vector<std::string> NavTest::writeSnapshots(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        gfx::BitmapContext ctx(gfx::Size{float(10 + i), 8}, true, 1);
        ctx.setFillColor(gfx::Color{0.2f, 0.4f, 0.6f, 1});
        ctx.fillRect({0, 0, float(10 + i), 8});
        const std::string name = "snap" + std::to_string(i) + ".png";
        EXPECT_TRUE(base::Files::writeAtomic(dir.sub(name), ctx.image()->encodePng()));
        names.push_back(name);
    }
    return names;
}

int NavTest::snapshotNumber(const gfx::ImagePtr& image) {
    return image ? image->pixelSize().width - 10 : -1;
}

} // namespace navtest
