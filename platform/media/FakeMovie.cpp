#include "platform/media/FakeMovie.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/FilmDecoder.h"

#include <cmath>
#include <map>

namespace media {

namespace {

struct State {
    bool installed = false;
    std::map<std::string, double> durations;
    std::vector<FakeMovie::Call> calls;
};

State& state() {
    static State s;
    return s;
}

bool usable(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= kMaxFilmSeconds; }

} // namespace

void FakeMovie::install() {
    base::onTestReset("media.FakeMovie", [] { state() = State{}; });
    state().installed = true;
}

void FakeMovie::uninstall() { state() = State{}; }
bool FakeMovie::isInstalled() { return state().installed; }

void FakeMovie::setDuration(const std::string& url, double seconds) { state().durations[url] = seconds; }

const std::vector<FakeMovie::Call>& FakeMovie::calls() { return state().calls; }

std::vector<std::string> FakeMovie::ops(const std::string& url) {
    std::vector<std::string> out;
    for (const Call& c : state().calls)
        if (c.url == url) out.push_back(c.op);
    return out;
}

void FakeMovie::clearCalls() { state().calls.clear(); }

std::optional<double> FakeMovie::open(const std::string& url) {
    record("open", url, 0);
    auto it = state().durations.find(url);
    if (it != state().durations.end()) return usable(it->second) ? std::optional<double>(it->second) : std::nullopt;
    auto where = AudioDecoder::locate(url);
    if (!where || where->online) return std::nullopt;
    // "file:" + path
    auto text = base::Files::readText(where->ffmpegUrl.substr(5) + ".duration", 64);
    if (!text) return std::nullopt;
    double seconds = base::readDouble(*text);
    return usable(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

void FakeMovie::record(const char* op, const std::string& url, double position) {
    if (!state().installed) return;
    state().calls.push_back(Call{op, url, base::RunLoop::main().now(), position});
}

} // namespace media
