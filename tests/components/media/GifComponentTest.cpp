// The frame sequence: its record, the frame steps on the virtual clock
// played once and looping, the end report at the last frame, pause and
// resume at the next frame, stop back to the first frame, a sequence
// without frames or without a duration, a frame that cannot be read, and
// taps and drags on the sequence.
#include "components/media/GifComponent.h"
#include "components/media/GifEntity.h"
#include "tests/components/media/MediaFixture.h"

#include "page/ComponentCreator.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace mediatest;

namespace {

// Ten frames "f0.png" to "f9.png", each w × 1 pixels for frame w + 1, so
// the width of the shown picture tells the frame.
std::vector<std::string> frames(MediaPage& page, int count = 10) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("f" + std::to_string(i) + ".png");
        // The record gets the bare name, while the picture is written to the full path from
        // page.file().
        testsupport::writePicture(page.file(names.back()), i + 1, 1);
    }
    return names;
}

// The frame shown (0 to 9), -1 for none.
int shown(MediaPage& page, const std::string& id) {
    const auto& image = page.gif(id).imageView->image();
    // The width undoes what frames() wrote: a picture 5 pixels wide is frame 4. Widths start at 1,
    // so -1 can come from a missing picture alone.
    return image ? int(image->pixelSize().width) - 1 : -1;
}

} // namespace

TEST(GifRecord, ReadsFramesDurationAndTheOnceFlag) {
    struct Case {
        const char* what;
        std::string data;
        double duration;
        std::vector<std::string> images;
        bool loop;
    };
    // The flag is turned round on its way into the record: once true gives loop false. An absent
    // flag counts as once, but a present empty one reads as false and so loops. A GifFrame without
    // a source keeps its place as an empty name, so the frames behind it keep their positions.
    const Case cases[] = {
        {"once absent: plays once",
         "<GifDuration>1000</GifDuration><GifFrames><GifFrame><LocalSourceID>a.png</LocalSourceID></GifFrame>"
         "<GifFrame></GifFrame><GifFrame><LocalSourceID>c.png</LocalSourceID></GifFrame></GifFrames>",
         1000, {"a.png", "", "c.png"}, false},
        {"once false: loops", "<IsPlayOnetime>false</IsPlayOnetime><GifDuration>250.5</GifDuration>", 250.5, {},
         true},
        {"once true", "<IsPlayOnetime>true</IsPlayOnetime>", 0, {}, false},
        {"once 0: loops", "<IsPlayOnetime>0</IsPlayOnetime>", 0, {}, true},
        {"once empty: loops", "<IsPlayOnetime></IsPlayOnetime>", 0, {}, true},
        {"nothing", "", 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::dynamic_pointer_cast<GifEntity>(testsupport::decodeRecord(gifObject("g", c.data)));
        ASSERT_TRUE(record);
        EXPECT_DOUBLE_EQ(record->duration, c.duration);
        EXPECT_EQ(record->images, c.images);
        EXPECT_EQ(record->isLoop, c.loop);
        EXPECT_EQ(record->isLoopPlay, c.loop);
    }
}

TEST(GifFactory, BothClassPathsMakeTheSequenceAndTheLaunchPageCountsOneRun) {
    for (const char* path : {"com.kx.flex.components.objects.kxImage::KXGIFComponent",
                             "com.kx.flex.components.objects.swf::KXSWFComponent"}) {
        SCOPED_TRACE(path);
        auto record = testsupport::decodeRecord(gifObject("g", "<GifDuration>1500</GifDuration>", "", path));
        ASSERT_TRUE(record);
        // typeid of the dereferenced pointer names the object's real type, so a class derived from
        // GifEntity would fail here where a cast would let it through.
        EXPECT_EQ(typeid(*record), typeid(GifEntity));
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(GifComponent));
        // The record holds milliseconds and the start time is in seconds: 1500 / 1000 = 1.5.
        EXPECT_FLOAT_EQ(component->startPageTime(), 1.5f);
    }
}

class Gif : public ::testing::Test {
protected:
    MediaPage page;
};

TEST_F(Gif, TenFramesShowOneEveryTenthOfASecondOnceEndingAtTheLastOrLoopingWithoutEnd) {
    const auto names = frames(page);
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        page.load({gifObject("g", gifData(names, "1000", loop ? "false" : "true"), kPlayAtStart + reports("g"))});
        EXPECT_EQ(shown(page, "g"), 0) << "the first frame before the run";
        EXPECT_EQ(page.said(), (std::vector<std::string>{"g play"}));
        page.run(0.0);    // the timer is made on the next turn
        page.run(0.05);   // look half-way between two steps
        std::vector<int> seen;
        for (int step = 0; step < 12; ++step) {
            page.run(0.1);
            seen.push_back(shown(page, "g"));
            if (step == 9) {
                const auto said = page.said();
                EXPECT_EQ(said.size(), loop ? 1u : 2u) << "the end comes with the last frame";
            }
        }
        if (loop)
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
        else
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9})) << "the last frame stays";
        EXPECT_EQ(page.said().size(), loop ? 1u : 2u);
        if (!loop) {
            // Ended, neither playing nor paused: a stop leaves the last
            // frame and its idle timer alone.
            GifComponent& g = page.gif("g");
            // A copy of the pointer lets the test see after stop() that the component still holds
            // the same timer and that it is still valid.
            const auto timer = g.timer;
            ASSERT_TRUE(timer);
            g.stop();
            EXPECT_EQ(shown(page, "g"), 9);
            EXPECT_EQ(g.timer, timer);
            EXPECT_TRUE(timer->isValid());
        }
    }
}

// Five steps fall between 0.1 and 0.5 s, and the first leaves frame 0 on view, so at 0.55 s frame
// 4 is shown. The pause lasts 0.5 s, long enough for five more steps if it did not hold.
TEST_F(Gif, PauseKeepsTheFrameAndPlayGoesOnWithTheNextReportingAStart) {
    page.load({gifObject("g", gifData(frames(page), "1000", "true"), kPlayAtStart + reports("g"))});
    page.run(0.0);
    page.run(0.55);
    ASSERT_EQ(shown(page, "g"), 4);
    GifComponent& g = page.gif("g");
    g.pause();
    page.run(0.5);
    EXPECT_EQ(shown(page, "g"), 4);
    g.play();
    EXPECT_EQ(page.said(), (std::vector<std::string>{"g play", "g play"}));
    page.run(0.1);
    EXPECT_EQ(shown(page, "g"), 5);
}

// After 0.35 s three steps have passed and frame 2 is on view, so the return to frame 0 is a
// visible change.
TEST_F(Gif, StopShowsTheFirstFrameAndPlayStartsAgainWithANewTimer) {
    page.load({gifObject("g", gifData(frames(page), "1000", "true"), kPlayAtStart + reports("g"))});
    page.run(0.0);
    page.run(0.35);
    GifComponent& g = page.gif("g");
    // Holding the old timer keeps it alive after the component drops it. Its validity can then be
    // asked, and a new timer cannot get the same address, which would spoil the comparison after
    // play().
    const auto first = g.timer;
    ASSERT_TRUE(first);
    g.stop();
    EXPECT_EQ(shown(page, "g"), 0);
    EXPECT_FALSE(g.timer);
    EXPECT_FALSE(first->isValid());
    page.run(0.5);
    EXPECT_EQ(shown(page, "g"), 0);
    g.play();
    page.run(0.0);
    EXPECT_NE(g.timer, first);
    // Counted from the new timer, the step at 0.1 s leaves frame 0 in place and the one at 0.2 s
    // brings frame 1, just as in a first run.
    page.run(0.15);
    EXPECT_EQ(shown(page, "g"), 0);
    page.run(0.1);
    EXPECT_EQ(shown(page, "g"), 1);
    EXPECT_EQ(page.said(), (std::vector<std::string>{"g play", "g play"}));
}

TEST_F(Gif, WithoutFramesNothingPlaysAndWithoutADurationEachFrameLastsATenth) {
    page.pc->setIsAutoPlay(true);
    page.load({gifObject("empty", "<GifDuration>1000</GifDuration>", kPlayAtStart + reports("empty"))});
    GifComponent& empty = page.gif("empty");
    EXPECT_FALSE(empty.imageView->image());
    page.run(1.0);
    EXPECT_TRUE(page.log.empty()) << "neither a start nor an end";
    EXPECT_FALSE(empty.isPlaying);
    EXPECT_FALSE(empty.timer);

    const auto names = frames(page);
    // An empty duration makes gifData() leave the element out, and the record then reads 0. The
    // component falls back to 0.1 s per frame, where 0 divided by ten frames would leave no time
    // between steps.
    page.load({gifObject("g", gifData(names, "", "true"), kPlayAtStart + reports("g"))});
    EXPECT_FLOAT_EQ(page.gif("g").interval, 0.1f);
    page.run(0.0);
    page.run(0.55);
    EXPECT_EQ(shown(page, "g"), 4) << "five steps in 0.55 s: one frame every 0.1 s";
}

TEST_F(Gif, FrameThatCannotBeReadShowsNoPictureAndTheSequenceGoesOn) {
    // The insertions give f0, missing, outside, huge, f1, f2: six names in 600 ms, again 0.1 s
    // each. shown() tells the picture by its width, so the fifth and sixth places read 1 and 2.
    std::vector<std::string> names = frames(page, 3);
    names.insert(names.begin() + 1, "missing.png");
    names.insert(names.begin() + 2, "../outside.png");
    names.insert(names.begin() + 3, "huge.png");
    // 65535 × 65535 is about 4.3 thousand million pixels, at four bytes a pixel some 17 GB.
    testsupport::writeHugePicture(page.file("huge.png"), 65535, 65535);
    page.load({gifObject("g", gifData(names, "600", "true"), kPlayAtStart + reports("g"))});
    page.run(0.0);
    page.run(0.05);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        page.run(0.1);
        seen.push_back(shown(page, "g"));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, -1, -1, -1, 1, 2})) << "missing, outside the folder, too large to decode";
    EXPECT_EQ(page.said(), (std::vector<std::string>{"g play", "g end"}));
}

TEST_F(Gif, TapRunsTheClickBehavioursOnceAStoryTellingSequenceIsDraggedAndAPlainOneIsNot) {
    const auto names = frames(page, 2);
    const std::string click = behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked");
    page.load({gifObject("story", gifData(names, "200", "true"), click + "<IsStroyTelling>true</IsStroyTelling>"),
               gifObject("plain", gifData(names, "200", "true"))});
    int pageTaps = 0;
    auto watcher = base::make<base::Object>();
    base::NotificationCenter::defaultCenter().addObserver(watcher, "PageViewTap", base::Value(),
                                                          [&pageTaps](const base::Notification&) { ++pageTaps; });
    // Both objects come out of gifObject() with the frame 10, 20, 300 × 40 and would lie on top of
    // each other. Moved to y 300, the plain one takes the tap at (100, 320) and the other the tap
    // at (100, 40).
    page.object("plain")->view()->setFrame({10, 300, 300, 40});
    page.run(0.1);

    ui::Touches::tap({100, 40});
    page.run(0.5);
    EXPECT_EQ(page.turner->count("goto clicked"), 1);
    EXPECT_EQ(pageTaps, 0) << "an object with behaviours keeps its tap";
    ui::Touches::tap({100, 320});
    page.run(0.5);
    EXPECT_EQ(pageTaps, 1) << "an object without behaviours lets the page know";

    const gfx::Point storyAt = page.object("story")->view()->center();
    const gfx::Point plainAt = page.object("plain")->view()->center();
    ui::Touches::drag({100, 40}, {200, 140}, 0.3, 10);
    ui::Touches::drag({100, 320}, {200, 420}, 0.3, 10);
    page.run(0.5);
    const gfx::Point storyNow = page.object("story")->view()->center();
    EXPECT_NEAR(storyNow.x - storyAt.x, 100, 1);
    EXPECT_NEAR(storyNow.y - storyAt.y, 100, 1);
    EXPECT_EQ(page.object("plain")->view()->center(), plainAt);
    EXPECT_EQ(page.turner->count("goto clicked"), 1) << "a drag is no tap";
}
