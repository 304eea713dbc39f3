#pragma once
// What the stand-in sounds and films of tests share: a table of durations
// (else a sidecar file "<path>.duration" holding the seconds as text) and
// the record of every call with the run loop's time. FakeAudio and FakeMovie
// each keep one. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace media {

struct StandInCall {
    std::string op;       // "open", "play", "pause", "stop", "seek"
    std::string url;
    double time = 0;      // the run loop's time of the call
    double position = 0;  // the player's position then (a seek: the target)
};

class StandInMedia {
public:
    // resetName names the reset that uninstalls it between tests; durations
    // above maxSeconds (or not positive) count as missing.
    StandInMedia(std::string resetName, double maxSeconds);

    void install();
    void uninstall();
    bool isInstalled() const { return installed_; }
    void setDuration(const std::string& url, double seconds);
    const std::vector<StandInCall>& calls() const { return calls_; }
    std::vector<std::string> ops(const std::string& url) const;
    void clearCalls() { calls_.clear(); }
    // The duration of the stand-in (recording the open), or none.
    std::optional<double> open(const std::string& url);
    // Recorded only while installed.
    void record(const char* op, const std::string& url, double position);

private:
    bool usable(double seconds) const;

    std::string resetName_;
    double maxSeconds_;
    bool installed_ = false;
    std::map<std::string, double> durations_;
    std::vector<StandInCall> calls_;
};

} // namespace media
