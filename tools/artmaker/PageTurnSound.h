#pragma once
// The page-turn sound the page turners play: a short, soft swish of
// filtered noise. The noise comes from a fixed seed, so every build writes
// the same sound.
#include <cstdint>
#include <string>
#include <vector>

namespace artmaker {

class PageTurnSound {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr double kSeconds = 0.35;
    // Where the page turners look for it, under the resources root.
    static constexpr const char* kBundle = "bookLoomResources.bundle";
    static constexpr const char* kFileName = "flip.mp3";

    // Mono samples in [-1, 1], kSeconds long.
    static std::vector<float> samples();

    // The samples as an MPEG audio file at 64 kbit/s: Layer III when FFmpeg
    // has an MP3 encoder, else Layer II, which the same MPEG audio reader
    // opens. Empty, with `error` set, on failure.
    static std::vector<std::uint8_t> encode(const std::vector<float>& samples, std::string& error);
};

} // namespace artmaker
