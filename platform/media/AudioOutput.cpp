#include "platform/media/AudioOutput.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace media {

namespace {

std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Frames the feeder decodes at a time.
constexpr std::size_t kFillChunk = 1024;

// The ALSA library prints every failed step of opening a device straight to
// standard error (a dozen lines when a machine has no sound card); SDL loads
// it by its soname, so its error printer is replaced in the same instance.
extern "C" void audioOutputQuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietSoundLibraries() {
    static const bool quieted = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        // Kept open for the life of the process: the handler stays set.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set && set(&audioOutputQuietAlsaError) == 0;
    }();
    (void)quieted;
}

} // namespace

// ---- Voice ----

Voice::Voice(std::unique_ptr<PcmSource> src)
    : source(std::move(src)), ring(kVoiceBufferFrames * kOutputChannels, 0.0f), generation(nextGeneration()) {}

double Voice::currentTime() {
    std::lock_guard<std::mutex> l(lock);
    return double(position) / kOutputRate;
}

bool Voice::seek(double seconds) {
    std::lock_guard<std::mutex> s(sourceLock);
    if (!source || !source->seek(seconds)) return false;
    std::lock_guard<std::mutex> l(lock);
    head = 0;
    count = 0;
    written = 0;
    consumed = 0;
    passStarts.clear();
    passFrames = 0;
    position = std::llround(std::max(0.0, seconds) * kOutputRate);
    inputEnded = false;
    drainReported = false;
    generation = nextGeneration();
    return true;
}

void Voice::fill() {
    std::lock_guard<std::mutex> s(sourceLock);
    if (!source) return;
    float chunk[kFillChunk * kOutputChannels];
    while (true) {
        std::size_t want;
        {
            std::lock_guard<std::mutex> l(lock);
            if (inputEnded || count >= kVoiceBufferFrames) return;
            want = std::min(kVoiceBufferFrames - count, kFillChunk);
        }
        std::size_t got = source->read(chunk, want);
        bool passEnded = got < want;
        bool again = false;
        {
            std::lock_guard<std::mutex> l(lock);
            for (std::size_t i = 0; i < got; ++i) {
                std::size_t slot = ((head + count + i) % kVoiceBufferFrames) * kOutputChannels;
                ring[slot] = chunk[i * kOutputChannels];
                ring[slot + 1] = chunk[i * kOutputChannels + 1];
            }
            count += got;
            written += got;
            passFrames += got;
            if (passEnded) {
                // A pass that gave nothing ends the input, even for ever.
                again = (loops < 0 || passesQueued < loops) && passFrames > 0;
                if (!again) inputEnded = true;
            }
        }
        if (!passEnded) continue;
        if (!again) return;
        // The next pass follows right after this one, from the beginning.
        bool rewound = source->seek(0);
        std::lock_guard<std::mutex> l(lock);
        if (!rewound) {
            inputEnded = true;
            return;
        }
        ++passesQueued;
        passStarts.push_back(written);
        passFrames = 0;
    }
}

void Voice::mixInto(float* out, std::size_t frames) {
    std::function<void(std::uint64_t)> drained;
    std::uint64_t gen = 0;
    {
        std::lock_guard<std::mutex> l(lock);
        if (!playing) return;
        std::size_t n = std::min(frames, count);
        const float v = volume;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t slot = ((head + i) % kVoiceBufferFrames) * kOutputChannels;
            out[i * kOutputChannels] += ring[slot] * v;
            out[i * kOutputChannels + 1] += ring[slot + 1] * v;
        }
        head = (head + n) % kVoiceBufferFrames;
        count -= n;
        std::uint64_t after = consumed + n;
        bool wrapped = false;
        std::uint64_t passStart = 0;
        while (!passStarts.empty() && passStarts.front() <= after) {
            passStart = passStarts.front();
            passStarts.pop_front();
            wrapped = true;
        }
        position = wrapped ? std::int64_t(after - passStart) : position + std::int64_t(n);
        consumed = after;
        if (inputEnded && count == 0 && !drainReported) {
            drainReported = true;
            playing = false;
            drained = onDrained;
            gen = generation;
        }
    }
    if (drained) drained(gen);
}

// ---- AudioOutput ----

AudioOutput& AudioOutput::shared() {
    // Built once and never destroyed: the device callback and the feeder may
    // still run while other statics go away at exit. The run loop is made
    // first, since drained voices post to it.
    static AudioOutput* output = [] {
        base::RunLoop::main();
        auto* out = new AudioOutput();
        base::onTestReset("media.AudioOutput", [] { AudioOutput::shared().reset(); });
        return out;
    }();
    return *output;
}

AudioOutput::AudioOutput() = default;
AudioOutput::~AudioOutput() { closeDevice(); }

AudioOutput::Sink AudioOutput::sink() {
    std::lock_guard<std::mutex> l(stateLock_);
    if (!chosen_) {
        chosen_ = true;
        sink_ = (!base::RunLoop::main().usesVirtualClock() && openDevice()) ? Sink::Device : Sink::Silent;
    }
    return sink_;
}

void AudioOutput::useManualSink() {
    reset();
    std::lock_guard<std::mutex> l(stateLock_);
    chosen_ = true;
    sink_ = Sink::Manual;
}

void AudioOutput::reset() {
    {
        std::lock_guard<std::mutex> l(stateLock_);
        closeDevice();
        chosen_ = false;
        sink_ = Sink::Silent;
    }
    std::lock_guard<std::mutex> l(voicesLock_);
    voices_.clear();
}

void AudioOutput::setNoDeviceHandler(NoDeviceHandler handler) {
    std::lock_guard<std::mutex> l(stateLock_);
    noDevice_ = std::move(handler);
}

bool AudioOutput::openDevice() {
    quietSoundLibraries();
    const auto noDevice = [this](const std::string& why) {
        if (noDeviceTold_ || !noDevice_) return;
        noDeviceTold_ = true;
        noDevice_(why);
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        noDevice(std::string("no sound driver: ") + SDL_GetError());
        return false;
    }
    // The dummy and disk drivers play nothing in real time that anyone
    // hears; the silent sink keeps exact time instead.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &AudioOutput::deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        noDevice(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> l(feederLock_);
        feederStop_ = false;
    }
    feeder_ = std::thread([this] { feederLoop(); });
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::closeDevice() {
    if (device_ != 0) {
        // Returns once the callback has finished.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (feeder_.joinable()) {
        {
            std::lock_guard<std::mutex> l(feederLock_);
            feederStop_ = true;
        }
        feederWake_.notify_all();
        feeder_.join();
    }
}

void AudioOutput::feederLoop() {
    while (true) {
        {
            std::unique_lock<std::mutex> l(feederLock_);
            // The device buffer lasts 23 ms and each voice holds 500 ms, so
            // polling every 10 ms keeps every voice well ahead. With no
            // voice the feeder sleeps until one joins.
            auto woken = [this] { return feederStop_ || feederNeeded_; };
            if (voiceCount() == 0) feederWake_.wait(l, woken);
            else feederWake_.wait_for(l, std::chrono::milliseconds(10), woken);
            if (feederStop_) return;
            feederNeeded_ = false;
        }
        for (const auto& voice : snapshot()) voice->fill();
    }
}

void AudioOutput::wakeFeeder() {
    {
        std::lock_guard<std::mutex> l(feederLock_);
        feederNeeded_ = true;
    }
    feederWake_.notify_all();
}

std::vector<std::shared_ptr<Voice>> AudioOutput::snapshot() const {
    std::lock_guard<std::mutex> l(voicesLock_);
    return voices_;
}

void AudioOutput::add(const std::shared_ptr<Voice>& voice) {
    if (!voice) return;
    {
        std::lock_guard<std::mutex> l(voicesLock_);
        if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
    }
    wakeFeeder();
}

void AudioOutput::remove(const Voice* voice) {
    std::lock_guard<std::mutex> l(voicesLock_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; }),
                  voices_.end());
}

std::size_t AudioOutput::voiceCount() const {
    std::lock_guard<std::mutex> l(voicesLock_);
    return voices_.size();
}

void AudioOutput::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    // A copy, so a voice that reports its drain can be removed meanwhile.
    for (const auto& voice : snapshot()) voice->mixInto(out, frames);
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i) {
        float s = out[i];
        out[i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
}

void AudioOutput::render(float* out, std::size_t frames) {
    {
        std::lock_guard<std::mutex> l(stateLock_);
        if (!chosen_ || sink_ != Sink::Manual) return;
    }
    std::size_t done = 0;
    while (done < frames) {
        std::size_t n = std::min(frames - done, kVoiceBufferFrames / 2);
        for (const auto& voice : snapshot()) voice->fill();
        mix(out + done * kOutputChannels, n);
        done += n;
    }
}

void AudioOutput::deviceCallback(void* self, std::uint8_t* stream, int bytes) {
    std::size_t frames = std::size_t(bytes) / (sizeof(float) * kOutputChannels);
    static_cast<AudioOutput*>(self)->mix(reinterpret_cast<float*>(stream), frames);
}

} // namespace media
