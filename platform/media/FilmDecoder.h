#pragma once
// Decodes the picture stream of a film with FFmpeg (libavformat, libavcodec,
// libswscale) into opaque ARGB32 pictures, one at a time, with their times.
//
// Films are outside input, so opening is guarded:
//   - a local path must name a regular file (a FIFO or a device would block
//     or never end); addresses go through AudioDecoder::locate, so only
//     plain paths, file:// and http(s) addresses open, and FFmpeg's own
//     protocol syntax is never reached from a local path;
//   - only a few container formats are allowed (no playlists, no
//     concatenation, no image sequences), so a film cannot make FFmpeg read
//     other files or the network;
//   - a picture larger than 16 384 pixels on a side or 64 megapixels in all
//     is refused before the decoder allocates anything, also when a later
//     frame changes size; a film of more than 12 hours is refused;
//   - pictures come out at most kMaxOutputSide pixels on a side (scaled
//     down, proportions kept), so each one is bounded in memory;
//   - a run of packets that gives no picture ends the film.
// Nothing throws; failures give null, none or false.
//
// Not thread-safe: one thread at a time. abort() alone may be called from
// any thread; blocked reads then return and the film ends.
#include "platform/gfx/Image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

// Longest film accepted, in seconds.
inline constexpr double kMaxFilmSeconds = 12.0 * 3600.0;

struct FilmFrame {
    gfx::ImagePtr image;
    double time = 0;   // seconds from the start of the film
};

class FilmDecoder {
public:
    // Largest side of a picture handed out.
    static constexpr int kMaxOutputSide = 2048;
    // Packets read in a row without a picture before the film counts as ended.
    static constexpr int kMaxEmptyPackets = 4096;

    // Why opening failed, for the trace.
    enum class Refusal { None, Unreadable, NotAFilm, NoPicture, TooLarge, TooLong };

    // Opens a path or an address. `timeoutSeconds` bounds the opening in
    // real time. On failure `why` (when given) says what was wrong.
    static std::unique_ptr<FilmDecoder> open(const std::string& pathOrUrl, double timeoutSeconds = 10.0,
                                             Refusal* why = nullptr);
    // Opens a film held in memory (tests and fuzzing).
    static std::unique_ptr<FilmDecoder> openBytes(std::vector<std::uint8_t> bytes, Refusal* why = nullptr);
    static const char* describe(Refusal why);

    ~FilmDecoder();
    FilmDecoder(const FilmDecoder&) = delete;
    FilmDecoder& operator=(const FilmDecoder&) = delete;

    // Seconds; 0 when the container does not say.
    double duration() const { return duration_; }
    // The film's own picture size, and the size of the pictures handed out.
    gfx::PixelSize sourceSize() const { return sourceSize_; }
    gfx::PixelSize outputSize() const { return outputSize_; }
    double frameRate() const { return frameRate_; }
    bool hasSound() const { return hasSound_; }

    // The next picture; none at the end of the film or after an error (which
    // ends it).
    std::optional<FilmFrame> next();
    // Moves so that the next picture is the first at or after `seconds`.
    bool seek(double seconds);
    bool atEnd() const { return ended_; }

    void abort() { aborted_.store(true); }

private:
    struct Ffmpeg;
    FilmDecoder();
    static std::unique_ptr<FilmDecoder> finishOpen(std::unique_ptr<FilmDecoder> dec, Refusal* why);
    bool receivePicture(FilmFrame& out);
    bool convert(FilmFrame& out);

    std::unique_ptr<Ffmpeg> ff_;
    double duration_ = 0;
    double frameRate_ = 0;
    gfx::PixelSize sourceSize_;
    gfx::PixelSize outputSize_;
    bool hasSound_ = false;
    bool ended_ = false;
    double lastTime_ = -1;
    std::optional<double> seekTarget_;
    std::atomic<bool> aborted_{false};
};

} // namespace media
