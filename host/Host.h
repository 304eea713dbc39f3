#pragma once
// The host program: launches the application with its delegate and first
// screen, then either shows it in a desktop window driven by the steady
// clock, or runs it headless on the virtual clock (with a script, when
// given).
#include "host/AppDelegate.h"
#include "host/HostOptions.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class HostInput;
namespace base { class RunLoop; }
namespace render { class Presenter; }

class Host {
public:
    // Runs the host and answers the process's exit status: 0 when it ran
    // to the end, 1 when the script failed or the book could not be shown
    // (its page pack or its PDF cannot be read: said on `err`, in the event
    // log and by the book's alert), 2 for a bad set-up (no such resources
    // folder, an unreadable script). Messages go to `out` (shots
    // written) and `err` (problems).
    static int run(const HostOptions& options, std::ostream& out, std::ostream& err,
                   AppDelegate::RootFactory makeRoot = {});

    // The resources root: --resources, else $BOOKLOOM_RESOURCES, else the
    // build's resources folder beside the executable's folder when there is
    // one, else the installed default.
    static std::string resourcesRoot(const HostOptions& options);

    // The desktop window of a windowed run, showing the application's
    // screen at its upright size for the interface orientation of the
    // moment, times the screen scale and --zoom (without --zoom, made
    // smaller where it would not fit the display). None (and why, in
    // `error`) when no window could be shown, also when no display answers
    // and only an invisible video driver is left.
    static std::unique_ptr<render::Presenter> openWindow(const HostOptions& options, HostInput& input,
                                                         std::string* error = nullptr);
    // Joins the window to the loop: at the end of every turn the window
    // takes the screen's upright size when the interface orientation has
    // changed (a key turned the device, or a screen was presented in an
    // orientation of its own, as a landscape book opened on a device held
    // upright), and typed text is on while there is a first responder.
    // Answers what takes the window off the loop again.
    static std::function<void()> attachWindow(render::Presenter& presenter, base::RunLoop& loop);
};
