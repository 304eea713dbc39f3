// The PDF page object: its record, the component's viewer in component
// mode on one fixed page, files it cannot open, saved state restored when
// the object opens its file, and PDF books in the book controller (a file
// that cannot be opened gives an alert whose answer leaves the book).
#include "tests/readers/PdfFixture.h"

#include "readers/KXReaderViewController.h"
#include "readers/PDFComponent.h"
#include "readers/PDFEntity.h"
#include "readers/ReaderDocument.h"

#include "book/KXBookController.h"
#include "book/KXBookViewController.h"
#include "book/bookLoom.h"
#include "page/ComponentCreator.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touches.h"
#include "platform/ui/ViewController.h"
#include "tests/support/PageObjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pdftest;

namespace {

// Wraps the data in a container record whose class name makes the page runtime choose the PDF
// component. Both arguments go into the XML as they stand, without escaping, so they must already
// be well formed there.
std::string pdfObject(const std::string& data, const char* frame = "<X>10</X><Y>20</Y><Width>300</Width><Height>400</Height>") {
    return std::string("<Container><ID>pdf</ID>") + frame +
           "<Component><ClassName>com.kx.flex.components.objects.kxSwf::KXLocalPDFComponent</ClassName><Data>" +
           data + "</Data></Component></Container>";
}

// An empty index still writes its element, which differs from a record with no index element; the
// record test spells that second case out by hand.
std::string pdfData(const std::string& source, const std::string& index) {
    return "<PDFSourceID>" + source + "</PDFSourceID><PDFPageIndex>" + index + "</PDFPageIndex>";
}

// The folder "book" inside the temporary folder plays the publication's root. Files written beside
// it exist on disk but lie outside the publication, which the test of bad sources makes use of.
class PdfObject : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved states live under the application's support folder, not in the test's own folder,
        // so a state written by an earlier test could otherwise be restored here.
        forgetSavedStates();
        std::filesystem::create_directories(dir.sub("book"));
        ASSERT_TRUE(writePdf(five(), 5));
    }

    // The component the page runtime makes of the record, over the test
    // folder.
    base::Strong<PDFComponent> make(const std::string& xml) {
        auto record = testsupport::decodeRecord(xml);
        EXPECT_TRUE(record);
        if (!record) return nullptr;
        // The root is set before the component is made, because the file is opened while it is
        // being made: the tests find the viewer in place as soon as this helper returns.
        record->rootPath = dir.sub("book");
        // The cast gives null when the record leads to another kind of component. The helper then
        // reports a failure and hands the null on, so callers check the result before using it.
        auto component = std::dynamic_pointer_cast<PDFComponent>(ComponentCreator::createComponent(record));
        EXPECT_TRUE(component) << "the PDF record makes a PDF component";
        return component;
    }

    // The publication's PDF file.
    std::string five() const { return dir.sub("book/five.pdf"); }

    testsupport::TempDir dir;
};

} // namespace

// The index is read like a leading whole number: blanks are skipped, a sign is taken and reading
// stops at the first other character. So "  +7 pages" gives 7 and "2.9" gives 2, while text
// without a number, an empty element and a missing one all give 0. The record does no range check,
// so -2 comes through unchanged.
TEST_F(PdfObject, TheRecordReadsTheFileNameAndTheWholePageNumber) {
    struct Case {
        std::string data;
        const char* file;
        int index;
    };
    const Case cases[] = {
        {pdfData("five.pdf", "3"), "five.pdf", 3},
        {pdfData("sub/a b.pdf", "  +7 pages"), "sub/a b.pdf", 7},
        {pdfData("five.pdf", "-2"), "five.pdf", -2},
        {pdfData("five.pdf", "2.9"), "five.pdf", 2},
        {pdfData("five.pdf", ""), "five.pdf", 0},
        {pdfData("five.pdf", "page"), "five.pdf", 0},
        {"<PDFSourceID>five.pdf</PDFSourceID>", "five.pdf", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        auto record = std::dynamic_pointer_cast<PDFEntity>(testsupport::decodeRecord(pdfObject(c.data)));
        ASSERT_TRUE(record) << "the class name maps to the PDF record";
        EXPECT_EQ(record->fileName, c.file);
        EXPECT_EQ(record->index, c.index);
    }
}

TEST_F(PdfObject, ShowsItsOnePageAtTheObjectsWholeFrameWithoutPaging) {
    // The frame's fractions are cut off, not rounded: 10.7 becomes 10 and 300.9 becomes 300, where
    // rounding would give 11 and 301.
    auto component = make(pdfObject(pdfData("five.pdf", "3"),
                                    "<X>10.7</X><Y>20.2</Y><Width>300.9</Width><Height>400.5</Height>"));
    ASSERT_TRUE(component && component->readerViewController);
    KXReaderViewController& viewer = *component->readerViewController;
    EXPECT_EQ(component->uicomponent, viewer.view());
    const gfx::Rect frame = viewer.view()->frame();
    EXPECT_EQ(frame.origin.x, 10);
    EXPECT_EQ(frame.origin.y, 20);
    EXPECT_EQ(frame.size.width, 300);
    EXPECT_EQ(frame.size.height, 400);

    // The viewer has to be in a window and the loop turned before the checks below, since the
    // rendered page arrives from a worker.
    ShownViewer shown(component->readerViewController);
    EXPECT_FALSE(viewer.isPDFBookType);
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{3}));
    EXPECT_EQ(viewer.currentPage, 0) << "component mode keeps no current page";
    // The page shown is kept in the document even though the viewer's own current page stays 0.
    EXPECT_EQ(viewer.document->pageNumber(), 3);
    EXPECT_EQ(viewer.theScrollView->frame().origin.y, 0);
    EXPECT_FALSE(viewer.theScrollView->isScrollEnabled());
    // The content is exactly as wide as the frame, one page slot, so there is nothing to scroll
    // to.
    EXPECT_EQ(viewer.theScrollView->contentSize().width, 300);
    EXPECT_FALSE(viewer.mainPagebar->superview()) << "no page bar in component mode";
    EXPECT_TRUE(viewer.contentViews.at(3)->showsRenderedPage());

    // The strips do nothing; a double tap in the middle zooms the page.
    ui::Touches::tap({10 + 300 - 5, 20 + 200});
    ShownViewer::settle(1);
    EXPECT_EQ(pagesOf(viewer), (std::vector<int>{3}));
    // The middle of the object: 10 + 300 / 2 across and 20 + 400 / 2 down. The wait of 0.1 seconds
    // before the second tap is short enough for the two to count as a double tap.
    ui::Touches::tap({160, 220});
    ShownViewer::settle(0.1);
    ui::Touches::tap({160, 220});
    ShownViewer::settle(1);
    EXPECT_EQ(viewer.contentViews.at(3)->zoomScale(), 2);
}

// Two kinds of failure are kept apart. A page number outside a readable file still gives a viewer,
// white and without page views; a file that cannot be opened gives no viewer, view or document.
// The file has five pages, so 0, 6 and -1 miss it, and the empty index reads as 0.
TEST_F(PdfObject, PagesOutsideTheFileGiveAWhiteViewAndBadFilesNoView) {
    for (const char* index : {"0", "6", "-1", ""}) {
        SCOPED_TRACE(index);
        auto component = make(pdfObject(pdfData("five.pdf", index)));
        ASSERT_TRUE(component && component->readerViewController);
        ShownViewer shown(component->readerViewController);
        EXPECT_TRUE(shown.viewer->contentViews.empty());
        EXPECT_EQ(shown.viewer->view()->backgroundColor(), gfx::Color::white());
    }
    writeFile(dir.sub("book/text.pdf"), "not a pdf");
    // This is a copy of the readable file, so the source "../outside.pdf" can fail for its place
    // outside the publication's folder and not for its content.
    writeFile(dir.sub("outside.pdf"), readFile(five()));
    for (const char* source : {"", "missing.pdf", "text.pdf", "../outside.pdf", "/etc/passwd"}) {
        SCOPED_TRACE(source);
        auto component = make(pdfObject(pdfData(source, "1")));
        // The component itself is still made for a bad source; what it lacks is the viewer.
        ASSERT_TRUE(component);
        EXPECT_FALSE(component->readerViewController);
        EXPECT_FALSE(component->uicomponent);
        EXPECT_FALSE(component->document.lock());
    }
}

// The page number belongs to the document, so two objects sharing one would overwrite each other's
// page. Here pages 1 and 4 of the same file must stand side by side.
TEST_F(PdfObject, TwoObjectsOnOneFileOpenTheirOwnDocuments) {
    auto a = make(pdfObject(pdfData("five.pdf", "1")));
    auto b = make(pdfObject(pdfData("five.pdf", "4")));
    ASSERT_TRUE(a && b && a->readerViewController && b->readerViewController);
    EXPECT_NE(a->document.lock(), b->document.lock());
    EXPECT_NE(a->readerViewController, b->readerViewController);
    EXPECT_EQ(a->document.lock()->pageNumber(), 1);
    EXPECT_EQ(b->document.lock()->pageNumber(), 4);
    // The viewer owns its document.
    base::Weak<pdf::ReaderDocument> doc = a->document;
    // The component refers to its document weakly. Releasing it must also release its viewer, and
    // with that the last strong reference; a document still alive here would mean something else
    // holds it.
    a.reset();
    EXPECT_FALSE(doc.lock());
}

TEST_F(PdfObject, TheSavedStateOfTheFileIsRestoredInComponentMode) {
    // A reader in book mode over the same file moves to page 4, marks two
    // pages and saves when the application resigns active.
    auto doc = pdf::ReaderDocument::open(five(), {}, false);
    ASSERT_TRUE(doc);
    {
        ShownViewer shown(KXReaderViewController::initWithReaderDocument(doc, {0, -20, 768, 1024}, 1, true));
        shown.viewer->showDocumentPage(4);
        // The bookmarks come back by reference, so this assignment changes the document itself. It
        // has to precede the notification, which writes the state out.
        doc->bookmarks() = {2, 5};
        base::NotificationCenter::defaultCenter().post(base::AppWillResignActive);
    }
    const double opened = doc->lastOpen();
    EXPECT_GT(opened, 0) << "the first show sets the time of last opening";
    // With the viewer gone as well, letting go of this reference means that what the component has
    // below was read from the stored state and not taken from an object in memory.
    doc.reset();

    auto component = make(pdfObject(pdfData("five.pdf", "3")));
    ASSERT_TRUE(component && component->readerViewController);
    auto restored = component->document.lock();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->bookmarks(), (std::set<int>{2, 5}));
    EXPECT_DOUBLE_EQ(restored->lastOpen(), opened);
    EXPECT_EQ(restored->pageNumber(), 3) << "the object's own page over the saved one";

    // Terminating saves again, now at the object's page.
    base::NotificationCenter::defaultCenter().post(base::AppWillTerminate);
    // No viewer takes part in this opening, so the 3 comes from the stored state, where it has
    // replaced the 4 written earlier.
    EXPECT_EQ(pdf::ReaderDocument::open(five(), {}, false)->pageNumber(), 3);
}

// Runs the book controller once for each kind of book file. A readable one must give a viewer on
// page 1; the others must give no viewer and a single alert that goes away with the book.
TEST_F(PdfObject, APdfBookOpensAFreshDocumentAtPageOneInBookMode) {
    // The widths expected below, such as 768, belong to this device profile.
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    const std::string pdfBytes = readFile(five());
    // A state saved at page 4 is not used by the book.
    auto saved = pdf::ReaderDocument::open(five(), {}, true);
    // The first case writes these same bytes as its book file, and a file's identity follows its
    // content. A book that restored states would therefore start at page 4 instead of 1.
    saved->setPageNumber(4);
    ASSERT_TRUE(saved->saveState());

    struct Case {
        const char* what;
        std::string bytes;
        bool viewer;
    };
    // Empty bytes stand for a book without its PDF, because writePdfBook then leaves the file out.
    // The last case declares two pages but has none, so the declared count must not be enough to
    // get a viewer.
    const Case cases[] = {
        {"a readable book.pdf", pdfBytes, true},
        {"no book.pdf", "", false},
        {"an encrypted book.pdf", encryptedPdf("secret"), false},
        {"a book.pdf that is text", "plain text", false},
        {"a book.pdf without pages", pdfWithoutPages(), false},
        {"a book.pdf whose counted pages are missing", pdfWithCountedPagesMissing(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir books;
        const std::string folder = writePdfBook(books.sub("book"), c.bytes);
        auto controller = base::make<KXBookController>();
        ASSERT_TRUE(controller->loadBookEntity(folder)) << "a PDF book opens even without its file";
        const gfx::Size screen = ui::Screen::main().bounds().size;
        controller->setup({0, 0, screen.width, screen.height});
        controller->openBook();
        // The list of alerts is shared by the whole application, so the checks compare with the
        // count taken just before the start.
        const std::size_t alertsBefore = ui::Alert::visibleAlerts().size();
        controller->strartView();
        auto viewer = std::dynamic_pointer_cast<KXReaderViewController>(controller->readerViewController);
        EXPECT_EQ(bool(viewer), c.viewer);
        EXPECT_EQ(bool(controller->readerViewController), c.viewer);
        // A book without its viewer says so, instead of a white screen.
        const auto alerts = ui::Alert::visibleAlerts();
        ASSERT_EQ(alerts.size(), alertsBefore + (c.viewer ? 0 : 1));
        if (!c.viewer) {
            EXPECT_EQ(alerts.back()->title(), "Error");
            EXPECT_EQ(alerts.back()->message(), "This document cannot be opened.");
            ASSERT_EQ(alerts.back()->numberOfButtons(), 1);
            EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), "OK");
            controller->strartView();
            EXPECT_EQ(ui::Alert::visibleAlerts().size(), alertsBefore + 1) << "one alert, however often it starts";
        }
        if (viewer) {
            EXPECT_TRUE(viewer->isPDFBookType);
            EXPECT_EQ(viewer->view()->superview(), controller->bookviewcontroller->view().get());
            const gfx::Rect frame = viewer->view()->frame();
            EXPECT_EQ(frame.origin.y, -20);
            EXPECT_EQ(frame.size.width, 768);
            // Used for its window alone: the viewer already sits inside the book's view, and it is
            // that view which goes on screen.
            ShownViewer shown(nullptr);
            shown.window->addSubview(controller->bookviewcontroller->view());
            ShownViewer::settle();
            EXPECT_EQ(viewer->currentPage, 1);
            // The controller gives the viewer's current page as text and follows it as it moves,
            // from "1" to "5"; without a viewer it answers "0".
            EXPECT_EQ(controller->getCurPageIndex(), "1");
            viewer->showDocumentPage(5);
            EXPECT_EQ(controller->getCurPageIndex(), "5");
            // The helper's destructor takes out the view of its own viewer, which is null here, so
            // the book's view has to be removed by hand.
            controller->bookviewcontroller->view()->removeFromSuperview();
        } else {
            EXPECT_EQ(controller->getCurPageIndex(), "0");
        }
        // A book that goes takes its unanswered alert with it.
        controller->releaseBook();
        // The loop is turned before the alerts are counted, so that anything the release has put
        // off to a later turn is done.
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), alertsBefore);
    }
}

// Takes the way a reader takes: the book is opened over a root view controller, fails, and is
// closed by the answer to its alert. The root is shared by the cases, so each must leave it with
// nothing presented.
TEST_F(PdfObject, TheAlertOfAPdfBookThatCannotBeOpenedLeavesTheBook) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    struct Receiver : bookLoomDelegate {
        int closed = 0;
    };
    auto window = ui::Window::create();
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    base::RunLoop::main().runUntilIdle();

    struct Case {
        const char* what;
        std::string bytes;
    };
    // The second case starts with a proper PDF header but has no objects after it, so a check of
    // the header alone would let it through.
    const Case cases[] = {
        {"locked by a password", encryptedPdf("secret")},
        {"not a PDF", "%PDF-1.4 and then only words"},
        {"without pages", pdfWithoutPages()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir books;
        auto receiver = std::make_shared<Receiver>();
        // The callback is stored in the receiver itself, so it captures a plain pointer; a shared
        // one would make the receiver own itself and never be freed.
        receiver->onCloseBook = [r = receiver.get()] { ++r->closed; };
        const std::size_t before = ui::Alert::visibleAlerts().size();
        ASSERT_TRUE(bookLoom::openBookWithRootViewController(root, writePdfBook(books.sub("book"), c.bytes),
                                                             receiver, false, false));
        base::RunLoop::main().runUntilIdle();
        auto alerts = ui::Alert::visibleAlerts();
        ASSERT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.back()->message(), "This document cannot be opened.");
        // The book stays open under the alert until the reader answers it.
        ASSERT_TRUE(bookLoom::openedBook());
        EXPECT_EQ(receiver->closed, 0);
        // Button 0 is the alert's OK. The closing is checked after the loop has run, and the count
        // must be exactly 1, so a second call of the delegate would fail the test too.
        alerts.back()->answer(0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(receiver->closed, 1);
        EXPECT_FALSE(bookLoom::openedBook());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), before);
    }
}
