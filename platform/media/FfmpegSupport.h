#pragma once
// What the FFmpeg readers of this module share (the sound decoder, the film
// decoder and the camera's device input): one quiet start of the library,
// a real-time clock for their deadlines, and the interrupt that ends a
// blocking FFmpeg call when its reader is aborted or its deadline passes.
#include <atomic>

namespace media::ffmpeg {

// The protocols a reader may open: local files, or a stream from an address.
inline constexpr char kLocalProtocols[] = "file";
inline constexpr char kOnlineProtocols[] = "http,https,tcp,tls";

// Consecutive packets a decoder may refuse before its stream counts as ended.
inline constexpr int kMaxBadPackets = 256;

// Seconds of the steady clock (real time, whatever the run loop's clock).
double realNow();

// Sets FFmpeg's own logging to fatal errors only, once per process.
void initialize();

// Interrupt state handed to FFmpeg's blocking calls (AVIOInterruptCB).
struct Interrupt {
    const std::atomic<bool>* aborted = nullptr;
    double deadline = 0;   // real time; 0 = none
    static int callback(void* opaque);
};

} // namespace media::ffmpeg
