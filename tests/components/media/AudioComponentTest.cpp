// The sound object: its record, its start delay and reports on the virtual
// clock, looping, pause and resume, taps on its pictures, stop during the
// delay, the time label, the slider's seeks and its release at the end, the
// length of a real sound file, of a source that cannot be read and of an
// online source that never answers, and the page turning by itself after
// the sound's end.
#include "components/media/AudioEntity.h"
#include "components/media/KXAudioComponent.h"
#include "tests/components/media/MediaFixture.h"

#include "page/ComponentCreator.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/media/FakeAudio.h"
#include "platform/media/ItemPlayer.h"
#include "platform/media/SourceDuration.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <fstream>
#include <typeinfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mediatest;

namespace {

// The fake player files its calls under the path it was given, so the name is first turned into
// the full path in the page's folder.
std::vector<std::string> ops(const MediaPage& page, const std::string& name) {
    return media::FakeAudio::ops(page.file(name));
}

} // namespace

TEST(AudioRecord, ReadsFlagsByThePlatformReadingAndTheDelayInSeconds) {
    struct Case {
        const char* what;
        std::string data;
        bool loop, bar, online;
        float delay;
    };
    // A flag is true when, after blanks, a sign and zeros, its text goes on with a letter such as
    // Y or t or with a digit from 1 to 9: "  +007" is true, "0" and "no" are not. The delay takes
    // the number at the front, so " 1.25s" gives 1.25 and "abc" gives 0.
    const Case cases[] = {
        {"true texts", "<AutoLoop>true</AutoLoop><VideoControlBarIsShow>YES</VideoControlBarIsShow>"
                       "<IsOnlineSource>1</IsOnlineSource><Delay>3</Delay>",
         true, true, true, 3.0f},
        {"zero and no", "<AutoLoop>0</AutoLoop><VideoControlBarIsShow>no</VideoControlBarIsShow>"
                        "<IsOnlineSource>false</IsOnlineSource><Delay>0.5</Delay>",
         false, false, false, 0.5f},
        {"blanks, sign and zeros", "<AutoLoop>  +007</AutoLoop><VideoControlBarIsShow> t</VideoControlBarIsShow>"
                                   "<Delay> 1.25s</Delay>",
         true, true, false, 1.25f},
        {"nothing", "", false, false, false, 0.0f},
        {"not a number", "<Delay>abc</Delay><AutoLoop>NO</AutoLoop>", false, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::dynamic_pointer_cast<AudioEntity>(testsupport::decodeRecord(audioObject("a", c.data)));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isAutoLoop, c.loop);
        EXPECT_EQ(record->isLoopPlay, c.loop) << "a looping sound is not waited for";
        EXPECT_EQ(record->isControlBarShow, c.bar);
        EXPECT_EQ(record->isOnlineSource, c.online);
        EXPECT_FLOAT_EQ(record->delayCount, c.delay);
    }
}

TEST(AudioFactory, ClassPathMakesTheSoundRecordAndComponent) {
    // The class path alone decides here. The sound file does not exist, and neither the record nor
    // the component needs it to be created.
    auto record = testsupport::decodeRecord(audioObject("a", audioData("a.mp3", "0", false)));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(AudioEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(KXAudioComponent));
}

TEST(AudioTimeLabel, ShowsMinutesUpToAnHourAndHoursPastIt) {
    struct Case {
        int total, current;
        const char* text;
    };
    // The total comes first in the arguments but second in the text, and it alone picks the form
    // for both halves. Exactly 3600 still reads "60:00"; from 3601 on there are hours, so 3725 is
    // 1 h, 2 min and 5 s.
    const Case cases[] = {
        {42, 7, "00:07/00:42"},         {59, 59, "00:59/00:59"},          {60, 5, "00:05/01:00"},
        {125, 61, "01:01/02:05"},       {3600, 3600, "60:00/60:00"},      {3601, 3600, "01:00:00/01:00:01"},
        {3725, 3725, "01:02:05/01:02:05"}, {36000, 0, "00:00:00/10:00:00"}, {1, 0, "00:00/00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(KXAudioComponent::timeText(c.total, c.current), c.text) << c.total;
}

// Each TEST_F gets a new object of this class, so the page, its clock and its log start afresh
// every time.
class Audio : public ::testing::Test {
protected:
    MediaPage page;
};

TEST_F(Audio, DelayedSoundStartsAfterItsDelayEndsOnceAndTheAutoPlayPageTurnsTwoSecondsLater) {
    // With a delay of 1 s and 4 s of sound, the start falls at 1, the end at 5 and the page turn
    // at 7. The runs below stop just before and just after these moments: 0.9, 1.1, 5.1, 6.9 and
    // 7.1.
    page.sound("a.mp3", 4.0);
    page.pc->setIsAutoPlay(true);
    page.load({audioObject("a", audioData("a.mp3", "1", false), kPlayAtStart + reports("a"))});
    KXAudioComponent& a = page.audio("a");
    EXPECT_TRUE(a.isStartPending());
    EXPECT_TRUE(a.playing) << "the start is under way while the delay runs";

    page.run(0.9);
    EXPECT_TRUE(page.log.empty()) << "nothing before the delay";
    page.run(0.2);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"a play"}));
    EXPECT_NEAR(page.log[0].time, 1.0, 1e-6);

    page.run(4.0);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"a play", "a end"}));
    // The start is checked almost exactly, while the end is given 0.02 s of room.
    EXPECT_NEAR(page.log[1].time, 5.0, 0.02);
    EXPECT_FALSE(a.playing);
    EXPECT_FALSE(a.player) << "the player goes at the end";
    EXPECT_EQ(page.turner->count("next"), 0);
    page.run(1.8);
    EXPECT_EQ(page.turner->count("next"), 0) << "the turn waits 2 s after the end";
    page.run(0.2);
    EXPECT_EQ(page.turner->count("next"), 1);
}

TEST_F(Audio, FractionalDelayWaitsHalfASecondAlsoOnTheLaunchPage) {
    page.sound("a.mp3", 10.0);
    page.load({audioObject("a", audioData("a.mp3", "0.5", false), kPlayAtStart + reports("a"))});
    // The time the page allows for this sound is the delay plus the length: 0.5 + 10.
    EXPECT_FLOAT_EQ(page.audio("a").startPageTime(), 10.5f);
    page.run(0.45);
    EXPECT_TRUE(page.log.empty());
    page.run(0.1);
    EXPECT_EQ(page.said(), (std::vector<std::string>{"a play"}));
}

TEST_F(Audio, LoopingSoundReportsOneStartRestartsWithoutDelayAndNeverEnds) {
    page.sound("l.mp3", 2.0);
    page.pc->setIsAutoPlay(true);
    page.load({audioObject("l", audioData("l.mp3", "1", true), kPlayAtStart + reports("l"))});
    // The delay of 1 s, three full passes of 2 s and half a second of the fourth make 7.5 s.
    page.run(1.0 + 2.0 * 3 + 0.5);
    EXPECT_EQ(page.said(), (std::vector<std::string>{"l play"}));
    int plays = 0;
    // Passes begin at 1, 3, 5 and 7, which makes four. If the delay were repeated before each pass
    // they would begin at 1, 4 and 7, and only three would be counted.
    for (const auto& op : ops(page, "l.mp3")) plays += op == "play";
    EXPECT_EQ(plays, 4) << "the first pass and three loop passes, each started at once";
    EXPECT_TRUE(page.audio("l").playing);
    EXPECT_EQ(page.turner->count("next"), 1) << "a looping sound is not waited for: the page turns 2 s after it began";
}

TEST_F(Audio, PauseAndResumeReportAStartAtOnceAndStopDuringTheDelayReportsNothing) {
    page.sound("a.mp3", 5.0);
    page.load({audioObject("a", audioData("a.mp3", "3", false), kPlayAtStart + reports("a"))});
    // The sound begins at 3, so half a second of it has played when it is paused.
    page.run(3.5);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"a play"}));
    KXAudioComponent& a = page.audio("a");
    a.pause();
    EXPECT_TRUE(a.isPaused);
    EXPECT_TRUE(a.playing) << "a paused sound still counts as started";
    EXPECT_FALSE(a.isProgressRunning());
    page.run(10.0);
    EXPECT_EQ(page.said().size(), 1u) << "a paused sound does not end";
    a.play();
    EXPECT_EQ(page.said(), (std::vector<std::string>{"a play", "a play"})) << "resumed without waiting";
    // 3.5 s before the pause and 10 s paused make 13.5. Waiting for the delay again would have
    // given 16.5.
    EXPECT_NEAR(page.log[1].time, 13.5, 1e-6);
    EXPECT_TRUE(a.isProgressRunning());

    // Unlike pause, stop drops the player, so the next play waits for the whole delay of 3 s
    // again. The second stop comes 2 s into that wait, and the 5 s that follow go past the moment
    // the sound would have started.
    a.stop();
    EXPECT_FALSE(a.player);
    a.play();
    page.run(2.0);
    a.stop();
    page.run(5.0);
    EXPECT_EQ(page.said().size(), 2u) << "stopped inside the delay: never started";
    EXPECT_FALSE(a.isStartPending());
}

TEST_F(Audio, TapPausesAPlayingSoundAndStartsAnEndedOneAgainAfterItsDelay) {
    page.sound("a.mp3", 2.0);
    page.load({audioObject("a", audioData("a.mp3", "1", false), kPlayAtStart + reports("a"))});
    // The sound runs from 1 to 3, so it has ended and its player is gone.
    page.run(3.5);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"a play", "a end"}));
    // A tap acts on the state it finds: without a player it starts the sound again after the
    // delay, a playing sound is paused, and a paused one that still has its player resumes at
    // once.
    KXAudioComponent& a = page.audio("a");
    a.didTapGesture();   // ended: not paused, no player
    EXPECT_TRUE(a.isPaused);
    page.run(0.9);
    EXPECT_EQ(page.said().size(), 2u);
    EXPECT_TRUE(a.playBtnView->isHidden()) << "the paused look while the delay runs";
    page.run(0.2);
    EXPECT_EQ(page.said().back(), "a play") << "started again after the delay";
    EXPECT_FALSE(a.playBtnView->isHidden()) << "a restarted sound shows that it plays";
    EXPECT_TRUE(a.stopBtnView->isHidden());
    EXPECT_FLOAT_EQ(a.playBtnView->layer()->speed(), 1.0f) << "and its symbol moves";
    a.didTapGesture();   // playing: pauses
    EXPECT_TRUE(a.isPaused);
    a.didTapGesture();   // paused: resumes
    EXPECT_FALSE(a.isPaused);
    // Less than 2 s of the restarted sound are left, so 3 s are enough to reach its end.
    page.run(3.0);
    EXPECT_EQ(page.said().back(), "a end");
}

TEST_F(Audio, SymbolModeSwitchesItsTwoPicturesAndFreezesTheFrameAnimationWhilePaused) {
    page.sound("a.mp3", 3.0);
    // kPlayAtStart is left out, so the sound waits for play and begins with the paused look.
    page.load({audioObject("a", audioData("a.mp3", "0", false), reports("a"))}, true);
    KXAudioComponent& a = page.audio("a");
    ASSERT_TRUE(a.playBtnView && a.stopBtnView);
    EXPECT_FALSE(a.slider);
    EXPECT_EQ(a.playBtnView->frame(), (gfx::Rect{0, 0, 44, 44}));
    EXPECT_TRUE(a.isPaused) << "not a start-with-the-page sound";
    a.play();
    EXPECT_FALSE(a.playBtnView->isHidden());
    EXPECT_TRUE(a.stopBtnView->isHidden());
    page.run(0.5);
    a.pause();
    EXPECT_TRUE(a.playBtnView->isHidden());
    EXPECT_FALSE(a.stopBtnView->isHidden());
    // A layer speed of 0 stops the time of the animations on it without removing them, and going
    // back to 1 lets them move again.
    EXPECT_FLOAT_EQ(a.playBtnView->layer()->speed(), 0.0f) << "the frame animation is frozen";
    a.play();
    EXPECT_FLOAT_EQ(a.playBtnView->layer()->speed(), 1.0f);
}

TEST_F(Audio, MissingFrameAnimationPicturesAreSkippedWithTheirTrace) {
    // The resources root and the picture caches are shared by the whole process. The old root is
    // kept so that it can be put back for the tests that follow.
    const std::string resources = base::Files::resources();
    testsupport::TempDir art;
    // Both 2 and 61 count among the 60 frames, so the numbering does not run from 1 to 60. The
    // file name has two blanks before the bracket.
    for (int i : {2, 3, 61}) testsupport::writePicture(art.path() + base::formatC("/jz_  (%d).png", i), 4, 4);
    base::Files::setResourcesRoot(art.path());
    // Frames that were loaded from the real resources would otherwise still be found in the cache.
    gfx::Image::clearCaches();
    std::vector<std::string> traces;
    // Only this one message from this one source is kept, so that other traces do not upset the
    // count.
    base::setTraceSink([&](const base::TraceRecord& r) {
        if (r.file == "KXAudioComponent.cpp" && r.message == "Lost the Audio material") traces.push_back(r.message);
    });
    page.sound("a.mp3", 3.0);
    page.load({audioObject("a", audioData("a.mp3", "0", false), kPlayAtStart)});
    page.run(0.1);
    // The sink holds a reference to the local vector, so it has to go before the test returns.
    base::setTraceSink({});
    base::Files::setResourcesRoot(resources);
    gfx::Image::clearCaches();

    EXPECT_EQ(traces.size(), 57u) << "one line for each of the 60 frames but the three present";
    KXAudioComponent& a = page.audio("a");
    EXPECT_EQ(a.playBtnView->animationImages.size(), 3u);
    // The three frames found are spread over the full 3 s of the sound.
    EXPECT_DOUBLE_EQ(a.playBtnView->animationDuration, 3.0) << "one pass of the frames lasts the sound";
    EXPECT_TRUE(a.playBtnView->isAnimating());
}

TEST_F(Audio, UnreadableOrRefusedSourceCountsOneAndAHalfSecondsAndPlaysNothing) {
    struct Case {
        const char* what;
        std::string data;
    };
    // This file can be read, but its single second is below the 1.5 s that are counted at the
    // least.
    page.sound("short.mp3", 1.0);
    const Case cases[] = {
        {"missing file", audioData("missing.mp3", "2", false)},
        {"name outside the folder", audioData("../outside.mp3", "2", false)},
        {"a second of sound", audioData("short.mp3", "2", false)},
        {"online source that cannot be reached",
         "<LocalSourceID>http://127.0.0.1:9/none.mp3</LocalSourceID><IsOnlineSource>true</IsOnlineSource>"
         "<Delay>2</Delay>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page.load({audioObject("a", c.data, reports("a"))});
        KXAudioComponent& a = page.audio("a");
        // The same 1.5 s stand in for a length that could not be found, and the delay of 2 s is
        // added to them for the page: 3.5.
        EXPECT_DOUBLE_EQ(a.playerDuration(), 1.5);
        EXPECT_FLOAT_EQ(a.startPageTime(), 3.5f);
    }
    // The refused name never reaches the player: no file outside is opened.
    for (const auto& call : media::FakeAudio::calls()) EXPECT_EQ(call.url.find(".."), std::string::npos) << call.url;
}

class AudioBar : public ::testing::Test {
protected:
    // The delay is a text because it goes into the XML as it is. Running a millisecond past it
    // leaves the sound just started.
    void load(double seconds, bool loop, const std::string& delay = "0") {
        page.sound("a.mp3", seconds);
        page.load({audioObject("a", audioData("a.mp3", delay, loop, true), kPlayAtStart + reports("a"))});
        page.run(std::stod(delay) + 0.001);
    }
    KXAudioComponent& a() { return page.audio("a"); }
    // The reader drags the thumb to `value` and lets go.
    void release(float value) {
        // These are the events of a real drag, in their order: the touch halts the sound, the new
        // value is reported, and letting go seeks and plays on.
        a().touchDown();
        a().slider->setValue(value);
        a().valueChanged();
        a().touchUp();
    }
    MediaPage page;
};

TEST_F(AudioBar, BuildsTheBarWithItsPicturesSliderAndLabel) {
    load(42.0, false);
    KXAudioComponent& s = a();
    ASSERT_TRUE(s.slider && s.timeLab && s.controlBarPlay && s.controlBarPause);
    EXPECT_FALSE(s.playBtnView);
    EXPECT_EQ(s.controlBarPlay->frame(), (gfx::Rect{5, 5, 30, 30}));
    EXPECT_FLOAT_EQ(s.slider->frame().origin.x, 35.0f);
    // The slider reports its value once, when the thumb is let go, and not during the drag.
    EXPECT_FALSE(s.slider->continuous);
    // The slider's scale is the sound's length, so its values are seconds.
    EXPECT_FLOAT_EQ(s.slider->maximumValue(), 42.0f);
    // The row is laid out from left to right: 5 of margin, 30 of picture, the slider from 35, and
    // the label 5 after the slider's end.
    EXPECT_NEAR(s.timeLab->frame().origin.x, 35 + s.slider->frame().size.width + 5, 1e-3);
    EXPECT_FALSE(s.controlBarPause->isHidden()) << "playing shows the pause picture";
    EXPECT_TRUE(s.controlBarPlay->isHidden());
    page.run(7.05);
    // The label cuts the time to whole seconds, while the slider keeps the fraction.
    EXPECT_EQ(s.timeLab->text(), "00:07/00:42");
    EXPECT_NEAR(s.slider->value(), 7.05f, 0.02f);
}

TEST_F(AudioBar, SeeksToWholeSecondsAndTheLabelPassesTheHour) {
    load(3725.0, false);
    release(3600.7f);
    const auto& calls = media::FakeAudio::calls();
    ASSERT_FALSE(calls.empty());
    // The last call is the play, so the seek was made before the sound went on.
    EXPECT_EQ(calls.back().op, "play");
    bool sought = false;
    for (const auto& c : calls)
        if (c.op == "seek") {
            EXPECT_DOUBLE_EQ(c.position, 3600.0) << "the position is taken in whole seconds";
            sought = true;
        }
    EXPECT_TRUE(sought);
    EXPECT_TRUE(a().isProgressRunning()) << "playing again after the release";
    page.run(0.05);
    EXPECT_EQ(a().timeLab->text(), "01:00:00/01:02:05");
    // The value is cut to 3724, or 01:02:04. Another 0.95 s brings the sound to 3724.95, still
    // short of its end at 3725, and the label still shows :04.
    release(3724.2f);
    page.run(0.95);
    EXPECT_EQ(a().timeLab->text(), "01:02:04/01:02:05");
}

TEST_F(AudioBar, HeldSliderStopsTheProgressAndAReleaseOfAPausedSoundResumesIt) {
    load(60.0, false);
    page.run(2.0);
    a().touchDown();
    EXPECT_TRUE(a().sliderMoveing);
    EXPECT_FALSE(a().isProgressRunning());
    // The player itself stands still while the thumb is held, not just the display.
    EXPECT_EQ(a().player->rate(), 0.0f);
    a().slider->setValue(30.0f);
    a().valueChanged();
    a().touchUp();
    EXPECT_EQ(a().player->rate(), 1.0f) << "a started sound plays on after the release";
    page.run(1.0);
    // The release went to 30 and one second has passed since.
    EXPECT_NEAR(a().player->currentTime(), 31.0, 0.02);
    // Going on after a drag is not reported as a start, whereas resuming after a pause is.
    EXPECT_EQ(page.said(), (std::vector<std::string>{"a play"}));
}

TEST_F(AudioBar, ReleaseNearTheEndEndsTheSoundAsItsNaturalEnd) {
    struct Case {
        const char* what;
        bool loop;
        float at;
        std::vector<std::string> said;
    };
    // The nearness to the end is judged by the slider's own value, before it is cut to whole
    // seconds: 59.96 is 0.04 s from the end and ends the sound, though cut to 59 it would be a
    // full second away. 59.9 is too far off, and the sound plays on.
    const Case cases[] = {
        {"within 0.05 s", false, 59.96f, {"a play", "a end"}},
        {"at the end", false, 60.0f, {"a play", "a end"}},
        {"0.1 s before", false, 59.9f, {"a play"}},
        {"looping, within 0.05 s", true, 59.97f, {"a play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(60.0, c.loop, "1");
        release(c.at);
        EXPECT_EQ(page.said(), c.said);
        // Two reports, the start and the end, mark the cases where the sound is over.
        const bool ended = c.said.size() == 2;
        if (ended) {
            // An end reached with the slider clears up like a natural one: the player goes, and
            // the label and slider return to zero.
            EXPECT_FALSE(a().player);
            EXPECT_EQ(a().timeLab->text(), "00:00/00:00");
            EXPECT_FLOAT_EQ(a().slider->value(), 0.0f);
        }
        // Letting go at the end of a looping sound differs from a natural pass, which goes on at
        // once. Here the delay of 1 s runs again with a player at rate 0, and the sound moves only
        // after it.
        if (c.loop) {
            EXPECT_TRUE(a().isStartPending()) << "a looping sound starts again after its delay";
            page.run(0.9);
            EXPECT_EQ(a().player->rate(), 0.0f);
            page.run(0.2);
            EXPECT_EQ(a().player->rate(), 1.0f);
            EXPECT_EQ(page.said(), c.said) << "a loop pass reports no start";
        }
    }
}

TEST(AudioSourceDuration, OnlineSourceThatNeverAnswersGivesNoneOnceItsWaitIsOver) {
    // A server that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which lets the system choose a free one. getsockname reads it back for the
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing ever accepts the connection. The system completes it from the waiting queue all the
    // same, so the client gets through, sends its request and hears nothing.
    ASSERT_EQ(::listen(listener, 4), 0);
    // getsockname reads this as the size of the buffer, so it must be set before the call.
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/sound.mp3";

    // There is no MediaPage in this test, so no fake is in place and the real probe is the one
    // asked.
    EXPECT_FALSE(media::FakeAudio::isInstalled());
    EXPECT_FALSE(media::sourceDuration(url, 0.3)) << "the probe gives up instead of waiting for ever";
    ::close(listener);
}

TEST_F(Audio, TapsOnThePlaySymbolAndOnTheBarPicturesStartAndPauseTheSound) {
    page.sound("s.mp3", 30.0);
    page.sound("b.mp3", 30.0);
    page.load({audioObject("s", audioData("s.mp3", "0", false), reports("s")),
               audioObject("b", audioData("b.mp3", "0", false, true), reports("b"))});
    // The bar is moved away from the symbol so that a tap can reach only one of the two sounds.
    page.object("b")->view()->setFrame({10, 300, 300, 40});
    page.run(0.1);
    // The first entry spells out the pair type, which lets the second be written in bare braces.
    // On the bar, y = 320 is 20 below its top, within the picture that spans 5 to 35.
    for (const auto& [id, at] : {std::pair{std::string("s"), gfx::Point{30, 40}}, {"b", gfx::Point{30, 320}}}) {
        SCOPED_TRACE(id);
        KXAudioComponent& a = page.audio(id);
        ui::Touches::tap(at);
        page.run(0.5);
        EXPECT_FALSE(a.isPaused);
        EXPECT_TRUE(a.playing);
        EXPECT_EQ(page.said().back(), id + " play");
        ui::Touches::tap(at);
        page.run(0.5);
        EXPECT_TRUE(a.isPaused) << "the second tap pauses";
        EXPECT_EQ(a.player->rate(), 0.0f);
    }
    // One start for each sound and nothing else: pausing is not reported.
    EXPECT_EQ(page.said(), (std::vector<std::string>{"s play", "b play"}));
}

namespace {

// A 16-bit mono PCM WAV file of silence lasting `seconds` at 8 kHz.
void writeWav(const std::string& path, double seconds) {
    const std::uint32_t rate = 8000;
    // Two seconds give 16000 samples, and at two bytes each 32000 bytes of data.
    const std::uint32_t samples = std::uint32_t(seconds * rate);
    const std::uint32_t data = samples * 2;
    std::string bytes;
    // WAV numbers have their lowest byte first. Shifting the bytes out one by one gives that order
    // on any machine.
    auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&bytes](std::uint16_t v) {
        bytes.push_back(char(v & 0xff));
        bytes.push_back(char(v >> 8));
    };
    bytes += "RIFF";
    // This size counts what follows it: 36 bytes of header and the data, 32036 for two seconds.
    u32(36 + data);
    bytes += "WAVEfmt ";
    // The length of the format block, which is the sum of the six fields that follow: 2 + 2 + 4 +
    // 4 + 2 + 2.
    u32(16);
    u16(1);          // PCM
    u16(1);          // mono
    u32(rate);
    u32(rate * 2);   // bytes a second
    u16(2);          // bytes a frame
    u16(16);         // bits a sample
    bytes += "data";
    u32(data);
    bytes.append(data, '\0');
    // A failed ASSERT leaves only this helper, and the test that called it goes on.
    ASSERT_TRUE(base::Files::writeAtomic(path, std::string_view(bytes)));
}

} // namespace

TEST(AudioDecoded, RealSoundFileGivesItsLengthAndEndsOnTheVirtualClock) {
    MediaPage page;
    // The fake has to go after the page is made and before it loads, because the length is read
    // from the real file during the load.
    media::FakeAudio::uninstall();
    writeWav(page.file("tone.wav"), 2.0);
    page.load({audioObject("a", audioData("tone.wav", "0.5", false), kPlayAtStart + reports("a"))});
    KXAudioComponent& a = page.audio("a");
    EXPECT_NEAR(a.playerDuration(), 2.0, 1e-3);
    // The delay of 0.5 s and the 2 s read from the file.
    EXPECT_NEAR(a.startPageTime(), 2.5f, 1e-3);
    page.run(3.0);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"a play", "a end"}));
    EXPECT_NEAR(page.log[0].time, 0.5, 1e-3);
    EXPECT_NEAR(page.log[1].time, 2.5, 0.02);
}

TEST(AudioDecoded, ASoundThatCannotBeDecodedEndsAtOnceAndTheAutoPlayPageTurns) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loop;
    };
    // An MPEG audio frame header followed by nothing a decoder can use.
    std::string frame = std::string("\xff\xfb\x90\x64", 4) + std::string(68, '\0');
    // The bytes fail in different ways: three are too few for any sound, while 72 begin like a
    // frame but carry nothing to play.
    const Case cases[] = {
        {"3 bytes", "ID3", false},
        {"72 bytes", frame, false},
        {"3 bytes, looping", "ID3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own page, so the log and the count of page turns start from nothing.
        MediaPage page;
        media::FakeAudio::uninstall();
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before the page loads.
        std::ofstream(page.file("broken.mp3"), std::ios::binary) << c.bytes;
        page.pc->setIsAutoPlay(true);
        page.load({audioObject("a", audioData("broken.mp3", "0", c.loop), kPlayAtStart + reports("a"))});
        page.run(0.5);
        KXAudioComponent& a = page.audio("a");
        EXPECT_FALSE(a.playing);
        EXPECT_FALSE(a.player);
        if (c.loop) {
            // A looping sound is not counted and does not try again.
            EXPECT_EQ(page.said(), (std::vector<std::string>{"a play"}));
            // The page turn below is checked only for the sounds that the page waits for.
            continue;
        }
        const auto said = page.said();
        EXPECT_EQ(said, (std::vector<std::string>{"a play", "a end"}));
        // A failed EXPECT does not end the test, so the second entry is read only if it is there.
        if (said.size() == 2) {
            EXPECT_LT(page.log[1].time, 0.1);
        }
        // The end came within the first 0.1 s and the turn follows 2 s later, so it has happened
        // by 2.5 s.
        page.run(2.0);
        EXPECT_EQ(page.turner->count("next"), 1) << "the page's play count was released";
    }
}
