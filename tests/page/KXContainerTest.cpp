// The container core and the component base: geometry, start and stop,
// play counters, show and hide, release.
#include "ContainerFixture.h"

#include "animation/Animation.h"
#include "animation/WipeAnimation.h"
#include "page/Component.h"
#include "page/KXContainerDecoder.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace containertest;

TEST(Container, GeometryTakesTheCornerThenTurnsTheAnchorToTheCentre) {
    Harness h;
    auto k = h.object("k", 100, 50, 200, 80);   // placed by the page controller
    auto& l = *k->view()->layer();
    EXPECT_EQ(l.anchorPoint(), (gfx::Point{0.5f, 0.5f}));
    // The corner (100, 50) plus half the size, (100, 40), gives (200, 90). Anchor and position
    // change together, so the frame below is still the one asked for.
    EXPECT_EQ(l.position(), (gfx::Point{200, 90}));
    EXPECT_EQ(k->view()->frame(), (gfx::Rect{100, 50, 200, 80}));

    // The same steps by hand, with a quarter turn about the corner.
    k->setX(100);
    k->setY(50);
    // Setting x or y moves the anchor back to the corner, so that the position means the corner. A
    // caller that sets them must finish with resetAnchorPoint, or later turns and scales would
    // pivot on the corner.
    EXPECT_EQ(l.anchorPoint(), (gfx::Point{0, 0}));
    EXPECT_EQ(l.position(), (gfx::Point{100, 50}));
    k->setRotation(90);
    // The angle is needed because the centre has turned about the corner too: the offset (100, 40)
    // becomes (-40, 100) after a quarter turn.
    k->resetAnchorPoint(90);
    EXPECT_EQ(l.anchorPoint(), (gfx::Point{0.5f, 0.5f}));
    // dx = 40, dy = -100: the position moves by (-40, +100).
    EXPECT_NEAR(l.position().x, 60, 1e-4);
    EXPECT_NEAR(l.position().y, 150, 1e-4);

    // Despite the names, these take the new centre itself and not a distance: the view ends at
    // (10, 20), not at (70, 170).
    k->setXChange(10);
    k->setYChange(20);
    EXPECT_EQ(k->view()->center(), (gfx::Point{10, 20}));
    k->setWidth(NAN);   // a size that is not finite is never given to the view
    EXPECT_EQ(l.bounds().size.width, 200);
}

TEST(Container, AContainerWithoutAViewIgnoresGeometryAndVisibility) {
    Harness h;
    auto record = pagetest::makeRecord("shelf");
    auto k = h.add<Component>(record);   // a plain component has no view
    ASSERT_FALSE(k->view());
    k->setX(10);
    k->setRotation(45);
    k->resetAnchorPoint(45);
    k->show();
    k->hide();
    k->bounceBack();
    // hide() came after show(), so a flag set without regard to the view would be true here. With
    // no view, hide() leaves the component's state alone as well.
    EXPECT_FALSE(k->component->hidden);
}

TEST(Container, BeginViewFollowsTheStartFlagsSequenceFirst) {
    struct Case {
        bool animation, media;
        std::vector<std::string> log;
    };
    // Asking for the sequence shows the component first.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"show"}},
        {false, true, {"play"}},
        {true, true, {"show", "play"}},
    };
    for (const auto& c : cases) {
        // Each case gets its own harness, so the log holds only what this beginView() caused.
        Harness h;
        auto k = h.object("k");
        k->entity->isPlayAnimationAtBegining = c.animation;
        k->entity->isPlayAudioOrVideoAtBegining = c.media;
        k->beginView();
        // beginView() also copies the entity's animation flag to the container, in the false cases
        // too.
        EXPECT_EQ(k->isPlayAnimationAtBegining, c.animation);
        EXPECT_EQ(*Harness::log(k).log, c.log) << c.animation << c.media;
    }
}

TEST(Container, PlayCountersCountOnceAndOnlyWhatWasAdded) {
    Harness h;
    auto k = h.object("k");
    k->stop();   // never counted: nothing taken off
    EXPECT_EQ(h.pc->playCounter, 0);
    k->addVideoPlayCounter();
    k->addVideoPlayCounter();
    // Each kind of play is held as a yes or no per container, so a second add of the same kind
    // changes nothing.
    EXPECT_EQ(h.pc->playCounter, 1);
    k->addAnimationPlayCounter();
    // Media and sequence are counted apart, so one container can add up to 2 to its page.
    EXPECT_EQ(h.pc->playCounter, 2);
    k->delVideoPlayCounter();
    // The second removal finds no media count and must not take away the one that belongs to the
    // sequence.
    k->delVideoPlayCounter();
    EXPECT_EQ(h.pc->playCounter, 1);
    k->delAnimationPlayCounter();
    EXPECT_EQ(h.pc->playCounter, 0);

    // play, stop and pause take the media count off.
    for (auto op : {&KXContainer::play, &KXContainer::stop, &KXContainer::pause}) {
        // Counted anew in each round, since the operation before has already taken it off.
        k->addVideoPlayCounter();
        (k.get()->*op)();
        EXPECT_EQ(h.pc->playCounter, 0);
    }
    // The first "stop" is the uncounted one at the top of the test. The calls reach the component
    // whether or not anything was counted.
    EXPECT_EQ(*Harness::log(k).log, (std::vector<std::string>{"stop", "play", "stop", "pause"}));
}

TEST(Container, ACleanedContainerNoLongerTouchesItsPagesCount) {
    Harness h;
    auto k = h.object("k");
    k->addVideoPlayCounter();
    ASSERT_EQ(h.pc->playCounter, 1);
    // The page is cleaned and the controller shows another page that counts.
    k->setIsCleaned(true);
    h.pc->playCounter = 1;
    k->onPlayEnd();
    k->addAnimationPlayCounter();
    EXPECT_EQ(h.pc->playCounter, 1);
}

TEST(Container, ShowAndHideRaiseTheirEventsOnlyWhenTheyChangeSomething) {
    Harness h;
    auto k = h.object("k");
    // The two music functions leave different entries in the probe, which tells the show event
    // from the hide event.
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_SHOW", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                            makeBehavior("BEHAVIOR_ON_HIDE", "FUNCTION_STOP_BACKGROUND_MUSIC")};
    k->show();   // already visible
    EXPECT_TRUE(h.probe->calls.empty());
    k->hide();
    k->hide();
    EXPECT_TRUE(k->view()->isHidden());
    EXPECT_TRUE(k->component->hidden);
    k->show();
    k->show();
    EXPECT_FALSE(k->view()->isHidden());
    EXPECT_FALSE(k->component->hidden);
    // Two calls each way give one event each. The component is likewise told only of real changes,
    // as its log shows.
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music stop", "music play"}));
    EXPECT_EQ(*Harness::log(k).log, (std::vector<std::string>{"hide", "show"}));
}

TEST(Container, StopViewRestoresTheAuthoredStartFlagsSoTheObjectStartsAgain) {
    Harness h;
    auto k = h.object("k");
    k->entity->animations = {pagetest::makeFade(1.0f)};
    // The cache flags hold the authored values. Starting clears the plain flags, and stopView()
    // needs the cached ones to set them again.
    k->entity->isPlayAnimationAtBegining = k->entity->isPlayCacheAnimationAtBegining = true;
    k->entity->isPlayAudioOrVideoAtBegining = k->entity->isPlayCacheAudioOrVideoAtBegining = true;
    k->beginView();
    h.run(0.1);
    EXPECT_FALSE(k->entity->isPlayAnimationAtBegining) << "consumed by the start";
    EXPECT_TRUE(k->entity->animations[0]->isPlaying);
    // Only the sequence is counted here: the logging component records "play" but adds no media
    // count of its own.
    EXPECT_EQ(h.pc->playCounter, 1);

    k->stopView();
    EXPECT_FALSE(k->entity->animations[0]->isPlaying);
    EXPECT_FALSE(k->entity->animations[0]->view()) << "unbound after the stop";
    EXPECT_TRUE(k->entity->isPlayAnimationAtBegining);
    EXPECT_TRUE(k->entity->isPlayAudioOrVideoAtBegining);
    EXPECT_FALSE(k->component->neeedCallStop);
    EXPECT_EQ(Harness::log(k).log->back(), "stop");

    // Begun anew, the sequence starts and counts again.
    k->delAnimationPlayCounter();
    // With the sequence's count taken off beforehand, the 1 expected below can only come from this
    // second start.
    k->beginView();
    h.run(0.1);
    EXPECT_TRUE(k->entity->animations[0]->isPlaying);
    EXPECT_EQ(h.pc->playCounter, 1);
}

TEST(Container, ReleaseUnloadsTheViewThenStopsEverything) {
    pagetest::PageHarness h;
    // The test keeps the record itself, because its flags and animations are read after the
    // container is gone.
    auto record = pagetest::makeRecord("k");
    record->animations = {pagetest::makeFade(1.0f)};
    record->isPlayCacheAnimationAtBegining = true;
    auto k = KXContainerDecoder::createContainer(record, h.pc);
    auto component = base::make<LogComponent>();
    component->initWithEntity(record);
    component->setContainer(k);
    k->setComponent(component);
    // The log is held separately so that it outlives the component, whose last entries are written
    // during release.
    auto log = component->log;
    k->playAnimation(true);
    h.run(0.1);
    ASSERT_TRUE(record->animations[0]->isPlaying);

    // Both local references have to go before the log is read. The order matters in it: the view
    // is unloaded first, then the component is stopped.
    k.reset();
    component.reset();
    EXPECT_EQ(*log, (std::vector<std::string>{"show", "show", "unloadView", "stop"}));
    EXPECT_FALSE(record->animations[0]->isPlaying);
    // Only the cache flag was set above, so a true value here shows that release restores the
    // start flags just as stopView() does.
    EXPECT_TRUE(record->isPlayAnimationAtBegining);
    h.run(2.0);   // the stopped run reports nothing to the released container
}

TEST(Container, ChangeGoesToTheComponent) {
    Harness h;
    auto k = h.object("k");
    k->change(3);
    EXPECT_EQ(*Harness::log(k).log, (std::vector<std::string>{"change 3"}));
}

TEST(Container, AnimationsBindToTheComponentsViewWhileTheyPlay) {
    Harness h;
    auto k = h.object("k");
    auto wipe = base::make<WipeAnimation>();
    auto fade = pagetest::makeFade(1.0f);
    k->entity->animations = {wipe, fade};
    // Only a typed image component has an inner image view; this one has not.
    EXPECT_EQ(k->animationView(*wipe), k->view());
    EXPECT_EQ(k->animationView(*fade), k->view());
    // The index counts within the entity's animations, so 1 is the fade. Binding happens per
    // animation as it starts, which is why the wipe at index 0 still has no view.
    k->playSingleAnimation(1);
    EXPECT_EQ(fade->view(), k->view());
    EXPECT_EQ(fade->container(), k);
    EXPECT_FALSE(wipe->view());
}
