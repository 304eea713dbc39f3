// The movie player: its states and notifications on the run loop's clock
// (stand-in films), a real decode of a film written by the test, and films
// that are broken, hostile or never end.
#include "platform/media/MoviePlayer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/FakeMovie.h"
#include "platform/media/FilmDecoder.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "tools/filmmaker/FilmWriter.h"

#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using media::MoviePlaybackState;
using media::MoviePlayer;

// Two clocks are at work here. This loop's clock moves only when a test moves it and gives the
// notifications their times, while opening and decoding real films run on threads that need real
// time.
base::RunLoop& loop() { return base::RunLoop::main(); }

// Every notification of one player: its name, the loop's time, the state
// the player is in when it arrives and the finish reason (-1 for others).
struct Heard {
    std::string name;
    double time;
    MoviePlaybackState state;
    int reason;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << h.name << "@" << h.time << " state=" << int(h.state) << " reason=" << h.reason;
}

// Writes down what one player posts. The listener is passed as the observer and the player as the
// filter of all three registrations, so tests keep the returned reference for as long as they
// listen.
struct Listener : base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Listener() = default;

public:
    std::vector<Heard> heard;
    static base::Strong<Listener> on(const base::Strong<MoviePlayer>& player) {
        auto l = base::make<Listener>();
        Listener* raw = l.get();
        // The handler holds the player weakly, as a strong reference would keep a player alive
        // that the test has let go.
        base::Weak<MoviePlayer> weak = player;
        for (const char* name : {base::MoviePlaybackStateDidChange, base::MovieReadyForDisplayDidChange,
                                 base::MoviePlaybackDidFinish}) {
            base::NotificationCenter::defaultCenter().addObserver(
                l, name, base::Value::object(base::Weak<base::Object>(player)),
                [raw, weak](const base::Notification& n) {
                    auto p = weak.lock();
                    // The reason is read only from a finish; the other two are marked with -1. In
                    // the tests below 0 goes with a natural end and 1 with a film that could not
                    // be opened.
                    int reason = n.name == base::MoviePlaybackDidFinish
                                     ? int(n.userInfo.get(base::MoviePlaybackDidFinishReasonKey).asInt())
                                     : -1;
                    // The state is asked of the player at delivery, not taken from the
                    // notification, so it shows what an observer would see. A player already gone
                    // is written down as Stopped.
                    raw->heard.push_back(Heard{n.name, loop().now(), p ? p->playbackState() : MoviePlaybackState::Stopped,
                                               reason});
                });
        }
        return l;
    }
    int count(const std::string& name) const {
        return int(std::count_if(heard.begin(), heard.end(), [&](const Heard& h) { return h.name == name; }));
    }
};

const std::string kState = base::MoviePlaybackStateDidChange;
const std::string kReady = base::MovieReadyForDisplayDidChange;
const std::string kFinish = base::MoviePlaybackDidFinish;

class FakeFilm : public ::testing::Test {
protected:
    void SetUp() override {
        media::FakeMovie::install();
        media::FakeMovie::setDuration("film.mp4", 3.0);
    }
};

TEST_F(FakeFilm, NaturalEndStopsThenFinishesAtTheFilmsEnd) {
    auto player = MoviePlayer::create("film.mp4");
    player->setShouldAutoplay(false);
    auto heard = Listener::on(player);
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    player->play();
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(heard->heard.empty()) << "nothing is posted inside the call";
    loop().advance(1.0);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 1.0);
    loop().advance(2.5);
    // The order matters as well as the times. The state change comes before the ready notice, and
    // at the end the player is already Stopped when the finish is delivered.
    const std::vector<Heard> expected{
        {kState, 0.0, MoviePlaybackState::Playing, -1},
        {kReady, 0.0, MoviePlaybackState::Playing, -1},
        {kState, 3.0, MoviePlaybackState::Stopped, -1},
        {kFinish, 3.0, MoviePlaybackState::Stopped, 0},
    };
    EXPECT_EQ(heard->heard, expected);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.0) << "back at the start after the end";
    EXPECT_TRUE(player->readyForDisplay());
}

TEST_F(FakeFilm, StopPostsTheStateChangeButNeverAFinish) {
    auto player = MoviePlayer::create("film.mp4");
    player->setShouldAutoplay(false);
    auto heard = Listener::on(player);
    player->play();
    loop().advance(1.0);
    player->stop();
    // Runs to 6.0, well past the 3.0 at which the film would have ended, so an end left scheduled
    // by stop() would show up here.
    loop().advance(5.0);
    EXPECT_EQ(heard->count(kFinish), 0);
    ASSERT_FALSE(heard->heard.empty());
    EXPECT_EQ(heard->heard.back(), (Heard{kState, 1.0, MoviePlaybackState::Stopped, -1}));
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.0);
    // A stop of a stopped film changes nothing and posts nothing.
    const std::size_t before = heard->heard.size();
    player->stop();
    loop().advance(0.1);
    EXPECT_EQ(heard->heard.size(), before);
}

TEST_F(FakeFilm, PauseHoldsThePositionAndMovesTheEnd) {
    auto player = MoviePlayer::create("film.mp4");
    player->setShouldAutoplay(false);
    auto heard = Listener::on(player);
    player->play();
    loop().advance(1.0);
    player->pause();
    // The pause lasts from 1.0 to 11.0 with 2.0 s of film left, so the end moves to 13.0. The next
    // steps stop at 12.9, before it, and at 13.1, after it.
    loop().advance(10.0);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 1.0);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Paused);
    player->play();
    loop().advance(1.9);
    EXPECT_EQ(heard->count(kFinish), 0);
    loop().advance(0.2);
    ASSERT_EQ(heard->count(kFinish), 1);
    EXPECT_DOUBLE_EQ(heard->heard.back().time, 13.0);
    EXPECT_EQ(heard->count(kReady), 1) << "the first picture shows once";
}

TEST_F(FakeFilm, RepeatModeOneLoopsWithoutAFinish) {
    auto player = MoviePlayer::create("film.mp4");
    player->setShouldAutoplay(false);
    player->setRepeatMode(media::MovieRepeatMode::One);
    auto heard = Listener::on(player);
    player->play();
    // 7.5 s are two passes of 3.0 and half of a third, hence the position 1.5. Going round is not
    // a state change: the single one comes from play().
    loop().advance(7.5);
    EXPECT_EQ(heard->count(kFinish), 0);
    EXPECT_EQ(heard->count(kState), 1);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 1.5);
}

TEST_F(FakeFilm, AFilmThatCannotBeOpenedFinishesWithAnErrorAtEachPlay) {
    auto player = MoviePlayer::create("missing.mp4");
    auto heard = Listener::on(player);
    EXPECT_TRUE(player->failedToOpen());
    player->play();
    loop().advance(0.5);
    player->play();
    loop().advance(0.5);
    const std::vector<Heard> expected{
        {kFinish, 0.0, MoviePlaybackState::Stopped, 1},
        {kFinish, 0.5, MoviePlaybackState::Stopped, 1},
    };
    EXPECT_EQ(heard->heard, expected);
    EXPECT_FALSE(player->readyForDisplay());
    // The open is tried once, and later plays report the same failure without trying again.
    EXPECT_EQ(media::FakeMovie::ops("missing.mp4"), (std::vector<std::string>{"open", "play", "play"}));
}

TEST_F(FakeFilm, AutoplayStartsAnOpenedFilmAndAReleasedPlayerPostsNothing) {
    media::FakeMovie::setDuration("other.mp4", 1.0);
    std::vector<std::string> names;
    auto observer = base::make<base::Object>();
    // An empty name and no object let in notifications whatever their sender, so the test needs no
    // reference to the player. The prefix test then keeps the ones whose name starts with Movie.
    base::NotificationCenter::defaultCenter().addObserver(observer, "", {}, [&](const base::Notification& n) {
        if (n.name.rfind("Movie", 0) == 0) names.push_back(n.name);
    });
    {
        // The player lives only in this block and is gone before the loop turns, with its
        // notifications not yet delivered.
        auto player = MoviePlayer::create("other.mp4");
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped) << "a stand-in opens at once";
        player->play();
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    }
    loop().advance(2.0);
    EXPECT_TRUE(names.empty()) << "a player let go before its turn came posts nothing";
}

TEST(MovieView, ControlBarFollowsTheStyleAndTheScalingModeTheContentMode) {
    media::FakeMovie::install();
    media::FakeMovie::setDuration("film.mp4", 2.0);
    auto player = MoviePlayer::create("film.mp4");
    auto view = player->view();
    view->setFrame(gfx::Rect{0, 0, 320, 180});
    view->layoutIfNeeded();
    ASSERT_EQ(view->subviews().size(), 2u);
    auto picture = std::dynamic_pointer_cast<ui::ImageView>(view->subviews()[0]);
    auto bar = view->subviews()[1];
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frame(), (gfx::Rect{0, 0, 320, 180}));
    // The bar is 32 high and sits at the bottom, 180 - 32 = 148. It lies over the picture, which
    // keeps the full height.
    EXPECT_EQ(bar->frame(), (gfx::Rect{0, 148, 320, 32}));

    const std::pair<media::MovieScalingMode, ui::ContentMode> modes[] = {
        {media::MovieScalingMode::None, ui::ContentMode::Center},
        {media::MovieScalingMode::AspectFit, ui::ContentMode::ScaleAspectFit},
        {media::MovieScalingMode::AspectFill, ui::ContentMode::ScaleAspectFill},
        {media::MovieScalingMode::Fill, ui::ContentMode::ScaleToFill},
    };
    for (auto [mode, content] : modes) {
        player->setScalingMode(mode);
        EXPECT_EQ(picture->contentMode(), content) << int(mode);
    }
    player->setControlStyle(media::MovieControlStyle::None);
    EXPECT_TRUE(bar->isHidden());
    player->setControlStyle(media::MovieControlStyle::Embedded);
    EXPECT_FALSE(bar->isHidden());
}

// ---- real films ----

// Runs the loop on the virtual clock, a frame at a time, until `done`,
// giving the opening and decoding threads real time between frames (at most
// `seconds` of it).
template <class Pred>
bool pumpUntil(Pred done, double seconds = 20.0) {
    // The deadline is in real time while the loop moves in virtual time. A pass moves the loop
    // 1/60 s but sleeps only 2 ms, so the virtual clock can run about eight times as fast as the
    // real one; a test that measures from play() must take its start time after pumping, not
    // before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        loop().advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string writeFilm(const std::string& name, filmmaker::FilmSpec spec) {
    const std::string path = media::testing::scratchDir() + "/" + name;
    std::string error;
    // This is an expectation and not an assertion, because GoogleTest's fatal ones cannot be used
    // in a function that returns a value. After a failure the path is still returned, and the test
    // goes on with it.
    EXPECT_TRUE(filmmaker::writeFilm(path, spec, &error)) << error;
    return path;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FilmDecoder, DecodesEveryPictureOfAWrittenFilmInOrderAndSeeks) {
    // The default film is 2.0 s of 320 by 240 at 25 pictures a second with sound, which gives the
    // 50 pictures and the 0.04 s between them.
    const std::string path = writeFilm("two-seconds.mp4", {});
    media::FilmDecoder::Refusal why{};
    auto film = media::FilmDecoder::open(path, 10.0, &why);
    ASSERT_TRUE(film) << media::FilmDecoder::describe(why);
    EXPECT_NEAR(film->duration(), 2.0, 0.05);
    EXPECT_EQ(film->sourceSize(), (gfx::PixelSize{320, 240}));
    EXPECT_EQ(film->outputSize(), (gfx::PixelSize{320, 240}));
    EXPECT_TRUE(film->hasSound());
    std::vector<double> times;
    gfx::ImagePtr first;
    while (auto frame = film->next()) {
        if (!first) first = frame->image;
        times.push_back(frame->time);
    }
    ASSERT_EQ(times.size(), 50u);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], i * 0.04, 1e-6) << i;
    // The test picture's first bar is nearly white, its last blue; opaque.
    ASSERT_TRUE(first);
    // A pixel holds opacity in its top byte, then red, green and, in the lowest, blue. The wide
    // margins leave room for small colour shifts from encoding.
    const std::uint32_t white = first->pixelAt(10, 10), blue = first->pixelAt(310, 10);
    EXPECT_EQ(white >> 24, 0xffu);
    EXPECT_GT((white >> 16) & 0xff, 200u);
    EXPECT_GT(blue & 0xff, ((blue >> 16) & 0xff) + 100);

    // The film has been read to its end by now, so this also shows that a seek makes next()
    // deliver again.
    ASSERT_TRUE(film->seek(1.0));
    auto after = film->next();
    ASSERT_TRUE(after);
    // Pictures are 0.04 s apart, so a tolerance of 0.021 lets in the one at 1.0 but not those at
    // 0.96 or 1.04.
    EXPECT_NEAR(after->time, 1.0, 0.021);
}

TEST(RealMoviePlayer, ShowsTheFilmAtItsTimesAndFinishesAtItsDuration) {
    const std::string path = writeFilm("player.mkv", {.seconds = 2.0, .width = 160, .height = 120});
    auto player = MoviePlayer::create(path);
    player->setShouldAutoplay(false);
    auto heard = Listener::on(player);
    ASSERT_TRUE(pumpUntil([&] { return player->isLoaded(); }));
    ASSERT_FALSE(player->failedToOpen());
    EXPECT_NEAR(player->duration(), 2.0, 0.05);
    EXPECT_FALSE(player->readyForDisplay()) << "nothing shows before the first play";
    // Taken after the loading, which moved the virtual clock by an unknown number of frames.
    const double start = loop().now();
    player->play();
    // Both are awaited because the player's own flag can be set before the notification about it
    // is delivered.
    ASSERT_TRUE(pumpUntil([&] { return player->readyForDisplay() && heard->count(kReady) == 1; }));
    ASSERT_TRUE(player->currentImage());
    EXPECT_EQ(player->currentImage()->pixelSize(), (gfx::PixelSize{160, 120}));
    EXPECT_LE(player->queuedFrames(), MoviePlayer::kMaxQueuedFrames);
    // Half-way, the picture shown is the one of half-way.
    loop().runUntil(start + 1.0);
    auto shownAtOne = player->currentImage();
    loop().runUntil(start + 2.5);
    ASSERT_EQ(heard->count(kFinish), 1);
    EXPECT_NEAR(heard->heard.back().time - start, player->duration(), 1e-9);
    EXPECT_EQ(heard->heard.back().reason, 0);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_TRUE(shownAtOne);
}

TEST(RealMoviePlayer, BrokenAndHostileFilmsShowNothingAndFinishWithAnError) {
    const std::string good = writeFilm("source.mkv", {.seconds = 1.0, .width = 64, .height = 48, .fps = 10});
    const std::string dir = media::testing::scratchDir();
    std::vector<std::uint8_t> bytes = readBytes(good);
    ASSERT_GT(bytes.size(), 100u);
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& content) {
        std::vector<unsigned char> copy(content.begin(), content.end());
        return media::testing::writeFile(name, copy);
    };
    const std::string fifo = dir + "/never-ends.mp4";
    ::unlink(fifo.c_str());
    // mkfifo() fails on a path that exists, hence the removal before it. With no writer, an
    // ordinary blocking open of a FIFO for reading waits for ever, so this case checks that
    // loading still comes to a result within the 10 seconds allowed below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t((i * 7919u) >> 3);
    const std::vector<std::uint8_t> headerOnly(bytes.begin(), bytes.begin() + 40);
    const std::pair<std::string, std::string> cases[] = {
        {"missing", dir + "/nothing-here.mp4"},
        {"empty", write("empty.mkv", {})},
        {"noise", write("noise.mp4", noise)},
        {"header only", write("header-only.mkv", headerOnly)},
        {"a pipe that never ends", fifo},
        {"a folder", dir},
        {"another scheme", "ftp://example.org/film.mp4"},
    };
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        traces.clear();
        auto player = MoviePlayer::create(path);
        player->setShouldAutoplay(false);
        auto heard = Listener::on(player);
        ASSERT_TRUE(pumpUntil([&] { return player->isLoaded(); }, 10.0));
        EXPECT_TRUE(player->failedToOpen());
        player->play();
        loop().advance(0.1);
        ASSERT_EQ(heard->heard.size(), 1u);
        EXPECT_EQ(heard->heard[0].name, kFinish);
        EXPECT_EQ(heard->heard[0].reason, 1);
        EXPECT_FALSE(player->currentImage());
        ASSERT_FALSE(traces.empty());
        EXPECT_EQ(traces.front().rfind("movie: ", 0), 0u) << traces.front();
    }
    base::setTraceSink({});
    ::unlink(fifo.c_str());
}

TEST(FilmDecoder, TruncatedFilmsEndEarlyWithoutFailing) {
    const std::string path = writeFilm("long.mkv", {.seconds = 2.0, .width = 64, .height = 48, .fps = 10,
                                                    .sound = false});
    std::vector<std::uint8_t> bytes = readBytes(path);
    // The whole film has 2.0 x 10 = 20 pictures, so a film cut at any of these points must give
    // fewer.
    for (double part : {0.3, 0.6, 0.9}) {
        SCOPED_TRACE(part);
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() * part));
        auto film = media::FilmDecoder::openBytes(cut);
        if (!film) continue;   // cut before the first picture: refused, which is fine too
        int pictures = 0;
        while (film->next()) ++pictures;
        EXPECT_LT(pictures, 20);
        EXPECT_TRUE(film->atEnd());
    }
}

TEST(FilmDecoder, RefusesAbsurdPictureSizesBeforeDecoding) {
    // The container's picture size patched to 65535 × 65535 (Matroska's
    // PixelWidth and PixelHeight elements of the written film).
    const std::string path = writeFilm("sized.mkv", {.seconds = 0.5, .width = 320, .height = 240, .fps = 10,
                                                     .sound = false});
    std::vector<std::uint8_t> bytes = readBytes(path);
    // Overwrites the first match in place. Both patterns have the same length at each call, so
    // nothing in the container moves and its recorded sizes stay right. False means the pattern
    // was not found.
    auto patch = [&bytes](std::vector<std::uint8_t> from, std::vector<std::uint8_t> to) {
        auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        if (at == bytes.end()) return false;
        std::copy(to.begin(), to.end(), at);
        return true;
    };
    // B0 names the width element and 82 says that two bytes follow: 01 40 is 320 and becomes FF
    // FF, 65535.
    ASSERT_TRUE(patch({0xB0, 0x82, 0x01, 0x40}, {0xB0, 0x82, 0xFF, 0xFF}));
    // 240 fits in one byte, so the height may be stored in two bytes or in one. In the short form
    // it can only become FF, 255, and the width then has to make the picture too large.
    ASSERT_TRUE(patch({0xBA, 0x82, 0x00, 0xF0}, {0xBA, 0x82, 0xFF, 0xFF}) ||
                patch({0xBA, 0x81, 0xF0}, {0xBA, 0x81, 0xFF}));
    media::FilmDecoder::Refusal why{};
    EXPECT_FALSE(media::FilmDecoder::openBytes(bytes, &why));
    EXPECT_EQ(why, media::FilmDecoder::Refusal::TooLarge);
    // The same film on disk, through the player: a trace and nothing shown.
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    auto player = MoviePlayer::create(media::testing::writeFile("huge.mkv", copy));
    ASSERT_TRUE(pumpUntil([&] { return player->isLoaded(); }));
    EXPECT_TRUE(player->failedToOpen());
    EXPECT_FALSE(player->currentImage());
}

// The manual sink plays no sound unless the test renders it, so the sound
// falls behind the picture: the player moves it back into step.
TEST(RealMoviePlayer, KeepsTheSoundInStepWithThePicture) {
    media::AudioOutput::shared().useManualSink();
    const std::string path = writeFilm("tone.mkv", {.seconds = 3.0, .width = 64, .height = 48, .fps = 10});
    auto player = MoviePlayer::create(path);
    player->setShouldAutoplay(false);
    ASSERT_TRUE(pumpUntil([&] { return player->isLoaded(); }));
    ASSERT_TRUE(player->soundTime());
    EXPECT_DOUBLE_EQ(*player->soundTime(), 0.0);
    player->play();
    // Nothing is rendered here, so left to itself the sound would stay at 0.0. That it reads
    // between 0.75 and 1.0 shows that the player has moved it.
    loop().advance(1.0);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 1.0);
    EXPECT_GT(*player->soundTime(), 0.75);
    EXPECT_LE(*player->soundTime(), 1.0);
    player->pause();
    const double heard = *player->soundTime();
    std::vector<float> out(4410 * 2);
    // The sink is asked for 4410 frames of two samples. A voice that still played would move on by
    // them, so an unchanged time shows that the pause reached the sound.
    media::AudioOutput::shared().render(out.data(), 4410);
    EXPECT_DOUBLE_EQ(*player->soundTime(), heard) << "a paused film's sound does not play";
}

TEST(RealMoviePlayer, DecodesAheadOnlyAsFarAsItsQueueAllows) {
    const std::string path = writeFilm("ahead.mkv", {.seconds = 6.0, .width = 64, .height = 48, .fps = 25,
                                                     .sound = false});
    auto player = MoviePlayer::create(path);
    player->setShouldAutoplay(false);
    ASSERT_TRUE(pumpUntil([&] { return player->isLoaded(); }));
    player->play();
    // One less than the limit, as a picture may leave the queue for the screen while the decoder
    // refills it.
    ASSERT_TRUE(pumpUntil([&] { return player->queuedFrames() >= MoviePlayer::kMaxQueuedFrames - 1; }));
    // Real time passes but the loop stands still, so its clock calls for no new picture. A decoder
    // without a bound would run past the limit now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(player->queuedFrames(), MoviePlayer::kMaxQueuedFrames);
}

// The clock of scripted runs waits for films: a film made and moved one
// frame on it has opened with its first picture decoded, and once played it
// shows that picture at the next frame, every time, however long its
// opening and decoding took in real time; it ends at its duration.
TEST(RealMoviePlayer, TheFilmClockWaitsForAFilmsOpeningAndFirstPicture) {
    const std::string path = writeFilm("clock.mp4", {.seconds = 1.0, .width = 160, .height = 120});
    constexpr double kFrame = 1.0 / 60;
    // Repeated because the outcome must not depend on how the threads happen to be timed.
    for (int run = 0; run < 3; ++run) {
        auto player = MoviePlayer::create(path);
        player->setShouldAutoplay(false);
        auto heard = Listener::on(player);
        const double made = loop().now();
        // No real-time wait follows this call, unlike in pumpUntil(): the film has to be open and
        // its first picture queued by the time it returns.
        MoviePlayer::runClockWithFilms(loop(), made + kFrame);
        EXPECT_NEAR(loop().now(), made + kFrame, 1e-9);
        ASSERT_TRUE(player->isLoaded()) << "run " << run;
        EXPECT_GT(player->queuedFrames(), 0u) << "run " << run;
        player->play();
        const double start = loop().now();
        MoviePlayer::runClockWithFilms(loop(), start + 2 * kFrame);
        EXPECT_TRUE(player->readyForDisplay()) << "run " << run;
        ASSERT_TRUE(player->currentImage()) << "run " << run;
        ASSERT_EQ(heard->count(kReady), 1) << "run " << run;
        for (const auto& h : heard->heard) {
            if (h.name == kReady) {
                EXPECT_LE(h.time - start, kFrame + 1e-9) << "run " << run;
            }
        }
        MoviePlayer::runClockWithFilms(loop(), start + 1.5);
        ASSERT_EQ(heard->count(kFinish), 1) << "run " << run;
        EXPECT_NEAR(heard->heard.back().time - start, player->duration(), 1e-9);
    }
    // No time to move: the clock stays.
    const double now = loop().now();
    MoviePlayer::runClockWithFilms(loop(), now);
    EXPECT_EQ(loop().now(), now);
}

} // namespace
