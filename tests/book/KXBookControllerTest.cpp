// The book controller: the frame and factor table per device profile and
// book mode, document books, the panel by navigation type, the turner by
// turning style, orientation answers and book types, what close clears;
// and the file utility's existence check.
#include "book/KXBookController.h"

#include "book/KXBookEntity.h"
#include "book/KXBookViewController.h"
#include "book/KXFileUtility.h"
#include "book/KXPageDecoder.h"
#include "components/exercise/CounterComponent.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "page/KXDefaultRecord.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXIndesignControlPanelViewController.h"
#include "panel/KXMagazineViewController.h"
#include "tests/book/BookControllerFixture.h"

#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

using bookctltest::BookSpec;
using bookctltest::writeBook;

namespace gfx {
// GoogleTest finds PrintTo by the namespace of its argument, so it has to stand in gfx beside
// Rect. sameRect relies on it, through PrintToString, to show both rectangles when they differ.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
} // namespace gfx

namespace {

// The decoder's factors, the user defaults and the device profile are shared by the whole process.
// Tests that open several books therefore drop each controller and drain the main run loop before
// they open the next.
class BookController : public ::testing::Test {
protected:
    // Loads the book `spec` describes on the device profile and runs setup with
    // the main screen's bounds, then openBook, as the facade does.
    base::Strong<KXBookController> open(const BookSpec& spec, const char* device, bool load = true) {
        // The device is chosen before the controller exists, so that loading, setup and opening
        // all see the same one.
        EXPECT_TRUE(ui::Device::current().useProfile(device));
        auto controller = base::make<KXBookController>();
        // Repeated calls in one test write to the same folder. book.xml is truncated each time, so
        // no setting of the earlier book survives.
        EXPECT_TRUE(controller->loadBookEntity(writeBook(dir.sub("book"), spec)));
        // Despite its name, `load` set to false still loads the book; it leaves out setup and
        // openBook. A test uses this to set the host's flags first, and then makes those two calls
        // itself, setup before openBook.
        if (!load) return controller;
        const gfx::Size screen = ui::Screen::main().bounds().size;
        controller->setup({0, 0, screen.width, screen.height});
        controller->openBook();
        return controller;
    }

    // GoogleTest builds a new fixture object for each test, so the folder is shared by the books
    // of one test but not between tests.
    testsupport::TempDir dir;
};

// The tolerance is absolute. Just above 1024 neighbouring floats are about 0.00012 apart, so for
// the largest sides here this is close to an exact comparison. A NaN on either side counts as
// different.
bool near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

::testing::AssertionResult sameRect(const gfx::Rect& a, const gfx::Rect& b) {
    if (near(a.origin.x, b.origin.x) && near(a.origin.y, b.origin.y) && near(a.size.width, b.size.width) &&
        near(a.size.height, b.size.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(a) << " is not " << ::testing::PrintToString(b);
}

} // namespace

TEST_F(BookController, FrameAndFactorsFollowTheDeviceAndTheBookMode) {
    // For a landscape book the book screen keeps the portrait sides while the views inside it have
    // them swapped, as in 768 x 1024 against 1024 x 768. Checking only one of the two rectangles
    // would miss a swap made at the wrong level.
    struct Case {
        const char* what;
        const char* device;
        BookSpec spec;
        // On the tall phone a book not made for it is centred along the long side of 568 points:
        // (568 - 480) / 2 = 44. The 44 stands in x for a landscape book and in y for a portrait
        // one.
        gfx::Rect frame;   // frameRect
        gfx::Rect views;   // the turner's view, the panel's view, the cover background after openBook
        float sx, sy;
        // These come from the page with its sides swapped. On the small phone a 1024 x 768 book
        // has portrait pages of 768 x 1024 on 320 x 480, which gives 320/768 and 480/1024.
        float sx1, sy1;    // 1 unless the book has portrait and landscape pages
    };
    auto spec = [](const char* type, const char* device, const char* w, const char* h) {
        BookSpec s;
        s.bookType = type;
        s.deviceType = device;
        s.width = w;
        s.height = h;
        // The slider turner, whose page area is its view's frame: the panel
        // is then laid out for it.
        s.flipType = "slider_flip";
        return s;
    };
    // The expected factors are the view's sides over the book's. A 768 x 1024 book on the small
    // phone gives 320/768 = 0.41667 and 480/1024 = 0.46875, so the two may differ and a page need
    // not keep its proportions.
    const Case cases[] = {
        {"landscape book on the tablet", "tablet", spec("interact_book_hor", "", "1024", "768"),
         {0, 0, 768, 1024}, {0, 0, 1024, 768}, 1.0f, 1.0f, 1, 1},
        {"landscape book made for the small phone, on the tall phone", "phone-tall",
         spec("interact_book_hor", "", "960", "640"), {44, 0, 320, 480}, {44, 0, 480, 320}, 480.0f / 960,
         320.0f / 640, 1, 1},
        {"landscape book made for the tall phone", "phone-tall", spec("interact_book_hor", "iphone5_book", "1136", "640"),
         {0, 0, 320, 568}, {0, 0, 568, 320}, 568.0f / 1136, 320.0f / 640, 1, 1},
        {"portrait book on the tablet", "tablet", spec("interact_book_ver", "", "768", "1024"), {0, 0, 768, 1024},
         {0, 0, 768, 1024}, 1.0f, 1.0f, 1, 1},
        {"portrait book on the small phone", "phone", spec("interact_book_ver", "", "768", "1024"),
         {0, 0, 320, 480}, {0, 0, 320, 480}, 0.41667f, 0.46875f, 1, 1},
        {"portrait book made for the small phone, on the tall phone", "phone-tall",
         spec("interact_book_ver", "", "640", "960"), {0, 44, 320, 480}, {0, 44, 320, 480}, 0.5f, 0.5f, 1, 1},
        {"portrait-and-landscape book on the tablet", "tablet", spec("interact_book_hor_ver", "", "1024", "768"),
         {0, 0, 768, 1024}, {0, 0, 1024, 768}, 1.0f, 1.0f, 1.0f, 1.0f},
        {"portrait-and-landscape book on the small phone", "phone", spec("interact_book_hor_ver", "", "1024", "768"),
         {0, 0, 320, 480}, {0, 0, 480, 320}, 480.0f / 1024, 320.0f / 768, 320.0f / 768, 480.0f / 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = open(c.spec, c.device);
        EXPECT_TRUE(sameRect(controller->frameRect, c.frame));
        ASSERT_TRUE(controller->bookviewcontroller);
        EXPECT_TRUE(sameRect(controller->bookviewcontroller->view()->frame(), c.frame));
        ASSERT_TRUE(controller->flipBaseViewController);
        ASSERT_TRUE(controller->controlPanelViewController);
        ASSERT_TRUE(controller->bookviewcontroller->publicCoverBackGroundImageView);
        EXPECT_TRUE(sameRect(controller->flipBaseViewController->view()->frame(), c.views));
        EXPECT_TRUE(sameRect(controller->controlPanelViewController->view()->frame(), c.views));
        EXPECT_TRUE(sameRect(controller->bookviewcontroller->publicCoverBackGroundImageView->frame(), c.views));
        EXPECT_NEAR(KXPageDecoder::getSX(), c.sx, 1e-4);
        EXPECT_NEAR(KXPageDecoder::getSY(), c.sy, 1e-4);
        EXPECT_NEAR(KXPageDecoder::getSX1(), c.sx1, 1e-4);
        EXPECT_NEAR(KXPageDecoder::getSY1(), c.sy1, 1e-4);
        // The panel keeps its own copies of the four factors, so they are checked apart from the
        // decoder's: a change to one set does not show in the other by itself.
        EXPECT_NEAR(controller->controlPanelViewController->sx, c.sx, 1e-4);
        EXPECT_NEAR(controller->controlPanelViewController->sy, c.sy, 1e-4);
        EXPECT_NEAR(controller->controlPanelViewController->sx1, c.sx1, 1e-4);
        EXPECT_NEAR(controller->controlPanelViewController->sy1, c.sy1, 1e-4);
        EXPECT_EQ(KXPageDecoder::getHorVerMode(), c.spec.bookType == "interact_book_hor_ver");

        // Back to 1.0 when the controller goes, so the next case starts fresh.
        controller.reset();
        EXPECT_EQ(KXPageDecoder::getSX(), 1.0f);
        EXPECT_EQ(KXPageDecoder::getSY(), 1.0f);
        EXPECT_EQ(KXPageDecoder::getSX1(), 1.0f);
        EXPECT_EQ(KXPageDecoder::getSY1(), 1.0f);
        // Work that the closed book left on the main loop runs here, rather than in the middle of
        // the next case.
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(BookController, TheBookScreenHoldsCoverTurnerAndPanelInThatOrder) {
    auto controller = open(BookSpec{}, "tablet");
    const auto& subviews = controller->bookviewcontroller->view()->subviews();
    // The size is asserted, not merely expected, because the three indexed reads below would run
    // past the end of a shorter list.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], controller->bookviewcontroller->publicCoverBackGroundImageView);
    EXPECT_EQ(subviews[1], controller->flipBaseViewController->view());
    EXPECT_EQ(subviews[2], controller->controlPanelViewController->view());
    EXPECT_FALSE(controller->bookviewcontroller->view()->autoresizesSubviews);

    // A second setup lays the same views out again rather than making new
    // ones.
    auto cover = controller->bookviewcontroller->publicCoverBackGroundImageView;
    // Holding the old objects here also keeps their addresses taken, so a newly made object could
    // not pass for the old one in the pointer comparisons below.
    auto flip = controller->flipBaseViewController;
    auto panel = controller->controlPanelViewController;
    controller->setup({0, 0, 768, 1024});
    EXPECT_EQ(controller->bookviewcontroller->publicCoverBackGroundImageView, cover);
    EXPECT_EQ(controller->flipBaseViewController, flip);
    EXPECT_EQ(controller->controlPanelViewController, panel);
    // The count catches the other mistake: the same views kept, but added to the book screen a
    // second time.
    EXPECT_EQ(controller->bookviewcontroller->view()->subviews().size(), 3u);
}

TEST_F(BookController, ABookSizeOfZeroOrLessTakesTheDefaultOfItsMode) {
    // On the small phone a 1024 x 768 landscape book scales by 480/1024 and
    // 320/768; the same holds for sizes that do not read as a positive
    // number, and for a book.xml without "BookInfo".
    struct Case {
        const char* width;
        const char* height;
        bool withInfo;
    };
    // The cases reach the default by different ways: zero, a negative number, text that is no
    // number, an element left out (an empty height writes no "BookHeight"), and the whole
    // "BookInfo" missing.
    for (Case c : {Case{"0", "0", true}, Case{"-5", "-5", true}, Case{"abc", "", true}, Case{"", "", false}}) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height + (c.withInfo ? "" : " without BookInfo"));
        BookSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.withInfo = c.withInfo;
        auto controller = open(spec, "phone");
        EXPECT_NEAR(KXPageDecoder::getSX(), 480.0f / 1024, 1e-5);
        EXPECT_NEAR(KXPageDecoder::getSY(), 320.0f / 768, 1e-5);
        // The decoder has to hold the default size itself, not the size that was read. Right
        // factors alone would not prove that.
        EXPECT_EQ(KXPageDecoder::getBookWidth(), 1024.0f);
        EXPECT_EQ(KXPageDecoder::getBookHeight(), 768.0f);
        controller.reset();
        base::RunLoop::main().runUntilIdle();
    }
    // A portrait book's default is 768 x 1024.
    BookSpec spec;
    spec.bookType = "interact_book_ver";
    spec.width = "0";
    spec.height = "0";
    auto controller = open(spec, "phone");
    // Had the landscape default been used here, the factors would be 320/1024 = 0.3125 and 480/768
    // = 0.625, so these two checks tell the modes apart.
    EXPECT_NEAR(KXPageDecoder::getSX(), 320.0f / 768, 1e-5);
    EXPECT_NEAR(KXPageDecoder::getSY(), 480.0f / 1024, 1e-5);
}

TEST_F(BookController, DocumentBooksGetTheReaderFramesAndTheBasicPanelForDocuments) {
    // A PDF book's panel takes the host's flag as it is, false or true, while an EPUB book's panel
    // hides its back button even though the host's flag is false. That is why the flag and the
    // expected result are separate fields.
    struct Case {
        const char* type;
        const char* device;
        gfx::Rect screen;      // the book screen's view
        gfx::Rect panelView;   // the panel's view after openBook
        bool hideBack;         // the host's flag
        bool panelHidesBack;
    };
    const Case cases[] = {
        {"PDF", "tablet", {0, -20, 768, 1024}, {0, 0, 1024, 768}, false, false},
        {"PDF", "phone", {0, -20, 320, 480}, {0, 0, 480, 320}, true, true},
        // Laid out as the tall phone's letterbox, as interactive books are.
        {"PDF", "phone-tall", {0, -20, 320, 568}, {44, 0, 480, 320}, false, false},
        {"EPUB", "tablet", {0, -20, 768, 1024}, {0, 0, 1024, 768}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " on " + c.device);
        BookSpec spec;
        spec.bookType = c.type;
        auto controller = open(spec, c.device, false);
        // The host's flag has to be set before setup, which makes the panel and hands the flag on
        // to it.
        controller->setIsHideBackBtn(c.hideBack);
        const gfx::Size size = ui::Screen::main().bounds().size;
        controller->setup({0, 0, size.width, size.height});
        controller->openBook();
        // This wait gives up after its time limit without recording a failure, so an opening that
        // never ends can only show in the checks that follow.
        bookctltest::waitForDocumentOpening(*controller);
        EXPECT_TRUE(sameRect(controller->bookviewcontroller->view()->frame(), c.screen));
        auto panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(controller->controlPanelViewController);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isPDFType);
        EXPECT_EQ(panel->isHideBackBtn, c.panelHidesBack);
        EXPECT_TRUE(sameRect(panel->view()->frame(), c.panelView));
        // No turner, no cover background, no flip view controller; there is
        // no document to show, so the position reads 0 once it is opened.
        EXPECT_FALSE(controller->getFlipController());
        EXPECT_FALSE(controller->flipBaseViewController);
        EXPECT_FALSE(controller->bookviewcontroller->publicCoverBackGroundImageView);
        // A document's position is a single number. An interactive book's has two parts, section
        // and page, so its start reads "0.0".
        EXPECT_EQ(controller->getCurPageIndex(), "0");
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::OrientationPortrait);
        controller->strartView();   // no page to start; a PDF book without its file shows its alert
        controller.reset();
        base::RunLoop::main().runUntilIdle();
    }
}

// The navigation type is compared whole and with its case. Two names choose the basic and the
// slider panel, an absent element gives the basic one, and the other texts tried here, near misses
// included, give the magazine panel rather than the default.
TEST_F(BookController, ThePanelFollowsTheNavigationTypeExactly) {
    enum class Panel { Basic, Slider, Magazine };
    struct Case {
        const char* navType;   // "" leaves the element out
        Panel panel;
    };
    const Case cases[] = {
        {"threed_navigation_view", Panel::Basic},
        {"", Panel::Basic},   // the reader's default
        {"Threed_navigation_view", Panel::Magazine},
        {"indesign_slider_view", Panel::Slider},
        {"INDESIGN_SLIDER_VIEW", Panel::Magazine},
        {"line_navigation_view", Panel::Magazine},
        {"magazine", Panel::Magazine},
    };
    // Each host flag alone, so that a flag copied into the other's place
    // shows.
    for (const Case& c : cases) {
        for (const bool hideBack : {true, false}) {
            SCOPED_TRACE(std::string(c.navType) + (hideBack ? ", back hidden" : ", share hidden"));
            BookSpec spec;
            spec.navType = c.navType;
            auto controller = open(spec, "tablet", false);
            controller->setIsHideBackBtn(hideBack);
            controller->setIsHideWeiboBtn(!hideBack);
            controller->setup({0, 0, 768, 1024});
            // This is a reference to the controller's own member, not a copy, so it must not be
            // used after controller.reset() at the end of the loop.
            const auto& made = controller->controlPanelViewController;
            ASSERT_TRUE(made);
            auto basic = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(made);
            auto slider = std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(made);
            auto magazine = std::dynamic_pointer_cast<KXMagazineViewController>(made);
            // All three casts are checked in each case, so a panel that also passed for one of the
            // other classes would fail too.
            EXPECT_EQ(basic != nullptr, c.panel == Panel::Basic);
            EXPECT_EQ(slider != nullptr, c.panel == Panel::Slider);
            EXPECT_EQ(magazine != nullptr, c.panel == Panel::Magazine);
            // The host's flags are copied before the panel is used.
            if (basic) {
                EXPECT_EQ(basic->isHideBackBtn, hideBack);
                EXPECT_FALSE(basic->isPDFType);
            }
            if (slider) {
                EXPECT_EQ(slider->getIsHideBackBtn(), hideBack);
                EXPECT_EQ(slider->getIsHideWeiboBtn(), !hideBack);
            }
            if (magazine) {
                EXPECT_EQ(magazine->isHideBackBtn, hideBack);
            }
            // Every panel links back to the book controller.
            EXPECT_EQ(made->bookController.lock().get(), static_cast<KXBookControllerLink*>(controller.get()));
            controller.reset();
            base::RunLoop::main().runUntilIdle();
        }
    }
}

// A turning style that is unknown, absent or written in another case makes no turner, and there is
// no fallback as there is for panels. The controller must therefore work with a null turner, which
// the else branch tries out.
TEST_F(BookController, TheTurningStyleMakesTheTurnerAndLinksIt) {
    struct Case {
        const char* flipType;
        bool turner;
    };
    for (Case c : {Case{"hard_flip", true}, Case{"corner_flip", true}, Case{"", false}, Case{"Hard_flip", false},
                   Case{"page_curl", false}}) {
        SCOPED_TRACE(c.flipType);
        BookSpec spec;
        spec.flipType = c.flipType;
        auto controller = open(spec, "tablet");
        auto turner = controller->turner();
        EXPECT_EQ(turner != nullptr, c.turner);
        EXPECT_EQ(controller->getFlipController() != nullptr, c.turner);
        if (turner) {
            EXPECT_EQ(turner->rootPath, controller->rootPath);
            EXPECT_EQ(turner->getBookEntity(), controller->entity);
            EXPECT_EQ(turner->getBookViewController(), controller->bookviewcontroller);
            EXPECT_EQ(turner->getControlPanelViewController(), controller->controlPanelViewController);
            EXPECT_EQ(turner->publicCoverBackgroundView(),
                      controller->bookviewcontroller->publicCoverBackGroundImageView);
            // openBook of the base put the position at the start.
            EXPECT_EQ(controller->getCurPageIndex(), "0.0");
            // The indices are set on the turner directly, without turning a page. The controller's
            // answer changes with them, so it is read from the turner on each request and not
            // remembered from the opening.
            turner->currentSectionIndex = 1;
            turner->currentPageIndex = 3;
            EXPECT_EQ(controller->getCurPageIndex(), "1.3");
        } else {
            EXPECT_EQ(controller->getCurPageIndex(), "0.0");
            // Every request to a missing turner does nothing.
            controller->strartView();
            controller->changeToOrientation(ui::OrientationLandscapeRight);
        }
        controller.reset();
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(BookController, OpeningABookForgetsTheStaticTimerStateAndTheCountersCount) {
    // Left by a book read before.
    auto& defaults = base::UserDefaults::standard();
    // Both leftovers are planted before the book is opened. On a fresh process they could be clear
    // already, and the checks would pass even if opening cleared nothing.
    defaults.set("StaticTimerInfo", base::Value(base::Value::Dict{{"totalTime", base::Value(12)}}));
    CounterComponent::setTotalCount(7);
    BookSpec spec;
    auto controller = open(spec, "tablet");
    EXPECT_TRUE(defaults.get("StaticTimerInfo").isNull());
    // The cleared count is -1 and not 0, so code that reads it must not take zero for "no count
    // yet".
    EXPECT_EQ(CounterComponent::totalCount(), -1);
    controller.reset();
    base::RunLoop::main().runUntilIdle();
}

TEST_F(BookController, OrientationAnswersAndBookTypes) {
    struct Case {
        const char* bookType;
        int orientation;
        bool accepted;
    };
    const Case cases[] = {
        {"EPUB", 3, false}, {"EPUB", 1, true}, {"PDF", 2, true}, {"PDF", 4, false},
        {"interact_book_hor", 3, true}, {"interact_book_hor", 4, true}, {"interact_book_hor", 1, false},
        {"interact_book_ver", 3, false}, {"interact_book_ver", 2, true},
        // A portrait-and-landscape book asks its turner; without one, NO.
        {"interact_book_hor_ver", 1, false}, {"interact_book_hor_ver", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bookType) + " " + std::to_string(c.orientation));
        BookSpec spec;
        spec.bookType = c.bookType;
        auto controller = open(spec, "tablet");
        EXPECT_EQ(controller->checkOrientation(c.orientation), c.accepted);
        controller.reset();
        base::RunLoop::main().runUntilIdle();
    }

    struct Type {
        const char* bookType;
        int type;
        // The masks fit the orientations accepted above, one bit for each number: 6 is (1 << 1) +
        // (1 << 2), for 1 and 2, and 24 is (1 << 3) + (1 << 4), for 3 and 4.
        int mask;   // the book screen's supported orientations
        int statusBar;
    };
    // "pdf" in small letters is not the PDF type. It is handled as an interactive landscape book,
    // with the same type, mask and status bar as "interact_book_hor".
    const Type types[] = {
        {"EPUB", 0, 6, 1}, {"PDF", 1, 6, 1}, {"interact_book_hor", 2, 24, 4}, {"interact_book_ver", 2, 6, 1},
        {"pdf", 2, 24, 4},
    };
    for (const Type& t : types) {
        SCOPED_TRACE(t.bookType);
        BookSpec spec;
        spec.bookType = t.bookType;
        auto controller = open(spec, "tablet");
        EXPECT_EQ(controller->getBookType(), t.type);
        EXPECT_EQ(controller->bookviewcontroller->supportedInterfaceOrientations(), t.mask);
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), t.statusBar);
        controller.reset();
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(BookController, TheBookScreenAnswersItsFirstLandscapeQuestionYes) {
    // A landscape book: the first landscape question is yes and clears
    // isFirstIn; after that checkOrientation decides.
    auto controller = open(BookSpec{}, "tablet");
    auto screen = controller->bookviewcontroller;
    EXPECT_TRUE(screen->isFirstIn);
    // A refused portrait question must leave isFirstIn set. Otherwise it would use up the yes that
    // is kept for the first landscape question.
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(ui::OrientationPortrait));
    EXPECT_TRUE(screen->isFirstIn);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(ui::OrientationLandscapeRight));
    EXPECT_FALSE(screen->isFirstIn);
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(ui::OrientationPortrait));
    // The old controller goes before the next is opened. With the assignment below alone, the new
    // book would be set up first and the old controller destroyed after it, putting the decoder's
    // factors back to 1.0 under the new book.
    controller.reset();
    base::RunLoop::main().runUntilIdle();

    // A portrait book never takes the first-landscape path.
    BookSpec spec;
    spec.bookType = "interact_book_ver";
    controller = open(spec, "tablet");
    screen = controller->bookviewcontroller;
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(ui::OrientationLandscapeLeft));
    EXPECT_TRUE(screen->isFirstIn);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(ui::OrientationPortraitUpsideDown));
    // In a portrait book the flag is cleared by the first accepted orientation, here a portrait
    // one; the refused landscape question above left it set.
    EXPECT_FALSE(screen->isFirstIn);
}

TEST_F(BookController, ARotationTheBookRefusesChangesNothing) {
    auto controller = open(BookSpec{}, "tablet");
    auto panel = controller->controlPanelViewController;
    // The orientation is read rather than assumed, so the test does not depend on the value that
    // opening gives the panel.
    const int before = panel->orientation;
    // A landscape book refuses portrait. The default settings name no turning style, so there is
    // no turner, and the panel is where a rotation let through would show.
    controller->changeToOrientation(ui::OrientationPortrait);
    EXPECT_EQ(panel->orientation, before);
    controller->changeToOrientation(ui::OrientationLandscapeRight);
    EXPECT_EQ(panel->orientation, ui::OrientationLandscapeRight);
    // The book screen passes the rotation on before it happens.
    controller->bookviewcontroller->willRotateToInterfaceOrientation(ui::OrientationLandscapeLeft, 0.4);
    EXPECT_EQ(panel->orientation, ui::OrientationLandscapeLeft);
}

TEST_F(BookController, AFolderWithoutABookAnswersNoAndMakesNothing) {
    auto controller = base::make<KXBookController>();
    EXPECT_FALSE(controller->loadBookEntity(dir.sub("empty")));
    // The path is kept even though loading failed, so a set rootPath does not mean that a book is
    // loaded; the entity has to be checked for that.
    EXPECT_EQ(controller->rootPath, dir.sub("empty"));
    EXPECT_FALSE(controller->entity);
    EXPECT_FALSE(controller->bookviewcontroller);
    EXPECT_FALSE(controller->controlPanelViewController);
    EXPECT_FALSE(controller->flipBaseViewController);
}

TEST_F(BookController, CloseForgetsTheTextSizeAndTheSavedOffsetsAndClearsTheTiltDelegate) {
    auto controller = open(BookSpec{}, "tablet");
    base::UserDefaults& defaults = base::UserDefaults::standard();
    defaults.set("SStaticFontSize", base::Value(18));
    // This key belongs to no book. It shows that close removes chosen keys and does not empty the
    // whole store.
    defaults.set("unrelated", base::Value("kept"));
    // Offsets are recorded under page ids. Close has to clear them in both places, the record and
    // the user defaults, or a reopened book could find the old offsets in the one that was missed.
    KXDefaultRecord::shareRecord().setObject(base::Value(base::Value::Array{base::Value(0), base::Value(120)}), "p1");
    KXDefaultRecord::shareRecord().setObject(base::Value(base::Value::Array{base::Value(0), base::Value(40)}), "p2");
    struct Tilt : ui::AccelerometerDelegate {
        void accelerometer(ui::Accelerometer&, const ui::Acceleration&) override {}
    };
    // The object is held until the test ends, so a null delegate after close means that close
    // cleared it, not that the object had gone away.
    auto tilt = std::make_shared<Tilt>();
    ui::Accelerometer::shared().setDelegate(tilt);

    controller->close();
    EXPECT_TRUE(defaults.get("SStaticFontSize").isNull());
    EXPECT_TRUE(defaults.get("p1").isNull());
    EXPECT_TRUE(defaults.get("p2").isNull());
    EXPECT_EQ(defaults.get("unrelated"), base::Value("kept"));
    EXPECT_TRUE(KXDefaultRecord::shareRecord().allKeys().empty());
    EXPECT_FALSE(ui::Accelerometer::shared().delegate());
    // Written out, not only forgotten in memory.
    base::UserDefaults::resetForTests(std::filesystem::path(defaults.filePath()).parent_path().string());
    EXPECT_TRUE(base::UserDefaults::standard().get("SStaticFontSize").isNull());
    EXPECT_EQ(base::UserDefaults::standard().get("unrelated"), base::Value("kept"));
}

TEST(FileUtility, TellsWhetherSomethingIsAtAPath) {
    testsupport::TempDir dir;
    std::ofstream(dir.sub("file.txt")) << "x";
    std::filesystem::create_directories(dir.sub("folder"));
    // Nothing is ever made at "gone", so this link has no target. The check follows links: a link
    // counts as existing only if its target does, as the two link cases show.
    std::filesystem::create_symlink(dir.sub("gone"), dir.sub("dangling"));
    std::filesystem::create_symlink(dir.sub("file.txt"), dir.sub("link"));
    struct Case {
        // The path is a std::string, not a const char*, because the last case holds a zero byte.
        // Cut short at that byte, the path would name file.txt, which exists, so the expected
        // false proves that the whole text is considered.
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {dir.sub("file.txt"), true}, {dir.sub("folder"), true}, {dir.sub("link"), true},
        {dir.sub("missing"), false}, {dir.sub("dangling"), false}, {"", false},
        {dir.sub("file.txt") + std::string(1, '\0') + "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(KXFileUtility::checkFileAtPaht(c.path), c.exists) << c.path;
}
