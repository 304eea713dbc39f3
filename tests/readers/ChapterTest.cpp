#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/web/FakeWebView.h"
#include "readers/Chapter.h"
#include "tests/readers/EpubScreenFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using epubtest::measured;

class RecordingDelegate : public ChapterDelegate {
public:
    void chapterDidFinishLoad(Chapter* chapter) override { finished.push_back(chapter->pageCount()); }
    std::vector<int> finished;
};

class ChapterTest : public testing::Test {
protected:
    void SetUp() override {
        web::FakeWebView::install();
        path = dir.sub("one.xhtml");
        std::ofstream(path) << "<html><head><style>p{}</style></head><body><p>Words &amp; more words.</p></body></html>";
    }
    // A chapter whose book declares its scripts, unless told otherwise.
    base::Strong<Chapter> chapter(const std::string& file, bool scripted = true) {
        auto c = base::make<Chapter>(file, std::optional<std::string>("One"), 0);
        c->setScripted(scripted);
        c->setDelegate(delegate);
        return c;
    }
    testsupport::TempDir dir;
    std::string path;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace

// The page count is the scroll width over the window width; a last page
// the text only partly fills counts (a pixel over a page is rounding), and
// a laid-out chapter has at least one page.
TEST_F(ChapterTest, PageCountFromTheScrollWidth) {
    struct Case { const char* scrollWidth; int pages; };
    const Case cases[] = {{"768", 1},  {"769", 1},  {"2304", 3}, {"2305", 3},     {"1459", 2},
                          {"1538", 3}, {"0", 1},    {"1", 1},    {"garbage", 1}};
    for (const Case& c : cases) {
        const bool number = std::string(c.scrollWidth) != "garbage";
        web::FakeWebView::setAnswer(Chapter::kMeasureScript,
                                    number ? measured(std::stod(c.scrollWidth), 1004, 768, 1004) : c.scrollWidth);
        auto ch = chapter(path);
        delegate->finished.clear();
        ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(delegate->finished.size(), 1u) << c.scrollWidth;
        EXPECT_EQ(ch->pageCount(), c.pages) << c.scrollWidth;
    }
    EXPECT_TRUE(web::FakeWebView::views().empty()) << "the off-screen view is let go after each run";
}

TEST_F(ChapterTest, StyleScriptsInOrderWithTheWindowAndTextSize) {
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(1536, 1004, 768, 1004, 150));
    auto ch = chapter(path);
    ch->setContentRoot(dir.path());
    ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 150);
    ASSERT_EQ(web::FakeWebView::views().size(), 1u);
    auto view = web::FakeWebView::views()[0];
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->fileRoot(), dir.path());
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(view->loads().size(), 1u);
    EXPECT_EQ(view->loads()[0].rfind("file://", 0), 0u);
    // The reader's rules are the view's own, the columns of the window and
    // the body zoomed by the text size; the layout (which gives the root and
    // the body the same declarations) and the measure run where the
    // document's scripts cannot reach.
    ASSERT_EQ(view->styleRules(), std::vector<std::string>{Chapter::readerStyleRules(768, 1004, 150, false)});
    for (const char* declaration : {"column-width: 768px !important", "height: 1004px !important",
                                    "font-size: 16px !important", "zoom: 1.5 !important"})
        EXPECT_NE(view->styleRules()[0].find(declaration), std::string::npos) << declaration;
    const std::vector<std::string>& scripts = view->scripts();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], Chapter::pageLayoutScript(768, 1004, 150, false));
    EXPECT_EQ(scripts[1], Chapter::kMeasureScript);
    EXPECT_EQ(view->isolatedScripts(), scripts);
    EXPECT_EQ(ch->pageCount(), 2);

    // Paginated again at another size: the last run's values hold.
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(768, 1004, 768, 1004));
    ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(ch->fontPercentSize(), 100);
    EXPECT_EQ(ch->pageCount(), 1);
    EXPECT_EQ(delegate->finished, (std::vector<int>{2, 1}));
}

// Chapters paginated in an off-screen view given to them all load into that
// one view, one after another, sized to the window and hidden; each lets go
// of it when it has answered. The style scripts go out together once the
// load has finished, the page count waits only for the last answer.
TEST_F(ChapterTest, ChaptersShareTheOffScreenViewTheyAreGiven) {
    const std::string second = dir.sub("two.xhtml");
    std::ofstream(second) << "<html><body><p>Two.</p></body></html>";
    auto shared = web::WebView::create(gfx::Rect(0, 0, 10, 10));
    auto fake = std::dynamic_pointer_cast<web::FakeWebView>(shared);
    ASSERT_TRUE(fake);
    auto one = chapter(path), two = chapter(second);
    const gfx::Rect window(0, 0, 728, 862);

    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));
    one->loadChapterWithWindowSize(window, 100, shared);
    EXPECT_TRUE(fake->isHidden());
    EXPECT_EQ(fake->frame(), window);
    // The turn the load finishes on sends every script at once.
    for (int turn = 0; turn < 10 && fake->scripts().empty(); ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(fake->scripts().size(), 2u);
    EXPECT_EQ(fake->styleRules().size(), 1u);
    EXPECT_TRUE(delegate->finished.empty());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(one->pageCount(), 3);
    EXPECT_FALSE(fake->delegate()) << "the view is let go of once the chapter has answered";

    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(728, 862, 728, 862));
    two->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(two->pageCount(), 1);
    EXPECT_EQ(delegate->finished, (std::vector<int>{3, 1}));
    EXPECT_EQ(web::FakeWebView::views().size(), 1u) << "no view of their own";
    ASSERT_EQ(fake->loads().size(), 2u);
    EXPECT_EQ(fake->loads()[0], base::Url::fileUrl(path).toString());
    EXPECT_EQ(fake->loads()[1], base::Url::fileUrl(second).toString());
}

// A chapter that cannot load still answers, keeping its count, so that
// pagination of the chapters after it goes on.
TEST_F(ChapterTest, FailedOrMissingFilesStillAnswer) {
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2304, 1004, 768, 1004));
    auto ch = chapter(path);
    ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(ch->pageCount(), 3);

    web::FakeWebView::setMissingFilesFail(true);
    std::remove(path.c_str());
    ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{3, 3}));

    auto none = chapter("");
    EXPECT_FALSE(none->text().has_value());
    none->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    EXPECT_EQ(delegate->finished.size(), 2u) << "the answer comes on a later turn";
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{3, 3, 0}));
}

TEST_F(ChapterTest, TextAndGoneDelegateOrChapter) {
    auto ch = chapter(path);
    EXPECT_EQ(ch->text(), "Words & more words.");
    { std::ofstream(dir.sub("latin1.xhtml")) << "<p>caf\xe9</p>"; }
    EXPECT_FALSE(chapter(dir.sub("latin1.xhtml"))->text().has_value());

    // No delegate any more: nothing fails.
    ch->setDelegate({});
    ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    base::RunLoop::main().runUntilIdle();
    // A chapter let go mid-load stops its view and answers nothing.
    auto gone = chapter(path);
    gone->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
    base::RunLoop::main().runOneTurn();
    gone.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate->finished.empty());
}

// No count comes from a time limit. A chapter whose layout is late is
// counted when it is laid out, however late; one whose layout never ends
// (with its scripts on) is also laid out apart, with its scripts off, from
// the end of the wait on: that layout counts, the stalled load in the shared
// view is stopped and the event log says so, and the chapter runs without
// its scripts from then on (a late one keeps them); one that never loads in
// either way is still being counted.
TEST_F(ChapterTest, ALateOrStalledChapterIsCountedWhenLaidOutNeverByTheClock) {
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    const std::string url = base::Url::fileUrl(path).toString();
    const gfx::Rect window(0, 0, 728, 862);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));   // 3 pages
    auto shared = web::WebView::create(window);
    auto fake = std::dynamic_pointer_cast<web::FakeWebView>(shared);
    ASSERT_TRUE(fake);
    auto ch = chapter(path);

    // Late: loaded 25 s after it starts, counted then, in the view given.
    web::FakeWebView::delayUrl(url, 25);
    ch->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().advance(24);
    EXPECT_TRUE(delegate->finished.empty()) << "still being counted";
    base::RunLoop::main().advance(2);
    EXPECT_EQ(delegate->finished, (std::vector<int>{3}));
    EXPECT_TRUE(ch->countedApart()) << "laid out apart as well meanwhile";
    EXPECT_FALSE(ch->scriptsOff()) << "counted with its scripts, late";
    EXPECT_EQ(fake->loads(), (std::vector<std::string>{url}));
    base::RunLoop::main().advance(100);
    EXPECT_EQ(delegate->finished.size(), 1u) << "the layout apart, stopped, answers nothing";

    // Held by its scripts: counted by its layout apart, with scripts off.
    web::FakeWebView::delayUrl(url, 0);
    web::FakeWebView::stallUrlWithScripts(url);
    delegate->finished.clear();
    log.clear();
    ch->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit - 0.5);
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(web::FakeWebView::views().size(), 1u) << "nothing apart before the wait ends";
    base::RunLoop::main().advance(1);
    EXPECT_EQ(delegate->finished, (std::vector<int>{3}));
    EXPECT_TRUE(ch->countedApart());
    EXPECT_TRUE(ch->scriptsOff()) << "its scripts hold their renderer: its pages and searches run without them";
    EXPECT_FALSE(fake->isLoading()) << "the stalled load in the shared view is stopped";
    EXPECT_FALSE(fake->delegate());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(" epub chapter one.xhtml laid out again with its scripts off"), std::string::npos) << log[0];

    // Never loaded either way: not counted, whatever the clock says.
    const std::string second = dir.sub("two.xhtml");
    std::ofstream(second) << "<html><body><p>Two.</p></body></html>";
    web::FakeWebView::stallUrl(base::Url::fileUrl(second).toString());
    auto two = chapter(second);
    delegate->finished.clear();
    two->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit * 100);
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(two->pageCount(), 0);
    base::setEventLogSink({});
}

// A layout the engine stopping ended (its browser lost on a busy machine)
// says nothing of the chapter: it is laid out again apart and counted, a
// few times over; only then does its count stay as it was. A file that is
// not there ends the count at once.
TEST_F(ChapterTest, ALayoutEndedByTheEngineStoppingIsLaidOutAgain) {
    const gfx::Rect window(0, 0, 728, 862);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));   // 3 pages
    const web::WebError stopped{web::WebView::kErrorEngine, "the web engine stopped"};
    struct Case { int failures; std::vector<int> finished; };
    const Case cases[] = {{1, {3}}, {Chapter::kEngineAttempts, {3}}, {Chapter::kEngineAttempts + 1, {0}}};
    for (const Case& c : cases) {
        auto shared = web::WebView::create(window);
        auto ch = chapter(path);
        delegate->finished.clear();
        ch->loadChapterWithWindowSize(window, 100, shared);
        web::WebView* failing = shared.get();
        for (int f = 0; f < c.failures; ++f) {
            ch->webViewDidFailLoad(*failing, stopped);
            failing = nullptr;
            for (const auto& view : web::FakeWebView::views())
                if (view->scriptsDisabled() && view->delegate()) failing = view.get();
            if (f + 1 < c.failures) {
                ASSERT_TRUE(failing) << "laid out again, apart, after " << f + 1;
            }
        }
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(delegate->finished, c.finished) << c.failures << " failures";
    }
    web::FakeWebView::setMissingFilesFail(true);
    auto missing = chapter(dir.sub("missing.xhtml"));
    delegate->finished.clear();
    missing->loadChapterWithWindowSize(window, 100);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{0}));
    EXPECT_TRUE(web::FakeWebView::views().empty());
}

// Of a slow chapter's two layouts, one that fails while the other is still
// under way ends nothing: the other is waited for and gives the count, once,
// and no third layout is started. So when the load in the view given fails,
// or its engine stops, while the layout apart is loading, and when the
// layout apart fails while the late one in the view given is still to come.
TEST_F(ChapterTest, ALayoutThatFailsWaitsForTheOtherOneUnderWay) {
    const gfx::Rect window(0, 0, 728, 862);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));   // 3 pages
    struct Case {
        const char* what;
        bool givenStalls;   // else it is laid out late, 25 s after it starts
        bool apartFails;    // else the layout in the view given fails
        int code;
    };
    const Case cases[] = {{"the view given fails", true, false, web::WebView::kErrorNotFound},
                          {"the view given's engine stops", true, false, web::WebView::kErrorEngine},
                          {"the layout apart fails", false, true, web::WebView::kErrorNotFound}};
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of its own for each case: its loads are slow in their own way.
        const std::string slow = dir.sub("slow" + std::to_string(++file) + ".xhtml");
        std::ofstream(slow) << "<html><body><p>Slow.</p></body></html>";
        const std::string url = base::Url::fileUrl(slow).toString();
        web::FakeWebView::delayUrl(url, 25);
        if (c.givenStalls) web::FakeWebView::stallUrlWithScripts(url);
        auto apartLayouts = std::make_shared<int>(0);
        base::setEventLogSink([apartLayouts](const std::string& line) {
            if (line.find("laid out again with its scripts off") != std::string::npos) ++*apartLayouts;
        });
        auto shared = web::WebView::create(window);
        auto ch = chapter(slow);
        delegate->finished.clear();
        ch->loadChapterWithWindowSize(window, 100, shared);
        base::RunLoop::main().advance(Chapter::kLoadTimeLimit + 1);
        base::Strong<web::FakeWebView> apart;
        for (const auto& view : web::FakeWebView::views())
            if (view->scriptsDisabled() && view->delegate()) apart = view;
        ASSERT_TRUE(apart) << "laid out apart once the wait has ended";
        ASSERT_TRUE(apart->isLoading());
        ASSERT_TRUE(shared->isLoading());
        ch->webViewDidFailLoad(c.apartFails ? static_cast<web::WebView&>(*apart) : *shared, {c.code, "failed"});
        base::RunLoop::main().advance(1);
        EXPECT_TRUE(delegate->finished.empty()) << "the other layout is still under way";
        base::RunLoop::main().advance(60);
        EXPECT_EQ(delegate->finished, (std::vector<int>{3}));
        EXPECT_EQ(ch->pageCount(), 3);
        EXPECT_EQ(*apartLayouts, 1) << "laid out apart once";
        base::setEventLogSink({});
    }
}

// Laid out apart, a chapter runs in a view of its own whose documents run
// no scripts; once its scripts are known to undo its layout it is laid out
// that way only: at once for the count under way (the shared view's answer
// no longer counts), and from the start for its later counts.
TEST_F(ChapterTest, AChapterLaidOutWithItsScriptsOffRunsInAViewOfItsOwn) {
    const std::string url = base::Url::fileUrl(path).toString();
    const gfx::Rect window(0, 0, 728, 862);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(1456, 862, 728, 862, 125));   // 2 pages
    auto shared = web::WebView::create(window);
    auto fake = std::dynamic_pointer_cast<web::FakeWebView>(shared);
    ASSERT_TRUE(fake);
    auto ch = chapter(path);
    web::FakeWebView::stallUrlWithScripts(url);
    ch->loadChapterWithWindowSize(window, 125, shared);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate->finished.empty());
    ch->layOutWithScriptsOff();
    EXPECT_TRUE(ch->scriptsOff());
    EXPECT_FALSE(fake->isLoading());
    base::Weak<web::FakeWebView> apart;
    for (const auto& view : web::FakeWebView::views())
        if (view != fake) apart = view;
    ASSERT_TRUE(apart.lock());
    EXPECT_TRUE(apart.lock()->scriptsDisabled());
    EXPECT_TRUE(apart.lock()->isHidden());
    EXPECT_EQ(apart.lock()->frame(), window);
    for (int turn = 0; turn < 10 && apart.lock() && apart.lock()->scripts().empty(); ++turn)
        base::RunLoop::main().runOneTurn();
    ASSERT_TRUE(apart.lock());
    ASSERT_FALSE(apart.lock()->scripts().empty());
    EXPECT_EQ(apart.lock()->scripts()[0], Chapter::pageLayoutScript(728, 862, 125, false)) << "at its text size";
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{2}));
    EXPECT_TRUE(apart.expired()) << "its own view goes once it has answered";

    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));
    ch->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{2, 3}));
    EXPECT_EQ(fake->loads(), (std::vector<std::string>{url})) << "the shared view is not asked again";
    EXPECT_FALSE(ch->countedApart());
}

// A count is taken only from a layout seen to hold the reader's layout:
// a measure whose root (its size, or where its box lies: moved, bordered),
// columns, text size or zoom are not the reader's
// (or that says nothing) lays the chapter out again with its scripts off,
// as the event log says, and that layout gives the count. One that does not
// hold with the scripts off either is counted as measured, once, with no
// layout after it.
TEST_F(ChapterTest, ACountIsTakenOnlyFromALayoutHoldingTheReaders) {
    const gfx::Rect window(0, 0, 728, 862);
    const std::string held = measured(2184, 862, 728, 862, 125);   // 3 pages
    auto notHeld = [](const char* field, double value) {
        nlohmann::json answer = nlohmann::json::parse(measured(728, 862, 728, 862, 125));
        answer[field] = value;
        return answer.dump();
    };
    struct Case { const char* name; std::string answer; };
    const Case cases[] = {{"columns of no width", notHeld("columnWidth", 0)},
                          {"columns wider", notHeld("columnWidth", 1456)},
                          {"a root of any height", notHeld("height", 20000)},
                          {"a narrower root", notHeld("width", 300)},
                          {"a root moved across", notHeld("left", 300)},
                          {"a root moved down", notHeld("top", -50)},
                          {"a bordered root", notHeld("right", 1028)},
                          {"a root bordered below", notHeld("bottom", 900)},
                          {"another text size", notHeld("fontSize", 40)},
                          {"another zoom", notHeld("zoom", 1)},
                          {"no answer", ""},
                          {"no measure", "728"}};
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool holdsWithScriptsOff : {true, false}) {
            log.clear();
            delegate->finished.clear();
            web::FakeWebView::setAnswer(Chapter::kMeasureScript, c.answer);
            auto ch = chapter(path);
            ch->loadChapterWithWindowSize(window, 125);
            auto apart = [] {
                for (const auto& view : web::FakeWebView::views())
                    if (view->scriptsDisabled()) return view;
                return base::Strong<web::FakeWebView>();
            };
            for (int turn = 0; turn < 20 && !apart(); ++turn) base::RunLoop::main().runOneTurn();
            ASSERT_TRUE(apart()) << "laid out again with its scripts off";
            EXPECT_TRUE(delegate->finished.empty()) << "nothing counted from the layout that did not hold";
            EXPECT_TRUE(ch->scriptsOff());
            if (holdsWithScriptsOff) web::FakeWebView::setAnswer(Chapter::kMeasureScript, held);
            base::RunLoop::main().runUntilIdle();
            EXPECT_EQ(delegate->finished, (std::vector<int>{holdsWithScriptsOff ? 3 : 1}));
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find(" epub chapter one.xhtml laid out again with its scripts off (its scripts undo its "
                                  "layout)"),
                      std::string::npos)
                << log[0];
            EXPECT_TRUE(web::FakeWebView::views().empty()) << "no layout after the count";
        }
    }
    base::setEventLogSink({});
}

// The layout script's answer picks the paging axis: a document written
// vertically counts its scroll height over the window height, any other
// its scroll width over the window width. Each holds the reader's layout
// (a vertical document's columns are one window high): it is counted from
// its first layout and keeps its scripts.
TEST_F(ChapterTest, AVerticalDocumentCountsDownItsColumns) {
    struct Case { const char* axis; int pages; };
    const Case cases[] = {{nullptr, 2}, {"horizontal", 2}, {Chapter::kVerticalAxis, 3}};
    for (const Case& c : cases) {
        const bool vertical = c.axis && std::string_view(c.axis) == Chapter::kVerticalAxis;
        web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(1456, 2586, 728, 862, 100, vertical));
        if (c.axis) web::FakeWebView::setAnswer(Chapter::pageLayoutScript(728, 862, 100, false), c.axis);
        auto ch = chapter(path);
        delegate->finished.clear();
        ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 728, 862), 100);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(delegate->finished, (std::vector<int>{c.pages})) << (c.axis ? c.axis : "no answer");
        EXPECT_FALSE(ch->scriptsOff()) << (c.axis ? c.axis : "no answer");
    }
}

// The scroll width is the document's own answer, which its scripts can
// redefine: whatever it says, a chapter counts at least one page and no more
// than its file has bytes, nor more than the fixed cap.
TEST_F(ChapterTest, TheCountStaysWithinWhatTheFileCanFill) {
    const std::string large = dir.sub("large.xhtml");
    std::ofstream(large) << "<html><body><p>" << std::string(Chapter::kMaxPages + 5000, 'a') << "</p></body></html>";
    const int smallBytes = static_cast<int>(std::filesystem::file_size(path));
    struct Case { std::optional<double> scrollWidth; int smallPages; int largePages; };
    const Case cases[] = {{-2147483648.0, 1, 1},
                          {-5, 1, 1},
                          {0, 1, 1},
                          {std::nullopt, 1, 1},
                          {1e300, smallBytes, Chapter::kMaxPages},
                          {2147483647, smallBytes, Chapter::kMaxPages},
                          {1536, 2, 2}};
    for (const Case& c : cases) {
        web::FakeWebView::setAnswer(Chapter::kMeasureScript,
                                    c.scrollWidth ? measured(*c.scrollWidth, 1004, 768, 1004) : std::string());
        for (const auto& [file, pages] : {std::pair{path, c.smallPages}, std::pair{large, c.largePages}}) {
            auto ch = chapter(file);
            ch->loadChapterWithWindowSize(gfx::Rect(0, 0, 768, 1004), 100);
            base::RunLoop::main().runUntilIdle();
            EXPECT_EQ(ch->pageCount(), pages) << c.scrollWidth.value_or(-1) << " " << file;
        }
    }
}

// Page totals stop at the largest int instead of wrapping round.
TEST_F(ChapterTest, PageTotalsDoNotOverflow) {
    const int most = std::numeric_limits<int>::max();
    struct Case { int total; int pages; int sum; };
    const Case cases[] = {{0, 0, 0}, {4, 6, 10}, {most - 1, 1, most}, {most - 1, 5, most}, {most, most, most}, {3, -2, 3}};
    for (const Case& c : cases) EXPECT_EQ(Chapter::addPages(c.total, c.pages), c.sum) << c.total << " + " << c.pages;
}

// A chapter its book does not declare scripted is laid out in the view it
// is given with its scripts off, from its first load: a load that would
// never end with its scripts on ends, one that is late is waited for with
// nothing laid out apart however late it is, and the event log says
// nothing; marking it as one whose scripts undo its layout changes nothing.
TEST_F(ChapterTest, AChapterNotDeclaredScriptedIsLaidOutWithItsScriptsOffInTheViewGiven) {
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    const std::string url = base::Url::fileUrl(path).toString();
    const gfx::Rect window(0, 0, 728, 862);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measured(2184, 862, 728, 862));   // 3 pages
    web::FakeWebView::stallUrlWithScripts(url);
    auto shared = web::WebView::create(window);
    auto fake = std::dynamic_pointer_cast<web::FakeWebView>(shared);
    ASSERT_TRUE(fake);
    auto ch = chapter(path, false);
    EXPECT_TRUE(ch->scriptsOff());
    ch->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->finished, (std::vector<int>{3}));
    EXPECT_TRUE(fake->scriptsDisabled());

    web::FakeWebView::delayUrl(url, Chapter::kLoadTimeLimit * 5);
    delegate->finished.clear();
    ch->loadChapterWithWindowSize(window, 100, shared);
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit * 5 - 1);
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(web::FakeWebView::views().size(), 1u) << "nothing laid out apart";
    base::RunLoop::main().advance(2);
    EXPECT_EQ(delegate->finished, (std::vector<int>{3}));
    EXPECT_FALSE(ch->countedApart());
    ch->layOutWithScriptsOff();
    EXPECT_EQ(fake->loads(), (std::vector<std::string>{url, url})) << "counted in the view given each time";
    EXPECT_TRUE(log.empty());
    base::setEventLogSink({});
}
