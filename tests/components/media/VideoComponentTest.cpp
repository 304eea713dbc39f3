// The film object: its record, its cover and play button, the two start
// reports and the reveal delays on the virtual clock, pause, stop and play
// again, the looping film, stop with its background-music requests and no
// end event, one player at a time, the launch page's start time, and a real
// film written by the test.
#include "components/media/VideoComponent.h"
#include "components/media/VideoEntity.h"

#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/FakeMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include "tests/support/PageObjectFixture.h"
#include "tools/filmmaker/FilmWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace video_component_test {

base::RunLoop& loop() { return base::RunLoop::main(); }

const char* const kPlayAtStart = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";

std::string behavior(const std::string& event, const std::string& function, const std::string& value = "") {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID></FunctionObjectID><Value>" + value + "</Value></Behavior>";
}

// Behaviours that ask the turner for the page "<id> play" at each start
// report and "<id> end" at each end report.
std::string reports(const std::string& id) {
    return behavior("BEHAVIRO_ON_AUDIO_VIDEO_PLAY", "FUNCTION_GOTO_PAGE", id + " play") +
           behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_GOTO_PAGE", id + " end");
}

std::string videoObject(const std::string& id, const std::string& data, const std::string& container = "") {
    std::string rest = container;
    std::string behaviors;
    // Behaviours are lifted out of the container text in their order and put back within one
    // Behaviors element, so a caller can join flags and behaviours in one string. The search
    // starts anew each time because erasing moves the text.
    for (std::size_t at; (at = rest.find("<Behavior>")) != std::string::npos;) {
        const std::size_t end = rest.find("</Behavior>", at) + std::string("</Behavior>").size();
        behaviors += rest.substr(at, end - at);
        rest.erase(at, end - at);
    }
    if (!behaviors.empty()) rest += "<Behaviors>" + behaviors + "</Behaviors>";
    std::ostringstream s;
    // The view tests and the taps count on this frame: a point on the page is the object's own
    // point plus (100, 200).
    s << "<Container><ID>" << id << "</ID><X>100</X><Y>200</Y><Width>320</Width><Height>180</Height>"
      << "<Rotation>0</Rotation>" << rest
      << "<Component><ClassName>com.kx.flex.components.objects.kxVideo::KXLocalVideoComponent</ClassName><Data>"
      << data << "</Data></Component></Container>";
    return s.str();
}

std::string videoData(const std::string& file, const std::string& delay, bool loop, const std::string& more = "") {
    return "<LocalSourceID>" + file + "</LocalSourceID><Delay>" + delay + "</Delay><AutoLoop>" +
           (loop ? "true" : "false") + "</AutoLoop>" + more;
}

struct Report {
    std::string what;
    double time;
    // Times are sums of clock steps: equal within a nanosecond.
    bool operator==(const Report& o) const { return what == o.what && std::fabs(time - o.time) < 1e-9; }
};

std::ostream& operator<<(std::ostream& out, const Report& r) { return out << r.what << "@" << r.time; }

// A page in a window with stand-in films; the turner's go-to requests are
// the objects' reports, noted with the loop's time.
struct FilmPage : testsupport::ShownPage {
    FilmPage() {
        media::FakeMovie::install();
        // Dropping five characters removes "goto ", so "goto v play" becomes "v play". Go-to
        // requests that are no reports are logged as well, such as "up" and "click" in the tap
        // test. The time is the loop's own and not counted from load().
        turner->onGoto = [this] { log.push_back(Report{turner->calls.back().substr(5), loop().now()}); };
    }
    ~FilmPage() { media::FakeMovie::uninstall(); }

    std::vector<Report> log;

    void load(const std::vector<std::string>& objects, bool begin = true) {
        pc->clean();
        pc->loadEntity(testsupport::pageOf(objects));
        if (begin) pc->beginView();
    }
    void film(const std::string& name, double seconds) const {
        media::FakeMovie::setDuration(folder() + "/" + name, seconds);
    }
    VideoComponent& video(const std::string& id) const {
        auto k = object(id);
        EXPECT_TRUE(k && k->component) << id;
        auto* v = k ? dynamic_cast<VideoComponent*>(k->component.get()) : nullptr;
        EXPECT_TRUE(v) << id;
        return *v;
    }
    std::vector<std::string> whats() const {
        std::vector<std::string> out;
        for (const auto& r : log) out.push_back(r.what);
        return out;
    }
};

TEST(VideoRecord, ReadsFlagsCoverAndAFractionalDelay) {
    struct Case {
        const char* what;
        std::string data;
        bool loop, bar, online;
        // No value stands for an absent cover element and an empty string for an empty one; the
        // record keeps the two apart.
        std::optional<std::string> cover;
        float delay;
    };
    // An absent bar flag means the bar shows, yet a present empty one hides it, while the loop and
    // online flags are false when absent. YES and t read as true, no and 0 as false. The delay
    // takes the number at the front of the text, past a leading space: " 2.25s" gives 2.25.
    const Case cases[] = {
        {"nothing: the bar shows", "", false, true, false, std::nullopt, 0},
        {"platform flags", "<AutoLoop>YES</AutoLoop><VideoControlBarIsShow>0</VideoControlBarIsShow>"
                           "<IsOnlineSource>t</IsOnlineSource>",
         true, false, true, std::nullopt, 0},
        {"no and false", "<AutoLoop>no</AutoLoop><VideoControlBarIsShow>false</VideoControlBarIsShow>", false, false,
         false, std::nullopt, 0},
        {"an empty bar flag hides the bar", "<VideoControlBarIsShow></VideoControlBarIsShow>", false, false, false,
         std::nullopt, 0},
        {"half a second", "<Delay>0.5</Delay><CoverSourceID>cover.png</CoverSourceID>", false, true, false,
         "cover.png", 0.5f},
        {"leading number", "<Delay> 2.25s</Delay><CoverSourceID></CoverSourceID>", false, true, false, "", 2.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::dynamic_pointer_cast<VideoEntity>(testsupport::decodeRecord(videoObject("v", c.data)));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isAutoLoop, c.loop);
        EXPECT_EQ(record->isLoopPlay, c.loop);
        EXPECT_EQ(record->showControlBar, c.bar);
        EXPECT_EQ(record->isOnlineVideo, c.online);
        EXPECT_EQ(record->coverName, c.cover);
        EXPECT_FLOAT_EQ(record->delayCount, c.delay);
    }
}

TEST(VideoView, CoverAndPlayButtonFollowTheRecord) {
    FilmPage page;
    // This is the one picture written; the two other cover names lead outside the folder or to no
    // file, and both must leave the cover empty.
    testsupport::writePicture(page.folder() + "/cover.png", 8, 8, 0xff112233u);
    struct Case {
        const char* what;
        std::string data, container;
        // Shown when the bar is on and the film waits to be started; either a hidden bar or a
        // start with the page hides it.
        bool buttonShown;
        bool coverFromFolder;   // else: no cover picture (the framework's "Video.png" is not in the tests)
    };
    const Case cases[] = {
        {"bar, waits for a tap", videoData("f.mp4", "0", false, "<CoverSourceID>cover.png</CoverSourceID>"), "",
         true, true},
        {"no bar", videoData("f.mp4", "0", false, "<VideoControlBarIsShow>false</VideoControlBarIsShow>"), "",
         false, false},
        {"starts with the page", videoData("f.mp4", "0", false), kPlayAtStart, false, false},
        {"cover outside the folder", videoData("f.mp4", "0", false, "<CoverSourceID>../cover.png</CoverSourceID>"),
         "", true, false},
        {"missing cover", videoData("f.mp4", "0", false, "<CoverSourceID>none.png</CoverSourceID>"), "", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page.load({videoObject("v", c.data, c.container)}, false);
        VideoComponent& v = page.video("v");
        ASSERT_TRUE(v.uicomponent && v.videoCoverImg && v.videoPlayBtn);
        EXPECT_EQ(v.uicomponent->frame(), (gfx::Rect{100, 200, 320, 180}));
        EXPECT_EQ(v.videoCoverImg->frame(), (gfx::Rect{0, 0, 320, 180}));
        // 60 × 60 in the middle of 320 × 180: (320 − 60) / 2 = 130 and (180 − 60) / 2 = 60.
        EXPECT_EQ(v.videoPlayBtn->frame(), (gfx::Rect{130, 60, 60, 60}));
        EXPECT_EQ(!v.videoPlayBtn->isHidden(), c.buttonShown);
        EXPECT_EQ(v.videoCoverImg->image() != nullptr, c.coverFromFolder);
        EXPECT_EQ(v.uicomponent->subviews().back(), v.videoPlayBtn) << "the button lies above the cover";
    }
}

// With a delay of 2 s the start step falls at 2.0 s and the reveal at 2.4 s. The looks at 1.9 s,
// 2.2 s and 2.5 s lie before, between and after the two, so each report is seen to come by itself.
TEST(VideoPlay, StartsAfterItsDelayWithTwoReportsAndRevealsLater) {
    FilmPage page;
    page.film("f.mp4", 10.0);
    page.load({videoObject("v", videoData("f.mp4", "2", false), std::string(kPlayAtStart) + reports("v"))});
    VideoComponent& v = page.video("v");
    ASSERT_TRUE(v.player) << "the first play makes the player";
    page.run(1.9);
    EXPECT_TRUE(page.log.empty());
    EXPECT_EQ(v.player->playbackState(), media::MoviePlaybackState::Stopped);
    page.run(0.3);
    // The player's state change reports at the start step's next turn, the
    // reveal 0.4 s after the start step.
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 2.0}}));
    page.run(0.3);
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 2.0}, {"v play", 2.4}}));
    EXPECT_TRUE(v.videoCoverImg->isHidden());
    EXPECT_FALSE(v.player->view()->isHidden());
    EXPECT_EQ(page.pc->playCounter, 1) << "the two reports count one run";
    EXPECT_EQ(media::FakeMovie::calls().at(1).op, "play");
    EXPECT_DOUBLE_EQ(media::FakeMovie::calls().at(1).time, 2.0);

    // Pause and play: the start step at once, the reveal 0.2 s later.
    page.log.clear();
    // Paused at 2.5 s and played at 3.5 s: no Delay this time, so the reports come at 3.5 s and
    // 3.5 + 0.2 = 3.7 s.
    v.pause();
    EXPECT_FALSE(VideoComponent::isExist());
    page.run(1.0);
    v.play();
    page.run(1.0);
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 3.5}, {"v play", 3.7}}));

    // Stop and play: the Delay applies again.
    page.log.clear();
    // Stopped at 4.5 s and played at 5.5 s: the start step waits 2 s until 7.5 s, and the look at
    // 7.4 s still finds nothing. The reveal keeps the shorter 0.2 s; the 0.4 s belongs to the
    // player's first start.
    v.stop();
    page.run(1.0);
    v.play();
    page.run(1.9);
    EXPECT_TRUE(page.log.empty());
    page.run(0.5);
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 7.5}, {"v play", 7.7}}));
    EXPECT_EQ(page.whats().size(), 2u) << "stop raised no end event";
}

TEST(VideoPlay, NaturalEndReportsOnceAndShowsThePlayButtonAgain) {
    FilmPage page;
    page.film("f.mp4", 3.0);
    page.load({videoObject("v", videoData("f.mp4", "0.5", false), std::string(kPlayAtStart) + reports("v"))});
    VideoComponent& v = page.video("v");
    EXPECT_TRUE(v.videoPlayBtn->isHidden());
    // Start step at 0.5 s, reveal at 0.9 s, end at 0.5 + 3.0 = 3.5 s. Running on to 10 s would
    // show a second end or a restart.
    page.run(10.0);
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 0.5}, {"v play", 0.9}, {"v end", 3.5}}));
    EXPECT_FALSE(v.videoPlayBtn->isHidden());
    EXPECT_FALSE(VideoComponent::isExist());
    EXPECT_EQ(page.pc->playCounter, 0);
    // The film ended stopped, so the next start waits the Delay again.
    EXPECT_TRUE(v.isFirstTime);
    page.log.clear();
    v.playBtnClicked();
    // The click comes at 10.0 s and the start is due at 10.5 s: nothing at 10.45 s, one report at
    // 10.55 s, with the reveal still to come.
    page.run(0.45);
    EXPECT_EQ(page.log, (std::vector<Report>{}));
    page.run(0.1);
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"v play"}));
}

TEST(VideoPlay, ALoopingFilmNeverEndsAndIsNotCounted) {
    FilmPage page;
    page.film("loop.mp4", 2.0);
    page.load({videoObject("v", videoData("loop.mp4", "1", true), std::string(kPlayAtStart) + reports("v"))});
    // From 1.0 s to 20 s the 2 s film passes its end nine times, and no pass adds an end or
    // another start to the log.
    page.run(20.0);
    EXPECT_EQ(page.log, (std::vector<Report>{{"v play", 1.0}, {"v play", 1.4}}));
    // A looping film must stay out of the count, since no end would come to take it off again.
    EXPECT_EQ(page.pc->playCounter, 0);
    EXPECT_EQ(page.video("v").player->playbackState(), media::MoviePlaybackState::Playing);
    EXPECT_TRUE(VideoComponent::isExist());
}

TEST(VideoStop, AsksForTheBackgroundMusicOncePerEndBehaviourAndRaisesNoEvent) {
    FilmPage page;
    page.film("f.mp4", 5.0);
    const std::string music = behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_PLAY_BACKGROUND_MUSIC");
    // Of these behaviours the two music ones on the end event count. The music one on the click
    // has another event, and the end ones for the go-to and the stop have other functions, so 2
    // requests are expected.
    const std::string container = reports("v") + music + behavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_BACKGROUND_MUSIC") +
                                  music + behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_STOP_VIDEO_AUDIO");
    page.load({videoObject("v", videoData("f.mp4", "0", false), container)});
    int requests = 0;
    auto observer = base::make<base::Object>();
    base::NotificationCenter::defaultCenter().addObserver(observer, "PlayBackgroundMusic", {},
                                                          [&](const base::Notification&) { ++requests; });
    VideoComponent& v = page.video("v");
    v.stop();
    EXPECT_EQ(requests, 0) << "no player yet";
    v.play();
    page.run(1.0);
    // stop() asks for the music without raising the end event; raising it would have run the go-to
    // behaviour and put "v end" in the log.
    v.stop();
    EXPECT_EQ(requests, 2);
    page.run(10.0);
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"v play", "v play"})) << "no end event";
    EXPECT_EQ(v.player->playbackState(), media::MoviePlaybackState::Stopped);
    EXPECT_EQ(media::FakeMovie::ops(page.folder() + "/f.mp4"), (std::vector<std::string>{"open", "play", "stop"}));
}

TEST(VideoPlay, OnlyOneFilmObjectMakesAPlayerAtATime) {
    FilmPage page;
    page.film("a.mp4", 30.0);
    page.film("b.mp4", 30.0);
    page.load({videoObject("a", videoData("a.mp4", "0", false), std::string(kPlayAtStart) + reports("a")),
               videoObject("b", videoData("b.mp4", "0", false), std::string(kPlayAtStart) + reports("b"))});
    page.run(1.0);
    EXPECT_TRUE(page.video("a").player);
    EXPECT_FALSE(page.video("b").player);
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"a play", "a play"}));
    // a is still playing, so this call is refused. pause() frees the flag behind isExist(), and
    // the next call gets through.
    page.video("b").play();
    page.run(1.0);
    EXPECT_FALSE(page.video("b").player) << "a second play while the first film plays does nothing";
    page.video("a").pause();
    page.video("b").play();
    page.run(1.0);
    EXPECT_TRUE(page.video("b").player);
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"a play", "a play", "b play", "b play"}));
}

TEST(VideoPlay, LeavingThePageDropsPendingStepsAndFreesTheFlag) {
    FilmPage page;
    page.film("f.mp4", 5.0);
    page.load({videoObject("v", videoData("f.mp4", "1", false), std::string(kPlayAtStart) + reports("v"))});
    // The flag is taken by the play request, already during the delay and before the film runs, so
    // cleaning must release it as well as cancel the step due at 1.0 s.
    EXPECT_TRUE(VideoComponent::isExist());
    page.pc->clean();
    page.run(5.0);
    EXPECT_TRUE(page.log.empty());
    EXPECT_FALSE(VideoComponent::isExist());
}

// A film that cannot be opened ends at its start step and is never revealed,
// so the page's count of running media is not left waiting for it.
TEST(VideoPlay, AFilmOutsideTheFolderShowsNothingAndEndsAtOnce) {
    FilmPage page;
    page.film("../f.mp4", 5.0);
    page.load({videoObject("v", videoData("../f.mp4", "0", false), std::string(kPlayAtStart) + reports("v"))});
    VideoComponent& v = page.video("v");
    EXPECT_TRUE(v.filepath.empty());
    page.run(1.0);
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"v end"}));
    EXPECT_FALSE(VideoComponent::isExist());
    EXPECT_EQ(page.pc->playCounter, 0);
    EXPECT_FALSE(page.video("v").videoCoverImg->isHidden());
}

// Taps on the page: the object runs its mouse-up behaviours before its click
// ones, the play button plays, and the player's bar pauses and moves the film.
TEST(VideoTouch, TapsOnTheObjectThePlayButtonAndTheBar) {
    FilmPage page;
    page.film("f.mp4", 8.0);
    const std::string container = reports("v") + behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "click") +
                                  behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "up");
    page.load({videoObject("v", videoData("f.mp4", "0", false), container)}, false);
    VideoComponent& v = page.video("v");
    // (150, 220) is the object's own point (50, 20), beside the button, which takes 130 to 190
    // across and 60 to 120 down. The click behaviour stands before the mouse-up one in the
    // container, yet runs after it: the events set the order.
    ui::Touches::tap({150, 220});
    EXPECT_EQ(page.whats(), (std::vector<std::string>{"up", "click"}));
    EXPECT_FALSE(v.player);

    page.log.clear();
    // (260, 290) is (160, 90) in the object, the centre of the button's frame.
    ui::Touches::tap({260, 290});   // the play button in the middle
    page.run(1.0);
    ASSERT_TRUE(v.player);
    EXPECT_EQ(v.player->playbackState(), media::MoviePlaybackState::Playing);
    EXPECT_TRUE(v.videoPlayBtn->isHidden());

    ui::Touches::tap({110, 364});   // the bar's play/pause button
    page.run(0.1);
    EXPECT_EQ(v.player->playbackState(), media::MoviePlaybackState::Paused);
    EXPECT_FALSE(v.videoPlayBtn->isHidden()) << "a pause shows the play button again";
    ui::Touches::tap({275, 364});   // half-way along the bar's track
    // Half of the film's 8 s is 4.0 s; the film is paused, so its time stays where the tap put it.
    EXPECT_NEAR(v.player->currentPlaybackTime(), 4.0, 0.05);
}

TEST(VideoLaunch, StartTimeIsTheDelayUntilThePlayerKnowsTheLength) {
    FilmPage page;
    page.film("f.mp4", 4.0);
    page.load({videoObject("v", videoData("f.mp4", "0.5", false))}, false);
    VideoComponent& v = page.video("v");
    // Without a player the length counts as 0 and the delay stands alone: 0.5 + 0. play() makes
    // the player, which knows the 4 s without a turn of the loop, and the sum becomes 4.5.
    EXPECT_FLOAT_EQ(v.startPageTime(), 0.5f);
    EXPECT_FLOAT_EQ(v.playerDuration(), 0.0f);
    v.play();
    EXPECT_FLOAT_EQ(v.startPageTime(), 4.5f);
}

// A real film written into the publication folder: the object decodes it,
// learns its length and reports its end at that length.
TEST(VideoRealFilm, ATwoSecondFilmPlaysToItsEnd) {
    testsupport::ShownPage page;
    std::vector<Report> log;
    page.turner->onGoto = [&] { log.push_back(Report{page.turner->calls.back().substr(5), loop().now()}); };
    std::string error;
    ASSERT_TRUE(filmmaker::writeFilm(page.folder() + "/clip.mkv",
                                     {.seconds = 2.0, .width = 96, .height = 64, .fps = 25}, &error))
        << error;
    // The object has no start flag and the page is not begun; the test plays the film by hand. The
    // Delay of 5 s keeps the start step away until the opening has been checked.
    page.pc->loadEntity(testsupport::pageOf({videoObject("v", videoData("clip.mkv", "5", false), reports("v"))}));
    auto k = page.object("v");
    auto* v = dynamic_cast<VideoComponent*>(k->component.get());
    ASSERT_TRUE(v);
    v->play();
    // The film opens on a worker; the loop waits for it without moving the
    // clock.
    loop().runUntilIdle();
    ASSERT_TRUE(v->player->isLoaded());
    ASSERT_FALSE(v->player->failedToOpen());
    EXPECT_NEAR(v->playerDuration(), 2.0, 0.05);
    EXPECT_NEAR(v->startPageTime(), 7.0, 0.05);
    loop().advance(5.0);
    // Decoding takes real time, while the loop's clock moves when told to. A round gives the
    // decoder at least 2 ms and the film 1/60 s; the limit of 20 s is real time, so a decoder that
    // brings no picture fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!v->player->readyForDisplay() && std::chrono::steady_clock::now() < until) {
        loop().advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(v->player->readyForDisplay());
    ASSERT_TRUE(v->player->currentImage());
    EXPECT_EQ(v->player->currentImage()->pixelSize(), (gfx::PixelSize{96, 64}));
    // An absolute time: the end is due near 7.0 s, so 8.0 s leaves a second to spare.
    loop().runUntil(5.0 + 3.0);
    EXPECT_TRUE(v->videoCoverImg->isHidden()) << "the first picture hides the cover";
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], (Report{"v play", 5.0}));
    EXPECT_EQ(log[1], (Report{"v play", 5.4}));
    EXPECT_EQ(log[2].what, "v end");
    // Compared with the length the player read from the file, which may differ a little from the 2
    // s asked of the writer.
    EXPECT_NEAR(log[2].time - 5.0, v->playerDuration(), 1e-6);
}

} // namespace video_component_test
