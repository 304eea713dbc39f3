#pragma once
// Stand-in films for tests of the screens that show them. While installed,
// movie players made from then on decode nothing: each film opens at once,
// with its duration from a table, or else from a sidecar file
// "<path>.duration" holding the seconds as text; a film with neither counts
// as one that cannot be opened. The stand-in keeps the real player's states,
// times and notifications on the run loop's clock; its first picture "shows"
// at the first play. Every open, play, pause and stop is recorded with the
// loop's time. Main thread only; base::resetForTests uninstalls it.
#include "platform/media/StandInMedia.h"

#include <optional>
#include <string>
#include <vector>

namespace media {

class FakeMovie {
public:
    using Call = StandInCall;

    static void install();
    static void uninstall();
    static bool isInstalled();
    static void setDuration(const std::string& url, double seconds);
    static const std::vector<Call>& calls();
    // The ops recorded for one address, in order.
    static std::vector<std::string> ops(const std::string& url);
    static void clearCalls();

    // Players: the duration of a stand-in film (recording the open), or none
    // when it counts as one that cannot be opened.
    static std::optional<double> open(const std::string& url);
    static void record(const char* op, const std::string& url, double position);
};

} // namespace media
