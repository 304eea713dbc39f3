// The recording web view: delegate order on the run loop's turns, cancelled
// and refused loads, scripted answers and failures.
#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/web/FakeWebView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives web views through the fake engine and compares what their delegates hear, kept as short
// text lines, with exact expected lists. The fixture installs the fake before each test body, and
// makeView ties a new view to the shared recorder, so one list holds the events of every view made
// that way. Loads and script answers wait on the main run loop: a test makes its calls, checks
// that nothing has been heard yet where that matters, then runs turns and compares. Failures and
// answers are set up through static calls on the fake, before the turns that need them.
struct Recorder : web::WebViewDelegate {
    std::vector<std::string> events;
    void webViewDidStartLoad(web::WebView& view) override { events.push_back("start " + view.url()); }
    void webViewDidFinishLoad(web::WebView& view) override { events.push_back("finish " + view.url()); }
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override {
        events.push_back("fail " + view.url() + " " + std::to_string(error.code));
    }
};

struct FakeWebViewTest : ::testing::Test {
    void SetUp() override { web::FakeWebView::install(); }
    // The fixture has to own the recorder, since a view does not keep its delegate alive: once
    // this pointer is reset, view->delegate() is null.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    base::Strong<web::WebView> makeView() {
        auto view = web::WebView::create({0, 0, 300, 200});
        view->setDelegate(recorder);
        return view;
    }
};

TEST_F(FakeWebViewTest, CreateMakesRecordingFakesWhileInstalled) {
    auto view = makeView();
    auto fakes = web::FakeWebView::views();
    ASSERT_EQ(fakes.size(), 1u);
    // Compares addresses: the fake in the list is the very object create returned, so a test may
    // drive the view and inspect its fake.
    EXPECT_EQ(fakes[0].get(), view.get());
    EXPECT_EQ(view->frame().size.width, 300);
}

TEST_F(FakeWebViewTest, ALoadStartsOnTheNextTurnAndEndsOnTheTurnAfter) {
    auto view = makeView();
    web::FakeWebView::failUrl("http://example.org/missing");
    view->load("http://example.org/a");
    // Loading is true as soon as load returns, a turn before the delegate hears of the start.
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(recorder->events.empty());
    base::RunLoop::main().runOneTurn();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"start http://example.org/a"});
    base::RunLoop::main().runOneTurn();
    EXPECT_FALSE(view->isLoading());
    view->load("http://example.org/missing");
    base::RunLoop::main().runUntilIdle();
    // The error code ends each fail line: 2 here for a load that failed, 1 in the next test for
    // one that was cancelled. The extra parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start http://example.org/a", "finish http://example.org/a",
                                                            "start http://example.org/missing",
                                                            "fail http://example.org/missing 2"}));
}

TEST_F(FakeWebViewTest, StopsAndNewerLoadsEndStartedLoadsOnceAndDropQueuedOnes) {
    auto view = makeView();
    view->load("http://a.test/");
    base::RunLoop::main().runOneTurn();         // started
    view->load("http://b.test/");               // cancels a
    view->stopLoading();                        // b had not started: dropped
    view->load("http://c.test/");
    base::RunLoop::main().runUntilIdle();
    // Only a load whose start was told owes an end. Loading b ends a with code 1, while b, stopped
    // before its turn, leaves neither a start nor a fail.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start http://a.test/", "fail http://a.test/ 1",
                                                            "start http://c.test/", "finish http://c.test/"}));
    auto fake = web::FakeWebView::views().at(0);
    // Loads are noted when asked for, so b is listed although it never started.
    EXPECT_EQ(fake->loads(), (std::vector<std::string>{"http://a.test/", "http://b.test/", "http://c.test/"}));
    // Counts the explicit stopLoading only; the cancelling of a by the load of b adds nothing.
    EXPECT_EQ(fake->stopCount(), 1);
}

TEST_F(FakeWebViewTest, OnlyWebAndFileAddressesAreTaken) {
    struct Case {
        const char* url;
        bool taken;
    };
    const Case cases[] = {
        {"http://example.org/", true}, {"https://example.org/x?y", true}, {"file:///tmp/book/index.html", true},
        {"mailto:someone@example.org", false}, {"javascript:alert(1)", false}, {"tel:123", false},
        {"not an address", false}, {"ftp://example.org/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(web::WebView::isLoadableUrl(c.url), c.taken);
        // The recorder is shared by all rows, so events of the row before would spoil the count
        // below.
        recorder->events.clear();
        auto view = makeView();
        view->load(c.url);
        EXPECT_EQ(view->isLoading(), c.taken);
        base::RunLoop::main().runUntilIdle();
        // A taken address gives a start and a finish. A refused one gives nothing at all, not even
        // a fail.
        EXPECT_EQ(recorder->events.size(), c.taken ? 2u : 0u);
    }
}

TEST_F(FakeWebViewTest, MissingFilesFailWhenAsked) {
    auto view = makeView();
    web::FakeWebView::setMissingFilesFail(true);
    view->load("file:///nonexistent-folder-of-tests/index.html");
    base::RunLoop::main().runUntilIdle();
    // Must stop the test when it fails, because the next line indexes the second event.
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1], "fail file:///nonexistent-folder-of-tests/index.html 2");
}

TEST_F(FakeWebViewTest, ScriptsAreAnsweredInOrderByExactTextThenLongestPrefix) {
    auto view = makeView();
    web::FakeWebView::setAnswer("document.documentElement.scrollWidth", "2304");
    web::FakeWebView::setAnswer("unescape(", "prefix");
    // Set after the shorter prefix on purpose: both match unescape('abc'), so taking the first one
    // set would answer "prefix". The text unescape('xyz') matches the shorter one only.
    web::FakeWebView::setAnswer("unescape('a", "longer prefix");
    std::vector<std::string> answers;
    auto keep = [&](std::optional<std::string> text) { answers.push_back(text.value_or("<none>")); };
    view->evaluate("document.documentElement.scrollWidth", keep);
    view->evaluate("unescape('abc')", keep);
    view->evaluate("unescape('xyz')", keep);
    view->evaluate("window.scroll(0, 0)", keep);
    EXPECT_TRUE(answers.empty());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::string>{"2304", "longer prefix", "prefix", "<none>"}));
    // The script without an answer is recorded too, hence four.
    EXPECT_EQ(web::FakeWebView::views().at(0)->scripts().size(), 4u);
}

TEST_F(FakeWebViewTest, ADelegateThatHasGoneHearsNothing) {
    auto view = makeView();
    view->load("http://example.org/");
    // Drops the last owner while the load is still queued, so both its start and its end find no
    // delegate. The load must run to its end all the same.
    recorder.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->delegate(), nullptr);
}

// A view whose page the engine cannot show covers its whole frame, resized
// too, with a panel saying so, before its delegate hears the load fail; the
// process is told why once, whichever view comes first; a load that
// succeeds takes the panel away.
TEST_F(FakeWebViewTest, APageThatCannotBeShownIsSaidSoInItsViewAndOnceToTheProcess) {
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    web::FakeWebView::cannotShowUrl("http://a.example/", "no browser");
    web::FakeWebView::cannotShowUrl("http://b.example/", "no server");
    struct Seen : web::WebViewDelegate {
        std::vector<bool> shownAtFail;
        void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override {
            // Sampled inside the callback, because a look after the loop could not tell whether
            // the panel came before or after the fail.
            shownAtFail.push_back(view.cannotBeShown() && error.code == web::WebView::kErrorEngine);
        }
    };
    auto seen = std::make_shared<Seen>();
    auto first = web::WebView::create({0, 0, 300, 200});
    auto second = web::WebView::create({0, 0, 100, 50});
    first->setDelegate(seen);
    second->setDelegate(seen);
    first->load("http://a.example/");
    second->load("http://b.example/");
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(seen->shownAtFail, (std::vector<bool>{true, true}));
    // The second view fails for a different reason, "no server", which is not passed on: once
    // told, the process hears no more.
    EXPECT_EQ(said, std::vector<std::string>{"no browser"});

    // The panel: the view's last subview, over all of it, with the line.
    auto panelOf = [](web::WebView& view) -> base::Strong<ui::View> {
        return view.subviews().empty() ? nullptr : view.subviews().back();
    };
    auto textOf = [](ui::View& panel) {
        // Takes the first label among the panel's direct subviews; a panel without one gives an
        // empty string, which fails the comparison below.
        for (const auto& sub : panel.subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) return label->text();
        return std::string();
    };
    auto panel = panelOf(*first);
    ASSERT_TRUE(panel);
    EXPECT_EQ(textOf(*panel), web::WebView::kCannotBeShownText);
    EXPECT_EQ(panel->frame(), first->bounds());
    first->setFrame({0, 0, 640, 480});
    // The same panel object is checked after the resize from 300 by 200 to 640 by 480, so it has
    // to follow the view's bounds without a new load.
    EXPECT_EQ(panel->frame(), first->bounds());

    second->load("http://c.example/");
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(second->cannotBeShown());
    EXPECT_TRUE(second->subviews().empty());
    // The panel belongs to its own view: the second view's success leaves the first one covered.
    EXPECT_TRUE(first->cannotBeShown());
    EXPECT_EQ(said.size(), 1u);
}

} // namespace
