#pragma once
// The process's sound output: one mixer feeding one sink.
//
// Sinks:
//   Silent  no sound; a playing player's position follows the run loop's
//           clock and its end fires at exactly (duration - start) on it.
//           Used on the virtual clock, when SDL has no audio device, and
//           under SDL's "dummy" driver.
//   Device  SDL2's audio device. The device callback mixes the voices; a
//           feeder thread decodes ahead into each voice's buffer.
//   Manual  for tests: like Device, but nothing runs by itself; render()
//           decodes and mixes a given number of frames on the caller's thread.
// The sink is chosen at first use (or forced with useManualSink) and kept
// until reset(), which base::resetForTests runs.
//
// We mix for ourselves instead of using a one-music-stream mixer library
// because background music, an audio object and a gallery sound can play at
// once.
#include "platform/media/AudioDecoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

// One stream in the mixer, shared by its player (main thread), the feeder
// thread and the device callback. Fields under `lock` unless noted.
struct Voice {
    explicit Voice(std::unique_ptr<PcmSource> source);

    // The decoder, under sourceLock (taken before `lock`, never inside it).
    std::mutex sourceLock;
    std::unique_ptr<PcmSource> source;

    std::mutex lock;
    std::vector<float> ring;          // kVoiceBufferFrames frames, interleaved
    std::size_t head = 0;             // first buffered frame
    std::size_t count = 0;            // buffered frames
    std::uint64_t written = 0;        // frames ever buffered (since the last seek)
    std::uint64_t consumed = 0;       // frames ever played (since the last seek)
    // Where a new pass begins: once `consumed` reaches `at`, the position is 0.
    std::deque<std::uint64_t> passStarts;
    std::int64_t position = 0;        // source frame of the next frame played
    bool playing = false;
    bool inputEnded = false;          // the last pass has been decoded
    bool drainReported = false;
    std::uint64_t generation = 0;     // changes with every seek and start
    float volume = 1.0f;
    int loops = 0;                    // extra passes asked for; -1 for ever
    int passesQueued = 0;             // extra passes the feeder has begun
    std::uint64_t passFrames = 0;     // frames decoded in the current pass

    // Called (on the device thread, or the render() caller) when the last
    // pass has been played out. Set once before the voice joins the mixer.
    std::function<void(std::uint64_t generation)> onDrained;

    double currentTime();
    // Clears the buffer and decodes from `seconds` on. False when the
    // source cannot seek.
    bool seek(double seconds);
    // Buffers decoded frames until the buffer is full or the input ends.
    void fill();
    // Adds up to `frames` frames into out; reports the drain.
    void mixInto(float* out, std::size_t frames);
};

inline constexpr std::size_t kVoiceBufferFrames = kOutputRate / 2;

class AudioOutput {
public:
    enum class Sink { Silent, Device, Manual };

    static AudioOutput& shared();

    // The sink in use; the first call chooses it.
    Sink sink();
    bool isSilent() { return sink() == Sink::Silent; }
    // Tests: switches to the manual sink (dropping every voice).
    void useManualSink();
    // Manual sink: decodes and mixes `frames` frames into out (stereo
    // interleaved, overwritten). Does nothing for other sinks.
    void render(float* out, std::size_t frames);

    // Joins a voice to the mixer, or takes it out.
    void add(const std::shared_ptr<Voice>& voice);
    void remove(const Voice* voice);
    std::size_t voiceCount() const;
    // Wakes the feeder (a voice started or moved).
    void wakeFeeder();

    // Closes the device, stops the feeder and drops every voice; the next
    // use chooses the sink again.
    void reset();

    // Called once per process, with the reason, the first time no sound
    // device can be opened (a driver chosen to play nothing does not
    // count); the program says so in its own words. The sound libraries'
    // own complaints on the way are kept quiet.
    using NoDeviceHandler = std::function<void(const std::string& why)>;
    void setNoDeviceHandler(NoDeviceHandler handler);

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

private:
    AudioOutput();
    ~AudioOutput();
    bool openDevice();
    void closeDevice();
    void feederLoop();
    std::vector<std::shared_ptr<Voice>> snapshot() const;
    void mix(float* out, std::size_t frames);
    static void deviceCallback(void* self, std::uint8_t* stream, int bytes);

    std::mutex stateLock_;            // sink choice and device (main thread)
    bool chosen_ = false;
    Sink sink_ = Sink::Silent;
    std::uint32_t device_ = 0;
    NoDeviceHandler noDevice_;
    bool noDeviceTold_ = false;

    mutable std::mutex voicesLock_;
    std::vector<std::shared_ptr<Voice>> voices_;

    std::thread feeder_;
    std::mutex feederLock_;
    std::condition_variable feederWake_;
    bool feederStop_ = false;
    bool feederNeeded_ = false;
};

} // namespace media
