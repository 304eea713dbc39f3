// The facade: opening a book over a host's screen, the cases that answer
// NO, closing with the delegate's callbacks in order (also through the
// panel's exit button), share and bookmark requests reaching the host, the
// scale factors back to 1.0 after a close, and the launch image.
#include "book/bookLoom.h"

#include "book/KXBookController.h"
#include "book/KXBookViewController.h"
#include "book/KXPageDecoder.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "tests/book/BookControllerFixture.h"
#include "tests/support/ZipMaker.h"
#include "tools/bookpack/PagePack.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/PathForms.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using bookctltest::BookSpec;
using bookctltest::writeBook;

namespace {

// The host's screen in a window, and a delegate that records what reaches
// it.
class Host : public ::testing::Test {
protected:
    struct Receiver : bookLoomDelegate {
        std::vector<std::string> calls;
    };

    void SetUp() override {
        window = ui::Window::create();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        base::RunLoop::main().runUntilIdle();
        receiver = std::make_shared<Receiver>();
    }
    void TearDown() override {
        window.reset();
        root.reset();
        base::RunLoop::main().runUntilIdle();
    }

    // A receiver that implements every callback.
    void listenToAll() {
        auto* r = receiver.get();
        receiver->onCloseingBook = [r, this] {
            // The book screen is still up, the factors still the book's.
            r->calls.push_back(std::string("closing presented=") + (root->presentedViewController() ? "1" : "0"));
        };
        receiver->onCloseBook = [r, this] {
            r->calls.push_back(std::string("closed presented=") + (root->presentedViewController() ? "1" : "0") +
                               " sx=" + std::to_string(KXPageDecoder::getSX()));
        };
        receiver->shareToWeibo = [r](const std::string& text, const std::string& path, int type) {
            r->calls.push_back("share " + text + " " + path + " " + std::to_string(type));
        };
        receiver->bookPageIsCollected = [r](bool collected) {
            r->calls.push_back(std::string("collected ") + (collected ? "1" : "0"));
        };
    }

    bool open(const std::string& folder, bool hideBack = false, bool hideShare = false) {
        return bookLoom::openBookWithRootViewController(root, folder, receiver, hideBack, hideShare);
    }

    testsupport::TempDir dir;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
    std::shared_ptr<Receiver> receiver;
};

} // namespace

TEST_F(Host, OpeningPresentsTheBookScreenAndKeepsTheFacade) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone"));
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{})));
    base::Strong<bookLoom> facade = bookLoom::openedBook();
    ASSERT_TRUE(facade);
    ASSERT_TRUE(facade->bookController);
    EXPECT_EQ(root->presentedViewController(), facade->bookController->bookviewcontroller);
    EXPECT_EQ(facade->getBookContentView(), facade->bookController->bookviewcontroller->view());
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_EQ(facade->getBookType(), 2);
    EXPECT_TRUE(facade->checkOrientation(ui::OrientationLandscapeLeft));
    EXPECT_FALSE(facade->checkOrientation(ui::OrientationPortrait));
    EXPECT_EQ(facade->getBookCurPageIndex(), "0.0");
    // The book controller links back to the facade; the launch image was
    // taken away again within the open.
    EXPECT_EQ(facade->bookController->apBook.lock(), facade);
    EXPECT_FALSE(facade->defaultImgView);
    EXPECT_TRUE(root->view()->subviews().empty());
    // The factors are the book's on this phone.
    EXPECT_NEAR(KXPageDecoder::getSX(), 480.0f / 1024, 1e-5);

    // The facade lives on with nobody else holding it.
    base::Weak<bookLoom> weak = facade;
    facade.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(weak.expired());
}

TEST_F(Host, OpensThatCannotHappenAnswerNoAndLeaveNothing) {
    std::string book = writeBook(dir.sub("book"), BookSpec{});
    struct Case {
        const char* what;
        std::string folder;
        bool withRoot;
    };
    const Case cases[] = {
        {"an empty folder path", "", true},
        {"no host view controller", book, false},
        {"a folder without book.xml", dir.sub("empty"), true},
        {"a folder that does not exist", dir.sub("missing"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listenToAll();
        EXPECT_FALSE(bookLoom::openBookWithRootViewController(c.withRoot ? root : nullptr, c.folder, receiver, true,
                                                              true));
        EXPECT_FALSE(bookLoom::openedBook());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_TRUE(root->view()->subviews().empty());   // no launch image left behind
        EXPECT_EQ(KXPageDecoder::getSX(), 1.0f);
        base::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(receiver->calls.empty());
    }
    // A failed facade goes at once: it no longer hears share requests.
    base::NotificationCenter::defaultCenter().post(
        bookLoom::kShareToWeibo, base::Value(base::Value::Dict{{"content", base::Value("x")},
                                                               {"path", base::Value("y")},
                                                               {"type", base::Value(1)}}));
    EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(Host, CloseTellsTheDelegateInOrderAndTheFacadeGoes) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone"));
    listenToAll();
    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) {
        if (line.find(" delegate ") != std::string::npos) log.push_back(line);
    });
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{})));
    base::Weak<bookLoom> facade = bookLoom::openedBook();
    base::Weak<KXBookController> controller = facade.lock()->bookController;

    controller.lock()->close();
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"closing presented=1", "closed presented=0 sx=1.000000"}));
    EXPECT_EQ(log, (std::vector<std::string>{"0.000 delegate onCloseingBook", "0.000 delegate onCloseBook"}));
    EXPECT_FALSE(bookLoom::openedBook());
    EXPECT_TRUE(controller.expired());
    EXPECT_TRUE(facade.expired());
    EXPECT_EQ(KXPageDecoder::getSY(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getSX1(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getSY1(), 1.0f);
    base::setEventLogSink({});

    // A new open starts from a clean controller with the new book's factors.
    BookSpec portrait;
    portrait.bookType = "interact_book_ver";
    portrait.width = "768";
    portrait.height = "1024";
    ASSERT_TRUE(open(writeBook(dir.sub("portrait"), portrait)));
    EXPECT_NEAR(KXPageDecoder::getSX(), 320.0f / 768, 1e-5);
    EXPECT_NEAR(KXPageDecoder::getSY(), 480.0f / 1024, 1e-5);
    EXPECT_NE(bookLoom::openedBook()->bookController, controller.lock());
}

TEST_F(Host, TheExitButtonClosesTheBookFromInsideItsOwnPanel) {
    // The panel that runs the exit button is released by the close it
    // starts; under the sanitizers this shows the release is safe.
    listenToAll();
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{})));
    auto panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(
        bookLoom::openedBook()->bookController->controlPanelViewController);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->btnExit);
    base::Weak<KXBasicControlPanelViewController> weakPanel = panel;
    KXBasicControlPanelViewController* raw = panel.get();
    panel.reset();
    raw->onBtnExit();
    EXPECT_EQ(receiver->calls.size(), 2u);
    EXPECT_TRUE(weakPanel.expired());
    EXPECT_FALSE(bookLoom::openedBook());
    base::RunLoop::main().runUntilIdle();
}

TEST_F(Host, ADelegateWithOnlyOnCloseBookGetsJustThat) {
    int closed = 0;
    receiver->onCloseBook = [&closed] { ++closed; };
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{})));
    base::NotificationCenter::defaultCenter().post(
        bookLoom::kShareToWeibo, base::Value(base::Value::Dict{{"content", base::Value("x")},
                                                               {"path", base::Value("y")},
                                                               {"type", base::Value(1)}}));
    base::NotificationCenter::defaultCenter().post(bookLoom::kPageIsCollected, base::Value(true));
    bookLoom::openedBook()->bookController->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(bookLoom::openedBook());

    // No delegate at all closes just the same.
    ASSERT_TRUE(bookLoom::openBookWithRootViewController(root, dir.sub("book"), {}, false, false));
    bookLoom::openedBook()->bookController->close();
    EXPECT_FALSE(bookLoom::openedBook());
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(Host, ShareAndBookmarkRequestsReachTheDelegate) {
    listenToAll();
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{})));
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    // The dictionary is the notification's object; its entries pass
    // unchanged and "type" is read as an integer.
    center.post(bookLoom::kShareToWeibo,
                base::Value(base::Value::Dict{{"path", base::Value("/books/b/snap 3.png")},
                                              {"content", base::Value("A page worth sharing")},
                                              {"type", base::Value(3)}}));
    center.post(bookLoom::kShareToWeibo, base::Value(base::Value::Dict{}));
    center.post(bookLoom::kPageIsCollected, base::Value(true));
    center.post(bookLoom::kPageIsCollected, base::Value(0));
    EXPECT_EQ(receiver->calls,
              (std::vector<std::string>{"share A page worth sharing /books/b/snap 3.png 3", "share   0", "collected 1",
                                        "collected 0"}));
}

TEST_F(Host, HideFlagsReachThePanelBeforeItIsMade) {
    ASSERT_TRUE(open(writeBook(dir.sub("book"), BookSpec{}), true, true));
    auto controller = bookLoom::openedBook()->bookController;
    EXPECT_TRUE(controller->isHideBackBtn);
    EXPECT_TRUE(controller->isHideWeiboBtn);
    auto panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(controller->controlPanelViewController);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isHideBackBtn);
    ASSERT_TRUE(panel->btnExit);
    EXPECT_FALSE(panel->btnExit->superview());
    controller->close();

    ASSERT_TRUE(open(dir.sub("book"), false, false));
    controller = bookLoom::openedBook()->bookController;
    panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(controller->controlPanelViewController);
    ASSERT_TRUE(panel && panel->btnExit);
    EXPECT_TRUE(panel->btnExit->superview());
}

TEST_F(Host, TheLaunchImageFollowsTheBookModeAndTheStatusBar) {
    // Two launch images of telling sizes in the resources: the view's size
    // shows which one was chosen, its transform whether it turned.
    const std::string resources = dir.sub("resources");
    std::filesystem::create_directories(resources);
    auto write = [&](const char* name, int w, int h) {
        auto image = gfx::Image::fromPixels({w, h}, std::vector<std::uint32_t>(std::size_t(w) * h, 0xff336699u));
        ASSERT_TRUE(image);
        ASSERT_TRUE(render::Renderer::writePng(*image, resources + "/" + name));
    };
    write(bookLoom::kLaunchPortrait, 30, 40);
    write(bookLoom::kLaunchLandscape, 40, 30);
    base::Files::setResourcesRoot(resources);

    struct Case {
        const char* bookType;
        int statusBar;
        bool portraitImage;
        bool halfTurn;
    };
    // Every device profile reports a system of 6.0 or later.
    const Case cases[] = {
        {"interact_book_hor_ver", 2, false, true}, {"interact_book_hor_ver", 1, false, false},
        {"interact_book_ver", 4, true, true},      {"interact_book_ver", 1, true, false},
        {"interact_book_hor", 1, false, true},     {"interact_book_hor", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bookType) + " status bar " + std::to_string(c.statusBar));
        BookSpec spec;
        spec.bookType = c.bookType;
        auto facade = base::make<bookLoom>();
        facade->rootViewController = root;
        facade->bookController = base::make<KXBookController>();
        ASSERT_TRUE(facade->bookController->loadBookEntity(writeBook(dir.sub("book"), spec)));
        facade->statusBarOrientation = c.statusBar;
        facade->showDefaultImgView();
        ASSERT_TRUE(facade->defaultImgView);
        EXPECT_EQ(facade->defaultImgView->superview(), root->view().get());
        const gfx::Size size = facade->defaultImgView->bounds().size;
        EXPECT_EQ(size.width, c.portraitImage ? 30.0f : 40.0f);
        EXPECT_EQ(size.height, c.portraitImage ? 40.0f : 30.0f);
        EXPECT_EQ(facade->defaultImgView->transform().isIdentity(), !c.halfTurn);
        EXPECT_TRUE(ui::Device::current().isGeneratingDeviceOrientationNotifications());
        // startView takes it away again.
        facade->startView();
        EXPECT_FALSE(facade->defaultImgView);
        EXPECT_TRUE(root->view()->subviews().empty());
    }
}

// A book whose pages cannot be read (an interactive book's page pack
// missing, cut short, with a broken index or a folder in its place; a PDF
// book's file missing) shows none of them: the alert that says so over the
// book screen, a "book" line in the event log and the reason to the
// facade's handler, once; OK closes the book. A readable pack shows its first
// page and says nothing.
TEST_F(Host, ABookWhosePagesCannotBeReadSaysSoAndItsAlertLeavesTheBook) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    const auto pack = bookpack::PagePack::build({{"p1", "<Page><ID>p1</ID><Title>One</Title></Page>"},
                                                 {"p2", "<Page><ID>p2</ID><Title>Two</Title></Page>"}});
    ASSERT_TRUE(pack);
    const std::string cutAt = std::to_string(pack->size() - 5);
    struct Case {
        const char* what;
        std::optional<std::string> bytes;   // none: no book.dat; "/": a folder in its place
        std::string why;                    // "" for a readable pack
        const char* bookType = "interact_book_hor";
    };
    const Case cases[] = {
        {"a readable pack", *pack, ""},
        {"no pack", std::nullopt, "book.dat is missing"},
        {"a folder in its place", "/", "book.dat is not a file"},
        {"cut short", pack->substr(0, pack->size() - 5),
         "book.dat is cut short: page \"p2\" ends at byte " + std::to_string(pack->size()) + ", past its end (" +
             cutAt + " bytes)"},
        {"a broken index", bookpack::PagePack::assemble("<index", "<Page/>"),
         "book.dat has a broken index: it is not well-formed UTF-8 XML"},
        {"a PDF book without its file", std::nullopt, "book.pdf is missing", "PDF"},
    };
    std::vector<std::string> log, told;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    bookLoom::setCannotShowHandler(
        [&told](const std::string& folder, const std::string& why) { told.push_back(folder + ": " + why); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        told.clear();
        int closed = 0;
        receiver->onCloseBook = [&closed] { ++closed; };
        BookSpec spec;
        spec.bookType = c.bookType;
        spec.flipType = "hard_flip";
        const std::string folder = writeBook(dir.sub(c.what), spec);
        if (c.bytes && *c.bytes == "/") {
            std::filesystem::create_directory(folder + "/book.dat");
        } else if (c.bytes) {
            ASSERT_TRUE(base::Files::writeAtomic(folder + "/book.dat", *c.bytes));
        }
        const std::size_t before = ui::Alert::visibleAlerts().size();
        ASSERT_TRUE(open(folder));
        base::RunLoop::main().advance(5);
        auto pages = std::count_if(log.begin(), log.end(),
                                   [](const std::string& line) { return line.find(" page p1 ") != std::string::npos; });
        auto alerts = ui::Alert::visibleAlerts();
        if (c.why.empty()) {
            EXPECT_EQ(pages, 1) << ::testing::PrintToString(log);
            EXPECT_EQ(alerts.size(), before);
            EXPECT_TRUE(told.empty());
            bookLoom::openedBook()->bookController->close();
            continue;
        }
        EXPECT_EQ(pages, 0) << ::testing::PrintToString(log);
        EXPECT_EQ(told, (std::vector<std::string>{folder + ": " + c.why}));
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) {
                                    return line.substr(line.find(' ') + 1) == "book cannot be shown: " + c.why;
                                }),
                  1)
            << ::testing::PrintToString(log);
        ASSERT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.back()->title(), "Error");
        EXPECT_EQ(alerts.back()->message(), std::string(c.bookType) == "PDF" ? "This document cannot be opened."
                                                                              : "This book cannot be opened.");
        ASSERT_EQ(alerts.back()->numberOfButtons(), 1);
        EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), "OK");
        // The book stays under its alert until the reader answers: OK closes it.
        ASSERT_TRUE(bookLoom::openedBook());
        EXPECT_EQ(closed, 0);
        alerts.back()->answer(0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(bookLoom::openedBook());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), before);
        EXPECT_EQ(told.size(), 1u) << "said once";
    }
    bookLoom::setCannotShowHandler({});
    base::setEventLogSink({});
}

// An EPUB book whose archive cannot be opened (missing, not a zip archive,
// a zip without its container) shows its screen's alert once the archive
// was read, and says why as a book whose pages cannot be read does: a
// "book" line in the event log and the reason to the facade's handler,
// once; OK closes the book.
TEST_F(Host, AnEpubBookWhoseArchiveCannotBeOpenedSaysWhy) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    const std::string broken = "book.epub is not an EPUB that can be shown (not a zip archive, or without a chapter to show)";
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make;
        std::string why;
    };
    const Case cases[] = {
        {"no archive", [](const std::string&) {}, "book.epub is missing"},
        {"not a zip archive", [](const std::string& file) { ASSERT_TRUE(base::Files::writeAtomic(file, "no zip")); },
         broken},
        {"a zip without its container",
         [](const std::string& file) {
             ASSERT_TRUE(testsupport::writeZip(file, {{"mimetype", "application/epub+zip", false, true}}));
         },
         broken},
    };
    std::vector<std::string> log, told;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    bookLoom::setCannotShowHandler(
        [&told](const std::string& folder, const std::string& why) { told.push_back(folder + ": " + why); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        told.clear();
        int closed = 0;
        receiver->onCloseBook = [&closed] { ++closed; };
        BookSpec spec;
        spec.bookType = "EPUB";
        const std::string folder = writeBook(dir.sub(c.what), spec);
        c.make(folder + "/book.epub");
        const std::size_t before = ui::Alert::visibleAlerts().size();
        ASSERT_TRUE(open(folder));
        auto facade = bookLoom::openedBook();
        ASSERT_TRUE(facade);
        bookctltest::waitForDocumentOpening(*facade->bookController);
        base::RunLoop::main().advance(1);
        EXPECT_EQ(told, (std::vector<std::string>{base::absolutePath(folder) + ": " + c.why}));
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) {
                                    return line.substr(line.find(' ') + 1) == "book cannot be shown: " + c.why;
                                }),
                  1)
            << ::testing::PrintToString(log);
        EXPECT_EQ(facade->bookController->cannotShowReason(), c.why);
        auto alerts = ui::Alert::visibleAlerts();
        ASSERT_EQ(alerts.size(), before + 1) << "the screen's alert, and no other";
        EXPECT_EQ(alerts.back()->message(), "Error while unzipping the epub");
        // OK closes the book; nothing is said again.
        alerts.back()->answer(0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(bookLoom::openedBook());
        EXPECT_EQ(told.size(), 1u) << "said once";
    }
    bookLoom::setCannotShowHandler({});
    base::setEventLogSink({});
}

TEST_F(Host, ADocumentBookWithoutItsFileOpensShowingOnlyItsPanel) {
    // No "book.pdf" or "book.epub" in the folder: the book still opens, with
    // the basic panel for documents, and closes. A PDF book gets no viewer
    // and the alert that says so; an EPUB book gets its screen, empty, under
    // the panel, and its screen's alert. Each alert is taken down when the
    // book closes.
    for (const char* type : {"PDF", "EPUB"}) {
        SCOPED_TRACE(type);
        listenToAll();
        receiver->calls.clear();
        BookSpec spec;
        spec.bookType = type;
        const std::size_t alerts = ui::Alert::visibleAlerts().size();
        ASSERT_TRUE(open(writeBook(dir.sub(type), spec)));
        auto facade = bookLoom::openedBook();
        ASSERT_TRUE(facade);
        EXPECT_EQ(facade->getBookType(), std::string(type) == "PDF" ? 1 : 0);
        bookctltest::waitForDocumentOpening(*facade->bookController);
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), alerts + 1);
        EXPECT_EQ(facade->getBookCurPageIndex(), "0");
        auto screen = facade->getBookContentView();
        ASSERT_TRUE(screen);
        const bool epub = std::string(type) == "EPUB";
        ASSERT_EQ(screen->subviews().size(), epub ? 2u : 1u);
        EXPECT_EQ(screen->subviews().back(), facade->bookController->controlPanelViewController->view());
        if (epub) {
            EXPECT_EQ(screen->subviews()[0], facade->bookController->ePubViewController->view());
        }
        facade->bookController->close();
        facade.reset();
        EXPECT_EQ(receiver->calls.size(), 2u);
        EXPECT_FALSE(bookLoom::openedBook());
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), alerts);
    }
}
