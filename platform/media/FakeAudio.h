#pragma once
// Stand-in sounds for tests of the screens that play them. While installed,
// players made from then on decode nothing and play on the silent sink:
// each sound's duration comes from a table, or else from a sidecar file
// "<path>.duration" holding the seconds as text; a sound with neither counts
// as missing. Every open, play, pause, stop and seek is recorded with the
// loop's time. Main thread only; base::resetForTests uninstalls it.
#include "platform/media/StandInMedia.h"

#include <optional>
#include <string>
#include <vector>

namespace media {

class FakeAudio {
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

    // Players: the duration of a stand-in sound (recording the open), or
    // none when it counts as missing.
    static std::optional<double> open(const std::string& url);
    static void record(const char* op, const std::string& url, double position);
};

} // namespace media
