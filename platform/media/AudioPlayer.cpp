/*
 * Turns a path or file address into a playable sound and passes the transport calls on to the
 * Playback it owns. create() locates and opens the source first, so a player exists only for a
 * sound that could be opened. When the last pass ends, Playback calls back into finished(), which
 * tells the delegate. The forwarding methods put up with a missing Playback, and the getters then
 * answer with plain defaults.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/base/EventLog.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/FakeAudio.h"
#include "platform/media/Playback.h"

namespace media {

base::Strong<AudioPlayer> AudioPlayer::create(const std::string& pathOrFileUrl) {
    auto where = AudioDecoder::locate(pathOrFileUrl);
    if (!where || where->online) return nullptr;
    Playback::Source source;
    source.url = pathOrFileUrl;
    // With the fake installed no decoder is opened; the source carries only a duration and the
    // fake mark.
    if (FakeAudio::isInstalled()) {
        auto seconds = FakeAudio::open(pathOrFileUrl);
        if (!seconds) return nullptr;
        source.duration = *seconds;
        source.fake = true;
    } else {
        source.decoder = AudioDecoder::open(pathOrFileUrl);
        if (!source.decoder) return nullptr;
        source.duration = source.decoder->duration();
    }
    auto player = base::make<AudioPlayer>(pathOrFileUrl);
    AudioPlayer* raw = player.get();
    // Playback is attached after the player is made because it takes a weak reference to it. The
    // callback holds a plain pointer: a strong one would let the player keep itself alive through
    // its own playback_.
    player->playback_ = std::make_unique<Playback>(base::Weak<base::Object>(player), std::move(source),
                                                   [raw] { raw->finished(true); });
    return player;
}

AudioPlayer::AudioPlayer(std::string url) : url_(std::move(url)) {}
AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::teardown() {
    // playback_ is shut down but not reset, so later calls still reach it; prepareToPlay() and
    // play() therefore test isReleased() as well.
    if (playback_) playback_->shutdown();
    base::Object::teardown();
}

bool AudioPlayer::prepareToPlay() { return !isReleased() && playback_ && playback_->prepare(); }

bool AudioPlayer::play() {
    if (isReleased() || !playback_) return false;
    bool started = playback_->play();
    if (started) base::logEvent("sound", "play " + base::logFileName(url_));
    return started;
}

void AudioPlayer::pause() {
    if (!playback_) return;
    // Asked before pausing, while the answer still tells whether there was anything to pause; an
    // idle player logs nothing.
    if (playback_->isPlaying()) base::logEvent("sound", "pause " + base::logFileName(url_));
    playback_->pause();
}

void AudioPlayer::stop() {
    if (!playback_) return;
    if (playback_->isPlaying()) base::logEvent("sound", "stop " + base::logFileName(url_));
    playback_->stop();
}

bool AudioPlayer::isPlaying() const { return playback_ && playback_->isPlaying(); }
double AudioPlayer::duration() const { return playback_ ? playback_->duration() : 0.0; }
double AudioPlayer::currentTime() const { return playback_ ? playback_->currentTime() : 0.0; }

void AudioPlayer::setCurrentTime(double seconds) {
    if (playback_) playback_->setCurrentTime(seconds);
}

int AudioPlayer::numberOfLoops() const { return playback_ ? playback_->numberOfLoops() : 0; }

void AudioPlayer::setNumberOfLoops(int loops) {
    if (playback_) playback_->setNumberOfLoops(loops);
}

float AudioPlayer::volume() const { return playback_ ? playback_->volume() : 1.0f; }

void AudioPlayer::setVolume(float volume) {
    if (playback_) playback_->setVolume(volume);
}

void AudioPlayer::finished(bool successfully) {
    // The lock keeps the delegate alive during the call; when it is already gone, the end passes
    // unreported.
    if (auto d = delegate.lock()) d->didFinishPlaying(*this, successfully);
}

std::optional<double> probeDuration(const std::string& url, double timeoutSeconds) {
    return AudioDecoder::probeDuration(url, timeoutSeconds);
}

} // namespace media
