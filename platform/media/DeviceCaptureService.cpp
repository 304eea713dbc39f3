/*
 * Runs a camera session on a thread of its own, reading pictures through FFmpeg and handing them
 * out as JPEG stills and preview images. Reader opens a source and yields converted pictures;
 * run() loops over it, serving the waiting stills first and then, at a limited rate, the preview.
 * Requests reach the loop through pending_ and previews reach the main loop through latest_, both
 * under mutex_. Stopping or changing camera sets quit_ and joins the thread before another may
 * start.
 */
#include "platform/media/DeviceCaptureService.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/Worker.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/media/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace media {

namespace {

using ffmpeg::realNow;

// Rows follow each other without padding, so a row is width * 4 bytes, the stride encode() passes
// on.
struct Picture {
    gfx::PixelSize size;
    std::vector<std::uint32_t> pixels;
};

// One opened source: demuxer, decoder and converter to our pixels. Every
// blocking FFmpeg call is cut short by the interrupt callback when the quit
// flag is set or nothing came for kReadTimeout seconds.
class Reader {
public:
    // `quit` may be null, as in grabStill(); then only the deadline cuts a blocking call short.
    // Otherwise the flag must outlive the Reader.
    explicit Reader(const std::atomic<bool>* quit) : quit_(quit) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        // These calls accept null, so a Reader whose open() gave up half way is released like a
        // complete one.
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        if (fmt_) avformat_close_input(&fmt_);
    }

    bool open(const DeviceCaptureService::Source& source) {
        static std::once_flag registered;
        // Device formats such as v4l2 and lavfi can be found by name only after this registration.
        std::call_once(registered, [] { avdevice_register_all(); });
        const AVInputFormat* format = av_find_input_format(source.format.c_str());
        if (!format) return false;
        fmt_ = avformat_alloc_context();
        if (!fmt_) return false;
        // The context is allocated by hand so that the callback is in place before
        // avformat_open_input, which can already block.
        fmt_->interrupt_callback.callback = &Reader::interrupt;
        fmt_->interrupt_callback.opaque = this;
        arm();
        if (avformat_open_input(&fmt_, source.url.c_str(), format, nullptr) < 0) {
            fmt_ = nullptr;   // freed by the failed open
            return false;
        }
        // Armed again so that probing the streams gets its own full time allowance, not what
        // opening left over.
        arm();
        if (avformat_find_stream_info(fmt_, nullptr) < 0) return false;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return false;
        const AVCodecParameters* par = fmt_->streams[stream_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) return false;
        decoder_ = avcodec_alloc_context3(codec);
        if (!decoder_ || avcodec_parameters_to_context(decoder_, par) < 0) return false;
        if (avcodec_open2(decoder_, codec, nullptr) < 0) return false;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return packet_ && frame_;
    }

    // The next picture of the source; none at its end, on an error, a
    // timeout, a quit or a picture beyond the image limits.
    std::optional<Picture> next() {
        while (!quitting()) {
            // The decoder is asked first and a packet is read only when it answers EAGAIN, meaning
            // it needs more input. One packet may thus give no picture or several.
            int rc = avcodec_receive_frame(decoder_, frame_);
            if (rc == 0) {
                auto picture = convert();
                av_frame_unref(frame_);
                return picture;
            }
            if (rc != AVERROR(EAGAIN)) return std::nullopt;
            arm();
            if (av_read_frame(fmt_, packet_) < 0) return std::nullopt;
            if (packet_->stream_index == stream_) rc = avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
            // For a packet of another stream rc still holds the EAGAIN from above, so the packet
            // is skipped and the loop goes on.
            if (rc < 0 && rc != AVERROR(EAGAIN)) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    static int interrupt(void* opaque) {
        auto* self = static_cast<Reader*>(opaque);
        // A non-zero answer makes FFmpeg abandon the call. The deadline counts from the last
        // arm(), so it limits a single step and not the whole session.
        return self->quitting() || realNow() > self->deadline_ ? 1 : 0;
    }
    bool quitting() const { return quit_ && quit_->load(); }
    void arm() { deadline_ = realNow() + DeviceCaptureService::kReadTimeout; }

    std::optional<Picture> convert() {
        const int w = frame_->width, h = frame_->height;
        if (w <= 0 || h <= 0 || !gfx::Image::sizeAllowed(w, h)) return std::nullopt;
        // The context is reused while size and pixel format stay the same and replaced when the
        // source changes either.
        sws_ = sws_getCachedContext(sws_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return std::nullopt;
        Picture picture;
        picture.size = {w, h};
        picture.pixels.resize(std::size_t(w) * std::size_t(h));
        // BGRA bytes in memory are the opaque ARGB32 words of our pictures.
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(picture.pixels.data()), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        // sws_scale returns the number of rows written; fewer than h would leave part of the
        // picture unfilled.
        if (sws_scale(sws_, frame_->data, frame_->linesize, 0, h, planes, strides) != h) return std::nullopt;
        // Forces full alpha whatever the converter wrote: 0x00123456 becomes 0xff123456.
        for (auto& word : picture.pixels) word |= 0xff000000u;
        return picture;
    }

    const std::atomic<bool>* quit_;
    double deadline_ = 0;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
};

CaptureService::Jpeg encode(const Picture& picture) {
    return gfx::ImageCodec::encodeJpeg(picture.size, picture.pixels.data(), picture.size.width * 4,
                                       DeviceCaptureService::kJpegQuality);
}

bool isCharacterDevice(const std::string& path) {
    // stat follows symbolic links, so a link to a device node counts; a missing path or an
    // ordinary file does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

} // namespace

DeviceCaptureService::DeviceCaptureService(std::optional<Source> back, std::optional<Source> front)
    : back_(std::move(back)), front_(std::move(front)) {
    // start() does nothing when current_ has no device, so a lone front camera has to be selected
    // here.
    if (!back_ && front_) current_ = CameraPosition::Front;
}

DeviceCaptureService::~DeviceCaptureService() = default;

base::Strong<DeviceCaptureService> DeviceCaptureService::create(std::optional<Source> back,
                                                                std::optional<Source> front) {
    return base::make<DeviceCaptureService>(std::move(back), std::move(front));
}

DeviceCaptureService::Source DeviceCaptureService::testSource(int width, int height) {
    // For 640 by 480 this gives "testsrc=size=640x480:rate=15", a generated picture needing no
    // camera.
    return {"lavfi", "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=15"};
}

base::Strong<DeviceCaptureService> DeviceCaptureService::fromEnvironment() {
    const char* chosen = std::getenv("BOOKLOOM_CAMERA");
    // getenv returns null for an unset variable, which a std::string must not be built from. Unset
    // and unrecognised values both go on to the device nodes below.
    const std::string mode = chosen ? chosen : "";
    if (mode == "test") return create(testSource(640, 480), std::nullopt);
    if (mode == "none") return create(std::nullopt, std::nullopt);
    std::optional<Source> back, front;
    if (isCharacterDevice("/dev/video0")) back = Source{"v4l2", "/dev/video0"};
    if (isCharacterDevice("/dev/video1")) front = Source{"v4l2", "/dev/video1"};
    return create(std::move(back), std::move(front));
}

std::optional<DeviceCaptureService::Still> DeviceCaptureService::grabStill(const Source& source) {
    // Opens the source, takes its first picture and closes it again, all on the caller's thread,
    // which may block up to the read timeout in a step.
    Reader reader(nullptr);
    if (!reader.open(source)) return std::nullopt;
    auto picture = reader.next();
    if (!picture) return std::nullopt;
    Still still{encode(*picture), picture->size};
    if (still.jpeg.empty()) return std::nullopt;
    return still;
}

const std::optional<DeviceCaptureService::Source>& DeviceCaptureService::source(CameraPosition position) const {
    return position == CameraPosition::Back ? back_ : front_;
}

bool DeviceCaptureService::hasCamera() const { return back_ || front_; }

bool DeviceCaptureService::hasDevice(CameraPosition position) const { return source(position).has_value(); }

bool DeviceCaptureService::selectDevice(CameraPosition position) {
    if (!hasDevice(position)) return false;
    // Choosing the current camera again leaves a running session undisturbed.
    if (position == current_) return true;
    current_ = position;
    if (running_) {
        // The old thread must be joined first: startThread() clears quit_, and assigning over a
        // joinable std::thread ends the program. Stills the old camera did not serve are answered
        // with none by its finish().
        stopThread();
        startThread();
    }
    return true;
}

void DeviceCaptureService::start() {
    if (running_ || !hasDevice(current_)) return;
    running_ = true;
    startThread();
    base::Weak<DeviceCaptureService> weak = weakSelf<DeviceCaptureService>();
    base::RunLoop::main().performAfter(0, weak, [weak] {
        auto self = weak.lock();
        // Checked again on the later turn, so a start() followed at once by stop() announces
        // nothing.
        if (self && self->running_)
            base::NotificationCenter::defaultCenter().post(base::CaptureDidStartRunning, base::Value::object(weak));
    });
}

void DeviceCaptureService::stop() {
    if (!running_) return;
    running_ = false;
    stopThread();
    failPending();
}

void DeviceCaptureService::captureStill(StillCompletion completion) {
    if (!completion) return;
    if (!running_) {
        // Even an immediate refusal goes through a worker, keeping the rule that completions stay
        // off the main thread.
        base::Worker::run([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // finish() sets ended_ and empties pending_ under this same lock. A request is therefore
        // either queued in time to be answered there or sees ended_ and is refused below; none is
        // left waiting.
        if (!ended_) {
            pending_.push_back(std::move(completion));
            return;
        }
    }
    base::Worker::run([completion = std::move(completion)] { completion(std::nullopt); });
}

void DeviceCaptureService::startThread() {
    // Both flags are reset before the thread exists; a leftover quit_ would end the new loop at
    // once, and a leftover ended_ would refuse its stills.
    quit_ = false;
    {
        std::lock_guard lock(mutex_);
        ended_ = false;
    }
    // The thread gets its own copy of the source and a plain `this`, so it must be joined before
    // the service goes away. The weak reference is for preview deliveries, which can outlast the
    // thread.
    thread_ = std::thread(&DeviceCaptureService::run, this, *source(current_), weakSelf<DeviceCaptureService>());
}

void DeviceCaptureService::stopThread() {
    quit_ = true;
    // Also waits for any still completion the capture thread is running, so a completion must not
    // wait for the thread that calls this.
    if (thread_.joinable()) thread_.join();
}

void DeviceCaptureService::failPending() {
    std::vector<StillCompletion> waiting;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock and handed over after it, so the lock is not held while the
        // workers are started.
        waiting.swap(pending_);
    }
    for (auto& completion : waiting)
        base::Worker::run([completion = std::move(completion)] { completion(std::nullopt); });
}

void DeviceCaptureService::run(Source source, base::Weak<DeviceCaptureService> weak) {
    Reader reader(&quit_);
    if (!reader.open(source)) {
        TRACE("camera: cannot open the %s source %s", source.format.c_str(), source.url.c_str());
        // Both ways out of run() pass through finish(); without it, stills queued while the source
        // was opening would wait on.
        finish();
        return;
    }
    // The generated source is not paced by a clock of its own.
    const bool paced = source.format != "lavfi";
    // Whole milliseconds, rounded down: a rate of 15 would give 66.
    const auto interval = std::chrono::milliseconds(1000 / kPreviewRate);
    auto nextPreview = std::chrono::steady_clock::now();
    while (!quit_) {
        auto picture = reader.next();
        if (!picture) {
            if (!quit_) TRACE("camera: the %s source stopped delivering pictures", source.format.c_str());
            break;
        }
        std::vector<StillCompletion> stills;
        {
            std::lock_guard lock(mutex_);
            // Every still waiting now shares this one picture. The completions run outside the
            // lock, so one may call captureStill() again and is served from a later picture.
            stills.swap(pending_);
        }
        if (!stills.empty()) {
            Jpeg jpeg = encode(*picture);
            std::optional<Jpeg> result;
            if (!jpeg.empty()) result = std::move(jpeg);
            for (auto& completion : stills) completion(result);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextPreview) {
            // Counted from now and not from the missed due time, so a delay is not followed by a
            // burst of previews. The pixels are moved away next, which is why the stills are
            // encoded before this.
            nextPreview = now + interval;
            auto image = gfx::Image::fromPixels(picture->size, std::move(picture->pixels));
            bool post = false;
            {
                std::lock_guard lock(mutex_);
                latest_ = image;
                // At most one delivery is queued at a time. While the main loop is busy, newer
                // pictures replace latest_ and no backlog builds up.
                post = !previewPosted_;
                previewPosted_ = true;
            }
            if (post)
                base::RunLoop::main().postFromAnyThread([weak] {
                    if (auto self = weak.lock()) self->deliverPreview();
                });
        }
        if (!paced) {
            // Without this wait the generated source would run as fast as it can be decoded.
            // Sleeping in ten slices lets quit_ take effect early: an interval of 66 ms gives
            // slices of 6 ms.
            for (int slice = 0; slice < 10 && !quit_; ++slice)
                std::this_thread::sleep_for(interval / 10);
        }
    }
    finish();
}

void DeviceCaptureService::finish() {
    // Stills asked for after the last picture get none, and so do those
    // asked for later, while the session still counts as running.
    std::vector<StillCompletion> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(pending_);
        ended_ = true;
    }
    // Already on the capture thread, so the completions are called directly and not through a
    // worker.
    for (auto& completion : left) completion(std::nullopt);
}

void DeviceCaptureService::deliverPreview() {
    gfx::ImagePtr image;
    {
        std::lock_guard lock(mutex_);
        // The picture is taken and the flag cleared under one lock, so a picture arriving just
        // afterwards posts a delivery of its own.
        image = std::move(latest_);
        previewPosted_ = false;
    }
    // A delivery queued before stop() still arrives, but its picture is dropped here.
    if (image && running_ && preview_) preview_(image);
}

void DeviceCaptureService::teardown() {
    running_ = false;
    // Joined before the rest is taken down, because the thread works on this object through a
    // plain pointer.
    stopThread();
    failPending();
    // Also lets go of whatever the handler had captured.
    preview_ = nullptr;
    base::RunLoop::main().cancel(this);
    CaptureService::teardown();
}

} // namespace media
