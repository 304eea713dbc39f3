// The single cover controller: a see-through layer that shows the cover page
// named by the page read, restarted at every page, empty for a page without
// a cover; and the cover controller base, whose operations do nothing.
#include "FlipBaseFixture.h"

#include "flip/KXCoverBaseController.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXsingleCoverController.h"
#include "book/KXPageDecoder.h"
#include "page/KXContainer.h"
#include "page/KXPageViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fliptest {
namespace {

using Strings = std::vector<std::string>;

// Lists only p1 to p5, in one section. The cover pages "cov" and "covV" appear neither under Pages
// nor in the section; they exist just as page texts in the pack, so they can be reached only by
// the id a page names as its cover.
const char kCoverBook[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Covers</Name><BookType>interact_book</BookType>
    <BookWidth>1024</BookWidth><BookHeight>768</BookHeight></BookInfo>
  <Pages><Page><ID>p1</ID></Page><Page><ID>p2</ID></Page><Page><ID>p3</ID></Page>
    <Page><ID>p4</ID></Page><Page><ID>p5</ID></Page></Pages>
  <StartPageID>p1</StartPageID>
  <Sections><Section><Pages><Page>p1</Page><Page>p2</Page><Page>p3</Page><Page>p4</Page>
    <Page>p5</Page></Pages></Section></Sections>
</Book>
)";

// The box is 100 by 80 with its top edge at y 10. With x 10, "star" spans 10 to 110 across and 10
// to 90 down, so the touch test's point (50, 40) falls inside it and (700, 600) falls outside
// every object used here.
std::string object(const std::string& id, int x) {
    return "<Container><ID>" + id + "</ID><X>" + std::to_string(x) +
           "</X><Y>10</Y><Width>100</Width><Height>80</Height><Rotation>0</Rotation><Alpha>1</Alpha>"
           "<Component><ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName>"
           "<Data><LocalSourceID>star.png</LocalSourceID></Data></Component></Container>";
}

// The page carries an object of its own, such as "p1-own", which no expected list contains. A
// cover controller that showed the page itself instead of its cover would therefore fail the
// comparison of ids.
std::string coveredPage(const std::string& id, const std::string& cover) {
    return pageXml(id, "<Type>PAGE_TYPE_HOR</Type><BeCoveredPageID>" + cover + "</BeCoveredPageID>"
                       "<Containers>" + object(id + "-own", 500) + "</Containers>");
}

class CoverSingle : public ::testing::Test {
protected:
    void SetUp() override {
        // The five pages differ only in the cover they name: p1 and p2 share one, p3 leaves the
        // name empty, p4 names an id that the pack does not hold, and p5 names a portrait cover
        // although it is itself a landscape page.
        folder = writeBook(dir, "covers", kCoverBook,
                           {{"p1", coveredPage("p1", "cov")},
                            {"p2", coveredPage("p2", "cov")},
                            {"p3", coveredPage("p3", "")},
                            {"p4", coveredPage("p4", "nothere")},
                            {"p5", coveredPage("p5", "covV")},
                            {"cov", pageXml("cov", "<Type>PAGE_TYPE_HOR</Type><Containers>" + object("star", 10) +
                                                       object("moon", 200) + "</Containers>")},
                            {"covV", pageXml("covV", "<Type>PAGE_TYPE_VER</Type><Containers>" +
                                                         object("sun", 10) + "</Containers>")}});
        book = readBook(folder);
        // The turner lays pages out in its view controller's view.
        flipView = base::make<KXFlipBaseViewController>();
        flipView->view()->setFrame(kArea);
        turner = base::make<LandingTurner>();
        turner->setViewController(flipView);
        turner->setRootPath(folder);
        turner->setBookEntity(book);
        turner->openBook();
        // The folder and the turner are handed over before setup. The setup test then expects,
        // with no further call, that the cover's page controller holds the folder and the book,
        // and that its behaviour controller answers this turner.
        cover = base::make<KXsingleCoverController>();
        cover->setRootPath(folder);
        cover->setFlipController(turner);
        cover->setup(kArea);
        turner->setCoverController(cover);
    }

    std::shared_ptr<KXPageEntity> page(const std::string& id) { return KXPageDecoder::decode(id, folder); }
    // Keeps the order of the objects, so comparing with an expected list checks their order as
    // well as which ones are there.
    Strings shownObjects() const {
        Strings ids;
        for (const auto& c : cover->pageController()->objects) ids.push_back(c->entityId());
        return ids;
    }

    const gfx::Rect kArea{0, 0, 1024, 768};
    TempDir dir;
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
    base::Strong<KXFlipBaseViewController> flipView;
    base::Strong<LandingTurner> turner;
    base::Strong<KXsingleCoverController> cover;
};

TEST_F(CoverSingle, SetupBuildsAClearLayerOverThePageArea) {
    auto vc = cover->viewController();
    ASSERT_TRUE(vc);
    // The link back is read with lock(), so it is a weak one: the view controller does not keep
    // its cover controller alive.
    EXPECT_EQ(vc->coverController.lock(), cover);
    auto layerView = vc->view();
    EXPECT_EQ(layerView->frame(), kArea);
    EXPECT_EQ(layerView->backgroundColor(), gfx::Color::clear());
    auto pc = cover->pageController();
    ASSERT_TRUE(pc && pc->pageViewController);
    EXPECT_EQ(pc->pageViewController->view()->superview(), layerView.get());
    EXPECT_EQ(pc->rootPath, folder);
    EXPECT_EQ(pc->bookEntity.lock(), book);

    // The cover page's behaviours act on the turner.
    auto behavior = cover->behaviorController();
    ASSERT_TRUE(behavior);
    EXPECT_EQ(behavior->getPageController(), pc);
    EXPECT_EQ(behavior->getFlipController(), turner);
    EXPECT_EQ(pc->behaviorController.lock(), behavior);
}

// One controller walks through all the steps, so each expectation also checks that nothing is left
// over from the step before. After p5 turns the portrait flag on, for instance, p1 must turn it
// off again.
TEST_F(CoverSingle, EachPageShowsItsCoverRestartedAndAPageWithoutOneShowsNothing) {
    struct Step {
        std::string page;
        std::string coverId;
        Strings objects;
        bool portrait;
    };
    // The id follows what the page names even if nothing can be shown: p4 gives "nothere" with no
    // objects. The portrait flag follows the cover, not the page, which is why p5 gives true.
    const Step steps[] = {
        {"p1", "cov", {"star", "moon"}, false},
        {"p2", "cov", {"star", "moon"}, false},   // same cover: made again
        {"p3", "", {}, false},
        {"p4", "nothere", {}, false},
        {"p5", "covV", {"sun"}, true},
        {"p1", "cov", {"star", "moon"}, false},
    };
    // Holding the earlier object keeps its address from being reused, so a differing pointer
    // proves that a new object was made. Steps without objects leave it alone: p5 is compared with
    // the object from p2.
    base::Strong<KXContainer> previousFirst;
    for (const Step& s : steps) {
        SCOPED_TRACE("page " + s.page);
        cover->loadCoverWithCurrentPageEntity(page(s.page));
        EXPECT_EQ(cover->currentPageid(), s.coverId);
        EXPECT_EQ(shownObjects(), s.objects);
        EXPECT_EQ(cover->isVerticalPageType(), s.portrait);
        EXPECT_TRUE(cover->pageController()->isBeginView);
        if (!s.objects.empty()) {
            auto first = cover->pageController()->objects.front();
            EXPECT_NE(first, previousFirst);   // a new object: the cover started again
            EXPECT_EQ(first->behaviorController.lock(), cover->behaviorController());
            previousFirst = first;
        }
    }
}

TEST_F(CoverSingle, TouchesBesideTheCoverObjectsReachThePageBelow) {
    cover->loadCoverWithCurrentPageEntity(page("p1"));
    // Lets work that the load may have queued on the main loop finish before the hit tests look at
    // the views.
    base::RunLoop::main().runUntilIdle();
    auto layerView = cover->viewController()->view();
    EXPECT_EQ(layerView->hitTest(gfx::Point{700, 600}, nullptr), nullptr);
    auto hit = layerView->hitTest(gfx::Point{50, 40}, nullptr);
    ASSERT_TRUE(hit);
    auto star = cover->pageController()->getContainerByID("star");
    ASSERT_TRUE(star && star->view());
    // The view hit may be one nested inside the star's view, so the check asks for a descendant
    // rather than for the same view.
    EXPECT_TRUE(hit->isDescendantOfView(star->view().get()));
}

TEST_F(CoverSingle, CleanEndsTheCoverAndTheControllerLetsItsPartsGo) {
    cover->loadCoverWithCurrentPageEntity(page("p1"));
    cover->clean();
    EXPECT_TRUE(shownObjects().empty());
    // Weak references are taken while the parts still live. The turner and the fixture each hold
    // the cover controller, so both must let go before the parts can expire; a strong cycle among
    // them would keep them alive and fail the test.
    base::Weak<KXPageController> pc = cover->pageController();
    base::Weak<KXBehaviorController> behavior = cover->behaviorController();
    base::Weak<KXCoverBaseViewController> vc = cover->viewController();
    turner->setCoverController(nullptr);
    cover.reset();
    EXPECT_TRUE(pc.expired());
    EXPECT_TRUE(behavior.expired());
    EXPECT_TRUE(vc.expired());
}

TEST(CoverBase, TheBaseOperationsLeaveTheCoverAsItWas) {
    auto base = base::make<KXCoverBaseController>();
    base->setCurrentPageid("cov");
    base->setRootPath("/book");
    base->setIsVerticalPageType(true);
    auto page = std::make_shared<KXPageEntity>();
    // The page names a different cover from the id set above, so a base operation that did load it
    // would show up as "other" in currentPageid.
    page->beCoveredPageID = "other";
    base->initStrategy("FLIP_SLIDE");
    base->setup(gfx::Rect{0, 0, 10, 10});
    base->loadCoverWithCurrentPageEntity(page);
    base->loadCoverPageEntity(page, 1);
    base->initEntity(page);
    base->beginView();
    base->clean();
    base->close();
    EXPECT_EQ(base->currentPageid(), "cov");
    EXPECT_EQ(base->rootPath(), "/book");
    EXPECT_TRUE(base->isVerticalPageType());
    EXPECT_FALSE(base->viewController());
    EXPECT_FALSE(base->behaviorController());
}

} // namespace
} // namespace fliptest
