/*
 * Runs one sound either on the run loop's clock or through a mixer voice, chosen once at
 * construction from the fake flag and the output's silence. play() calls prepare(), then schedules
 * the end of the pass or sets the voice's playing flag under its lock. Both routes meet in
 * finish(), reached from passEnded() on the silent sink and from voiceDrained() otherwise.
 * position_ outlives the voice, so a later prepare() seeks a fresh one to where the last one left
 * off.
 */
#include "platform/media/Playback.h"

#include "platform/base/RunLoop.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/FakeAudio.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {
constexpr char kPlaybackEndTag[] = "media.playback.end";
}

Playback::Playback(const base::Weak<base::Object>& owner, Source source, std::function<void()> finished)
    : owner_(owner), url_(std::move(source.url)), finished_(std::move(finished)),
      spare_(std::move(source.decoder)), alive_(std::make_shared<bool>(true)) {
    // Within this class the bare pointer serves only as the key for cancel(); it is never used to
    // reach the owner.
    if (auto o = owner_.lock()) ownerId_ = o.get();
    // An infinite or NaN length becomes 0, which keeps the clamps to [0, duration_] valid.
    duration_ = std::isfinite(source.duration) ? std::max(0.0, source.duration) : 0.0;
    fake_ = source.fake;
    silent_ = fake_ || AudioOutput::shared().isSilent();
    // Nothing is decoded on the silent sink.
    if (silent_) spare_.reset();
}

Playback::~Playback() { dropVoice(); }

bool Playback::prepare() {
    if (silent_ || voice_) {
        prepared_ = true;
        return true;
    }
    // The spare decoder serves the first voice only; after a stop or an end the source is opened
    // again by url.
    std::unique_ptr<AudioDecoder> decoder = spare_ ? std::move(spare_) : AudioDecoder::open(url_, 10.0, duration_);
    if (!decoder) return false;
    // Taken before the move, since the voice owns the decoder from the next line on.
    decoder_ = decoder.get();
    auto voice = std::make_shared<Voice>(std::move(decoder));
    if (position_ > 0) voice->seek(position_);
    std::weak_ptr<bool> alive = alive_;
    Playback* self = this;
    // The report hops to the main loop before touching the engine: alive is checked on the thread
    // that also destroys it, so self cannot vanish between the check and the call.
    voice->onDrained = [alive, self](std::uint64_t generation) {
        base::RunLoop::main().postFromAnyThread([alive, self, generation] {
            if (alive.lock()) self->voiceDrained(generation);
        });
    };
    {
        std::lock_guard<std::mutex> l(voice->lock);
        voice->volume = volume_;
        voice->loops = loops_;
    }
    voice_ = voice;
    AudioOutput::shared().add(voice_);
    prepared_ = true;
    return true;
}

bool Playback::play() {
    if (fake_) FakeAudio::record("play", url_, currentTime());
    if (playing_) return true;
    if (!prepare()) return false;
    playing_ = true;
    if (silent_) {
        passClock_ = base::RunLoop::main().now();
        scheduleEnd();
        return true;
    }
    {
        std::lock_guard<std::mutex> l(voice_->lock);
        voice_->playing = true;
    }
    AudioOutput::shared().wakeFeeder();
    return true;
}

void Playback::pause() {
    if (fake_) FakeAudio::record("pause", url_, currentTime());
    halt();
}

void Playback::halt() {
    if (!playing_) return;
    // Read while playing_ is still true: on the silent sink currentTime() adds the elapsed clock
    // time only then.
    position_ = currentTime();
    playing_ = false;
    if (silent_) {
        if (ownerId_) base::RunLoop::main().cancel(ownerId_, kPlaybackEndTag);
    } else if (voice_) {
        std::lock_guard<std::mutex> l(voice_->lock);
        voice_->playing = false;
    }
}

void Playback::stop() {
    if (fake_) FakeAudio::record("stop", url_, currentTime());
    shutdown();
}

void Playback::shutdown() {
    halt();
    passesDone_ = 0;
    prepared_ = false;
    dropVoice();
}

double Playback::currentTime() const {
    double t = position_;
    if (silent_) {
        if (playing_) t = position_ + (base::RunLoop::main().now() - passClock_);
    } else if (voice_) {
        t = voice_->currentTime();
    }
    return std::clamp(t, 0.0, duration_);
}

void Playback::setCurrentTime(double seconds) {
    if (std::isnan(seconds)) return;
    // Clamped before the record, so a fake sound logs the position actually used.
    seconds = std::clamp(seconds, 0.0, duration_);
    if (fake_) FakeAudio::record("seek", url_, seconds);
    position_ = seconds;
    if (silent_) {
        if (!playing_) return;
        // The pending end was computed from the old position; left in place it would cut the pass
        // short or end it twice.
        if (ownerId_) base::RunLoop::main().cancel(ownerId_, kPlaybackEndTag);
        passClock_ = base::RunLoop::main().now();
        scheduleEnd();
        return;
    }
    if (voice_ && voice_->seek(seconds)) {
        // A drain reported before the seek no longer counts.
        std::lock_guard<std::mutex> l(voice_->lock);
        voice_->playing = playing_;
    }
    AudioOutput::shared().wakeFeeder();
}

void Playback::setNumberOfLoops(int loops) {
    loops_ = loops < 0 ? -1 : loops;
    if (voice_) {
        std::lock_guard<std::mutex> l(voice_->lock);
        voice_->loops = loops_;
    }
}

void Playback::setVolume(float volume) {
    if (std::isnan(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_) {
        std::lock_guard<std::mutex> l(voice_->lock);
        voice_->volume = volume_;
    }
}

void Playback::scheduleEnd() {
    // With duration 10, position 4 and passClock_ 100, the pass ends at 106.
    double endAt = passClock_ + (duration_ - position_);
    Playback* self = this;
    // The call targets the owner, so it never outlives it. A late clock
    // (real time) makes the delay negative: the next turn then catches up
    // one pass at a time.
    base::RunLoop::main().performAfter(endAt - base::RunLoop::main().now(), owner_,
                                       [self] { self->passEnded(); }, kPlaybackEndTag);
}

// Each new pass starts at the computed end of the last, not at now(), so lateness does not add up.
// A 10 second sound due at 106 but reached at 130 goes through ends at 116 and 126, then waits for
// 136. loops_ counts extra passes: 2 plays the sound three times, and -1 never finishes.
void Playback::passEnded() {
    if (!playing_ || !silent_) return;
    double endAt = passClock_ + (duration_ - position_);
    if (loops_ < 0 || passesDone_ < loops_) {
        ++passesDone_;
        position_ = 0;
        passClock_ = endAt;
        scheduleEnd();
        return;
    }
    finish();
}

void Playback::voiceDrained(std::uint64_t generation) {
    if (!voice_ || !playing_) return;
    {
        std::lock_guard<std::mutex> l(voice_->lock);
        if (voice_->generation != generation) return;
    }
    finish();
}

// All state is settled before the callback runs, so finished_ may call play() again and start from
// position_.
void Playback::finish() {
    if (ownerId_) base::RunLoop::main().cancel(ownerId_, kPlaybackEndTag);
    playing_ = false;
    prepared_ = false;
    passesDone_ = 0;
    dropVoice();
    position_ = rewindAtEnd ? 0 : duration_;
    if (finished_) finished_();
}

void Playback::dropVoice() {
    if (!voice_) return;
    // A read blocked on the network returns at once.
    if (decoder_) decoder_->abort();
    AudioOutput::shared().remove(voice_.get());
    voice_.reset();
    decoder_ = nullptr;
}

} // namespace media
