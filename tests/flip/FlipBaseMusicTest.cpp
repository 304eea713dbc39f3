// The book's background music: a looping player over the book's music file,
// prepared by openBook, played again when a film asks for it, and the basic
// panel's music button kept in step (selected while the music is off).
#include "FlipBaseFixture.h"

#include "panel/KXBasicControlPanelViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/FakeAudio.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <string>

namespace fliptest {
namespace {

// The id goes into the XML as it stands, without escaping, so a caller must pass text free of
// markup characters. Page "a" is the start page and the one page of the one section, which matches
// the single page that open writes to the folder.
std::string musicBook(const std::string& musicId) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Music</Name><BookType>interact_book</BookType>
    <BookWidth>1024</BookWidth><BookHeight>768</BookHeight>
    <BackgroundMusicId>)" + musicId + R"(</BackgroundMusicId></BookInfo>
  <Pages><Page><ID>a</ID></Page></Pages>
  <StartPageID>a</StartPageID>
  <Sections><Section><Pages><Page>a</Page></Pages></Section></Sections>
</Book>
)";
}

class FlipBaseMusic : public ::testing::Test {
protected:
    // The fake must be in place before a test body runs, because open sets a duration on it and
    // openBook prepares the player.
    void SetUp() override { media::FakeAudio::install(); }

    // A turner over a book whose music id is `musicId`; the sound at
    // <folder>/music.mp3 lasts 60 s.
    base::Strong<LandingTurner> open(const std::string& musicId) {
        // The counter gives each call its own folder, music1, music2 and so on, so a test that
        // opens several books in a loop never writes over an earlier one.
        folder = writeBook(dir, "music" + std::to_string(++books), musicBook(musicId), {{"a", pageXml("a")}});
        // The sound is set under music.mp3 whatever id the book names, and before openBook looks
        // for it. A book asking for "missing.mp3" therefore finds nothing although its folder has
        // a sound.
        media::FakeAudio::setDuration(folder + "/music.mp3", 60);
        book = readBook(folder);
        auto turner = base::make<LandingTurner>();
        turner->setRootPath(folder);
        turner->setBookEntity(book);
        turner->openBook();
        return turner;
    }
    static void advance(double seconds) { base::RunLoop::main().advance(seconds); }

    TempDir dir;
    int books = 0;
    // This and the book below are replaced by each call of open, so they belong to the last book
    // opened.
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
};

TEST_F(FlipBaseMusic, OpenBookPreparesALoopingPlayerThatWaitsForTheTurner) {
    auto turner = open("music.mp3");
    ASSERT_TRUE(turner->backgroundMusic);
    EXPECT_EQ(turner->backgroundMusic->numberOfLoops(), -1);
    EXPECT_FALSE(turner->backgroundMusic->isPlaying());
    turner->playBackgroundMusic();
    // With a 60 s sound, 130 s is two full passes and 10 s of the third, hence the position of 10
    // below.
    advance(130);   // past two passes: it goes round
    EXPECT_TRUE(turner->backgroundMusic->isPlaying());
    EXPECT_NEAR(turner->backgroundMusic->currentTime(), 10, 0.1);
}

TEST_F(FlipBaseMusic, StopThenPlayStartsAgainFromTheBeginningAndPauseResumes) {
    auto turner = open("music.mp3");
    // The reference is good only while the turner keeps this same player, so the test relies on
    // stop, pause and play not replacing it.
    auto& music = *turner->backgroundMusic;
    turner->playBackgroundMusic();
    advance(10);
    turner->stopBackgroundMusic();
    EXPECT_FALSE(music.isPlaying());
    EXPECT_DOUBLE_EQ(music.currentTime(), 0);
    // Time spent stopped must not count: after 3 s of the new play the position is 3, not 8 or 13.
    advance(5);
    turner->playBackgroundMusic();
    advance(3);
    EXPECT_NEAR(music.currentTime(), 3, 0.1);

    turner->pauseBackgroundMusic();
    advance(5);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_NEAR(music.currentTime(), 3, 0.1);
    // Play after a pause goes on from 3, so 2 s later the position is 5; a start from the
    // beginning would give 2.
    turner->playBackgroundMusic();
    advance(2);
    EXPECT_NEAR(music.currentTime(), 5, 0.1);
}

TEST_F(FlipBaseMusic, AFilmAskingForTheMusicPlaysItAgain) {
    auto turner = open("music.mp3");
    turner->playBackgroundMusic();
    advance(4);
    turner->pauseBackgroundMusic();
    // The turner is not named in the post, so only its own observation can start the music. The
    // position of 4 shows that the paused music goes on instead of starting again.
    base::NotificationCenter::defaultCenter().post("PlayBackgroundMusic");
    EXPECT_TRUE(turner->backgroundMusic->isPlaying());
    EXPECT_NEAR(turner->backgroundMusic->currentTime(), 4, 0.1);
}

TEST_F(FlipBaseMusic, TheBasicPanelsMusicButtonIsSelectedWhileTheMusicIsOff) {
    auto turner = open("music.mp3");
    auto panel = KXBasicControlPanelViewController::create();
    panel->view();
    ASSERT_TRUE(panel->btnBgMusic);
    turner->setControlPanelViewController(panel);
    struct Step {
        void (KXFlipBaseController::*op)();
        bool selected;
    };
    // The expected state changes at every step, so from the second step on a call that left the
    // button alone would fail.
    for (const Step s : {Step{&KXFlipBaseController::playBackgroundMusic, false},
                         Step{&KXFlipBaseController::pauseBackgroundMusic, true},
                         Step{&KXFlipBaseController::playBackgroundMusic, false},
                         Step{&KXFlipBaseController::stopBackgroundMusic, true}}) {
        ((*turner).*s.op)();
        EXPECT_EQ(panel->btnBgMusic->isSelected(), s.selected);
    }
}

TEST_F(FlipBaseMusic, WithoutAPlayerNothingHappensTheButtonIncluded) {
    // No music id, a file that is not there, a name leaving the folder.
    for (const std::string id : {"", "missing.mp3", "../music.mp3", "/music.mp3"}) {
        SCOPED_TRACE("music id \"" + id + "\"");
        auto turner = open(id);
        EXPECT_FALSE(turner->backgroundMusic);
        auto panel = KXBasicControlPanelViewController::create();
        panel->view();
        ASSERT_TRUE(panel->btnBgMusic);
        // Selected by hand first: play would clear the button if there were music, so a button
        // still selected shows that play left it alone.
        panel->btnBgMusic->setSelected(true);
        turner->setControlPanelViewController(panel);
        turner->playBackgroundMusic();
        EXPECT_TRUE(panel->btnBgMusic->isSelected());
        turner->stopBackgroundMusic();
        turner->pauseBackgroundMusic();
    }
    // A missing sound may be looked for, but nothing was played or seeked.
    for (const auto& call : media::FakeAudio::calls()) EXPECT_EQ(call.op, "open") << call.url;
}

TEST_F(FlipBaseMusic, CloseStopsTheMusicAndTheReleasedTurnerHearsNoMore) {
    auto turner = open("music.mp3");
    // A weak pointer, so that the test does not keep the player alive itself and can see it go
    // with the turner.
    base::Weak<media::AudioPlayer> player = turner->backgroundMusic;
    turner->playBackgroundMusic();
    advance(1);
    turner->close();
    EXPECT_FALSE(player.lock()->isPlaying());
    turner->playBackgroundMusic();
    turner.reset();
    // The pool may still hold references after the reset, so it is drained before the player is
    // expected to be gone.
    base::drainReleasePool();
    EXPECT_TRUE(player.expired());
    // The observation went with the turner.
    base::NotificationCenter::defaultCenter().post("PlayBackgroundMusic");
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(), 0u);
}

} // namespace
} // namespace fliptest
