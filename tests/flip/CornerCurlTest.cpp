// The corner-curl turner: one page controller reused for every page, a go-to
// that moves the reading position at once and curls 0.1 s later (up for a
// forward turn, down for a backward one, 1.0 s), the busy turn that drops
// animated requests, the cover page reloaded only when the covered page id
// changes, the notifications of a shown page and of the cover background,
// the commands at the ends of a section, going back, rotation to a twin, and
// a close that leaves nothing to run.
#include "PicturingRenderer.h"
#include "SliderFixture.h"

#include "book/KXBookDecoder.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXCurverFlipController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXsingleCoverController.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"
#include "panel/KXNavView.h"
#include "tools/bookpack/PagePack.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/media/FakeAudio.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using slidertest::BookSpec;
using slidertest::NotificationLog;
using slidertest::PageSpec;
using slidertest::kH;
using slidertest::kW;

using Strings = std::vector<std::string>;

// The names are written out as text, which is what observers match on; renaming a notification in
// the turner makes the log checks below fail.
constexpr char kPageChange[] = "PageChangeRefreshTag";
constexpr char kCoverBackground[] = "changeSingleCoverBackgroundNotification";

// A panel that counts what the turner asks of it.
class CountingPanel : public KXBaseControlPanelViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Protected, so a panel is made through base::make, to which the macro above gives access, and
    // is held by a strong reference from the start.
    CountingPanel() = default;

public:
    // One entry for each refreshPanel call, in the order of the calls; opening a book already adds
    // the first.
    std::vector<slidertest::RecordingPanel::Refresh> refreshes;
    // A turn with an animation disables the panel when it starts and enables it when it ends. One
    // more disable than enables therefore means a turn that is still running or was cut off by a
    // close.
    int enables = 0;
    int disables = 0;
    // The overrides do not call the base class, so the calls are counted and nothing else of the
    // panel is driven.
    void refreshPanel(int index, int count, bool enableNav) override {
        refreshes.push_back({index, count, enableNav});
    }
    void enable() override { ++enables; }
    void disable() override { ++disables; }
};

// Five pages p0..p4 in section 0 and two (q0, q1) in section 1. p0 and p1
// share the cover "cv", p2 has none, p3 and p4 name "cw". Covers have a
// background picture each.
BookSpec curlBook() {
    BookSpec spec;
    spec.sections = {{"p0", "p1", "p2", "p3", "p4"}, {"q0", "q1"}};
    spec.home = "p3";
    // Pages are added in section order, which fixes the positions the tests use: spec.pages[0] to
    // [4] are p0 to p4, and [5] and [6] are q0 and q1.
    for (const auto& section : spec.sections)
        for (const auto& id : section) spec.pages.push_back(slidertest::pageSpec(id));
    spec.pages[0].cover = "cv";
    spec.pages[1].cover = "cv";
    spec.pages[3].cover = "cw";
    spec.pages[4].cover = "cw";
    // The covers and the launch page are in the book but in no section, so next, previous and the
    // page counts do not reach them.
    spec.pages.push_back(slidertest::pageSpec("cv"));
    spec.pages.push_back(slidertest::pageSpec("cw"));
    spec.pages.push_back(slidertest::pageSpec("launch"));
    return spec;
}

struct Shown {
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
};

// A book opened in the corner-curl turner the way the book screen does.
class CornerCurl : public ::testing::Test {
public:
    void open(const BookSpec& spec = curlBook()) {
        // The page decoder keeps its state in statics, shared by all books. It is closed first
        // because a test may open several books in turn.
        KXPageDecoder::close();
        folder = dir.sub("book");
        slidertest::writeBook(spec, folder);
        book = KXBookDecoder::decode(folder);
        ASSERT_TRUE(book);
        // Size and orientation mode are given to the decoder before the turner is opened, since
        // pages are decoded from then on.
        KXPageDecoder::setBookWidth(kW);
        KXPageDecoder::setBookHeight(kH);
        KXPageDecoder::setHorVerMode(book->isVerHorMode);
        flipViewController = base::make<KXFlipBaseViewController>();
        flipViewController->view()->setFrame(gfx::Rect{0, 0, kW, kH});
        flipViewController->setBookEntity(book);
        // initStrategy answers with the base type; the cast gives null if another turner was made,
        // and the ASSERT then leaves open() early.
        turner = std::dynamic_pointer_cast<KXCurverFlipController>(
            flipViewController->initStrategy(KXFlipBaseViewController::kStrategyCornerCurl));
        ASSERT_TRUE(turner);
        panel = base::make<CountingPanel>();
        // The root path and the panel have to be set before openBook and strartView, which already
        // read pages and hide or refresh the panel.
        turner->setRootPath(folder);
        turner->setControlPanelViewController(panel);
        shown.window = ui::Window::create();
        shown.root = ui::ViewController::create();
        shown.window->setRootViewController(shown.root);
        shown.window->makeKeyAndVisible();
        shown.root->view()->addSubview(flipViewController->view());
        turner->openBook();
        turner->strartView();
        // strartView shows the launch page; the first page follows after the start delay. Going
        // 0.01 s past it means that p0 is on screen when open() returns.
        run(book->startDelay + 0.01);
    }

    // Also called by hand at the end of a case in tests that open several books, and then once
    // more by the test framework, so it must do no harm on a fixture already torn down: hence the
    // null checks and the resets.
    void TearDown() override {
        // Closed before the references go, so that a turn still waiting or running is called off
        // while its turner exists.
        if (turner) turner->close();
        if (flipViewController) flipViewController->view()->removeFromSuperview();
        shown = {};
        turner.reset();
        flipViewController.reset();
        base::RunLoop::main().runUntilIdle();
        KXPageDecoder::close();
        // The application object is shared by all tests; those that turn the device set 1 or 2,
        // and 3 is the lying orientation the others expect.
        ui::Application::shared().setStatusBarOrientation(3);
    }

    void run(double seconds) { base::RunLoop::main().advance(seconds); }
    // The delay, the whole curl and a little more.
    void finishTurn() { run(KXCurverFlipController::kTurnDelay + KXCurverFlipController::kTurnDuration + 0.1); }

    // The page the page controller shows ("" when none).
    std::string shownId() const {
        auto page = turner->pageController;
        return page && page->currentPageEntity ? page->currentPageEntity->entityid : std::string();
    }
    // Reads the page controller without a null check, so it may be called only between open() and
    // TearDown().
    bool shownHasObjects() const { return !turner->pageController->objects.empty(); }
    // Empty both when there is no cover page controller and when the covered page names no cover.
    std::string coverId() const {
        auto cover = turner->singleCoverController();
        auto page = cover ? cover->pageController() : nullptr;
        return page && page->currentPageEntity ? page->currentPageEntity->entityid : std::string();
    }
    // The curl the page view runs: the page-curl or page-uncurl transition.
    std::optional<layer::TransitionType> runningCurl() const {
        auto view = turner->pageController->pageViewController->view();
        for (const auto& key : view->layer()->animationKeys()) {
            auto t = std::dynamic_pointer_cast<const layer::Transition>(view->layer()->animationForKey(key));
            if (t) return t->type;
        }
        return std::nullopt;
    }

    // Declared first and so destroyed last: the book's files stay on disk until the controllers
    // and the book are gone.
    testsupport::TempDir dir;
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
    base::Strong<KXFlipBaseViewController> flipViewController;
    base::Strong<KXCurverFlipController> turner;
    base::Strong<CountingPanel> panel;
    Shown shown;
};

TEST_F(CornerCurl, TheStartShowsTheLaunchPageThenTheFirstPageWithItsCoverAndNavigation) {
    // The steps of open() are repeated here without the window, because open() runs on to the
    // first page and the states after openBook and after strartView would be missed.
    KXPageDecoder::close();
    folder = dir.sub("book");
    slidertest::writeBook(curlBook(), folder);
    book = KXBookDecoder::decode(folder);
    ASSERT_TRUE(book);
    flipViewController = base::make<KXFlipBaseViewController>();
    flipViewController->view()->setFrame(gfx::Rect{0, 0, kW, kH});
    flipViewController->setBookEntity(book);
    turner = std::dynamic_pointer_cast<KXCurverFlipController>(flipViewController->initStrategy("FLIP_CURVERFLIP"));
    ASSERT_TRUE(turner);
    panel = base::make<CountingPanel>();
    turner->setRootPath(folder);
    turner->setControlPanelViewController(panel);
    // Listening starts before openBook, so a notification posted too early, for the launch page,
    // would show up in the log.
    NotificationLog log({kPageChange, kCoverBackground});

    turner->openBook();
    // The page view lies in the turner's view with the navigation view above
    // it, and the cover layer inside the page view.
    auto pageView = turner->pageController->pageViewController->view();
    ASSERT_EQ(pageView->superview(), flipViewController->view().get());
    ASSERT_TRUE(turner->navView);
    EXPECT_EQ(turner->navView->superview(), flipViewController->view().get());
    EXPECT_TRUE(turner->navView->isHidden());
    auto coverLayer = turner->singleCoverController()->viewController()->view();
    EXPECT_EQ(coverLayer->superview(), pageView.get());
    EXPECT_EQ(pageView->frame(), (gfx::Rect{0, 0, kW, kH}));

    turner->strartView();
    EXPECT_EQ(shownId(), "launch");
    EXPECT_TRUE(panel->view()->isHidden());
    // Touches are off while the launch page is up, so the reader cannot act on it before the first
    // page arrives.
    EXPECT_FALSE(pageView->userInteractionEnabled());
    EXPECT_TRUE(log.posts.empty());

    run(book->startDelay + 0.01);
    EXPECT_EQ(shownId(), "p0");
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_TRUE(pageView->userInteractionEnabled());
    EXPECT_FALSE(turner->navView->isHidden());
    // One snapshot for each page of section 0, not for the whole book.
    EXPECT_EQ(turner->navView->snapshots.size(), 5u);
    EXPECT_EQ(coverId(), "cv");
    EXPECT_EQ(log.texts(kPageChange), (Strings{"p0"}));
    ASSERT_EQ(panel->refreshes.size(), 1u);
    EXPECT_EQ(panel->refreshes[0].index, 0);
    EXPECT_EQ(panel->refreshes[0].count, 5);
    int backgrounds = 0;
    // Adds the comparison as 0 or 1, which counts the posts of that name.
    for (const auto& p : log.posts) backgrounds += p.name == kCoverBackground;
    EXPECT_EQ(backgrounds, 1);
}

TEST_F(CornerCurl, TheBooksNavigationTypeChoosesTheCoverFlowOrTheStrip) {
    // The type must match to the letter: a trailing space is enough to fall back to the strip,
    // which is also what an empty type gives.
    const std::pair<const char*, bool> cases[] = {
        {"threed_navigation_view", true},
        {"indesign_slider_view", false},
        {"", false},
        {"threed_navigation_view ", false},
    };
    for (const auto& [type, flow] : cases) {
        SCOPED_TRACE(std::string("navType \"") + type + "\"");
        BookSpec spec = curlBook();
        spec.navType = type;
        open(spec);
        ASSERT_TRUE(turner->navView);
        EXPECT_EQ(dynamic_cast<KXFlowCoverNavigationView*>(turner->navView.get()) != nullptr, flow);
        EXPECT_EQ(dynamic_cast<KXLineCoverNavigationView*>(turner->navView.get()) != nullptr, !flow);
        // The navigation view refers back to the turner weakly. A strong reference here would make
        // a cycle, since the turner holds the view.
        EXPECT_EQ(turner->navView->flipView.lock(), turner);
        EXPECT_EQ(turner->navView->rootpath, folder);
        EXPECT_FALSE(turner->navView->isHidden()) << "shown with the first page";
        // Closes this case's book before open() replaces the members for the next one.
        TearDown();
    }
}

TEST_F(CornerCurl, AGoToMovesThePositionAtOnceAndCurlsAfterTheDelay) {
    open();
    NotificationLog log({kPageChange, kCoverBackground});
    ASSERT_TRUE(turner->gotoPage(2, true));
    // Position first, page later.
    EXPECT_EQ(turner->currentPageIndex, 2);
    EXPECT_EQ(turner->currentPageid, "p2");
    EXPECT_EQ(shownId(), "p0");
    // Turning from the moment the go-to is taken, the wait included.
    EXPECT_TRUE(turner->isBusy);
    EXPECT_TRUE(log.posts.empty());

    // Lands 0.05 s into the curl, when the new page is already set but the turn has not ended.
    run(KXCurverFlipController::kTurnDelay + 0.05);
    // The curl started: the new page shows, the panel is off, the turn busy.
    EXPECT_EQ(shownId(), "p2");
    EXPECT_TRUE(turner->isBusy);
    EXPECT_EQ(panel->disables, 1);
    EXPECT_EQ(panel->enables, 0);
    EXPECT_EQ(runningCurl(), layer::TransitionType::PageCurl);
    EXPECT_EQ(log.texts(kPageChange), (Strings{"p2"}));
    // The first refresh came from opening the book, so this turn added exactly one, and did so at
    // the start of the curl.
    ASSERT_EQ(panel->refreshes.size(), 2u);
    EXPECT_EQ(panel->refreshes[1].index, 2);

    // Started 0.05 s into the curl, a further full duration ends 0.05 s past its end: the panel
    // comes back and the page begins its view then, not when it first appears.
    run(KXCurverFlipController::kTurnDuration);
    EXPECT_FALSE(turner->isBusy);
    EXPECT_EQ(panel->enables, 1);
    EXPECT_TRUE(turner->pageController->isBeginView);
    EXPECT_EQ(runningCurl(), std::nullopt);
}

TEST_F(CornerCurl, ThePageShownIsPicturedInTheWaitAndTheCurlLiftsThatPicture) {
    // With the renderer behind the views: in the wait before the curl the
    // page shown is pictured (whether the picture is opaque learnt then
    // too), and the curl's first frame takes that picture for the page it
    // lifts, forward and back. A page changed after its picture is drawn
    // again.
    fliptest::PicturingRenderer picturing;
    const auto& renderer = picturing.renderer;
    const auto& asked = picturing.asked;
    using Case = fliptest::PicturedTurn;
    open();
    // The last number is how many pictures of the lifted page the first frame has to draw itself:
    // 0 when it can use the one made in the wait, 1 when the page has changed since. The turns go
    // p0 to p1, back to p0 and to p1 again.
    for (const Case& c : {Case{"forward", 1, false, 0}, Case{"back", 0, false, 0},
                          Case{"forward, page changed in the wait", 1, true, 1}}) {
        SCOPED_TRACE(c.name);
        asked->clear();
        picturing.given->clear();
        ASSERT_TRUE(turner->gotoPage(c.to, true));
        // The lead is counted from the go-to. Stopping 0.01 s short and then going 0.02 s on puts
        // one check on each side of the moment the picture is made.
        run(KXCurverFlipController::kPagePictureLead - 0.01);
        EXPECT_TRUE(asked->empty()) << "not before the lead";
        run(0.02);
        auto pageView = turner->pageController->pageViewController->view();
        EXPECT_EQ(*asked, (std::vector<const layer::Layer*>{pageView->layer().get()}));
        ASSERT_EQ(picturing.given->size(), 1u);
        ASSERT_TRUE(picturing.given->back());
        EXPECT_TRUE(picturing.given->back()->opacityKnown());
        // Changes the page after its picture was taken; the commit below makes the change known as
        // a screen frame would, and the old picture is then out of date.
        if (c.changed) pageView->setBackgroundColor(gfx::Color::blue());
        // The screen's next frame.
        layer::Compositor::shared().commit();
        // The two runs above add up to the lead plus 0.01 s, so this one ends 0.01 s after the
        // turn delay, right at the start of the curl.
        run(KXCurverFlipController::kTurnDelay - KXCurverFlipController::kPagePictureLead);
        ASSERT_TRUE(runningCurl().has_value());
        // The renderer's count runs on over all cases, so the difference is compared and not the
        // total.
        const std::size_t fromBefore = renderer->fromPicturesDrawn();
        renderer->renderAt(*shown.window->layer(), base::RunLoop::main().now());
        EXPECT_EQ(renderer->fromPicturesDrawn() - fromBefore, c.fromDrawn);
        finishTurn();
        if (c.changed) turner->pageController->pageViewController->view()->setBackgroundColor(gfx::Color{});
        layer::Compositor::shared().commit();
    }
    // A go-to closed within the wait pictures nothing.
    asked->clear();
    ASSERT_TRUE(turner->gotoPage(2, true));
    // The picture is made by a job of its own within the wait, so close() has to call that off as
    // well as the curl.
    turner->close();
    run(KXCurverFlipController::kTurnDelay);
    EXPECT_TRUE(asked->empty());
}

TEST_F(CornerCurl, TheDirectionFollowsTheIndexOrTheSectionsOfAGoToById) {
    struct Case {
        const char* name;
        bool byId;
        int pre;
        int next;
        int from;
        int to;
        layer::TransitionType curl;
    };
    // For a go-to by id the sections decide first: from index 3 in section 0 to index 1 in section
    // 1 the index falls, yet the curl is a forward one. Within one section, and for a go-to by
    // index, a greater index means forward. The same index is not greater and so curls backward.
    const Case cases[] = {
        {"later index", false, 0, 0, 1, 3, layer::TransitionType::PageCurl},
        {"earlier index", false, 0, 0, 3, 1, layer::TransitionType::PageUnCurl},
        {"same index", false, 0, 0, 2, 2, layer::TransitionType::PageUnCurl},
        {"by id, later section", true, 0, 1, 3, 1, layer::TransitionType::PageCurl},
        {"by id, earlier section", true, 1, 0, 1, 3, layer::TransitionType::PageUnCurl},
        {"by id, same section later", true, 0, 0, 1, 3, layer::TransitionType::PageCurl},
        {"by id, same section earlier", true, 0, 0, 3, 1, layer::TransitionType::PageUnCurl},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are set directly, so the direction is checked without the page shown having
        // to match "from".
        turner->currentPageIndex = c.from;
        turner->confireGotoPage = c.byId;
        turner->preSectionIndex = c.pre;
        turner->nextSectionIndex = c.next;
        ASSERT_TRUE(turner->confireGotoPageAnimate(c.to, true));
        // The flag serves one go-to. Left set, it would make the next go-to by index compare
        // sections of an earlier request.
        EXPECT_FALSE(turner->confireGotoPage);
        run(KXCurverFlipController::kTurnDelay + 0.05);
        EXPECT_EQ(runningCurl(), c.curl);
        // The turn has to end before the next case, or the busy turner would drop that case's
        // animated go-to.
        finishTurn();
    }
}

TEST_F(CornerCurl, AForwardTurnEndsTheOldPageBeforeTheCurlAndABackwardOneDoesNot) {
    open();
    ASSERT_TRUE(shownHasObjects());
    // Stop just before the turn: the old page is still there.
    turner->gotoPage(1, true);
    // Stops 0.01 s before the curl would start by itself, so the next call is made by hand with
    // the old page still up and its effect on that page can be seen alone.
    run(KXCurverFlipController::kTurnDelay - 0.01);
    ASSERT_EQ(shownId(), "p0");
    ASSERT_TRUE(shownHasObjects());
    turner->animationFlipNext();
    EXPECT_FALSE(shownHasObjects()) << "forward: cleaned before the curl starts";
    finishTurn();
    ASSERT_EQ(shownId(), "p1");

    turner->gotoPage(0, true);
    run(KXCurverFlipController::kTurnDelay - 0.01);
    turner->animationFlipPre();
    EXPECT_TRUE(shownHasObjects()) << "backward: left in place until the curl starts";
    EXPECT_EQ(shownId(), "p1");
    finishTurn();
    // Whichever way the old page is ended, the turn leads to the new page; the direction changes
    // just the moment of the clean-up.
    EXPECT_EQ(shownId(), "p0");
}

TEST_F(CornerCurl, AnUnanimatedGoToShowsThePageAtOnceOrThroughTheShownPagesEffect) {
    struct Case {
        const char* effect;   // change effect of the page shown when the go-to runs
        bool transition;
    };
    // An effect name that is not known counts as no effect: the page is changed without a
    // transition.
    const Case cases[] = {
        {"", false}, {"noSuchEffect", false}, {"transitionPush", true}, {"transitionFade", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("effect \"") + c.effect + "\"");
        BookSpec spec = curlBook();
        // The effect is set on p0, the page being left, not on p2, the page gone to.
        spec.pages[0].effect = c.effect;
        open(spec);
        NotificationLog log({kPageChange, kCoverBackground});
        ASSERT_TRUE(turner->gotoPage(2, false));
        // An unanimated go-to is also carried out after the turn delay, so the page is looked for
        // only past it.
        run(KXCurverFlipController::kTurnDelay + 0.05);
        auto layer = turner->pageController->pageViewController->view()->layer();
        EXPECT_EQ(layer->animationForKey(KXFlipBaseController::kPageChangeAnimationKey) != nullptr, c.transition);
        EXPECT_EQ(shownId(), "p2");
        EXPECT_EQ(log.texts(kPageChange), (Strings{"p2"}));
        // Without an effect the page begins at once, and neither the panel
        // nor the cover background nor the busy state is touched.
        EXPECT_EQ(panel->disables, c.transition ? 1 : 0);
        EXPECT_EQ(turner->isBusy, c.transition);
        // With a transition there are two posts, the page change and the cover background; without
        // one just the page change.
        EXPECT_EQ(log.posts.size(), c.transition ? 2u : 1u);
        EXPECT_EQ(turner->pageController->isBeginView, !c.transition);
        // Long enough for the transition to end, after which both kinds of case must be in the
        // same state.
        run(1.0);
        EXPECT_FALSE(turner->isBusy);
        EXPECT_TRUE(turner->pageController->isBeginView);
        EXPECT_EQ(panel->enables, c.transition ? 1 : 0);
        TearDown();
    }
}

TEST_F(CornerCurl, ASecondNextWithinTheDelayIsDroppedAndTheCurlRunsWhole) {
    open();
    NotificationLog log({kPageChange});
    turner->nextPage();
    run(0.05);
    // Refused although no curl is visible yet: the turner is busy from the moment the first
    // request is taken.
    EXPECT_FALSE(turner->gotoPage(2, true));
    turner->nextPage();
    EXPECT_EQ(turner->currentPageIndex, 1);
    // One curl, the whole second long, to the next page only.
    run(KXCurverFlipController::kTurnDelay + KXCurverFlipController::kTurnDuration - 0.1);
    EXPECT_TRUE(turner->isBusy);
    EXPECT_EQ(runningCurl(), layer::TransitionType::PageCurl);
    finishTurn();
    EXPECT_EQ(shownId(), "p1");
    EXPECT_EQ(log.texts(kPageChange), (Strings{"p1"}));
    EXPECT_EQ(turner->currentPageIndex, 1);
    EXPECT_FALSE(turner->isBusy);
    EXPECT_EQ(panel->disables, 1);
    EXPECT_EQ(panel->enables, 1);
}

TEST_F(CornerCurl, WhileACurlRunsAnimatedRequestsAreDroppedAndAnUnanimatedOneProceeds) {
    open();
    turner->gotoPage(1, true);
    run(KXCurverFlipController::kTurnDelay + 0.2);
    ASSERT_TRUE(turner->isBusy);
    // Kept to show that a dropped request leaves the panel alone too, not just the position.
    const auto refreshes = panel->refreshes.size();

    EXPECT_FALSE(turner->gotoPage(3, true));
    EXPECT_FALSE(turner->gotoPageWithPageID("p4", true));
    turner->nextPage();
    EXPECT_EQ(turner->currentPageIndex, 1);
    EXPECT_EQ(turner->currentPageid, "p1");
    EXPECT_EQ(panel->refreshes.size(), refreshes);

    // The busy state stops animated requests alone. This one goes through in the middle of the
    // curl, and the end of that curl must neither bring p1 back nor leave the turner busy.
    EXPECT_TRUE(turner->gotoPage(3, false));
    EXPECT_EQ(turner->currentPageIndex, 3);
    finishTurn();
    EXPECT_EQ(shownId(), "p3");
    EXPECT_FALSE(turner->isBusy);
}

TEST_F(CornerCurl, WhileACurlRunsAGoToIntoAnotherSectionAnswersNoAndKeepsTheSection) {
    open();
    turner->gotoPage(2, true);
    run(KXCurverFlipController::kTurnDelay + 0.2);
    ASSERT_TRUE(turner->isBusy);
    EXPECT_FALSE(turner->gotoPageWithPageID("q1", true));
    EXPECT_EQ(turner->currentSectionIndex, 0);
    EXPECT_EQ(turner->currentPageIndex, 2);
    // The request has to be refused before the section's page list is replaced. With q0 and q1
    // loaded beside index 2, the next page would be looked up in the wrong list.
    EXPECT_EQ(turner->sectionPages, (Strings{"p0", "p1", "p2", "p3", "p4"}));
    finishTurn();
    EXPECT_EQ(shownId(), "p2");
    // The next page is the one after the page shown.
    turner->nextPage();
    finishTurn();
    EXPECT_EQ(shownId(), "p3");
    // The same request that was refused above is taken once the turner is idle.
    EXPECT_TRUE(turner->gotoPageWithPageID("q1", true));
    finishTurn();
    EXPECT_EQ(shownId(), "q1");
    EXPECT_EQ(turner->currentSectionIndex, 1);
}

TEST_F(CornerCurl, TheCoverIsReloadedOnlyWhenTheCoveredIdChanges) {
    struct Case {
        int to;
        bool changes;
        const char* cover;
    };
    // p0 "cv" -> p1 "cv" -> p2 none -> p3 "cw" -> p4 "cw" -> p2 none.
    const Case cases[] = {{1, false, "cv"}, {2, true, ""}, {3, true, "cw"}, {4, false, "cw"}, {2, true, ""}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE("to p" + std::to_string(c.to));
        auto coverPage = turner->singleCoverController()->pageController();
        // The pointer to the entity is compared and not its id: a cover decoded again would have
        // the same id but be another object, and its running content would have started anew.
        const auto before = coverPage->currentPageEntity;
        ASSERT_TRUE(turner->gotoPage(c.to, true));
        // Already settled when the go-to is taken, before the curl begins, by comparing the cover
        // ids of the two pages.
        EXPECT_EQ(turner->isChangeCover, c.changes);
        finishTurn();
        EXPECT_EQ(coverId(), c.cover);
        if (!c.changes) {
            EXPECT_EQ(coverPage->currentPageEntity, before) << "the running cover is kept";
        }
    }
}

TEST_F(CornerCurl, EveryTurnPostsTheCoverBackgroundEmptyForACoverWithoutOne) {
    open();
    // The cover pages of the fixture have no background: observers get the
    // empty text and show no picture.
    std::vector<base::Value> infos;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        {}, kCoverBackground, {}, [&infos](const base::Notification& n) { infos.push_back(n.userInfo); });
    // p0 and p1 share the cover "cv", so this turn reloads no cover and must post the background
    // all the same.
    turner->gotoPage(1, true);
    finishTurn();
    turner->gotoPage(3, true);
    finishTurn();
    // The observer writes into a local vector and is removed before the first ASSERT can leave the
    // test.
    token.remove();
    ASSERT_EQ(infos.size(), 2u);
    for (const auto& info : infos)
        EXPECT_EQ(info.get(KXCurverFlipController::kFullCoverBackgroundSourceKey).asString(), std::string());
    EXPECT_EQ(turner->coverBackgroundPath(), "");
}

TEST_F(CornerCurl, TheCoverBackgroundIsLookedUpInsideTheBookFolderOnly) {
    open();
    turner->gotoPage(1, true);
    finishTurn();
    auto cover = turner->singleCoverController();
    ASSERT_TRUE(cover && cover->pageController() && cover->pageController()->currentPageEntity);
    auto coverPage = cover->pageController()->currentPageEntity;
    // One picture inside the book folder, one beside it.
    std::filesystem::create_directories(folder + "/img");
    std::ofstream(folder + "/img/back.png") << "x";
    // This file exists, in the temporary folder beside the book, so an empty answer comes from
    // where it lies and not from its being missing.
    std::ofstream(folder + "/../outside.png") << "x";
    struct Case {
        const char* name;
        bool inside;
    };
    for (const Case c : {Case{"img/back.png", true}, Case{"../outside.png", false},
                         Case{"/etc/passwd", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        // Changes the entity the live cover page holds. coverBackgroundPath() must read it at each
        // call, as a path kept from the case before would give the wrong answer.
        coverPage->background = std::make_shared<KXContainerEntity>();
        coverPage->background->dataid = c.name;
        const std::string path = turner->coverBackgroundPath();
        if (c.inside) {
            EXPECT_FALSE(path.empty());
            EXPECT_NE(path.find("img/back.png"), std::string::npos);
        } else {
            EXPECT_EQ(path, "");
        }
    }
}

TEST_F(CornerCurl, NextAndPreviousStayInTheSectionAndHomeGoesToTheHomePage) {
    open();
    // At index 0 there is no page before. The 0.2 s run goes past the turn delay, and the panel,
    // never disabled, shows that no turn was queued.
    turner->prePage();
    run(0.2);
    EXPECT_EQ(turner->currentPageIndex, 0);
    EXPECT_EQ(panel->disables, 0);

    turner->homePage();
    EXPECT_EQ(turner->currentPageIndex, 3);
    finishTurn();
    turner->nextPage();
    finishTurn();
    ASSERT_EQ(shownId(), "p4");
    // Noted before the request at the end of the section: p4 is its last page, and next must not
    // run on into q0.
    const int disables = panel->disables;
    turner->nextPage();
    run(0.2);
    EXPECT_EQ(turner->currentPageIndex, 4);
    EXPECT_EQ(turner->getCurrentSectionIndex(), 0);
    EXPECT_EQ(panel->disables, disables);
}

// The panel follows each page shown: a page that turns navigation off
// refreshes it without its navigation (no next, previous, home or
// thumbnails), the pages around it with it, whether turned to or gone to.
TEST_F(CornerCurl, ThePanelHasNavigationOnlyOnPagesThatAllowIt) {
    BookSpec spec = curlBook();
    // The flag belongs to p1 alone, so the steps below switch navigation off and on again as they
    // cross it.
    spec.pages[1].navigation = false;
    open(spec);
    ASSERT_FALSE(panel->refreshes.empty());
    EXPECT_TRUE(panel->refreshes.back().enableNav) << "p0";
    struct Step {
        const char* what;
        std::function<void()> turn;
        int index;
        bool navigation;
    };
    const Step steps[] = {
        {"next to p1", [&] { turner->nextPage(); }, 1, false},
        {"next to p2", [&] { turner->nextPage(); }, 2, true},
        {"back to p1", [&] { turner->gotoPage(1, true); }, 1, false},
        {"to p0 at once", [&] { turner->gotoPage(0, false); }, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.turn();
        finishTurn();
        ASSERT_EQ(shownId(), "p" + std::to_string(step.index));
        ASSERT_FALSE(panel->refreshes.empty());
        EXPECT_EQ(panel->refreshes.back().index, step.index);
        EXPECT_EQ(panel->refreshes.back().count, 5);
        EXPECT_EQ(panel->refreshes.back().enableNav, step.navigation);
    }
}

TEST_F(CornerCurl, IndexesOutsideTheSectionChangeNothing) {
    open();
    // Section 0 has the indexes 0 to 4, so 5 is the first one past the end and -1 the last one
    // before the start.
    for (int index : {-1, 5, 9}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(turner->gotoPage(index, true));
        EXPECT_FALSE(turner->confireGotoPageAnimate(index, false));
        EXPECT_EQ(turner->currentPageIndex, 0);
        EXPECT_EQ(turner->currentPageid, "p0");
    }
    // Goes past the turn delay, since a refused index must not leave a turn waiting either.
    run(0.2);
    EXPECT_EQ(panel->disables, 0);
}

TEST_F(CornerCurl, AGoToByIdSwitchesSectionAndCurlsForward) {
    open();
    ASSERT_TRUE(turner->gotoPageWithPageID("q1", true));
    EXPECT_EQ(turner->getCurrentSectionIndex(), 1);
    EXPECT_EQ(turner->currentPageIndex, 1);
    run(KXCurverFlipController::kTurnDelay + 0.05);
    EXPECT_EQ(runningCurl(), layer::TransitionType::PageCurl);
    finishTurn();
    EXPECT_EQ(shownId(), "q1");
    // The count is that of section 1, so the panel was refreshed after the section had been
    // switched.
    EXPECT_EQ(panel->refreshes.back().count, 2);
}

TEST_F(CornerCurl, BackReturnsToThePageShownBefore) {
    open();
    turner->gotoPage(3, true);
    finishTurn();
    ASSERT_EQ(shownId(), "p3");
    // Back is itself an animated turn, so it needs finishTurn() like any other, and an idle turner
    // to be accepted.
    EXPECT_TRUE(turner->returnToLastPage(true));
    finishTurn();
    EXPECT_EQ(shownId(), "p0");
    // While a curl runs, going back is refused and says so.
    turner->gotoPage(2, true);
    run(KXCurverFlipController::kTurnDelay + 0.1);
    ASSERT_TRUE(turner->isBusy);
    EXPECT_FALSE(turner->returnToLastPage(true));
    // The refusal comes before the position is moved: the index is still that of the page curling
    // in.
    EXPECT_EQ(turner->currentPageIndex, 2);
}

TEST_F(CornerCurl, AGoToThePageShownKeepsThePageBeforeForBack) {
    open();
    turner->gotoPage(3, true);
    finishTurn();
    ASSERT_EQ(shownId(), "p3");
    // The home page is the page shown: it curls to itself, and back still
    // returns to the page before it.
    turner->homePage();
    finishTurn();
    ASSERT_EQ(shownId(), "p3");
    // Had the turn from p3 to p3 stored p3 as the page before, going back would stay on the same
    // page for good.
    EXPECT_EQ(turner->pageController->lastPageID, "p0");
    EXPECT_TRUE(turner->returnToLastPage(true));
    finishTurn();
    EXPECT_EQ(shownId(), "p0");
}

TEST_F(CornerCurl, BackBeforeAnyTurnFindsNoPageAndAnswersNo) {
    open();
    // The launch page was shown before p0 but does not count as a page to go back to.
    EXPECT_FALSE(turner->returnToLastPage(true));
    run(0.2);
    EXPECT_EQ(turner->currentPageIndex, 0);
    EXPECT_EQ(panel->disables, 0);
}

TEST_F(CornerCurl, RequestsAndShownPagesGoToTheEventLog) {
    open();
    std::vector<std::string> lines;
    // Without the time stamp.
    base::setEventLogSink([&lines](const std::string& line) { lines.push_back(line.substr(line.find(' ') + 1)); });
    turner->nextPage();
    finishTurn();
    turner->gotoPageWithPageID("q0", true);
    // The curl to q0 is still running when previous is asked for. The request is logged though it
    // turns nothing, and it is logged before the line of q0, which waits for the curl's end.
    run(KXCurverFlipController::kTurnDelay + 0.1);
    turner->prePage();
    finishTurn();
    turner->returnToLastPage(false);
    finishTurn();
    // The sink holds a reference to the local vector, so it is taken away before the checks.
    base::setEventLogSink({});
    std::vector<std::string> turnerAndPages;
    for (const auto& line : lines)
        if (line.rfind("turner ", 0) == 0 || line.rfind("page ", 0) == 0) turnerAndPages.push_back(line);
    EXPECT_EQ(turnerAndPages, (Strings{
                                  "turner next",
                                  "turner goto-index 1 animate=1",
                                  "page p1 section=0 index=1 sub=-1 history=p0,p1",
                                  "turner goto q0 animate=1",
                                  "turner previous",
                                  // Written once the curl has ended.
                                  "page q0 section=1 index=0 sub=-1 history=p1,q0",
                                  "turner back animate=0",
                                  "turner goto p1 animate=0",
                                  "page p1 section=0 index=1 sub=-1 history=q0,p1",
                              }));
}

TEST_F(CornerCurl, APageLineIsWrittenOnceWhenThePageShowsAndAnAnimatedBackNamesThePageReturnedTo) {
    open();
    std::vector<std::string> pages;
    base::setEventLogSink([&pages](const std::string& line) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind("page ", 0) == 0) pages.push_back(text);
    });
    turner->gotoPage(2, true);
    run(KXCurverFlipController::kTurnDelay + 0.2);
    // Not yet: p2 is still curling in.
    EXPECT_TRUE(pages.empty());
    // An unanimated go-to while the curl runs shows p3; the curl's end
    // then writes no second line.
    ASSERT_TRUE(turner->gotoPage(3, false));
    finishTurn();
    ASSERT_TRUE(turner->returnToLastPage(true));
    // Half of the curl back is done: the count must still be 1, the line of p3.
    run(KXCurverFlipController::kTurnDelay + KXCurverFlipController::kTurnDuration / 2);
    EXPECT_EQ(pages.size(), 1u);
    finishTurn();
    base::setEventLogSink({});
    // p2 has no line from its interrupted curl, but it is still the page before p3, so back
    // returns there and then writes its first line.
    EXPECT_EQ(pages, (Strings{
                         "page p3 section=0 index=3 sub=-1 history=p2,p3",
                         "page p2 section=0 index=2 sub=-1 history=p3,p2",
                     }));
}

TEST_F(CornerCurl, HomeInAnUprightPortraitAndLandscapeBookGoesToTheHomePagesTwin) {
    struct Case {
        const char* name;
        const char* bookType;
        int orientation;
        const char* homeLink;
        std::string expectedId;   // "" when nothing happens
    };
    // The twin is used when the book has both orientations and the device stands upright (1 or 2).
    // Without a link such a book stays where it is, rather than show the lying home page. Lying
    // down (3), or in a book of one orientation, home is p3 whatever its link says.
    const Case cases[] = {
        {"upright, linked", "interact_book_hor_ver", 1, "v0", "v0"},
        {"upside down, linked", "interact_book_hor_ver", 2, "v0", "v0"},
        {"upright, no link", "interact_book_hor_ver", 1, "", ""},
        {"lying, linked", "interact_book_hor_ver", 3, "v0", "p3"},
        {"one orientation, upright", "interact_book_hor", 1, "v0", "p3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookSpec spec = curlBook();
        spec.bookType = c.bookType;
        // The twin lies in section 1, so going home here also switches the section.
        spec.sections[1].push_back("v0");
        PageSpec twin = slidertest::pageSpec("v0");
        twin.vertical = true;
        spec.pages.push_back(twin);
        spec.pages[3].link = c.homeLink;   // p3 is the home page
        open(spec);
        // Set after open() in each case, as TearDown() puts the shared value back to 3.
        ui::Application::shared().setStatusBarOrientation(c.orientation);
        turner->homePage();
        finishTurn();
        EXPECT_EQ(shownId(), c.expectedId.empty() ? std::string("p0") : c.expectedId);
        // No disable at all for the case without a link: the request must not even start a turn
        // from p0 to p0.
        EXPECT_EQ(panel->disables, c.expectedId.empty() ? 0 : 1);
        TearDown();
    }
}

TEST_F(CornerCurl, BackAfterTheDeviceTurnedGoesToTheTwinOfThePageShownBefore) {
    BookSpec spec = curlBook();
    spec.bookType = "interact_book_hor_ver";
    spec.sections[1].push_back("v1");
    PageSpec twin = slidertest::pageSpec("v1");
    twin.vertical = true;
    spec.pages.push_back(twin);
    // A second portrait page with no link to p1; being there makes p1 the page before without
    // visiting its twin.
    PageSpec portrait = slidertest::pageSpec("v2");
    portrait.vertical = true;
    spec.sections[1].push_back("v2");
    spec.pages.push_back(portrait);
    spec.pages[1].link = "v1";   // p1's portrait twin
    open(spec);
    turner->gotoPage(1, true);
    finishTurn();
    ASSERT_EQ(shownId(), "p1");
    // The reader now reads portrait pages.
    ui::Application::shared().setStatusBarOrientation(1);
    ASSERT_TRUE(turner->gotoPageWithPageID("v2", true));
    finishTurn();
    ASSERT_EQ(shownId(), "v2");
    EXPECT_TRUE(turner->returnToLastPage(true));
    finishTurn();
    // The page stored for back is p1, which suits the lying device; its link is followed because
    // the device is upright now.
    EXPECT_EQ(shownId(), "v1");
}

// Not a test of the fixture class, because the resources folder has to be in place before the
// turner is opened and must outlast it.
TEST(CornerCurlSound, EachAnimatedTurnPlaysTheSoundAndAMissingSoundLeavesTurnsSilent) {
    const std::string savedRoot = base::Files::resources();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "with the sound" : "without the sound");
        testsupport::TempDir resources;
        const std::string bundle = resources.sub(KXCurverFlipController::kResourceBundle);
        std::filesystem::create_directories(bundle);
        const std::string sound = bundle + "/flip.mp3";
        media::FakeAudio::install();
        if (present) {
            std::ofstream(sound) << "stand-in";
            // The fake audio is told the duration; the text in the file is no sound it could
            // measure.
            media::FakeAudio::setDuration(sound, 0.3);
        }
        base::Files::setResourcesRoot(resources.path());
        {
            // The fixture is abstract until TestBody is defined, so an empty one lets it be made
            // by hand. The test framework does not look after this object, which is why TearDown()
            // is called at the end of the block.
            struct Run : CornerCurl {
                void TestBody() override {}
            } t;
            t.open();
            EXPECT_EQ(t.turner->audioPlayer != nullptr, present);
            t.turner->nextPage();
            t.finishTurn();
            t.turner->prePage();
            t.finishTurn();
            ASSERT_TRUE(t.turner->gotoPage(3, false));
            t.finishTurn();
            EXPECT_EQ(t.shownId(), "p3");
            const auto ops = media::FakeAudio::ops(sound);
            // Next and previous are animated and play once each, which makes 2; the unanimated
            // go-to plays nothing. Without the file there is no player, and the turns must still
            // work.
            EXPECT_EQ(std::count(ops.begin(), ops.end(), "play"), present ? 2 : 0);
            t.TearDown();
        }
        // Put back after the inner block has destroyed the turner, so no player outlives the fake
        // audio it came from.
        base::Files::setResourcesRoot(savedRoot);
        media::FakeAudio::uninstall();
    }
}

TEST_F(CornerCurl, ABookWithoutPagesShowsNothing) {
    BookSpec spec;
    spec.sections = {{}};
    spec.pages.push_back(slidertest::pageSpec("launch"));
    open(spec);
    // The launch page goes after the start delay as usual, and with no first page to take its
    // place none is shown; the panel is not refreshed with a count of 0.
    EXPECT_EQ(shownId(), "");
    EXPECT_TRUE(panel->refreshes.empty());
}

TEST_F(CornerCurl, RotatingGoesToAUsableTwinAndLeavesTheFramesAloneWithoutOne) {
    struct Case {
        const char* link;
        gfx::Rect frame;
        const char* shown;
    };
    // "v0" is a portrait page of section 1; "absent" is not in the pack.
    const Case cases[] = {
        {"v0", gfx::Rect{0, 0, kH, kW}, "v0"},
        {"absent", gfx::Rect{0, 0, kW, kH}, "p0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        BookSpec spec = curlBook();
        spec.bookType = "interact_book_hor_ver";
        spec.sections[1].push_back("v0");
        PageSpec twin = slidertest::pageSpec("v0");
        twin.vertical = true;
        twin.width = kH;
        twin.height = kW;
        spec.pages.push_back(twin);
        spec.pages[0].link = c.link;
        open(spec);
        turner->changeToOrientation(1);
        // Hidden at once, in both cases, and not just when a turn follows.
        EXPECT_TRUE(turner->navView->isHidden());
        finishTurn();
        EXPECT_EQ(flipViewController->view()->frame(), c.frame);
        EXPECT_EQ(shownId(), c.shown);
        TearDown();
    }
}

TEST(CornerCurlStyle, OnlyTheExactCornerCurlTextMakesTheCornerCurlTurner) {
    const std::pair<const char*, bool> cases[] = {
        {"FLIP_CURVERFLIP", true}, {"flip_curverflip", false}, {"FLIP_CURVERFLIP ", false}, {"CURL", false},
        {"FLIP_SLIDE", false},
    };
    for (const auto& [strategy, corner] : cases) {
        SCOPED_TRACE(strategy);
        auto vc = base::make<KXFlipBaseViewController>();
        auto turner = vc->initStrategy(strategy);
        // Any text gives some turner and not null, so a caller can go on with it; case and
        // trailing spaces decide whether it is this one.
        ASSERT_TRUE(turner);
        EXPECT_EQ(dynamic_cast<KXCurverFlipController*>(turner.get()) != nullptr, corner);
    }
}

TEST_F(CornerCurl, CloseWithinTheDelayOrDuringTheCurlRunsNothingAfterIt) {
    open();
    turner->nextPage();
    turner->close();
    // Jobs in the run loop are counted by their owner; after close() none may be left under this
    // turner.
    EXPECT_EQ(base::RunLoop::main().pendingCount(turner.get()), 0u);
    finishTurn();
    // The curl never started, so the panel was not disabled, while the page shown was cleaned by
    // the close itself.
    EXPECT_EQ(panel->disables, 0);
    EXPECT_FALSE(shownHasObjects());

    // A curl under way when the book closes neither begins nor enables.
    TearDown();
    // Opening again makes a new panel, so its counts start from 0 for the second half.
    open();
    turner->nextPage();
    run(KXCurverFlipController::kTurnDelay + 0.1);
    ASSERT_TRUE(turner->isBusy);
    turner->close();
    finishTurn();
    // The panel was disabled when this curl started; the end that would enable it and begin the
    // page's view must not run after the close.
    EXPECT_EQ(panel->enables, 0);
    EXPECT_FALSE(turner->pageController->isBeginView);
}

TEST_F(CornerCurl, NextThenReleaseWithinTheDelayRunsNothing) {
    open();
    base::Weak<KXCurverFlipController> weak = turner;
    turner->nextPage();
    // The window's view tree also holds the view, so it is taken out before the references are
    // dropped.
    flipViewController->view()->removeFromSuperview();
    flipViewController.reset();
    turner.reset();
    base::RunLoop::main().runUntilIdle();
    // No close() was called here: the job waiting for the turn delay must not keep the turner
    // alive.
    EXPECT_TRUE(weak.expired());
    // Runs past the time of the turn that was asked for; the panel is still held by the fixture
    // and would have recorded it.
    finishTurn();
    EXPECT_EQ(panel->disables, 0);
}

} // namespace
