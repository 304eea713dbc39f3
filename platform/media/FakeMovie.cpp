#include "platform/media/FakeMovie.h"

#include "platform/media/FilmDecoder.h"

namespace media {

namespace {

// A separate instance from the one for sounds, with its own name and length limit, so installing
// or clearing one kind leaves the other alone.
StandInMedia& films() {
    static StandInMedia standIn("media.FakeMovie", kMaxFilmSeconds);
    return standIn;
}

} // namespace

void FakeMovie::install() { films().install(); }
void FakeMovie::uninstall() { films().uninstall(); }
bool FakeMovie::isInstalled() { return films().isInstalled(); }
void FakeMovie::setDuration(const std::string& url, double seconds) { films().setDuration(url, seconds); }
const std::vector<FakeMovie::Call>& FakeMovie::calls() { return films().calls(); }
std::vector<std::string> FakeMovie::ops(const std::string& url) { return films().ops(url); }
void FakeMovie::clearCalls() { films().clearCalls(); }
std::optional<double> FakeMovie::open(const std::string& url) { return films().open(url); }
void FakeMovie::record(const char* op, const std::string& url, double position) { films().record(op, url, position); }

} // namespace media
