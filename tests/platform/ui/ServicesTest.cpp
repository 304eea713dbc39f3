// Printing, opening addresses, the photo album, and the page view
// controller.
#include "UiFixture.h"

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/PrintService.h"
#include "platform/ui/Touches.h"
#include "platform/ui/UrlOpener.h"

#include <functional>
#include <map>
#include <set>

namespace services_test {

using namespace uitest;

namespace {
gfx::ImagePtr picture() {
    gfx::BitmapContext ctx({40, 20}, false, 1);
    ctx.setFillColor(gfx::Color::blue());
    ctx.fillRect({0, 0, 40, 20});
    return ctx.image();
}
} // namespace

TEST(Services, PrintingWritesOnePdfPagePerJob) {
    auto& p = ui::PrintService::shared();
    EXPECT_TRUE(ui::PrintService::isPrintingAvailable());
    Log log;
    EXPECT_FALSE(p.present(true, {}));   // nothing to print
    p.printInfo = ui::PrintInfo{"bookLoomPrint", ui::PrintOutputType::General, ui::PrintDuplex::LongEdge};
    p.showsPageRange = true;
    p.printingItem = picture();
    auto done = [&](bool completed, const std::optional<ui::PrintError>& e) {
        log.add(completed ? "completed" : "failed " + e->domain + " " + std::to_string(e->code));
    };
    EXPECT_TRUE(p.present(true, done));
    EXPECT_EQ(log.joined(), "");   // next turn
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log.joined(), "completed");
    EXPECT_TRUE(p.presentFromRect({0, 0, 10, 10}, nullptr, true, done));
    p.failNextJob("printing", 4);
    EXPECT_TRUE(p.present(true, done));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log.joined(), "completed failed printing 4");

    ASSERT_EQ(p.jobs().size(), 3u);
    EXPECT_EQ(base::Files::lastComponent(p.jobs()[0].path), "bookLoomPrint-1.pdf");
    EXPECT_EQ(base::Files::lastComponent(p.jobs()[1].path), "bookLoomPrint-2.pdf");
    EXPECT_TRUE(p.jobs()[1].fromRect);
    EXPECT_EQ(p.jobs()[0].info.duplex, ui::PrintDuplex::LongEdge);
    EXPECT_TRUE(p.jobs()[2].path.empty());
    auto bytes = base::Files::readBytes(p.jobs()[0].path);
    ASSERT_TRUE(bytes);
    std::string head(bytes->begin(), bytes->begin() + 5);
    EXPECT_EQ(head, "%PDF-");
    std::string text(bytes->begin(), bytes->end());
    EXPECT_NE(text.find("595 842"), std::string::npos);   // an A4 page
}

TEST(Services, OnlyWebAndMailAddressesAreOpened) {
    auto& app = ui::Application::shared();
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://www.example.org", true},
        {"HTTPS://example.org/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"www.example.org", false},
        {"http://", false},
        {"", false},
        {"http://a.org/\nrm -rf", false},
        {"tel:123", false},
    };
    for (auto& c : cases) EXPECT_EQ(app.openURL(c.url), c.opens) << c.url;
    auto& opened = ui::UrlOpener::shared().opened();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "http://www.example.org");
}

TEST(Services, ThePhotoAlbumIsAFolder) {
    Log log;
    ui::PhotoAlbum::save(picture(), [&](const std::optional<std::string>& e) { log.add(e ? *e : "ok"); });
    ui::PhotoAlbum::save(picture(), [&](const std::optional<std::string>& e) { log.add(e ? *e : "ok"); });
    ui::PhotoAlbum::save(nullptr, [&](const std::optional<std::string>& e) { log.add(e ? "error" : "ok"); });
    EXPECT_EQ(log.joined(), "");
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log.joined(), "ok error");   // repeated lines are kept once
    EXPECT_EQ(base::Files::list(base::Files::album()), (std::vector<std::string>{"IMG_0001.png", "IMG_0002.png"}));
    auto back = gfx::Image::fromFile(ui::PhotoAlbum::lastSavedPath());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelSize(), (gfx::PixelSize{40, 20}));
}

namespace {

struct Pages : ui::PageViewControllerDataSource, ui::PageViewControllerDelegate {
    std::vector<base::Strong<ui::ViewController>> pages;
    Log log;
    int index(ui::ViewController* vc) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == vc) return int(i);
        return -1;
    }
    base::Strong<ui::ViewController> viewControllerBeforeViewController(ui::PageViewController*,
                                                                       ui::ViewController* vc) override {
        int i = index(vc);
        log.add("before " + std::to_string(i));
        return i > 0 ? pages[std::size_t(i - 1)] : nullptr;
    }
    base::Strong<ui::ViewController> viewControllerAfterViewController(ui::PageViewController*,
                                                                      ui::ViewController* vc) override {
        int i = index(vc);
        log.add("after " + std::to_string(i));
        return i + 1 < int(pages.size()) ? pages[std::size_t(i + 1)] : nullptr;
    }
    void willTransitionToViewControllers(ui::PageViewController*, const ui::ViewControllerList& p) override {
        log.add("will " + std::to_string(index(p.front().get())));
    }
    // The page shown when told, and the one before it.
    void didTurnToViewControllers(ui::PageViewController* pvc, const ui::ViewControllerList& previous) override {
        log.add("turned " + std::to_string(index(pvc->viewControllers().front().get())) + " from " +
                std::to_string(index(previous.front().get())));
    }
    void didFinishAnimating(ui::PageViewController*, bool finished, const ui::ViewControllerList& previous,
                            bool completed) override {
        log.add(std::string("did ") + (finished ? "YES " : "NO ") + std::to_string(index(previous.front().get())) +
                (completed ? " completed" : " cancelled"));
    }
};

} // namespace

class PageTurns : public UiTest {
protected:
    // A paging view over the pages, in the window, showing the first.
    base::Strong<ui::PageViewController> pager(const std::shared_ptr<Pages>& pages, std::size_t count,
                                               ui::PageViewControllerTransitionStyle style) {
        auto pvc = ui::PageViewController::create(style);
        for (std::size_t i = 0; i < count; ++i) pages->pages.push_back(ui::ViewController::create());
        pvc->setDataSource(pages);
        pvc->setDelegate(pages);
        content().addSubview(pvc->view());
        return pvc;
    }
};

TEST_F(PageTurns, GesturesAskTheDataSourceOnceAndReportTheirEnd) {
    auto pages = std::make_shared<Pages>();
    auto pvc = pager(pages, 3, ui::PageViewControllerTransitionStyle::PageCurl);
    Log log;
    pvc->setViewControllers({pages->pages[0]}, ui::PageViewControllerNavigationDirection::Forward, false,
                            [&](bool f) { log.add(f ? "set YES" : "set NO"); });
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[0]);
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "set YES");
    EXPECT_EQ(pages->log.joined(), "");   // no delegate call for a turn by code

    // A right-to-left drag past half the width turns forward.
    ui::Touches::drag({700, 500}, {200, 500}, 0.5, 10);
    EXPECT_EQ(pages->log.joined(), "after 0 will 1 turned 1 from 0");
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[1]);
    loop().advance(0.5);
    EXPECT_EQ(pages->log.joined(), "after 0 will 1 turned 1 from 0 did YES 0 completed");

    // A short slow drag back is cancelled.
    pages->log.clear();
    ui::Touches::drag({200, 500}, {300, 500}, 1.0, 10);
    loop().advance(0.5);
    EXPECT_EQ(pages->log.joined(), "before 1 will 0 did YES 1 cancelled");
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[1]);

    // No page beyond the last: no turn.
    pvc->setViewControllers({pages->pages[2]}, ui::PageViewControllerNavigationDirection::Forward, true);
    loop().advance(0.5);
    pages->log.clear();
    EXPECT_FALSE(pvc->beginInteractive(ui::PageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(pages->log.joined(), "after 2");

    // Interaction off on its view: no gesture turns.
    pages->log.clear();
    pvc->view()->setUserInteractionEnabled(false);
    ui::Touches::drag({200, 500}, {700, 500}, 0.2, 10);
    loop().advance(0.5);
    EXPECT_EQ(pages->log.joined(), "");
}

// A turn by key goes as a completed swipe: the data source asked once, the
// delegate told before and after; none past either end, and none while a
// swipe is turning.
TEST_F(PageTurns, AKeyTurnGoesAsACompletedSwipe) {
    auto pages = std::make_shared<Pages>();
    auto pvc = pager(pages, 3, ui::PageViewControllerTransitionStyle::Scroll);
    pvc->setViewControllers({pages->pages[0]}, ui::PageViewControllerNavigationDirection::Forward, false);
    loop().runUntilIdle();
    using Dir = ui::PageViewControllerNavigationDirection;
    struct Step {
        Dir direction;
        bool turns;
        int shown;
        const char* log;
    };
    const Step steps[] = {
        {Dir::Reverse, false, 0, "before 0"},
        {Dir::Forward, true, 1, "after 0 will 1 turned 1 from 0 did YES 0 completed"},
        {Dir::Forward, true, 2, "after 1 will 2 turned 2 from 1 did YES 1 completed"},
        {Dir::Forward, false, 2, "after 2"},
        {Dir::Reverse, true, 1, "before 2 will 1 turned 1 from 2 did YES 2 completed"},
    };
    for (const Step& s : steps) {
        pages->log.clear();
        EXPECT_EQ(pvc->turnPage(s.direction), s.turns) << s.log;
        loop().advance(ui::PageViewController::kTurnDuration + 0.1);
        EXPECT_EQ(pages->log.joined(), s.log);
        EXPECT_EQ(pvc->viewControllers().front(), pages->pages[std::size_t(s.shown)]) << s.log;
    }
    // A swipe under way keeps the keys out until it ends.
    pages->log.clear();
    ASSERT_TRUE(pvc->beginInteractive(Dir::Forward));
    EXPECT_FALSE(pvc->turnPage(Dir::Forward));
    pvc->finishInteractive(false);
    loop().advance(ui::PageViewController::kTurnDuration + 0.1);
    EXPECT_EQ(pages->log.joined(), "after 1 will 2 did YES 1 cancelled");
    EXPECT_EQ(pvc->viewControllers().front(), pages->pages[1]);
}

namespace {

// Pages that are ready to be shown only once the test says so.
struct SlowPages : Pages {
    std::set<int> ready;
    std::map<int, std::vector<std::function<void()>>> waiting;
    void whenViewControllerReady(ui::PageViewController*, ui::ViewController* vc,
                                 std::function<void()> done) override {
        const int i = index(vc);
        log.add("wait " + std::to_string(i));
        if (ready.count(i)) done();
        else waiting[i].push_back(std::move(done));
    }
    void makeReady(int i) {
        ready.insert(i);
        auto calls = std::move(waiting[i]);
        waiting.erase(i);
        for (auto& call : calls) call();
    }
};

} // namespace

// A turn to a page not ready yet waits for it: the page shown stays, and the
// delegate hears of the turn only as its page is shown. Turns asked
// meanwhile, by key or swipe, turn from the page waited for; a turn back to
// the page shown ends the wait, as setting the pages does.
TEST_F(PageTurns, ATurnWaitsForItsPageAndTurnsOnFromIt) {
    auto pages = std::make_shared<SlowPages>();
    auto pvc = pager(pages, 6, ui::PageViewControllerTransitionStyle::Scroll);
    pvc->setViewControllers({pages->pages[0]}, ui::PageViewControllerNavigationDirection::Forward, false);
    loop().runUntilIdle();
    using Dir = ui::PageViewControllerNavigationDirection;
    auto shown = [&] { return pages->index(pvc->viewControllers().front().get()); };
    auto settle = [&] { loop().advance(ui::PageViewController::kTurnDuration + 0.1); };

    // One turn: nothing is shown or told until its page is ready.
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    settle();
    EXPECT_EQ(pages->log.joined(), "after 0 will 1 wait 1");
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[1]);
    pages->log.clear();
    pages->makeReady(1);
    EXPECT_EQ(shown(), 1);
    EXPECT_FALSE(pvc->waitingViewController());
    settle();
    EXPECT_EQ(pages->log.joined(), "turned 1 from 0 did YES 0 completed");

    // Quick turns, a key and then a swipe, each before the page of the one
    // before is ready: each turns on from the page waited for; the last
    // one's page ready first is shown from the page shown before them, and
    // the page passed on the way, ready later, then shows nothing.
    pages->log.clear();
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    ASSERT_TRUE(pvc->beginInteractive(Dir::Forward));
    pvc->finishInteractive(true);
    EXPECT_EQ(pvc->passedViewControllers(), ui::ViewControllerList{pages->pages[2]});
    pages->makeReady(3);
    settle();
    EXPECT_EQ(shown(), 3);
    EXPECT_TRUE(pvc->passedViewControllers().empty());
    pages->makeReady(2);
    settle();
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(pages->log.joined(), "after 1 will 2 wait 2 after 2 will 3 wait 3 turned 3 from 1 did YES 1 completed");

    // A turn back to the page shown ends the wait: 4 is waited for, then a
    // turn back from it to 3.
    pages->log.clear();
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    ASSERT_TRUE(pvc->turnPage(Dir::Reverse));
    EXPECT_FALSE(pvc->waitingViewController());
    pages->makeReady(4);
    settle();
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(pages->log.joined(), "after 3 will 4 wait 4 before 4 will 3");
    // A turn to a page that is ready shows it at once; a swipe given up
    // while another turn waits leaves that wait as it was.
    pages->log.clear();
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    EXPECT_EQ(shown(), 4);
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    ASSERT_TRUE(pvc->beginInteractive(Dir::Reverse));
    pvc->finishInteractive(false);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[5]);
    settle();
    pages->makeReady(5);
    settle();
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(pages->log.joined(),
              "after 3 will 4 wait 4 turned 4 from 3 after 4 will 5 wait 5 before 5 will 4 did YES 3 completed"
              " did YES 4 cancelled turned 5 from 4 did YES 4 completed");

    // Pages set by code end the wait: the page waited for is not shown.
    pages->ready.clear();
    pages->log.clear();
    pvc->setViewControllers({pages->pages[2]}, Dir::Forward, false);
    ASSERT_TRUE(pvc->turnPage(Dir::Forward));
    pvc->setViewControllers({pages->pages[0]}, Dir::Forward, false);
    pages->makeReady(3);
    settle();
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(pages->log.joined(), "after 2 will 3 wait 3");
}

// Turns quicker than their pages come move the page shown on: a page passed
// on the way that is ready before the one the last turn waits for is shown
// (told as a turn), the wait going on; those passed before it are behind it
// now, and show nothing when ready. A turn back waits for the page passed
// last again.
TEST_F(PageTurns, PagesPassedByQuickTurnsAreShownAsTheyCome) {
    auto pages = std::make_shared<SlowPages>();
    auto pvc = pager(pages, 8, ui::PageViewControllerTransitionStyle::Scroll);
    pvc->setViewControllers({pages->pages[0]}, ui::PageViewControllerNavigationDirection::Forward, false);
    loop().runUntilIdle();
    using Dir = ui::PageViewControllerNavigationDirection;
    auto shown = [&] { return pages->index(pvc->viewControllers().front().get()); };
    auto settle = [&] { loop().advance(ui::PageViewController::kTurnDuration + 0.1); };
    auto turns = [&](Dir direction, int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(pvc->turnPage(direction));
    };

    // Four quick turns: 1, 2, 3 passed, 4 waited for.
    turns(Dir::Forward, 4);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[4]);
    EXPECT_EQ(pvc->passedViewControllers(), (ui::ViewControllerList{pages->pages[1], pages->pages[2], pages->pages[3]}));
    pages->log.clear();
    pages->makeReady(2);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(pvc->passedViewControllers(), ui::ViewControllerList{pages->pages[3]});
    settle();
    pages->makeReady(1);
    settle();
    EXPECT_EQ(shown(), 2) << "1 is behind the page shown";
    pages->makeReady(3);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[4]);
    EXPECT_TRUE(pvc->passedViewControllers().empty());
    settle();
    pages->makeReady(4);
    settle();
    EXPECT_EQ(shown(), 4);
    EXPECT_FALSE(pvc->waitingViewController());
    EXPECT_EQ(pages->log.joined(), "turned 2 from 0 did YES 0 completed turned 3 from 2 did YES 2 completed"
                                   " turned 4 from 3 did YES 3 completed");

    // On to 6 passing 5, then back: 5 is waited for again, and it comes as
    // a forward turn; back once more to the page shown ends the wait.
    turns(Dir::Forward, 2);
    turns(Dir::Reverse, 1);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[5]);
    EXPECT_TRUE(pvc->passedViewControllers().empty());
    pages->log.clear();
    pages->makeReady(6);
    settle();
    EXPECT_EQ(shown(), 4);
    pages->makeReady(5);
    auto slide = std::dynamic_pointer_cast<const layer::Transition>(pvc->view()->layer()->animationForKey("pageTurn"));
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->subtype, layer::TransitionSubtype::FromRight) << "5 slides in from the right, as a forward turn";
    settle();
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(pages->log.joined(), "turned 5 from 4 did YES 4 completed");
    // From 0, four on and three back: 4 waited for (1 and 3 passed), then 3
    // (1 passed), 2, and 1 with nothing passed; each a page ahead of the
    // one shown, 1 comes from the right.
    pages->ready.clear();
    pvc->setViewControllers({pages->pages[0]}, Dir::Forward, false);
    turns(Dir::Forward, 4);
    turns(Dir::Reverse, 3);
    EXPECT_EQ(pvc->waitingViewController(), pages->pages[1]);
    EXPECT_TRUE(pvc->passedViewControllers().empty());
    pages->makeReady(1);
    slide = std::dynamic_pointer_cast<const layer::Transition>(pvc->view()->layer()->animationForKey("pageTurn"));
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->subtype, layer::TransitionSubtype::FromRight);
    settle();
    EXPECT_EQ(shown(), 1);
    pages->ready.clear();
    turns(Dir::Forward, 2);
    turns(Dir::Reverse, 2);
    EXPECT_FALSE(pvc->waitingViewController());
    EXPECT_TRUE(pvc->passedViewControllers().empty());
    pages->makeReady(2);
    pages->makeReady(3);
    settle();
    EXPECT_EQ(shown(), 1);
}

} // namespace services_test
