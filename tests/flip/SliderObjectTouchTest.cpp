// Fingers on the objects of a slider page: each object takes the touches it
// recognises (a PDF page its double tap and its links, the auto-scrolling
// strip its swipes), and the page's tap and the turner's drag get only what
// the objects leave.
#include "SliderFixture.h"

#include "components/image/AutoScrollableComponent.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "readers/KXReaderViewController.h"
#include "readers/PDFComponent.h"
#include "readers/ReaderContentView.h"
#include "readers/ReaderDocument.h"
#include "tests/support/PageObjectFixture.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/PdfWriter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"
#include "platform/web/FakeWebView.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <functional>

using namespace slidertest;

namespace {

// Three numbered pages of 300 x 400 points; page 1 links its top band
// (80 points high) to page 3. Page 2 carries the file's own path, so that no
// two files are equal (the reader keeps a saved state per file content).
bool writeLinkedPdf(const std::string& path) {
    gfx::PdfWriter writer(path);
    if (!writer.isValid()) return false;
    for (int number = 1; number <= 3; ++number) {
        gfx::Context* context = writer.beginPage(gfx::Size{300, 400});
        if (!context) return false;
        cairo_t* cr = context->cairo();
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_font_size(cr, 96);
        cairo_move_to(cr, 90, 240);
        cairo_show_text(cr, std::to_string(number).c_str());
        if (number == 2) {
            cairo_set_font_size(cr, 8);
            cairo_move_to(cr, 4, 390);
            cairo_show_text(cr, path.c_str());
        }
        if (number == 3) {
            cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='page-3' x=0 y=0");
            cairo_tag_end(cr, CAIRO_TAG_DEST);
        }
        if (number == 1) {
            cairo_rectangle(cr, 0, 0, 300, 80);
            cairo_fill(cr);
            cairo_tag_begin(cr, CAIRO_TAG_LINK, "rect=[0 0 300 80] dest='page-3'");
            cairo_tag_end(cr, CAIRO_TAG_LINK);
        }
    }
    return writer.finish();
}

std::string container(const std::string& id, const gfx::Rect& r, const std::string& component) {
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "<Container><ID>" + id + "</ID><X>" + n(r.origin.x) + "</X><Y>" + n(r.origin.y) + "</Y><Width>" +
           n(r.size.width) + "</Width><Height>" + n(r.size.height) + "</Height><Rotation>0</Rotation>" +
           "<Component>" + component + "</Component></Container>";
}

// A PDF object showing page 1 of "doc.pdf", and a strip of three pictures
// moving sideways, on page "p1" of three.
const gfx::Rect kPdf{100, 100, 300, 400};
const gfx::Rect kStrip{100, 560, 480, 120};

BookSpec objectBook() {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    spec.pages[1].objects = {
        container("pdf", kPdf,
                  "<ClassName>com.kx.flex.components.objects.kxSwf::KXLocalPDFComponent</ClassName>"
                  "<Data><PDFSourceID>doc.pdf</PDFSourceID><PDFPageIndex>1</PDFPageIndex></Data>"),
        container("strip", kStrip,
                  "<ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName>"
                  "<Data><ModuleID>moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent</ModuleID>"
                  "<ModuleData><sourceID>s1.png</sourceID><sourceID>s2.png</sourceID>"
                  "<sourceID>s3.png</sourceID><TimerDelay>20</TimerDelay></ModuleData></Data>"),
    };
    return spec;
}

struct ObjectPage {
    ObjectPage() : h(objectBook()) {
        EXPECT_TRUE(writeLinkedPdf(h.folder + "/doc.pdf"));
        for (const char* name : {"s1.png", "s2.png", "s3.png"}) testsupport::writePicture(h.folder + "/" + name, 240, 120);
        h.open();
        EXPECT_TRUE(h.turner->gotoPageWithPageID("p1", false));
        h.run(0.5);
    }
    base::Strong<KXContainer> object(const std::string& id) const {
        auto shown = h.current() ? h.current()->getCurrentPageController() : nullptr;
        return shown ? shown->getContainerByID(id) : nullptr;
    }
    KXReaderViewController* viewer() const {
        auto k = object("pdf");
        auto pdf = k ? std::dynamic_pointer_cast<PDFComponent>(k->component) : nullptr;
        return pdf ? pdf->readerViewController.get() : nullptr;
    }
    AutoScrollableComponent* strip() const {
        auto k = object("strip");
        return k ? dynamic_cast<AutoScrollableComponent*>(k->component.get()) : nullptr;
    }
    void tap(gfx::Point p, double after) {
        ui::Touches::tap(p);
        h.run(after);
    }
    SliderHarness h;
    NotificationLog taps{{"PageViewTap"}};
};

} // namespace

TEST(SliderObjectTouch, ATapOnThePageAwayFromItsObjectsTogglesThePanel) {
    ObjectPage page;
    page.tap({600, 200}, 0.5);
    EXPECT_EQ(page.taps.posts.size(), 1u);
    EXPECT_EQ(page.h.currentMainId(), "p1");
}

TEST(SliderObjectTouch, ADoubleTapZoomsThePdfPageAndNothingElse) {
    ObjectPage page;
    auto* viewer = page.viewer();
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->contentViews.count(1), 1u);
    const float offset = page.h.turner->scrollView->contentOffset().x;
    const gfx::Point middle{kPdf.origin.x + 150, kPdf.origin.y + 250};
    page.tap(middle, 0.1);
    page.tap(middle, 1.0);
    EXPECT_EQ(viewer->contentViews.at(1)->zoomScale(), 2);
    // The zoom stays in the object's own frame; no page tap, no turn.
    EXPECT_EQ(viewer->view()->frame(), kPdf);
    EXPECT_EQ(viewer->theScrollView->frame().size, kPdf.size);
    EXPECT_TRUE(page.taps.posts.empty());
    EXPECT_EQ(page.h.currentMainId(), "p1");
    EXPECT_EQ(page.h.turner->scrollView->contentOffset().x, offset);
}

TEST(SliderObjectTouch, ATapOnAPdfLinkShowsItsPage) {
    ObjectPage page;
    auto* viewer = page.viewer();
    ASSERT_TRUE(viewer && viewer->document);
    ASSERT_EQ(viewer->document->pageNumber(), 1);
    page.tap({kPdf.origin.x + 150, kPdf.origin.y + 40}, 1.0);
    EXPECT_EQ(viewer->document->pageNumber(), 3);
    EXPECT_EQ(viewer->contentViews.count(3), 1u);
    EXPECT_TRUE(page.taps.posts.empty());
    EXPECT_EQ(page.h.currentMainId(), "p1");
}

TEST(SliderObjectTouch, ASwipeOnTheStripRunsItsSwipeAndLeavesThePageWhereItIs) {
    ObjectPage page;
    auto* strip = page.strip();
    ASSERT_TRUE(strip);
    ASSERT_GT(strip->speed, 0) << "the strip moves toward its end";
    const float offset = page.h.turner->scrollView->contentOffset().x;
    const float y = kStrip.origin.y + 60;
    // Read at once: the strip turns back by itself at each of its ends.
    ui::Touches::drag({kStrip.origin.x + 60, y}, {kStrip.origin.x + 360, y}, 0.2, 10);
    page.h.run(0.02);
    EXPECT_LT(strip->speed, 0) << "a swipe to the right sends it back toward its start";
    ui::Touches::drag({kStrip.origin.x + 360, y}, {kStrip.origin.x + 60, y}, 0.2, 10);
    page.h.run(0.02);
    EXPECT_GT(strip->speed, 0) << "a swipe to the left sends it toward its end";
    page.h.run(0.5);
    EXPECT_EQ(page.h.turner->scrollView->contentOffset().x, offset);
    EXPECT_EQ(page.h.currentMainId(), "p1");
    // Off the strip the same finger turns the page.
    ui::Touches::drag({680, 300}, {80, 300}, 0.2, 12);
    page.h.run(1.0);
    EXPECT_EQ(page.h.currentMainId(), "p2");
}

namespace {

std::string picture(const std::string& id, const gfx::Rect& r, const std::string& behaviors,
                    const std::string& data = "") {
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "<Container><ID>" + id + "</ID><X>" + n(r.origin.x) + "</X><Y>" + n(r.origin.y) + "</Y><Width>" +
           n(r.size.width) + "</Width><Height>" + n(r.size.height) + "</Height><Rotation>0</Rotation>" + behaviors +
           "<Component><ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName>"
           "<Data><LocalSourceID>pic.png</LocalSourceID>" + data + "</Data></Component></Container>";
}

// Page "p0" of three has a sub-page, a plain picture, a picture whose
// swipe up goes to "p2" and a picture the reader can zoom with two fingers.
const gfx::Rect kPlain{60, 100, 400, 560};
const gfx::Rect kSwiped{500, 100, 240, 240};
const gfx::Rect kZoomed{500, 400, 240, 240};

struct PicturePage {
    PicturePage() : h(spec()) {
        testsupport::writePicture(h.folder + "/pic.png", 240, 240);
        h.open();
    }
    static BookSpec spec() {
        auto book = oneSectionBook({"p0", "p1", "p2"});
        book.pages[0].subPages = {"p0-0"};
        book.pages.push_back(pageSpec("p0-0"));
        book.pages[0].objects = {
            picture("plain", kPlain, ""),
            picture("swiped", kSwiped,
                    "<Behaviors><Behavior><EventName>BEHAVIOR_ON_SLIDER_UP</EventName><FunctionObjectID>"
                    "</FunctionObjectID><FunctionName>FUNCTION_GOTO_PAGE</FunctionName><Value>p2</Value>"
                    "<IsRepeat>true</IsRepeat></Behavior></Behaviors>"),
            picture("zoomed", kZoomed, "", "<IsAllowUserZoom>true</IsAllowUserZoom>"),
        };
        return book;
    }
    // A finger from one point to another in steps of a sixtieth of a second.
    void drag(gfx::Point from, gfx::Point to, int steps, const std::function<void(int)>& afterStep = {}) {
        ui::Touches::down(1, from);
        h.run(1.0 / 60);
        for (int i = 1; i <= steps; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            ui::Touches::move(1, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            h.run(1.0 / 60);
            if (afterStep) afterStep(i);
        }
        ui::Touches::up(1);
        h.run(1.0);
    }
    SliderHarness h;
};

} // namespace

TEST(SliderObjectTouch, APictureWithoutASwipeLeavesTheDragsToThePage) {
    {
        // Sideways, the page follows the finger from its first points on.
        PicturePage page;
        NotificationLog drags({"PageBeginDragging"});
        int draggingAt = 0;
        page.drag({440, 500}, {40, 500}, 12, [&](int step) {
            if (!draggingAt && !drags.posts.empty()) draggingAt = step;
        });
        EXPECT_EQ(draggingAt, 1) << "the page's drag begins with the finger";
        EXPECT_EQ(page.h.currentMainId(), "p1");
    }
    {
        // Upward, the column shows its sub-page.
        PicturePage page;
        page.drag({260, 600}, {260, 200}, 12);
        EXPECT_EQ(page.h.currentMainId(), "p0");
        EXPECT_EQ(page.h.shownId(), "p0-0");
    }
    {
        // A picture with a swipe up takes it and runs its behaviour.
        PicturePage page;
        page.drag({620, 320}, {620, 120}, 12);
        EXPECT_EQ(page.h.currentMainId(), "p2");
    }
}

TEST(SliderObjectTouch, OneFingerOnAPictureTheReaderCanZoomStillDragsThePage) {
    // The picture's pinch cannot start with one finger: it holds neither
    // the page's drag sideways nor the column's drag upward.
    {
        PicturePage page;
        NotificationLog drags({"PageBeginDragging"});
        int draggingAt = 0;
        page.drag({700, 520}, {300, 520}, 12, [&](int step) {
            if (!draggingAt && !drags.posts.empty()) draggingAt = step;
        });
        EXPECT_EQ(draggingAt, 1) << "the page's drag begins with the finger";
        EXPECT_EQ(page.h.currentMainId(), "p1");
    }
    {
        PicturePage page;
        page.drag({620, 620}, {620, 240}, 12);
        EXPECT_EQ(page.h.currentMainId(), "p0");
        EXPECT_EQ(page.h.shownId(), "p0-0");
    }
}

TEST(SliderObjectTouch, ADragHeldByAPicturesSwipeUntilTheLiftNeverBegins) {
    // Upward over the picture with a swipe, but too short to be one: the
    // swipe stays possible until the finger lifts, and the column's drag,
    // held behind it, must not begin once the finger is gone.
    PicturePage page;
    auto column = page.h.current();
    ASSERT_TRUE(column && column->pageScrollView);
    const gfx::Point before = column->pageScrollView->contentOffset();
    NotificationLog drags({"PageBeginDragging"});
    bool draggedWhileDown = false;
    page.drag({620, 300}, {620, 270}, 6, [&](int) { draggedWhileDown |= column->pageScrollView->isDragging(); });
    EXPECT_FALSE(draggedWhileDown);
    EXPECT_FALSE(column->pageScrollView->isDragging()) << "no drag tracks a finger that has lifted";
    EXPECT_EQ(column->pageScrollView->contentOffset().y, before.y);
    EXPECT_EQ(page.h.shownId(), "p0");
    EXPECT_TRUE(drags.posts.empty());
    // The next finger drags the column as usual.
    page.drag({260, 600}, {260, 200}, 12);
    EXPECT_EQ(page.h.shownId(), "p0-0");
}

TEST(SliderObjectTouch, AWebPageInThePageKeepsItsTapsAndADragTakenFromItGetsACancel) {
    // The HTML5 object has a tap (its click behaviours) and a pan of its
    // own around its web page; the web object has neither. In both, a tap
    // on the web page is the page's own and reaches it whole, and the
    // page's tap never sees it.
    struct Case {
        const char* name;
        std::string component;   // the "Component" element, "@" for the folder
        std::string afterDrag;   // the HTML5 object's pan keeps the drag
    };
    const std::vector<Case> cases = {
        {"HTML5 object",
         "<ClassName>com.kx.flex.components.objects.html::KXHtml5Component</ClassName>"
         "<Data><IndexHtml>index.html</IndexHtml><HtmlFolder>card</HtmlFolder></Data>",
         "p1"},
        {"web object",
         "<ClassName>com.kx.flex.components.objects.html::KXHtmlComponent</ClassName>"
         "<Data><HtmlUrl>file://@/card/index.html</HtmlUrl></Data>",
         "p2"},
    };
    const gfx::Rect card{100, 100, 400, 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web::FakeWebView::install();
        testsupport::TempDir dir;
        const std::string folder = dir.sub("book");
        auto spec = objectBook();
        std::string component = c.component;
        if (auto at = component.find('@'); at != std::string::npos) component.replace(at, 1, folder);
        spec.pages[1].objects = {container("card", card, component)};
        writeBook(spec, folder);
        ASSERT_TRUE(base::Files::createDirectories(folder + "/card"));
        ASSERT_TRUE(base::Files::writeAtomic(folder + "/card/index.html", "<p>card</p>"));
        SliderHarness h(folder);
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("p1", false));
        h.run(0.5);
        auto views = web::FakeWebView::views();
        ASSERT_FALSE(views.empty());
        auto view = views.back();
        ASSERT_TRUE(view->window() && !view->isHidden() && !view->superview()->isHidden());
        NotificationLog taps({"PageViewTap"});

        ui::Touches::tap({300, 200});
        h.run(0.5);
        EXPECT_EQ(view->touchPhases(), (std::vector<std::string>{"began", "ended"}));
        EXPECT_TRUE(taps.posts.empty());
        // Beside it, the page's tap is there as before.
        ui::Touches::tap({700, 200});
        h.run(0.5);
        EXPECT_EQ(taps.posts.size(), 1u);

        ui::Touches::drag({450, 200}, {50, 200}, 0.2, 12);
        h.run(1.0);
        h.settle();
        ASSERT_FALSE(view->touchPhases().empty());
        EXPECT_EQ(view->touchPhases().back(), "cancelled");
        EXPECT_EQ(std::count(view->touchPhases().begin(), view->touchPhases().end(), "ended"), 1);
        EXPECT_EQ(h.currentMainId(), c.afterDrag);
        EXPECT_EQ(taps.posts.size(), 1u);
    }
}
