// The mixer path (what the SDL device plays), driven by hand through the
// manual sink: decoded frames, volume, mixing and clipping, position, loops,
// pause, seek and the end posted back to the main loop.
#include "platform/media/AudioOutput.h"

#include "platform/base/RunLoop.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioPlayer.h"

#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mixer_test {

namespace {

using media::AudioOutput;
using media::AudioPlayer;
using media::kOutputRate;

base::RunLoop& loop() { return base::RunLoop::main(); }

std::vector<float> decodeAll(const std::string& path) {
    auto decoder = media::AudioDecoder::open(path);
    std::vector<float> pcm;
    if (!decoder) return pcm;
    std::vector<float> chunk(4096 * 2);
    while (std::size_t n = decoder->read(chunk.data(), 4096))
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * 2));
    return pcm;
}

std::vector<float> render(double seconds) {
    std::vector<float> out(std::size_t(std::lround(seconds * kOutputRate)) * 2, 7.0f);
    AudioOutput::shared().render(out.data(), out.size() / 2);
    return out;
}

float peak(const std::vector<float>& pcm) {
    float m = 0;
    for (float s : pcm) m = std::max(m, std::fabs(s));
    return m;
}

struct Ends : media::AudioPlayerDelegate {
    int count = 0;
    void didFinishPlaying(AudioPlayer&, bool) override { ++count; }
};

struct MixerTest : ::testing::Test {
    std::string path = media::testing::writeSineWav("mix.wav", 0.5, 8000, 440.0, 0.5);
    std::vector<float> reference = decodeAll(path);
    std::shared_ptr<Ends> ends = std::make_shared<Ends>();
    void SetUp() override { AudioOutput::shared().useManualSink(); }
    base::Strong<AudioPlayer> player() {
        auto p = AudioPlayer::create(path);
        if (p) p->delegate = ends;
        return p;
    }
};

TEST_F(MixerTest, VoicesAddWithTheirVolumeAndClip) {
    ASSERT_GT(reference.size(), 20000u);
    auto a = player();
    auto b = player();
    ASSERT_TRUE(a && b);
    b->setVolume(0.5f);
    a->play();
    b->play();
    EXPECT_EQ(AudioOutput::shared().voiceCount(), 2u);
    auto out = render(0.1);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], 1.5f * reference[i], 1e-5f) << i;
    EXPECT_NEAR(a->currentTime(), 0.1, 1.0 / kOutputRate);

    // Two more at full volume peak at 1.75 x 0.5: the sum is clipped to 1.
    auto c = player();
    c->setCurrentTime(a->currentTime());
    c->play();
    b->setVolume(1.0f);
    out = render(0.1);
    EXPECT_FLOAT_EQ(peak(out), 1.0f);

    // Nothing playing gives silence.
    a->pause();
    b->stop();
    c->stop();
    EXPECT_EQ(AudioOutput::shared().voiceCount(), 1u);   // a paused voice stays
    EXPECT_EQ(peak(render(0.05)), 0.0f);
}

TEST_F(MixerTest, EndComesAfterTheLastFrameIsPlayed) {
    auto p = player();
    ASSERT_TRUE(p);
    p->setNumberOfLoops(1);
    p->play();
    auto first = render(0.75);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_NEAR(p->currentTime(), 0.75 - double(reference.size() / 2) / kOutputRate, 2.0 / kOutputRate);
    // The second pass follows the first without a gap.
    const std::size_t passFrames = reference.size() / 2;
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_NEAR(first[(passFrames + i) * 2], reference[i * 2], 1e-6f);
    loop().runUntilIdle();
    EXPECT_EQ(ends->count, 0);

    auto rest = render(0.5);
    EXPECT_EQ(ends->count, 0);   // delivered on the main loop, not inside render()
    loop().runUntilIdle();
    EXPECT_EQ(ends->count, 1);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->currentTime(), 0.0);
    EXPECT_EQ(AudioOutput::shared().voiceCount(), 0u);
    // After the end the output is silent.
    const std::size_t playedInRest = 2 * passFrames - std::size_t(0.75 * kOutputRate);
    EXPECT_EQ(peak(std::vector<float>(rest.begin() + std::ptrdiff_t(playedInRest * 2), rest.end())), 0.0f);
}

TEST_F(MixerTest, PauseAndSeekMoveThePlayedPosition) {
    auto p = player();
    ASSERT_TRUE(p);
    p->play();
    render(0.1);
    p->pause();
    EXPECT_EQ(peak(render(0.2)), 0.0f);
    EXPECT_NEAR(p->currentTime(), 0.1, 1.0 / kOutputRate);
    p->play();
    auto resumed = render(0.01);
    const std::size_t at = std::size_t(0.1 * kOutputRate);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_NEAR(resumed[i * 2], reference[(at + i) * 2], 1e-6f);

    p->setCurrentTime(0.25);
    EXPECT_NEAR(p->currentTime(), 0.25, 1e-9);
    auto moved = render(0.01);
    const std::size_t from = std::size_t(0.25 * kOutputRate);
    // Exactly on the asked frame once the resampler's filter has warmed up
    // (its first 16 source samples after a seek are a ramp).
    for (std::size_t i = 200; i < 400; ++i) ASSERT_NEAR(moved[i * 2], reference[(from + i) * 2], 1e-4f) << i;

    // A stale end from before a stop never reaches the delegate.
    p->stop();
    EXPECT_NEAR(p->currentTime(), 0.26, 2.0 / kOutputRate);
    loop().runUntilIdle();
    EXPECT_EQ(ends->count, 0);
}

TEST_F(MixerTest, ReleasedPlayersLeaveTheMixer) {
    auto p = player();
    ASSERT_TRUE(p);
    p->play();
    render(0.05);
    p.reset();
    EXPECT_EQ(AudioOutput::shared().voiceCount(), 0u);
    EXPECT_EQ(peak(render(0.05)), 0.0f);
    loop().runUntilIdle();
    EXPECT_EQ(ends->count, 0);
}

} // namespace

} // namespace mixer_test
