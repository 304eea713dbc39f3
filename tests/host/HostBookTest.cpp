// The host with a book: its first screen opens the publication through the
// facade, the page keys reach the turner, the event log file gets the
// session's lines, and closing the book quits the host or opens the book
// again with its own scale factors.
#include "host/Host.h"
#include "host/HostCheck.h"
#include "host/HostInput.h"
#include "host/HostOptions.h"
#include "host/HostScript.h"
#include "host/HostScreen.h"
#include "host/ViewController.h"

#include "book/KXBookController.h"
#include "book/KXBookViewController.h"
#include "book/KXPageDecoder.h"
#include "book/bookLoom.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXIndesignControlPanelViewController.h"
#include "panel/KXIndesignSearchTableView.h"
#include "panel/KXIndesignSliderView.h"
#include "page/KXPageTurner.h"
#include "panel/KXNavView.h"
#include "panel/KXSearchViewController.h"
#include "tests/support/TempDir.h"
#include "tests/host/HostLaunching.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/render/Presenter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/PinchFullscreenView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace host_book_test {

namespace {

std::string sampleBook() { return std::string(SAMPLE_BOOK_DIR); }

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Launches the application with the host's first screen for a folder, the
// way Host::run does, and takes it down at the end.
class HostWithBook : public hosttest::HostLaunching<::testing::Test> {
protected:
    void launch(const std::string& folder, bool reopen) {
        launchHost(folder, reopen, [this] { ++quits; });
        base::RunLoop::main().runUntilIdle();
    }

    int quits = 0;
};

// Runs script lines on the open book (see below).
void runScript(const std::string& text);

} // namespace

TEST_F(HostWithBook, TheFirstScreenOpensTheBookAndTheExitButtonQuits) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    launch(sampleBook(), false);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->opens(), 1);
    base::Strong<bookLoom> facade = bookLoom::openedBook();
    ASSERT_TRUE(facade);
    EXPECT_EQ(screen->presentedViewController(), facade->bookController->bookviewcontroller);
    EXPECT_TRUE(hasLine(log, "host open book"));

    // The exit button shows (the host keeps it) and, tapped where it is on
    // the screen, closes the book; the host is asked to quit.
    auto panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(
        facade->bookController->controlPanelViewController);
    facade.reset();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->btnExit);
    ASSERT_TRUE(panel->btnExit->window());
    base::RunLoop::main().advance(3);
    const gfx::Rect exit = panel->btnExit->convertRectTo(panel->btnExit->bounds(), nullptr);
    const gfx::Point centre{exit.origin.x + exit.size.width / 2, exit.origin.y + exit.size.height / 2};
    panel.reset();
    ui::Touches::tap(ui::Application::shared().uprightPointFromWindow(centre));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(bookLoom::openedBook());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(hasLine(log, "panel button exit"));
    EXPECT_TRUE(hasLine(log, "host close"));
    // Quitting, the screen does not open the book again when it shows.
    EXPECT_EQ(screen->opens(), 1);
    base::setEventLogSink({});
}

TEST_F(HostWithBook, ReopeningAfterACloseKeepsTheBooksOwnFactors) {
    // On the phone the sample book scales by 480/1024: a book laid out
    // before the old controller reset the factors would get 1.0.
    ASSERT_TRUE(ui::Device::current().useProfile("phone"));
    launch(sampleBook(), true);
    ASSERT_EQ(screen->opens(), 1);
    const float sx = KXPageDecoder::getSX();
    EXPECT_NEAR(sx, 480.0f / 1024, 1e-5);
    for (int round = 2; round <= 3; ++round) {
        base::RunLoop::main().advance(3);
        bookLoom::openedBook()->bookController->close();
        EXPECT_EQ(KXPageDecoder::getSX(), 1.0f);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(screen->opens(), round);
        EXPECT_EQ(KXPageDecoder::getSX(), sx);
        ASSERT_TRUE(bookLoom::openedBook());
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(HostWithBook, PageKeysReachTheTurnerOnlyWhenABookIsOpen) {
    // No book: the keys are not taken (the window tilts instead).
    EXPECT_FALSE(HostInput::pressKey("right"));
    launch(sampleBook(), false);
    base::RunLoop::main().advance(3);
    auto controller = bookLoom::openedBook()->bookController;
    ASSERT_TRUE(controller->turner());
    EXPECT_TRUE(HostInput::pressKey("right"));
    base::RunLoop::main().advance(1);
    EXPECT_EQ(controller->getCurPageIndex(), "0.1");
    EXPECT_TRUE(HostInput::pressKey("left"));
    base::RunLoop::main().advance(1);
    EXPECT_EQ(controller->getCurPageIndex(), "0.0");
    EXPECT_FALSE(HostInput::pressKey("jump"));
}

TEST_F(HostWithBook, TheProgramOpensABookFolderAndWritesTheEventLog) {
    testsupport::TempDir dir;
    const std::string script = dir.sub("script.txt");
    std::ofstream(script) << "wait 3\nkey right\nwait 1\nmemory soak\n";
    HostOptions o;
    o.headless = true;
    o.script = script;
    o.shots = dir.sub("shots");
    o.resources = dir.path();   // no book here: --book names it
    o.book = sampleBook();
    o.log = dir.sub("events.txt");
    std::ostringstream out, err;
    ASSERT_EQ(Host::run(o, out, err), 0) << err.str();
    const std::vector<std::string> lines = readLines(o.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("0.000 ", 0), 0u) << lines.front();
    EXPECT_TRUE(hasLine(lines, "0.000 host open book"));
    EXPECT_TRUE(hasLine(lines, "3.000 host key right"));
    EXPECT_TRUE(hasLine(lines, "turner next"));
    // The memory line: the resident set, also on the output.
    EXPECT_TRUE(hasLine(lines, "4.000 host memory soak rss="));
    const std::string said = out.str();
    const std::size_t at = said.find("bookloom-host: memory soak rss=");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_GT(std::atol(said.c_str() + at + std::string("bookloom-host: memory soak rss=").size()), 1000L) << said;
    // Every line is stamped with the virtual clock and names no absolute
    // path.
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(' '), std::string::npos) << line;
        EXPECT_EQ(line.find(dir.path()), std::string::npos) << line;
        EXPECT_EQ(line.find(sampleBook()), std::string::npos) << line;
    }
    EXPECT_FALSE(base::eventLogEnabled());   // the sink goes with the run

    // A publication folder without a book stops the host before launch.
    HostOptions noBook = o;
    noBook.book = dir.path();
    noBook.log.clear();
    EXPECT_EQ(Host::run(noBook, out, err), 2);
    EXPECT_NE(err.str().find("no publication in " + dir.path()), std::string::npos) << err.str();

    // A log that cannot be written stops the host before launch.
    o.log = dir.sub("no/such/folder/events.txt");
    EXPECT_EQ(Host::run(o, out, err), 2);
    EXPECT_NE(err.str().find("cannot write the log"), std::string::npos) << err.str();
}

// The host starts on the page asked for once the launch is over; the
// script's check names the page shown and fails the run when another one
// is shown, and during the launch waits for the first page. A page the
// book's sections do not hold is said and changes nothing, as is --page on
// a document book.
TEST_F(HostWithBook, TheProgramStartsOnThePageAskedForAndTheCheckNamesIt) {
    testsupport::TempDir dir;
    struct Case {
        const char* page;
        const char* script;
        int status;
        const char* logged;   // in the event log
        const char* said;     // on standard error ("" for nothing)
        const char* book = "";   // the sample's variant ("-pdf": the PDF book)
    };
    const Case cases[] = {
        {"gallery1", "wait 4\ncheck gallery1\n", 0,
         "4.000 host check page=gallery1 turner=idle section=2 index=0 panel=0 open=none history=gallery1 cover=none", ""},
        {"night2", "wait 4\ncheck page1\n", 1, "host out of step: the page shown is night2, not page1",
         "line 2: out of step: the page shown is night2, not page1"},
        {"nowhere", "wait 4\ncheck page1\n", 0, "host check page=page1 turner=idle", "the book has no page nowhere"},
        // A document book has no page turner: said, and it opens as it would.
        {"page1", "wait 4\n", 0, "host open book-pdf",
         "bookloom-host: --page applies to books with a page turner; this is a document book, opened at its own "
         "start",
         "-pdf"},
        // A check during the launch screen waits for the first page.
        {"", "wait 1\ncheck page1\n", 0, "host check waits for the launch", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string script = dir.sub("script.txt");
        std::ofstream(script) << c.script;
        HostOptions o;
        o.headless = true;
        o.script = script;
        o.resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
        o.book = sampleBook() + c.book;
        o.page = c.page;
        o.log = dir.sub("events.txt");
        std::ostringstream out, err;
        EXPECT_EQ(Host::run(o, out, err), c.status) << err.str();
        EXPECT_TRUE(hasLine(readLines(o.log), c.logged)) << ::testing::PrintToString(readLines(o.log));
        if (*c.said) EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        else EXPECT_EQ(err.str(), "");
    }
}

// The script's settle waits until the book is at rest: past the launch
// screen, to the end of a turn (a check right after it finds the turner
// idle), and fails the script when the book is not at rest in the time it
// allows.
TEST_F(HostWithBook, SettleWaitsUntilTheBookIsAtRest) {
    testsupport::TempDir dir;
    struct Case {
        const char* script;
        int status;
        const char* logged;   // in the event log
        const char* said;     // on standard error ("" for nothing)
    };
    const Case cases[] = {
        {"settle\ncheck page1\n", 0, "host check page=page1 turner=idle", ""},
        {"wait 4\nkey right\nsettle\ncheck page2\n", 0, "host check page=page2 turner=idle", ""},
        {"settle 1\ncheck page1\n", 1, "host settle", "line 1: the book did not come to rest within 1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string script = dir.sub("script.txt");
        std::ofstream(script) << c.script;
        HostOptions o;
        o.headless = true;
        o.script = script;
        o.resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
        o.book = sampleBook();
        o.log = dir.sub("events.txt");
        std::ostringstream out, err;
        EXPECT_EQ(Host::run(o, out, err), c.status) << err.str();
        const std::vector<std::string> lines = readLines(o.log);
        EXPECT_TRUE(hasLine(lines, c.logged)) << ::testing::PrintToString(lines);
        EXPECT_FALSE(hasLine(lines, "host check waits for the launch")) << ::testing::PrintToString(lines);
        if (*c.said) EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        else EXPECT_EQ(err.str(), "");
    }
}

// Settings the store cannot keep (a read-only settings folder here) are
// said once on standard error and in the event log, naming the file and
// why; the run's status is unchanged.
TEST_F(HostWithBook, TheProgramSaysWhenTheSettingsCannotBeKept) {
    testsupport::TempDir dir;
    const std::string script = dir.sub("script.txt");
    std::ofstream(script) << "wait 1\n";
    HostOptions o;
    o.headless = true;
    o.script = script;
    o.resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
    o.book = sampleBook();
    o.log = dir.sub("events.txt");
    // Every write into the settings folder fails, as on a read-only one.
    const std::string store = base::UserDefaults::standard().filePath();
    const std::string folder = base::Files::deletingLastComponent(store);
    base::Files::setBeforeRenameHookForTests([folder](const std::string& path) {
        errno = EROFS;
        return base::Files::deletingLastComponent(path) != folder;
    });
    std::ostringstream out, err;
    const int status = Host::run(o, out, err);
    base::Files::setBeforeRenameHookForTests(nullptr);
    EXPECT_EQ(status, 0);
    // The book's first change is saved at once, then everything at the
    // quit: each failed save says so.
    const std::string why = " (it cannot be written: " + std::string(std::strerror(EROFS)) + ")";
    const std::string waits = "; the changes wait for the next save";
    const std::string lost = "; the changes are lost, they cannot be kept beside it: " + std::string(std::strerror(EROFS));
    EXPECT_EQ(err.str(), "bookloom-host: the settings were not saved to " + store + why + waits + "\n" +
                             "bookloom-host: the settings were not saved to " + store + why + lost + "\n");
    std::vector<std::string> said;
    for (const std::string& line : readLines(o.log))
        if (line.find(" defaults not saved ") != std::string::npos) said.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(said, (std::vector<std::string>{"defaults not saved defaults.json" + why + waits,
                                              "defaults not saved defaults.json" + why + lost}));
}

// The check reads each part as it stands: a panel told another page, a turn
// under way, a page key kept for a turn's end (also one kept while no turn
// runs), a strip resting off its column, a go-back history that ends with
// another page, the slider panel's page slider on another page, thumbnails
// left open are each out of step; a sub-page shown (the history ends with
// its page) is in step.
class HostCheckFindings : public HostWithBook {
protected:
    void findEachPartOutOfStep(const std::string& folder) {
        launch(folder, false);
        base::RunLoop& loop = base::RunLoop::main();
        loop.advance(3.5);
        HostReadingState state = HostCheck::read();
        EXPECT_EQ(state.page, "page1");
        EXPECT_TRUE(state.problems.empty()) << state.problems.front();

        auto controller = bookLoom::openedBook()->bookController;
        auto turner = std::dynamic_pointer_cast<KXSliderFlipController>(controller->turner());
        ASSERT_TRUE(turner);
        auto basic = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(controller->controlPanelViewController);
        auto slider =
            std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(controller->controlPanelViewController);
        ASSERT_TRUE(basic || slider);
        int& told = basic ? basic->curIndex : slider->curIndex;
        told = 4;
        state = HostCheck::read();
        ASSERT_EQ(state.problems.size(), 1u);
        EXPECT_EQ(state.problems[0], "the panel was told index 4, the page shown is 0");
        told = 0;

        ASSERT_TRUE(HostInput::pressKey("right"));
        ASSERT_TRUE(HostInput::pressKey("right"));
        loop.advance(0.05);
        state = HostCheck::read();
        ASSERT_FALSE(state.problems.empty());
        EXPECT_EQ(state.problems[0], "a page key waits");
        EXPECT_NE(state.summary.find("turner=busy"), std::string::npos) << state.summary;

        loop.advance(3);
        state = HostCheck::read();
        EXPECT_EQ(state.page, "page3");
        EXPECT_TRUE(state.problems.empty()) << state.problems.front();
        EXPECT_EQ(state.summary.substr(0, 45), "page=page3 turner=idle section=0 index=2 pane");

        // A key kept with no turn running (the turn's end never let it go).
        turner->setIsBusy(true);
        ASSERT_TRUE(HostInput::pressKey("left"));
        turner->setIsBusy(false);
        ASSERT_FALSE(turner->isTurning());
        state = HostCheck::read();
        EXPECT_EQ(state.problems, std::vector<std::string>{"a page key waits"});
        EXPECT_NE(state.summary.find("turner=busy"), std::string::npos) << state.summary;
        // A key now turns, and the kept one after it: page3, page2, page1.
        ASSERT_TRUE(HostInput::pressKey("left"));
        loop.advance(3);
        state = HostCheck::read();
        EXPECT_EQ(state.page, "page1");
        EXPECT_TRUE(state.problems.empty()) << state.problems.front();

        // The strip resting off its column.
        auto column = turner->getCurrentPageController();
        ASSERT_TRUE(column && column->view());
        const gfx::Rect frame = column->view()->frame();
        column->view()->setFrame({frame.origin.x + frame.size.width, frame.origin.y, frame.size.width,
                                  frame.size.height});
        state = HostCheck::read();
        EXPECT_TRUE(std::any_of(state.problems.begin(), state.problems.end(),
                                [](const std::string& p) { return p.rfind("the strip rests at x=", 0) == 0; }))
            << ::testing::PrintToString(state.problems);
        column->view()->setFrame(frame);
        EXPECT_TRUE(HostCheck::read().problems.empty());

        // A go-back history ending with another page.
        turner->_goBackArray.push_back("night2");
        state = HostCheck::read();
        EXPECT_EQ(state.problems, std::vector<std::string>{"the go-back history ends with night2, not the page shown"});
        turner->_goBackArray.pop_back();

        // A sub-page shown: the history ends with its page, in step.
        ASSERT_TRUE(HostInput::pressKey("right"));
        loop.advance(1.5);
        runScript("swipe up\nwait 1.5\n");
        state = HostCheck::read();
        EXPECT_EQ(state.page, "page2_1");
        EXPECT_TRUE(state.problems.empty()) << state.problems.front();
        EXPECT_NE(state.summary.find("history=page2"), std::string::npos) << state.summary;

        if (slider) {
            // The slider panel's bars shown: its page slider on another page.
            slider->pageTap();
            loop.advance(1);
            ASSERT_TRUE(slider->isPoped);
            state = HostCheck::read();
            EXPECT_TRUE(state.problems.empty()) << state.problems.front();
            const float value = slider->sliderView->slider->value();
            slider->sliderView->slider->setValue(1.0f);
            state = HostCheck::read();
            ASSERT_EQ(state.problems.size(), 1u) << ::testing::PrintToString(state.problems);
            EXPECT_EQ(state.problems[0].rfind("the page slider names index ", 0), 0u) << state.problems[0];
            EXPECT_NE(state.problems[0].find(", the page shown is 1"), std::string::npos) << state.problems[0];
            slider->sliderView->slider->setValue(value);
            slider->pageTap();
            loop.advance(1);
        }

        // The thumbnails left open.
        controller->turner()->onNav();
        loop.advance(1);
        state = HostCheck::read();
        ASSERT_EQ(state.problems.size(), 1u) << ::testing::PrintToString(state.problems);
        EXPECT_EQ(state.problems[0], "still open: thumbnails");
        ASSERT_TRUE(HostInput::pressKey("escape"));
        loop.advance(1);
        EXPECT_TRUE(HostCheck::read().problems.empty());
    }
};

TEST_F(HostCheckFindings, OnTheBasicPanelBook) {
    findEachPartOutOfStep(sampleBook());
}

TEST_F(HostCheckFindings, OnTheSliderPanelBook) {
    findEachPartOutOfStep(sampleBook() + "-slider_panel");
}

// During the launch screen nothing follows the reading position yet: the
// check says the book is launching and finds nothing out of step.
TEST_F(HostWithBook, TheCheckSaysTheBookIsLaunching) {
    launch(sampleBook(), false);
    base::RunLoop::main().advance(1);
    HostReadingState state = HostCheck::read();
    EXPECT_TRUE(state.launching);
    EXPECT_EQ(state.summary, "page=launch turner=launching");
    EXPECT_TRUE(state.problems.empty()) << state.problems.front();
    base::RunLoop::main().advance(2.5);
    state = HostCheck::read();
    EXPECT_FALSE(state.launching);
    EXPECT_EQ(state.page, "page1");
    EXPECT_TRUE(state.problems.empty()) << state.problems.front();
}

TEST_F(HostWithBook, TypedTextReachesTheSearchBarAndReturnSearches) {
    // The basic panel's page search, driven as a person does: the search
    // button, a tap in the field, a word, Return, a tap on a result.
    testsupport::TempDir dir;
    const std::string script = dir.sub("script.txt");
    std::ofstream(script) << "wait 4\ntap 930 38\nwait 1\ntap 400 162\ntype the\nenter\nwait 1\n"
                             "tap 560 284\nwait 1.5\n";
    HostOptions o;
    o.headless = true;
    o.script = script;
    o.resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
    o.book = sampleBook();
    o.log = dir.sub("events.txt");
    std::ostringstream out, err;
    ASSERT_EQ(Host::run(o, out, err), 0) << err.str();
    const std::vector<std::string> lines = readLines(o.log);
    EXPECT_TRUE(hasLine(lines, "panel button search"));
    EXPECT_TRUE(hasLine(lines, "host type the"));
    // The second result of "the" is the fifth page.
    EXPECT_TRUE(hasLine(lines, "page page5 section=0 index=4"));

    // Without a first responder typed text goes nowhere, and nothing breaks.
    EXPECT_FALSE(ui::Responder::firstResponder());
    HostInput::typeText("x");
    HostInput::typeText("\n");
    HostInput::typeText("\b");
}

// A person starts the host with the device held upright and the window
// opens upright; the landscape sample book then turns the screen as it
// opens, and the window turns with it: 1024 x 768, showing what a
// screenshot of the screen shows, the page whole.
TEST_F(HostWithBook, TheWindowTurnsWithALandscapeBookOpenedUpright) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    ASSERT_EQ(ui::Device::current().orientation(), ui::OrientationPortrait);
    HostInput input;
    std::unique_ptr<render::Presenter> window = Host::openWindow(HostOptions{}, input);
    ASSERT_TRUE(window) << SDL_GetError();
    // Upright it is taller than the offscreen display (1024 x 768): it
    // opens fitted on it, the screen keeping its points.
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_EQ(w, 576);
    EXPECT_EQ(h, 768);
    EXPECT_FLOAT_EQ(window->zoom(), 0.75f);
    base::RunLoop& loop = base::RunLoop::main();
    std::function<void()> detach = Host::attachWindow(*window, loop);
    launch(sampleBook(), false);
    loop.advance(4);
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_FLOAT_EQ(window->zoom(), 1.0f);   // it fits as it is
    ASSERT_TRUE(window->present());

    // The window's picture is the screen's: sampled across the whole page,
    // the right edge included.
    gfx::ImagePtr screenshot = render::Renderer::shared().renderScreen(HostScreen::current(), loop.now());
    ASSERT_TRUE(screenshot);
    ASSERT_EQ(screenshot->pixelSize().width, 1024);
    ASSERT_EQ(screenshot->pixelSize().height, 768);
    SDL_Surface* surface = SDL_GetWindowSurface(window->window());
    ASSERT_TRUE(surface);
    int differ = 0, samples = 0;
    SDL_LockSurface(surface);
    for (int y = 8; y < 768; y += 40) {
        for (int x = 8; x < 1024; x += 40) {
            Uint32 p = 0;
            std::memcpy(&p, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
                        surface->format->BytesPerPixel);
            Uint8 r, g, b;
            SDL_GetRGB(p, surface->format, &r, &g, &b);
            const std::uint32_t q = screenshot->pixelAt(x, y);
            ++samples;
            if (std::abs(int(r) - int((q >> 16) & 0xff)) > 8 || std::abs(int(g) - int((q >> 8) & 0xff)) > 8 ||
                std::abs(int(b) - int(q & 0xff)) > 8)
                ++differ;
        }
    }
    SDL_UnlockSurface(surface);
    EXPECT_EQ(differ, 0) << "of " << samples << " samples";
    detach();
}

// The sample book made a two-orientation book whose first page, the
// planets, has an upright twin: opened on a device held upright, it shows
// the twin, upright, once its first page comes (the launch page before it
// has no twin, so the screen stands landscape until then).
TEST_F(HostWithBook, ATwoOrientationBookOpenedUprightShowsItsPortraitPage) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    testsupport::TempDir dir;
    const std::string book = dir.sub("book");
    std::filesystem::copy(sampleBook(), book, std::filesystem::copy_options::recursive);
    std::string xml;
    {
        std::ifstream in(book + "/book.xml");
        std::stringstream s;
        s << in.rdbuf();
        xml = s.str();
    }
    auto replace = [&xml](const std::string& from, const std::string& to) {
        const std::size_t at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    };
    replace("<BookType>interact_book_hor</BookType>", "<BookType>interact_book_hor_ver</BookType>");
    const std::size_t sections = xml.find("<Sections>");
    const std::size_t end = xml.find("</Sections>");
    ASSERT_NE(sections, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    xml.replace(sections, end - sections,
                "<Sections><Section><Pages><Page>night2</Page></Pages></Section>"
                "<Section><Pages><Page>night2_port</Page></Pages></Section>");
    std::ofstream(book + "/book.xml", std::ios::trunc) << xml;

    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    launch(book, false);
    base::RunLoop::main().advance(4);
    base::setEventLogSink({});
    base::Strong<bookLoom> facade = bookLoom::openedBook();
    ASSERT_TRUE(facade);
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::OrientationPortrait);
    EXPECT_EQ(ui::Application::shared().uprightSize(), (gfx::Size{768, 1024}));
    EXPECT_EQ(facade->bookController->getCurPageIndex(), "1.0");
    EXPECT_TRUE(hasLine(log, "page night2_port section=1 index=0")) << ::testing::PrintToString(log);
    // The pages are laid out upright: the turner's view is the screen's.
    auto turnerView = facade->bookController->flipBaseViewController->view();
    EXPECT_EQ(turnerView->frame().size, (gfx::Size{768, 1024}));
}

namespace {

// Runs a host script on the application launched by the fixture.
void runScript(const std::string& text) {
    auto script = HostScript::parse(text);
    ASSERT_TRUE(script);
    HostScriptError error;
    testsupport::TempDir shots;
    ASSERT_TRUE(script->run(shots.path(), &error)) << error.message;
}

// The photo gallery's pinch-to-fullscreen view on the screen, if any.
base::Strong<ui::PinchFullscreenView> findPinchView(const base::Strong<ui::View>& view) {
    if (!view) return nullptr;
    if (auto pinch = std::dynamic_pointer_cast<ui::PinchFullscreenView>(view)) return pinch;
    for (const auto& sub : view->subviews())
        if (auto found = findPinchView(sub)) return found;
    return nullptr;
}

base::Strong<ui::PinchFullscreenView> galleryPinchView() {
    return findPinchView(ui::Application::shared().keyWindow());
}

// Queues a left-button event of the window at a point of its (window
// pixels are points at the window's size), as SDL hands them over.
void pushWindowMouse(Uint32 type, gfx::Point p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = int(p.x);
        e.motion.y = int(p.y);
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(p.x);
        e.button.y = int(p.y);
    }
    SDL_PushEvent(&e);
}

// From the cover to the sample's first gallery page, through the night
// pages and the last one's button.
constexpr const char* kToGallery = "wait 4\ntap 230 678\nwait 2\nkey right\nwait 1\nkey right\nwait 1\n"
                                   "tap 512 588\nwait 2\n";

} // namespace

// Under the basic panel the full-screen photo's close and share buttons lie
// where the panel's music and search buttons are: while the photo is full
// screen its bar takes their taps, and the panel's buttons come back when it
// closes.
TEST_F(HostWithBook, TheFullScreenPhotosOwnButtonsTakeTheirTapsOverThePanel) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    launch(sampleBook(), false);
    runScript(kToGallery);
    ASSERT_TRUE(hasLine(log, "page gallery1"));
    auto press = galleryPinchView();
    ASSERT_TRUE(press);
    EXPECT_FALSE(press->isFullscreen());

    struct Case {
        const char* name;
        const char* taps;       // lifts the photo, then taps one of its bar's buttons
        bool fullscreenAfter;   // where the photo is at the end
        const char* logs;       // a line the tap must log
    };
    const Case cases[] = {
        {"share", "tap 512 330\nwait 1.5\ntap 942 22\nwait 0.5\n", true, "notification ShareToWeibo"},
        {"close", "tap 985 22\nwait 1.5\n", false, "host tap 985 22"},
    };
    for (const Case& c : cases) {
        log.clear();
        runScript(c.taps);
        EXPECT_EQ(press->isFullscreen(), c.fullscreenAfter) << c.name;
        EXPECT_TRUE(hasLine(log, c.logs)) << c.name << "\n" << ::testing::PrintToString(log);
        EXPECT_FALSE(hasLine(log, "panel button")) << c.name << "\n" << ::testing::PrintToString(log);
    }
    // Back in the page, the panel's music button takes its taps again.
    log.clear();
    runScript("tap 985 38\nwait 0.5\n");
    EXPECT_TRUE(hasLine(log, "panel button music")) << ::testing::PrintToString(log);
    base::setEventLogSink({});
}

// A Ctrl + drag in the window is a pinch: dragged outward on the gallery it
// lifts the photo to full screen, dragged back inward it puts it back.
TEST_F(HostWithBook, ACtrlDragInTheWindowPinchesThePhotoOpenAndClosed) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    HostInput input;
    std::unique_ptr<render::Presenter> window = Host::openWindow(HostOptions{}, input);
    ASSERT_TRUE(window) << SDL_GetError();
    base::RunLoop& loop = base::RunLoop::main();
    std::function<void()> detach = Host::attachWindow(*window, loop);
    launch(sampleBook(), false);
    runScript(kToGallery);
    auto press = galleryPinchView();
    ASSERT_TRUE(press);
    ASSERT_FALSE(press->isFullscreen());

    // The window shows the screen at its size: window pixels are points.
    auto mouse = [&loop](Uint32 type, gfx::Point p) {
        pushWindowMouse(type, p);
        loop.advance(0.03);
    };
    auto ctrlDrag = [&](gfx::Point from, gfx::Point to) {
        SDL_SetModState(KMOD_LCTRL);
        mouse(SDL_MOUSEBUTTONDOWN, from);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            const float t = float(i) / kSteps;
            mouse(SDL_MOUSEMOTION, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        mouse(SDL_MOUSEBUTTONUP, to);
        SDL_SetModState(KMOD_NONE);
        loop.advance(1.5);
    };
    // On the photo left of the screen's middle: outward is further left.
    ctrlDrag({300, 300}, {200, 260});
    EXPECT_TRUE(press->isFullscreen());
    ctrlDrag({300, 300}, {335, 314});
    EXPECT_FALSE(press->isFullscreen());
    detach();
}

// The window hands its events over a batch a turn: a move or several to a
// frame, the release apart from the last move, or the whole Ctrl + drag,
// Ctrl's own press and release included, in one batch when the loop was
// busy. Each way the drag pinches the photo open once and its sound starts
// once, one line in the log, as on the script's clock.
TEST_F(HostWithBook, ACtrlDragLiftsThePhotoAndStartsItsSoundOnceHoweverTheWindowBatchesItsEvents) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    HostInput input;
    std::unique_ptr<render::Presenter> window = Host::openWindow(HostOptions{}, input);
    ASSERT_TRUE(window) << SDL_GetError();
    base::RunLoop& loop = base::RunLoop::main();
    std::function<void()> detach = Host::attachWindow(*window, loop);
    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    launch(sampleBook(), false);
    runScript(kToGallery);
    auto press = galleryPinchView();
    ASSERT_TRUE(press);

    auto pushCtrl = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_LCTRL;
        e.key.keysym.mod = type == SDL_KEYDOWN ? KMOD_LCTRL : KMOD_NONE;
        SDL_PushEvent(&e);
    };
    constexpr double kFrame = 1.0 / 60;
    constexpr int kMoves = 8;
    struct Case {
        const char* name;
        int movesPerFrame;       // 0: the whole drag, with Ctrl's key events, in one batch
        gfx::Point releaseBy;    // where the release lies from the last move
    };
    const Case cases[] = {
        {"a move a frame", 1, {0, 0}},
        {"three moves a frame", 3, {0, 0}},
        {"released apart from the last move", 2, {-6, -3}},
        {"the whole drag in one batch", 0, {0, 0}},
    };
    auto count = [&log](const std::string& text) {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(press->isFullscreen()) << c.name;
        log.clear();
        // Outward on the photo left of the screen's middle.
        const gfx::Point from{300, 300}, to{200, 260};
        if (c.movesPerFrame == 0) pushCtrl(SDL_KEYDOWN);
        else SDL_SetModState(KMOD_LCTRL);
        pushWindowMouse(SDL_MOUSEBUTTONDOWN, from);
        if (c.movesPerFrame > 0) loop.advance(kFrame);
        for (int i = 1; i <= kMoves; ++i) {
            const float t = float(i) / kMoves;
            pushWindowMouse(SDL_MOUSEMOTION, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            if (c.movesPerFrame > 0 && i % c.movesPerFrame == 0) loop.advance(kFrame);
        }
        pushWindowMouse(SDL_MOUSEBUTTONUP, {to.x + c.releaseBy.x, to.y + c.releaseBy.y});
        if (c.movesPerFrame == 0) pushCtrl(SDL_KEYUP);
        SDL_SetModState(KMOD_NONE);
        // The window's next turn reads the batch.
        loop.advance(kFrame);
        loop.advance(1.5);
        EXPECT_TRUE(press->isFullscreen()) << c.name;
        EXPECT_EQ(count("PhotoFullscreenChange object=true"), 1) << c.name << "\n" << ::testing::PrintToString(log);
        EXPECT_EQ(count("sound play"), 1) << c.name << "\n" << ::testing::PrintToString(log);
        EXPECT_EQ(count("sound play photo_1.wav"), 1) << c.name;
        // Back into the page with an inward drag, a move a frame.
        SDL_SetModState(KMOD_LCTRL);
        pushWindowMouse(SDL_MOUSEBUTTONDOWN, from);
        for (int i = 1; i <= kMoves; ++i) {
            loop.advance(kFrame);
            pushWindowMouse(SDL_MOUSEMOTION, {from.x + 35.0f * float(i) / kMoves, from.y + 14.0f * float(i) / kMoves});
        }
        pushWindowMouse(SDL_MOUSEBUTTONUP, {from.x + 35, from.y + 14});
        SDL_SetModState(KMOD_NONE);
        loop.advance(kFrame);
        loop.advance(1.5);
        EXPECT_FALSE(press->isFullscreen()) << c.name;
    }
    base::setEventLogSink({});
    detach();
}

// A book with a page search: the script that opens it and searches for
// "the", its search field, and whether the search is closed again.
struct SearchBook {
    const char* name;
    std::string folder;
    const char* open;
    std::function<base::Strong<ui::SearchBar>(const base::Strong<KXBaseControlPanelViewController>&)> bar;
    std::function<bool(const base::Strong<KXBaseControlPanelViewController>&)> closed;
};

class HostSearchKeys : public HostWithBook {
protected:
    void checkSearchKeys(const SearchBook& book) {
        ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
        HostInput input;
        std::unique_ptr<render::Presenter> window = Host::openWindow(HostOptions{}, input);
        ASSERT_TRUE(window) << SDL_GetError();
        base::RunLoop& loop = base::RunLoop::main();
        std::vector<std::string> log;
        // Off the loop again, and the log's sink gone, however the test ends.
        struct Detach {
            std::function<void()> off;
            ~Detach() {
                base::setEventLogSink({});
                off();
            }
        } detach{Host::attachWindow(*window, loop)};
        base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
        launch(book.folder, false);
        runScript(book.open);
        auto controller = bookLoom::openedBook()->bookController;
        auto panel = controller->controlPanelViewController;
        base::Strong<ui::SearchBar> bar = book.bar(panel);
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->text(), "the");
        EXPECT_FALSE(ui::Responder::firstResponder());   // the search let the focus go
        ASSERT_TRUE(HostInput::textPopup());
        const int interface = ui::Application::shared().statusBarOrientation();

        auto key = [&loop](SDL_Keycode code) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = code;
            SDL_PushEvent(&e);
            loop.advance(0.5);
        };
        auto text = [&loop](const char* typed) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
            SDL_PushEvent(&e);
            loop.advance(0.1);
        };
        struct Step {
            std::function<void()> press;
            const char* field;   // the field's text after it
        };
        const Step steps[] = {
            {[&] { key(SDLK_BACKSPACE); }, "th"},
            {[&] { key(SDLK_LEFT); }, "th"},
            {[&] { key(SDLK_RIGHT); }, "th"},
            {[&] { key(SDLK_HOME); }, "th"},
            {[&] { text("e"); }, "the"},
            {[&] { key(SDLK_RETURN); }, "the"},
            {[&] { key(SDLK_BACKSPACE); }, "th"},
            // A digit key with its text: typed, the device not turned.
            {[&] { key(SDLK_3); text("3"); }, "th3"},
        };
        log.clear();
        for (const Step& step : steps) {
            step.press();
            EXPECT_EQ(bar->text(), step.field);
            EXPECT_TRUE(HostInput::textPopup());
        }
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), interface);
        EXPECT_EQ(controller->getCurPageIndex(), "0.0");
        EXPECT_FALSE(hasLine(log, "turner")) << ::testing::PrintToString(log);
        EXPECT_FALSE(hasLine(log, "host rotate")) << ::testing::PrintToString(log);
        // Scripted keys do not turn behind it either; scripted typing goes
        // to the field.
        runScript("key right\nwait 1\ntype 4\n");
        EXPECT_EQ(controller->getCurPageIndex(), "0.0");
        EXPECT_EQ(bar->text(), "th34");

        // Esc closes it; the host goes on, and the keys turn pages again.
        log.clear();
        key(SDLK_ESCAPE);
        EXPECT_FALSE(window->terminated());
        EXPECT_FALSE(HostInput::textPopup()) << ::testing::PrintToString(log);
        loop.advance(2);
        EXPECT_TRUE(book.closed(panel));
        key(SDLK_RIGHT);
        loop.advance(1);
        EXPECT_EQ(controller->getCurPageIndex(), "0.1");
        // With nothing open, Esc quits.
        key(SDLK_ESCAPE);
        EXPECT_TRUE(window->terminated());
    }
};

// The page search open over the book has the window's keys, the basic
// panel's popup and the slider panel's list alike: a digit is typed instead
// of turning the device, after Return (when the field lets the focus go)
// Backspace and typing still edit the field and Return searches again, no
// key turns the page behind it, and Esc closes it instead of quitting; then
// the keys turn pages again.
TEST_F(HostSearchKeys, TheBasicPanelsPopupHasTheKeys) {
    checkSearchKeys({"basic panel", sampleBook(),
                     "wait 4\ntap 930 38\nwait 1\ntap 400 162\ntype the\nenter\nwait 1\n",
                     [](const base::Strong<KXBaseControlPanelViewController>& panel) {
                         auto basic = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(panel);
                         return basic && basic->searchViewController ? basic->searchViewController->searchBar()
                                                                     : nullptr;
                     },
                     [](const base::Strong<KXBaseControlPanelViewController>& panel) {
                         auto basic = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(panel);
                         return !basic->popupViewController() && !basic->popupContentView();
                     }});
}

// The slider panel's list gives its field the typing as soon as it opens:
// no tap in the field comes before the word.
TEST_F(HostSearchKeys, TheSliderPanelsListHasTheKeysFromTheStart) {
    checkSearchKeys({"slider panel", sampleBook() + "-slider_panel",
                     "wait 4\ntap 120 300\nwait 1\ntap 958 22\ntype the\nenter\nwait 1\n",
                     [](const base::Strong<KXBaseControlPanelViewController>& panel) {
                         auto slider = std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(panel);
                         return slider ? slider->indesignSearchTableView->curSearchBar : nullptr;
                     },
                     [](const base::Strong<KXBaseControlPanelViewController>& panel) {
                         auto slider = std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(panel);
                         return !slider->searchButton->isSelected() && !slider->indesignSearchTableView->superview();
                     }});
}

// Esc in the window closes what lies on top, one at a time, and the host
// goes on: the thumbnails, a full-screen photo, the page search popup. Only
// with nothing open does it quit.
TEST_F(HostWithBook, EscClosesWhatLiesOnTopAndQuitsOnlyWhenNothingIsOpen) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    HostInput input;
    std::unique_ptr<render::Presenter> window = Host::openWindow(HostOptions{}, input);
    ASSERT_TRUE(window) << SDL_GetError();
    base::RunLoop& loop = base::RunLoop::main();
    // Off the loop again however the test ends.
    struct Detach {
        std::function<void()> off;
        ~Detach() { off(); }
    } detach{Host::attachWindow(*window, loop)};
    launch(sampleBook(), false);
    runScript("wait 4\n");
    base::Strong<KXNavView> thumbnails = bookLoom::openedBook()->bookController->getFlipController()->getNavView();
    ASSERT_TRUE(thumbnails);

    auto esc = [&loop] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        loop.advance(1.5);
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"the thumbnails", [&] { runScript("tap 94 38\nwait 1.5\n"); }, [&] { return thumbnails->isPoped; }},
        {"the full-screen photo", [&] { runScript(std::string(kToGallery) + "tap 512 330\nwait 1.5\n"); },
         [&] { return galleryPinchView() && galleryPinchView()->isFullscreen(); }},
        {"the page search", [&] { runScript("tap 930 38\nwait 1\n"); },
         [&] { return HostInput::textPopup() != nullptr; }},
    };
    for (const Case& c : cases) {
        c.open();
        ASSERT_TRUE(c.isOpen()) << c.what;
        esc();
        EXPECT_FALSE(window->terminated()) << c.what;
        EXPECT_FALSE(c.isOpen()) << c.what;
    }
    // Nothing open: Esc is not taken, and the window quits.
    EXPECT_FALSE(HostInput::pressKey("escape"));
    esc();
    EXPECT_TRUE(window->terminated());
}

namespace {

// The share of a thumbnail's pixels (inside its one-pixel frame) that differ
// by more than `tolerance` in a channel from the average of the screen
// pixels they stand for; those standing for screen pixels in `skip` are left
// out.
double thumbnailDifference(const gfx::Image& thumbnail, const gfx::Image& screen, int tolerance,
                           const std::vector<gfx::Rect>& skip = {}) {
    const int tw = int(thumbnail.pixelSize().width), th = int(thumbnail.pixelSize().height);
    const int sw = int(screen.pixelSize().width), sh = int(screen.pixelSize().height);
    const double fx = double(sw) / tw, fy = double(sh) / th;
    long long differ = 0, all = 0;
    for (int y = 1; y + 1 < th; ++y) {
        for (int x = 1; x + 1 < tw; ++x) {
            const gfx::Rect block{float(x * fx), float(y * fy), float(fx), float(fy)};
            if (std::any_of(skip.begin(), skip.end(), [&](const gfx::Rect& r) { return block.intersects(r); }))
                continue;
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int sy = int(y * fy); sy < int((y + 1) * fy); ++sy)
                for (int sx = int(x * fx); sx < int((x + 1) * fx); ++sx, ++n) {
                    const std::uint32_t p = screen.pixelAt(sx, sy);
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xff;
                }
            const std::uint32_t q = thumbnail.pixelAt(x, y);
            bool off = false;
            for (int c = 0; c < 3 && n > 0; ++c)
                off = off || std::abs(sum[c] / n - double((q >> (16 - 8 * c)) & 0xff)) > tolerance;
            differ += off;
            ++all;
        }
    }
    return all ? double(differ) / double(all) : 1.0;
}

} // namespace

// Each page's thumbnail (the cover flow's and the page search's pictures)
// shows the page as the reader sees it once it has opened: every object,
// not only those with a picture file of their own. Compared with the
// screen four seconds after the page opened, scaled down.
TEST_F(HostWithBook, EveryThumbnailShowsItsPageAsItOpens) {
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    std::vector<std::string> log;
    base::setEventLogSink([&log](const std::string& line) { log.push_back(line); });
    launch(sampleBook(), false);
    base::RunLoop& loop = base::RunLoop::main();
    loop.advance(4);
    auto controller = bookLoom::openedBook()->bookController;
    auto turner = controller->getFlipController();
    ASSERT_TRUE(turner);
    // The panel's buttons are not part of the page.
    controller->controlPanelViewController->view()->setHidden(true);
    struct Case {
        const char* page;
        double most;        // the share of the thumbnail's pixels that may differ
        // Parts of the screen left out: a turning picture sequence or a film
        // plays there, or the browser draws a web object in its own time.
        std::vector<gfx::Rect> moving{};
    };
    // The garden and night pages lie under their cover page's ribbon, which
    // no thumbnail shows; page4's key-frame card is still on its way.
    constexpr double kCovered = 0.03, kPlain = 0.01;
    const Case cases[] = {
        {"page1", kCovered},  {"page2", kCovered},  {"page3", kCovered},    {"page4", 0.08},
        {"page5", kCovered},  {"page6", kCovered},  {"page7", kCovered},    {"page8", kCovered},
        {"night1", kCovered}, {"night2", kCovered}, {"night3", kCovered},   {"gallery1", kPlain},
        {"gallery2", kPlain}, {"gallery3", kPlain}, {"gallery4", kPlain},   {"media", kPlain, {{40, 200, 240, 240}, {540, 110, 440, 330}, {40, 480, 940, 240}}},
        {"quiz", kPlain},     {"puzzle", kPlain},
    };
    for (const Case& c : cases) {
        const std::string id = c.page;
        turner->gotoPageWithPageID(id, false);
        loop.advance(4);
        ASSERT_TRUE(hasLine(log, "page " + id + " section")) << id;
        gfx::ImagePtr shown = render::Renderer::shared().renderScreen(HostScreen::current(), loop.now());
        ASSERT_TRUE(shown);
        gfx::ImagePtr thumbnail = gfx::Image::fromFile(sampleBook() + "/snap_" + id + ".png");
        ASSERT_TRUE(thumbnail) << id;
        EXPECT_EQ(thumbnail->pixelSize().width, 192) << id;
        EXPECT_EQ(thumbnail->pixelSize().height, 144) << id;
        EXPECT_LE(thumbnailDifference(*thumbnail, *shown, 24, c.moving), c.most) << id;
    }
    base::setEventLogSink({});
}

} // namespace host_book_test
