/*
 * Opens a local file or web address through FFmpeg, picks an audio stream and turns it into mixer
 * frames on demand. An address passes locate() before openFormat() sees it; open() then settles
 * the duration, sets up the codec and decodes until the first output exists. From there data is
 * pulled: read() copies from pending_, and when that is empty decodeMore() moves packets from
 * demuxer to codec and convert() resamples each frame into pending_. ended_ stops the pulling, and
 * seek() clears the state of every stage, leaving seekTarget_ for convert() to trim to.
 */
#include "platform/media/AudioDecoder.h"

#include "platform/media/FfmpegSupport.h"

#include "platform/base/Url.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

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

// Demuxers allowed to open a sound. Playlists and concatenation (which open
// further files or addresses named inside the file) are not among them.
constexpr char kAudioDemuxers[] =
    "aac,ac3,aiff,amr,ape,asf,au,caf,dts,eac3,flac,loas,matroska,mov,mp3,mpc,mpc8,"
    "ogg,oma,tta,voc,w64,wav,wv,xwma";
constexpr int kMaxChannels = 64;
// Output row per side, one input column.
constexpr double kMonoToStereo[2] = {1.0, 1.0};
constexpr int kMaxSampleRate = 768000;


struct FormatCloser {
    void operator()(AVFormatContext* fmt) const { avformat_close_input(&fmt); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// Opens the container and finds its audio stream. `interrupt` must outlive
// the context.
FormatPtr openFormat(const AudioDecoder::Location& where, Interrupt* interrupt, int* streamIndex,
                     const AVCodec** codec) {
    ffmpeg::initialize();
    // The context is allocated by hand because the interrupt callback must be in place before
    // avformat_open_input, which may already block.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return nullptr;
    raw->interrupt_callback.callback = &Interrupt::callback;
    raw->interrupt_callback.opaque = interrupt;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", where.online ? ffmpeg::kOnlineProtocols : ffmpeg::kLocalProtocols, 0);
    av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    // rw_timeout is in microseconds, so one stalled network operation gives up after 15 s even
    // when no deadline is set.
    if (where.online) av_dict_set(&options, "rw_timeout", "15000000", 0);
    int rc = avformat_open_input(&raw, where.ffmpegUrl.c_str(), nullptr, &options);
    // Entries that the open call did not use stay in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (rc < 0) return nullptr;   // avformat_open_input frees the context on failure
    FormatPtr fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return nullptr;
    int index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, codec, 0);
    if (index < 0 || !*codec) return nullptr;
    const AVCodecParameters* par = fmt->streams[index]->codecpar;
    // A count or rate of 0 passes here, since a header may leave them unknown; convert() checks
    // the values of each decoded frame.
    if (par->ch_layout.nb_channels < 0 || par->ch_layout.nb_channels > kMaxChannels) return nullptr;
    if (par->sample_rate < 0 || par->sample_rate > kMaxSampleRate) return nullptr;
    *streamIndex = index;
    return fmt;
}

// Sum of the packet durations of one stream, reading the container to its
// end without decoding. None when a packet has no duration.
std::optional<double> scanPackets(AVFormatContext* fmt, int index) {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return std::nullopt;
    // Durations are in ticks of the stream's time base: at 1/44100, a packet of 1024 ticks adds
    // about 0.0232 s.
    const double unit = av_q2d(fmt->streams[index]->time_base);
    double total = 0;
    bool ok = true;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index) {
            if (pkt->duration <= 0) ok = false;
            else total += double(pkt->duration) * unit;
        }
        av_packet_unref(pkt);
        // Past the limit the exact sum no longer matters: the total is returned as it stands and
        // withinBounds() refuses it.
        if (!ok || total > kMaxAudioSeconds) break;
    }
    av_packet_free(&pkt);
    if (!ok || !(total > 0)) return std::nullopt;
    return total;
}

// The stated duration of the stream, unless the container only guessed it
// from the bit rate.
std::optional<double> statedDuration(AVFormatContext* fmt, int index) {
    if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
    const AVStream* st = fmt->streams[index];
    // The stream's own figure comes first, in its time base (441000 ticks at 1/44100 give 10 s);
    // the container's, in microseconds, is the fallback.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return double(st->duration) * av_q2d(st->time_base);
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        return double(fmt->duration) / AV_TIME_BASE;
    return std::nullopt;
}

// Takes the container's figure however it was obtained, even from the bit rate, so callers turn to
// it only after statedDuration() gave none.
std::optional<double> guessedDuration(AVFormatContext* fmt) {
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        return double(fmt->duration) / AV_TIME_BASE;
    return std::nullopt;
}

bool withinBounds(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= kMaxAudioSeconds; }

} // namespace

// Holds the FFmpeg state out of the header, which therefore needs no FFmpeg types. The interrupt
// is declared before fmt because fmt's callback points at it.
struct AudioDecoder::Ffmpeg {
    Interrupt interrupt;
    FormatPtr fmt;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeUnit = 0;          // seconds per stream tick
    // Timestamps need not begin at 0: seek() adds this offset and convert() subtracts it.
    int64_t startTime = 0;        // stream ticks
    // Input parameters the resampler was made for.
    int swrFormat = -1, swrRate = 0;
    AVChannelLayout swrLayout{};
    bool inputEnded = false;      // the demuxer reached its end; the decoder drains
    // Set once the resampler's tail has been taken, so a second flush does nothing.
    bool swrFlushed = false;
    // Counts refused packets in a row; an accepted one sets it back to 0.
    int badPackets = 0;

    // Each of these calls accepts a null pointer, so open() can return early with the decoder half
    // built.
    ~Ffmpeg() {
        swr_free(&swr);
        av_channel_layout_uninit(&swrLayout);
        avcodec_free_context(&codec);
        av_packet_free(&pkt);
        av_frame_free(&frame);
        fmt.reset();
    }
};

AudioDecoder::AudioDecoder() : ff_(std::make_unique<Ffmpeg>()) {}
// Defined here because unique_ptr needs the complete Ffmpeg type to delete it.
AudioDecoder::~AudioDecoder() = default;

int AudioDecoder::sourceSampleRate() const { return ff_->codec ? ff_->codec->sample_rate : 0; }
int AudioDecoder::sourceChannels() const { return ff_->codec ? ff_->codec->ch_layout.nb_channels : 0; }

std::optional<AudioDecoder::Location> AudioDecoder::locate(const std::string& pathOrUrl) {
    if (pathOrUrl.empty() || pathOrUrl.find('\0') != std::string::npos) return std::nullopt;
    // A plain path (no "scheme:" prefix, or an absolute path).
    bool hasScheme = false;
    if (pathOrUrl[0] != '/') {
        std::size_t colon = pathOrUrl.find(':');
        std::size_t slash = pathOrUrl.find('/');
        // A colon counts as a scheme mark only before the first slash: "music/a:b.mp3" is a path,
        // while "a:b.mp3" is taken to have the scheme "a" and is refused below.
        hasScheme = colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash);
    }
    if (!hasScheme) return Location{"file:" + pathOrUrl, false};
    auto url = base::Url::parse(pathOrUrl);
    if (!url) return std::nullopt;
    if (url->isFileUrl()) {
        std::string path = url->path();
        // The path taken from the address is checked again, as it is later passed on as a C
        // string, which a NUL would cut short.
        if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
        if (!url->host().empty() && url->host() != "localhost") return std::nullopt;
        return Location{"file:" + path, false};
    }
    if (url->scheme() == "http" || url->scheme() == "https") {
        if (url->host().empty()) return std::nullopt;
        return Location{pathOrUrl, true};
    }
    return std::nullopt;
}

std::optional<double> AudioDecoder::probeDuration(const std::string& pathOrUrl, double timeoutSeconds) {
    auto where = locate(pathOrUrl);
    if (!where) return std::nullopt;
    // Declared before fmt, so it is destroyed after the context that points at it.
    Interrupt interrupt;
    // A deadline of 0 means none, so a timeout that is zero, negative or NaN becomes 1 ms instead
    // of an endless wait.
    interrupt.deadline = realNow() + (timeoutSeconds > 0 ? timeoutSeconds : 0.001);
    int index = -1;
    const AVCodec* codec = nullptr;
    FormatPtr fmt = openFormat(*where, &interrupt, &index, &codec);
    if (!fmt) return std::nullopt;
    std::optional<double> seconds = statedDuration(fmt.get(), index);
    // Summing packets reads the whole source, which online would mean downloading it, so there the
    // container's estimate is used. The scan leaves the context at its end, which does no harm as
    // it is dropped here.
    if (!seconds) seconds = where->online ? guessedDuration(fmt.get()) : scanPackets(fmt.get(), index);
    if (!seconds || !withinBounds(*seconds)) return std::nullopt;
    return seconds;
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& pathOrUrl, double timeoutSeconds,
                                                 std::optional<double> knownDuration) {
    auto where = locate(pathOrUrl);
    if (!where) return nullptr;
    std::unique_ptr<AudioDecoder> dec(new AudioDecoder());
    Ffmpeg& ff = *dec->ff_;
    ff.interrupt.aborted = &dec->aborted_;
    ff.interrupt.deadline = realNow() + (timeoutSeconds > 0 ? timeoutSeconds : 0.001);
    const AVCodec* codec = nullptr;
    ff.fmt = openFormat(*where, &ff.interrupt, &ff.stream, &codec);
    if (!ff.fmt) return nullptr;
    AVStream* st = ff.fmt->streams[ff.stream];
    ff.timeUnit = av_q2d(st->time_base);
    ff.startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Other streams (cover pictures, video) are never read into packets.
    for (unsigned i = 0; i < ff.fmt->nb_streams; ++i)
        if (int(i) != ff.stream) ff.fmt->streams[i]->discard = AVDISCARD_ALL;

    // A known duration saves the scan but must still pass withinBounds() below.
    std::optional<double> seconds = knownDuration ? knownDuration : statedDuration(ff.fmt.get(), ff.stream);
    if (!seconds && !where->online) {
        // A second pass over the file: the container only estimated it.
        Interrupt scanInterrupt = ff.interrupt;
        int index = -1;
        const AVCodec* unused = nullptr;
        if (FormatPtr scan = openFormat(*where, &scanInterrupt, &index, &unused))
            seconds = scanPackets(scan.get(), index);
    }
    if (!seconds) seconds = guessedDuration(ff.fmt.get());
    if (!seconds || !withinBounds(*seconds)) return nullptr;
    dec->duration_ = *seconds;

    ff.codec = avcodec_alloc_context3(codec);
    ff.pkt = av_packet_alloc();
    ff.frame = av_frame_alloc();
    if (!ff.codec || !ff.pkt || !ff.frame) return nullptr;
    if (avcodec_parameters_to_context(ff.codec, st->codecpar) < 0) return nullptr;
    ff.codec->pkt_timebase = st->time_base;
    if (avcodec_open2(ff.codec, codec, nullptr) < 0) return nullptr;

    // A sound that cannot give one frame is not a sound.
    while (dec->pendingFrames() == 0 && !dec->ended_) dec->decodeMore();
    // What was decoded for this test stays in pending_, so the first read() starts with it.
    if (dec->pendingFrames() == 0) return nullptr;
    // Reads during playback have no deadline; abort() still ends them.
    ff.interrupt.deadline = 0;
    return dec;
}

// Resamples one decoded frame onto the end of pending_; a null frame draws out what the resampler
// still holds. False means the frame's format cannot be handled, and decodeMore() then ends the
// stream.
bool AudioDecoder::convert(const void* framePtr) {
    Ffmpeg& ff = *ff_;
    const AVFrame* frame = static_cast<const AVFrame*>(framePtr);
    if (frame) {
        AVChannelLayout layout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&layout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
        else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
            return false;
        if (layout.nb_channels > kMaxChannels || frame->sample_rate <= 0 || frame->sample_rate > kMaxSampleRate) {
            av_channel_layout_uninit(&layout);
            return false;
        }
        // The resampler is built for the first frame, after a seek, and whenever format, rate or
        // layout changes within the stream.
        if (!ff.swr || ff.swrFormat != frame->format || ff.swrRate != frame->sample_rate ||
            av_channel_layout_compare(&ff.swrLayout, &layout) != 0) {
            swr_free(&ff.swr);
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&ff.swr, &out, AV_SAMPLE_FMT_FLT, kOutputRate, &layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                // Mono goes to both sides at full level, not 3 dB down.
                (layout.nb_channels == 1 && swr_set_matrix(ff.swr, kMonoToStereo, 1) < 0) ||
                swr_init(ff.swr) < 0) {
                swr_free(&ff.swr);
                av_channel_layout_uninit(&layout);
                return false;
            }
            ff.swrFormat = frame->format;
            ff.swrRate = frame->sample_rate;
            av_channel_layout_uninit(&ff.swrLayout);
            // Plain assignment hands the layout's memory to swrLayout, so layout must not be
            // released on this path.
            ff.swrLayout = layout;
        } else {
            av_channel_layout_uninit(&layout);
        }
    } else if (!ff.swr || ff.swrFlushed) {
        return true;
    }

    int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound that includes samples held back earlier: 1024 samples at 22050 Hz need room
    // for at least 2048 frames.
    int room = swr_get_out_samples(ff.swr, inSamples);
    if (room < 0) return false;
    // Drop what was consumed before growing the buffer.
    if (pendingPos_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingPos_));
        pendingPos_ = 0;
    }
    std::size_t before = pending_.size();
    pending_.resize(before + std::size_t(room) * kOutputChannels);
    // The output is interleaved, so there is one plane. Its address is taken after the resize,
    // which may move the buffer.
    uint8_t* outPlane = reinterpret_cast<uint8_t*>(pending_.data() + before);
    int got = swr_convert(ff.swr, &outPlane, room,
                          frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
    if (got < 0) got = 0;
    // Cuts the buffer to what was really written: with 200 floats before, room for 2060 and 2048
    // got, it goes from 4320 to 4296.
    pending_.resize(before + std::size_t(got) * kOutputChannels);
    if (!frame) ff.swrFlushed = true;

    if (seekTarget_ && frame) {
        // Drop the output that lies before the position asked for.
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            // Without a timestamp the frame cannot be placed, so trimming is given up and sound
            // starts here.
            seekTarget_.reset();
        } else {
            double at = double(pts - ff.startTime) * ff.timeUnit;
            // For a target of 2.0 s and a frame at 1.99 s, 441 output frames are early and
            // dropped. At 1.9 s it would be 4410, more than a frame yielding 1024 has, so all of
            // it goes.
            double early = (*seekTarget_ - at) * kOutputRate;
            std::size_t drop = early <= 0 ? 0 : std::min<std::size_t>(std::size_t(early + 0.5), std::size_t(got));
            pending_.erase(pending_.begin() + std::ptrdiff_t(before),
                           pending_.begin() + std::ptrdiff_t(before + drop * kOutputChannels));
            // If everything was dropped the target stays set and the next frame is trimmed too.
            if (drop < std::size_t(got)) seekTarget_.reset();
        }
    }
    return true;
}

// Asks the codec for a frame first and feeds it a packet only when it wants more. True means one
// frame was handled, though it may have added no output; at the end the flush may still have added
// some. Callers must therefore look at pendingFrames().
bool AudioDecoder::decodeMore() {
    Ffmpeg& ff = *ff_;
    while (!ended_) {
        if (aborted_.load()) {
            ended_ = true;
            break;
        }
        int rc = avcodec_receive_frame(ff.codec, ff.frame);
        if (rc == 0) {
            bool ok = convert(ff.frame);
            av_frame_unref(ff.frame);
            if (!ok) ended_ = true;
            return true;
        }
        if (rc == AVERROR_EOF) {
            convert(nullptr);
            ended_ = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            // Any other decoder error ends the sound too, but the resampler's tail is still
            // delivered.
            convert(nullptr);
            ended_ = true;
            break;
        }
        if (ff.inputEnded) {
            // A decoder that answers "again" after the drain request is done.
            convert(nullptr);
            ended_ = true;
            break;
        }
        rc = av_read_frame(ff.fmt.get(), ff.pkt);
        if (rc < 0) {
            ff.inputEnded = true;
            // A null packet starts the drain; the loop then collects the frames the codec still
            // holds. A failed read is treated like the end of the file.
            avcodec_send_packet(ff.codec, nullptr);
            continue;
        }
        if (ff.pkt->stream_index != ff.stream) {
            av_packet_unref(ff.pkt);
            continue;
        }
        rc = avcodec_send_packet(ff.codec, ff.pkt);
        av_packet_unref(ff.pkt);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            // A damaged packet is skipped; a stream of them ends the sound.
            if (++ff.badPackets > kMaxBadPackets) {
                convert(nullptr);
                ended_ = true;
            }
        } else {
            ff.badPackets = 0;
        }
    }
    return false;
}

std::size_t AudioDecoder::read(float* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        std::size_t have = pendingFrames();
        if (have == 0) {
            if (ended_) break;
            decodeMore();
            continue;
        }
        // Takes the smaller of what is ready and what is still wanted; a remainder stays in
        // pending_, with pendingPos_ marking where the next read starts.
        std::size_t take = std::min(have, frames - done);
        std::memcpy(out + done * kOutputChannels, pending_.data() + pendingPos_,
                    take * kOutputChannels * sizeof(float));
        pendingPos_ += take * kOutputChannels;
        done += take;
        if (pendingPos_ == pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
    }
    return done;
}

bool AudioDecoder::seek(double seconds) {
    Ffmpeg& ff = *ff_;
    // Written as a negated test so that NaN also becomes 0.
    if (!(seconds > 0)) seconds = 0;
    if (seconds > duration_) seconds = duration_;
    // With 1/1000 s ticks and a start time of 25, 1.5 s becomes tick 1525.
    int64_t ts = ff.startTime + int64_t(seconds / ff.timeUnit);
    // Both attempts ask for a point at or before the target, since convert() can drop early output
    // but cannot restore skipped sound. If both fail, the buffered frames and flags are left as
    // they were.
    if (av_seek_frame(ff.fmt.get(), ff.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(ff.fmt.get(), ff.stream, INT64_MIN, ts, ts, 0) < 0)
        return false;
    // Flushing also takes the codec out of its drained state, so a stream that has played to its
    // end accepts packets again.
    avcodec_flush_buffers(ff.codec);
    // The resampler may hold samples from the old position; the next frame builds a new one.
    swr_free(&ff.swr);
    ff.swrFormat = -1;
    ff.inputEnded = false;
    ff.swrFlushed = false;
    ff.badPackets = 0;
    pending_.clear();
    pendingPos_ = 0;
    ended_ = false;
    seekTarget_ = seconds;
    return true;
}

} // namespace media
