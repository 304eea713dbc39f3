#pragma once
// The host program: launches the application with its delegate and first
// screen, then either shows it in a desktop window driven by the steady
// clock, or runs it headless on the virtual clock (with a script, when
// given).
#include "host/AppDelegate.h"
#include "host/HostOptions.h"

#include <iosfwd>
#include <string>

class Host {
public:
    // Runs the host and answers the process's exit status: 0 when it ran
    // to the end, 1 when the script failed, 2 for a bad set-up (no such
    // resources folder, an unreadable script). Messages go to `out` (shots
    // written) and `err` (problems).
    static int run(const HostOptions& options, std::ostream& out, std::ostream& err,
                   AppDelegate::RootFactory makeRoot = {});

    // The resources root: --resources, else $BOOKLOOM_RESOURCES, else the
    // build's resources folder beside the executable's folder when there is
    // one, else the installed default.
    static std::string resourcesRoot(const HostOptions& options);
};
