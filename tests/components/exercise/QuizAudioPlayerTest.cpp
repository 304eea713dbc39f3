// The quiz's sound button: a sound played from its start with the stop
// picture and a ring following its time ten times a second; stopping keeps
// the position and a tap plays on from there; a sound that ends by itself
// goes back to its start with an empty ring; a file that is not a sound
// plays nothing and leaves no timer; loading another sound or letting the
// button go stops the first.
#include "components/exercise/AudioButton.h"
#include "components/exercise/QuizAudioPlayer.h"
#include "tests/components/exercise/QuizkitFixture.h"

#include "platform/media/FakeAudio.h"
#include "platform/ui/Control.h"

#include <string>
#include <vector>

using namespace quizkit;

namespace {

using Ops = std::vector<std::string>;

} // namespace

class QuizAudioPlayerTest : public QuizkitTest {
protected:
    void SetUp() override {
        QuizkitTest::SetUp();
        player = QuizAudioPlayer::initWithFrame({700, 10, 50, 50});
        content().addSubview(player);
    }
    void tap() { player->audioBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }
    bool showsPlay() const { return player->audioBtn->image == named("play.png"); }
    bool showsStop() const { return player->audioBtn->image == named("stop.png"); }
    bool ticking() const { return player->processTimer && player->processTimer->isValid(); }

    base::Strong<QuizAudioPlayer> player;
};

TEST_F(QuizAudioPlayerTest, HoldsItsRoundButtonReadyToPlay) {
    ASSERT_TRUE(player->audioBtn);
    EXPECT_EQ(player->audioBtn->superview(), player.get());
    EXPECT_EQ(player->audioBtn->frame(), (gfx::Rect{0, 0, 50, 50}));
    EXPECT_TRUE(player->audioBtn->userInteractionEnabled());
    ASSERT_TRUE(named("play.png"));
    EXPECT_TRUE(showsPlay());
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    EXPECT_FALSE(player->audioPlayer);
    EXPECT_FALSE(ticking());
}

TEST_F(QuizAudioPlayerTest, PlaysFromTheStartAndTheRingFollowsTheSoundsTime) {
    const auto a = sound("a.mp3", 10);
    player->playMusic(a);
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play"}));
    ASSERT_TRUE(player->audioPlayer);
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(showsStop());
    EXPECT_TRUE(ticking());
    EXPECT_DOUBLE_EQ(player->processTimer->interval(), 0.1);
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);   // the first tick at once

    loop().runFor(2.55);
    // The last tick came at 2.5 s.
    EXPECT_NEAR(player->audioBtn->progress, 0.25, 0.011);
    loop().runFor(1.5);
    EXPECT_NEAR(player->audioBtn->progress, 0.40, 0.011);
}

TEST_F(QuizAudioPlayerTest, StoppingKeepsThePositionAndATapPlaysOnFromThere) {
    const auto a = sound("a.mp3", 10);
    player->playMusic(a);
    loop().runFor(4.05);
    player->stopPlayMusic();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_NEAR(player->audioPlayer->currentTime(), 4.05, 0.01);
    EXPECT_TRUE(showsPlay());
    EXPECT_FALSE(ticking());
    // The ring keeps the value of the last tick.
    EXPECT_NEAR(player->audioBtn->progress, 0.40, 0.011);
    loop().runFor(3);
    EXPECT_NEAR(player->audioBtn->progress, 0.40, 0.011);

    tap();
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(showsStop());
    EXPECT_TRUE(ticking());
    EXPECT_NEAR(player->audioBtn->progress, 0.405, 0.011);   // ticked at once
    loop().runFor(1.0);
    EXPECT_NEAR(player->audioPlayer->currentTime(), 5.05, 0.02);
    EXPECT_NEAR(player->audioBtn->progress, 0.505, 0.011);

    // A tap while playing stops it again.
    tap();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(showsPlay());
    EXPECT_FALSE(ticking());
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play", "stop", "play", "stop"}));
}

TEST_F(QuizAudioPlayerTest, ASoundThatEndsByItselfGoesBackToItsStartWithAnEmptyRing) {
    const auto a = sound("a.mp3", 2);
    player->playMusic(a);
    loop().runFor(1.55);
    EXPECT_NEAR(player->audioBtn->progress, 0.75, 0.011);
    loop().runFor(1.0);
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_DOUBLE_EQ(player->audioPlayer->currentTime(), 0);
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    EXPECT_TRUE(showsPlay());
    EXPECT_FALSE(ticking());

    // The next tap plays it from the start.
    tap();
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    loop().runFor(0.5);
    EXPECT_NEAR(player->audioPlayer->currentTime(), 0.5, 0.01);
}

TEST_F(QuizAudioPlayerTest, LoadedAndStoppedAtOnceTheSoundWaitsAtItsStart) {
    // What a question page does when it becomes the current page.
    const auto a = sound("a.mp3", 10);
    player->playMusic(a);
    player->stopPlayMusic();
    loop().runFor(5);
    EXPECT_DOUBLE_EQ(player->audioPlayer->currentTime(), 0);
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    EXPECT_TRUE(showsPlay());
    EXPECT_FALSE(ticking());
    tap();
    loop().runFor(1);
    EXPECT_NEAR(player->audioPlayer->currentTime(), 1, 0.01);
}

TEST_F(QuizAudioPlayerTest, AFileThatIsNoSoundPlaysNothingAndLeavesNoTimer) {
    const auto missing = sound("missing.mp3", -1);
    player->playMusic(missing);
    EXPECT_FALSE(player->audioPlayer);
    EXPECT_FALSE(ticking());
    EXPECT_TRUE(showsPlay());
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    tap();
    EXPECT_FALSE(player->audioPlayer);
    EXPECT_FALSE(ticking());
    EXPECT_TRUE(showsPlay());

    // After a good sound, a bad one stops the good one.
    const auto a = sound("a.mp3", 10);
    player->playMusic(a);
    loop().runFor(1);
    player->playMusic(missing);
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play", "stop"}));
    EXPECT_FALSE(ticking());
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
}

TEST_F(QuizAudioPlayerTest, ASecondSoundReplacesTheFirstWithOneTimer) {
    const auto a = sound("a.mp3", 10);
    const auto b = sound("b.mp3", 4);
    player->playMusic(a);
    loop().runFor(3.05);
    auto first = player->processTimer;
    player->playMusic(b);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play", "stop"}));
    EXPECT_EQ(media::FakeAudio::ops(b), (Ops{"open", "play"}));
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    loop().runFor(1.05);
    EXPECT_NEAR(player->audioBtn->progress, 0.25, 0.03);
    // The first player's end would not reach the button any more.
    loop().runFor(10);
    EXPECT_FLOAT_EQ(player->audioBtn->progress, 0);
    EXPECT_TRUE(showsPlay());
}

TEST_F(QuizAudioPlayerTest, LettingTheButtonGoStopsTheSoundAndItsTimer) {
    const auto a = sound("a.mp3", 10);
    player->playMusic(a);
    loop().runFor(1);
    base::Weak<base::Timer> timer = player->processTimer;
    base::Weak<AudioButton> button = player->audioBtn;
    player->removeFromSuperview();
    player.reset();
    loop().runUntilIdle();
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play", "stop"}));
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    EXPECT_TRUE(button.expired());
    loop().runFor(20);   // nothing fires on the released view
    EXPECT_EQ(media::FakeAudio::ops(a), (Ops{"open", "play", "stop"}));
}
