#include "page/KXBookControllerLink.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/OwnerMarker.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toolbar.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/EpubHighlighter.h"
#include "readers/SearchResult.h"
#include "readers/SearchResultsViewController.h"
#include "tests/readers/EpubFixture.h"
#include "tests/readers/EpubScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

using epubtest::ScreenFixture;

namespace {

// The measure's answer of a chapter of `pages` pages laid out in the
// screen's page views at a text size.
std::string measuredPages(double pages, int textSize = 100) {
    const gfx::Size window = ContentViewController::webViewFrame().size;
    return epubtest::measured(pages * window.width, window.height, window.width, window.height, textSize);
}

// The view last laid its chapter out at the text size (a chapter that
// reflows, in the screen's page views).
bool laidOutAt(const web::FakeWebView& view, int textSize) {
    const gfx::Size window = ContentViewController::webViewFrame().size;
    const std::string layout = Chapter::pageLayoutScript(window.width, window.height, 100, false);
    const std::string start = layout.substr(0, layout.find("})("));
    for (auto script = view.scripts().rbegin(); script != view.scripts().rend(); ++script)
        if (script->rfind(start, 0) == 0)
            return *script == Chapter::pageLayoutScript(window.width, window.height, textSize, false);
    return false;
}

// Two pixels whose four channels differ by a few steps at most (a JPEG's
// rounding).
bool closeTo(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xffu), y = static_cast<int>((b >> shift) & 0xffu);
        if (std::abs(x - y) > 6) return false;
    }
    return true;
}

class ClosingLink : public KXBookControllerLink {
public:
    base::Strong<KXBookEntity> getEntity() const override { return nullptr; }
    std::string getRootPath() const override { return {}; }
    base::Strong<KXPageTurner> getFlipController() const override { return nullptr; }
    base::Strong<ui::ViewController> getFlipBaseViewController() const override { return nullptr; }
    base::Strong<KXBaseControlPanelViewController> getControlPanelViewController() const override { return nullptr; }
    bool getIsHideBackBtn() const override { return false; }
    bool getIsHideWeiboBtn() const override { return false; }
    void close() override { ++closes; }
    int closes = 0;
};

class EPubScreenTest : public testing::Test, public ScreenFixture {
protected:
    std::string label(EPubViewController& screen) { return screen.getCurrentPageLabel()->text(); }
    std::string book(std::size_t chapters) { return writeBook(std::vector<std::string>(chapters, "<p>text</p>")); }
    ContentViewController& shown(EPubViewController& screen) { return *screen.shownPage(); }
};

} // namespace

// Pagination counts chapter after chapter; the label tells how far it got.
TEST_F(EPubScreenTest, PaginationLabelsAndTotals) {
    pagesPerChapter = {4, 0, 6};
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(book(3)).toString());
    EXPECT_TRUE(screen->isPaginating());
    EXPECT_EQ(label(*screen), "?/?");
    EXPECT_FALSE(screen->getPageViewController()->view()->userInteractionEnabled());
    // Done is ignored while the book is being counted.
    auto link = std::make_shared<ClosingLink>();
    screen->setBookController(link);
    screen->doneClicked();
    EXPECT_EQ(link->closes, 0);

    std::vector<std::string> labels;
    for (int turn = 0; turn < 1000 && screen->isPaginating(); ++turn) {
        paginate(*screen);
        labels.push_back(label(*screen));
    }
    EXPECT_EQ(label(*screen), "1/10");
    EXPECT_EQ(screen->getTotalPagesCount(), 10);
    EXPECT_TRUE(screen->getPageViewController()->view()->userInteractionEnabled());
    EXPECT_FLOAT_EQ(screen->getPageSlider()->value(), 10.0f);
    screen->doneClicked();
    EXPECT_EQ(link->closes, 1);

    // Page 0 of the third chapter is page 5 of the book: half way. The label
    // names it once it is shown, drawn.
    screen->loadSpine(2, 0, nullptr);
    EXPECT_EQ(label(*screen), "1/10");
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(label(*screen), "5/10");
    EXPECT_EQ(screen->getCurPageIndex(), 5);
    EXPECT_FLOAT_EQ(screen->getPageSlider()->value(), 50.0f);
    EXPECT_EQ(shown(*screen).tag, 4);
    EXPECT_EQ(shown(*screen).chapterIndex(), 2);
    EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), 0);
}

TEST_F(EPubScreenTest, LabelsWhilePaginating) {
    pagesPerChapter = {4, 0, 6};
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(book(3)).toString());
    std::vector<std::string> seen{label(*screen)};
    waitForOpening(*screen);
    // Step turn by turn, answering as the fixture does, and note each label.
    auto bookModel = screen->getLoadedEpub();
    web::FakeWebView::failUrl(base::Url::fileUrl(bookModel->spineArray()[1]->spinePath()).toString());
    for (int turn = 0; turn < 1000 && screen->isPaginating(); ++turn) {
        for (const auto& view : web::FakeWebView::views()) {
            if (!view->isHidden() || view->loads().empty()) continue;
            for (const auto& chapter : bookModel->spineArray())
                if (base::Url::fileUrl(chapter->spinePath()).toString() == view->loads().back())
                    web::FakeWebView::setAnswer(
                        Chapter::kMeasureScript,
                        measuredPages(pagesPerChapter[static_cast<std::size_t>(chapter->chapterIndex())]));
        }
        base::RunLoop::main().runOneTurn();
        if (seen.back() != label(*screen)) seen.push_back(label(*screen));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"?/?", "?/4", "1/10"}));
}

// Page numbers of the whole book map to chapters and pages within them;
// empty chapters are passed over and a number past the end shows nothing.
TEST_F(EPubScreenTest, PageLookupAndScroll) {
    auto screen = open(book(3), {4, 0, 6});
    struct Case { int number; int chapter; int page; };
    const Case cases[] = {{1, 0, 0}, {4, 0, 3}, {5, 2, 0}, {10, 2, 5}, {0, 0, 0}, {11, -1, 0}};
    for (const Case& c : cases) {
        auto page = base::make<ContentViewController>();
        page->setLoadedEpub(screen->getLoadedEpub());
        page->loadSpine(c.number);
        EXPECT_EQ(page->chapterIndex(), c.chapter) << c.number;
        EXPECT_EQ(page->currentPageInSpineIndex(), c.page) << c.number;
    }

    // Page 3 of a chapter scrolls three web views to the right, after the
    // style rules with the highlight rules and after the layout; all of
    // them, the direction query and the turn run where the document's
    // scripts cannot reach.
    auto page = base::make<ContentViewController>();
    page->setLoadedEpub(screen->getLoadedEpub());
    page->loadSpine(2, 3, nullptr);
    base::RunLoop::main().runUntilIdle();
    const auto& scripts = webViewOf(*page)->scripts();
    ASSERT_EQ(scripts.size(), 5u);
    ASSERT_EQ(webViewOf(*page)->styleRules().size(), 1u);
    const std::string& rules = webViewOf(*page)->styleRules()[0];
    EXPECT_EQ(rules.rfind(Chapter::readerStyleRules(728, 862, 100, false), 0), 0u) << rules;
    EXPECT_NE(rules.find("\nhighlight {background-color: yellow;}\n"), std::string::npos) << rules;
    EXPECT_NE(rules.find("\n::highlight(bookloom-hits) {background-color: yellow;}\n"), std::string::npos) << rules;
    EXPECT_EQ(webViewOf(*page)->isolatedScripts(), scripts);
    EXPECT_EQ(scripts[0], "getComputedStyle(document.documentElement).direction");
    EXPECT_EQ(scripts[1].rfind("(function (width, height, fixedLayout", 0), 0u) << scripts[1].substr(0, 60);
    EXPECT_EQ(scripts[2].rfind(" function pageScroll(xOffset, yOffset) {", 0), 0u);
    EXPECT_EQ(scripts[3], "pageScroll(2184.000000)");
    // The page then checks where it is painted, a frame later.
    EXPECT_NE(scripts[4].find("requestAnimationFrame"), std::string::npos) << scripts[4];
    EXPECT_EQ(webViewOf(*page)->fileRoot(), screen->getLoadedEpub()->unpackFolder());
    EXPECT_FALSE(webViewOf(*page)->userInteractionEnabled());
}

// A page's web view that loads its chapter again by itself (its engine lost
// the page) makes the page settle anew: it is settling, showing nothing,
// until that load ends; laid out and turned again once it has loaded, or
// settled as not shown when it fails.
TEST_F(EPubScreenTest, APageReloadingByItselfSettlesAgainWhenTheLoadEnds) {
    auto screen = open(book(1), {4});
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the load fails" : "the load ends");
        auto page = base::make<ContentViewController>();
        page->setLoadedEpub(screen->getLoadedEpub());
        page->loadSpine(0, 1, nullptr);
        base::RunLoop::main().runUntilIdle();
        ASSERT_TRUE(page->isShowingItsPage());
        int settled = 0;
        page->whenSettled([&] { ++settled; });
        auto view = webViewOf(*page);
        const std::string url = view->url();
        if (fails) web::FakeWebView::failUrl(url);
        const std::size_t scriptsBefore = view->scripts().size();
        view->load(url);
        base::RunLoop::main().runOneTurn();
        ASSERT_EQ(view->loads().size(), 2u);
        EXPECT_TRUE(page->isSettling()) << "while loading again";
        EXPECT_FALSE(page->isShowingItsPage());
        EXPECT_EQ(settled, 0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(page->isSettling());
        EXPECT_EQ(settled, 1);
        EXPECT_EQ(page->isShowingItsPage(), !fails);
        if (!fails) EXPECT_EQ(view->scripts().end()[-2], "pageScroll(728.000000)") << "then the painted check";
        else EXPECT_EQ(view->scripts().size(), scriptsBefore);
    }
}

TEST_F(EPubScreenTest, PagingNeighboursAndTurns) {
    auto screen = open(book(2), {2, 1});
    auto* pvc = screen->getPageViewController().get();
    EXPECT_FALSE(screen->viewControllerBeforeViewController(pvc, &shown(*screen)));
    auto next = std::dynamic_pointer_cast<ContentViewController>(
        screen->viewControllerAfterViewController(pvc, &shown(*screen)));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tag, 1);
    auto last = std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, next.get()));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->tag, 2);
    EXPECT_FALSE(screen->viewControllerAfterViewController(pvc, last.get()));

    // A finished turn to the last page updates the label and the slider.
    pvc->setViewControllers({last}, ui::PageViewControllerNavigationDirection::Forward, false);
    screen->didFinishAnimating(pvc, true, {}, true);
    EXPECT_EQ(label(*screen), "3/3");
    EXPECT_EQ(screen->getCurPageIndex(), 3);
}

// The host's page keys turn the pages as swipes do: forward and back across
// a chapter's end, nothing past either end of the book; the label, the
// slider and the page shown follow. None while the book is being counted.
TEST_F(EPubScreenTest, KeyTurnsGoAsSwipesDo) {
    auto screen = open(book(2), {2, 1});
    struct Step {
        bool forward;
        bool turns;
        const char* label;
        int chapter;
    };
    const Step steps[] = {
        {false, false, "1/3", 0}, {true, true, "2/3", 0}, {true, true, "3/3", 1},
        {true, false, "3/3", 1},  {false, true, "2/3", 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(screen->turnPage(s.forward), s.turns) << s.label;
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        EXPECT_EQ(label(*screen), s.label);
        EXPECT_EQ(screen->getCurPageIndex(), shown(*screen).tag + 1);
        EXPECT_EQ(shown(*screen).chapterIndex(), s.chapter) << s.label;
    }
    // While the book is counted again the keys turn nothing.
    screen->increaseTextSizeClicked();
    ASSERT_TRUE(screen->isPaginating());
    EXPECT_FALSE(screen->turnPage(true));
}

// The label and the slider name the page shown from the moment a turn
// shows it, while it still slides in: the first turn each way, by key and by
// swipe, and quick turns one after another; a swipe given up leaves them.
TEST_F(EPubScreenTest, TheLabelAndSliderFollowThePageFromTheMomentItIsShown) {
    auto screen = open(book(2), {3, 2});
    auto* pvc = screen->getPageViewController().get();
    using Dir = ui::PageViewControllerNavigationDirection;
    enum How { Key, Swipe, SwipeGivenUp };
    struct Step {
        How how;
        bool forward;
        double wait;   // seconds of the clock after the turn, before the next
        const char* label;
        float slider;
    };
    const Step steps[] = {
        {Key, true, 1.0, "2/5", 40},  {Key, false, 1.0, "1/5", 20},
        {Swipe, true, 1.0, "2/5", 40}, {Swipe, false, 1.0, "1/5", 20},
        {Key, true, 0.1, "2/5", 40},  {Key, true, 0.1, "3/5", 60},   {Key, true, 0.1, "4/5", 80},
        {Key, false, 0.1, "3/5", 60}, {SwipeGivenUp, true, 1.0, "3/5", 60},
    };
    for (const Step& s : steps) {
        const std::string what = std::string(s.how == Key ? "key " : "swipe ") + (s.forward ? "forward " : "back ") + s.label;
        if (s.how == Key) {
            ASSERT_TRUE(screen->turnPage(s.forward)) << what;
        } else {
            ASSERT_TRUE(pvc->beginInteractive(s.forward ? Dir::Forward : Dir::Reverse)) << what;
            pvc->finishInteractive(s.how == Swipe);
        }
        // No time has passed: the turn's slide has just begun.
        EXPECT_EQ(label(*screen), s.label) << what;
        EXPECT_EQ(screen->getCurPageIndex(), shown(*screen).tag + 1) << what;
        EXPECT_EQ(std::to_string(shown(*screen).tag + 1) + "/5", s.label) << what;
        EXPECT_FLOAT_EQ(screen->getPageSlider()->value(), s.slider) << what;
        base::RunLoop::main().advance(s.wait);
        EXPECT_EQ(label(*screen), s.label) << what;
    }
}

// Every chapter is counted in the one off-screen view the screen keeps,
// one after another.
TEST_F(EPubScreenTest, ChaptersAreCountedInOneKeptOffScreenView) {
    auto screen = open(book(3), {2, 1, 3});
    EXPECT_EQ(screen->getTotalPagesCount(), 6);
    std::vector<base::Strong<web::FakeWebView>> offscreen;
    for (const auto& view : web::FakeWebView::views())
        if (view->isHidden()) offscreen.push_back(view);
    ASSERT_EQ(offscreen.size(), 1u);
    std::vector<std::string> chapters;
    for (const auto& chapter : screen->getLoadedEpub()->spineArray())
        chapters.push_back(base::Url::fileUrl(chapter->spinePath()).toString());
    EXPECT_EQ(offscreen[0]->loads(), chapters);
    EXPECT_EQ(offscreen[0]->frame().size, ContentViewController::webViewFrame().size);

    // A new text size counts them again in the same view.
    screen->increaseTextSizeClicked();
    paginate(*screen);
    EXPECT_EQ(offscreen[0]->loads().size(), 6u);
    EXPECT_TRUE(laidOutAt(*offscreen[0], 125));
}

// The pages on either side of the shown one are made ahead, their chapter
// laid out and scrolled, as soon as the book is counted that far: a swipe
// shows one of them at once. The page left by a turn serves for a swipe
// back; pages made for another text size or search do not serve.
TEST_F(EPubScreenTest, ASwipedPageComesLaidOutFromThePagesMadeAhead) {
    pagesPerChapter = {3, 1, 1};
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(book(3)).toString());
    waitForOpening(*screen);
    auto* pvc = screen->getPageViewController().get();
    // Step the counting without running the turns after its end.
    auto bookModel = screen->getLoadedEpub();
    for (int turn = 0; turn < 1000 && screen->isPaginating(); ++turn) {
        for (const auto& view : web::FakeWebView::views()) {
            if (!view->isHidden() || view->loads().empty()) continue;
            for (const auto& chapter : bookModel->spineArray())
                if (base::Url::fileUrl(chapter->spinePath()).toString() == view->loads().back())
                    web::FakeWebView::setAnswer(
                        Chapter::kMeasureScript,
                        measuredPages(pagesPerChapter[static_cast<std::size_t>(chapter->chapterIndex())]));
        }
        base::RunLoop::main().runOneTurn();
    }
    ASSERT_FALSE(screen->isPaginating());
    auto first = std::dynamic_pointer_cast<ContentViewController>(screen->getCurContentViewController());
    EXPECT_FALSE(screen->viewControllerBeforeViewController(pvc, first.get()));
    auto next =
        std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, first.get()));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tag, 1);
    EXPECT_TRUE(next->isShowingItsPage()) << "made while the later chapters were counted";
    // A swipe given up and begun again finds the same page.
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, first.get()), next);

    // The turn: the page left is the one before, the next one is made.
    pvc->setViewControllers({next}, ui::PageViewControllerNavigationDirection::Forward, false);
    screen->didFinishAnimating(pvc, true, {first}, true);
    EXPECT_EQ(screen->viewControllerBeforeViewController(pvc, next.get()), first);
    base::RunLoop::main().runUntilIdle();
    auto third =
        std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, next.get()));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isShowingItsPage());
    EXPECT_EQ(third->currentPageInSpineIndex(), 2);
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, next.get()), third);

    // Another text size: the pages are made anew, at that size.
    screen->increaseTextSizeClicked();
    paginate(*screen);
    ContentViewController& now = shown(*screen);
    auto after = std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, &now));
    ASSERT_TRUE(after);
    EXPECT_NE(after, third);
    EXPECT_EQ(after->currentTextSize(), 125);
    EXPECT_TRUE(after->isShowingItsPage());
    // A search result to highlight: the page ahead no longer serves.
    screen->setCurrentSearchResult(std::make_shared<SearchResult>(0, 0, 0, "a word", "word"));
    auto marked =
        std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, &now));
    ASSERT_TRUE(marked);
    EXPECT_NE(marked, after);
    EXPECT_EQ(marked->currentSearchResult(), screen->getCurrentSearchResult());
}

// Quick swipes through a long chapter and into the next one, forwards and
// back, a few turns of the loop apart (less than a page's load and layout
// takes, about what one page ahead takes to be made): every page a swipe
// gets is already laid out and scrolled to its column, because a page no
// longer needed lends its layout to a new page of its chapter and the pages
// are made two ahead on either side, those the way the reader turns first.
TEST_F(EPubScreenTest, QuickSwipesAlwaysFindTheirPageLaidOut) {
    auto screen = open(book(2), {12, 3});
    auto* pvc = screen->getPageViewController().get();
    // Every page view seen, kept to count its loads after its page has gone.
    std::set<base::Strong<web::FakeWebView>> seen;
    auto loads = [&] {
        for (const auto& view : web::FakeWebView::views())
            if (!view->isHidden()) seen.insert(view);
        std::size_t count = 0;
        for (const auto& view : seen) count += view->loads().size();
        return count;
    };
    const std::size_t loadsBefore = loads();
    struct Case { bool forwards; int swipes; };
    const Case cases[] = {{true, 14}, {false, 14}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.swipes; ++i) {
            ContentViewController& from = shown(*screen);
            auto to = std::dynamic_pointer_cast<ContentViewController>(
                c.forwards ? screen->viewControllerAfterViewController(pvc, &from)
                           : screen->viewControllerBeforeViewController(pvc, &from));
            ASSERT_TRUE(to) << "swipe " << i;
            EXPECT_EQ(to->tag, from.tag + (c.forwards ? 1 : -1));
            EXPECT_TRUE(to->isShowingItsPage()) << (c.forwards ? "forwards" : "back") << " to page " << to->tag + 1;
            const auto left = pvc->viewControllers();
            pvc->setViewControllers({to}, c.forwards ? ui::PageViewControllerNavigationDirection::Forward
                                                     : ui::PageViewControllerNavigationDirection::Reverse,
                                    false);
            screen->didFinishAnimating(pvc, true, left, true);
            EXPECT_EQ(screen->getCurPageIndex(), to->tag + 1);
            for (int turn = 0; turn < 4; ++turn) {
                base::RunLoop::main().runOneTurn();
                loads();
            }
        }
    }
    EXPECT_EQ(label(*screen), "1/15");
    // Most pages were scrolled into a layout made before, not loaded anew.
    EXPECT_LT(loads() - loadsBefore, 14u) << "fewer than half of the 28 pages shown were loaded";
}

// A page checks that it is painted at the column asked for a frame after
// its turn. One that is not is styled, laid out and turned again; painted
// elsewhere still, it loads its chapter again with the chapter's scripts
// off, which the event log says, is laid out and turned (and restyled)
// again, and then settles, once, as it is: a document that never lets the
// turn land does not keep it settling. A page painted at its column asks for
// nothing more, and the next chapter a page loads runs its scripts again.
TEST_F(EPubScreenTest, APageWhoseTurnNeverLandsShowsItsChapterWithItsScriptsOffAndSettles) {
    auto screen = open(book(2), {4, 1});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    std::vector<std::string> lines;
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line); });
    struct NoSink {
        ~NoSink() { base::setEventLogSink({}); }
    } noSink;
    // Whatever the turn, the page is painted at its first column.
    web::FakeWebView::setAnswer("new Promise", "0,0");
    const std::string layout = Chapter::pageLayoutScript(ContentViewController::webViewFrame().size.width,
                                                         ContentViewController::webViewFrame().size.height, 100,
                                                         false);
    struct Case { int page; std::size_t loads; long turns; bool scriptsOff; };
    const Case cases[] = {{0, 1, 1, false}, {2, 2, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        lines.clear();
        auto page = base::make<ContentViewController>();
        page->setLoadedEpub(screen->getLoadedEpub());
        int settled = 0;
        page->whenSettled([&] { ++settled; });
        page->loadSpine(0, c.page, nullptr);
        EXPECT_TRUE(base::RunLoop::main().runUntilIdle());
        EXPECT_FALSE(page->isSettling());
        EXPECT_EQ(settled, 1);
        EXPECT_TRUE(page->isShowingItsPage());
        auto view = webViewOf(*page);
        ASSERT_EQ(view->loads().size(), c.loads);
        EXPECT_EQ(view->loads().back(), view->loads().front());
        EXPECT_EQ(view->scriptsDisabled(), c.scriptsOff);
        const std::string turn = "pageScroll(" + std::to_string(c.page * 728) + ".000000)";
        EXPECT_EQ(std::count(view->scripts().begin(), view->scripts().end(), turn), c.turns);
        EXPECT_EQ(std::count(view->scripts().begin(), view->scripts().end(), layout), c.turns)
            << "laid out at each load and once again after each";
        const std::string said = "chapter " + base::logFileName(spine[0]->spinePath()) + " is shown with its scripts off";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(said) != std::string::npos; }),
                  c.scriptsOff ? 1 : 0);
        EXPECT_EQ(spine[0]->scriptsOff(), c.scriptsOff) << "its other pages and counts too";
        if (!c.scriptsOff) continue;
        page->loadSpine(1, 0, nullptr);
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(view->scriptsDisabled()) << "the next chapter runs its scripts";
    }
}

// A page lends its layout only to a page of the same chapter, book, text
// size and search result, once it is laid out; the borrower then shows its
// own column with one scroll, and the lender shows nothing.
TEST_F(EPubScreenTest, APageLendsItsLayoutOnlyWhereItServes) {
    auto screen = open(book(2), {3, 2});
    auto hit = std::make_shared<SearchResult>(0, 0, 0, "a word", "word");
    auto make = [&](int size, std::shared_ptr<SearchResult> result) {
        auto page = base::make<ContentViewController>();
        page->setLoadedEpub(screen->getLoadedEpub());
        page->setCurrentTextSize(size);
        page->setCurrentSearchResult(std::move(result));
        return page;
    };
    struct Case { const char* what; int number; int size; bool marked; bool laidOut; bool serves; };
    const Case cases[] = {{"same chapter", 3, 100, false, true, true},
                          {"other chapter", 4, 100, false, true, false},
                          {"other text size", 2, 125, false, true, false},
                          {"other search result", 2, 100, true, true, false},
                          {"not laid out yet", 2, 100, false, false, false}};
    for (const Case& c : cases) {
        auto lender = make(100, nullptr);
        lender->loadSpine(1);
        if (c.laidOut) base::RunLoop::main().runUntilIdle();
        auto lent = lender->curWebView();
        auto page = make(c.size, c.marked ? hit : nullptr);
        EXPECT_EQ(page->loadSpine(c.number, *lender), c.serves) << c.what;
        base::RunLoop::main().runUntilIdle();
        if (!c.serves) {
            EXPECT_EQ(lender->curWebView(), lent) << c.what;
            continue;
        }
        EXPECT_EQ(page->curWebView(), lent);
        EXPECT_EQ(lent->superview(), page->view().get());
        EXPECT_TRUE(page->isShowingItsPage());
        EXPECT_EQ(page->currentPageInSpineIndex(), 2);
        EXPECT_EQ(webViewOf(*page)->loads().size(), 1u) << "no load of its own";
        EXPECT_EQ(webViewOf(*page)->scripts().end()[-2], "pageScroll(1456.000000)") << "then the painted check";
        EXPECT_EQ(lender->chapterIndex(), -1);
        EXPECT_FALSE(lender->isShowingItsPage());
        EXPECT_NE(lender->curWebView(), lent);
    }
}

// A page jumped to loads in the web view of a page no longer needed, whose
// engine page is set up already: a search hit picked as a slider jump does.
// Each jump comes as soon as the page of the one before is shown, so that
// the pages around that one are still being made and are let go: the page
// left is what lends its view, also one made for the hit picked before
// (another search result), which no place can take as it is. Or it comes
// from rest, every page around the page before made: the pages made around
// a page leave one web view to lend, for the next jump.
TEST_F(EPubScreenTest, EachJumpLoadsInAWebViewMadeBeforeASearchHitsAsASlidersDoes) {
    for (const auto& [hits, fromRest] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                         std::pair{true, true}}) {
        SCOPED_TRACE(fromRest ? "from rest" : "at once");
        auto screen = open(book(8), std::vector<int>(8, 3));
        for (int jump = 0; jump < 4; ++jump) {
            const int chapter = 1 + 2 * jump;
            std::set<web::WebView*> before;
            for (const auto& view : web::FakeWebView::views())
                if (!view->loads().empty()) before.insert(view.get());
            screen->loadSpine(chapter, 1,
                              hits ? std::make_shared<SearchResult>(chapter, 1, 0, "text", "text") : nullptr);
            auto page = screen->getCurContentViewController();
            ASSERT_EQ(page->chapterIndex(), chapter);
            // (The first takes a fresh view: the pages around the first page
            // are the neighbours of the page shown until it is drawn.)
            if (jump > 0) {
                EXPECT_TRUE(before.count(page->curWebView().get()))
                    << (hits ? "hit " : "slider jump ") << jump << " loads in a new web view";
            }
            for (int turn = 0; turn < 100 && !(screen->shownPage() == page.get() && page->isReady()); ++turn)
                base::RunLoop::main().runOneTurn();
            ASSERT_EQ(screen->shownPage(), page.get());
            ASSERT_TRUE(page->isShowingItsPage());
            if (hits) {
                EXPECT_EQ(page->currentSearchResult()->chapterIndex(), chapter);
            }
            if (fromRest) base::RunLoop::main().runUntilIdle();
        }
    }
}

// A jump loads the page jumped to alone: the pages around it are made once
// it is laid out, so that their loads do not hold it up; then a swipe
// either way finds its page laid out.
TEST_F(EPubScreenTest, AJumpLoadsItsPageBeforeThePagesAroundIt) {
    auto screen = open(book(2), {6, 4});
    auto* pvc = screen->getPageViewController().get();
    auto loading = [] {
        int count = 0;
        for (const auto& view : web::FakeWebView::views())
            if (!view->isHidden() && view->isLoading()) ++count;
        return count;
    };
    screen->getPageSlider()->setValue(50);
    screen->slidingEnded();
    ContentViewController& jumped = *screen->getCurContentViewController();
    ASSERT_EQ(jumped.tag, 4);
    EXPECT_FALSE(jumped.isShowingItsPage());
    EXPECT_EQ(shown(*screen).tag, 0) << "the page shown stays until the page jumped to is drawn";
    for (int turn = 0; turn < 50 && !jumped.isShowingItsPage(); ++turn) {
        EXPECT_LE(loading(), 1) << "turn " << turn;
        base::RunLoop::main().runOneTurn();
    }
    ASSERT_TRUE(jumped.isShowingItsPage());
    base::RunLoop::main().runUntilIdle();
    for (auto* made : {screen->viewControllerBeforeViewController(pvc, &jumped).get(),
                       screen->viewControllerAfterViewController(pvc, &jumped).get()}) {
        auto* page = dynamic_cast<ContentViewController*>(made);
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->isShowingItsPage()) << page->tag;
    }

    // A jump at once after that: the pages still loading around the page
    // left are let go, so the page jumped to loads alone again.
    screen->getPageSlider()->setValue(30);
    screen->slidingEnded();
    ContentViewController& near = shown(*screen);
    ASSERT_EQ(near.tag, 2);
    ASSERT_TRUE(near.isShowingItsPage()) << "the page made ahead for it";
    // (The pages around it are made one at a time, the first by a scroll
    // of a layout of its chapter: a load comes soon.)
    for (int turn = 0; turn < 50 && loading() == 0; ++turn) base::RunLoop::main().runOneTurn();
    ASSERT_GT(loading(), 0) << "the pages around it are loading";
    screen->getPageSlider()->setValue(100);
    screen->slidingEnded();
    ContentViewController& far = *screen->getCurContentViewController();
    ASSERT_EQ(far.tag, 9);
    // (It loads, or is made by a scroll of its chapter laid out for a page
    // around a page before, kept to lend.)
    EXPECT_EQ(loading() - (far.curWebView()->isLoading() ? 1 : 0), 0) << "only the page jumped to loads";
    EXPECT_TRUE(far.isSettling() || far.isShowingItsPage()) << "the page jumped to is being made";
}

// The pages around the page looked at are made one at a time, each once the
// one made before it is drawn, nearest first: after a jump, once the page
// jumped to is drawn, the page after it, then the one before; once the
// reader turns, the pages the way they turn before those behind; at most
// one besides the page a turn waits for. (Chapters of one page each: every
// page is a load of its own.)
TEST_F(EPubScreenTest, PagesAroundAreMadeOneAtATimeTheWayTheReaderTurnsFirst) {
    auto screen = open(book(9), std::vector<int>(9, 1));
    const auto& spine = screen->getLoadedEpub()->spineArray();
    // The chapters the page views load, in order, and the most loading at
    // once (every page view seen is kept, to read its loads to the end).
    std::map<base::Strong<web::FakeWebView>, std::size_t> read;
    std::vector<int> order;
    int most = 0;
    bool before = true;
    auto look = [&] {
        int loading = 0;
        for (const auto& view : web::FakeWebView::views()) {
            if (view->isHidden()) continue;
            loading += view->isLoading() ? 1 : 0;
            read.emplace(view, before ? view->loads().size() : 0);
        }
        for (auto& [view, count] : read)
            for (; count < view->loads().size(); ++count)
                for (const auto& chapter : spine)
                    if (base::Url::fileUrl(chapter->spinePath()).toString() == view->loads()[count])
                        order.push_back(chapter->chapterIndex());
        most = std::max(most, loading);
    };
    look();
    before = false;
    screen->loadSpine(4, 0, nullptr);
    ContentViewController& jumped = *screen->getCurContentViewController();
    look();
    for (int turn = 0; turn < 100 && !jumped.isReady(); ++turn) {
        base::RunLoop::main().runOneTurn();
        look();
    }
    ASSERT_TRUE(jumped.isReady());
    EXPECT_EQ(most, 1) << "the page jumped to loads alone until it is drawn";
    EXPECT_EQ(order, std::vector<int>({4, 5})) << "then the page after it";
    // At once two turns forwards, onto the page after it, still loading,
    // and the one after that: from there, the two pages on are made before
    // the one behind, which is the page passed on the way, made once.
    ASSERT_TRUE(screen->turnPage(true));
    look();
    ASSERT_TRUE(screen->turnPage(true));
    for (int turn = 0; turn < 200 && order.size() < 5; ++turn) {
        base::RunLoop::main().runOneTurn();
        look();
    }
    base::RunLoop::main().runUntilIdle();
    look();
    EXPECT_EQ(order, std::vector<int>({4, 5, 6, 7, 8}));
    EXPECT_EQ(most, 2) << "the page turned to, and one page ahead";
    EXPECT_EQ(shown(*screen).tag, 6);
}

// A swipe onto a page still being laid out does not hold up the pages after
// it: the next one is made at once, beside it, and the one after that once
// the next is drawn, so that the swipes that follow find them.
TEST_F(EPubScreenTest, ASwipeOntoAPageStillLoadingGoesOnMakingThePagesAfterIt) {
    auto screen = open(book(1), {12});
    auto* pvc = screen->getPageViewController().get();
    auto loading = [] {
        int count = 0;
        for (const auto& view : web::FakeWebView::views())
            if (!view->isHidden() && view->isLoading()) ++count;
        return count;
    };
    // Three swipes with no turn of the loop between them: the third page
    // on was made by the first swipe and is still loading.
    for (int i = 0; i < 3; ++i) {
        ContentViewController& from = shown(*screen);
        auto to = screen->viewControllerAfterViewController(pvc, &from);
        ASSERT_TRUE(to);
        const auto left = pvc->viewControllers();
        pvc->setViewControllers({to}, ui::PageViewControllerNavigationDirection::Forward, false);
        screen->didFinishAnimating(pvc, true, left, true);
    }
    ASSERT_EQ(shown(*screen).tag, 3);
    ASSERT_FALSE(shown(*screen).isShowingItsPage());
    // The page after it is made already: asked twice, the same page comes
    // (a page not made ahead would be made anew at each asking).
    auto next = screen->viewControllerAfterViewController(pvc, &shown(*screen));
    ASSERT_TRUE(next);
    EXPECT_EQ(std::dynamic_pointer_cast<ContentViewController>(next)->tag, 4);
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, &shown(*screen)), next);
    auto* nextPage = std::dynamic_pointer_cast<ContentViewController>(next).get();
    EXPECT_TRUE(nextPage->isSettling()) << "the page after it is made beside it";
    EXPECT_GE(loading(), 1);
    // The page two on, once the next is drawn.
    for (int turn = 0; turn < 100 && !nextPage->isReady(); ++turn) base::RunLoop::main().runOneTurn();
    ASSERT_TRUE(nextPage->isReady());
    auto twoOn = screen->viewControllerAfterViewController(pvc, next.get());
    ASSERT_TRUE(twoOn);
    EXPECT_EQ(std::dynamic_pointer_cast<ContentViewController>(twoOn)->tag, 5);
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, next.get()), twoOn);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ContentViewController>(twoOn)->isShowingItsPage());
}

// Turns quicker than their pages are made (chapters of one page each, the
// later ones slower to load): the page shown moves on through the pages the
// turns passed as each is drawn, with its label, while the last turn's page
// is waited for. The pages on the way are made one after another, not all at
// once: the last turn's page, which no page was made ahead for, is loaded
// once the page before it has settled. No page is made twice, and the last
// turn's page ends it.
TEST_F(EPubScreenTest, QuickTurnsShowThePagesTheyPassAsTheyAreDrawn) {
    scriptedChapters = false;
    auto screen = open(book(16), std::vector<int>(16, 1));
    auto* pvc = screen->getPageViewController().get();
    const auto& spine = screen->getLoadedEpub()->spineArray();
    // Chapter N + 1 (the page of tag N) loads in N - 2 seconds from 3 to 7,
    // and in a second from 8 on.
    for (int tag = 3; tag < 16; ++tag)
        web::FakeWebView::delayUrl(base::Url::fileUrl(spine[std::size_t(tag)]->spinePath()).toString(),
                                   tag < 8 ? tag - 2 : 1);
    // At every frame the page shown shows its page. (A turn's slide shows
    // the page left as it was when the turn began.)
    int blank = 0;
    const auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, [&] {
        if (!shown(*screen).isShowingItsPage()) ++blank;
    });
    // Every view seen from now on, and the loads each had before (the
    // count's among them).
    std::map<base::Strong<web::FakeWebView>, std::size_t> seen;
    bool before = true;
    auto look = [&] {
        for (const auto& view : web::FakeWebView::views()) seen.emplace(view, before ? view->loads().size() : 0);
    };
    auto loadsOf = [&](int tag) {
        const std::string url = base::Url::fileUrl(spine[std::size_t(tag)]->spinePath()).toString();
        std::size_t loads = 0;
        for (const auto& [view, earlier] : seen)
            loads += std::size_t(std::count(view->loads().begin() + std::ptrdiff_t(earlier), view->loads().end(), url));
        return loads;
    };
    look();
    before = false;
    // Five quick keys from the first page: 1 and 2 are made ahead and shown
    // at once, 3 and 4 are passed (4 made beside 3 as the turn to 3 waits),
    // 5 is waited for.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(screen->turnPage(true));
    look();
    ASSERT_EQ(std::dynamic_pointer_cast<ContentViewController>(pvc->waitingViewController())->tag, 5);
    EXPECT_EQ(shown(*screen).tag, 2);
    struct Step { double at; int shown; const char* label; bool waits; std::size_t loadsOfTheLast; };
    const Step steps[] = {{0.5, 2, "3/16", true, 0},  {1.5, 3, "4/16", true, 0}, {2.5, 4, "5/16", true, 1},
                          {4.5, 4, "5/16", true, 1},  {5.5, 5, "6/16", false, 1}};
    double now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        for (; now < step.at; now += 0.05) {
            base::RunLoop::main().advance(0.05);
            look();
        }
        base::RunLoop::main().runUntilIdle();
        look();
        EXPECT_EQ(shown(*screen).tag, step.shown);
        EXPECT_TRUE(shown(*screen).isReady());
        EXPECT_EQ(label(*screen), step.label);
        EXPECT_EQ(pvc->waitingViewController() != nullptr, step.waits);
        EXPECT_EQ(loadsOf(5), step.loadsOfTheLast) << "the last turn's page is loaded once page 4 has settled";
    }
    // Nine quick keys more, each page on the way a second to load: the page
    // shown moves on through them to the last, each loaded once, and no
    // page on the screen lends its web view to the pages made meanwhile.
    std::vector<int> pagesShown{shown(*screen).tag};
    auto watch = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            base::RunLoop::main().advance(0.05);
            look();
            if (shown(*screen).tag != pagesShown.back()) pagesShown.push_back(shown(*screen).tag);
        }
    };
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(screen->turnPage(true));
        watch(0.25);
    }
    for (int turn = 0; turn < 400 && (pagesShown.back() != 14 || pvc->waitingViewController()); ++turn) watch(0.05);
    base::RunLoop::main().removePhaseHook(hook);
    EXPECT_EQ(pagesShown.back(), 14);
    EXPECT_TRUE(std::is_sorted(pagesShown.begin(), pagesShown.end()));
    EXPECT_GT(pagesShown.size(), 2u) << "the page shown moves on before the last page";
    EXPECT_EQ(blank, 0);
    // Each page passed was loaded once.
    for (int tag = 3; tag <= 14; ++tag) EXPECT_LE(loadsOf(tag), 1u) << "page " << tag + 1;
}

// A text size change while quick turns wait for a page not made yet (held
// until the page before it settles) keeps that page's place: the page at the
// new size is the one of the chapter the last turn went to.
TEST_F(EPubScreenTest, ATextSizeChangeDuringQuickTurnsKeepsThePlaceOfTheLastTurn) {
    scriptedChapters = false;
    auto screen = open(book(8), std::vector<int>(8, 1));
    auto* pvc = screen->getPageViewController().get();
    const auto& spine = screen->getLoadedEpub()->spineArray();
    auto urlOf = [&](int tag) { return base::Url::fileUrl(spine[std::size_t(tag)]->spinePath()).toString(); };
    for (int tag = 3; tag < 8; ++tag) web::FakeWebView::delayUrl(urlOf(tag), tag - 2);
    // Five quick keys: 1 and 2 shown, 3 and 4 passed, 5 held.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(screen->turnPage(true));
    auto held = std::dynamic_pointer_cast<ContentViewController>(pvc->waitingViewController());
    ASSERT_TRUE(held);
    ASSERT_EQ(held->tag, 5);
    ASSERT_TRUE(held->isHeld());
    // At the larger size each chapter has two pages: the sixth chapter's
    // first page is page 11.
    for (int tag = 3; tag < 8; ++tag) web::FakeWebView::delayUrl(urlOf(tag), 0);
    pagesPerChapter = std::vector<int>(8, 2);
    screen->increaseTextSizeClicked();
    paginate(*screen);
    for (int turn = 0; turn < 200 && !screen->isAtRest(); ++turn) base::RunLoop::main().advance(0.1);
    EXPECT_EQ(shown(*screen).chapterIndex(), 5);
    EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), 0);
    EXPECT_EQ(label(*screen), "11/16");
}

// A page on the way whose chapter runs its scripts holds up no later page:
// its scripts may keep it from ever being laid out. Quick turns past two
// such pages that never load make the last turn's page at once, and it is
// shown.
TEST_F(EPubScreenTest, APageOnTheWayThatRunsScriptsHoldsUpNoLaterTurn) {
    auto screen = open(book(8), std::vector<int>(8, 1));
    auto* pvc = screen->getPageViewController().get();
    const auto& spine = screen->getLoadedEpub()->spineArray();
    for (int tag : {3, 4})
        web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[std::size_t(tag)]->spinePath()).toString());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(screen->turnPage(true));
    auto last = std::dynamic_pointer_cast<ContentViewController>(pvc->waitingViewController());
    ASSERT_TRUE(last);
    ASSERT_EQ(last->tag, 5);
    EXPECT_FALSE(last->isHeld());
    for (int turn = 0; turn < 100 && shown(*screen).tag != 5; ++turn) base::RunLoop::main().advance(0.1);
    EXPECT_EQ(shown(*screen).tag, 5);
    EXPECT_TRUE(shown(*screen).isShowingItsPage());
    EXPECT_EQ(label(*screen), "6/8");
}

// While the book is counted, only the pages next to the shown one are made
// ahead, and not before the first page is laid out: the count and the first
// page share the browser with as few loads as may be.
TEST_F(EPubScreenTest, WhileCountingTheFirstPageLoadsFirstAndOnlyItsNeighboursAreMade) {
    const std::string path = book(3);
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    auto* pvc = screen->getPageViewController().get();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    waitForOpening(*screen);
    const auto& spine = screen->getLoadedEpub()->spineArray();
    // The first chapter never loads with its scripts on: in the page, and in
    // the count until it is laid out apart once the wait ends, which takes
    // a while; the last one holds the count after the second is counted.
    const std::string firstChapter = base::Url::fileUrl(spine[0]->spinePath()).toString();
    web::FakeWebView::stallUrlWithScripts(firstChapter);
    web::FakeWebView::delayUrl(firstChapter, 30);
    web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[2]->spinePath()).toString());
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(5));
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    ASSERT_TRUE(webViewOf(shown(*screen))->isLoading());
    ASSERT_FALSE(webViewOf(shown(*screen))->scriptsDisabled());
    base::RunLoop::main().advance(31);
    for (int turn = 0; turn < 20 && spine[1]->pageCount() == 0; ++turn) base::RunLoop::main().runOneTurn();
    ASSERT_TRUE(screen->isPaginating());
    ASSERT_EQ(spine[0]->pageCount(), 5);
    ASSERT_EQ(screen->getTotalPagesCount(), 10);
    // The chapter runs without its scripts from now on: the first page,
    // which they held, loads it again without them.
    ContentViewController& first = shown(*screen);
    EXPECT_TRUE(webViewOf(first)->scriptsDisabled());
    ASSERT_TRUE(first.isSettling());
    // Not made ahead: each asking makes a page anew.
    EXPECT_NE(screen->viewControllerAfterViewController(pvc, &first),
              screen->viewControllerAfterViewController(pvc, &first));

    // The first page shows (here: its load fails); then its neighbour is
    // made ahead, and the page two on is not while the count goes on.
    web::FakeWebView::failUrl(base::Url::fileUrl(spine[0]->spinePath()).toString());
    auto firstView = webViewOf(first);
    first.webViewDidFailLoad(*firstView, web::WebError{web::WebView::kErrorNotFound, "gone"});
    auto next = screen->viewControllerAfterViewController(pvc, &first);
    ASSERT_TRUE(next);
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, &first), next);
    EXPECT_NE(screen->viewControllerAfterViewController(pvc, next.get()),
              screen->viewControllerAfterViewController(pvc, next.get()));
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    paginate(*screen);
    auto twoOn = screen->viewControllerAfterViewController(pvc, next.get());
    EXPECT_EQ(screen->viewControllerAfterViewController(pvc, next.get()), twoOn) << "made ahead once counted";
}

// While the book is counted, the page after the first, made ahead once its
// chapter is counted, is laid out before the count loads another chapter:
// the count's loads follow one another without a pause and could keep the
// page's load waiting until the whole book is counted. A page that is not
// laid out within the wait is waited for once only.
TEST_F(EPubScreenTest, WhileCountingThePageAfterTheFirstIsLaidOutBeforeTheCountGoesOn) {
    for (const bool stalls : {false, true}) {
        SCOPED_TRACE(stalls ? "the page never loads" : "the page loads");
        // (The clock advanced below lets the count go on with the answer of
        // the last chapter answered: the chapters after the first have one
        // length.)
        pagesPerChapter = {1, 5, 5, 5};
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        auto* pvc = screen->getPageViewController().get();
        screen->loadEpub(base::Url::fileUrl(book(4)).toString());
        waitForOpening(*screen);
        const auto& spine = screen->getLoadedEpub()->spineArray();
        auto countView = [] {
            for (const auto& view : web::FakeWebView::views())
                if (view->isHidden() && !view->loads().empty()) return view;
            return base::Strong<web::FakeWebView>();
        };
        auto answerCount = [&] {
            auto view = countView();
            for (const auto& chapter : spine)
                if (view && base::Url::fileUrl(chapter->spinePath()).toString() == view->loads().back())
                    web::FakeWebView::setAnswer(
                        Chapter::kMeasureScript,
                        measuredPages(pagesPerChapter[static_cast<std::size_t>(chapter->chapterIndex())]));
        };
        // Turn by turn until the page after the first is made ahead (asked
        // twice, the same page comes).
        base::Strong<ui::ViewController> next;
        for (int turn = 0; turn < 100 && screen->isPaginating() && !next; ++turn) {
            answerCount();
            base::RunLoop::main().runOneTurn();
            ContentViewController& first = shown(*screen);
            if (spine[1]->pageCount() == 0) continue;
            auto asked = screen->viewControllerAfterViewController(pvc, &first);
            if (asked && asked == screen->viewControllerAfterViewController(pvc, &first)) next = asked;
        }
        ASSERT_TRUE(next);
        auto* nextPage = dynamic_cast<ContentViewController*>(next.get());
        ASSERT_TRUE(nextPage);
        ASSERT_EQ(nextPage->tag, 1);
        ASSERT_TRUE(screen->isPaginating());
        ASSERT_TRUE(nextPage->isSettling());
        if (stalls) web::FakeWebView::stallUrl(base::Url::fileUrl(spine[1]->spinePath()).toString());
        const std::size_t countLoads = countView()->loads().size();
        for (int turn = 0; turn < 50 && !nextPage->isShowingItsPage(); ++turn) {
            EXPECT_EQ(countView()->loads().size(), countLoads) << "turn " << turn;
            answerCount();
            base::RunLoop::main().runOneTurn();
        }
        if (stalls) {
            EXPECT_FALSE(nextPage->isShowingItsPage());
            base::RunLoop::main().advance(EPubViewController::kNeighbourWait / 2);
            EXPECT_EQ(countView()->loads().size(), countLoads) << "within the wait";
            base::RunLoop::main().advance(EPubViewController::kNeighbourWait);
            EXPECT_GT(countView()->loads().size(), countLoads) << "after the wait";
        } else {
            EXPECT_TRUE(nextPage->isShowingItsPage());
            EXPECT_TRUE(screen->isPaginating()) << "laid out while the book is counted";
        }
        // The count goes on to its end, waiting no more for the stalled page.
        paginate(*screen);
        EXPECT_EQ(screen->getTotalPagesCount(), 16);
        EXPECT_EQ(screen->viewControllerAfterViewController(pvc, &shown(*screen)), next);
    }
}

TEST_F(EPubScreenTest, SliderMovesTheLabelAndJumpsOnRelease) {
    auto screen = open(book(2), {5, 5});
    auto slider = screen->getPageSlider();
    slider->setValue(0);
    screen->slidingStarted();
    EXPECT_EQ(label(*screen), "1/10");
    slider->setValue(47);
    screen->slidingStarted();
    EXPECT_EQ(label(*screen), "4/10");
    EXPECT_EQ(shown(*screen).tag, 0) << "moving changes no page";
    // Let go: the label names the page shown, until the page jumped to is
    // drawn and shown.
    screen->slidingEnded();
    EXPECT_EQ(shown(*screen).tag, 0);
    EXPECT_EQ(label(*screen), "1/10");
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(shown(*screen).tag, 3);
    EXPECT_EQ(screen->getCurPageIndex(), 4);
    EXPECT_EQ(label(*screen), "4/10");
    slider->setValue(0);
    screen->slidingEnded();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(shown(*screen).tag, 0);
}

// A slider released while the book is counted again after a text size
// change is a jump: the page it shows stays, and the place shown before the
// change is not gone back to when its chapter is counted.
TEST_F(EPubScreenTest, ASliderReleasedDuringTheCountWinsOverThePlaceKept) {
    auto screen = open(book(3), {2, 2, 2});
    screen->loadSpine(1, 1, nullptr);
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(screen->getCurPageIndex(), 4);
    pagesPerChapter = {4, 4, 4};
    screen->increaseTextSizeClicked();
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(4, 125));
    for (int turn = 0; turn < 1000 && screen->getTotalPagesCount() < 4; ++turn) base::RunLoop::main().runOneTurn();
    ASSERT_EQ(screen->getTotalPagesCount(), 4) << "the first chapter is counted, the shown one not yet";
    ASSERT_TRUE(screen->isPaginating());

    screen->getPageSlider()->setValue(50);
    screen->slidingEnded();
    paginate(*screen);
    EXPECT_EQ(screen->getTotalPagesCount(), 12);
    EXPECT_EQ(screen->getCurPageIndex(), 2);
    EXPECT_EQ(label(*screen), "2/12");
    EXPECT_EQ(shown(*screen).tag, 1);
    EXPECT_EQ(shown(*screen).chapterIndex(), 0);
    EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), 1);
}

// Text size in steps of 25 within 50..200; each change counts the book again
// and keeps the place in the text shown.
TEST_F(EPubScreenTest, TextSizeStepsLimitsAndRepagination) {
    auto screen = open(book(2), {5, 5});
    screen->slidingEnded();
    screen->getPageSlider()->setValue(90);
    screen->slidingEnded();
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(screen->getCurPageIndex(), 9);

    // Larger text, fewer pages: the fourth of the second chapter's five
    // pages begins three fifths into it, on the second of its three pages
    // now.
    pagesPerChapter = {3, 3};
    screen->increaseTextSizeClicked();
    EXPECT_TRUE(screen->isPaginating());
    screen->increaseTextSizeClicked();  // ignored while counting
    paginate(*screen);
    EXPECT_EQ(screen->getCurrentTextSize(), 125);
    EXPECT_EQ(screen->getTotalPagesCount(), 6);
    EXPECT_EQ(label(*screen), "5/6");
    EXPECT_EQ(shown(*screen).tag, 4);
    EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), 1);
    EXPECT_TRUE(laidOutAt(*webViewOf(shown(*screen)), 125));

    for (int size : {150, 175, 200}) {
        screen->increaseTextSizeClicked();
        paginate(*screen);
        EXPECT_EQ(screen->getCurrentTextSize(), size);
    }
    EXPECT_FALSE(screen->getIncTextSizeButton()->isEnabled());
    screen->increaseTextSizeClicked();
    EXPECT_FALSE(screen->isPaginating());
    EXPECT_EQ(screen->getCurrentTextSize(), 200);
    for (int i = 0; i < 6; ++i) {
        screen->decreaseTextSizeClicked();
        paginate(*screen);
    }
    EXPECT_EQ(screen->getCurrentTextSize(), 50);
    EXPECT_FALSE(screen->getDecTextSizeButton()->isEnabled());
    EXPECT_TRUE(screen->getIncTextSizeButton()->isEnabled());
    screen->decreaseTextSizeClicked();
    EXPECT_EQ(screen->getCurrentTextSize(), 50);
}

// After a text size change the page shown is the one holding the place in
// the text that was shown, once the book is counted again, though the
// chapters before it count other pages now: the label names it, and the
// next turn shows the page after it in the text.
TEST_F(EPubScreenTest, ATextSizeChangeKeepsThePlaceShown) {
    struct Case {
        const char* what;
        std::vector<int> before, after;
        int chapter, page;          // shown before the change
        int shownPage;              // within the chapter after it
        const char* label;
        int nextChapter, nextPage;  // after the next turn
    };
    const Case cases[] = {
        {"the first chapter grows", {1, 2, 2}, {3, 2, 2}, 1, 0, 0, "4/7", 1, 1},
        {"the chapters before and the shown one grow", {1, 4, 2}, {3, 6, 2}, 1, 2, 3, "7/11", 1, 4},
        {"the first chapter shrinks", {3, 2, 2}, {1, 2, 2}, 1, 1, 1, "3/5", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open(book(3), c.before);
        screen->loadSpine(c.chapter, c.page, nullptr);
        pagesPerChapter = c.after;
        screen->increaseTextSizeClicked();
        paginate(*screen);
        EXPECT_EQ(label(*screen), c.label);
        EXPECT_EQ(std::to_string(screen->getCurPageIndex()) + "/" + std::to_string(screen->getTotalPagesCount()),
                  c.label);
        EXPECT_EQ(shown(*screen).tag + 1, screen->getCurPageIndex());
        EXPECT_EQ(shown(*screen).chapterIndex(), c.chapter);
        EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), c.shownPage);
        EXPECT_TRUE(laidOutAt(*webViewOf(shown(*screen)), 125));

        ASSERT_TRUE(screen->turnPage(true));
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        EXPECT_EQ(shown(*screen).chapterIndex(), c.nextChapter);
        EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), c.nextPage);
        EXPECT_EQ(screen->getCurPageIndex(), shown(*screen).tag + 1);
        EXPECT_EQ(label(*screen), std::to_string(shown(*screen).tag + 1) + "/" +
                                      std::to_string(screen->getTotalPagesCount()));
        ASSERT_TRUE(screen->turnPage(false));
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        EXPECT_EQ(shown(*screen).chapterIndex(), c.chapter);
        EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), c.shownPage);
        EXPECT_EQ(label(*screen), c.label);
    }
}

// A text size change lays the book out anew, but the page shown stays on
// screen until the page at the new size has drawn its page (laid out and
// turned to it): at every turn of the loop, from the click on, the paging
// view shows a page that shows its page, also while the chapter list is
// open. Each change shows two new pages in turn: the same page of the
// chapter at once, then, once the chapter is counted, the page holding the
// place kept.
TEST_F(EPubScreenTest, ATextSizeChangeKeepsThePageShownUntilTheNewOneIsDrawn) {
    auto screen = open(book(3), {2, 4, 2});
    screen->loadSpine(1, 2, nullptr);
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(shown(*screen).isShowingItsPage());
    struct Step {
        bool larger;
        std::vector<int> pages;
        int size;
        int page;   // within the chapter, once counted
    };
    const Step steps[] = {{true, {3, 6, 2}, 125, 3}, {false, {2, 4, 2}, 100, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.larger ? "A+" : "A-");
        auto* pvc = screen->getPageViewController().get();
        const auto before = pvc->viewControllers().front();
        int blank = 0, looks = 0, beforeLooks = 0;
        std::vector<ui::ViewController*> pagesShown;
        auto look = [&] {
            ++looks;
            ContentViewController& now = shown(*screen);
            if (!now.isShowingItsPage()) ++blank;
            if (&now == before.get()) ++beforeLooks;
            if (pagesShown.empty() || pagesShown.back() != &now) pagesShown.push_back(&now);
        };
        const auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, look);
        pagesPerChapter = s.pages;
        if (s.larger) screen->increaseTextSizeClicked();
        else screen->decreaseTextSizeClicked();
        look();
        ASSERT_TRUE(screen->isPaginating());
        screen->showChapterIndex();
        EXPECT_TRUE(screen->getChaptersPopover()->isPopoverVisible());
        paginate(*screen);
        screen->showChapterIndex();
        base::RunLoop::main().runUntilIdle();
        base::RunLoop::main().removePhaseHook(hook);

        EXPECT_EQ(blank, 0) << "of " << looks << " looks";
        EXPECT_GT(beforeLooks, 1) << "the page shown stays while the new one is drawn";
        EXPECT_EQ(pagesShown.size(), 3u) << "the page before, the same page at the new size, the place kept";
        EXPECT_NE(&shown(*screen), before.get());
        EXPECT_EQ(shown(*screen).chapterIndex(), 1);
        EXPECT_EQ(shown(*screen).currentPageInSpineIndex(), s.page);
        EXPECT_TRUE(shown(*screen).isShowingItsPage());
        EXPECT_TRUE(laidOutAt(*webViewOf(shown(*screen)), s.size));
        EXPECT_EQ(screen->getCurPageIndex(), shown(*screen).tag + 1);
    }
}

// A swipe made while the page holding the place kept after a text size
// change is still being drawn (the book counted again, the page's chapter
// still loading) turns from the page shown, and the page it turned to stays
// shown: the page being drawn, once drawn, does not take its place.
TEST_F(EPubScreenTest, ASwipeWhileThePageAtTheNewSizeIsDrawnLeavesTheSwipedToPageShown) {
    auto screen = open(book(2), {2, 4});
    screen->loadSpine(1, 2, nullptr);
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(label(*screen), "5/6");
    // The third of chapter 2's four pages is its fourth of six at the new
    // size: page 7 of 9, known once the last chapter is counted.
    pagesPerChapter = {3, 6};
    screen->increaseTextSizeClicked();
    paginate(*screen, false);
    ASSERT_NE(shown(*screen).tag, 6) << "the page holding the place is still being drawn";
    EXPECT_EQ(label(*screen), "?/9") << "the label names no page but the one shown";

    auto* pvc = screen->getPageViewController().get();
    const int from = shown(*screen).tag;
    ASSERT_TRUE(pvc->beginInteractive(ui::PageViewControllerNavigationDirection::Forward));
    pvc->finishInteractive(true);
    // (Shown once drawn.)
    base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
    base::RunLoop::main().runUntilIdle();
    const auto swipedTo = pvc->viewControllers().front();
    const int number = shown(*screen).tag + 1;
    EXPECT_EQ(number, from + 2);
    EXPECT_NE(number, 7);
    base::RunLoop::main().advance(1);
    EXPECT_EQ(pvc->viewControllers().front().get(), swipedTo.get()) << "the swiped-to page stays shown";
    EXPECT_TRUE(shown(*screen).isShowingItsPage());
    EXPECT_TRUE(laidOutAt(*webViewOf(shown(*screen)), 125));
    EXPECT_EQ(screen->getCurPageIndex(), number);
    EXPECT_EQ(label(*screen), std::to_string(number) + "/9");
}

// A book that gives no chapters, or only chapters of no pages, opens to an
// empty screen that can be closed; nothing divides by its zero pages.
TEST_F(EPubScreenTest, EmptyBooksOpenAndClose) {
    { std::ofstream(dir.sub("broken.epub")) << "not an archive"; }
    auto link = std::make_shared<ClosingLink>();
    auto empty = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    empty->setBookController(link);
    const std::size_t alerts = ui::Alert::visibleAlerts().size();
    empty->loadEpub(base::Url::fileUrl(dir.sub("broken.epub")).toString());
    waitForOpening(*empty);
    EXPECT_FALSE(empty->isPaginating());
    EXPECT_EQ(label(*empty), "0/0");
    EXPECT_EQ(ui::Alert::visibleAlerts().size(), alerts + 1);
    empty->doneClicked();
    EXPECT_EQ(link->closes, 1);
    // The screen that goes takes its alert with it, unanswered.
    empty.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(ui::Alert::visibleAlerts().size(), alerts);
    EXPECT_EQ(link->closes, 1);

    auto blank = open(book(2), {0, 0});
    EXPECT_EQ(label(*blank), "0/0");
    EXPECT_FLOAT_EQ(blank->getPageSlider()->value(), 0.0f);
    blank->getPageSlider()->setValue(60);
    blank->slidingStarted();
    blank->slidingEnded();
    blank->loadSpine(1, 0, nullptr);
    EXPECT_FALSE(blank->isPaginating());
}

// Every EPUB that cannot be opened (no archive, no package, no chapter with
// a file) says so with the unzip alert, and its OK closes the book; a book
// that opens says nothing.
TEST_F(EPubScreenTest, ABookThatCannotBeOpenedShowsTheAlertAndOKClosesIt) {
    const std::string good = book(2);
    const auto goodBytes = base::Files::readBytes(good);
    ASSERT_TRUE(goodBytes && goodBytes->size() > 22);
    std::vector<std::uint32_t> pixels(40u * 30u, 0xff3366ccu);
    const auto png = gfx::ImageCodec::encodePng({40, 30}, pixels.data(), 40 * 4);
    auto writeFile = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.sub(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    auto writeItems = [&](const std::string& name, const std::vector<testsupport::ZipItem>& items) {
        const std::string path = dir.sub(name);
        EXPECT_TRUE(epubtest::writeEpub(path, items));
        return path;
    };
    const std::string chapter = epubtest::chapterXhtml("One", "<p>text</p>");
    const std::string manifest = "<item id=\"c0\" href=\"Text/c0.xhtml\" media-type=\"application/xhtml+xml\"/>";
    struct Case {
        const char* what;
        std::string path;
        bool alert;
    };
    const Case cases[] = {
        {"a zero-byte file", writeFile("zero.epub", ""), true},
        {"a picture named .epub", writeFile("picture.epub", std::string(png.begin(), png.end())), true},
        {"a zip without its end record",
         writeFile("cut.epub", std::string(goodBytes->begin(), goodBytes->end() - 22)), true},
        {"no file at all", dir.sub("missing.epub"), true},
        {"no container", writeItems("nocontainer.epub", {{"OEBPS/content.opf", epubtest::packageXml(manifest,
                                                           "<itemref idref=\"c0\"/>")},
                                                         {"OEBPS/Text/c0.xhtml", chapter}}), true},
        {"an empty root path", writeItems("emptyroot.epub", {{"META-INF/container.xml", epubtest::containerXml("")},
                                                             {"OEBPS/Text/c0.xhtml", chapter}}), true},
        {"a root path naming no package", writeItems("nopackage.epub",
                                                     {{"META-INF/container.xml", epubtest::containerXml()},
                                                      {"OEBPS/Text/c0.xhtml", chapter}}), true},
        {"a spine without a chapter file",
         writeItems("nochapter.epub", {{"META-INF/container.xml", epubtest::containerXml()},
                                       {"OEBPS/content.opf",
                                        epubtest::packageXml(manifest, "<itemref idref=\"c0\"/><itemref idref=\"x\"/>")}}),
         true},
        {"an empty spine", writeItems("emptyspine.epub", {{"META-INF/container.xml", epubtest::containerXml()},
                                                          {"OEBPS/content.opf", epubtest::packageXml(manifest, "")},
                                                          {"OEBPS/Text/c0.xhtml", chapter}}), true},
        {"a readable book", good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto link = std::make_shared<ClosingLink>();
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        screen->setBookController(link);
        screen->view();
        const std::size_t before = ui::Alert::visibleAlerts().size();
        screen->loadEpub(base::Url::fileUrl(c.path).toString());
        paginate(*screen);
        auto alerts = ui::Alert::visibleAlerts();
        if (!c.alert) {
            EXPECT_EQ(alerts.size(), before);
            EXPECT_FALSE(screen->getLoadedEpub()->couldNotOpen());
            EXPECT_EQ(link->closes, 0);
            continue;
        }
        EXPECT_TRUE(screen->getLoadedEpub()->couldNotOpen());
        EXPECT_EQ(label(*screen), "0/0");
        ASSERT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.back()->title(), "Error");
        EXPECT_EQ(alerts.back()->message(), "Error while unzipping the epub");
        ASSERT_EQ(alerts.back()->numberOfButtons(), 1);
        EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), "OK");
        EXPECT_EQ(link->closes, 0) << "the book stays open until the alert is answered";
        alerts.back()->answer(0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(link->closes, 1) << "OK closes the book";
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), before);
    }
}

// A chapter's document can answer any scroll width: each chapter still
// counts between one page and what its file can fill, and the total of 760
// chapters answering the largest int stays positive.
TEST_F(EPubScreenTest, ChaptersAnsweringHugeWidthsKeepTheTotalInBounds) {
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(book(760)).toString());
    waitForOpening(*screen);
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(2147483647.0 / 728));
    for (int turn = 0; turn < 100000 && screen->isPaginating(); ++turn) base::RunLoop::main().runOneTurn();
    ASSERT_FALSE(screen->isPaginating());
    long long counted = 0;
    for (const auto& chapter : screen->getLoadedEpub()->spineArray()) {
        EXPECT_GE(chapter->pageCount(), 1);
        EXPECT_LE(chapter->pageCount(), static_cast<int>(std::filesystem::file_size(chapter->spinePath())));
        counted += chapter->pageCount();
    }
    EXPECT_GT(screen->getTotalPagesCount(), 760);
    EXPECT_EQ(screen->getTotalPagesCount(), counted);
    EXPECT_EQ(label(*screen), "1/" + std::to_string(counted));
    // The last page can be turned to.
    screen->getPageSlider()->setValue(100);
    screen->slidingEnded();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->getCurPageIndex(), counted);
    EXPECT_EQ(shown(*screen).tag + 1, counted);
}

// A chapter whose file fails to load still lets pagination finish.
TEST_F(EPubScreenTest, AFailedChapterLoadEndsPagination) {
    const std::string path = book(3);
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    pagesPerChapter = {2, 2, 2};
    web::FakeWebView::setMissingFilesFail(true);
    // Unpacked once to learn the folder, then the middle chapter is removed
    // before the screen counts it.
    screen->loadEpub(base::Url::fileUrl(path).toString());
    waitForOpening(*screen);
    base::Files::remove(screen->getLoadedEpub()->spineArray()[1]->spinePath());
    paginate(*screen);
    EXPECT_EQ(screen->getTotalPagesCount(), 4);
    EXPECT_EQ(label(*screen), "1/4");
}

// A chapter the engine never reports loaded with its scripts on does not
// hold the book: it is still being counted until, the wait over, it is laid
// out apart with its scripts off and counted so (never as one page by the
// clock); the later chapters are counted, and Done, the text size and the
// search work again.
TEST_F(EPubScreenTest, AChapterThatNeverLoadsWithItsScriptsIsCountedApartAndTheBookGoesOn) {
    const std::string path = writeBook({"<p>one lantern</p>", "<p>stuck lantern</p>", "<p>three lantern</p>"});
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    auto link = std::make_shared<ClosingLink>();
    screen->setBookController(link);
    pagesPerChapter = {2, 4, 3};
    screen->loadEpub(base::Url::fileUrl(path).toString());
    waitForOpening(*screen);
    const auto& spine = screen->getLoadedEpub()->spineArray();
    web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[1]->spinePath()).toString());
    for (int turn = 0; turn < 200 && screen->isPaginating(); ++turn) {
        web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(2));
        base::RunLoop::main().runOneTurn();
    }
    ASSERT_TRUE(screen->isPaginating()) << "the second chapter's load never ends";
    EXPECT_EQ(label(*screen), "?/2");
    screen->doneClicked();
    EXPECT_EQ(link->closes, 0);

    // It is laid out apart (here counting 3 pages) and the third chapter is
    // counted within the same advance of the clock.
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(3));
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    paginate(*screen);
    EXPECT_EQ(spine[1]->pageCount(), 3);
    EXPECT_EQ(screen->getTotalPagesCount(), 8);
    EXPECT_EQ(label(*screen), "1/8");
    screen->getSearchBar()->setText("lantern");
    screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    EXPECT_TRUE(screen->isSearching());
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching()) << "the search passes the stuck chapter over";
    screen->increaseTextSizeClicked();
    EXPECT_TRUE(screen->isPaginating());
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    paginate(*screen);
    EXPECT_EQ(screen->getCurrentTextSize(), 125);
    screen->doneClicked();
    EXPECT_EQ(link->closes, 1);
}

// A chapter laid out apart once the wait has ended may still be running in
// the shared view: that view is let go of (its load stopped), and the
// chapters after it are counted in a new one, as they would be without it.
TEST_F(EPubScreenTest, AChapterCountedApartLeavesTheSharedViewBehind) {
    const std::string path = book(4);
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    pagesPerChapter = {2, 4, 3, 3};
    screen->loadEpub(base::Url::fileUrl(path).toString());
    waitForOpening(*screen);
    const auto& spine = screen->getLoadedEpub()->spineArray();
    const std::string stuck = base::Url::fileUrl(spine[1]->spinePath()).toString();
    web::FakeWebView::stallUrlWithScripts(stuck);
    auto offscreen = [] {
        std::vector<base::Strong<web::FakeWebView>> hidden;
        for (const auto& view : web::FakeWebView::views())
            if (view->isHidden()) hidden.push_back(view);
        return hidden;
    };
    for (int turn = 0; turn < 200 && label(*screen) != "?/2"; ++turn) {
        web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(2));
        base::RunLoop::main().runOneTurn();
    }
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(offscreen().size(), 1u);
    base::Weak<web::FakeWebView> first = offscreen()[0];
    ASSERT_FALSE(first.lock()->loads().empty());
    EXPECT_EQ(first.lock()->loads().back(), stuck);

    // The chapters after it are counted within the same advance of the clock.
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(3));
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    paginate(*screen);
    EXPECT_TRUE(first.expired()) << "the view the stuck chapter ran in is gone";
    const auto now = offscreen();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->loads(), (std::vector<std::string>{base::Url::fileUrl(spine[2]->spinePath()).toString(),
                                                         base::Url::fileUrl(spine[3]->spinePath()).toString()}));
    EXPECT_EQ(spine[1]->pageCount(), 3) << "laid out apart";
    EXPECT_EQ(spine[2]->pageCount(), 3);
    EXPECT_EQ(spine[3]->pageCount(), 3);
    EXPECT_EQ(label(*screen), "1/11");
}

TEST_F(EPubScreenTest, DoneButtonHiddenAndLayouts) {
    auto screen = open(book(1), {1});
    const auto before = screen->getToolbar()->items().size();
    screen->setIsHideBackBtn(true);
    EXPECT_TRUE(screen->getIsHideBackBtn());
    EXPECT_EQ(screen->getToolbar()->items().size(), before - 1);
    for (const auto& item : screen->getToolbar()->items()) EXPECT_NE(item, screen->getDoneButton());

    struct Case { const char* profile; const char* layout; gfx::Rect webView; };
    const Case cases[] = {{"tablet", "EPubView", {20, 63, 728, 862}},
                          {"phone-tall", "EPubView_iPhone5", {20, 63, 280, 450}},
                          {"phone", "EPubView_iPhone4", {20, 63, 280, 360}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        EXPECT_EQ(EPubViewController::layoutNameForDevice(), c.layout);
        EXPECT_EQ(ContentViewController::webViewFrame(), c.webView);
    }
    ui::Device::current().useProfile("tablet");
}

// The toolbar's items and the search field lie side by side on every
// device, upright and turned sideways: no two overlap, each lies inside the
// screen, and a tap at its centre reaches it; with the done button hidden
// too, when the field takes the room the button leaves where it has less
// than it wants (on the phone) and keeps its width elsewhere.
TEST_F(EPubScreenTest, TheToolbarItemsAndTheSearchFieldNeverOverlap) {
    struct Case {
        const char* profile;
        bool sideways;
        bool hideDone;
    };
    std::vector<Case> cases;
    for (const char* profile : {"phone", "phone-tall", "tablet", "tablet-2x"})
        for (bool sideways : {false, true})
            for (bool hideDone : {false, true}) cases.push_back({profile, sideways, hideDone});
    std::map<std::string, float> fieldWidthWithDone;
    for (const Case& c : cases) {
        const std::string where = std::string(c.profile) + (c.sideways ? " sideways" : " upright");
        SCOPED_TRACE(where + (c.hideDone ? ", done hidden" : ""));
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        auto root = screen->view();
        if (c.hideDone) screen->setIsHideBackBtn(true);
        const gfx::Size upright = root->bounds().size;
        if (c.sideways) root->setFrame({0, 0, upright.height, upright.width});
        root->layoutIfNeeded();
        const gfx::Rect bounds = root->bounds();

        std::vector<std::pair<std::string, ui::View*>> targets;
        for (const auto& item : screen->getToolbar()->items()) {
            if (item->isFlexibleSpace()) continue;
            ASSERT_TRUE(item->view()) << item->title;
            targets.emplace_back(item->title, item->view());
        }
        EXPECT_EQ(targets.size(), c.hideDone ? 3u : 4u);
        targets.emplace_back("search field", screen->getSearchBar().get());
        std::vector<gfx::Rect> frames;
        for (const auto& [name, view] : targets) {
            const gfx::Rect frame = view->convertRectTo(view->bounds(), root.get());
            frames.push_back(frame);
            EXPECT_GT(frame.size.width, 0) << name;
            EXPECT_GE(frame.origin.x, bounds.origin.x) << name;
            EXPECT_LE(frame.origin.x + frame.size.width, bounds.origin.x + bounds.size.width) << name;
            const gfx::Point centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
            auto hit = root->hitTest(centre, nullptr);
            EXPECT_TRUE(hit && hit->isDescendantOfView(view)) << name << " is reached by a tap at its centre";
        }
        for (std::size_t a = 0; a < frames.size(); ++a)
            for (std::size_t b = a + 1; b < frames.size(); ++b)
                EXPECT_FALSE(frames[a].intersects(frames[b])) << targets[a].first << " and " << targets[b].first;
        // The field keeps room to type in.
        EXPECT_GE(frames.back().size.width, 90.0f);
        if (!c.hideDone) {
            fieldWidthWithDone[where] = frames.back().size.width;
        } else if (std::string(c.profile).rfind("phone", 0) == 0) {
            EXPECT_GT(frames.back().size.width, fieldWidthWithDone.at(where));
        } else {
            EXPECT_EQ(frames.back().size.width, fieldWidthWithDone.at(where));
        }
    }
    ui::Device::current().useProfile("tablet");
}

// Pictures larger than a page's web view are written smaller at opening,
// in their own format.
TEST_F(EPubScreenTest, OversizedPicturesShrinkKeepingTheirFormat) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone-tall"));  // web view 280 x 450
    auto picture = [](int w, int h) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0x00000000u);  // transparent
        pixels[0] = 0xFFFF0000u;
        return gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    };
    auto asText = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const std::string opf = epubtest::packageXml(
        "<item id=\"c\" href=\"Text/c.xhtml\" media-type=\"application/xhtml+xml\"/>", "<itemref idref=\"c\"/>");
    const std::string path = dir.sub("pictures.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, {{"META-INF/container.xml", epubtest::containerXml()},
                                           {"OEBPS/content.opf", opf},
                                           {"OEBPS/Text/c.xhtml", epubtest::chapterXhtml("c", "<p>x</p>")},
                                           {"OEBPS/Images/wide.png", asText(picture(560, 300))},
                                           {"OEBPS/Images/tall.png", asText(picture(200, 900))},
                                           {"OEBPS/Images/fits.png", asText(picture(280, 450))},
                                           {"OEBPS/Images/other.gif", asText(picture(900, 900))}}));
    auto screen = open(path, {1});
    const std::string images = screen->getLoadedEpub()->unpackFolder() + "/OEBPS/Images/";
    struct Case { const char* name; int w; int h; };
    for (const Case& c : {Case{"wide.png", 280, 150}, Case{"tall.png", 100, 450}, Case{"fits.png", 280, 450},
                          Case{"other.gif", 900, 900}}) {
        auto bytes = base::Files::readBytes(images + c.name);
        ASSERT_TRUE(bytes) << c.name;
        EXPECT_EQ(gfx::ImageCodec::sniff(bytes->data(), bytes->size()), gfx::ImageCodec::Kind::Png) << c.name;
        auto size = gfx::ImageCodec::probe(bytes->data(), bytes->size());
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, c.w) << c.name;
        EXPECT_EQ(size->height, c.h) << c.name;
    }
    // The shrunk PNG is still transparent.
    auto shrunk = gfx::Image::fromFile(images + "wide.png");
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->pixels()[shrunk->stride() / 4 * 100 + 100] >> 24, 0u);
    ui::Device::current().useProfile("tablet");
}

// A picture whose shrunk size falls between whole pixels is written at the
// nearest whole size and covers every pixel of it: no half-covered row or
// column along an edge.
TEST_F(EPubScreenTest, PicturesShrinkToWholePixelsCoveredToTheirEdges) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone-tall"));  // web view 280 x 450
    const std::uint32_t colour = 0xff3366ccu;
    auto picture = [&](int w, int h, bool png) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), colour);
        return png ? gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4)
                   : gfx::ImageCodec::encodeJpeg({w, h}, pixels.data(), w * 4, 100);
    };
    auto asText = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    struct Case { const char* name; int w; int h; bool png; int shrunkW; int shrunkH; };
    const Case cases[] = {
        {"wide.png", 561, 300, true, 280, 150},   // 280 x 149.73
        {"tall.png", 201, 900, true, 101, 450},   // 100.5 x 450
        {"wide.jpg", 700, 301, false, 280, 120},  // 280 x 120.4
        {"tall.jpg", 199, 900, false, 100, 450},  // 99.5 x 450
    };
    std::vector<testsupport::ZipItem> items{
        {"META-INF/container.xml", epubtest::containerXml()},
        {"OEBPS/content.opf",
         epubtest::packageXml("<item id=\"c\" href=\"Text/c.xhtml\" media-type=\"application/xhtml+xml\"/>",
                              "<itemref idref=\"c\"/>")},
        {"OEBPS/Text/c.xhtml", epubtest::chapterXhtml("c", "<p>x</p>")}};
    for (const Case& c : cases) items.push_back({std::string("OEBPS/Images/") + c.name, asText(picture(c.w, c.h, c.png))});
    const std::string path = dir.sub("fractions.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, items));
    auto screen = open(path, {1});
    const std::string images = screen->getLoadedEpub()->unpackFolder() + "/OEBPS/Images/";
    for (const Case& c : cases) {
        auto shrunk = gfx::Image::fromFile(images + c.name);
        ASSERT_TRUE(shrunk) << c.name;
        ASSERT_EQ(shrunk->pixelSize().width, c.shrunkW) << c.name;
        ASSERT_EQ(shrunk->pixelSize().height, c.shrunkH) << c.name;
        // Every pixel of the edges keeps the picture's colour.
        int off = 0;
        const int w = c.shrunkW, h = c.shrunkH;
        for (int x = 0; x < w; ++x)
            for (int y : {0, h - 1}) off += !closeTo(shrunk->pixelAt(x, y), colour);
        for (int y = 0; y < h; ++y)
            for (int x : {0, w - 1}) off += !closeTo(shrunk->pixelAt(x, y), colour);
        EXPECT_EQ(off, 0) << c.name << ": edge pixels not of the picture's colour";
    }
    ui::Device::current().useProfile("tablet");
}

// The archive is unpacked and read off the main loop, the screen showing
// "?/?" meanwhile; the unpacked copy goes when the host quits, when the book
// closes, and when it closes before it was even unpacked.
TEST_F(EPubScreenTest, TheBookUnpacksOffTheMainLoopAndItsCopyGoesAtTheEnd) {
    const std::string path = book(2);
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(path).toString());
    EXPECT_TRUE(screen->isOpening());
    EXPECT_TRUE(screen->getLoadedEpub()->spineArray().empty()) << "the call came back before the book was read";
    EXPECT_EQ(label(*screen), "?/?");
    EXPECT_TRUE(screen->isPaginating());
    pagesPerChapter = {2, 3};
    paginate(*screen);
    EXPECT_EQ(label(*screen), "1/5");
    const std::string quitting = screen->getLoadedEpub()->unpackFolder();
    ASSERT_TRUE(base::Files::isDirectory(quitting));
    ASSERT_TRUE(base::OwnerMarker::isHeld(quitting + ".owner"));
    base::NotificationCenter::defaultCenter().post(base::AppWillTerminate);
    EXPECT_FALSE(base::Files::exists(quitting));
    EXPECT_FALSE(base::Files::exists(quitting + ".owner")) << "the quit takes the copy's marker along";
    screen.reset();

    auto closing = open(path, {1, 1});
    const std::string closed = closing->getLoadedEpub()->unpackFolder();
    ASSERT_TRUE(base::Files::isDirectory(closed));
    auto pageShare = closing->getLoadedEpub();
    closing.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(base::Files::exists(closed)) << "the book closed while a page still held it";
    pageShare.reset();

    // A good book closed while it is unpacked, while a page still holds its
    // model: the opening is called off, which says nothing (no "cannot
    // open" alert for a book the reader has just left), and leaves no copy.
    const std::size_t alertsBefore = ui::Alert::visibleAlerts().size();
    auto early = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    early->loadEpub(base::Url::fileUrl(path).toString());
    auto held = early->getLoadedEpub();
    const std::string unfinished = held->unpackFolder();
    early.reset();
    base::RunLoop::main().runUntilIdle();  // waits for the unpacking to stop
    EXPECT_FALSE(held->isOpening());
    EXPECT_FALSE(held->openFailureAlert());
    EXPECT_EQ(ui::Alert::visibleAlerts().size(), alertsBefore);
    EXPECT_FALSE(base::Files::exists(unfinished));
    EXPECT_FALSE(base::Files::exists(unfinished + ".owner"));
}

// Every picture the package lists is shrunk by the same rule, wherever it
// lies in the book: a cover never pushes the first page's text away.
TEST_F(EPubScreenTest, PicturesTheManifestListsShrinkWhereverTheyLie) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone-tall"));  // web view 280 x 450
    std::vector<std::uint32_t> pixels(560u * 300u, 0xff3366ccu);
    const auto png = gfx::ImageCodec::encodePng({560, 300}, pixels.data(), 560 * 4);
    const auto jpeg = gfx::ImageCodec::encodeJpeg({560, 300}, pixels.data(), 560 * 4, 90);
    auto asText = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const std::string opf = epubtest::packageXml(
        "<item id=\"c\" href=\"Text/c.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"cover\" href=\"../images/cover.jpg\" media-type=\"image/jpeg\"/>"
        "<item id=\"front\" href=\"front.jpeg\" media-type=\"image/jpeg\"/>"
        "<item id=\"plate\" href=\"art/plate%201.png\" media-type=\"image/png\"/>",
        "<itemref idref=\"c\"/>");
    const std::string path = dir.sub("covers.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, {{"META-INF/container.xml", epubtest::containerXml()},
                                           {"OEBPS/content.opf", opf},
                                           {"OEBPS/Text/c.xhtml", epubtest::chapterXhtml("c", "<p>x</p>")},
                                           {"images/cover.jpg", asText(jpeg)},
                                           {"OEBPS/front.jpeg", asText(jpeg)},
                                           {"OEBPS/art/plate 1.png", asText(png)},
                                           {"OEBPS/unlisted.png", asText(png)}}));
    auto screen = open(path, {1});
    const std::string root = screen->getLoadedEpub()->unpackFolder();
    struct Case { const char* file; gfx::ImageCodec::Kind kind; int w; int h; };
    const Case cases[] = {{"/images/cover.jpg", gfx::ImageCodec::Kind::Jpeg, 280, 150},
                          {"/OEBPS/front.jpeg", gfx::ImageCodec::Kind::Jpeg, 280, 150},
                          {"/OEBPS/art/plate 1.png", gfx::ImageCodec::Kind::Png, 280, 150},
                          {"/OEBPS/unlisted.png", gfx::ImageCodec::Kind::Png, 560, 300}};
    for (const Case& c : cases) {
        auto bytes = base::Files::readBytes(root + c.file);
        ASSERT_TRUE(bytes) << c.file;
        EXPECT_EQ(gfx::ImageCodec::sniff(bytes->data(), bytes->size()), c.kind) << c.file;
        auto size = gfx::ImageCodec::probe(bytes->data(), bytes->size());
        ASSERT_TRUE(size) << c.file;
        EXPECT_EQ(size->width, c.w) << c.file;
        EXPECT_EQ(size->height, c.h) << c.file;
    }
    ui::Device::current().useProfile("tablet");
}


// A fixed page is zoomed whole into the window: the pictures only fixed
// pages (pre-paginated chapters) show keep their size; those a reflowable
// chapter shows too, by any markup or style sheet, also one whose viewport
// gives a size, and those no chapter shows are shrunk as before.
TEST_F(EPubScreenTest, PicturesOnlyFixedPagesShowKeepTheirSize) {
    std::vector<std::uint32_t> pixels(1200u * 1600u, 0xff3366ccu);
    const auto png = gfx::ImageCodec::encodePng({1200, 1600}, pixels.data(), 1200 * 4);
    const std::string picture(png.begin(), png.end());
    auto fixedPage = [](const std::string& viewport, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<title>p</title>" + viewport + "</head><body>" + body + "</body></html>";
    };
    const std::string viewport = "<meta name=\"viewport\" content=\"width=1200, height=1600\"/>";
    const std::string opf = epubtest::packageXml(
        "<item id=\"c0\" href=\"Text/c0.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>",
        "<itemref idref=\"c0\" properties=\"rendition:layout-pre-paginated\"/><itemref idref=\"c1\"/>"
        "<itemref idref=\"c2\"/>");
    const std::string path = dir.sub("fixed-pictures.epub");
    ASSERT_TRUE(epubtest::writeEpub(
        path, {{"META-INF/container.xml", epubtest::containerXml()},
               {"OEBPS/content.opf", opf},
               // Pre-paginated by the package, with a picture of no given size.
               {"OEBPS/Text/c0.xhtml", fixedPage("", "<img src=\"../Images/comic.png\" alt=\"\"/>"
                                                     "<img src=\"../Images/shared.png\" alt=\"\"/>")},
               {"OEBPS/Text/c1.xhtml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                "<title>t</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
                "<body><p><img src=\"../Images/plate.png\" alt=\"\"/></p></body></html>"},
               // Reflowable, though its viewport gives a size; its picture a
               // background.
               {"OEBPS/Text/c2.xhtml",
                fixedPage(viewport, "<div style=\"background: url('../Images/painting%20one.png')\">x</div>")},
               {"OEBPS/Styles/book.css", "body { background-image: url( \"../Images/shared.png\" ); }"},
               {"OEBPS/Images/comic.png", picture},
               {"OEBPS/Images/painting one.png", picture},
               {"OEBPS/Images/plate.png", picture},
               {"OEBPS/Images/shared.png", picture},
               {"OEBPS/Images/unused.png", picture}}));
    auto screen = open(path, {1, 1, 1});
    const std::string images = screen->getLoadedEpub()->unpackFolder() + "/OEBPS/Images/";
    // The tablet's page web view is 728 x 862: a shrunk picture is 647 x 862.
    struct Case { const char* name; int w; int h; };
    for (const Case& c : {Case{"comic.png", 1200, 1600}, Case{"painting one.png", 647, 862},
                          Case{"plate.png", 647, 862}, Case{"shared.png", 647, 862}, Case{"unused.png", 647, 862}}) {
        auto bytes = base::Files::readBytes(images + c.name);
        ASSERT_TRUE(bytes) << c.name;
        auto size = gfx::ImageCodec::probe(bytes->data(), bytes->size());
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, c.w) << c.name;
        EXPECT_EQ(size->height, c.h) << c.name;
    }
}

// A book that declares no chapter's scripts runs none: every chapter is
// counted in the one shared view, shown in its pages and searched with its
// scripts off from its first load, so a chapter that never loads with its
// scripts on holds nothing and is never waited for (no clock moves here);
// nothing is laid out apart or again, and the event log says nothing of
// scripts.
TEST_F(EPubScreenTest, AChapterItsBookDoesNotDeclareScriptedRunsNoScriptAnywhere) {
    scriptedChapters = false;
    const std::string path = writeBook({"<p>one lantern</p>", "<p>stuck lantern</p>", "<p>three lantern</p>"});
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    struct NoSink {
        ~NoSink() { base::setEventLogSink({}); }
    } noSink;
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(path).toString());
    waitForOpening(*screen);
    const auto& spine = screen->getLoadedEpub()->spineArray();
    web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[1]->spinePath()).toString());
    pagesPerChapter = {2, 4, 3};
    paginate(*screen);
    EXPECT_EQ(label(*screen), "1/9");
    // The first page, which loaded its chapter with its scripts off, is not
    // loaded again as the chapter is counted.
    EXPECT_EQ(webViewOf(shown(*screen))->loads().size(), 1u);
    for (const auto& chapter : spine) {
        EXPECT_FALSE(chapter->scripted());
        EXPECT_TRUE(chapter->scriptsOff());
        EXPECT_FALSE(chapter->countedApart());
    }
    // The page shown and the pages made around it load with scripts off.
    auto* pvc = screen->getPageViewController().get();
    auto next = std::dynamic_pointer_cast<ContentViewController>(
        screen->viewControllerAfterViewController(pvc, &shown(*screen)));
    ASSERT_TRUE(next);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(next->isShowingItsPage());
    screen->loadSpine(1, 3, nullptr);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(shown(*screen).isShowingItsPage());
    EXPECT_EQ(shown(*screen).chapterIndex(), 1);

    // The search finds the stuck chapter's hit with no wait.
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"lantern"]])");
    screen->getSearchBar()->setText("lantern");
    screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    std::vector<int> chapters;
    for (const auto& result : screen->getSearchResViewController()->getResults())
        chapters.push_back(result->chapterIndex());
    EXPECT_EQ(chapters, (std::vector<int>{0, 1, 2}));

    std::size_t loaded = 0;
    for (const auto& view : web::FakeWebView::views()) {
        if (view->loads().empty()) continue;
        ++loaded;
        EXPECT_TRUE(view->scriptsDisabled()) << view->loads().back();
    }
    EXPECT_GE(loaded, 3u) << "the pages shown and made ahead";
    for (const std::string& line : log) EXPECT_EQ(line.find("scripts"), std::string::npos) << line;
}

// No page view is shown before its page is drawn: whatever brings a page
// (quick turns by key and swipe past the pages made ahead, a slider jump, a
// chapter picked, a search hit picked, a turn under way as the text size
// changes), the page shown at every frame shows its page, and the label
// names the page shown, or says "?/N" while the book is counted: never a
// page beside a total of 0. The turns asked meanwhile are all taken: the
// last one's page is the one shown at the end.
TEST_F(EPubScreenTest, NoPageIsShownBeforeItIsDrawnAndTheLabelNamesThePageShown) {
    auto screen = open(book(3), {6, 1, 6});
    auto* pvc = screen->getPageViewController().get();
    int looks = 0;
    std::vector<std::string> faults;
    auto look = [&] {
        ++looks;
        ContentViewController* page = screen->shownPage();
        if (!page || !page->isShowingItsPage() || !page->isReady())
            faults.push_back("page " + std::to_string(page ? page->tag + 1 : 0) + " shown before it is drawn");
        // "?/N" (N the pages counted) names no page; "n/N" must name the
        // page shown, the total known; "n/?" the page shown, the total not.
        const std::string text = label(*screen);
        const std::string total = std::to_string(screen->getTotalPagesCount());
        const std::string number = page ? std::to_string(page->tag + 1) : "none";
        const bool fine = text == "?/?" || text == "?/" + total ||
                          text == number + "/" + (screen->isPaginating() ? "?" : total);
        if (!fine) faults.push_back("label " + text + " beside page " + number + " of " + total);
    };
    const auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, look);
    using Dir = ui::PageViewControllerNavigationDirection;
    struct Step {
        const char* what;
        std::function<void()> act;
        int tag;   // the page shown at the end (0-based), -1: not checked
    };
    const Step steps[] = {
        {"three quick keys", [&] { for (int i = 0; i < 3; ++i) ASSERT_TRUE(screen->turnPage(true)); }, 3},
        {"a key and two swipes",
         [&] {
             ASSERT_TRUE(screen->turnPage(true));
             for (int i = 0; i < 2; ++i) {
                 ASSERT_TRUE(pvc->beginInteractive(Dir::Forward));
                 pvc->finishInteractive(true);
             }
         },
         6},
        {"the slider", [&] { screen->getPageSlider()->setValue(90); screen->slidingEnded(); }, 10},
        {"a chapter picked", [&] { screen->loadSpine(0, 0, nullptr); }, 0},
        {"a search hit picked",
         [&] { screen->loadSpine(2, 3, std::make_shared<SearchResult>(2, 3, 0, "a word", "word")); }, 10},
        {"back and forth", [&] {
             ASSERT_TRUE(screen->turnPage(false));
             ASSERT_TRUE(screen->turnPage(true));
             ASSERT_TRUE(screen->turnPage(true));
         }, 11},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        look();
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(shown(*screen).tag, s.tag);
        EXPECT_FALSE(pvc->waitingViewController());
    }
    // A turn still sliding in as the text size changes.
    pagesPerChapter = {4, 1, 4};
    ASSERT_TRUE(screen->turnPage(true));
    base::RunLoop::main().runUntilIdle();
    screen->increaseTextSizeClicked();
    paginate(*screen);
    base::RunLoop::main().removePhaseHook(hook);
    EXPECT_GT(looks, 20);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults[0]);
    EXPECT_EQ(label(*screen), std::to_string(shown(*screen).tag + 1) + "/9");
}

// A chapter found, as the book is counted again, to need its scripts off is
// loaded again without them by the page that loaded it with them, at the
// same page of the chapter: the reader stays where they were.
TEST_F(EPubScreenTest, APageLoadedAgainWithoutItsChaptersScriptsStaysOnItsPage) {
    auto screen = open(book(2), {3, 3});
    screen->loadSpine(1, 2, nullptr);
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(label(*screen), "6/6");
    const auto& spine = screen->getLoadedEpub()->spineArray();
    // From now on the second chapter never loads with its scripts on: the
    // count lays it out apart once the wait is over, with them off.
    web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[1]->spinePath()).toString());
    web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(3, 125));
    screen->increaseTextSizeClicked();
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit + 1);
    pagesPerChapter = {3, 3};
    paginate(*screen);
    ASSERT_TRUE(spine[1]->scriptsOff());
    ContentViewController& page = shown(*screen);
    EXPECT_EQ(page.chapterIndex(), 1);
    EXPECT_EQ(page.currentPageInSpineIndex(), 2);
    EXPECT_TRUE(page.isShowingItsPage());
    EXPECT_TRUE(webViewOf(page)->scriptsDisabled());
    EXPECT_EQ(label(*screen), "6/6");
}

// As the book is counted again, the count passes the chapter of the page
// shown, which was drawn at the new size before. A chapter found then to
// need its scripts off is loaded again without them by that page, at the
// same page of the chapter: the reader stays where they were. A chapter
// that runs without scripts already (as in most books) is not loaded again.
TEST_F(EPubScreenTest, TheCountReloadsOnlyAPageThatRanItsChaptersScriptsAndKeepsItsPage) {
    struct Case {
        const char* what;
        bool scripted;
        std::size_t reloads;
    };
    const Case cases[] = {{"a declared chapter whose scripts hold its layout", true, 1},
                          {"a chapter without scripts", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scriptedChapters = c.scripted;
        auto screen =
            open(writeBook({"<p>text</p>", "<p>text</p>"}, c.scripted ? "scripted.epub" : "plain.epub"), {3, 3});
        screen->loadSpine(1, 2, nullptr);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(label(*screen), "6/6");
        const auto& spine = screen->getLoadedEpub()->spineArray();
        // The first chapter is counted late: the page looked at is drawn at
        // the new size while the count is still there.
        const double late = Chapter::kLoadTimeLimit / 2;
        web::FakeWebView::delayUrl(base::Url::fileUrl(spine[0]->spinePath()).toString(), late);
        web::FakeWebView::setAnswer(Chapter::kMeasureScript, measuredPages(3, 125));
        screen->increaseTextSizeClicked();
        base::RunLoop::main().runUntilIdle();
        ContentViewController& page = shown(*screen);
        ASSERT_EQ(page.currentTextSize(), 125);
        ASSERT_TRUE(page.isShowingItsPage());
        ASSERT_EQ(webViewOf(page)->scriptsDisabled(), !c.scripted);
        const std::size_t loads = webViewOf(page)->loads().size();
        // The second chapter holds its layout while its scripts run: the
        // count lays it out apart, with them off, once the wait is over (a
        // chapter without scripts is laid out as ever).
        web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[1]->spinePath()).toString());
        base::RunLoop::main().advance(late);
        base::RunLoop::main().advance(Chapter::kLoadTimeLimit + 1);
        paginate(*screen);
        EXPECT_TRUE(spine[1]->scriptsOff());
        ASSERT_EQ(&shown(*screen), &page);
        EXPECT_EQ(webViewOf(page)->loads().size(), loads + c.reloads);
        EXPECT_TRUE(webViewOf(page)->scriptsDisabled());
        EXPECT_EQ(page.chapterIndex(), 1);
        EXPECT_EQ(page.currentPageInSpineIndex(), 2);
        EXPECT_TRUE(page.isShowingItsPage());
        EXPECT_EQ(label(*screen), "6/6");
    }
}

// A page whose chapter cannot be loaded is still reached, by a jump and by
// turns: it is shown once its load has failed, and says so in place of the
// page; a page of another chapter says nothing of the kind.
TEST_F(EPubScreenTest, APageWhoseChapterCannotBeLoadedIsReachedAndSaysSo) {
    auto screen = open(book(3), {2, 3, 2});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    web::FakeWebView::failUrl(base::Url::fileUrl(spine[1]->spinePath()).toString());
    struct Step {
        const char* what;
        std::function<void()> act;
        int tag;
        bool fails;
    };
    const Step steps[] = {
        {"a jump", [&] { screen->loadSpine(1, 2, nullptr); }, 4, true},
        {"a turn back", [&] { ASSERT_TRUE(screen->turnPage(false)); }, 3, true},
        {"a turn forward", [&] { ASSERT_TRUE(screen->turnPage(true)); }, 4, true},
        {"a turn into the next chapter", [&] { ASSERT_TRUE(screen->turnPage(true)); }, 5, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        base::RunLoop::main().runUntilIdle();
        ContentViewController& page = shown(*screen);
        EXPECT_EQ(page.tag, s.tag);
        EXPECT_EQ(label(*screen), std::to_string(s.tag + 1) + "/7");
        EXPECT_EQ(page.saysItCannotBeShown(), s.fails);
        EXPECT_EQ(page.isShowingItsPage(), !s.fails);
    }
}

// A page in the making has its web view show only the pictures taken once
// the scripts asked of it have answered, not the engine's picture of every
// step of its load, layout and turn; once it is drawn, or says that its
// chapter cannot be loaded, its changes are shown as they come again: the
// page jumped to, the pages made around it, a page turned to within its
// chapter and a page whose chapter cannot be loaded.
TEST_F(EPubScreenTest, APageInTheMakingTakesNoPictureOfEveryStepAndShowsItsChangesOnceDrawn) {
    auto screen = open(book(3), {3, 3, 2});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    web::FakeWebView::failUrl(base::Url::fileUrl(spine[2]->spinePath()).toString());
    auto pausedViews = [] {
        int count = 0;
        for (const auto& view : web::FakeWebView::views())
            if (view->picturesPaused()) ++count;
        return count;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int tag;
    };
    const Step steps[] = {
        {"a jump", [&] { screen->loadSpine(1, 1, nullptr); }, 4},
        {"a turn within the chapter", [&] { ASSERT_TRUE(screen->turnPage(true)); }, 5},
        {"a jump to a chapter that cannot be loaded", [&] { screen->loadSpine(2, 0, nullptr); }, 6},
        {"a jump back", [&] { screen->loadSpine(0, 1, nullptr); }, 1},
    };
    int settlingSeen = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ContentViewController* page = screen->getCurContentViewController().get();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->curWebView()->picturesPaused(), page->isSettling()) << "only while it is made";
        settlingSeen += page->isSettling() ? 1 : 0;
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(shown(*screen).tag, s.tag);
        EXPECT_FALSE(shown(*screen).curWebView()->picturesPaused());
        EXPECT_EQ(pausedViews(), 0) << "every page made is drawn: none is left without its changes shown";
    }
    EXPECT_GE(settlingSeen, 2) << "the jumps were made as they came";
}

// A page a jump or a turn waits for, whose chapter runs its scripts and is
// not drawn within the time limit (its scripts hold it), is laid out apart
// as well, with its scripts off: that one is shown as soon as it is drawn,
// and the chapter runs without its scripts from then on, as the event log
// says. Until then the page shown stays.
TEST_F(EPubScreenTest, APageItsScriptsHoldIsShownWithItsScriptsOffOnceDrawnSo) {
    auto screen = open(book(4), {2, 2, 2, 2});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    struct NoSink {
        ~NoSink() { base::setEventLogSink({}); }
    } noSink;
    for (std::size_t c : {2u, 3u}) web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[c]->spinePath()).toString());
    struct Step {
        const char* what;
        std::function<void()> act;
        int stays;         // the page shown while it waits (0-based)
        int tag;           // the page then shown
        std::size_t held;  // its chapter
    };
    const Step steps[] = {
        {"a jump", [&] { screen->loadSpine(3, 1, nullptr); }, 0, 7, 3},
        {"a turn into the chapter before", [&] {
             ASSERT_TRUE(screen->turnPage(false));
             base::RunLoop::main().advance(ui::PageViewController::kTurnDuration + 0.1);
             ASSERT_EQ(shown(*screen).tag, 6) << "made ahead without its scripts";
             ASSERT_TRUE(screen->turnPage(false));
         }, 6, 5, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        log.clear();
        s.act();
        base::RunLoop::main().runUntilIdle();
        base::RunLoop::main().advance(Chapter::kLoadTimeLimit / 2);
        EXPECT_EQ(shown(*screen).tag, s.stays) << "the page shown stays";
        EXPECT_FALSE(spine[s.held]->scriptsOff());
        base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(shown(*screen).tag, s.tag);
        EXPECT_TRUE(shown(*screen).isShowingItsPage());
        EXPECT_TRUE(webViewOf(shown(*screen))->scriptsDisabled());
        EXPECT_EQ(label(*screen), std::to_string(s.tag + 1) + "/8");
        EXPECT_TRUE(spine[s.held]->scriptsOff());
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log[0].find("is shown with its scripts off (its page was drawn without them first)"),
                  std::string::npos)
            << log[0];
    }
}
