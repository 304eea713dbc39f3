#pragma once
// Helpers of the panel tests: a page turner and a book controller that
// record what the panels ask of them, a view that records the touches that
// reach it (the page under a panel), and a visible window on the virtual
// clock holding that page.
#include "book/KXBookEntity.h"
#include "book/KXButtonEntity.h"
#include "page/KXBookControllerLink.h"
#include "page/KXPageTurner.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXNavView.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace paneltest {

// Records every call as one line ("nextPage", "goto p2 animate=1", ...).
class FakeTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    FakeTurner() = default;

public:
    std::vector<std::string> calls;
    bool slider = false;
    base::Strong<KXNavView> navView;
    // The button the real turner marks when the music stops or plays.
    std::function<void(bool musicOff)> onMusicChanged;

    void nextPage() override { calls.push_back("nextPage"); }
    void prePage() override { calls.push_back("prePage"); }
    void homePage() override { calls.push_back("homePage"); }
    void onNav() override { calls.push_back("onNav"); }
    bool gotoPageWithPageID(const std::string& pageId, bool animate) override {
        calls.push_back("goto " + pageId + " animate=" + (animate ? "1" : "0"));
        return true;
    }
    void playBackgroundMusic() override {
        calls.push_back("playBackgroundMusic");
        if (onMusicChanged) onMusicChanged(false);
    }
    void pauseBackgroundMusic() override {
        calls.push_back("pauseBackgroundMusic");
        if (onMusicChanged) onMusicChanged(true);
    }
    base::Strong<KXNavView> getNavView() const override { return navView; }
    bool isSliderTurner() const override { return slider; }
};

class FakeBook : public base::Object, public KXBookControllerLink {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    FakeBook() = default;

public:
    base::Strong<KXBookEntity> entity = std::make_shared<KXBookEntity>();
    std::string rootPath;
    base::Strong<KXPageTurner> turner;
    base::Strong<KXBaseControlPanelViewController> panel;
    int closes = 0;
    // Runs inside close (a book controller releases its panel there).
    std::function<void()> onClose;

    base::Strong<KXBookEntity> getEntity() const override { return entity; }
    std::string getRootPath() const override { return rootPath; }
    base::Strong<KXPageTurner> getFlipController() const override { return turner; }
    base::Strong<ui::ViewController> getFlipBaseViewController() const override { return nullptr; }
    base::Strong<KXBaseControlPanelViewController> getControlPanelViewController() const override { return panel; }
    bool getIsHideBackBtn() const override { return false; }
    bool getIsHideWeiboBtn() const override { return false; }
    void close() override {
        ++closes;
        if (onClose) onClose();
    }
};

// A button record at (x, y) of size (w, h), visible, with built-in images.
std::shared_ptr<KXButtonEntity> record(float x, float y, float w, float h, bool visible = true);

// A full-screen view that records the touches reaching it.
class PageProbe : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PageProbe(const gfx::Rect& frame) : ui::View(frame) {}

public:
    int began = 0;
    int ended = 0;
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { ++began; }
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override { ++ended; }
};

// A visible window (the default tablet screen, portrait, 768 x 1024) whose
// root view holds a page probe; panels put their views above it. The
// framework's pictures are found in the build's resources folder.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static base::RunLoop& loop() { return base::RunLoop::main(); }
    ui::View& content() { return *root->view(); }
    // Taps at a point of the screen and runs the loop until all is done.
    void tap(gfx::Point p);

    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
    base::Strong<PageProbe> page;
    base::Strong<FakeTurner> turner;
    base::Strong<FakeBook> book;
    std::vector<std::string> events;   // the event log's lines, time stamps cut off
};

} // namespace paneltest
