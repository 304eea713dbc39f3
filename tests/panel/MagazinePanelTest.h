#pragma once
// Helpers of the magazine panel tests: a page turner that drives a real
// thumbnail strip as the turners do (onNav, popDownNav, popDownControlPanel)
// and records what the panel asks of it, a page pack on disk, and the panel
// made over the page as the book controller makes it.
#include "PanelFixture.h"

#include "page/KXPageTurner.h"
#include "panel/KXLineCoverNavigationView.h"
#include "panel/KXMagazineViewController.h"
#include "platform/ui/Device.h"
#include "tests/support/TempDir.h"
#include "tools/bookpack/PagePack.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace magazinetest {

class MagazineTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MagazineTurner() = default;

public:
    std::vector<std::string> calls;
    int currentIndex = 0;
    base::Strong<KXNavView> navView;
    base::Weak<KXBaseControlPanelViewController> panel;

    void homePage() override { calls.push_back("homePage"); }
    void onNav() override {
        calls.push_back("onNav");
        if (!navView) return;
        if (navView->isPoped)
            navView->popdown();
        else
            navView->popup();
    }
    void popDownNav() override {
        calls.push_back("popDownNav");
        if (navView) navView->popdown();
    }
    void popDownControlPanel() override {
        calls.push_back("popDownControlPanel");
        if (auto p = panel.lock()) p->popDown();
    }
    void enableAction() override { calls.push_back("enableAction"); }
    void disableAction() override { calls.push_back("disableAction"); }
    bool gotoPage(int index, bool animate) override {
        calls.push_back("gotoPage " + std::to_string(index) + " animate=" + (animate ? "1" : "0"));
        return true;
    }
    // Turns to the page at once: the current index follows the id.
    bool gotoPageWithPageID(const std::string& pageId, bool animate) override {
        calls.push_back("goto " + pageId + " animate=" + (animate ? "1" : "0"));
        if (!navView) return false;
        const auto& ids = navView->allPageIdArr;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!ids[i].empty() && ids[i].front() == pageId) currentIndex = static_cast<int>(i);
        return true;
    }
    int getCurrentPageIndex() const override { return currentIndex; }
    base::Strong<KXNavView> getNavView() const override { return navView; }
    std::vector<std::string> sectionPages;
    std::vector<std::string> getSectionPages() const override { return sectionPages; }

    // The calls since the last look, which are then forgotten.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// One page header of a pack: id, snapshot id, portrait or not, twin, title.
struct PageHeader {
    std::string id;
    std::string snap;
    bool portrait = false;
    std::string link;
    std::string title;
};

class MagazineTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        mt = base::make<MagazineTurner>();
        book->turner = mt;
        book->rootPath = dir.path();
        book->entity->name = "Magazine";
    }
    void TearDown() override {
        if (panel && panel->isViewLoaded()) panel->view()->removeFromSuperview();
        panel.reset();
        if (strip) strip->removeFromSuperview();
        strip.reset();
        mt.reset();
        PanelTest::TearDown();
    }

    // Makes the panel as the book controller does (flags, link, view over
    // the page, frame and layout) in the portrait tablet screen unless told.
    void open(gfx::Rect area = {0, 0, 768, 1024},
              const std::function<void(KXMagazineViewController&)>& flags = {}) {
        panel = KXMagazineViewController::create();
        if (flags) flags(*panel);
        panel->setBookController(book);
        book->panel = panel;
        mt->panel = panel;
        content().addSubview(panel->view());
        panel->view()->setFrame(area);
        panel->setup(area);
        loop().runUntilIdle();
    }

    // The real thumbnail strip of the turner, under the panel, with a page
    // id list and a snapshot name per page.
    void makeStrip(const std::vector<std::vector<std::string>>& pageIds,
                   const std::vector<std::string>& snapshots = {}) {
        strip = KXLineCoverNavigationView::create();
        strip->flipView = mt;
        strip->rootpath = dir.path();
        strip->isVertical = true;
        strip->setHidden(true);
        strip->setUserInteractionEnabled(true);
        strip->load();
        strip->snapshots = snapshots;
        strip->allPageIdArr = pageIds;
        strip->refresh();
        strip->setHidden(false);
        if (panel && panel->isViewLoaded())
            content().insertSubviewBelow(strip, panel->view().get());
        else
            content().addSubview(strip);
        mt->navView = strip;
        loop().runUntilIdle();
    }

    // Writes book.dat with these page headers into the book folder.
    void writePack(const std::vector<PageHeader>& pages) {
        std::vector<bookpack::PageSource> sources;
        for (const auto& p : pages) {
            std::string text = "<Page><ID>" + p.id + "</ID><Title>" + p.title + "</Title><SnapID>" + p.snap +
                               "</SnapID><Type>" + (p.portrait ? "PAGE_TYPE_VER" : "PAGE_TYPE_HOR") + "</Type>";
            if (!p.link.empty()) text += "<LinkPageID>" + p.link + "</LinkPageID>";
            sources.push_back({p.id, text + "</Page>"});
        }
        auto pack = bookpack::PagePack::build(sources);
        ASSERT_TRUE(pack);
        std::ofstream(dir.sub("book.dat"), std::ios::binary) << *pack;
    }

    // A button pressed by the reader: its touch-up-inside actions.
    void press(const base::Strong<ui::Button>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        loop().runUntilIdle();
    }
    // Lets every running animation end.
    void settle() {
        loop().advance(1.0);
        loop().runUntilIdle();
    }

    testsupport::TempDir dir;
    base::Strong<MagazineTurner> mt;
    base::Strong<KXMagazineViewController> panel;
    base::Strong<KXLineCoverNavigationView> strip;
};

} // namespace magazinetest
