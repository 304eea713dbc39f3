// The file player on the silent sink (virtual clock): durations, ends,
// loops, pause, stop and refusals; and the decoder behind it.
#include "platform/media/AudioPlayer.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioOutput.h"

#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace audio_player_test {

using media::AudioPlayer;
using media::testing::writeSineWav;

// The whole file drives one shared main loop. Several tests compare against absolute times such as
// 0.5 or 3.04, so they rely on its clock reading zero when they start.
base::RunLoop& loop() { return base::RunLoop::main(); }

// Notes what a delegate sees at the moment of the callback: the values are read from inside
// didFinishPlaying, not after runFor returns. The three vectors grow together, so one index
// describes one end in all of them.
struct FinishLog : media::AudioPlayerDelegate {
    std::vector<double> times;   // virtual times of didFinishPlaying
    std::vector<double> positions;
    std::vector<bool> playing;
    void didFinishPlaying(AudioPlayer& player, bool successfully) override {
        // Ends reported here must be successful ones; a false flag fails the test that is running.
        EXPECT_TRUE(successfully);
        times.push_back(loop().now());
        positions.push_back(player.currentTime());
        playing.push_back(player.isPlaying());
    }
};

// The fixture holds its own reference to the log, so the log lives through the whole test however
// the player keeps its delegate.
struct AudioPlayerTest : ::testing::Test {
    std::shared_ptr<FinishLog> log = std::make_shared<FinishLog>();
    // Writes the file and opens a new player on each call, and gives null if opening fails, which
    // is why callers assert before use. Players made in one test share the same log, so its counts
    // add up over all of them.
    base::Strong<AudioPlayer> halfSecond() {
        auto player = AudioPlayer::create(writeSineWav("half.wav", 0.5));
        if (player) player->delegate = log;
        return player;
    }
};

// The exact times expected in the other tests depend on this: the loop's clock, not a sound
// device, has to decide when playback ends.
TEST_F(AudioPlayerTest, SilentSinkOnTheVirtualClock) {
    EXPECT_EQ(media::AudioOutput::shared().sink(), media::AudioOutput::Sink::Silent);
}

TEST_F(AudioPlayerTest, GeneratedWavEndsExactlyAtItsDuration) {
    auto player = halfSecond();
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 0.5);
    EXPECT_EQ(player->currentTime(), 0.0);
    EXPECT_TRUE(player->prepareToPlay());
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->play());   // a no-op while playing
    loop().runFor(0.3);
    EXPECT_NEAR(player->currentTime(), 0.3, 1e-9);
    // The clock is now at 0.49, just short of the end. The next 0.05 carries it to 0.54, yet the
    // logged time must be 0.5: the end fires when it is due, not when runFor returns.
    loop().runFor(0.19);
    EXPECT_TRUE(log->times.empty());
    loop().runFor(0.05);
    ASSERT_EQ(log->times.size(), 1u);
    EXPECT_DOUBLE_EQ(log->times[0], 0.5);
    // The delegate already sees the player stopped and rewound.
    EXPECT_EQ(log->positions[0], 0.0);
    EXPECT_FALSE(log->playing[0]);
    // Brings the clock to 2.54 with no second report. Playing again from there for a full 0.5 s
    // gives the 3.04 expected below.
    loop().runFor(2.0);
    EXPECT_EQ(log->times.size(), 1u);

    // It plays again from the start.
    EXPECT_TRUE(player->play());
    loop().runFor(1.0);
    ASSERT_EQ(log->times.size(), 2u);
    EXPECT_DOUBLE_EQ(log->times[1], 3.04);
}

TEST_F(AudioPlayerTest, LoopsPlayExtraPassesWithOneEnd) {
    auto player = halfSecond();
    ASSERT_TRUE(player);
    // The number counts repeats after the first pass, so 2 means three passes and a single end at
    // 3 × 0.5 = 1.5. The position is within the current pass: at 0.75 it reads 0.25.
    player->setNumberOfLoops(2);
    EXPECT_EQ(player->numberOfLoops(), 2);
    player->play();
    loop().runFor(0.75);
    EXPECT_NEAR(player->currentTime(), 0.25, 1e-9);   // second pass
    EXPECT_TRUE(player->isPlaying());
    // Reaches 1.45, past the ends of the first two passes at 0.5 and 1.0, which must not be
    // reported.
    loop().runFor(0.7);
    EXPECT_TRUE(log->times.empty());
    loop().runFor(0.1);
    ASSERT_EQ(log->times.size(), 1u);
    EXPECT_DOUBLE_EQ(log->times[0], 1.5);

    // For ever: still playing long after, until stopped.
    auto forever = halfSecond();
    forever->setNumberOfLoops(-1);
    forever->play();
    // 60.2 s is 120 whole passes and 0.2 s of the next one, hence the expected position.
    loop().runFor(60.2);
    EXPECT_TRUE(forever->isPlaying());
    EXPECT_NEAR(forever->currentTime(), 0.2, 1e-6);
    forever->stop();
    // The log still holds only the first player's end: stopping is not reported as finishing.
    loop().runFor(5.0);
    EXPECT_EQ(log->times.size(), 1u);
}

TEST_F(AudioPlayerTest, PauseShiftsTheEndAndStopKeepsThePosition) {
    auto player = halfSecond();
    ASSERT_TRUE(player);
    player->play();
    loop().runFor(0.2);
    // Pausing at 0.2 leaves 0.3 s to play. The clock runs on to 1.2 before play resumes, so the
    // end moves from 0.5 to 1.5; the checks at 1.49 and 1.51 close in on it from both sides.
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    loop().runFor(1.0);
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    EXPECT_TRUE(log->times.empty());
    player->play();   // at 1.2
    loop().runFor(0.29);
    EXPECT_TRUE(log->times.empty());
    loop().runFor(0.02);
    ASSERT_EQ(log->times.size(), 1u);
    EXPECT_DOUBLE_EQ(log->times[0], 1.5);

    // stop() keeps currentTime; play resumes from it; rewinding is the caller's.
    player->play();   // at 1.51
    loop().runFor(0.1);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-9);
    loop().runFor(1.0);
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-9);
    EXPECT_EQ(log->times.size(), 1u);
    // The position was kept at 0.1, so the end is due at 2.61 + 0.4 = 3.01.
    player->play();   // at 2.61, 0.4 s left
    loop().runFor(0.45);
    ASSERT_EQ(log->times.size(), 2u);
    EXPECT_NEAR(log->times[1], 3.01, 1e-9);
}

TEST_F(AudioPlayerTest, SettingTheTimeMovesTheEndAndIsClamped) {
    auto player = halfSecond();
    ASSERT_TRUE(player);
    player->setCurrentTime(0.4);
    EXPECT_NEAR(player->currentTime(), 0.4, 1e-9);
    player->play();
    loop().runFor(0.05);
    // Playback began at 0.4, so the end was first due at 0.1 on the clock. Moving back to 0.1 must
    // drop that end and set a new one at 0.05 + 0.4 = 0.45; the check at 0.40 would catch the old
    // one still firing.
    player->setCurrentTime(0.1);   // at 0.05: 0.4 s left
    loop().runFor(0.35);
    EXPECT_TRUE(log->times.empty());
    loop().runFor(0.1);
    ASSERT_EQ(log->times.size(), 1u);
    EXPECT_NEAR(log->times[0], 0.45, 1e-9);

    // Positions are held between zero and the duration. NaN, set while the position is 0.5, leaves
    // it there and never reaches currentTime().
    player->setCurrentTime(-3.0);
    EXPECT_EQ(player->currentTime(), 0.0);
    player->setCurrentTime(99.0);
    EXPECT_EQ(player->currentTime(), 0.5);
    player->setCurrentTime(std::nan(""));
    EXPECT_EQ(player->currentTime(), 0.5);
    // Volume is held between 0 and 1 in the same way.
    player->setVolume(2.0f);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(-1.0f);
    EXPECT_EQ(player->volume(), 0.0f);
}

TEST_F(AudioPlayerTest, ReleasingAPlayerEndsItSilently) {
    auto player = halfSecond();
    ASSERT_TRUE(player);
    player->play();
    loop().runFor(0.1);
    // The end was due at 0.5 but the player goes at 0.1, so the pending end must go with it and
    // the delegate hears nothing.
    player.reset();
    loop().runFor(1.0);
    EXPECT_TRUE(log->times.empty());
}

// A delegate that lets go of its player from inside the end callback.
struct ReleasingDelegate : media::AudioPlayerDelegate {
    // The only strong reference the test keeps, so resetting it inside the callback releases the
    // player while it is still making the call.
    base::Strong<AudioPlayer> player;
    int calls = 0;
    void didFinishPlaying(AudioPlayer& p, bool) override {
        ++calls;
        // p is used after this reset, so the player object has to stay readable until the callback
        // returns, already marked released and no longer playing.
        player.reset();
        EXPECT_TRUE(p.isReleased());
        EXPECT_FALSE(p.isPlaying());
    }
};

TEST_F(AudioPlayerTest, ReleaseInsideTheEndCallbackIsSafe) {
    auto owner = std::make_shared<ReleasingDelegate>();
    owner->player = AudioPlayer::create(writeSineWav("short.wav", 0.25));
    ASSERT_TRUE(owner->player);
    owner->player->delegate = owner;
    // Two passes of 0.25 s end at 0.5, well within the 1 s run; the delegate must be called once,
    // not once per pass.
    owner->player->setNumberOfLoops(1);
    owner->player->play();
    loop().runFor(1.0);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_FALSE(owner->player);
}

TEST_F(AudioPlayerTest, UnreadableOrNonAudioGivesNone) {
    namespace fs = std::filesystem;
    using media::testing::writeFile;
    auto wav = media::testing::sineWav(0.5, 8000, 440, 0.5);
    // 30 bytes stop inside the format fields, while 44 bytes keep the whole header and its stated
    // sample size but none of the samples.
    std::vector<unsigned char> truncated(wav.begin(), wav.begin() + 30);
    std::vector<unsigned char> headerOnly(wav.begin(), wav.begin() + 44);
    // A PNG signature and the start of its first chunk, saved under a .wav name: the extension
    // must not make it count as audio.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto crowd = media::testing::sineWav(0.01, 8000, 440, 0.5, 65);
    // The playlist names a file that does exist and plays, so the refusal is of the playlist
    // itself and not of a missing entry.
    std::string playlist = "#EXTM3U\n#EXTINF:1,\n" + writeSineWav("listed.wav", 0.5) + "\n";
    const std::string dir = media::testing::scratchDir();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing file", dir + "/absent.wav"},
        {"empty file", writeFile("empty.wav", {})},
        {"text", writeFile("text.mp3", {'h', 'e', 'l', 'l', 'o', '\n'})},
        {"picture", writeFile("picture.wav", png)},
        {"truncated header", writeFile("truncated.wav", truncated)},
        {"no samples", writeFile("nosamples.wav", headerOnly)},
        {"65 channels", writeFile("crowd.wav", crowd)},
        {"playlist", writeFile("list.m3u", std::vector<unsigned char>(playlist.begin(), playlist.end()))},
        {"folder", dir},
        {"empty path", ""},
        {"online address", "http://127.0.0.1:9/a.mp3"},
        {"other scheme", "ftp://example.org/a.mp3"},
        {"pipe protocol", "pipe:0"},
    };
    // Player and decoder are opened separately on each path, so both have to refuse it.
    for (const auto& [what, path] : cases) {
        EXPECT_FALSE(AudioPlayer::create(path)) << what;
        EXPECT_FALSE(media::AudioDecoder::open(path)) << what;
    }
    // A WAV header claiming 4 GB of samples is read for what the file holds.
    auto lying = wav;
    // In this 44-byte header, bytes 4 to 7 hold the RIFF size and 40 to 43 the data size. The
    // expected 0.5 s therefore has to come from the samples present.
    for (int i : {4, 5, 6, 7, 40, 41, 42, 43}) lying[std::size_t(i)] = 0xff;
    auto liar = AudioPlayer::create(writeFile("lying.wav", lying));
    ASSERT_TRUE(liar);
    EXPECT_DOUBLE_EQ(liar->duration(), 0.5);

    // An MP3 whose header frame states 16.7 million frames (121 hours).
    std::string mp3 = media::testing::encodeSine("long.mp3", "mp3", "libmp3lame", 0.2);
    ASSERT_FALSE(mp3.empty());
    EXPECT_TRUE(AudioPlayer::create(mp3));   // as encoded: 0.2 s
    std::ifstream in(mp3, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text copy serves only the search; its offsets match those in bytes, where the edit is
    // made.
    std::string text(bytes.begin(), bytes.end());
    std::size_t tag = text.find("Xing");
    if (tag == std::string::npos) tag = text.find("Info");
    ASSERT_NE(tag, std::string::npos);
    // Four flag bytes follow the four-letter tag, highest byte first, so the lowest flag bit is in
    // byte 7. When it is set, the frame count fills bytes 8 to 11.
    ASSERT_TRUE(bytes[tag + 7] & 1);   // the frame count is present
    // Read highest byte first, this is 0x00ffffff, or 16,777,215 frames. The audio itself is
    // unchanged, so it is the stated length that gets the file refused.
    bytes[tag + 8] = 0x00, bytes[tag + 9] = 0xff, bytes[tag + 10] = 0xff, bytes[tag + 11] = 0xff;
    std::string longPath = writeFile("long.mp3", bytes);
    EXPECT_FALSE(AudioPlayer::create(longPath));
    EXPECT_FALSE(media::probeDuration(longPath));

    // A file address names the same file as its path.
    EXPECT_TRUE(AudioPlayer::create(base::Url::fileUrl(writeSineWav("by url.wav", 0.5)).toString()));
}

TEST_F(AudioPlayerTest, DecoderGivesStereo44kOfTheSine) {
    auto decoder = media::AudioDecoder::open(writeSineWav("decode.wav", 0.5, 8000, 440.0, 0.5));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->sourceSampleRate(), 8000);
    EXPECT_EQ(decoder->sourceChannels(), 1);
    std::vector<float> pcm;
    // Sizes passed to read() and returned by it are in frames, while the buffer holds one float
    // per channel, hence the factor. A read may fill only part of the chunk, so just the returned
    // frames are appended; zero ends the loop.
    std::vector<float> chunk(1000 * media::kOutputChannels);
    while (std::size_t n = decoder->read(chunk.data(), 1000))
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * media::kOutputChannels));
    EXPECT_TRUE(decoder->atEnd());
    const std::size_t frames = pcm.size() / 2;
    EXPECT_NEAR(double(frames), 0.5 * media::kOutputRate, 64.0);
    // Mono goes to both sides; 440 Hz gives 440 sign changes in 0.5 s; the
    // level stays that of a 0.5 sine.
    int crossings = 0;
    double energy = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        EXPECT_FLOAT_EQ(pcm[2 * i], pcm[2 * i + 1]);
        // Compares the left sample with the one a frame earlier, two floats back in the
        // interleaved data, so the first frame is skipped.
        if (i > 0 && (pcm[2 * i] >= 0) != (pcm[2 * (i - 1)] >= 0)) ++crossings;
        energy += double(pcm[2 * i]) * pcm[2 * i];
    }
    EXPECT_NEAR(crossings, 440, 3);
    // The root mean square of a sine is its peak over √2, here about 0.354. With the peak check
    // below it shows that going from mono to stereo changes no level.
    EXPECT_NEAR(std::sqrt(energy / double(frames)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(*std::max_element(pcm.begin(), pcm.end()), 0.5, 0.01);

    // Seeking lands on the asked frame (within a source sample).
    ASSERT_TRUE(decoder->seek(0.25));
    // The decoder had already reached its end, so the seek must also make it readable again. A
    // quarter second remains, and its first left sample is compared with the one at the same frame
    // of the full read.
    std::vector<float> tail;
    while (std::size_t n = decoder->read(chunk.data(), 1000))
        tail.insert(tail.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * media::kOutputChannels));
    EXPECT_NEAR(double(tail.size() / 2), 0.25 * media::kOutputRate, 64.0);
    EXPECT_NEAR(tail[0], pcm[std::size_t(0.25 * media::kOutputRate) * 2], 0.02);
}

// Compressed fixtures encoded here with libavcodec: an MP3 with its header
// frame (stated duration), raw ADTS AAC (duration only estimated by the
// container, so counted from its packets) and AAC in an MPEG-4 file.
TEST_F(AudioPlayerTest, CompressedFormatsDecodeWithTheirDuration) {
    struct Case {
        const char* file;
        const char* muxer;
        const char* encoder;
    };
    const Case cases[] = {{"sine.mp3", "mp3", "libmp3lame"}, {"sine.aac", "adts", "aac"}, {"sine.m4a", "ipod", "aac"}};
    for (const Case& c : cases) {
        std::string path = media::testing::encodeSine(c.file, c.muxer, c.encoder, 1.0);
        if (path.empty()) {
            // A missing encoder counts as a failure rather than a skip, but the remaining formats
            // are still tried.
            ADD_FAILURE() << "this FFmpeg build cannot encode " << c.file;
            continue;
        }
        auto probed = media::probeDuration(path);
        ASSERT_TRUE(probed) << c.file;
        // The margin leaves room for whole codec frames and encoder padding, which make compressed
        // audio slightly longer than the sine put in.
        EXPECT_NEAR(*probed, 1.0, 0.06) << c.file;
        auto player = AudioPlayer::create(path);
        ASSERT_TRUE(player) << c.file;
        EXPECT_NEAR(player->duration(), 1.0, 0.06) << c.file;
        player->delegate = log;
        // Clock and log carry over from one format to the next, so the end is measured from this
        // start and taken from the newest entry. It is compared with the player's own duration,
        // not with 1.0, and so can be exact.
        double start = loop().now();
        player->play();
        loop().runFor(2.0);
        ASSERT_FALSE(log->times.empty()) << c.file;
        EXPECT_DOUBLE_EQ(log->times.back() - start, player->duration()) << c.file;

        auto decoder = media::AudioDecoder::open(path);
        ASSERT_TRUE(decoder) << c.file;
        std::vector<float> chunk(4096 * 2);
        std::size_t frames = 0;
        while (std::size_t n = decoder->read(chunk.data(), 4096)) frames += n;
        // Frames come out at the output rate whatever the source rate, so this division gives
        // seconds and checks the stated duration against the audio decoded.
        EXPECT_NEAR(double(frames) / media::kOutputRate, 1.0, 0.06) << c.file;
    }
}

TEST_F(AudioPlayerTest, ProbeDurationOfFilesAndFailures) {
    // 2.5 s at 22050 Hz is a whole 55125 frames, so the duration can be compared exactly.
    EXPECT_DOUBLE_EQ(*media::probeDuration(writeSineWav("probe.wav", 2.5, 22050)), 2.5);
    EXPECT_FALSE(media::probeDuration(media::testing::scratchDir() + "/nothing.wav"));
    EXPECT_FALSE(media::probeDuration(media::testing::writeFile("junk.bin", {1, 2, 3, 4, 5})));
    EXPECT_FALSE(media::probeDuration("gopher://example.org/x"));
}

// On the real clock with SDL's dummy driver (as in CI) nothing would be
// heard, so the silent sink keeps exact time instead of the dummy device.
TEST_F(AudioPlayerTest, DummyDriverUsesTheSilentSink) {
    loop().setClock(std::make_shared<base::RealClock>());
    // Reset follows the change of clock, so that the sink asked for next is settled with the real
    // clock in place.
    media::AudioOutput::shared().reset();
    EXPECT_EQ(media::AudioOutput::shared().sink(), media::AudioOutput::Sink::Silent);
}

} // namespace audio_player_test
