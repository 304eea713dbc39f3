/*
 * Opens a film from a file, an address or memory and turns its video stream into scaled pictures
 * with times in seconds. Both ways of opening prepare a format context and meet in finishOpen(),
 * which checks limits, picks the stream and starts the codec. After that next() feeds packets to
 * the codec until a picture comes out, receivePicture() settles its time and convert() scales it.
 * seek() moves the demuxer and resets the codec, and next() then skips pictures before the target.
 * The end is sticky: once next() has given none, only a successful seek() lets it read again.
 */
#include "platform/media/FilmDecoder.h"

#include "platform/media/AudioDecoder.h"
#include "platform/media/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

namespace media {

namespace {

using ffmpeg::Interrupt;
using ffmpeg::kMaxBadPackets;
using ffmpeg::realNow;

// Containers a film may come in. Playlists, concatenation and image
// sequences (which open further files named inside the input) are not
// among them.
constexpr char kFilmDemuxers[] = "mov,matroska,avi,ogg,mpegts";
constexpr int kIoBufferSize = 32 * 1024;
// libswscale writes its rows in wide steps and may run past a row's last
// pixel; it is given rows of this alignment and room after the last one.
constexpr std::size_t kScaledAlign = 64;


// A film held in memory, read through a custom I/O context.
struct MemoryInput {
    std::vector<std::uint8_t> bytes;
    // Stays between 0 and bytes.size(), which keeps the subtraction in read() from wrapping.
    std::size_t pos = 0;

    static int read(void* opaque, std::uint8_t* buf, int size) {
        auto* self = static_cast<MemoryInput*>(opaque);
        if (size <= 0) return 0;
        std::size_t left = self->bytes.size() - self->pos;
        // The end has to be reported as AVERROR_EOF; FFmpeg does not take a count of 0 from a read
        // callback as the end.
        if (left == 0) return AVERROR_EOF;
        std::size_t n = std::min(left, std::size_t(size));
        std::memcpy(buf, self->bytes.data() + self->pos, n);
        self->pos += n;
        return int(n);
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryInput*>(opaque);
        const auto size = std::int64_t(self->bytes.size());
        // A question about the size, not a move: the position must stay where it is.
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t base = 0;
        // AVSEEK_FORCE is only a hint that may be combined with the origin, so it is masked out
        // first.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = std::int64_t(self->pos); break;
        case SEEK_END: base = size; break;
        default: return -1;
        }
        // Bounding the offset first keeps the sum below from overflowing. With 1000 bytes,
        // SEEK_END and -200 give 800; SEEK_SET and -1 pass this test but are refused by the next.
        // A target equal to the size is allowed and makes the next read report the end.
        if (offset > size || offset < -size) return -1;
        std::int64_t to = base + offset;
        if (to < 0 || to > size) return -1;
        self->pos = std::size_t(to);
        return to;
    }
};

} // namespace

// Owns the FFmpeg objects of one film. It lives on the heap and stays at one address, which
// matters because the format context keeps a pointer to the interrupt inside it.
struct FilmDecoder::Ffmpeg {
    Interrupt interrupt;
    std::unique_ptr<MemoryInput> memory;
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeUnit = 0;          // seconds per stream tick
    std::int64_t startTime = 0;   // stream ticks
    bool inputEnded = false;      // the demuxer reached its end; the decoder drains
    // Packets the codec refused in a row; an accepted one sets it back to 0.
    int badPackets = 0;
    // Packets of the film's stream read since the last decoded picture.
    int emptyPackets = 0;
    std::uint8_t* scaled = nullptr;  // the scaler's output rows
    std::size_t scaledBytes = 0;

    // Also runs after a half-finished open, so members may still be null. The format context is
    // closed before its I/O context, which it may still use. The buffer is freed through io
    // because FFmpeg may have replaced the one first given to it. The memory input goes last, as
    // members are destroyed after this body.
    ~Ffmpeg() {
        av_freep(&scaled);
        sws_freeContext(sws);
        avcodec_free_context(&codec);
        av_packet_free(&pkt);
        av_frame_free(&frame);
        avformat_close_input(&fmt);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

FilmDecoder::FilmDecoder() : ff_(std::make_unique<Ffmpeg>()) {}

FilmDecoder::~FilmDecoder() = default;

const char* FilmDecoder::describe(Refusal why) {
    switch (why) {
    case Refusal::None: return "opened";
    case Refusal::Unreadable: return "cannot be read";
    case Refusal::NotAFilm: return "is not a film this player reads";
    case Refusal::NoPicture: return "has no picture that can be decoded";
    case Refusal::TooLarge: return "declares a picture larger than 16384 pixels a side or 64 megapixels";
    case Refusal::TooLong: return "lasts longer than 12 hours";
    }
    return "cannot be opened";
}

std::unique_ptr<FilmDecoder> FilmDecoder::open(const std::string& pathOrUrl, double timeoutSeconds, Refusal* why) {
    // Set in advance, so the early returns below need not report a reason themselves.
    if (why) *why = Refusal::Unreadable;
    auto where = AudioDecoder::locate(pathOrUrl);
    if (!where) return nullptr;
    if (!where->online) {
        // "file:" + path: only a regular file opens.
        struct stat st {};
        // Drops the five characters of "file:", so "file:/a/b.mov" is checked as "/a/b.mov".
        const std::string path = where->ffmpegUrl.substr(5);
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    }
    ffmpeg::initialize();
    std::unique_ptr<FilmDecoder> dec(new FilmDecoder());
    Ffmpeg& ff = *dec->ff_;
    // Points into the decoder object, which stays in place while its unique_ptr is moved through
    // finishOpen().
    ff.interrupt.aborted = &dec->aborted_;
    // The deadline covers the whole opening, including the search for stream details, until
    // finishOpen() clears it. A timeout of zero or less becomes one millisecond.
    ff.interrupt.deadline = realNow() + (timeoutSeconds > 0 ? timeoutSeconds : 0.001);
    ff.fmt = avformat_alloc_context();
    if (!ff.fmt) return nullptr;
    // Installed before the open call, since connecting and reading the header may already block.
    ff.fmt->interrupt_callback.callback = &Interrupt::callback;
    ff.fmt->interrupt_callback.opaque = &ff.interrupt;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", where->online ? ffmpeg::kOnlineProtocols : ffmpeg::kLocalProtocols, 0);
    av_dict_set(&options, "format_whitelist", kFilmDemuxers, 0);
    // In microseconds: one network read or write may wait 15 seconds. This still applies during
    // playback, when the deadline is off.
    if (where->online) av_dict_set(&options, "rw_timeout", "15000000", 0);
    int rc = avformat_open_input(&ff.fmt, where->ffmpegUrl.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        ff.fmt = nullptr;
        if (why) *why = Refusal::NotAFilm;
        return nullptr;
    }
    return finishOpen(std::move(dec), why);
}

// Takes over the bytes and serves them through MemoryInput. No deadline is set here; only an abort
// interrupts the reading.
std::unique_ptr<FilmDecoder> FilmDecoder::openBytes(std::vector<std::uint8_t> bytes, Refusal* why) {
    if (why) *why = Refusal::Unreadable;
    if (bytes.empty()) return nullptr;
    ffmpeg::initialize();
    std::unique_ptr<FilmDecoder> dec(new FilmDecoder());
    Ffmpeg& ff = *dec->ff_;
    ff.interrupt.aborted = &dec->aborted_;
    ff.memory = std::make_unique<MemoryInput>();
    ff.memory->bytes = std::move(bytes);
    // Must come from av_malloc, because FFmpeg may free or replace the buffer. It is ours until
    // avio_alloc_context succeeds; from then on ~Ffmpeg frees it through io.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    ff.io = avio_alloc_context(buffer, kIoBufferSize, 0, ff.memory.get(), &MemoryInput::read, nullptr,
                               &MemoryInput::seek);
    if (!ff.io) {
        av_free(buffer);
        return nullptr;
    }
    ff.fmt = avformat_alloc_context();
    if (!ff.fmt) return nullptr;
    ff.fmt->pb = ff.io;
    // Tells avformat_close_input to leave pb alone, so that ~Ffmpeg is the only one to free it.
    ff.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    ff.fmt->interrupt_callback.callback = &Interrupt::callback;
    ff.fmt->interrupt_callback.opaque = &ff.interrupt;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kFilmDemuxers, 0);
    int rc = avformat_open_input(&ff.fmt, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        ff.fmt = nullptr;
        if (why) *why = Refusal::NotAFilm;
        return nullptr;
    }
    return finishOpen(std::move(dec), why);
}

// Takes ownership of the decoder: a refusal destroys it together with everything opened so far. It
// comes back only when each check has passed and the codec is running.
std::unique_ptr<FilmDecoder> FilmDecoder::finishOpen(std::unique_ptr<FilmDecoder> dec, Refusal* why) {
    Ffmpeg& ff = *dec->ff_;
    auto refuse = [why](Refusal r) -> std::unique_ptr<FilmDecoder> {
        if (why) *why = r;
        return nullptr;
    };
    // The sizes the container declares are checked before anything is
    // decoded, and the decoding that finding the streams' details does is
    // held to the same bound.
    for (unsigned i = 0; i < ff.fmt->nb_streams; ++i) {
        const AVCodecParameters* declared = ff.fmt->streams[i]->codecpar;
        if (declared->codec_type == AVMEDIA_TYPE_VIDEO && !gfx::Image::sizeAllowed(declared->width, declared->height))
            return refuse(Refusal::TooLarge);
    }
    // FFmpeg expects one dictionary per stream present at the call. They are freed by walking this
    // vector, because the search may add streams to the context.
    std::vector<AVDictionary*> probeOptions(ff.fmt->nb_streams, nullptr);
    for (AVDictionary*& d : probeOptions) av_dict_set_int(&d, "max_pixels", gfx::Image::kMaxPixels, 0);
    const int found = avformat_find_stream_info(ff.fmt, probeOptions.empty() ? nullptr : probeOptions.data());
    for (AVDictionary*& d : probeOptions) av_dict_free(&d);
    if (found < 0) return refuse(Refusal::NotAFilm);
    const AVCodec* codec = nullptr;
    // Finds the decoder along with the stream, and fails when no video stream has one.
    int index = av_find_best_stream(ff.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return refuse(Refusal::NoPicture);
    AVStream* st = ff.fmt->streams[index];
    // A cover picture is not a film.
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) return refuse(Refusal::NoPicture);
    const AVCodecParameters* par = st->codecpar;
    if (par->width <= 0 || par->height <= 0) return refuse(Refusal::NoPicture);
    // Checked again because the search for stream details may have filled in or changed the size.
    if (!gfx::Image::sizeAllowed(par->width, par->height)) return refuse(Refusal::TooLarge);
    ff.stream = index;
    // With a time base of 1/90000, 90000 ticks are one second. The unit is a divisor in seek(), so
    // zero must not get through.
    ff.timeUnit = av_q2d(st->time_base);
    if (!(ff.timeUnit > 0) || !std::isfinite(ff.timeUnit)) return refuse(Refusal::NotAFilm);
    ff.startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    for (unsigned i = 0; i < ff.fmt->nb_streams; ++i) {
        if (ff.fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) dec->hasSound_ = true;
        // The demuxer then drops the other streams' packets, sound included; hasSound_ only notes
        // that there is some.
        if (int(i) != index) ff.fmt->streams[i]->discard = AVDISCARD_ALL;
    }

    // The stream's own duration wins, then the container's in microseconds; 0 means that neither
    // is known. For example, 900000 ticks of 1/90000 are 10 seconds.
    double seconds = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) seconds = double(st->duration) * ff.timeUnit;
    else if (ff.fmt->duration != AV_NOPTS_VALUE && ff.fmt->duration > 0)
        seconds = double(ff.fmt->duration) / AV_TIME_BASE;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    if (seconds > kMaxFilmSeconds) return refuse(Refusal::TooLong);
    dec->duration_ = seconds;
    AVRational rate = av_guess_frame_rate(ff.fmt, st, nullptr);
    double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // Must be above zero: 1 / frameRate_ serves as the length of a picture when times are missing
    // and when a seek target is compared.
    dec->frameRate_ = std::isfinite(fps) && fps > 0 && fps <= 1000 ? fps : 25.0;

    dec->sourceSize_ = {par->width, par->height};
    // Shrinks to the longest side allowed and never enlarges: a film twice as wide as that limit
    // is halved both ways. The lower bound of 1 keeps a very flat or narrow picture from rounding
    // to nothing.
    const double fit = std::min(1.0, double(kMaxOutputSide) / double(std::max(par->width, par->height)));
    dec->outputSize_ = {std::max(1, int(std::lround(par->width * fit))),
                        std::max(1, int(std::lround(par->height * fit)))};

    ff.codec = avcodec_alloc_context3(codec);
    ff.pkt = av_packet_alloc();
    ff.frame = av_frame_alloc();
    if (!ff.codec || !ff.pkt || !ff.frame) return refuse(Refusal::NoPicture);
    if (avcodec_parameters_to_context(ff.codec, par) < 0) return refuse(Refusal::NoPicture);
    ff.codec->pkt_timebase = st->time_base;
    // The decoder refuses frames beyond the picture bound itself, also
    // when a later frame changes size.
    ff.codec->max_pixels = gfx::Image::kMaxPixels;
    ff.codec->thread_count = 2;
    if (avcodec_open2(ff.codec, codec, nullptr) < 0) return refuse(Refusal::NoPicture);
    // Reads during playback have no deadline; abort() still ends them.
    ff.interrupt.deadline = 0;
    if (why) *why = Refusal::None;
    return dec;
}

// Asks the codec for a picture first and reads a packet only when it wants more input, since one
// packet may yield several pictures or none.
std::optional<FilmFrame> FilmDecoder::next() {
    if (ended_) return std::nullopt;
    Ffmpeg& ff = *ff_;
    while (!aborted_.load()) {
        FilmFrame out;
        int rc = avcodec_receive_frame(ff.codec, ff.frame);
        if (rc == 0) {
            ff.emptyPackets = 0;
            if (!receivePicture(out)) {
                av_frame_unref(ff.frame);
                break;
            }
            av_frame_unref(ff.frame);
            if (!out.image) continue;   // before a seek target
            return out;
        }
        if (rc != AVERROR(EAGAIN)) break;   // the decoder is drained, or failed
        if (ff.inputEnded) break;
        rc = av_read_frame(ff.fmt, ff.pkt);
        // A read error counts as the end, too. The null packet puts the codec into draining, so
        // pictures it still holds back come out before the film ends.
        if (rc < 0) {
            ff.inputEnded = true;
            avcodec_send_packet(ff.codec, nullptr);
            continue;
        }
        if (ff.pkt->stream_index != ff.stream) {
            av_packet_unref(ff.pkt);
            continue;
        }
        // Ends a stream whose packets keep coming without a picture, which would otherwise hold
        // the caller in this loop.
        if (++ff.emptyPackets > kMaxEmptyPackets) {
            av_packet_unref(ff.pkt);
            break;
        }
        rc = avcodec_send_packet(ff.codec, ff.pkt);
        av_packet_unref(ff.pkt);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            // Single damaged packets are skipped; the 257th refusal in a row ends the film.
            if (++ff.badPackets > kMaxBadPackets) break;
        } else {
            ff.badPackets = 0;
        }
    }
    // An abort ends up here as well, not only the end of the film.
    ended_ = true;
    return std::nullopt;
}

// False ends the film. True without an image means that the picture lies before the seek target
// and next() should go on.
bool FilmDecoder::receivePicture(FilmFrame& out) {
    Ffmpeg& ff = *ff_;
    const AVFrame* f = ff.frame;
    if (f->width <= 0 || f->height <= 0 || !gfx::Image::sizeAllowed(f->width, f->height)) return false;
    // Times count from the stream's start: with start 9000 and a unit of 1/90000, timestamp 99000
    // is 1 second. Without a timestamp the picture follows the last one by one frame length; a
    // negative lastTime_ means there is no last one.
    double t;
    if (f->best_effort_timestamp != AV_NOPTS_VALUE)
        t = double(f->best_effort_timestamp - ff.startTime) * ff.timeUnit;
    else
        t = lastTime_ < 0 ? 0 : lastTime_ + 1.0 / frameRate_;
    if (!std::isfinite(t) || t < 0) t = lastTime_ < 0 ? 0 : lastTime_;
    t = std::min(t, kMaxFilmSeconds);
    lastTime_ = t;
    out.time = t;
    // Half a frame of tolerance accepts a picture just short of the target. At 25 frames a second
    // and target 2.0, a picture at 1.96 counts as 1.98 and is skipped, while one at 1.99 counts as
    // 2.01 and is shown.
    if (seekTarget_) {
        // Pictures before the target are decoded (the stream needs them)
        // but not handed out.
        if (t + 0.5 / frameRate_ < *seekTarget_) return true;
        seekTarget_.reset();
    }
    return convert(out);
}

bool FilmDecoder::convert(FilmFrame& out) {
    Ffmpeg& ff = *ff_;
    const AVFrame* f = ff.frame;
    const int w = outputSize_.width, h = outputSize_.height;
    // Reuses the scaler while the parameters stay the same and replaces it when a frame changes
    // size or format. The old pointer is no longer valid after the call, hence the assignment.
    ff.sws = sws_getCachedContext(ff.sws, f->width, f->height, AVPixelFormat(f->format), w, h, AV_PIX_FMT_RGB32,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!ff.sws) return false;
    // The scaler writes into rows of an aligned stride with room after the
    // last, never straight into the packed picture: it may write past the
    // end of a row whose width is not a multiple of its step.
    const std::size_t stride = (std::size_t(w) * 4 + kScaledAlign - 1) / kScaledAlign * kScaledAlign;
    // A width of 100 needs 400 bytes a row, rounded up to 448; 50 rows and the spare room then
    // take 22464 bytes.
    const std::size_t bytes = stride * std::size_t(h) + kScaledAlign;
    if (ff.scaledBytes < bytes) {
        av_freep(&ff.scaled);
        // Cleared before allocating, so a failure does not leave a size that claims a buffer.
        ff.scaledBytes = 0;
        ff.scaled = static_cast<std::uint8_t*>(av_malloc(bytes));
        if (!ff.scaled) return false;
        ff.scaledBytes = bytes;
    }
    std::uint8_t* dst[4] = {ff.scaled, nullptr, nullptr, nullptr};
    int dstStride[4] = {int(stride), 0, 0, 0};
    if (sws_scale(ff.sws, f->data, f->linesize, 0, f->height, dst, dstStride) <= 0) return false;
    // Native-endian ARGB, as the scaler wrote it: the pictures' own layout.
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(w), ff.scaled + std::size_t(y) * stride,
                    std::size_t(w) * 4);
    out.image = gfx::Image::fromPixels(outputSize_, std::move(pixels));
    return out.image != nullptr;
}

bool FilmDecoder::seek(double seconds) {
    Ffmpeg& ff = *ff_;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // The reverse of the time calculation in receivePicture(): 2.5 seconds with start 9000 and a
    // unit of 1/90000 is tick 234000. The backward flag lands at or before it, usually on a key
    // frame.
    const auto ts = ff.startTime + std::int64_t(seconds / ff.timeUnit);
    if (av_seek_frame(ff.fmt, ff.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // Some streams only seek by bytes; the start is always byte 0.
        if (seconds > 0 || avformat_seek_file(ff.fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0) return false;
    }
    // Discards pictures from the old position and takes the codec out of draining; without this it
    // would refuse packets after the end was reached.
    avcodec_flush_buffers(ff.codec);
    ff.inputEnded = false;
    ff.badPackets = 0;
    ff.emptyPackets = 0;
    ended_ = false;
    lastTime_ = -1;
    // The start needs no target, as the first decoded picture is the one wanted.
    if (seconds > 0) seekTarget_ = seconds;
    else seekTarget_.reset();
    return true;
}

} // namespace media
