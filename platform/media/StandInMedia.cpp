#include "platform/media/StandInMedia.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/media/AudioDecoder.h"

#include <cmath>

namespace media {

StandInMedia::StandInMedia(std::string resetName, double maxSeconds)
    : resetName_(std::move(resetName)), maxSeconds_(maxSeconds) {}

void StandInMedia::install() {
    // The reset captures this, so the object has to live as long as the registration.
    base::onTestReset(resetName_.c_str(), [this] { uninstall(); });
    installed_ = true;
}

void StandInMedia::uninstall() {
    installed_ = false;
    durations_.clear();
    calls_.clear();
}

void StandInMedia::setDuration(const std::string& url, double seconds) { durations_[url] = seconds; }

std::vector<std::string> StandInMedia::ops(const std::string& url) const {
    std::vector<std::string> out;
    for (const StandInCall& c : calls_)
        if (c.url == url) out.push_back(c.op);
    return out;
}

bool StandInMedia::usable(double seconds) const {
    return std::isfinite(seconds) && seconds > 0 && seconds <= maxSeconds_;
}

std::optional<double> StandInMedia::open(const std::string& url) {
    record("open", url, 0);
    auto it = durations_.find(url);
    // A table entry decides alone: an unusable value such as 0 or NaN gives none and the sidecar
    // is not tried, which lets a missing source be simulated.
    if (it != durations_.end()) return usable(it->second) ? std::optional<double>(it->second) : std::nullopt;
    auto where = AudioDecoder::locate(url);
    if (!where || where->online) return std::nullopt;
    // "file:" + path
    auto text = base::Files::readText(where->ffmpegUrl.substr(5) + ".duration", 64);
    if (!text) return std::nullopt;
    double seconds = base::readDouble(*text);
    return usable(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

void StandInMedia::record(const char* op, const std::string& url, double position) {
    if (!installed_) return;
    calls_.push_back(StandInCall{op, url, base::RunLoop::main().now(), position});
}

} // namespace media
