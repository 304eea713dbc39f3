// The timer: its record, start texts, counting up and down in whole seconds
// and in hundredths, the end report, play, pause and stop with their
// reports, one tick source per run, ticks after a stop dropped, and the
// static state carried from page to page through the user defaults.
#include "components/exercise/TimerComponent.h"
#include "components/exercise/TimerEntity.h"
#include "tests/components/exercise/CounterFixture.h"

#include "page/ComponentCreator.h"

#include "platform/base/Clock.h"
#include "platform/base/TickThread.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <typeinfo>

using namespace countertest;

namespace {

// The tests hand these same strings to page.ran, which tells how often the report with that mark
// has come.
const std::string kEnd = "end";
const std::string kStarted = "started";

// Marks the end and the start reports of an object.
std::string reports() {
    // Both reports go into one string, so a single object can show that a step raised one report
    // and not the other.
    return marker("BEHAVIOR_ON_AUDIO_VIDEO_END", kEnd) + marker("BEHAVIRO_ON_AUDIO_VIDEO_PLAY", kStarted);
}

// Added behind reports() in the third argument of timerObject. The tests that use it also pass
// true as the second argument of page.load, and the timer then plays at the page start without a
// call from the test.
const char* const kPlayAtStart = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";

class Timer : public ::testing::Test {
protected:
    // The static state lives in the user defaults, which outlast the page. Without this reset a
    // static timer in the next test could be restored from the entry left here.
    void TearDown() override { TimerComponent::resetGlobal(); }

    // googletest builds a new fixture object for each test, so a test begins with a page of its
    // own. Within a test, load may be called again to put another page in its place.
    ExercisePage page;
};

} // namespace

TEST(TimerRecord, ReadsFlagsMaximumColourAndScaledSize) {
    // sy is the vertical scale handed to decodeRecord. One case uses 1.5 to show that the font
    // size is scaled while the maximum is not.
    struct Case {
        const char* what;
        std::string data;
        float sy;
        bool down, hundredths, isStatic;
        float maxValue;
        int fontSize;
        std::string color;
    };
    // A flag is true when its first character after blanks is t, y (in either case) or a digit
    // from 1 to 9. A sign or a zero there makes it false, so "-1", "+1", "01" and "007" all read
    // as false. "NaN" gives 60 in exactly that spelling, and "nan" gives 0. "12.9s" reads as its
    // leading integer 12, and a font size of 15 at scale 1.5 is 22.5, cut to 22.
    const Case cases[] = {
        {"true flags", "<isPlayOrderbyDesc>true</isPlayOrderbyDesc><isPlayMillisecond>YES</isPlayMillisecond>"
                       "<isStaticType>1</isStaticType><maxTimer>30</maxTimer><fontColor>0x112233</fontColor>"
                       "<fontSize>20</fontSize>",
         1.0f, true, true, true, 30, 20, "0x112233"},
        {"false flags", "<isPlayOrderbyDesc>false</isPlayOrderbyDesc><isPlayMillisecond>no</isPlayMillisecond>"
                        "<isStaticType>0</isStaticType>",
         1.0f, false, false, false, 0, 0, ""},
        {"flags after blanks", "<isPlayOrderbyDesc>  t</isPlayOrderbyDesc><isStaticType> y</isStaticType>", 1.0f,
         true, false, true, 0, 0, ""},
        {"signs and leading zeros are not skipped",
         "<isPlayOrderbyDesc>-1</isPlayOrderbyDesc><isPlayMillisecond>+1</isPlayMillisecond>"
         "<isStaticType>007</isStaticType>",
         1.0f, false, false, false, 0, 0, ""},
        {"a zero first", "<isPlayOrderbyDesc>01</isPlayOrderbyDesc><isPlayMillisecond>9</isPlayMillisecond>"
                         "<isStaticType>Yes</isStaticType>",
         1.0f, false, true, true, 0, 0, ""},
        {"NaN is a minute", "<maxTimer>NaN</maxTimer>", 1.0f, false, false, false, 60, 0, ""},
        {"nan is not", "<maxTimer>nan</maxTimer>", 1.0f, false, false, false, 0, 0, ""},
        {"leading integer", "<maxTimer>12.9s</maxTimer><fontSize>15</fontSize>", 1.5f, false, false, false, 12, 22,
         ""},
        {"nothing", "", 1.0f, false, false, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast gives null for a record of another type, so the assertion below checks the type
        // as well as the decoding. A failed ASSERT ends the whole test, not just this case.
        auto record = std::dynamic_pointer_cast<TimerEntity>(decodeRecord(timerObject("t", c.data), 1.0f, c.sy));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isDesOrder, c.down);
        EXPECT_EQ(record->isMilliCount, c.hundredths);
        EXPECT_EQ(record->isStatic, c.isStatic);
        EXPECT_FLOAT_EQ(record->maxValue, c.maxValue);
        EXPECT_EQ(record->fontSize, c.fontSize);
        EXPECT_EQ(record->color, c.color);
    }
}

TEST(TimerFactory, ClassNameMakesTheTimerRecordAndComponent) {
    auto record = decodeRecord(timerObject("t", timerData(5, false, false)));
    ASSERT_TRUE(record);
    // typeid on the dereferenced pointer compares the exact dynamic type, so a class derived from
    // TimerEntity would fail here, which a dynamic_cast would let through.
    EXPECT_EQ(typeid(*record), typeid(TimerEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(TimerComponent));
    EXPECT_FLOAT_EQ(component->startPageTime(), 5.0f) << "the launch page reads the maximum as play time";

    // The minute that "NaN" stands for has to reach the page time too, so the value is followed
    // from the record into the component.
    auto nan = ComponentCreator::createComponent(
        decodeRecord(timerObject("t", "<maxTimer>NaN</maxTimer>")));
    ASSERT_TRUE(nan);
    EXPECT_FLOAT_EQ(nan->startPageTime(), 60.0f);
}

TEST_F(Timer, StartTextsByDirectionAndUnit) {
    struct Case {
        int maxTimer;
        bool down, hundredths;
        const char* text;
    };
    // A count-down starts at its maximum and a count-up at 0. In hundredths the count-down's
    // seconds are padded with a blank to two places, so 2 gives " 2:00" and 45 gives "45:00". The
    // count-up's "0:00" has no such blank.
    const Case cases[] = {
        {2, true, true, " 2:00"}, {45, true, true, "45:00"}, {45, false, true, "0:00"},
        {45, true, false, "45"},  {45, false, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page.load({timerObject("t", timerData(c.maxTimer, c.down, c.hundredths))});
        EXPECT_EQ(page.text("t"), c.text);
        // The reference is fetched after load and kept inside the loop body, because the next load
        // puts another timer in this one's place.
        TimerComponent& t = page.timer("t");
        EXPECT_EQ(t.uicomponent, t.display);
        EXPECT_FLOAT_EQ(t.display->frame().size.width, 200.0f) << "not sized to its text";
        // The interval is in seconds: a hundredth for the fine count, one second for the plain
        // one.
        EXPECT_DOUBLE_EQ(t.timeInterval, c.hundredths ? 0.01 : 1.0);
    }
}

TEST_F(Timer, TracesItsMaximumWhenMade) {
    std::vector<std::string> traces;
    // The sink is set before load because the message comes while the timer is being made.
    // Filtering by file name keeps traces from other sources out of the comparison.
    base::setTraceSink([&](const base::TraceRecord& r) {
        if (r.file == "TimerComponent.cpp") traces.push_back(r.message);
    });
    page.load({timerObject("t", timerData(17, true, false))});
    // The sink holds a reference to the local vector, so it has to be taken out before the test
    // returns. A later trace would otherwise write to a vector that is gone.
    base::setTraceSink({});
    EXPECT_EQ(traces, (std::vector<std::string>{"timer_maxValue:17"}));
}

TEST_F(Timer, CountsUpInWholeSecondsOnTheVirtualClockAndReportsTheEndOnce) {
    // With false the ticks follow the virtual clock that page.run moves on; tests that pass true
    // fire them by hand. The object is made before load, so that sources started during loading
    // are counted as well.
    Ticks ticks(false);
    page.load({timerObject("t", timerData(3, false, false), reports())});
    page.timer("t").play();
    EXPECT_EQ(page.ran(kStarted), 1);
    // The list begins with the start text, so three ticks give four entries.
    std::vector<std::string> shown{page.text("t")};
    for (int i = 0; i < 3; ++i) {
        page.run(1.0);
        shown.push_back(page.text("t"));
        // The end has to come with the very tick that shows the maximum: not after 1 s or 2 s, and
        // not one tick after "3" appears.
        EXPECT_EQ(page.ran(kEnd), i == 2 ? 1 : 0) << "after " << i + 1 << " s";
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(ticks.running(), 0) << "the end stops the tick source";
    // Five more seconds would give five more ticks if the source still ran, so the unchanged text
    // and the single report show that the end is final.
    page.run(5.0);
    EXPECT_EQ(page.text("t"), "3");
    EXPECT_EQ(page.ran(kEnd), 1);
    EXPECT_TRUE(page.timer("t")._isPlayOver);
}

// A second runs from 99 down to 01 and then straight to 99 of the second below, so it takes 99
// ticks and 1:00 does not appear. From 2:00 that makes 99 ticks for 1:99 to 1:01, 99 for 0:99 to
// 0:01 and one for 0:00, 199 in all.
TEST_F(Timer, CountsDownInHundredthsWithNinetyNineTicksASecond) {
    Ticks ticks(true);
    page.load({timerObject("t", timerData(2, true, true), reports())});
    // The leading blank belongs to the start text: the first tick already shows "1:99" without
    // one.
    EXPECT_EQ(page.text("t"), " 2:00");
    page.timer("t").play();
    ticks.fire();
    EXPECT_EQ(page.text("t"), "1:99");
    // One tick has been fired, so 98 more bring the hundredths from 99 to 01, the last value
    // before the second changes.
    ticks.fire(98);
    EXPECT_EQ(page.text("t"), "1:01");
    ticks.fire();
    EXPECT_EQ(page.text("t"), "0:99") << "the tick that would reach 00 starts the next lower second";
    ticks.fire(6);
    EXPECT_EQ(page.text("t"), "0:93");
    ticks.fire(92);
    EXPECT_EQ(page.text("t"), "0:01");
    // Checked one tick before zero, so that an end reported too early is seen.
    EXPECT_EQ(page.ran(kEnd), 0);
    ticks.fire();
    EXPECT_EQ(page.text("t"), "0:00");
    EXPECT_EQ(page.ran(kEnd), 1);
    EXPECT_EQ(ticks.running(), 0);
}

TEST_F(Timer, CountsUpInHundredthsAndEndsAtTheMaximum) {
    Ticks ticks(true);
    page.load({timerObject("t", timerData(1, false, true), reports())});
    page.timer("t").play();
    ticks.fire(5);
    EXPECT_EQ(page.text("t"), "0:05") << "hundredths below ten get a leading zero";
    // 5 + 93 = 98 ticks show 0:98. The 99th tick goes to 1:00, so a count-up does not show 0:99
    // and a maximum of 1 is reached after 99 ticks.
    ticks.fire(93);
    EXPECT_EQ(page.text("t"), "0:98");
    EXPECT_EQ(page.ran(kEnd), 0);
    ticks.fire();
    EXPECT_EQ(page.text("t"), "1:00");
    EXPECT_EQ(page.ran(kEnd), 1);
}

TEST_F(Timer, HundredthsTickEveryHundredthOfASecondOnTheVirtualClock) {
    Ticks ticks(false);
    page.load({timerObject("t", timerData(10, false, true))});
    page.timer("t").play();
    // Stopping half an interval past a tick keeps the tick count clear of rounding: 0.015 s holds
    // one tick, 0.115 s holds 11 and 1.115 s holds 111.
    page.run(0.015);
    EXPECT_EQ(page.text("t"), "0:01");
    page.run(0.1);
    EXPECT_EQ(page.text("t"), "0:11");
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "1:12") << "111 ticks: a second of 99 ticks, then 12 hundredths";
}

TEST_F(Timer, ASecondPlayStartsNoSecondTickSource) {
    Ticks ticks(false);
    page.load({timerObject("t", timerData(60, false, false), reports() + std::string(kPlayAtStart))}, true);
    // made() counts the sources created so far and running() those still active, so a source that
    // was replaced can be told from one that was doubled.
    EXPECT_EQ(ticks.made(), 1) << "played at the page start";
    EXPECT_EQ(page.ran(kStarted), 1);
    page.timer("t").play();
    // The same timer is played once more through its container's component pointer, the other way
    // in that must not start a second source.
    page.object("t")->component->play();
    EXPECT_EQ(ticks.made(), 1);
    EXPECT_EQ(ticks.running(), 1);
    EXPECT_EQ(page.ran(kStarted), 1) << "a play while running reports nothing";
    // A second source would count twice in a second, and the label would show 10 here instead of
    // 5.
    page.run(5.0);
    EXPECT_EQ(page.text("t"), "5") << "one tick a second";
    // Paused and played again: one new source, and still one tick a second.
    page.timer("t").pause();
    page.timer("t").play();
    page.timer("t").play();
    // The resuming play makes the second source and the play right after it makes none, so the
    // total is 2 while one runs.
    EXPECT_EQ(ticks.made(), 2);
    EXPECT_EQ(ticks.running(), 1);
    page.run(2.0);
    EXPECT_EQ(page.text("t"), "7");
}

TEST_F(Timer, TicksArrivingAfterAStopArePausedOrEndedAreDropped) {
    Ticks ticks(true);
    page.load({timerObject("t", timerData(10, false, false), reports())});
    TimerComponent& t = page.timer("t");
    t.play();
    ticks.fire(2);
    EXPECT_EQ(page.text("t"), "2");
    t.pause();
    // fireLate delivers a tick although the timer has already been paused, as may happen when a
    // tick is on its way at that moment. The timer has to drop it itself.
    ticks.fireLate();
    EXPECT_EQ(page.text("t"), "2");
    // The count is checked beside the label, since a dropped tick could leave the text alone and
    // still move the count on.
    EXPECT_EQ(t.totalTime, 2);
    t.play();
    ticks.fire();
    EXPECT_EQ(page.text("t"), "3") << "a paused count continues";
    t.stop();
    // After a stop, an accepted late tick would turn the cleared count into 1 and the label into
    // "1".
    ticks.fireLate();
    EXPECT_EQ(t.totalTime, 0);
    EXPECT_EQ(page.text("t"), "0");
    EXPECT_EQ(page.ran(kEnd), 0) << "stopping reports no end";
}

TEST_F(Timer, PauseStopAndPlayFollowTheStateTable) {
    Ticks ticks(false);
    page.load({timerObject("t", timerData(10, true, false), reports())});
    TimerComponent& t = page.timer("t");
    t.pause();
    // Setting the flag here would make an idle timer look like one with a count to continue.
    EXPECT_FALSE(t._isPaused) << "pausing a timer that does not run does nothing";
    t.play();
    page.run(3.0);
    EXPECT_EQ(page.text("t"), "7");
    t.pause();
    EXPECT_TRUE(t._isPaused);
    // Paused and over are separate states: a paused run is not over, so the next play goes on from
    // 7 instead of starting anew.
    EXPECT_FALSE(t._isPlayOver);
    page.run(3.0);
    EXPECT_EQ(page.text("t"), "7") << "the label keeps the paused count";
    t.play();
    // Resuming is reported as a start like the first play, hence two reports.
    EXPECT_EQ(page.ran(kStarted), 2);
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "6");
    // A stopped count-down shows its maximum, and the next play counts down
    // from it.
    t.stop();
    EXPECT_EQ(page.text("t"), "10");
    // After a stop the count is 0 although the label shows 10. The maximum therefore has to be
    // loaded again before the first tick of the next run; counting down from 0 would end at once
    // instead of showing 9.
    EXPECT_EQ(t.totalTime, 0);
    // A stop sets the same flag as a count that reaches its end. What tells them apart from
    // outside is the end report, which a stop does not give.
    EXPECT_TRUE(t._isPlayOver);
    EXPECT_FALSE(t._isPaused);
    t.play();
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "9");
    EXPECT_EQ(page.ran(kEnd), 0);
}

TEST_F(Timer, TheContainerStopsAndPausesThroughBehaviours) {
    Ticks ticks(false);
    // Three counters serve as buttons. Their click behaviours name "t" as the target, so play,
    // pause and stop reach the timer through the page and not by direct calls.
    page.load({timerObject("t", timerData(10, false, false), reports()),
               counterObject("play", counterData(0, 0), behavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_VIDEO_AUDIO", "t")),
               counterObject("pause", counterData(0, 0),
                             behavior("BEHAVIOR_ON_CLICK", "FUNCTION_PAUSE_VIDEO_AUDIO", "t")),
               counterObject("stop", counterData(0, 0), behavior("BEHAVIOR_ON_CLICK", "FUNCTION_STOP_VIDEO_AUDIO", "t"))});
    // The tap handler is called directly, without a touch on the screen, so the buttons' places on
    // the page do not matter.
    auto tap = [&](const char* id) { page.object(id)->component->onTapGesture(); };
    tap("play");
    page.run(2.0);
    tap("pause");
    page.run(2.0);
    EXPECT_EQ(page.text("t"), "2");
    tap("play");
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "3");
    tap("stop");
    EXPECT_EQ(page.text("t"), "0");
    page.run(2.0);
    EXPECT_EQ(page.text("t"), "0");
    // The first play and the one after the pause give a start report each; the pause and the stop
    // give none.
    EXPECT_EQ(page.ran(kStarted), 2);
    EXPECT_EQ(page.ran(kEnd), 0);
}

TEST_F(Timer, AMaximumOfZeroOrLessEndsAtTheFirstTick) {
    struct Case {
        int maxTimer;
        bool down, hundredths;
        const char* shown;
    };
    // A count-up that compared for equality after adding would go from 0 to 1 and miss a maximum
    // of 0 or -3. The first tick has to end the run instead, and the label shows zero, not the
    // negative maximum.
    const Case cases[] = {
        {0, false, false, "0"}, {0, true, false, "0"}, {-5, true, false, "0"},
        {0, false, true, "0:00"}, {0, true, true, "0:00"}, {-3, false, true, "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxTimer) + (c.down ? " down" : " up") + (c.hundredths ? " ms" : ""));
        Ticks ticks(true);
        // The page serves all the cases and ran() counts from this list, so the end report of the
        // case before has to be cleared.
        page.turner->calls.clear();
        page.load({timerObject("t", timerData(c.maxTimer, c.down, c.hundredths), reports())});
        page.timer("t").play();
        ticks.fire();
        EXPECT_EQ(page.text("t"), c.shown);
        EXPECT_EQ(page.ran(kEnd), 1);
        EXPECT_EQ(ticks.running(), 0);
    }
}

TEST_F(Timer, AStoredCountAtOrPastTheEndEndsAtTheFirstTick) {
    // A paused state stored by another static timer of other length: the
    // count continues from there, and could never meet its end exactly.
    struct Case {
        int maxTimer;
        bool down, hundredths;
        int storedSeconds, storedHundredths;
        const char* shown;
    };
    // The count is pulled back to its limit at the first tick: 50 stored into a count-up to 30
    // shows 30, and -4 in a count-down shows 0. In hundredths the stored part is dropped too, so
    // 50:10 becomes 30:00 and -1 with 50 hundredths becomes 0:00.
    const Case cases[] = {
        {30, false, false, 50, 0, "30"},   {30, false, false, 30, 0, "30"},  {30, false, true, 50, 10, "30:00"},
        {30, true, false, -4, 0, "0"},     {30, true, false, 0, 0, "0"},     {30, true, true, -1, 50, "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedSeconds) + " stored into " + std::to_string(c.maxTimer) +
                     (c.down ? " down" : " up") + (c.hundredths ? " ms" : ""));
        Ticks ticks(true);
        base::Value info;
        // A paused entry is restored at its stored count with no time added, so the first tick
        // meets exactly the value of the case.
        info.set("isPaused", base::Value(true));
        info.set("isPlayOver", base::Value(false));
        info.set("totalTime", base::Value(c.storedSeconds));
        info.set("mt", base::Value(c.storedHundredths));
        info.set("date", base::Value::date(base::RunLoop::main().wallNow()));
        // The entry has to be in place before load, because the timer reads it while it is being
        // made.
        base::UserDefaults::standard().set(TimerComponent::kStaticTimerInfoKey, info);
        page.turner->calls.clear();
        page.load({timerObject("t", timerData(c.maxTimer, c.down, c.hundredths, true), reports())});
        page.timer("t").play();
        ticks.fire();
        EXPECT_EQ(page.text("t"), c.shown);
        EXPECT_EQ(page.ran(kEnd), 1);
        EXPECT_EQ(ticks.running(), 0);
        EXPECT_FALSE(TimerComponent::staticInfo()) << "the ended static count removes the entry";
        // A page that goes makes its static timer write its state. Leaving here gets that over
        // with, so it cannot replace the entry the next case stores.
        page.leave();
    }
}

TEST_F(Timer, AStaticTimerContinuesOnTheNextPageCountingTheTimeBetween) {
    Ticks ticks(false);
    // The fourth argument of timerData makes the timer static. The same text is loaded twice, so
    // both pages hold a timer of the same length and direction.
    const std::string timer = timerObject("t", timerData(60, true, false, true), reports());
    page.load({timer});
    page.timer("t").play();
    page.run(30.0);
    EXPECT_EQ(page.text("t"), "30");
    page.leave();
    // The state is read after the page has gone, since leaving is what stores it: 30 s counted
    // down from 60 leave 30.
    auto stored = TimerComponent::staticInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->totalTime, 30);
    EXPECT_FALSE(stored->isPlayOver);
    EXPECT_FALSE(stored->isPaused);
    EXPECT_EQ(ticks.running(), 0) << "the page that went stopped its source";

    // The clock moves on with no timer on a page. These 10 s are taken off the stored 30, which is
    // why the next timer goes on from 20.
    page.run(10.0);
    page.turner->calls.clear();
    page.load({timer}, true);
    TimerComponent& t = page.timer("t");
    EXPECT_TRUE(t.isRunning()) << "continues at once";
    EXPECT_EQ(t.totalTime, 20);
    // The label lags behind the count on purpose of this check: totalTime is already 20, and the
    // first tick brings the text to 19.
    EXPECT_EQ(page.text("t"), "60") << "the start text until the first tick";
    EXPECT_EQ(ticks.running(), 1) << "the page start's play starts no second source";
    EXPECT_EQ(page.ran(kStarted), 0) << "a restored run reports no start";
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "19");
    page.run(19.0);
    EXPECT_EQ(page.text("t"), "0");
    EXPECT_EQ(page.ran(kEnd), 1) << "its end is reported like any other";
    EXPECT_FALSE(TimerComponent::staticInfo()) << "a static count that ends removes the entry";
    // The entry was removed by the end of the count, so whatever is found after this call was
    // written by the leaving page.
    page.leave();
    stored = TimerComponent::staticInfo();
    ASSERT_TRUE(stored) << "its page then writes a finished state";
    EXPECT_TRUE(stored->isPlayOver);
}

TEST_F(Timer, AStaticRunThatRanOutInBetweenWaitsAtTheMaximumWithoutAnEnd) {
    Ticks ticks(false);
    const std::string timer = timerObject("t", timerData(60, true, false, true), reports());
    page.load({timer});
    page.timer("t").play();
    page.run(30.0);
    page.leave();
    // 30 s were left and 40 s pass, so the run would have ended while no page showed it. The next
    // timer is then set to its maximum, neither running nor over, and the missed end is not
    // reported later.
    page.run(40.0);
    page.turner->calls.clear();
    page.load({timer});
    TimerComponent& t = page.timer("t");
    EXPECT_FALSE(t.isRunning());
    EXPECT_FALSE(t._isPlayOver);
    EXPECT_EQ(t.totalTime, 60);
    EXPECT_EQ(page.text("t"), "60");
    EXPECT_EQ(page.ran(kEnd), 0);
    t.play();
    page.run(1.0);
    EXPECT_EQ(page.text("t"), "59") << "a play counts down from the maximum";

    // Counting up: the time between takes it past the maximum.
    const std::string up = timerObject("u", timerData(20, false, false, true));
    page.load({up});
    page.timer("u").play();
    page.run(5.0);
    page.leave();
    // 5 s counted and 30 s away make 35, past the maximum of 20, so the count-up waits at its own
    // starting value, 0.
    page.run(30.0);
    page.load({up});
    EXPECT_FALSE(page.timer("u").isRunning());
    EXPECT_EQ(page.timer("u").totalTime, 0);
    EXPECT_EQ(page.text("u"), "0");
}

TEST_F(Timer, AStaticTimerPausedWhenItsPageWentWaitsAtItsCount) {
    Ticks ticks(true);
    const std::string timer = timerObject("t", timerData(60, false, false, true));
    page.load({timer});
    page.timer("t").play();
    ticks.fire(7);
    page.timer("t").pause();
    page.leave();
    // The time away does not count for a paused state: after 100 s the timer still stands at 7,
    // where a running one would have gone past its 60.
    page.run(100.0);
    page.load({timer});
    TimerComponent& t = page.timer("t");
    // A paused count is shown as soon as the page loads, unlike a restored run, which keeps the
    // start text until its first tick.
    EXPECT_EQ(page.text("t"), "7");
    EXPECT_TRUE(t._isPaused);
    EXPECT_FALSE(t.isRunning());
    t.play();
    ticks.fire();
    EXPECT_EQ(page.text("t"), "8");

    // In hundredths the restored count shows its hundredths.
    const std::string ms = timerObject("m", timerData(60, false, true, true));
    // Leaving comes before the reset because it stores the state of "t". The other way round, that
    // state would still be there for "m" to restore.
    page.leave();
    TimerComponent::resetGlobal();
    page.load({ms});
    page.timer("m").play();
    // 99 ticks fill the first second and the other 6 are hundredths, which gives 1:06.
    ticks.fire(105);
    page.timer("m").pause();
    EXPECT_EQ(page.text("m"), "1:06");
    page.leave();
    page.load({ms});
    EXPECT_EQ(page.text("m"), "1:06");
}

TEST_F(Timer, OnlyStaticTimersUseTheStoredState) {
    Ticks ticks(false);
    // Both timers run for the same 10 s, but the static one alone leaves a state behind: 60 - 10 =
    // 50.
    page.load({timerObject("s", timerData(60, true, false, true)), timerObject("t", timerData(60, true, false))});
    page.timer("s").play();
    page.timer("t").play();
    page.run(10.0);
    page.leave();
    ASSERT_TRUE(TimerComponent::staticInfo());
    EXPECT_EQ(TimerComponent::staticInfo()->totalTime, 50);
    // The stored entry describes a running count, so a timer that read it without being static
    // would be running here.
    page.load({timerObject("t", timerData(60, true, false))});
    EXPECT_FALSE(page.timer("t").isRunning());
    EXPECT_EQ(page.text("t"), "60");
    // A static timer that never started stores a finished state: the next
    // one starts fresh.
    TimerComponent::resetGlobal();
    page.load({timerObject("s", timerData(30, true, false, true))});
    page.leave();
    ASSERT_TRUE(TimerComponent::staticInfo());
    // A timer that was not played counts as over. That flag in its entry keeps the next static
    // timer from taking the entry for a count to continue.
    EXPECT_TRUE(TimerComponent::staticInfo()->isPlayOver);
    page.load({timerObject("s", timerData(30, true, false, true))});
    EXPECT_FALSE(page.timer("s").isRunning());
    EXPECT_TRUE(page.timer("s")._isPlayOver);
    EXPECT_EQ(page.text("s"), "30");
}

TEST_F(Timer, ResetGlobalRemovesTheStoredStateAndAForeignEntryIsIgnored) {
    Ticks ticks(false);
    const std::string timer = timerObject("t", timerData(60, true, false, true));
    page.load({timer});
    page.timer("t").play();
    page.run(5.0);
    page.leave();
    // First make sure that an entry exists; otherwise the null check after the reset would pass
    // without having shown a removal.
    ASSERT_TRUE(base::UserDefaults::standard().get(TimerComponent::kStaticTimerInfoKey).kind() ==
                base::Value::Kind::Dict);
    TimerComponent::resetGlobal();
    EXPECT_TRUE(base::UserDefaults::standard().get(TimerComponent::kStaticTimerInfoKey).isNull());
    page.load({timer});
    EXPECT_FALSE(page.timer("t").isRunning()) << "the first static timer starts fresh";
    EXPECT_EQ(page.text("t"), "60");

    // Entries of another form count as missing.
    const base::Value foreign[] = {
        base::Value("running"),
        base::Value(base::Value::Dict{{"isPaused", base::Value(false)}, {"isPlayOver", base::Value(false)},
                                      {"totalTime", base::Value("30")}, {"mt", base::Value(0)},
                                      {"date", base::Value::date(0)}}),
        base::Value(base::Value::Dict{{"isPaused", base::Value(false)}, {"isPlayOver", base::Value(false)},
                                      {"totalTime", base::Value(30)}, {"mt", base::Value(0)},
                                      {"date", base::Value(12.0)}}),
    };
    for (const auto& value : foreign) {
        SCOPED_TRACE(value.debugString());
        // This also replaces the state that the page of the previous round stored when it was
        // left.
        base::UserDefaults::standard().set(TimerComponent::kStaticTimerInfoKey, value);
        page.load({timer});
        EXPECT_FALSE(page.timer("t").isRunning());
        EXPECT_EQ(page.text("t"), "60");
        page.leave();
    }
}

TEST_F(Timer, ARestoredRunStartedDuringCreationToldNoContainer) {
    // The state is restored while the component is being made, before it
    // has a container: the run starts without any report, and the page's
    // play at its start finds it running.
    Ticks ticks(false);
    base::Value info;
    info.set("isPaused", base::Value(false));
    info.set("isPlayOver", base::Value(false));
    info.set("totalTime", base::Value(12));
    info.set("mt", base::Value(0));
    // Stored with the present moment, so no time has passed at loading and the run goes on from
    // exactly 12.
    info.set("date", base::Value::date(base::RunLoop::main().wallNow()));
    base::UserDefaults::standard().set(TimerComponent::kStaticTimerInfoKey, info);
    page.load({timerObject("t", timerData(60, true, false, true), reports() + std::string(kPlayAtStart))}, true);
    EXPECT_TRUE(page.timer("t").isRunning());
    EXPECT_EQ(page.ran(kStarted), 0);
    page.run(12.0);
    EXPECT_EQ(page.text("t"), "0");
    // The end comes 12 s later, when the timer has its container, so it is reported although the
    // start was not.
    EXPECT_EQ(page.ran(kEnd), 1);
}

TEST_F(Timer, OnARealClockTicksComeFromAThreadOfTheirOwnThroughTheMainLoop) {
    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
    // The source made here is just tested for its type and dropped at the end of the statement; it
    // is not the one that made() counts below.
    ASSERT_TRUE(dynamic_cast<base::TickThread*>(base::makeTickSource().get()));
    Ticks ticks(false);
    page.load({timerObject("t", timerData(100, false, true), reports())});
    TimerComponent& t = page.timer("t");
    t.play();
    // Main-loop turns in real time until a few hundredths have been shown.
    const auto pump = [](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            base::RunLoop::main().runOneTurn();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // The hundredths go back to 0 when a second fills, so the second condition covers a jump past
    // it on a slow machine. The 10 s are a limit, not a waiting time.
    ASSERT_TRUE(pump([&] { return t.mt >= 3 || t.totalTime > 0; }, 10.0));
    EXPECT_EQ(ticks.made(), 1);
    t.pause();
    const std::string paused = page.text("t");
    // The condition is constantly false, so the loop turns for the full 50 ms, about five tick
    // intervals. A tick queued before the pause would come through in that time.
    pump([] { return false; }, 0.05);
    EXPECT_EQ(page.text("t"), paused) << "no tick after the pause";
    EXPECT_EQ(ticks.running(), 0);
    t.stop();
    EXPECT_EQ(page.text("t"), "0:00");
}
