// The page-curl turner: the launch and the first page, the curl gesture
// (the neighbour made, loaded and begun as soon as the curl starts, a
// completed curl ending the old page, a cancelled one bringing it and its
// index back), the section ends and touches on buttons, the go-to by
// program, the commands, a rotation onto a twin page, the close, and the
// event log.
#include "PicturingRenderer.h"
#include "SliderFixture.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCurlFlipController.h"
#include "flip/KXFlipBaseViewController.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Layer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace page_curl_test {

namespace {

using slidertest::BookSpec;
using slidertest::kH;
using slidertest::kW;
using Direction = ui::PageViewControllerNavigationDirection;

// A panel that also counts how often a turn locked and unlocked it.
class CountingPanel : public slidertest::RecordingPanel {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CountingPanel() = default;

public:
    int enables = 0;
    int disables = 0;
    void enable() override { ++enables; }
    void disable() override { ++disables; }
};

std::string idOf(const base::Strong<KXPageController>& page) {
    return page && page->currentPageEntity ? page->currentPageEntity->entityid : std::string();
}

bool cleaned(const base::Strong<KXPageController>& page) { return page->objects.empty() && !page->isBeginView; }

bool running(const base::Strong<KXPageController>& page) { return !page->objects.empty() && page->isBeginView; }

// A book opened in a page-curl turner made by the style choice, with its
// flip view controller of kW x kH and a counting panel.
struct CurlHarness : slidertest::TurnerInWindow {
    explicit CurlHarness(const BookSpec& spec = slidertest::oneSectionBook({"p0", "p1", "p2", "p3", "p4"}))
        : TurnerInWindow(spec, KXFlipBaseViewController::kStrategyCurl),
          turner(std::dynamic_pointer_cast<KXCurlFlipController>(madeTurner)) {
        EXPECT_TRUE(turner);
        panel = base::make<CountingPanel>();
        if (turner) turner->setControlPanelViewController(panel);
    }
    ~CurlHarness() { base::setEventLogSink({}); }
    // Lets go of the harness's holds on the turner (the flip view
    // controller keeps its own).
    void releaseTurner() {
        turner.reset();
        madeTurner.reset();
    }

    base::Strong<KXPageController> current() const { return turner->curPageController; }
    // The page controller whose view the page view controller shows.
    std::string shownByCurl() const {
        const auto& shown = turner->curlPageViewController->viewControllers();
        if (shown.size() != 1) return "(" + std::to_string(shown.size()) + " shown)";
        for (const auto& page : {turner->curPageController, turner->beforePageController, turner->afterPageController})
            if (page && page->pageViewController == shown.front()) return idOf(page);
        return "(unknown)";
    }
    // The reader starts a curl; YES when it started.
    bool startCurl(Direction direction) { return turner->curlPageViewController->beginInteractive(direction); }
    // The reader lets go: the curl completes or springs back, and its end
    // arrives after the turn's time.
    void endCurl(bool completed) {
        turner->curlPageViewController->finishInteractive(completed);
        run(ui::PageViewController::kTurnDuration + 0.01);
    }
    // Until a go-to's curl has ended: the turner is turning until then.
    void finishCurl() { run(ui::PageViewController::kTurnDuration + 0.01); }

    base::Strong<KXCurlFlipController> turner;
    base::Strong<CountingPanel> panel;
};

TEST(PageCurl, TheLaunchPageShowsUntilTheStartDelayThenTheFirstPage) {
    CurlHarness h;
    h.openToLaunch();
    auto first = h.current();
    EXPECT_EQ(idOf(first), "launch");
    EXPECT_TRUE(first->isBeginView);
    EXPECT_TRUE(h.panel->view()->isHidden());
    EXPECT_FALSE(first->pageViewController->view()->userInteractionEnabled());
    EXPECT_TRUE(h.turner->getNavView()->isHidden());
    EXPECT_TRUE(h.panel->refreshes.empty());

    h.run(h.book->startDelay + 0.01);
    // The same page controller now shows the first page, begun, with
    // touches back on; the launch page's objects are gone.
    ASSERT_EQ(h.current(), first);
    EXPECT_EQ(idOf(first), "p0");
    EXPECT_TRUE(first->isBeginView);
    ASSERT_EQ(first->objects.size(), 1u);
    EXPECT_EQ(first->objects.front()->entity->entityid, "p0-obj");
    EXPECT_TRUE(first->pageViewController->view()->userInteractionEnabled());
    EXPECT_FALSE(h.panel->view()->isHidden());
    EXPECT_EQ(h.shownByCurl(), "p0");
    EXPECT_EQ(h.turner->currentPageid, "p0");
    ASSERT_EQ(h.panel->refreshes.size(), 1u);
    EXPECT_EQ(h.panel->refreshes[0].index, 0);
    EXPECT_EQ(h.panel->refreshes[0].count, 5);
    EXPECT_TRUE(h.panel->refreshes[0].enableNav);
    auto nav = h.turner->getNavView();
    EXPECT_FALSE(nav->isHidden());
    EXPECT_EQ(nav->snapshots.size(), 5u);
    ASSERT_EQ(nav->allPageIdArr.size(), 5u);
    EXPECT_EQ(nav->allPageIdArr[2].front(), "p2");
    EXPECT_EQ(nav->allSectionPageId.size(), 1u);
    // The behaviour controller acts on the page shown, for this turner.
    EXPECT_EQ(h.turner->behaviorController->getPageController(), first);
    EXPECT_EQ(first->behaviorController.lock(), h.turner->behaviorController);
    EXPECT_EQ(h.turner->behaviorController->getFlipController(), std::static_pointer_cast<KXPageTurner>(h.turner));
}

TEST(PageCurl, ABookWithoutPagesStaysOnNothing) {
    CurlHarness h(slidertest::oneSectionBook({}));
    h.open();
    EXPECT_EQ(idOf(h.current()), "");
    EXPECT_TRUE(h.panel->refreshes.empty());
    EXPECT_FALSE(h.turner->gotoPage(0, true));
}

TEST(PageCurl, StartingACurlBeginsTheNeighbourAtOnceAndTheEndDecidesWhichPageStays) {
    struct Case {
        const char* name;
        int from;
        Direction direction;
        bool completed;
        int indexWhileCurling;
        int indexAfter;
        const char* shownAfter;
    };
    const Case cases[] = {
        {"forward completed", 2, Direction::Forward, true, 3, 3, "p3"},
        {"forward cancelled", 2, Direction::Forward, false, 3, 2, "p2"},
        {"backward completed", 2, Direction::Reverse, true, 1, 1, "p1"},
        {"backward cancelled", 2, Direction::Reverse, false, 1, 2, "p2"},
    };
    // The page the curls start from forbids navigation, its neighbours
    // allow it: the panel follows the page each refresh is for.
    auto spec = slidertest::oneSectionBook({"p0", "p1", "p2", "p3", "p4"});
    spec.pages[2].navigation = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurlHarness h(spec);
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(c.from, false));
        h.finishCurl();
        auto old = h.current();
        ASSERT_EQ(idOf(old), "p" + std::to_string(c.from));
        h.panel->refreshes.clear();

        ASSERT_TRUE(h.startCurl(c.direction));
        // Before the reader completes anything, the neighbour is current,
        // loaded and begun, and the index has moved.
        auto made = h.current();
        ASSERT_NE(made, old);
        EXPECT_EQ(h.turner->currentPageIndex, c.indexWhileCurling);
        EXPECT_EQ(idOf(made), "p" + std::to_string(c.indexWhileCurling));
        EXPECT_TRUE(running(made));
        EXPECT_TRUE(running(old));
        const bool forward = c.direction == Direction::Forward;
        EXPECT_EQ(h.turner->beforePageController, forward ? old : made);
        EXPECT_EQ(h.turner->afterPageController, forward ? made : old);
        EXPECT_EQ(h.turner->behaviorController->getPageController(), made);
        ASSERT_EQ(h.panel->refreshes.size(), 1u);
        EXPECT_EQ(h.panel->refreshes.back().index, c.indexWhileCurling);
        EXPECT_TRUE(h.panel->refreshes.back().enableNav);

        h.endCurl(c.completed);
        EXPECT_EQ(h.turner->currentPageIndex, c.indexAfter);
        EXPECT_EQ(h.turner->currentPageid, c.shownAfter);
        EXPECT_EQ(idOf(h.current()), c.shownAfter);
        EXPECT_EQ(h.shownByCurl(), c.shownAfter);
        EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current());
        if (c.completed) {
            EXPECT_EQ(h.current(), made);
            EXPECT_TRUE(cleaned(old));
            EXPECT_FALSE(made->objects.empty());
            EXPECT_EQ(h.panel->refreshes.size(), 1u);
        } else {
            // The old page comes back as it was (never ended, so not begun
            // again), the new one is ended, and the panel shows the old
            // page's position again.
            EXPECT_EQ(h.current(), old);
            EXPECT_TRUE(cleaned(made));
            EXPECT_FALSE(old->objects.empty());
            ASSERT_EQ(h.panel->refreshes.size(), 2u);
            EXPECT_EQ(h.panel->refreshes.back().index, c.from);
            EXPECT_EQ(h.panel->refreshes.back().count, 5);
            EXPECT_FALSE(h.panel->refreshes.back().enableNav);
        }
        // The once-only start guards of both pages were reset at the end.
        EXPECT_FALSE(h.turner->beforePageController->isBeginView);
        EXPECT_FALSE(h.turner->afterPageController->isBeginView);
    }
}

TEST(PageCurl, FingersCurlPagesUnlessTheyBeginOnAButton) {
    CurlHarness h;
    h.open();
    auto drag = [&](float fromX, float toX) {
        ui::Touches::drag(gfx::Point{fromX, 380}, gfx::Point{toX, 380}, 0.2, 12);
        h.run(1.0);
    };
    // Right to left past half the page: forward; back again: backward.
    drag(700, 80);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(h.shownByCurl(), "p1");
    drag(700, 80);
    EXPECT_EQ(h.shownByCurl(), "p2");
    drag(80, 700);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(h.shownByCurl(), "p1");
    EXPECT_FALSE(h.current()->objects.empty());
    // A short, slow drag springs back: the index and page return.
    ui::Touches::drag(gfx::Point{700, 380}, gfx::Point{600, 380}, 2.0, 12);
    h.run(1.0);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(idOf(h.current()), "p1");
    EXPECT_EQ(h.shownByCurl(), "p1");
    // A drag that begins on a button of the page turns nothing.
    auto button = ui::Button::create(gfx::Rect{650, 330, 100, 100});
    h.current()->pageViewController->view()->addSubview(button);
    auto shown = h.current();
    drag(700, 80);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(h.current(), shown);
    EXPECT_FALSE(h.turner->isButtonSwipe);
    // The next drag elsewhere turns again.
    drag(500, 20);
    EXPECT_EQ(h.turner->currentPageIndex, 2);
}

TEST(PageCurl, NoCurlStartsPastTheSectionEnds) {
    struct Case {
        int from;
        Direction direction;
    };
    const Case cases[] = {{0, Direction::Reverse}, {4, Direction::Forward}};
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        CurlHarness h;
        h.open();
        if (c.from != 0) {
            ASSERT_TRUE(h.turner->gotoPage(c.from, false));
        }
        auto shown = h.current();
        const auto refreshes = h.panel->refreshes.size();
        EXPECT_FALSE(h.startCurl(c.direction));
        EXPECT_EQ(h.current(), shown);
        EXPECT_EQ(h.turner->currentPageIndex, c.from);
        EXPECT_TRUE(running(shown));
        EXPECT_EQ(h.panel->refreshes.size(), refreshes);
        EXPECT_FALSE(h.turner->curlPageViewController->isTurning());
    }
}

TEST(PageCurl, ATouchBeginningOnAButtonStartsNoCurlOnce) {
    CurlHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(2, false));
    h.finishCurl();
    auto shown = h.current();
    auto recognizer = h.turner->swipeRecognizer();
    ASSERT_TRUE(recognizer);
    EXPECT_EQ(recognizer->view(), h.turner->curlPageViewController->view().get());
    EXPECT_EQ(recognizer->delegate(), std::static_pointer_cast<ui::GestureRecognizerDelegate>(h.turner));

    auto button = ui::Button::create(gfx::Rect{0, 0, 50, 50});
    auto plain = ui::View::create(gfx::Rect{0, 0, 50, 50});
    ui::Touch onButton;
    onButton.view_ = button;
    ui::Touch onPage;
    onPage.view_ = plain;

    EXPECT_FALSE(h.turner->gestureRecognizerShouldReceiveTouch(recognizer.get(), &onButton));
    EXPECT_TRUE(h.turner->isButtonSwipe);
    // The curl that the touch would start is refused in both directions...
    EXPECT_FALSE(h.startCurl(Direction::Forward));
    EXPECT_FALSE(h.turner->isButtonSwipe);
    EXPECT_EQ(h.current(), shown);
    EXPECT_EQ(h.turner->currentPageIndex, 2);
    EXPECT_FALSE(h.turner->gestureRecognizerShouldReceiveTouch(recognizer.get(), &onButton));
    EXPECT_FALSE(h.startCurl(Direction::Reverse));
    EXPECT_EQ(h.turner->currentPageIndex, 2);
    // ...once: the mark is gone, and a touch elsewhere clears it anyway.
    EXPECT_FALSE(h.turner->gestureRecognizerShouldReceiveTouch(recognizer.get(), &onButton));
    EXPECT_TRUE(h.turner->gestureRecognizerShouldReceiveTouch(recognizer.get(), &onPage));
    EXPECT_FALSE(h.turner->isButtonSwipe);
    EXPECT_TRUE(h.startCurl(Direction::Forward));
    EXPECT_EQ(h.turner->currentPageIndex, 3);
    h.endCurl(true);
}

TEST(PageCurl, APageShownAWhileIsPicturedAndTheNextCurlLiftsThatPicture) {
    // With the renderer behind the views: a page shown a while, no curl
    // under way, is pictured (the page view controller's view); the next
    // curl's first frame takes that picture for the page it lifts. A page
    // changed since is drawn again; a go-to within the delay moves the
    // picture to a while after its own curl.
    fliptest::PicturingRenderer picturing;
    const auto& renderer = picturing.renderer;
    const auto& asked = picturing.asked;
    using Case = fliptest::PicturedTurn;
    for (const Case& c : {Case{"forward", 1, false, 0}, Case{"back", 0, false, 0},
                          Case{"forward, page changed since", 1, true, 1}}) {
        SCOPED_TRACE(c.name);
        CurlHarness h;
        h.open();
        if (c.to == 0) {
            ASSERT_TRUE(h.turner->gotoPage(2, true));
            h.run(ui::PageViewController::kTurnDuration + 0.01);
        }
        asked->clear();
        h.run(KXCurlFlipController::kPagePictureDelay - 0.02);
        EXPECT_TRUE(asked->empty()) << "not before the delay";
        h.run(ui::PageViewController::kTurnDuration + 0.04);
        auto curlView = h.turner->curlPageViewController->view();
        EXPECT_EQ(*asked, (std::vector<const layer::Layer*>{curlView->layer().get()}));
        if (c.changed) h.current()->pageViewController->view()->setBackgroundColor(gfx::Color::blue());
        // The screen's next frame.
        layer::Compositor::shared().commit();
        ASSERT_TRUE(h.turner->gotoPage(c.to, true));
        ASSERT_TRUE(curlView->layer()->transitionAt(base::RunLoop::main().now() + 0.01));
        const std::size_t fromBefore = renderer->fromPicturesDrawn();
        renderer->renderAt(*h.window->layer(), base::RunLoop::main().now() + 0.01);
        EXPECT_EQ(renderer->fromPicturesDrawn() - fromBefore, c.fromDrawn);

        // Nothing is pictured while the curl runs, nor for the go-to's
        // superseded picture.
        asked->clear();
        h.run(ui::PageViewController::kTurnDuration + KXCurlFlipController::kPagePictureDelay - 0.02);
        EXPECT_TRUE(asked->empty());
        h.run(0.04);
        EXPECT_EQ(asked->size(), 1u);
    }
}

TEST(PageCurl, AGoToByProgramCurlsToANewPageControllerInTheDirectionOfTheIndex) {
    struct Case {
        int from;
        int to;
        bool animate;
        bool reverse;
    };
    const Case cases[] = {
        {1, 3, true, false},
        {1, 3, false, false},
        {3, 1, true, true},
        {3, 1, false, true},
        // The page shown again curls too, backward.
        {2, 2, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " animate " + std::to_string(c.animate));
        CurlHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(c.from, false));
        h.finishCurl();
        auto old = h.current();
        ASSERT_TRUE(h.turner->gotoPage(c.to, c.animate));
        auto made = h.current();
        ASSERT_NE(made, old);
        EXPECT_EQ(h.turner->currentPageIndex, c.to);
        EXPECT_EQ(idOf(made), "p" + std::to_string(c.to));
        EXPECT_TRUE(running(made));
        EXPECT_EQ(h.turner->beforePageController, c.reverse ? made : old);
        EXPECT_EQ(h.turner->afterPageController, c.reverse ? old : made);
        EXPECT_EQ(h.shownByCurl(), idOf(made));
        // The page left is not ended by the turner.
        EXPECT_TRUE(running(old));
        EXPECT_FALSE(h.turner->isScrollCurl);
    }
}

// The turn is on until its own curl has ended: neither the end of an
// earlier curl nor a curl refused meanwhile ends it, so a key pressed in it
// waits for it and then turns once.
TEST(PageCurl, ATurnLastsUntilItsOwnCurlHasEnded) {
    struct Case {
        const char* name;
        std::function<void(CurlHarness&)> turn;
        int index;   // the page index the turn goes to
    };
    const Case cases[] = {
        {"a go-to without animation taken in a key's curl, past that curl's end",
         [](CurlHarness& h) {
             h.turner->pressPageKey(KXPageTurner::PageKey::Next);
             h.run(0.1);
             ASSERT_TRUE(h.turner->gotoPage(3, false));
             h.run(ui::PageViewController::kTurnDuration - 0.05);
         },
         3},
        {"a second curl gesture refused while the first one ends",
         [](CurlHarness& h) {
             ASSERT_TRUE(h.startCurl(Direction::Forward));
             h.turner->curlPageViewController->finishInteractive(true);
             EXPECT_FALSE(h.startCurl(Direction::Forward));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurlHarness h;
        h.open();
        c.turn(h);
        EXPECT_TRUE(h.turner->isTurning());
        h.turner->pressPageKey(KXPageTurner::PageKey::Next);
        EXPECT_TRUE(h.turner->waitingPageKey());
        EXPECT_EQ(h.turner->currentPageIndex, c.index);
        h.run(2);
        EXPECT_EQ(h.turner->currentPageIndex, c.index + 1);
        EXPECT_EQ(idOf(h.current()), "p" + std::to_string(c.index + 1));
        EXPECT_EQ(h.shownByCurl(), "p" + std::to_string(c.index + 1));
        EXPECT_FALSE(h.turner->isTurning());
    }
}

TEST(PageCurl, TheFirstGoToAfterTheLaunchCurlsToANewPageInsteadOfReloadingTheShownOne) {
    CurlHarness h;
    EXPECT_TRUE(h.turner->isScrollCurl);
    h.open();
    auto first = h.current();
    ASSERT_TRUE(h.turner->gotoPage(3, true));
    EXPECT_NE(h.current(), first);
    EXPECT_EQ(idOf(first), "p0");
    ASSERT_EQ(first->objects.size(), 1u);
    ASSERT_EQ(h.current()->objects.size(), 1u);
    EXPECT_EQ(h.current()->objects.front()->entity->entityid, "p3-obj");
}

TEST(PageCurl, TheNextGoToByProgramDropsThePageLeftBeforeIt) {
    CurlHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(1, true));
    base::Weak<KXPageController> firstLeft = h.turner->beforePageController;
    ASSERT_EQ(idOf(firstLeft.lock()), "p0");
    auto second = h.current();
    h.finishCurl();
    ASSERT_TRUE(h.turner->gotoPage(2, true));
    EXPECT_TRUE(firstLeft.expired());
    EXPECT_EQ(h.turner->beforePageController, second);
}

TEST(PageCurl, GoToRequestsOutsideTheSectionOrWhileBusyAreRefused) {
    CurlHarness h;
    h.open();
    auto shown = h.current();
    EXPECT_FALSE(h.turner->gotoPage(5, true));
    EXPECT_FALSE(h.turner->gotoPage(-1, true));
    EXPECT_FALSE(h.turner->confireGotoPageAnimate(9, true));
    EXPECT_FALSE(h.turner->gotoPageWithPageID("", true));
    EXPECT_FALSE(h.turner->gotoPageWithPageID("nowhere", true));
    EXPECT_EQ(h.current(), shown);
    EXPECT_EQ(h.turner->currentPageIndex, 0);

    h.turner->setIsBusy(true);
    EXPECT_FALSE(h.turner->gotoPage(2, true));
    EXPECT_EQ(h.turner->currentPageIndex, 0);
    EXPECT_EQ(h.current(), shown);
    // A curl gesture asks for its page as an animated go-to: while busy no
    // curl starts, and the page shown stays current.
    EXPECT_FALSE(h.startCurl(Direction::Forward));
    EXPECT_EQ(h.current(), shown);
    EXPECT_EQ(h.turner->behaviorController->getPageController(), shown);
    EXPECT_EQ(h.turner->currentPageIndex, 0);
    EXPECT_FALSE(h.turner->isScrollCurl);
    EXPECT_FALSE(h.turner->afterPageController);
    // A go-to without animation is never held back by a turn under way;
    // it curls too, and is turning until its curl has ended.
    EXPECT_TRUE(h.turner->gotoPage(2, false));
    EXPECT_EQ(idOf(h.current()), "p2");
    EXPECT_TRUE(h.turner->isBusy);
    EXPECT_FALSE(h.turner->gotoPageWithPageID("p4", true));
    h.finishCurl();
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_TRUE(h.turner->gotoPageWithPageID("p4", true));
    EXPECT_EQ(idOf(h.current()), "p4");
}

TEST(PageCurl, WhileBusyAGoToIntoAnotherSectionAnswersNoAndKeepsTheSection) {
    BookSpec spec = slidertest::oneSectionBook({"p0", "p1", "p2"});
    spec.sections.push_back({"q0", "q1"});
    spec.pages.push_back(slidertest::pageSpec("q0"));
    spec.pages.push_back(slidertest::pageSpec("q1"));
    CurlHarness h(spec);
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(1, false));
    auto shown = h.current();
    h.turner->setIsBusy(true);
    EXPECT_FALSE(h.turner->gotoPageWithPageID("q1", true));
    EXPECT_EQ(h.turner->currentSectionIndex, 0);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(h.turner->sectionPages, (std::vector<std::string>{"p0", "p1", "p2"}));
    EXPECT_EQ(h.current(), shown);
    h.turner->setIsBusy(false);
    EXPECT_TRUE(h.turner->gotoPageWithPageID("q1", true));
    EXPECT_EQ(h.turner->currentSectionIndex, 1);
    EXPECT_EQ(idOf(h.current()), "q1");
}

TEST(PageCurl, NextPreviousAndHomeCurlWithinTheSection) {
    CurlHarness h;
    h.book->homepageid = "p3";
    h.open();
    struct Step {
        const char* command;
        int index;
    };
    const Step steps[] = {{"previous", 0}, {"next", 1}, {"next", 2}, {"home", 3}, {"next", 4},
                          {"next", 4},     {"previous", 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        const std::string command = s.command;
        if (command == "next")
            h.turner->nextPage();
        else if (command == "previous")
            h.turner->prePage();
        else
            h.turner->homePage();
        h.finishCurl();
        EXPECT_EQ(h.turner->currentPageIndex, s.index);
        EXPECT_EQ(idOf(h.current()), "p" + std::to_string(s.index));
        EXPECT_EQ(h.shownByCurl(), "p" + std::to_string(s.index));
    }
}

TEST(PageCurl, ReturnToTheLastPageFollowsTheOrientationTypeOfThePageShownBefore) {
    struct Case {
        bool shownVertical;
        bool lastVertical;
        const char* target;
    };
    const Case cases[] = {{false, false, "p1"}, {true, true, "p1"}, {false, true, "p3"}, {true, false, "p3"}};
    for (const auto& c : cases) {
        CurlHarness h;
        h.open();
        auto shown = h.current();
        shown->setLastPageID("p1");
        shown->setLastPageLinkID("p3");
        shown->lastPageIsVertical = c.lastVertical;
        shown->currentPageEntity->isVerticalPageType = c.shownVertical;
        // The turner's own field may be stale; the page shown decides.
        h.turner->isVerticalPageType = !c.shownVertical;
        SCOPED_TRACE(std::string("expects ") + c.target);
        EXPECT_TRUE(h.turner->returnToLastPage(false));
        EXPECT_EQ(idOf(h.current()), c.target);
    }

    // A cancelled curl towards an upright page leaves the landscape page
    // shown: going back still goes by the landscape type.
    {
        auto spec = slidertest::oneSectionBook({"p0", "p1", "p2", "p3", "p4"});
        spec.pages[3].vertical = true;
        CurlHarness h(spec);
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(2, false));
        h.finishCurl();
        ASSERT_TRUE(h.startCurl(Direction::Forward));
        h.endCurl(false);
        auto shown = h.current();
        ASSERT_EQ(idOf(shown), "p2");
        shown->setLastPageID("p1");
        shown->setLastPageLinkID("p4");
        shown->lastPageIsVertical = false;
        EXPECT_TRUE(h.turner->returnToLastPage(false));
        EXPECT_EQ(idOf(h.current()), "p1");
    }
    // A page controller that remembers no page goes nowhere.
    CurlHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(2, true));
    h.finishCurl();
    EXPECT_FALSE(h.turner->returnToLastPage(true));
    EXPECT_EQ(h.turner->currentPageIndex, 2);
}

TEST(PageCurl, TheTurnHooksLockThePanelAndMarkTheTurnerBusy) {
    CurlHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(1, true));
    auto shown = h.current();
    h.turner->animationBegin();
    EXPECT_EQ(h.panel->disables, 1);
    EXPECT_TRUE(h.turner->isBusy);
    EXPECT_FALSE(h.turner->gotoPage(3, true));
    h.turner->flipEnd();
    EXPECT_EQ(h.panel->enables, 1);
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.current(), shown);
    EXPECT_TRUE(running(shown));
    EXPECT_TRUE(h.turner->gotoPage(3, true));
}

TEST(PageCurl, ThePageRectIsTheShownPagesFrame) {
    CurlHarness h;
    h.open();
    EXPECT_EQ(h.turner->getPageRect(), (gfx::Rect{0, 0, kW, kH}));
    h.current()->pageViewController->view()->setFrame(gfx::Rect{0, 0, 300, 200});
    EXPECT_EQ(h.turner->getPageRect(), (gfx::Rect{0, 0, 300, 200}));
    h.turner->curPageController.reset();
    EXPECT_EQ(h.turner->getPageRect(), gfx::Rect{});
}

TEST(PageCurl, TurningTheDeviceShowsAUsableTwinOfTheOtherOrientation) {
    struct Case {
        std::string from;
        int orientation;
        bool follows;
    };
    const std::vector<Case> cases = {
        {"h0", 1, true},  {"h0", 2, true},  {"h0", 3, false}, {"h0", 4, false},
        {"hm", 1, false},  // the twin is missing from the pack
        {"he", 1, false},  // no twin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " " + std::to_string(c.orientation));
        auto spec = slidertest::oneSectionBook({"h0", "v0", "hm", "he"});
        spec.bookType = "interact_book_hor_ver";
        spec.pages[0].link = "v0";
        spec.pages[1].vertical = true;
        spec.pages[1].width = kH;
        spec.pages[1].height = kW;
        spec.pages[2].link = "ghost";
        CurlHarness h(spec);
        h.open();
        if (c.from != "h0") {
            ASSERT_TRUE(h.turner->gotoPageWithPageID(c.from, false));
        }
        auto before = h.current();
        EXPECT_EQ(h.turner->checkOrientation(c.orientation), c.from != "he");
        EXPECT_FALSE(h.turner->isVerticalPageType);
        h.turner->changeToOrientation(c.orientation);
        EXPECT_TRUE(h.turner->getNavView()->isHidden());
        if (c.follows) {
            EXPECT_EQ(idOf(h.current()), "v0");
            EXPECT_EQ(h.flipViewController->view()->frame(), (gfx::Rect{0, 0, kH, kW}));
            EXPECT_EQ(h.turner->getPageRect().size.width, kH);
            EXPECT_EQ(h.turner->curlPageViewController->view()->frame(), (gfx::Rect{0, 0, kH, kW}));
            EXPECT_TRUE(running(h.current()));
            EXPECT_TRUE(h.turner->checkOrientation(c.orientation));
            EXPECT_TRUE(h.turner->isVerticalPageType);
        } else {
            EXPECT_EQ(h.current(), before);
            EXPECT_EQ(idOf(h.current()), c.from);
            EXPECT_EQ(h.flipViewController->view()->frame(), (gfx::Rect{0, 0, kW, kH}));
        }
    }
}

TEST(PageCurl, AutoPlayGoesToThePageShown) {
    CurlHarness h;
    h.open();
    h.turner->setAutoPlay(true);
    EXPECT_TRUE(h.current()->isAutoPlay);
    h.turner->setAutoPlay(false);
    EXPECT_FALSE(h.current()->isAutoPlay);
}

TEST(PageCurl, TheBooksNavigationTypeChoosesTheNavigationView) {
    struct Case {
        std::string navType;
        std::string bookType;
        bool flow;
        bool vertical;
    };
    const Case cases[] = {
        {"threed_navigation_view", "interact_book_hor", true, false},
        {"threed_navigation_view", "interact_book_ver", true, true},
        {"indesign_slider_view", "interact_book_ver", false, true},
        {"", "interact_book_hor", false, false},
        {"THREED_NAVIGATION_VIEW", "interact_book_hor", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.navType + "\" " + c.bookType);
        auto spec = slidertest::oneSectionBook({"p0", "p1"});
        spec.navType = c.navType;
        spec.bookType = c.bookType;
        CurlHarness h(spec);
        h.openToLaunch();
        auto nav = h.turner->getNavView();
        ASSERT_NO_FATAL_FAILURE(slidertest::expectNavViewMadeFor(
            nav, std::static_pointer_cast<KXPageTurner>(h.turner), h.folder, c.flow, c.vertical));
        // Above the pages, in the page area.
        const auto& views = h.flipViewController->view()->subviews();
        ASSERT_EQ(views.size(), 2u);
        EXPECT_EQ(views[0], h.turner->curlPageViewController->view());
        EXPECT_EQ(views[1], nav);
        h.run(h.book->startDelay + 0.01);
        EXPECT_FALSE(nav->isHidden());
        // The navigation button pops the view up, and again down.
        h.turner->onNav();
        h.run(1);
        EXPECT_TRUE(nav->isPoped);
        h.turner->onNav();
        h.run(1);
        EXPECT_FALSE(nav->isPoped);
    }
}

TEST(PageCurl, ClosingBeforeTheFirstPageRunsNothingLater) {
    {
        CurlHarness h;
        h.openToLaunch();
        auto launch = h.current();
        h.turner->close();
        EXPECT_TRUE(cleaned(launch));
        h.run(h.book->startDelay + 1);
        EXPECT_TRUE(h.panel->refreshes.empty());
        EXPECT_EQ(h.turner->currentPageid, "");
        EXPECT_TRUE(cleaned(launch));
    }
    {
        // Released while the launch page shows: the pending first page never
        // arrives, and the pages are ended.
        CurlHarness h;
        h.openToLaunch();
        base::Weak<KXPageController> launch = h.current();
        base::Weak<KXCurlFlipController> gone = h.turner;
        h.releaseTurner();
        h.flipViewController->initStrategy(KXFlipBaseViewController::kStrategyCurl);
        base::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(launch.expired());
        h.run(h.book->startDelay + 1);
        EXPECT_TRUE(h.panel->refreshes.empty());
    }
}

TEST(PageCurl, ATurnerReleasedDuringACurlRunsNothingAfterwards) {
    // The reader lets go of a curl that springs back; the turner is
    // released before the curl's end arrives: the end reaches nobody, and
    // the pages of the curl are ended with the turner.
    CurlHarness h;
    h.open();
    ASSERT_TRUE(h.startCurl(Direction::Forward));
    base::Weak<KXPageController> made = h.current();
    base::Weak<KXPageController> left = h.turner->beforePageController;
    ASSERT_TRUE(made.lock() && left.lock());
    h.turner->curlPageViewController->finishInteractive(false);
    base::Weak<KXCurlFlipController> gone = h.turner;
    h.turner->close();
    h.releaseTurner();
    h.flipViewController->initStrategy(KXFlipBaseViewController::kStrategyCurl);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(gone.expired());
    const auto refreshes = h.panel->refreshes.size();
    const int enables = h.panel->enables;
    h.run(ui::PageViewController::kTurnDuration + 1);
    EXPECT_TRUE(made.expired());
    EXPECT_TRUE(left.expired());
    EXPECT_EQ(h.panel->refreshes.size(), refreshes);
    EXPECT_EQ(h.panel->enables, enables);
}

TEST(PageCurl, TurnerRequestsAndPageChangesAreLogged) {
    CurlHarness h;
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind("turner ", 0) == 0 || text.rfind("page ", 0) == 0) log.push_back(text);
    });
    h.open();
    h.turner->nextPage();
    h.finishCurl();
    ASSERT_TRUE(h.startCurl(Direction::Forward));
    h.endCurl(false);
    h.turner->returnToLastPage(true);
    base::setEventLogSink({});
    const std::vector<std::string> expected = {
        "page p0 section=0 index=0 sub=-1 history=",
        "turner next",
        "turner goto-index 1 animate=1",
        "page p1 section=0 index=1 sub=-1 history=",
        // The curl gesture asks for the page at once; letting go brings the
        // page before back.
        "turner goto-index 2 animate=1",
        "page p2 section=0 index=2 sub=-1 history=",
        "page p1 section=0 index=1 sub=-1 history=",
        "turner back animate=1",
        "turner goto  animate=1",
        "turner refused goto ",
    };
    EXPECT_EQ(log, expected);
}

} // namespace

} // namespace page_curl_test
