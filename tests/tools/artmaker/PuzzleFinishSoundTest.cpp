// The jigsaw puzzle's finish sound: the same samples every time, three notes
// struck one after another, no click at either end, and an MPEG audio file
// that decodes to the sound's length at the name the puzzle plays.
#include "platform/base/Files.h"
#include "platform/media/AudioDecoder.h"
#include "tests/support/TempDir.h"
#include "tools/artmaker/PageTurnSound.h"
#include "tools/artmaker/PuzzleFinishSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using artmaker::PuzzleFinishSound;

namespace {

// The strength of one frequency in samples [from, from + length) (Goertzel).
double strength(const std::vector<float>& samples, double seconds, double length, double frequency) {
    const auto from = std::size_t(seconds * PuzzleFinishSound::kSampleRate);
    const auto n = std::size_t(length * PuzzleFinishSound::kSampleRate);
    const double w = 2.0 * std::numbers::pi * frequency / PuzzleFinishSound::kSampleRate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < from + n && i < samples.size(); ++i) {
        const double s = samples[i] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / double(n);
}

} // namespace

TEST(PuzzleFinishSound, ThreeRisingNotesStruckOneAfterAnotherTheSameEveryTime) {
    const auto samples = PuzzleFinishSound::samples();
    ASSERT_EQ(samples.size(), std::size_t(PuzzleFinishSound::kSeconds * PuzzleFinishSound::kSampleRate));
    EXPECT_EQ(samples, PuzzleFinishSound::samples());
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.4f, 1e-4f);
    EXPECT_LT(std::fabs(samples.front()), 0.01f);
    EXPECT_LT(std::fabs(samples.back()), 0.01f);

    // Each note is silent before its onset and rings just after it.
    for (int n = 0; n < 3; ++n) {
        const double onset = PuzzleFinishSound::kStep * n;
        const double f = PuzzleFinishSound::kNotes[n];
        const double after = strength(samples, onset + 0.01, 0.04, f);
        EXPECT_GT(after, 0.02) << "note " << n;
        if (n > 0) {
            EXPECT_LT(strength(samples, onset - 0.05, 0.04, f), after / 4) << "note " << n;
        }
    }
}

TEST(PuzzleFinishSound, EncodesToAFileThatDecodesToTheSoundsLength) {
    std::string error;
    const auto bytes = artmaker::PageTurnSound::encode(PuzzleFinishSound::samples(), error);
    ASSERT_FALSE(bytes.empty()) << error;
    testsupport::TempDir dir;
    const std::string path = base::Files::join(dir.path(), PuzzleFinishSound::kFileName);
    ASSERT_TRUE(base::Files::writeAtomic(path, bytes));
    EXPECT_EQ(std::string(PuzzleFinishSound::kFileName), "puzzle-finish.mp3");

    auto decoder = media::AudioDecoder::open(path);
    ASSERT_TRUE(decoder);
    std::vector<float> frames(4096 * media::kOutputChannels);
    std::size_t total = 0;
    float peak = 0;
    for (int round = 0; round < 128; ++round) {   // bounded: about a second of sound
        const std::size_t n = decoder->read(frames.data(), 4096);
        for (std::size_t i = 0; i < n * media::kOutputChannels; ++i) peak = std::max(peak, std::fabs(frames[i]));
        total += n;
        if (n < 4096) break;
    }
    const double seconds = double(total) / media::kOutputRate;
    EXPECT_GE(seconds, PuzzleFinishSound::kSeconds - 0.01);
    EXPECT_LE(seconds, PuzzleFinishSound::kSeconds + 0.15);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.8f);
}
