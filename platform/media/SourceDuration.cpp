#include "platform/media/SourceDuration.h"

#include "platform/media/AudioPlayer.h"
#include "platform/media/FakeAudio.h"

namespace media {

std::optional<double> sourceDuration(const std::string& url, double timeoutSeconds) {
    if (FakeAudio::isInstalled()) return FakeAudio::open(url);
    return probeDuration(url, timeoutSeconds);
}

} // namespace media
