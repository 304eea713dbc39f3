#pragma once
// Helpers of the navigation-view tests: a page turner that records what the
// views ask of it, snapshot pictures on disk, and the panel window fixture
// with the device profile and status-bar orientation put back afterwards.
#include "PanelFixture.h"

#include "page/KXPageTurner.h"
#include "platform/gfx/Image.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace navtest {

class NavTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    NavTurner() = default;

public:
    std::vector<std::string> calls;
    int currentIndex = 0;
    gfx::Rect pageRect{0, 0, 320, 480};

    bool gotoPage(int index, bool animate) override {
        calls.push_back("gotoPage " + std::to_string(index) + " animate=" + (animate ? "1" : "0"));
        return true;
    }
    void onNav() override { calls.push_back("onNav"); }
    void popDownControlPanel() override { calls.push_back("popDownControlPanel"); }
    int getCurrentPageIndex() const override { return currentIndex; }
    gfx::Rect getPageRect() override { return pageRect; }
};

class NavTest : public paneltest::PanelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "snapN.png" pictures, picture i being (10 + i) pixels wide, and
    // answers their names.
    std::vector<std::string> writeSnapshots(int count);
    // Width in pixels of a picture written by writeSnapshots, or -1.
    static int snapshotNumber(const gfx::ImagePtr& image);

    testsupport::TempDir dir;
    base::Strong<NavTurner> navTurner;
};

} // namespace navtest
