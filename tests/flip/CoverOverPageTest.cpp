// A cover page shown above the page read, under the hard-flip and the
// corner-curl turners: the cover layer lays no full-page background of its
// own, so the page below (its white background view and its objects) shows
// through around the cover's objects; the page read keeps its white view.
#include "SliderFixture.h"

#include "book/KXBookDecoder.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXCurverFlipController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXFolioFlip.h"
#include "flip/KXsingleCoverController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace cover_over_page_test {

namespace {

using slidertest::BookSpec;
using slidertest::kH;
using slidertest::kW;

// p0 names the cover "cv"; p1 names none.
BookSpec coveredBook() {
    BookSpec spec;
    spec.sections = {{"p0", "p1"}};
    for (const auto& id : spec.sections[0]) spec.pages.push_back(slidertest::pageSpec(id));
    spec.pages[0].cover = "cv";
    spec.pages.push_back(slidertest::pageSpec("cv"));
    spec.pages.push_back(slidertest::pageSpec("launch"));
    return spec;
}

// Every shown view under `view` (itself included) whose background is not
// fully transparent and that spans the whole page.
void opaquePageSizedViews(const base::Strong<ui::View>& view, std::vector<ui::View*>& out) {
    if (!view || view->isHidden()) return;
    const gfx::Rect f = view->frame();
    if (view->backgroundColor().a > 0 && f.size.width >= kW && f.size.height >= kH) out.push_back(view.get());
    for (const auto& sub : view->subviews()) opaquePageSizedViews(sub, out);
}

bool hasObject(const base::Strong<KXPageController>& page, const std::string& id) {
    for (const auto& c : page->objects)
        if (c && c->entityId() == id) return true;
    return false;
}

class CoverOverPage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        screen.emplace(coveredBook(), GetParam());
        ASSERT_TRUE(turner());
        panel = base::make<slidertest::RecordingPanel>();
        turner()->setControlPanelViewController(panel);
        screen->open();
    }

    void TearDown() override { screen.reset(); }

    const base::Strong<KXFlipBaseController>& turner() const { return screen->madeTurner; }
    const std::string& folder() const { return screen->folder; }

    // The page controller of the page read.
    base::Strong<KXPageController> readPage() const {
        if (auto curl = std::dynamic_pointer_cast<KXCurverFlipController>(turner())) return curl->pageController;
        if (auto hard = std::dynamic_pointer_cast<KXFolioFlip>(turner())) return hard->pageController();
        return nullptr;
    }

    std::optional<slidertest::TurnerInWindow> screen;
    base::Strong<slidertest::RecordingPanel> panel;
};

TEST_P(CoverOverPage, TheCoverLayerLetsThePageBelowShowThroughAroundItsObjects) {
    auto page = readPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->currentPageEntity);
    ASSERT_EQ(page->currentPageEntity->entityid, "p0");
    auto cover = std::dynamic_pointer_cast<KXsingleCoverController>(turner()->coverController);
    ASSERT_TRUE(cover);
    auto coverPage = cover->pageController();
    ASSERT_TRUE(coverPage->currentPageEntity);
    EXPECT_EQ(coverPage->currentPageEntity->entityid, "cv");
    EXPECT_TRUE(hasObject(coverPage, "cv-obj")) << "the cover still shows its objects";

    // The page read: its own white background view first, then its objects.
    auto pageView = page->pageViewController->view();
    auto white = page->publicCoverBackground.lock();
    ASSERT_TRUE(white) << "a page shown normally keeps its white view";
    EXPECT_EQ(white->backgroundColor(), gfx::Color::white());
    ASSERT_FALSE(pageView->subviews().empty());
    EXPECT_EQ(pageView->subviews().front().get(), white.get());
    EXPECT_TRUE(hasObject(page, "p0-obj"));

    // The cover layer lies above the page read and covers none of it.
    auto coverLayer = cover->viewController()->view();
    ASSERT_EQ(coverLayer->superview(), pageView.get());
    EXPECT_FALSE(coverPage->publicCoverBackground.lock()) << "a page shown as a cover lays no white view";
    std::vector<ui::View*> opaque;
    opaquePageSizedViews(coverLayer, opaque);
    EXPECT_TRUE(opaque.empty()) << opaque.size() << " full-page opaque view(s) in the cover layer";
}

TEST_P(CoverOverPage, ACoverPageControllerStaysSeeThroughAcrossReloads) {
    auto cover = std::dynamic_pointer_cast<KXsingleCoverController>(turner()->coverController);
    ASSERT_TRUE(cover);
    auto coverPage = cover->pageController();
    // Reloading the cover (as a turn to a page naming it does) and showing a
    // page without one never lays a white view on the cover page.
    for (const char* id : {"p0", "p1", "p0"}) {
        SCOPED_TRACE(id);
        cover->loadCoverWithCurrentPageEntity(KXPageDecoder::decode(id, folder()));
        EXPECT_FALSE(coverPage->publicCoverBackground.lock());
        std::vector<ui::View*> opaque;
        opaquePageSizedViews(cover->viewController()->view(), opaque);
        EXPECT_TRUE(opaque.empty());
    }
    EXPECT_EQ(coverPage->currentPageEntity->entityid, "cv");

    // The same kind of page controller, not owned by a cover controller,
    // shows the cover page normally: with its white view under its objects.
    auto plain = base::make<KXPageController>();
    plain->setRootPath(folder());
    plain->setBehaviorController(readPage()->behaviorController.lock());
    plain->setup(gfx::Rect{0, 0, kW, kH}, true);
    plain->loadEntity(KXPageDecoder::decode("cv", folder()));
    auto white = plain->publicCoverBackground.lock();
    ASSERT_TRUE(white);
    EXPECT_EQ(white->backgroundColor(), gfx::Color::white());
    EXPECT_EQ(plain->pageViewController->view()->subviews().front().get(), white.get());
    plain->clean();
}

INSTANTIATE_TEST_SUITE_P(Turners, CoverOverPage,
                         ::testing::Values("HARD_FLIP", KXFlipBaseViewController::kStrategyCornerCurl));

} // namespace

} // namespace cover_over_page_test
