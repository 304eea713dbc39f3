#pragma once
// Decodes the audio stream of a file or an online address with FFmpeg into
// 44.1 kHz interleaved stereo float frames, the mixer's format.
//
// Sources are outside input, so opening is guarded:
//   - only plain paths, file:// addresses and http/https addresses open; a
//     local path never reaches FFmpeg's protocol syntax ("file:" is forced)
//     and an online address may use only http, https, tcp and tls;
//   - playlist and concatenating demuxers are not allowed, so a file cannot
//     make FFmpeg read other files or the network;
//   - a stream of more than 12 hours, more than 64 channels or a sample rate
//     outside 1 Hz..768 kHz is refused;
//   - opening (and every later read) gives up when its deadline passes.
// Nothing throws; failures give null, 0 or false.
//
// Not thread-safe: one thread at a time (the mixer guards it with a mutex).
// abort() alone may be called from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;
// Longest stream accepted, in seconds.
inline constexpr double kMaxAudioSeconds = 12.0 * 3600.0;

// A source of mixer frames (44.1 kHz interleaved stereo float).
class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Fills up to `frames` frames; fewer only at the end of the stream (or
    // on an error, which ends the stream).
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Repositions; the next read starts at `seconds`. False when it failed.
    virtual bool seek(double seconds) = 0;
};

class AudioDecoder : public PcmSource {
public:
    // What the address names after the checks above.
    struct Location {
        std::string ffmpegUrl;   // "file:/path" or the http(s) address
        bool online = false;
    };
    // None for an empty text, a NUL, or a scheme other than file, http, https.
    static std::optional<Location> locate(const std::string& pathOrUrl);

    // Opens the source and decodes its first frame. None when it cannot be
    // read, has no audio stream, cannot be decoded or breaks the bounds.
    // `timeoutSeconds` bounds the opening in real time (online sources).
    // A known duration (from an earlier open) skips working it out again.
    static std::unique_ptr<AudioDecoder> open(const std::string& pathOrUrl,
                                              double timeoutSeconds = 10.0,
                                              std::optional<double> knownDuration = std::nullopt);

    // Duration in seconds without decoding: the container's when it is
    // stated, otherwise (local files only) the sum of the packet durations.
    // None when unreadable, not audio, or beyond the bounds.
    static std::optional<double> probeDuration(const std::string& pathOrUrl,
                                               double timeoutSeconds = 10.0);

    ~AudioDecoder() override;
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Seconds; exact for local files whose container only estimates it.
    double duration() const { return duration_; }
    int sourceSampleRate() const;
    int sourceChannels() const;

    std::size_t read(float* out, std::size_t frames) override;
    bool seek(double seconds) override;
    bool atEnd() const { return ended_ && pendingFrames() == 0; }

    // Makes a read blocked on the network return; the decoder then ends.
    void abort() { aborted_.store(true); }

private:
    struct Ffmpeg;
    AudioDecoder();
    std::size_t pendingFrames() const { return (pending_.size() - pendingPos_) / kOutputChannels; }
    bool decodeMore();   // appends frames to pending_; false at the end
    bool convert(const void* frame);

    std::unique_ptr<Ffmpeg> ff_;
    double duration_ = 0;
    bool ended_ = false;
    std::vector<float> pending_;
    std::size_t pendingPos_ = 0;
    // After a seek: output frames still to drop before the target.
    std::optional<double> seekTarget_;
    std::atomic<bool> aborted_{false};
    double deadline_ = 0;     // real-time seconds; 0 = none
};

} // namespace media
