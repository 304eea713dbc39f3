/*
 * Gives FFmpeg readers their clock, quiet logging and a way out of blocking calls.
 */
#include "platform/media/FfmpegSupport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <mutex>

namespace media::ffmpeg {

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void initialize() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// FFmpeg polls this while it blocks; a nonzero result makes the call give up. The deadline is
// compared with realNow(), so it must be set from that clock.
int Interrupt::callback(void* opaque) {
    auto* self = static_cast<const Interrupt*>(opaque);
    if (self->aborted && self->aborted->load()) return 1;
    return (self->deadline > 0 && realNow() > self->deadline) ? 1 : 0;
}

} // namespace media::ffmpeg
