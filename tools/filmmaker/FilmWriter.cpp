/*
 * Encodes a generated test film, MPEG-4 pictures with an optional AAC tone, into one container
 * file. writeFilm() sets up a Writer, then paints and encodes picture after picture, adding sound
 * up to the same moment. Writer::drain() carries finished packets from an encoder to the muxer.
 * The order is fixed: streams and encoders, output file, header, packets, a flush of each encoder,
 * trailer.
 */
#include "tools/filmmaker/FilmWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace filmmaker {

namespace {

// Owns the FFmpeg objects of one film, so an early return in writeFilm() releases them. The
// streams belong to fmt and go with it, which is why the destructor does not free them itself.
struct Writer {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    bool headerWritten = false;

    ~Writer() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    // Writes out the packets the encoder has ready. EAGAIN means it wants another frame and EOF
    // that a flush is complete, so both count as success.
    bool drain(AVCodecContext* codec, AVStream* stream) {
        while (true) {
            int rc = avcodec_receive_packet(codec, pkt);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // Each picture lasts one frame, so the last one is inside the
            // film's stated length too.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && pkt->duration <= 0) pkt->duration = 1;
            // The encoder counts in its own time base, while the muxer may pick another for the
            // stream when the header is written. At 25 fps and a stream base of 1/12800, picture 3
            // moves from 3 to 1536.
            av_packet_rescale_ts(pkt, codec->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            rc = av_interleaved_write_frame(fmt, pkt);
            av_packet_unref(pkt);
            if (rc < 0) return false;
        }
    }
};

// A test picture: colour bars across the top, a background whose hue turns
// with time, and a white square crossing the picture once per second.
void paint(AVFrame* f, int index, int fps) {
    const int w = f->width, h = f->height;
    const double t = double(index) / fps;
    static const std::uint8_t bars[7][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                            {106, 202, 222}, {81, 90, 240},  {41, 240, 110}};
    const int barsBottom = h / 3;
    const int side = std::max(2, h / 5);
    // The square's left edge runs from 0 towards w - side and starts over each second. With w =
    // 320, h = 240 and 25 fps, side is 48, so picture 12 has t = 0.48 and boxX = int(0.48 * 272) =
    // 130.
    const int boxX = int(std::fmod(t, 1.0) * (w - side));
    const int boxY = barsBottom + (h - barsBottom - side) / 2;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            std::uint8_t luma;
            if (y < barsBottom) luma = bars[std::min(6, x * 7 / w)][0];
            else if (x >= boxX && x < boxX + side && y >= boxY && y < boxY + side) luma = 235;
            else luma = std::uint8_t(60 + 40 * std::sin(t * 2.0 + x * 0.02));
            row[x] = luma;
        }
    }
    // 4:2:0 chroma has one sample per 2 x 2 block of pixels, so each sample is chosen by testing
    // its block's top left pixel against the same bars and square.
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* u = f->data[1] + y * f->linesize[1];
        std::uint8_t* v = f->data[2] + y * f->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            const int py = y * 2, px = x * 2;
            if (py < barsBottom) {
                const int bar = std::min(6, px * 7 / w);
                u[x] = bars[bar][1];
                v[x] = bars[bar][2];
            } else if (px >= boxX && px < boxX + side && py >= boxY && py < boxY + side) {
                u[x] = 128;
                v[x] = 128;
            } else {
                u[x] = std::uint8_t(128 + 60 * std::cos(t * 1.5));
                v[x] = std::uint8_t(128 + 60 * std::sin(t * 1.5));
            }
        }
    }
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

bool writeFilm(const std::string& path, const FilmSpec& spec, std::string* error) {
    // Both sides must be even because the chroma planes are exactly half size. Writing the length
    // test as !(seconds > 0) also refuses NaN.
    if (spec.width < 16 || spec.height < 16 || spec.width % 2 || spec.height % 2 || spec.fps <= 0 ||
        !(spec.seconds > 0))
        return fail(error, "bad film size, rate or length");
    Writer w;
    if (avformat_alloc_output_context2(&w.fmt, nullptr, nullptr, path.c_str()) < 0 || !w.fmt)
        return fail(error, "no container for " + path);

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!vcodec) return fail(error, "no MPEG-4 encoder");
    w.videoStream = avformat_new_stream(w.fmt, nullptr);
    w.video = avcodec_alloc_context3(vcodec);
    w.frame = av_frame_alloc();
    w.pkt = av_packet_alloc();
    if (!w.videoStream || !w.video || !w.frame || !w.pkt) return fail(error, "out of memory");
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->gop_size = spec.fps;
    w.video->bit_rate = 400000;
    // Containers with this flag want the codec headers in the file header. The encoder must know
    // before it is opened, and its parameters are copied afterwards so that they include those
    // headers.
    if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, vcodec, nullptr) < 0) return fail(error, "cannot open the MPEG-4 encoder");
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    if (spec.sound) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!acodec) return fail(error, "no AAC encoder");
        w.audioStream = avformat_new_stream(w.fmt, nullptr);
        w.audio = avcodec_alloc_context3(acodec);
        if (!w.audioStream || !w.audio) return fail(error, "out of memory");
        w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        w.audio->sample_rate = 44100;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&w.audio->ch_layout, &mono);
        w.audio->bit_rate = 64000;
        w.audio->time_base = AVRational{1, 44100};
        if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(w.audio, acodec, nullptr) < 0) return fail(error, "cannot open the AAC encoder");
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }

    if (!(w.fmt->oformat->flags & AVFMT_NOFILE) && avio_open(&w.fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail(error, "cannot write " + path);
    if (avformat_write_header(w.fmt, nullptr) < 0) return fail(error, "cannot write the container header");

    const int frames = int(std::lround(spec.seconds * spec.fps));
    const std::int64_t samples = std::llround(spec.seconds * 44100);
    std::int64_t samplesDone = 0;
    AVFrame* sound = nullptr;
    if (w.audio) {
        sound = av_frame_alloc();
        if (!sound) return fail(error, "out of memory");
    }
    bool ok = true;
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the previous picture, so each round takes a new buffer. Unref
        // also resets the format and size, which must be set again before the buffer is requested.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = spec.width;
        w.frame->height = spec.height;
        if (av_frame_get_buffer(w.frame, 0) < 0) ok = false;
        if (!ok) break;
        paint(w.frame, i, spec.fps);
        w.frame->pts = i;
        ok = avcodec_send_frame(w.video, w.frame) >= 0 && w.drain(w.video, w.videoStream);
        // The sound keeps up with the pictures written so far.
        const std::int64_t soundUntil = std::min<std::int64_t>(samples, std::llround(double(i + 1) / spec.fps * 44100));
        // At 25 fps each picture covers 1764 samples. With 1024-sample frames, two frames follow
        // the first picture (2048 samples) and two more the second (4096, past 3528), which keeps
        // the two streams close together in time.
        while (ok && w.audio && samplesDone < soundUntil) {
            const int n = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
            av_frame_unref(sound);
            sound->format = AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = 44100;
            av_channel_layout_copy(&sound->ch_layout, &w.audio->ch_layout);
            sound->nb_samples = n;
            // Leave by break, not return: sound is not held by Writer and is freed after the loop.
            if (av_frame_get_buffer(sound, 0) < 0) {
                ok = false;
                break;
            }
            auto* out = reinterpret_cast<float*>(sound->data[0]);
            for (int s = 0; s < n; ++s) {
                const double at = double(samplesDone + s) / 44100;
                // Frames are sent full, with silence after the end. Two seconds are 88200 samples,
                // so the 87th frame of 1024 holds 136 samples of tone and 888 zeros.
                out[s] = samplesDone + s < samples ? float(0.3 * std::sin(2 * M_PI * spec.toneHz * at)) : 0.0f;
            }
            sound->pts = samplesDone;
            samplesDone += n;
            ok = avcodec_send_frame(w.audio, sound) >= 0 && w.drain(w.audio, w.audioStream);
        }
    }
    av_frame_free(&sound);
    // A null frame tells the encoder that no input follows; drain() then collects the packets it
    // was holding back, which must be written before the trailer.
    if (ok) ok = avcodec_send_frame(w.video, nullptr) >= 0 && w.drain(w.video, w.videoStream);
    if (ok && w.audio) ok = avcodec_send_frame(w.audio, nullptr) >= 0 && w.drain(w.audio, w.audioStream);
    if (!ok) return fail(error, "encoding failed");
    if (av_write_trailer(w.fmt) < 0) return fail(error, "cannot finish the container");
    return true;
}

} // namespace filmmaker
