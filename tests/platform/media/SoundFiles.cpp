/*
 * Makes test sounds in two ways. sineWav builds a whole WAV in memory, a 44-byte header and then
 * 16-bit samples, which writeSineWav hands to writeFile. encodeSine generates the sine frame by
 * frame and passes it through an FFmpeg encoder and muxer straight to disk. Both kinds of file
 * land in the folder that scratchDir creates on demand, and encodeSine reports failure with an
 * empty path.
 */
#include "SoundFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace media::testing {

namespace {

// Low byte first, the order RIFF numbers use, and bits above the sixteenth are dropped: 0x1234
// becomes 34 12.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Byte by byte: gcc 12 takes a range insert into the empty vector for an
// overflow.
void putTag(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

} // namespace

std::string scratchDir() {
    const char* home = std::getenv("BOOKLOOM_HOME");
    std::filesystem::path dir = std::filesystem::path(home ? home : "/tmp") / "media-sounds";
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = scratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<unsigned char> sineWav(double seconds, int rate, double frequency, double amplitude, int channels) {
    // Rounded rather than cut, so a product a hair under a whole number doesn't lose its last
    // frame.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    const std::uint32_t dataBytes = frames * 2u * std::uint32_t(channels);
    std::vector<unsigned char> out;
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 4 bytes for WAVE, 24 for the format
    // chunk and 8 for the data chunk's header make 36. One second of mono at 8000 Hz has 16000
    // data bytes, so 16036 goes here.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);   // PCM
    put16(out, unsigned(channels));
    put32(out, std::uint32_t(rate));
    put32(out, std::uint32_t(rate) * 2u * std::uint32_t(channels));
    put16(out, unsigned(2 * channels));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        double s = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        // An amplitude within -1 to 1 keeps the value inside 16 bits; 0.5 peaks at 16384.
        auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
        // Each channel repeats the same sample. The unsigned cast keeps the two's complement bits,
        // so -1 is written as ff ff.
        for (int c = 0; c < channels; ++c) put16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

std::string writeSineWav(const std::string& name, double seconds, int rate, double frequency, double amplitude) {
    return writeFile(name, sineWav(seconds, rate, frequency, amplitude));
}

std::string encodeSine(const std::string& name, const char* muxer, const char* encoder, double seconds, int rate,
                       double frequency) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec) return {};
    std::string path = scratchDir() + "/" + name;
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, muxer, path.c_str()) < 0 || !oc) return {};
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    // From here a failure only clears ok: later stages are skipped, but control still reaches the
    // frees at the end.
    bool ok = c && st && frame && pkt;
    // Both encoders used here take planar float.
    bool planarFloat = false;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        planarFloat = planarFloat || *f == AV_SAMPLE_FMT_FLTP;
    ok = ok && planarFloat;
    if (ok) {
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = rate;
        av_channel_layout_default(&c->ch_layout, 1);
        c->bit_rate = 64000;
        c->time_base = AVRational{1, rate};
        // Must be set before the codec is opened: such containers keep the codec's setup data in
        // their header, and the encoder only then puts it where the parameter copy below picks it
        // up.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
    }
    if (ok) {
        // Only a wish: writing the header may replace the stream's time base, which is why drain
        // rescales each packet.
        st->time_base = c->time_base;
        ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    }
    // One frame in may give no packet or several, so this reads until the encoder has none ready.
    // The interleaved write takes over the packet's data and leaves pkt blank for the next round.
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    if (ok) {
        const int total = int(std::lround(seconds * rate));
        const int perFrame = c->frame_size > 0 ? c->frame_size : 1024;
        for (int done = 0; ok && done < total; done += perFrame) {
            av_frame_unref(frame);
            // One second at 44100 Hz in frames of 1024 takes 44 frames; the last starts at 44032
            // and has 68 real samples, then 956 zeros if the encoder insists on full frames.
            frame->nb_samples = std::min(perFrame, total - done);
            if (c->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                frame->nb_samples = perFrame;   // the last frame is padded with silence
            frame->format = c->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok) break;
            auto* samples = reinterpret_cast<float*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                int n = done + i;
                samples[i] = n < total ? float(0.5 * std::sin(2.0 * M_PI * frequency * n / rate)) : 0.0f;
            }
            // The time base is 1/rate, so timestamps simply count samples.
            frame->pts = done;
            ok = avcodec_send_frame(c, frame) >= 0;
            drain();
        }
        // A null frame tells the encoder that input has ended, releasing packets it still holds
        // back. They must be written before the trailer.
        avcodec_send_frame(c, nullptr);
        drain();
        av_write_trailer(oc);
    }
    // Freeing the format context doesn't close the file, so that comes first.
    if (oc->pb) avio_closep(&oc->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(oc);
    return ok ? path : std::string{};
}

} // namespace media::testing
