#pragma once
// The playing engine behind the audio players: position, passes, volume and
// the end, on whichever sink the output uses.
//
// Silent sink: the position follows the run loop's clock and each pass ends
// by a delayed call at exactly (duration - start) on it.
// Device and manual sinks: a voice in the mixer decodes the source; the
// position is what has been played, and the end comes when the last pass
// has been played out (posted from the device thread to the main loop).
//
// Main thread only. The delayed calls target the owner, so they die with it.
#include "platform/base/Object.h"
#include "platform/media/AudioDecoder.h"

#include <functional>
#include <memory>
#include <string>

namespace media {

struct Voice;

class Playback {
public:
    struct Source {
        std::string url;
        double duration = 0;
        // The opened source, kept for the first voice (none: opened again
        // by url when needed).
        std::unique_ptr<AudioDecoder> decoder;
        // A stand-in sound (FakeAudio): silent, and every call is recorded.
        bool fake = false;
    };
    // `finished` runs on the main thread after the last pass.
    Playback(const base::Weak<base::Object>& owner, Source source, std::function<void()> finished);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    bool prepare();
    // A no-op answering true while playing; false when the source cannot be
    // opened any more.
    bool play();
    void pause();
    // Pauses and lets the source go; the position stays.
    void stop();
    // The same, for the owner's release (not recorded as a call).
    void shutdown();
    bool isPlaying() const { return playing_; }

    double duration() const { return duration_; }
    double currentTime() const;
    // Clamped to [0, duration].
    void setCurrentTime(double seconds);
    int numberOfLoops() const { return loops_; }
    void setNumberOfLoops(int loops);
    float volume() const { return volume_; }
    void setVolume(float volume);

    // At the end the position goes back to 0 (file player) or stays at the
    // end (item player).
    bool rewindAtEnd = true;

private:
    bool silent() const { return silent_; }
    void halt();   // pause without a record
    void scheduleEnd();
    void passEnded();
    void voiceDrained(std::uint64_t generation);
    void finish();
    void dropVoice();

    base::Weak<base::Object> owner_;
    const base::Object* ownerId_ = nullptr;
    std::string url_;
    std::function<void()> finished_;
    std::unique_ptr<AudioDecoder> spare_;
    bool silent_ = true;
    bool fake_ = false;
    double duration_ = 0;
    bool playing_ = false;
    bool prepared_ = false;
    double position_ = 0;     // while not playing (and the silent pass start)
    double passClock_ = 0;    // silent: clock time at which position_ was current
    int passesDone_ = 0;      // silent: extra passes played since the start
    int loops_ = 0;
    float volume_ = 1.0f;
    std::shared_ptr<Voice> voice_;
    AudioDecoder* decoder_ = nullptr;   // the voice's source, for abort()
    // Expires with the engine; drain reports from the device thread check it.
    std::shared_ptr<bool> alive_;
};

} // namespace media
