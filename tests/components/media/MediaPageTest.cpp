// Media groups and whole media pages: the group record and its links to
// its members, a played member stopping the others and starting again from
// its beginning, the functions that leave the group alone, and a page of a
// delayed sound, a frame sequence and a group on the virtual clock: the
// order of the start and end reports, and the automatic turn 2 s after the
// last counted end.
#include "components/media/CaseEntity.h"
#include "components/media/KXAudioComponent.h"
#include "components/media/PlayAudioCaseComponent.h"
#include "tests/components/media/MediaFixture.h"

#include "page/ComponentCreator.h"

#include "platform/media/FakeAudio.h"
#include "platform/media/ItemPlayer.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace mediatest;

namespace {

std::vector<std::string> tenFrames(MediaPage& page) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("f" + std::to_string(i) + ".png");
        // The pictures are all alike, since these tests ask when the sequence starts and ends and
        // not which frame is on view.
        testsupport::writePicture(page.file(names.back()), 4, 4);
    }
    return names;
}

// How many times the sound's player was started.
int starts(const MediaPage& page, const std::string& name) {
    int n = 0;
    // The backend keeps its operations by file, so the starts of one player after another for the
    // same sound add up. Objects without report behaviours can be counted too.
    for (const auto& op : media::FakeAudio::ops(page.file(name))) n += op == "play";
    return n;
}

} // namespace

TEST(CaseRecord, ReadsTheMemberIdsInOrderAndMakesTheGroup) {
    auto record = testsupport::decodeRecord(caseObject("c", {"b", "a", "", "b"}));
    auto group = std::dynamic_pointer_cast<CaseEntity>(record);
    ASSERT_TRUE(group);
    // The list is kept as written, with its order, its repeated id and its empty one; nothing is
    // sorted, merged or dropped here.
    EXPECT_EQ(group->containerIdArr, (std::vector<std::string>{"b", "a", "", "b"}));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(PlayAudioCaseComponent));
    EXPECT_FALSE(component->uicomponent) << "a group has no view";
    EXPECT_EQ(component->caseMemberIds(), group->containerIdArr);

    auto none = std::dynamic_pointer_cast<CaseEntity>(testsupport::decodeRecord(caseObject("c", {})));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->containerIdArr.empty());
}

class Group : public ::testing::Test {
protected:
    // Ten seconds outlast the clock time the tests of this fixture use, at most about 3.2 s, so no
    // sound ends by itself and disturbs the reports.
    void SetUp() override {
        page.sound("a.mp3", 10.0);
        page.sound("b.mp3", 10.0);
        page.sound("solo.mp3", 10.0);
    }
    MediaPage page;
};

TEST_F(Group, PlayingAMemberStopsTheOthersAndRestartsItselfAfterItsDelay) {
    // b has no delay and a has one second, so the log reads b, then a, although a comes first on
    // the page.
    page.load({audioObject("a", audioData("a.mp3", "1", false), kPlayAtStart + reports("a")),
               audioObject("b", audioData("b.mp3", "0", false), kPlayAtStart + reports("b")),
               caseObject("c", {"a", "b"})});
    EXPECT_EQ(page.object("a")->caseIdArray, (std::vector<std::string>{"c"}));
    EXPECT_EQ(page.object("b")->caseIdArray, (std::vector<std::string>{"c"}));
    page.run(2.0);
    ASSERT_EQ(page.said(), (std::vector<std::string>{"b play", "a play"}));

    // Run at 2.0 s, the behaviour stops b at once and puts a back behind its delay of 1 s, so the
    // new start is due at 3.0 s: the look at 2.9 s still finds two reports, the one at 3.1 s
    // three.
    page.runFunction("a", "FUNCTION_PLAY_VIDEO_AUDIO", "a");
    EXPECT_FALSE(page.audio("b").playing) << "the other member is stopped";
    EXPECT_FALSE(page.audio("b").player);
    EXPECT_TRUE(page.audio("a").isStartPending()) << "the chosen member starts again after its delay";
    page.run(0.9);
    EXPECT_EQ(page.said().size(), 2u);
    page.run(0.2);
    EXPECT_EQ(page.said(), (std::vector<std::string>{"b play", "a play", "a play"}));
    EXPECT_EQ(starts(page, "a.mp3"), 2);
    // 3.1 − 3.0 = 0.1 s; a player that had simply gone on since 1.0 s would stand near 2.1 s.
    EXPECT_NEAR(page.audio("a").player->currentTime(), 0.1, 0.02) << "from its beginning";

    page.runFunction("b", "FUNCTION_PLAY_VIDEO_AUDIO", "b");
    EXPECT_FALSE(page.audio("a").playing);
    page.run(0.1);
    EXPECT_EQ(page.said().back(), "b play");
    EXPECT_EQ(starts(page, "b.mp3"), 2);
}

TEST_F(Group, StopPauseAndUngroupedObjectsLeaveTheMembersAlone) {
    page.load({audioObject("a", audioData("a.mp3", "0", false), kPlayAtStart),
               audioObject("b", audioData("b.mp3", "0", false), kPlayAtStart),
               audioObject("solo", audioData("solo.mp3", "0", false)), caseObject("c", {"a", "b", "nobody"})});
    // Both members start with the page and sound together: the group acts on a play behaviour and
    // not on the page's own start.
    page.run(0.5);
    page.runFunction("a", "FUNCTION_PAUSE_VIDEO_AUDIO", "a");
    EXPECT_TRUE(page.audio("a").isPaused);
    EXPECT_TRUE(page.audio("b").playing);
    EXPECT_FALSE(page.audio("b").isPaused);
    page.runFunction("a", "FUNCTION_STOP_VIDEO_AUDIO", "a");
    EXPECT_FALSE(page.audio("a").playing);
    EXPECT_TRUE(page.audio("b").playing);
    // solo has no start flag and plays just because of this call. b must keep its one start, which
    // shows it was neither stopped nor begun anew.
    page.runFunction("solo", "FUNCTION_PLAY_VIDEO_AUDIO", "solo");
    page.run(0.1);
    EXPECT_TRUE(page.audio("solo").playing);
    EXPECT_TRUE(page.audio("b").playing) << "an object in no group stops nothing";
    EXPECT_EQ(starts(page, "b.mp3"), 1);
}

TEST_F(Group, MemberOfTwoGroupsIsLinkedToBothAndRepeatedOrUnknownIdsAreHarmless) {
    page.load({audioObject("a", audioData("a.mp3", "0", false), kPlayAtStart + reports("a")),
               audioObject("b", audioData("b.mp3", "0", false), kPlayAtStart + reports("b")),
               caseObject("c1", {"a", "a", "ghost", "c1"}), caseObject("c2", {"b", "a"})});
    // The two mentions in c1 give a two equal entries and c2 adds a third; the list is not freed
    // of repeats. The unknown id and the group's own id leave no trace in it.
    EXPECT_EQ(page.object("a")->caseIdArray, (std::vector<std::string>{"c1", "c1", "c2"}));
    EXPECT_EQ(page.object("b")->caseIdArray, (std::vector<std::string>{"c2"}));
    page.run(0.5);
    // a restarts once, not once per link: one start with the page and one from here make the 2
    // counted below.
    page.runFunction("a", "FUNCTION_PLAY_VIDEO_AUDIO", "a");
    EXPECT_FALSE(page.audio("b").playing) << "the second group stops its other member";
    page.run(0.1);
    EXPECT_TRUE(page.audio("a").playing);
    EXPECT_EQ(starts(page, "a.mp3"), 2);
    EXPECT_EQ(starts(page, "b.mp3"), 1);
}

TEST_F(Group, TwoObjectsWithOneIdAreBothStoppedThoughOnlyTheFirstIsLinked) {
    page.load({audioObject("a", audioData("a.mp3", "0", false), kPlayAtStart),
               audioObject("twin", audioData("b.mp3", "0", false), kPlayAtStart),
               audioObject("twin", audioData("solo.mp3", "0", false), kPlayAtStart), caseObject("c", {"twin", "a"})});
    page.run(0.5);
    // The twins share an id, so the second is reached by its place in page order: 0 is a, 1 and 2
    // are the twins, 3 is the group. The link went to the first twin, yet the play of a must stop
    // both.
    const auto& objects = page.pc->objects;
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[1]->caseIdArray, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(objects[2]->caseIdArray.empty());
    page.runFunction("a", "FUNCTION_PLAY_VIDEO_AUDIO", "a");
    for (int i : {1, 2}) {
        auto* twin = dynamic_cast<KXAudioComponent*>(objects[size_t(i)]->component.get());
        ASSERT_TRUE(twin);
        EXPECT_FALSE(twin->playing) << i;
    }
}

TEST(MediaPage, DelayedSoundFrameSequenceAndGroupReportInOrderAndThePageTurnsAfterTheLastCountedEnd) {
    MediaPage page;
    page.sound("a.mp3", 3.0);
    page.sound("b.mp3", 1.0);
    const auto frames = tenFrames(page);
    page.pc->setIsAutoPlay(true);
    // Expected times: g runs from 0 to 0.5 s (ten frames of 50 ms), a starts after its delay at
    // 1.0 s and ends at 1.0 + 3.0 = 4.0 s. b has no start flag, so the page does not wait for it.
    page.load({audioObject("a", audioData("a.mp3", "1", false), kPlayAtStart + reports("a")),
               gifObject("g", gifData(frames, "500", "true"), kPlayAtStart + reports("g")),
               audioObject("b", audioData("b.mp3", "0", false), reports("b")), caseObject("c", {"a", "b"})});
    page.run(2.0);
    const std::vector<Report> first{{"g play", 0.0}, {"g end", 0.5}, {"a play", 1.0}};
    ASSERT_EQ(page.log.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(page.log[i].what, first[i].what);
        EXPECT_NEAR(page.log[i].time, first[i].time, 0.02) << first[i].what;
    }
    EXPECT_EQ(page.turner->count("next"), 0) << "the sequence's end leaves the sound running";
    page.run(2.1);
    EXPECT_EQ(page.said().back(), "a end");
    EXPECT_NEAR(page.log.back().time, 4.0, 0.02);
    // The clock stands at 4.1 s here; 1.8 s more gives 5.9 s, just short of the turn due at 4.0 +
    // 2.0 = 6.0 s, and the next 0.2 s passes it.
    page.run(1.8);
    EXPECT_EQ(page.turner->count("next"), 0);
    page.run(0.2);
    EXPECT_EQ(page.turner->count("next"), 1) << "2 s after the last counted end";

    // The group then plays the other member alone.
    page.runFunction("b", "FUNCTION_PLAY_VIDEO_AUDIO", "b");
    page.run(1.5);
    EXPECT_EQ(page.said(), (std::vector<std::string>{"g play", "g end", "a play", "a end", "b play", "b end"}));
}

TEST(MediaPage, PageCleanedDuringTheDelayStartsNothingLater) {
    MediaPage page;
    page.sound("a.mp3", 3.0);
    page.load({audioObject("a", audioData("a.mp3", "1", false), kPlayAtStart + reports("a"))});
    page.run(0.5);
    page.pc->clean();
    // Five seconds cover the start that was due at 1.0 s and the end at 4.0 s. The count of player
    // starts also rules out a sound that played without a report.
    page.run(5.0);
    EXPECT_TRUE(page.log.empty());
    EXPECT_EQ(starts(page, "a.mp3"), 0);
}

TEST(MediaPage, EndBehaviourThatLeavesThePageRunsCleanInsideTheEndReport) {
    MediaPage page;
    page.sound("a.mp3", 1.0);
    const auto frames = tenFrames(page);
    const std::string away = behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_GOTO_PAGE", "", "away");
    for (const auto& object : {audioObject("x", audioData("a.mp3", "0", false), kPlayAtStart + away),
                               gifObject("x", gifData(frames, "300", "true"), kPlayAtStart + away)}) {
        // The turner serves both rounds, so its list is emptied to let the check below demand
        // exactly one call for each object.
        page.turner->calls.clear();
        page.turner->gotoAnswer = true;
        // The turn to another page cleans this one while the object still
        // reports its end.
        page.turner->onGoto = [&page] { page.pc->clean(); };
        page.load({object});
        page.run(2.0);
        EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto away"}));
        EXPECT_TRUE(page.pc->objects.empty());
        // A timer or callback left behind by the cleaned page would fire in these further 2 s,
        // after its object has left the page.
        page.run(2.0);
    }
}
