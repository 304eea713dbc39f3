// Auto-play and group play of a shown page: the play count of media and
// animation sequences, the automatic turn 2 s after the count reaches zero,
// groups one after another each after its own delay, the page tap, and
// clean cancelling every wait.
#include "PageControllerFixture.h"

#include "animation/Animation.h"
#include "page/KXPageViewController.h"

#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

constexpr double kEps = 1e-6;

// A media object that starts with the page.
base::Strong<KXContainer> addMedia(PageHarness& h, const std::string& id, double length, bool loop = false,
                                   bool atStart = true) {
    auto record = makeRecord(id);
    record->isPlayAudioOrVideoAtBegining = atStart;
    record->isPlayCacheAudioOrVideoAtBegining = atStart;
    record->isLoopPlay = loop;
    auto k = h.add<TimedMediaComponent>(record);
    static_cast<TimedMediaComponent&>(*k->component).length = length;
    return k;
}

TimedMediaComponent& media(const base::Strong<KXContainer>& k) {
    return static_cast<TimedMediaComponent&>(*k->component);
}

} // namespace

TEST(PageAutoPlay, CountsMediaAndSequencesButNotLoopsAndTurnsTwoSecondsAfterZero) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    h.pc->loadEntity(makePage("p"));
    addMedia(h, "sound", 3.0);
    addMedia(h, "loopSound", 1.0, /*loop=*/true);
    // A sequence of two fades (1 s, then 0.5 s) started with the page.
    auto seq = makeRecord("seq");
    seq->isPlayAnimationAtBegining = seq->isPlayCacheAnimationAtBegining = true;
    seq->animations = {makeFade(1.0f), makeFade(0.5f)};
    h.add<ViewComponent>(seq);
    // A looping fade: its sequence is never counted.
    auto looping = makeRecord("loopSeq");
    looping->isPlayAnimationAtBegining = looping->isPlayCacheAnimationAtBegining = true;
    auto spin = makeFade(0.4f);
    spin->isLoop = true;
    looping->animations = {spin};
    h.add<ViewComponent>(looping);

    h.pc->beginView();
    EXPECT_TRUE(h.pc->isBeginView);
    EXPECT_EQ(h.pc->playCounter, 2) << "the sound and the sequence count; the loops do not";

    h.run(1.6);   // the sequence ended at 1.5
    EXPECT_EQ(h.pc->playCounter, 1);
    h.run(0.5);   // the step at 2.0 finds the sound still playing
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    h.run(0.95);  // t = 3.05: the sound ended at 3.0
    EXPECT_EQ(h.pc->playCounter, 0);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    h.run(10);
    ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
    EXPECT_NEAR(h.turner->nextPageTimes[0], 5.0, kEps) << "exactly 2.0 s after the count reached zero";
}

TEST(PageAutoPlay, NothingCountedTurnsTwoSecondsAfterBeginOnlyWithAutoPlay) {
    for (bool autoPlay : {true, false}) {
        SCOPED_TRACE(autoPlay ? "auto-play on" : "auto-play off");
        base::resetForTests();
        PageHarness h;
        h.pc->setIsAutoPlay(autoPlay);
        h.pc->loadEntity(makePage("p"));
        h.add<ViewComponent>(makeRecord("still"));
        h.pc->beginView();
        h.pc->onTap();   // no groups: a tap does nothing
        h.run(1.999);
        EXPECT_TRUE(h.turner->nextPageTimes.empty());
        h.run(20);
        if (autoPlay) {
            ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
            EXPECT_NEAR(h.turner->nextPageTimes[0], 2.0, kEps);
        } else {
            EXPECT_TRUE(h.turner->nextPageTimes.empty());
        }
    }
}

TEST(PageAutoPlay, GroupsPlayOneAfterAnotherEachAfterItsOwnDelay) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    auto page = makePage("p");
    page->isGroupPlay = true;
    page->groups = {{"A", "B"}, {"C"}};
    page->groupDelay = {500, 1000};
    h.pc->loadEntity(page);
    auto a = addMedia(h, "A", 1.0);
    auto b = addMedia(h, "B", 2.0);
    auto c = addMedia(h, "C", 1.0);
    auto free = addMedia(h, "free", 0.25);

    h.pc->beginView();
    EXPECT_EQ(h.pc->groupPlayIndex, -1);
    EXPECT_EQ(media(free).plays, 1) << "an object in no group starts with the page";
    EXPECT_EQ(media(a).plays + media(b).plays + media(c).plays, 0) << "group members are held back";

    h.run(0.499);
    EXPECT_EQ(media(a).plays, 0);
    h.run(0.002);   // t = 0.501
    EXPECT_EQ(h.pc->groupPlayIndex, 0);
    EXPECT_EQ(media(a).plays, 1);
    EXPECT_EQ(media(b).plays, 1);
    EXPECT_TRUE(a->isGroupPlay);
    EXPECT_EQ(h.pc->groupCounter, 2);

    h.run(1.0);     // t = 1.501: A ended, B still plays
    EXPECT_EQ(h.pc->groupCounter, 1);
    h.run(1.0);     // t = 2.501: B ended at 2.5, group 1 is due at 3.5
    EXPECT_EQ(h.pc->groupCounter, 0);
    EXPECT_EQ(h.pc->groupPlayIndex, 1);
    EXPECT_EQ(media(c).plays, 0);
    h.run(0.998);   // t = 3.499
    EXPECT_EQ(media(c).plays, 0);
    h.run(0.002);   // t = 3.501
    EXPECT_EQ(media(c).plays, 1);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());

    h.run(20);      // C ends at 4.5: the page turns at 6.5
    ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
    EXPECT_NEAR(h.turner->nextPageTimes[0], 6.5, kEps);
    EXPECT_EQ(media(a).plays, 1);
}

TEST(PageAutoPlay, FirstGroupWithoutDelayStartsOnALaterTurn) {
    PageHarness h;
    auto page = makePage("p");
    page->isGroupPlay = true;
    page->groups = {{"A"}};   // no delay entry: 0 s
    h.pc->loadEntity(page);
    auto a = addMedia(h, "A", 1.0);
    h.pc->beginView();
    EXPECT_EQ(media(a).plays, 0);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(media(a).plays, 1);
    EXPECT_EQ(h.pc->groupPlayIndex, 0);
}

TEST(PageAutoPlay, PageWithGroupsNotPlayingByGroupsStepsThroughThemTwoSecondsAfterEachEnd) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    auto page = makePage("p");
    page->groups = {{"A"}, {"B"}};
    h.pc->loadEntity(page);
    auto a = addMedia(h, "A", 1.0);
    auto b = addMedia(h, "B", 1.0);
    h.pc->beginView();
    EXPECT_EQ(media(a).plays, 1);
    EXPECT_EQ(media(b).plays, 1);
    // Both end at 1.0: the step at 3.0 plays group 0 again (counted as a
    // group member), its end at 4.0 brings the step at 6.0 that plays group
    // 1, whose end at 7.0 brings the turn at 9.0.
    h.run(3.001);
    EXPECT_EQ(media(a).plays, 2);
    EXPECT_EQ(h.pc->groupPlayIndex, 0);
    h.run(3.0);   // t = 6.001
    EXPECT_EQ(media(b).plays, 2);
    EXPECT_EQ(h.pc->groupPlayIndex, 1);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    h.run(10);
    ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
    EXPECT_NEAR(h.turner->nextPageTimes[0], 9.0, kEps);
}

TEST(PageAutoPlay, TapPlaysTheNextGroupAtOnceThenTurnsOnlyWithAutoPlay) {
    for (bool autoPlay : {true, false}) {
        SCOPED_TRACE(autoPlay ? "auto-play on" : "auto-play off");
        base::resetForTests();
        PageHarness h;
        h.pc->setIsAutoPlay(autoPlay);
        auto page = makePage("p");
        page->isGroupPlay = true;
        page->groups = {{"A", "B"}, {"C"}};
        page->groupDelay = {500, 1000};
        h.pc->loadEntity(page);
        auto a = addMedia(h, "A", 5.0);
        addMedia(h, "B", 5.0);
        auto c = addMedia(h, "C", 5.0);
        h.pc->setupGesture();
        h.show();

        h.pc->beginView();
        h.run(1.0);   // group 0 plays
        ASSERT_EQ(media(a).plays, 1);
        // A tap on the page area (no object there has a view frame under it
        // other than the objects at the origin).
        ui::Touches::tap({600, 600});
        EXPECT_EQ(h.pc->groupPlayIndex, 1);
        EXPECT_EQ(media(c).plays, 1) << "the tap starts the next group at once";
        h.run(0.5);
        ui::Touches::tap({600, 600});   // the last group is playing
        if (autoPlay) {
            ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
            EXPECT_NEAR(h.turner->nextPageTimes[0], h.now(), kEps) << "the tap turns the page at once";
        } else {
            EXPECT_TRUE(h.turner->nextPageTimes.empty());
            h.run(20);
            EXPECT_TRUE(h.turner->nextPageTimes.empty()) << "nothing turns a page by itself without auto-play";
        }
        EXPECT_EQ(media(c).plays, 1);
    }
}

TEST(PageAutoPlay, GroupPageWithoutGroupsTurnsOnlyAtATap) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    auto page = makePage("p");
    page->isGroupPlay = true;
    h.pc->loadEntity(page);
    addMedia(h, "A", 1.0);
    h.pc->beginView();
    EXPECT_EQ(h.pc->groupPlayIndex, 0);
    h.run(30);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    h.pc->onTap();
    ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
}

TEST(PageAutoPlay, PlayGroupOutsideTheGroupsStopsTheCurrentGroupAndPointsAtTheLast) {
    PageHarness h;
    auto page = makePage("p");
    page->isGroupPlay = true;
    page->groups = {{"A"}, {"B"}};
    h.pc->loadEntity(page);
    auto a = addMedia(h, "A", 9.0);
    auto b = addMedia(h, "B", 9.0);
    h.pc->beginView();
    h.run(0.1);
    ASSERT_TRUE(media(a).playing);
    h.pc->playGroup(5);
    EXPECT_FALSE(media(a).playing);
    EXPECT_FALSE(a->isGroupPlay);
    EXPECT_EQ(h.pc->groupPlayIndex, 1);
    EXPECT_EQ(media(b).plays, 0);
    h.pc->playGroup(-1);   // taken as unsigned: never a valid index
    EXPECT_EQ(h.pc->groupPlayIndex, 1);
    EXPECT_EQ(media(b).plays, 0);

    h.pc->stopGroup(1);    // nothing plays there: only the group count resets
    h.pc->playGroup(1);
    EXPECT_EQ(media(b).plays, 1);
    EXPECT_EQ(h.pc->groupCounter, 1);
    h.pc->stopGroup(1);
    EXPECT_FALSE(media(b).playing);
    EXPECT_FALSE(b->isGroupPlay);
    EXPECT_EQ(h.pc->groupCounter, 0);
    EXPECT_EQ(h.pc->playCounter, 0);
}

TEST(PageAutoPlay, CleanCancelsTheAutoPlayAndGroupWaits) {
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    auto page = makePage("p");
    page->isGroupPlay = true;
    page->groups = {{"A"}, {"B"}};
    page->groupDelay = {500, 0};
    h.pc->loadEntity(page);
    auto a = addMedia(h, "A", 1.0);
    h.pc->beginView();
    h.run(0.2);
    h.pc->clean();
    EXPECT_FALSE(h.pc->isBeginView);
    EXPECT_TRUE(h.pc->objects.empty());
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.pc.get()), 0u);
    h.run(30);
    EXPECT_EQ(media(a).plays, 0);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    h.pc->playGroup(0);   // after clean: nothing
    EXPECT_EQ(media(a).plays, 0);

    // A plain auto-play page cleaned while its media plays: its end, and
    // the release of its containers, bring no turn.
    PageHarness h2;
    h2.pc->setIsAutoPlay(true);
    h2.pc->loadEntity(makePage("q"));
    addMedia(h2, "S", 1.0);
    h2.pc->beginView();
    h2.run(0.5);
    h2.pc->clean();
    h2.run(30);
    EXPECT_TRUE(h2.turner->nextPageTimes.empty());
}

TEST(PageAutoPlay, AnEndBeforeTheFirstGroupStartsNoGroupButAnEmptyGroupMovesOnAtTheNextEnd) {
    {
        // A free sound ends at 0.25 s, before group 0 is due at 1 s: group 0
        // starts once, at its own time.
        PageHarness h;
        auto page = makePage("p");
        page->isGroupPlay = true;
        page->groups = {{"A"}, {"B"}};
        page->groupDelay = {1000, 0};
        h.pc->loadEntity(page);
        auto a = addMedia(h, "A", 5.0);
        auto b = addMedia(h, "B", 1.0);
        auto free = addMedia(h, "free", 0.25);
        h.pc->beginView();
        h.run(0.5);
        EXPECT_EQ(media(free).plays, 1);
        EXPECT_EQ(media(a).plays, 0) << "the free end started nothing";
        h.run(0.501);
        EXPECT_EQ(media(a).plays, 1);
        h.run(10);
        EXPECT_EQ(media(a).plays, 1) << "group 0 plays once";
        EXPECT_EQ(media(b).plays, 1);
    }
    {
        // Group 0's member plays nothing that counts: the next counted end,
        // a free sound's at 2 s, starts group 1.
        PageHarness h;
        auto page = makePage("p");
        page->isGroupPlay = true;
        page->groups = {{"still"}, {"B"}};
        page->groupDelay = {0, 0};
        h.pc->loadEntity(page);
        h.add<ViewComponent>(makeRecord("still"));
        auto b = addMedia(h, "B", 1.0);
        auto free = addMedia(h, "free", 2.0);
        h.pc->beginView();
        h.run(1.0);
        EXPECT_EQ(h.pc->groupPlayIndex, 0);
        EXPECT_EQ(media(b).plays, 0);
        h.run(0.999);   // t = 1.999
        EXPECT_EQ(media(b).plays, 0);
        h.run(0.002);   // t = 2.001
        EXPECT_EQ(media(b).plays, 1);
        EXPECT_EQ(h.pc->groupPlayIndex, 1);
        EXPECT_EQ(media(free).plays, 1);
    }
}
