#include "host/Host.h"

#include "book/KXBookController.h"
#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "book/bookLoom.h"
#include "components/exercise/PuzzleViewContorller.h"
#include "flip/KXFlipBaseController.h"
#include "host/HostInput.h"
#include "host/HostScreen.h"
#include "host/HostScript.h"
#include "host/ViewController.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/MoviePlayer.h"
#include "platform/render/Presenter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

namespace {

std::string executableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Whether a window may be tried at all: an X or Wayland session is named, or
// the user chose a video driver (SDL_VIDEODRIVER=offscreen runs the window
// without a display). Whether the display named answers is known only once
// the window is tried (see openWindow).
bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// Runs the application on the virtual clock: the script, then the extra
// seconds asked for.
int runHeadless(const HostOptions& options, const std::optional<HostScript>& script, const bool& quit,
                std::ostream& out, std::ostream& err) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.runUntilIdle();
    if (script) {
        // A scripted run is repeatable: the jigsaw puzzle's shuffle starts
        // from the same seed every time.
        PuzzleViewContorller::seedShuffle(1);
        HostScriptError error;
        std::vector<std::string> written, notes;
        bool ok = script->run(options.shots, &error, &written, [&quit] { return quit; }, &notes);
        for (const std::string& path : written) out << "bookloom-host: wrote " << path << "\n";
        for (const std::string& note : notes) out << "bookloom-host: " << note << "\n";
        if (!ok) {
            err << "bookloom-host: " << options.script << ": " << error.message << "\n";
            return 1;
        }
    }
    if (options.seconds && !quit) media::MoviePlayer::runClockWithFilms(loop, loop.now() + *options.seconds);
    loop.runUntilIdle();
    return 0;
}

// Runs the application in the desktop window until it is closed (or the
// seconds asked for have passed).
void runWindowed(const HostOptions& options, render::Presenter& presenter) {
    base::RunLoop& loop = base::RunLoop::main();
    std::function<void()> detach = Host::attachWindow(presenter, loop);
    if (options.seconds) loop.performOwning(*options.seconds, [&loop] { loop.quit(); });
    loop.run();
    // Closing the window (or Esc) has already sent will-terminate.
    if (!presenter.terminated()) ui::Application::shared().simulateTerminate();
    detach();
}

} // namespace

std::unique_ptr<render::Presenter> Host::openWindow(const HostOptions& options, HostInput& input, std::string* error) {
    render::Presenter::Options po;
    po.uprightSize = ui::Application::shared().uprightSize();
    po.scale = ui::Screen::main().scale();
    // Without a zoom asked for, a window larger than the display is made
    // smaller to fit it; the screen keeps its points.
    po.zoom = options.zoom.value_or(1.0f);
    po.fitDisplay = !options.zoom;
    po.title = "bookloom";
    auto presenter = render::Presenter::open(
        po,
        [](gfx::Context& context) {
            render::Renderer::shared().drawScreen(context.cairo(), HostScreen::current(), base::RunLoop::main().now());
        },
        &input, error);
    if (presenter) {
        presenter->setDamageFunction([](float pixelScale) {
            return render::Renderer::shared().screenDamage(HostScreen::current(), base::RunLoop::main().now(),
                                                           pixelScale);
        });
        presenter->setCoverFunction([](float pixelScale) {
            return render::Renderer::shared().screenCover(HostScreen::current(), base::RunLoop::main().now(),
                                                          pixelScale);
        });
    }
    return presenter;
}

std::function<void()> Host::attachWindow(render::Presenter& presenter, base::RunLoop& loop) {
    // Typed text goes to the first responder: text input is on while there
    // is one or a popup with a text field is open, and the digit keys
    // rotate the device and the page keys turn only while it is off.
    auto textInput = std::make_shared<bool>(false);
    base::RunLoop::HookToken hook = loop.addPhaseHook(base::TurnPhase::Commit, [&presenter, textInput] {
        const gfx::Size upright = ui::Application::shared().uprightSize();
        const gfx::Size shown = presenter.uprightSize();
        if (upright.width != shown.width || upright.height != shown.height) presenter.setUprightSize(upright);
        bool want = ui::Responder::firstResponder() != nullptr || HostInput::popupTextField() != nullptr;
        if (want != *textInput) presenter.setTextInput(*textInput = want);
    });
    presenter.attach(loop);
    return [&presenter, &loop, hook] {
        loop.removePhaseHook(hook);
        presenter.detach();
    };
}

std::string Host::resourcesRoot(const HostOptions& options) {
    if (!options.resources.empty()) return options.resources;
    if (const char* env = std::getenv("BOOKLOOM_RESOURCES"); env && *env) return env;
    std::string exeDir = executableDir();
    if (!exeDir.empty()) {
        std::string build = (std::filesystem::path(exeDir) / ".." / "resources").lexically_normal().string();
        if (base::Files::isDirectory(build)) return build;
    }
    return base::Files::resources();
}

int Host::run(const HostOptions& options, std::ostream& out, std::ostream& err, AppDelegate::RootFactory makeRoot) {
    std::string resources = resourcesRoot(options);
    if (!options.resources.empty() && !base::Files::isDirectory(resources)) {
        err << "bookloom-host: no resources folder " << resources << "\n";
        return 2;
    }
    base::Files::setResourcesRoot(resources);
    if (!options.album.empty()) base::Files::setAlbumRoot(options.album);
    if (!ui::Device::current().useProfile(options.device)) {
        err << "bookloom-host: unknown device " << options.device << "\n";
        return 2;
    }
    // A publication folder asked for by name must hold a book description;
    // the default one may be missing (the first screen then stays empty).
    if (!options.book.empty() && !base::Files::exists(base::Files::appendComponent(options.book, "book.xml"))) {
        err << "bookloom-host: no publication in " << options.book << " (no book.xml)\n";
        return 2;
    }
    std::optional<HostScript> script;
    if (!options.script.empty()) {
        HostScriptError error;
        script = HostScript::load(options.script, &error);
        if (!script) {
            err << "bookloom-host: " << options.script << ": " << error.message << "\n";
            return 2;
        }
    }

    // The event log: one line per event, written as it happens so that a
    // run cut short keeps what it logged.
    std::shared_ptr<std::ofstream> logFile;
    if (!options.log.empty()) {
        logFile = std::make_shared<std::ofstream>(options.log, std::ios::out | std::ios::trunc);
        if (!*logFile) {
            err << "bookloom-host: cannot write the log " << options.log << "\n";
            return 2;
        }
        base::setEventLogSink([logFile](const std::string& line) { *logFile << line << '\n' << std::flush; });
    }

    HostScreen::install();
    base::RunLoop& loop = base::RunLoop::main();
    // A machine without sound plays on silently; said once, in a line.
    media::AudioOutput::shared().setNoDeviceHandler([&err](const std::string& why) {
        err << "bookloom-host: no sound device was found (" << why << "); sound is off\n";
    });
    // Web pages (EPUB pages, web objects) the browser or the server of
    // local documents cannot show: each such view says so in its place, and
    // the run says once why, here and in the event log.
    web::WebView::setCannotShowHandler([&err](const std::string& why) {
        err << "bookloom-host: web pages cannot be shown: " << why << "\n";
        base::logEvent("host", "web pages cannot be shown: " + why);
    });
    // Settings the store could not keep (a read-only folder, a full disk)
    // are said, each failed save once; the run goes on as before.
    base::UserDefaults::setSaveFailureHandler(
        [&err](const std::string& message) { err << "bookloom-host: " << message << "\n"; });
    // A book that opened but cannot be shown (its page pack or its PDF
    // cannot be read) shows the reader an alert and logs why; said here too,
    // and the run fails.
    bool cannotShow = false;
    bookLoom::setCannotShowHandler([&err, &cannotShow](const std::string& folder, const std::string& why) {
        err << "bookloom-host: the book in " << folder << " cannot be shown: " << why << "\n";
        cannotShow = true;
    });

    // A window when there is a display and no headless run was asked for.
    HostInput input;
    std::unique_ptr<render::Presenter> presenter;
    if (!options.headless && !haveDisplay()) {
        err << "bookloom-host: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n";
    } else if (!options.headless) {
        // Never a window nobody sees: without a display that answers, the
        // run is headless, as without DISPLAY.
        std::string why;
        presenter = openWindow(options, input, &why);
        if (!presenter) err << "bookloom-host: no window could be opened (" << why << "); running headless\n";
    }
    if (presenter) loop.setClock(std::make_shared<base::RealClock>());
    else if (!loop.usesVirtualClock()) loop.setClock(std::make_shared<base::VirtualClock>());

    // The first screen opens the book; unless it reopens it, the host quits
    // once the book has closed.
    bool quit = false;
    if (!makeRoot) {
        std::string book = options.book;
        if (book.empty()) book = base::Files::appendComponent(resources, ViewController::demoBookDirName);
        makeRoot = [book, reopen = options.reopenOnClose, share = options.share, &quit, &loop] {
            return ViewController::create(
                book, reopen,
                [&quit, &loop] {
                    quit = true;
                    loop.quit();
                },
                share);
        };
    }

    // --page: once the book shows a page of its sections (the launch page
    // lies in none), it goes to the page asked for, without a turn. An id
    // the book's sections do not hold is said and changes nothing; so is
    // --page on a document book, which has no page turner.
    std::optional<base::RunLoop::HookToken> startPageHook;
    auto startPending = std::make_shared<bool>(!options.page.empty());
    if (*startPending) {
        startPageHook = loop.addPhaseHook(base::TurnPhase::Commit, [&loop, &err, startPending, page = options.page] {
            if (!*startPending) return;
            base::Strong<bookLoom> book = bookLoom::openedBook();
            const auto bookEntity = book && book->bookController ? book->bookController->entity : nullptr;
            if (bookEntity && (bookEntity->bookType == KXBookController::kBookTypePDF ||
                               bookEntity->bookType == KXBookController::kBookTypeEPUB)) {
                *startPending = false;
                err << "bookloom-host: --page applies to books with a page turner; this is a document book, "
                       "opened at its own start\n";
                return;
            }
            base::Strong<KXFlipBaseController> turner =
                book && book->bookController ? book->bookController->turner() : nullptr;
            if (!turner || turner->isTurning()) return;
            auto shown = turner->currentPageEntity();
            if (!shown || turner->searchPageIndex(shown->entityid) < 0) return;
            *startPending = false;
            auto entity = turner->getBookEntity();
            if (!entity || entity->getPageSection(page) < 0) {
                err << "bookloom-host: the book has no page " << page << " in its sections\n";
                return;
            }
            base::Weak<KXFlipBaseController> weak = turner;
            loop.post([weak, page] {
                if (auto me = weak.lock()) me->gotoPageWithPageID(page, false);
            });
        });
    }

    ui::Application& app = ui::Application::shared();
    auto delegate = std::make_shared<AppDelegate>(std::move(makeRoot));
    app.setDelegate(delegate);
    app.launch();

    int status = 0;
    if (presenter) {
        runWindowed(options, *presenter);
        presenter.reset();
    } else {
        status = runHeadless(options, script, quit, out, err);
        app.simulateTerminate();
    }

    // Take the application down: the window and its controllers go, and
    // their releases run before the process ends.
    app.setDelegate(nullptr);
    delegate->window.reset();
    delegate.reset();
    if (loop.usesVirtualClock()) loop.runUntilIdle();
    else loop.runOneTurn();
    if (startPageHook) loop.removePhaseHook(*startPageHook);
    if (logFile) base::setEventLogSink({});
    media::AudioOutput::shared().setNoDeviceHandler({});
    base::UserDefaults::setSaveFailureHandler({});
    web::WebView::setCannotShowHandler({});
    bookLoom::setCannotShowHandler({});
    // A book that could not be shown fails the run, also when its alert was
    // answered and the book closed.
    if (status == 0 && cannotShow) status = 1;
    return status;
}
