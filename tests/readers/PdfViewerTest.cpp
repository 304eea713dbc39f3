// The PDF viewer in book mode: the window of three page views and its
// offsets, pages drawn by the worker queues, the edge strips, links under a
// tap, and the page bar.
#include "tests/readers/PdfFixture.h"

#include "readers/KXReaderViewController.h"
#include "readers/ReaderContentView.h"
#include "readers/ReaderDocument.h"
#include "readers/ReaderMainPagebar.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/PdfDocument.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Touches.h"
#include "platform/ui/UrlOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pdftest;

namespace {

// The book screen places the viewer 20 points above the screen's top.
constexpr gfx::Rect kBookFrame{0, -20, 768, 1024};

// Each test draws its own PDF files into a fresh temporary folder. Saved states and the opener's
// record outlive a single test, so SetUp clears both; otherwise a page saved or an address opened
// by one test could show up in the next.
class PdfViewer : public ::testing::Test {
protected:
    void SetUp() override {
        forgetSavedStates();
        ui::UrlOpener::shared().resetForTests();
    }

    // Opens the file and makes a book-mode viewer on `index`, counted from 1. A failed open is
    // reported with EXPECT, since ASSERT returns no value and cannot be used in a method that
    // returns one.
    base::Strong<KXReaderViewController> open(const std::string& path, int index = 1) {
        auto doc = pdf::ReaderDocument::open(path, {}, true);
        EXPECT_TRUE(doc) << path;
        return KXReaderViewController::initWithReaderDocument(doc, kBookFrame, index, true);
    }

    std::string tenPages() {
        const std::string path = dir.sub("ten.pdf");
        EXPECT_TRUE(writePdf(path, 10));
        return path;
    }

    testsupport::TempDir dir;
};

} // namespace

// The shown page sits in the middle slot of the window except at the ends of the document, where
// the window stops and the offset moves instead. Page 5 gives pages 4 to 6 at one slot (768); page
// 10 gives 8 to 10 at two slots (1536).
TEST_F(PdfViewer, TenPagesKeepAWindowOfThreeViewsAtTheStatedOffsets) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    const float width = viewer.theScrollView->bounds().size.width;
    ASSERT_EQ(width, 768);
    EXPECT_EQ(viewer.theScrollView->frame().origin.y, 20) << "below the status bar offset";
    EXPECT_EQ(viewer.theScrollView->contentSize().width, 3 * width);
    EXPECT_TRUE(viewer.isVisible);
    EXPECT_EQ(viewer.currentPage, 1);
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(viewer.theScrollView->contentOffset().x, 0);

    struct Case {
        int page;
        std::vector<int> window;
        float offsetSlots;
    };
    // The order matters, as each case starts from the window the one before it left. 5 to 6 keeps
    // two of three views, 10 to 9 and 2 to 1 keep all three, and 6 to 10 and 9 to 2 replace the
    // whole window.
    const Case cases[] = {
        {5, {4, 5, 6}, 1}, {6, {5, 6, 7}, 1}, {10, {8, 9, 10}, 2}, {9, {8, 9, 10}, 1},
        {2, {1, 2, 3}, 1}, {1, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        // The view of each page before the turn, as plain pointers so that the map keeps no view
        // alive. All views are zoomed to 2 first, so that a page that stays in the window can be
        // seen to go back to 1.
        std::map<int, pdf::ReaderContentView*> before;
        for (auto& [p, v] : viewer.contentViews) {
            before[p] = v.get();
            v->setZoomScale(2);
        }
        viewer.showDocumentPage(c.page);
        EXPECT_EQ(pagesOf(viewer), c.window);
        EXPECT_EQ(slotsOf(viewer), (std::vector<float>{0, 1, 2}));
        EXPECT_EQ(viewer.theScrollView->contentOffset().x, c.offsetSlots * width);
        EXPECT_EQ(viewer.currentPage, c.page);
        EXPECT_EQ(viewer.document->pageNumber(), c.page);
        EXPECT_EQ(viewer.theScrollView->subviews().size(), 3u) << "views outside the window leave the scroll view";
        for (auto& [p, v] : viewer.contentViews) {
            // Pages new to the window have no earlier view to compare with.
            if (!before.count(p)) continue;
            EXPECT_EQ(before[p], v.get()) << "page " << p << " keeps its view";
            EXPECT_EQ(v->zoomScale(), 1) << "page " << p << " is shown unzoomed again";
        }
    }
}

// With fewer than three pages the window holds them all and the content is only that many slots
// wide, so there is no empty slot to scroll into. Two pages at page 2 give a width of 2 x 768 and
// an offset of 768.
TEST_F(PdfViewer, ShortDocumentsAreAsWideAsTheirPages) {
    struct Case {
        int count;
        int page;
        std::vector<int> window;
        float offsetSlots;
    };
    const Case cases[] = {
        {1, 1, {1}, 0}, {2, 1, {1, 2}, 0}, {2, 2, {1, 2}, 1}, {3, 3, {1, 2, 3}, 2}, {3, 2, {1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pages at page " + std::to_string(c.page));
        const std::string path = dir.sub("short" + std::to_string(c.count) + ".pdf");
        ASSERT_TRUE(writePdf(path, c.count));
        ShownViewer shown(open(path, c.page));
        const KXReaderViewController& viewer = *shown.viewer;
        const float width = viewer.theScrollView->bounds().size.width;
        EXPECT_EQ(viewer.theScrollView->contentSize().width, float(c.count) * width);
        EXPECT_EQ(pagesOf(viewer), c.window);
        EXPECT_EQ(viewer.theScrollView->contentOffset().x, c.offsetSlots * width);
        EXPECT_EQ(viewer.currentPage, c.page);
    }
}

// Page numbers just outside 1 to 10, and the page already shown, must be turned away before
// anything is touched. The zoom of 2 is the witness: a real turn sets the views that stay back to
// 1, so a zoom still at 2 shows that no turn ran.
TEST_F(PdfViewer, PagesOutsideTheDocumentAndTheCurrentPageChangeNothing) {
    ShownViewer shown(open(tenPages(), 4));
    KXReaderViewController& viewer = *shown.viewer;
    ASSERT_EQ(viewer.currentPage, 4);
    std::vector<pdf::ReaderContentView*> views;
    for (auto& [p, v] : viewer.contentViews) views.push_back(v.get());
    viewer.contentViews.at(4)->setZoomScale(2);
    for (int page : {0, -1, 11, 4}) {
        SCOPED_TRACE(page);
        viewer.showDocumentPage(page);
        EXPECT_EQ(viewer.currentPage, 4);
        EXPECT_EQ(viewer.document->pageNumber(), 4);
        EXPECT_EQ(pagesOf(viewer), (std::vector<int>{3, 4, 5}));
        EXPECT_EQ(viewer.contentViews.at(4)->zoomScale(), 2) << "the shown page is left as it is";
    }
}

// Checks the pictures behind the page views: one landscape and one upright page, each drawn for
// the pixels it covers on the screen, and then drawn again as the zoom changes.
TEST_F(PdfViewer, PageViewsShowThePagesDrawnAtTheirPixelSize) {
    const std::string path = dir.sub("wide.pdf");
    ASSERT_TRUE(writePdf(path, {PageSpec{{400, 300}, {}}, PageSpec{{300, 400}, {}}}));
    ShownViewer shown(open(path));
    const KXReaderViewController& viewer = *shown.viewer;
    EXPECT_FALSE(viewer.isHorizon) << "the view made last shows the upright page 2";
    const float scale = ui::Screen::main().scale();
    for (const auto& [p, v] : viewer.contentViews) {
        SCOPED_TRACE(p);
        EXPECT_EQ(v->isLandscape(), p == 1);
        ASSERT_TRUE(v->showsRenderedPage());
        const gfx::Rect fit = v->pageRect();
        EXPECT_FLOAT_EQ(fit.size.width, 768) << "fitted to the width";
        // The expected size is worked out as the page fitted into its rectangle in device pixels,
        // rounded up so that a part of a pixel still gets one. With its proportions kept, a 400 x
        // 300 page fitted to 768 points is 576 high, so at a screen scale of 1 the box is 768 x
        // 576.
        const gfx::PixelSize expected = gfx::PdfDocument::fittedSize(
            v->pageSize(), {int(std::ceil(fit.size.width * scale)), int(std::ceil(fit.size.height * scale))});
        EXPECT_EQ(v->shownImage()->pixelSize().width, expected.width);
        EXPECT_EQ(v->shownImage()->pixelSize().height, expected.height);
    }
    // A zoom step draws the page again at twice the size.
    auto first = viewer.contentViews.at(1);
    // Taken before the zoom, because the picture is replaced by the larger one. The comparison
    // below allows two pixels, since each size is rounded to whole pixels on its own.
    const int before = first->shownImage()->pixelSize().width;
    first->zoomIn();
    ShownViewer::settle(0.5);
    EXPECT_EQ(first->zoomScale(), 2);
    EXPECT_NEAR(first->shownImage()->pixelSize().width, 2 * before, 2);
    // From 2 the first step reaches 4 and the second has no room left. The step out afterwards
    // landing on 2 shows that the extra step was not kept as a hidden larger zoom.
    first->zoomIn();
    first->zoomIn();
    ShownViewer::settle(1);
    EXPECT_EQ(first->zoomScale(), pdf::ReaderContentView::kMaxZoom) << "zoom stops at 4";
    first->zoomOut();
    ShownViewer::settle(0.5);
    EXPECT_EQ(first->zoomScale(), 2);
}

// Taps on the strips and direct steps are both tried here. Each is followed by a settle of one
// second, so that the scroll animation has ended before the page is read.
TEST_F(PdfViewer, EdgeStripsTurnOnePageAndIgnoreTapsDuringAStep) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    // The right strip: one page on, after the scroll animation.
    ui::Touches::tap({760, 500});
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 2);
    // The scroll view's tag is back at 0 once the step is over; the one-page test below looks for
    // the same value to see that no step is left open.
    EXPECT_EQ(viewer.theScrollView->tag, 0);
    // A second step while the first runs is dropped.
    viewer.incrementPageNumber();
    // Called with no settle in between, so the first step is still running. If both counted, the
    // page would be 4 and not 3.
    viewer.incrementPageNumber();
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 3);
    // The left strip: one page back.
    ui::Touches::tap({10, 500});
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 2);
    viewer.showDocumentPage(1);
    viewer.decrementPageNumber();
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 1) << "nothing before the first page";
    viewer.showDocumentPage(10);
    viewer.incrementPageNumber();
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 10) << "nothing after the last page";
}

// With a single page there is nothing on either side. Besides the page, the offset and the tag are
// checked, so that a scroll begun towards a missing page would show up too.
TEST_F(PdfViewer, OnePageBooksIgnoreTheStrips) {
    const std::string path = dir.sub("one.pdf");
    ASSERT_TRUE(writePdf(path, 1));
    ShownViewer shown(open(path));
    for (float x : {760.0f, 10.0f}) {
        ui::Touches::tap({x, 500});
        ShownViewer::settle(1);
        EXPECT_EQ(shown.viewer->currentPage, 1);
        EXPECT_EQ(shown.viewer->theScrollView->contentOffset().x, 0);
        EXPECT_EQ(shown.viewer->theScrollView->tag, 0);
    }
}

TEST_F(PdfViewer, TappedLinksOpenWebAddressesAndFollowPages) {
    // Pages of 300 x 400 points fill the 768 x 1024 slot at 2.56 times.
    const float k = 768.0f / 300.0f;
    // One link for each kind of target. The areas are 30 points high with 10 points between them,
    // so a tap in the middle of one cannot land on its neighbour.
    const std::vector<LinkSpec> links = {
        {{20, 20, 100, 30}, "https://example.org/a", 0},
        {{20, 60, 100, 30}, "www.example.org", 0},
        {{20, 100, 100, 30}, "file:///etc/passwd", 0},
        {{20, 140, 100, 30}, "mailto:reader@example.org", 0},
        {{20, 180, 100, 30}, "javascript:alert(1)", 0},
        {{20, 220, 100, 30}, "", 7},
    };
    // Nine pages, so that the linked page 7 has a neighbour on each side and its window is
    // centred.
    std::vector<PageSpec> pages(9);
    pages[0].links = links;
    const std::string path = dir.sub("links.pdf");
    ASSERT_TRUE(writePdf(path, pages));

    struct Case {
        std::size_t link;
        const char* opened;   // the address handed to the desktop, if any
        int page;             // the page shown afterwards
    };
    const Case cases[] = {
        {0, "https://example.org/a", 1}, {1, "http://www.example.org", 1}, {2, nullptr, 1},
        {3, "mailto:reader@example.org", 1}, {4, nullptr, 1}, {5, nullptr, 7},
    };
    ShownViewer shown(open(path));
    KXReaderViewController& viewer = *shown.viewer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The links lie on page 1, so each case goes back there and empties the opener's record;
        // what is found afterwards then comes from this tap alone.
        viewer.showDocumentPage(1);
        ui::UrlOpener::shared().resetForTests();
        const gfx::Rect& r = links[c.link].rect;
        // The middle of the link, scaled from page points to the screen. For the first link that
        // is (70, 35) times 2.56, or (179.2, 89.6). No offset is added: the viewer's -20 and the
        // scroll view's 20 cancel out, so the page starts at the screen's top left.
        ui::Touches::tap({(r.origin.x + r.size.width / 2) * k, (r.origin.y + r.size.height / 2) * k});
        ShownViewer::settle(1);
        const auto& opened = ui::UrlOpener::shared().opened();
        // Comparing the whole list also checks that the address was opened just once.
        if (c.opened) EXPECT_EQ(opened, std::vector<std::string>{c.opened});
        else EXPECT_TRUE(opened.empty());
        EXPECT_EQ(viewer.currentPage, c.page);
    }
    // The page link lands on the 1-based page 7: the window 6 to 8.
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{6, 7, 8}));
}

// Follows the bar through one run: showing at the start, left alone by a touch near the edge,
// hidden by one in the middle, and shown again by a later tap. The steps build on each other, so
// the final label reads page 2, the page turned to by the strip.
TEST_F(PdfViewer, ThePageBarHidesAtATouchInTheMiddleAndComesBackOnALaterTap) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    ASSERT_TRUE(viewer.mainPagebar);
    EXPECT_EQ(viewer.mainPagebar->superview(), viewer.view().get()) << "in the view in book mode";
    EXPECT_FALSE(viewer.mainPagebar->isPagebarHidden()) << "showing when the book opens";
    // In the view's coordinates the screen starts 20 points down, so the bar's top is at 996; on
    // the screen it is at 976, which is 48 above the lower edge.
    EXPECT_EQ(viewer.mainPagebar->frame().origin.y, 20 + 1024 - 48);

    // A touch near the edge leaves it; the strip turns the page.
    ui::Touches::tap({760, 500});
    ShownViewer::settle(1);
    EXPECT_FALSE(viewer.mainPagebar->isPagebarHidden());
    EXPECT_EQ(viewer.currentPage, 2);

    // The middle: hidden at touch-down, and the same tap does not show it.
    ui::Touches::tap({384, 500});
    ShownViewer::settle(0.5);
    // This state changes as soon as the hiding begins, while isHidden is checked only a second
    // later, when the fade has run out. The two waits also put 1.5 s between this tap and the
    // next, well past the 0.75 s limit.
    EXPECT_TRUE(viewer.mainPagebar->isPagebarHidden());
    ShownViewer::settle(1);
    EXPECT_TRUE(viewer.mainPagebar->isHidden()) << "faded out";

    // A tap more than 0.75 s later shows it with the current page.
    ui::Touches::tap({384, 500});
    ShownViewer::settle(0.5);
    EXPECT_FALSE(viewer.mainPagebar->isPagebarHidden());
    EXPECT_EQ(viewer.mainPagebar->labelText(), "2 of 10");
}

// The page follows from where the finger is along the bar's width. With ten pages each has a tenth
// of it, so 0.55 lies in the sixth tenth and picks page 6.
TEST_F(PdfViewer, ThePageBarPicksAPageWhereTheFingerLifts) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    const float y = 1024 - 24;   // the bar's middle on the screen
    ui::Touches::drag({50, y}, {0.55f * 768, y}, 0.3);
    ShownViewer::settle(0.5);
    EXPECT_EQ(viewer.currentPage, 6);
    EXPECT_EQ(viewer.mainPagebar->labelText(), "6 of 10");
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{5, 6, 7}));
    // Picking the page already shown changes nothing.
    viewer.contentViews.at(6)->setZoomScale(2);
    // The same spot picks page 6 again. The zoom set above would fall back to 1 if the viewer
    // treated this as a turn.
    ui::Touches::tap({0.55f * 768, y});
    ShownViewer::settle(0.5);
    EXPECT_EQ(viewer.contentViews.at(6)->zoomScale(), 2);
}

// Whatever turns the page, the bar has to hear of it. The cases run on one viewer and each goes on
// from the page before: 1, 2, 3, 2, 3, 9, 8.
TEST_F(PdfViewer, ThePageBarShowsThePageOfEveryTurnWhileItShows) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    ASSERT_EQ(viewer.mainPagebar->labelText(), "1 of 10");
    // Each turn leaves the bar showing (the strips lie within the edge band
    // that does not hide it); the bar then names the page turned to.
    struct Case {
        const char* how;
        std::function<void()> turn;
        int page;
    };
    const Case cases[] = {
        {"right strip", [] { ui::Touches::tap({760, 500}); }, 2},
        {"right strip again", [] { ui::Touches::tap({760, 500}); }, 3},
        {"left strip", [] { ui::Touches::tap({8, 500}); }, 2},
        {"swipe from the right edge", [] { ui::Touches::drag({740, 500}, {340, 500}, 0.2); }, 3},
        {"a jump to a page", [&viewer] { viewer.showDocumentPage(9); }, 9},
        {"a step by the viewer", [&viewer] { viewer.decrementPageNumber(); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.turn();
        // Steps and swipes change the page only when their scrolling ends, so the bar is compared
        // after the clock has moved on.
        ShownViewer::settle(1);
        ASSERT_EQ(viewer.currentPage, c.page);
        ASSERT_FALSE(viewer.mainPagebar->isPagebarHidden());
        EXPECT_EQ(viewer.mainPagebar->shownPage(), c.page);
        EXPECT_EQ(viewer.mainPagebar->labelText(), std::to_string(c.page) + " of 10");
    }
}

// While a finger rests on the page bar the bar shows the page under it,
// whatever turns the viewer meanwhile; where the finger lifts, that page
// is turned to.
TEST_F(PdfViewer, ThePageBarKeepsThePageUnderTheFingerWhileTheViewerTurns) {
    ShownViewer shown(open(tenPages()));
    KXReaderViewController& viewer = *shown.viewer;
    // 0.25 of the width lies in the third of ten equal parts, which is page 3.
    const gfx::Point onPage3{0.25f * 768, 1024 - 24};
    // Finger 1 stays down until the up() call at the end, so every turn in between happens during
    // the touch.
    ui::Touches::down(1, onPage3);
    ShownViewer::settle(0.1);
    ASSERT_EQ(viewer.mainPagebar->shownPage(), 3);
    struct Turn {
        const char* how;
        std::function<void()> turn;
        int page;
    };
    const Turn turns[] = {
        {"a jump to a page", [&viewer] { viewer.showDocumentPage(6); }, 6},
        {"a step by the viewer", [&viewer] { viewer.incrementPageNumber(); }, 7},
    };
    // The viewer goes from 1 to 6 and then to 7, while the bar has to stay on 3 in both its page
    // and its label.
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.how);
        t.turn();
        ShownViewer::settle(1);
        ASSERT_EQ(viewer.currentPage, t.page);
        EXPECT_EQ(viewer.mainPagebar->shownPage(), 3);
        EXPECT_EQ(viewer.mainPagebar->labelText(), "3 of 10");
    }
    // The finger has not moved since it came down, yet lifting it counts as the pick: the viewer
    // goes from 7 back to 3.
    ui::Touches::up(1);
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 3);
    EXPECT_EQ(viewer.mainPagebar->labelText(), "3 of 10");
}

// A pull of 400 points is more than half of the 768 point slot. The window then moves from pages 4
// to 6 to pages 5 to 7, which puts page 6 in the middle slot; the offset is therefore 768 again
// and not 1536.
TEST_F(PdfViewer, ADragSettlesOnTheNextPage) {
    ShownViewer shown(open(tenPages(), 5));
    KXReaderViewController& viewer = *shown.viewer;
    ui::Touches::drag({600, 500}, {200, 500}, 0.2);
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.currentPage, 6);
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(viewer.theScrollView->contentOffset().x, 768);
}

// A viewer dropped while its first show is still queued must not be kept alive by that queue, nor
// act later. The window is set up by hand here, because ShownViewer runs the first show through.
TEST_F(PdfViewer, AViewerLetGoBeforeItsFirstShowRunsNothingAfterwards) {
    const std::string path = tenPages();
    auto doc = pdf::ReaderDocument::open(path, {}, false);
    ASSERT_TRUE(doc);
    base::Weak<pdf::ReaderDocument> weakDoc = doc;
    auto viewer = KXReaderViewController::initWithReaderDocument(doc, kBookFrame, 3, true);
    // The test gives up its own reference, so that the viewer's is the one that decides how long
    // the document lives.
    doc.reset();
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    window->addSubview(viewer->view());
    // The turns up to the appearance, which queues the first show.
    for (int turn = 0; turn < 4 && base::RunLoop::main().pendingCount(viewer.get()) == 0; ++turn)
        base::RunLoop::main().runOneTurn();
    // The loop above stops at the first turn that leaves work queued for the viewer. Its limit of
    // four turns makes a show that never comes fail here instead of hanging the test.
    ASSERT_FALSE(viewer->isVisible);
    ASSERT_EQ(base::RunLoop::main().pendingCount(viewer.get()), 1u) << "the first show waits for the next turn";
    base::Weak<KXReaderViewController> weakViewer = viewer;
    // The window outlives the viewer in this test and holds the view as a subview, so the view is
    // taken out before the last strong reference goes.
    viewer->view()->removeFromSuperview();
    viewer.reset();
    // Gives the queued show its chance to run; it must do nothing.
    ShownViewer::settle(1);
    EXPECT_FALSE(weakViewer.lock());
    EXPECT_FALSE(weakDoc.lock()) << "the document goes with the viewer";
    // Its observations went with it: resigning active saves nothing.
    base::NotificationCenter::defaultCenter().post(base::AppWillResignActive);
    // The identity is read from the file again, as the reader document is gone. SetUp removed
    // older states, so a state file found here could only have been written during this test.
    const std::string guid = gfx::PdfDocument::open(path)->identifier();
    EXPECT_FALSE(base::Files::exists(pdf::ReaderDocument::statePath(guid)));
}

TEST_F(PdfViewer, TwoFingersDownNearAnEdgeStillHideThePageBar) {
    // Touches that began at the window's top-left corner: near the page
    // view's edge.
    struct Case {
        std::size_t fingers;
        bool hides;
    };
    // Each case opens a fresh viewer, so the bar starts out showing both times. One finger near
    // the edge leaves it showing; with two, the place no longer matters.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.fingers);
        ShownViewer shown(open(tenPages()));
        KXReaderViewController& viewer = *shown.viewer;
        ASSERT_FALSE(viewer.mainPagebar->isPagebarHidden());
        ui::TouchSet touches;
        for (std::size_t i = 0; i < c.fingers; ++i) touches.push_back(std::make_shared<ui::Touch>());
        // The viewer's handler is called directly, which lets the test choose the number of
        // touches without sending any through the window.
        viewer.contentViewTouchesBegan(viewer.contentViews.at(1).get(), touches);
        EXPECT_EQ(viewer.mainPagebar->isPagebarHidden(), c.hides);
    }
}
