#include "platform/media/FakeAudio.h"

#include "platform/media/AudioDecoder.h"

namespace media {

namespace {

// Built at the first call, not at program start, so it does not depend on the order of static
// initialisation. The name and length limit belong to sounds alone.
StandInMedia& sounds() {
    static StandInMedia standIn("media.FakeAudio", kMaxAudioSeconds);
    return standIn;
}

} // namespace

void FakeAudio::install() { sounds().install(); }
void FakeAudio::uninstall() { sounds().uninstall(); }
bool FakeAudio::isInstalled() { return sounds().isInstalled(); }
void FakeAudio::setDuration(const std::string& url, double seconds) { sounds().setDuration(url, seconds); }
const std::vector<FakeAudio::Call>& FakeAudio::calls() { return sounds().calls(); }
std::vector<std::string> FakeAudio::ops(const std::string& url) { return sounds().ops(url); }
void FakeAudio::clearCalls() { sounds().clearCalls(); }
std::optional<double> FakeAudio::open(const std::string& url) { return sounds().open(url); }
void FakeAudio::record(const char* op, const std::string& url, double position) { sounds().record(op, url, position); }

} // namespace media
