/*
 * Synthesises the page-turn swish and packs it into an MPEG audio file held in memory. samples()
 * computes the mono floats without FFmpeg; encode() takes such floats, cuts them into encoder
 * frames, and passes each resulting packet to a muxer that writes to a growing memory buffer. The
 * order inside encode() is fixed: open the encoder, describe the stream from it, write the header,
 * send frames, flush, write the trailer, then take the buffer. FFmpeg objects are held by
 * unique_ptr with the deleters below, so an early return on failure releases what was made so far.
 */
#include "tools/artmaker/PageTurnSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace artmaker {

namespace {

// The FFmpeg free functions take the address of the pointer and null it. Here that is the
// deleter's own copy, which does no harm because unique_ptr drops its pointer anyway.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// Closes the in-memory output (if still open) and frees the muxer.
struct MuxerFree {
    // avformat_free_context does not close pb, so the dynamic buffer has to be closed and its
    // memory freed first. encode() nulls pb once it has taken the bytes itself, which keeps the
    // buffer from being closed twice.
    void operator()(AVFormatContext* m) const {
        if (m->pb) {
            std::uint8_t* buffer = nullptr;
            avio_close_dyn_buf(m->pb, &buffer);
            av_free(buffer);
            m->pb = nullptr;
        }
        avformat_free_context(m);
    }
};

std::string ffmpegError(const char* what, int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return std::string(what) + ": " + text;
}

// The first of the formats we can fill that the encoder takes.
AVSampleFormat pickFormat(const AVCodec* codec) {
    // Order of preference: the outer loop below runs over this list, so an encoder offering both
    // S16 and FLTP gets FLTP whatever order it lists them in. A format added here also needs a
    // matching case in fill().
    const AVSampleFormat wanted[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P,
                                     AV_SAMPLE_FMT_S16};
    const AVSampleFormat* formats = nullptr;
    int count = 0;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    // Newer FFmpeg hands out the list through a query (the field is going).
    const void* config = nullptr;
    if (avcodec_get_supported_config(nullptr, codec, AV_CODEC_CONFIG_SAMPLE_FORMAT, 0, &config, &count) < 0)
        return AV_SAMPLE_FMT_NONE;
    formats = static_cast<const AVSampleFormat*>(config);
#else
    formats = codec->sample_fmts;
    while (formats && formats[count] != AV_SAMPLE_FMT_NONE) ++count;
#endif
    // An encoder that gives no list counts as unusable, which makes encode() go on from MP3 to
    // MP2, or give up after MP2.
    if (!formats) return AV_SAMPLE_FMT_NONE;
    for (AVSampleFormat w : wanted)
        for (int i = 0; i < count; ++i)
            if (formats[i] == w) return w;
    return AV_SAMPLE_FMT_NONE;
}

// Copies `count` samples into the frame's one channel, zero after them.
void fill(AVFrame* frame, const float* from, int count) {
    // With one channel, planar and packed layouts are the same in memory, so data[0] is enough for
    // both forms of a format. The frame's buffer must already be allocated.
    const int total = frame->nb_samples;
    switch (AVSampleFormat(frame->format)) {
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_FLT: {
        auto* to = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; i < total; ++i) to[i] = i < count ? from[i] : 0.0f;
        break;
    }
    // Reached for the two 16-bit formats. The clamp comes before the conversion so that a sample
    // beyond ±1 cannot overflow the integer; for example 0.4 becomes 13107 and 1.0 becomes 32767.
    default: {
        auto* to = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int i = 0; i < total; ++i) {
            float v = i < count ? std::clamp(from[i], -1.0f, 1.0f) : 0.0f;
            to[i] = std::int16_t(std::lround(v * 32767.0f));
        }
        break;
    }
    }
}

} // namespace

std::vector<float> PageTurnSound::samples() {
    const int count = int(kSeconds * kSampleRate);
    std::vector<float> out(std::size_t(count), 0.0f);
    // State of a xorshift generator. It must not be zero, since the shifts and XORs would then
    // give zero for ever and the noise would be a constant -1.
    std::uint32_t seed = 0x2545F491u;
    auto noise = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Dividing by 2^31 and subtracting 1 maps the 32-bit state to the range -1 to 1.
        return float(seed) / 2147483648.0f - 1.0f;
    };
    // White noise through a low-pass whose corner slides from bright to dull
    // (the sheet sweeping past), minus a slow low-pass that takes out the
    // rumble; shaped by a quick rise and a long fall.
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    float low = 0, rumble = 0, peak = 0;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const float corner = 5500.0f * (1.0f - t) + 1200.0f * t;
        // One-pole filter coefficient for the corner frequency. It falls from about 0.54 at 5500
        // Hz to about 0.16 at 1200 Hz, so the output follows the noise ever more slowly and loses
        // its treble.
        const float a = 1.0f - std::exp(-twoPi * corner / float(kSampleRate));
        const float b = 1.0f - std::exp(-twoPi * 250.0f / float(kSampleRate));
        low += a * (noise() - low);
        rumble += b * (low - rumble);
        // The rise takes the first 8% of the sound, 28 ms, and is squared below for a soft start;
        // the fall reaches almost zero at the last sample, so the end does not click.
        const float rise = std::min(t / 0.08f, 1.0f);
        const float fall = (1.0f - t) * (1.0f - t);
        const float v = (low - rumble) * rise * rise * fall;
        out[std::size_t(i)] = v;
        peak = std::max(peak, std::fabs(v));
    }
    // Scales the loudest sample to 0.4 in magnitude; the test avoids dividing by zero when all
    // samples are silent.
    if (peak > 0)
        for (float& v : out) v *= 0.4f / peak;
    return out;
}

std::vector<std::uint8_t> PageTurnSound::encode(const std::vector<float>& samples, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    // The muxer name has to change together with the codec, as each of these writers is meant for
    // its own layer.
    const char* muxerName = "mp3";
    if (!codec || pickFormat(codec) == AV_SAMPLE_FMT_NONE) {
        codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        muxerName = "mp2";
    }
    if (!codec || pickFormat(codec) == AV_SAMPLE_FMT_NONE) {
        error = "FFmpeg has no MPEG audio encoder";
        return {};
    }

    std::unique_ptr<AVCodecContext, CodecFree> enc(avcodec_alloc_context3(codec));
    if (!enc) {
        error = "out of memory";
        return {};
    }
    enc->sample_rate = kSampleRate;
    enc->sample_fmt = pickFormat(codec);
    enc->bit_rate = 64000;
    // One tick per sample, so a frame's pts is simply the index of its first sample.
    enc->time_base = {1, kSampleRate};
    // Together with the muxer's flag below, asks FFmpeg to leave out data that varies, such as its
    // version strings, so that the output stays reproducible.
    enc->flags |= AV_CODEC_FLAG_BITEXACT;
    av_channel_layout_default(&enc->ch_layout, 1);
    if (int rc = avcodec_open2(enc.get(), codec, nullptr); rc < 0) {
        error = ffmpegError("cannot open the encoder", rc);
        return {};
    }

    AVFormatContext* rawMuxer = nullptr;
    if (int rc = avformat_alloc_output_context2(&rawMuxer, nullptr, muxerName, nullptr); rc < 0 || !rawMuxer) {
        error = ffmpegError("cannot make the MPEG audio writer", rc);
        return {};
    }
    std::unique_ptr<AVFormatContext, MuxerFree> muxer(rawMuxer);
    muxer->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0) {
        error = "cannot add the audio stream";
        return {};
    }
    // Only a wish: writing the header may change the stream's time base, which is why drain
    // rescales each packet's times.
    stream->time_base = enc->time_base;
    if (int rc = avio_open_dyn_buf(&muxer->pb); rc < 0) {
        error = ffmpegError("cannot open the memory buffer", rc);
        return {};
    }
    if (int rc = avformat_write_header(muxer.get(), nullptr); rc < 0) {
        error = ffmpegError("cannot write the header", rc);
        return {};
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return {};
    }
    // Hands every packet the encoder has ready to the writer.
    auto drain = [&]() -> bool {
        for (;;) {
            int rc = avcodec_receive_packet(enc.get(), packet.get());
            // Neither code is a failure: EAGAIN means the encoder wants another frame first, EOF
            // that it has been flushed and is empty.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                error = ffmpegError("encoding failed", rc);
                return false;
            }
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same packet can be
            // reused in the next round.
            rc = av_interleaved_write_frame(muxer.get(), packet.get());
            if (rc < 0) {
                error = ffmpegError("writing failed", rc);
                return false;
            }
        }
    };

    // 1152 samples is the frame length of MPEG-1 Layer II and III, used if the encoder states
    // none. At that size the swish takes 14 frames, the last of them partly silence.
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1152;
    const int total = int(samples.size());
    for (int at = 0; at < total; at += frameSize) {
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        if (!frame) {
            error = "out of memory";
            return {};
        }
        // Every frame has the encoder's frame size; the last is padded with
        // silence.
        frame->nb_samples = frameSize;
        frame->format = enc->sample_fmt;
        frame->sample_rate = kSampleRate;
        frame->pts = at;
        // av_frame_get_buffer works out the size from the sample count, format and channel layout,
        // so all three must be set before it.
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0) {
            error = "out of memory";
            return {};
        }
        fill(frame.get(), samples.data() + at, std::min(frameSize, total - at));
        if (int rc = avcodec_send_frame(enc.get(), frame.get()); rc < 0) {
            error = ffmpegError("encoding failed", rc);
            return {};
        }
        // Emptying the encoder after each frame keeps it ready to accept the next one.
        if (!drain()) return {};
    }
    // A null frame starts the flush, which brings out packets the encoder still holds back. drain
    // sets its own message; a failed send does not, hence the general text.
    if (avcodec_send_frame(enc.get(), nullptr) < 0 || !drain()) {
        if (error.empty()) error = "encoding failed at the end";
        return {};
    }
    if (int rc = av_write_trailer(muxer.get()); rc < 0) {
        error = ffmpegError("cannot finish the file", rc);
        return {};
    }

    std::uint8_t* buffer = nullptr;
    // Closing hands over the written bytes, which the caller must release with av_free once they
    // are copied.
    const int size = avio_close_dyn_buf(muxer->pb, &buffer);
    muxer->pb = nullptr;
    std::vector<std::uint8_t> bytes;
    if (buffer && size > 0) bytes.assign(buffer, buffer + size);
    av_free(buffer);
    if (bytes.empty()) error = "the encoder wrote nothing";
    return bytes;
}

} // namespace artmaker
