// Events and behaviours of a container: the tap chain from
// "BEHAVIOR_ON_CLICK" to "BEHAVIOR_ON_MOUSE_UP" and the page's onTap, drop
// spots, the spring back of story-telling objects, media counting and
// cleaned containers.
#include "ContainerFixture.h"

#include "page/Component.h"
#include "page/KXPageViewController.h"

#include "platform/layer/Layer.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace containertest;

TEST(ContainerEvents, ClickThatChangesNoPageGoesOnToMouseUp) {
    Harness h;
    auto target = h.object("target");
    // Hidden first, so that a visible target afterwards can only come from the click behaviour.
    target->hide();
    auto k = h.object("k");
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_SHOW", "target"),
                            makeBehavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_PLAY_BACKGROUND_MUSIC")};
    // The result says whether the page changed. NO lets the chain go on from the click to the
    // mouse-up event, which is where "music play" comes from.
    EXPECT_FALSE(k->component->onTapGesture());
    EXPECT_FALSE(target->view()->isHidden());
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music play"}));
    EXPECT_TRUE(h.probe->nextPageTimes.empty()) << "an object with behaviours does not reach onTap";
}

TEST(ContainerEvents, ClickThatTurnsThePageStopsTheListAndTheTap) {
    Harness h;
    auto k = h.object("k");
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p2"),
                            makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                            makeBehavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_STOP_BACKGROUND_MUSIC")};
    // The accepted go-to ends the chain at once: the second click behaviour is skipped and the
    // mouse-up event is not raised.
    EXPECT_TRUE(k->component->onTapGesture());
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"goto p2 animated"}));

    // A go-to the turner refuses changes no page: the list goes on.
    h.probe->calls.clear();
    h.probe->answer = false;
    EXPECT_FALSE(k->component->onTapGesture());
    EXPECT_EQ(h.probe->calls,
              (std::vector<std::string>{"goto p2 animated", "music play", "music stop"}));
}

TEST(ContainerEvents, OnlyATapOnAnObjectWithoutBehavioursReachesThePagesTap) {
    Harness h;
    // A grouped page without groups turns at a tap when auto-play is on.
    h.pc->currentPageEntity->isGroupPlay = true;
    h.pc->setIsAutoPlay(true);
    auto bare = h.object("bare");
    auto other = h.object("other");
    // This behaviour has nothing to do with taps. Having any behaviour at all is enough to keep
    // the tap from the page.
    other->entity->behaviors = {makeBehavior("BEHAVIOR_ON_SHOW", "FUNCTION_PLAY_BACKGROUND_MUSIC")};
    h.pc->beginView();

    EXPECT_FALSE(other->component->onTapGesture());
    EXPECT_TRUE(h.probe->nextPageTimes.empty());
    // The answer is NO although the page is asked to turn: the result speaks for the object's
    // behaviours, and this object has none.
    EXPECT_FALSE(bare->component->onTapGesture());
    EXPECT_EQ(h.probe->nextPageTimes.size(), 1u);
    // The touch-end path goes the same way.
    bare->component->onTouchEndTouchUp();
    EXPECT_EQ(h.probe->nextPageTimes.size(), 2u);
}

TEST(ContainerEvents, TouchesMapToTheirEvents) {
    Harness h;
    auto k = h.object("k");
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                            makeBehavior("BEHAVIOR_ON_SLIDER_UP", "FUNCTION_PAUSE_BACKGROUND_MUSIC"),
                            makeBehavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_STOP_BACKGROUND_MUSIC")};
    // Unlike a tap gesture, a touch runs the click behaviours alone. If it went on to mouse-up,
    // "music stop" would stand before "music pause" in the log.
    EXPECT_FALSE(k->component->onTouch());
    k->component->onSwipeUp();
    k->component->onTouchEndTouchUp();
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music play", "music pause", "music stop"}));
}

TEST(ContainerEvents, ChosenBehavioursRunOnlyForTheirFourEvents) {
    Harness h;
    auto k = h.object("k");
    // The chosen behaviour runs whatever its own event is.
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_SHOW", "FUNCTION_PLAY_BACKGROUND_MUSIC")};
    struct Case {
        const char* event;
        int index;
        bool runs;
    };
    // The index picks from the object's own list, which has one entry, so 0 is the only valid
    // choice and both 1 and -1 must run nothing. The click event with a valid index shows that the
    // event name is tested as well.
    const Case cases[] = {
        {"BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", 0, true}, {"BEHAVIOR_ON_COUNTER_NUMBER", 0, true},
        {"BEHAVIOR_ON_ANIMATION_END_AT", 0, true},    {"BEHAVIOR_ON_ANIMATION_PLAY_AT", 0, true},
        {"BEHAVIOR_ON_CLICK", 0, false},              {"BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", 1, false},
        {"BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", -1, false},
    };
    for (const auto& c : cases) {
        h.probe->calls.clear();
        // NO in every row, whether the behaviour ran or not, since starting music changes no page.
        EXPECT_FALSE(k->runBehavior(c.event, c.index));
        EXPECT_EQ(h.probe->calls.size(), c.runs ? 1u : 0u) << c.event << " " << c.index;
    }
}

TEST(ContainerEvents, ACleanedContainerAnswersYesAndRunsNothing) {
    Harness h;
    auto k = h.object("k");
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                            makeBehavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_PLAY_BACKGROUND_MUSIC")};
    k->setIsCleaned(true);
    // YES is the same answer as after a page change, so a caller such as the tap gesture stops
    // there and does not go on with an object that has been cleaned.
    EXPECT_TRUE(k->runBehavior("BEHAVIOR_ON_CLICK"));
    EXPECT_TRUE(k->runBehavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", 0));
    EXPECT_TRUE(k->runBehaviorWithEntity(*k->entity->behaviors[0]));
    EXPECT_TRUE(k->component->onTapGesture());
    EXPECT_TRUE(h.probe->calls.empty());
}

TEST(ContainerEvents, MediaCountsWhenItStartsWithThePageOrInGroupPlayUnlessItLoops) {
    struct Case {
        bool atStart, loop, group;
        int counted;
    };
    // Media counts when it starts with the page or plays in a group, and does not loop. The second
    // and fourth rows show that the loop outweighs either reason.
    const Case cases[] = {
        {true, false, false, 1}, {true, true, false, 0}, {false, false, true, 1},
        {false, true, true, 0},  {false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.atStart << c.loop << c.group);
        Harness h;
        auto k = h.object("k");
        k->entity->isPlayAudioOrVideoAtBegining = c.atStart;
        k->entity->isLoopPlay = c.loop;
        k->isGroupPlay = c.group;
        // The spelling of the play event has to stay as it is. The behaviour is found under
        // exactly this name.
        k->entity->behaviors = {makeBehavior("BEHAVIRO_ON_AUDIO_VIDEO_PLAY", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                                makeBehavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_STOP_BACKGROUND_MUSIC")};
        k->onPlay();
        EXPECT_EQ(h.pc->playCounter, c.counted);
        // Holds in all rows, also where nothing was counted, so a later play no longer passes for
        // one that starts with the page.
        EXPECT_FALSE(k->entity->isPlayAudioOrVideoAtBegining) << "the start flag is consumed";
        k->onPlayEnd();
        k->onPlayEnd();   // a second end changes nothing
        // The second end runs its behaviour again, hence two "music stop" entries, but the counter
        // is not taken below 0.
        EXPECT_EQ(h.pc->playCounter, 0);
        EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music play", "music stop", "music stop"}));
    }
}

namespace {

// A 50 x 50 story-telling object and a 100 x 100 drop spot at (200, 200).
struct Spots : Harness {
    // Covers 200 to 300 on both axes. The behaviours of the dragged object refer to it by its id.
    base::Strong<KXContainer> spot = object("spot", 200, 200, 100, 100);
    base::Strong<KXContainer> k;

    Spots(float x, float y, const char* event, bool pushBack = true) {
        auto record = pagetest::makeRecord("k", x, y, 50, 50);
        record->isStroyTelling = true;
        record->isPushBack = pushBack;
        // The last argument names the spot the event is about. The object itself is added with its
        // record complete, behaviours included.
        record->behaviors = {makeBehavior(event, "FUNCTION_PLAY_BACKGROUND_MUSIC", "", "", "spot")};
        k = add<LogComponent>(record);
    }
    void drag(gfx::Point to) {
        // The touch must begin before the view moves: this is when the start point is noted, and
        // the later checks and the spring back rely on it.
        k->component->onTouchBegin();
        k->view()->setCenter(to);
    }
    bool drop() { return k->component->onTouchEnd(); }
};

} // namespace

TEST(ContainerEvents, DroppingWhollyIntoASpotFiresAndMakesTheDropPlaceTheNewStart) {
    Spots s(0, 0, "BEHAVIOR_ON_ENTER_SPOT");
    // Centred at 250 the object covers 225 to 275, so all its corners are within the spot.
    s.drag({250, 250});
    EXPECT_EQ(s.k->comStartPoint, (gfx::Point{25, 25}));
    EXPECT_FALSE(s.drop());
    EXPECT_EQ(s.probe->calls, (std::vector<std::string>{"music play"}));
    EXPECT_TRUE(s.k->isSpotTrigger);
    // The start point moves along with a successful drop, from (25, 25) to where the object now
    // lies.
    EXPECT_EQ(s.k->comStartPoint, (gfx::Point{250, 250}));
    EXPECT_EQ(s.k->view()->center(), (gfx::Point{250, 250})) << "a fired spot never springs back";
    EXPECT_FALSE(s.k->view()->layer()->hasAnimations());

    // It now starts inside the spot: dropping it there again fires nothing.
    s.drag({260, 260});
    EXPECT_FALSE(s.drop());
    EXPECT_EQ(s.probe->calls.size(), 1u);
}

TEST(ContainerEvents, ADropWithACornerOutsideFiresNothingAndSpringsBackInHalfASecond) {
    Spots s(0, 0, "BEHAVIOR_ON_ENTER_SPOT");
    s.drag({280, 250});   // right edge at 305, outside the spot
    EXPECT_FALSE(s.drop());
    EXPECT_TRUE(s.probe->calls.empty());
    // The view takes its final place at once. The way back exists only as an animation on the
    // layer, so the layer has to be asked where the object appears to be.
    EXPECT_EQ(s.k->view()->center(), (gfx::Point{25, 25}));
    auto& layer = *s.k->view()->layer();
    ASSERT_TRUE(layer.hasAnimations());
    s.run(0.25);
    // Only the range between 25 and 280 is checked here, so the test does not depend on the curve
    // of the motion.
    const float halfway = layer.evaluate(s.now()).position.x;
    EXPECT_GT(halfway, 25);
    EXPECT_LT(halfway, 280);
    // 0.51 s in all, just past the half second the spring back takes.
    s.run(0.26);
    EXPECT_FLOAT_EQ(layer.evaluate(s.now()).position.x, 25);
}

TEST(ContainerEvents, WithoutPushBackTheObjectStaysWhereItWasDropped) {
    Spots s(0, 0, "BEHAVIOR_ON_ENTER_SPOT", /*pushBack=*/false);
    s.drag({280, 250});
    s.drop();
    EXPECT_EQ(s.k->view()->center(), (gfx::Point{280, 250}));
    EXPECT_FALSE(s.k->view()->layer()->hasAnimations());
}

TEST(ContainerEvents, AHiddenSpotTakesNothing) {
    Spots s(0, 0, "BEHAVIOR_ON_ENTER_SPOT");
    // The drop below is the one that fires in the earlier test, so only the hidden state can keep
    // the spot silent.
    s.spot->hide();
    s.drag({250, 250});
    s.drop();
    EXPECT_TRUE(s.probe->calls.empty());
}

TEST(ContainerEvents, LeavingASpotFiresOnlyWhenEveryCornerIsOutside) {
    Spots s(210, 210, "BEHAVIOR_ON_OUT_SPOT");
    // The object now covers 275 to 325 across. Its left corners are still inside the spot, so it
    // has not left.
    s.drag({300, 235});   // halfway out
    s.drop();
    EXPECT_TRUE(s.probe->calls.empty());
    // The object is still held by the spot after the partial move, and that is what lets the next
    // drag count as leaving.
    ASSERT_EQ(s.k->inSpotContainers.size(), 1u);

    // Covers 375 to 425, so no corner is left inside the spot.
    s.drag({400, 235});   // wholly out
    s.drop();
    EXPECT_EQ(s.probe->calls, (std::vector<std::string>{"music play"}));
    EXPECT_TRUE(s.k->inSpotContainers.empty());
    // Push-back is on for this object, but a fired leave keeps it where it was dropped, just as a
    // fired enter does.
    EXPECT_EQ(s.k->view()->center(), (gfx::Point{400, 235}));

    // It no longer starts in the spot: leaving nothing fires nothing.
    s.drag({500, 235});
    s.drop();
    EXPECT_EQ(s.probe->calls.size(), 1u);
}

TEST(ContainerEvents, StartPointsAndSpringBackVisitEachLinkedObjectOnce) {
    Harness h;
    auto a = h.object("a", 0, 0, 50, 50);
    auto b = h.object("b", 100, 0, 50, 50);
    // The two objects link to each other, so following the links without noting who was visited
    // would go round for ever. The link to "missing" has no object behind it and must be passed
    // over.
    a->entity->beLinkageArray = {{"b", 1.0f}, {"missing", 1.0f}};
    b->entity->beLinkageArray = {{"a", 1.0f}};
    a->getComStartPoint();
    EXPECT_EQ(a->comStartPoint, (gfx::Point{25, 25}));
    // Asking only the first object also notes the start of the linked one: 100 + 50 / 2 = 125.
    EXPECT_EQ(b->comStartPoint, (gfx::Point{125, 25}));

    a->view()->setCenter({300, 300});
    b->view()->setCenter({400, 300});
    a->bounceBack();
    EXPECT_EQ(a->view()->center(), (gfx::Point{25, 25}));
    // Each object returns to its own start point. The linked one is not simply moved by the same
    // distance as the first.
    EXPECT_EQ(b->view()->center(), (gfx::Point{125, 25}));
    h.run(0.5);
    EXPECT_FALSE(b->view()->layer()->hasAnimations());
}

namespace {

// An item change that places its object: the behaviour a spot fires may
// itself move the dropped object.
class PlacingComponent : public LogComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PlacingComponent() = default;

public:
    void change(int index) override {
        LogComponent::change(index);
        // The index doubles as the coordinate, so a change to 270 puts the centre at (270, 270).
        // Without a view there is nothing to place.
        if (uicomponent) uicomponent->setCenter({float(index), float(index)});
    }
};

// A 50 x 50 story-telling object with push-back at (0, 0) and a 100 x 100
// drop spot at (200, 200); the object's spot behaviours are given.
struct SpotRules : Harness {
    base::Strong<KXContainer> spot = object("spot", 200, 200, 100, 100);
    base::Strong<KXContainer> k;

    explicit SpotRules(std::vector<std::shared_ptr<KXBehaviorEntity>> behaviors, float x = 0, float y = 0) {
        auto record = pagetest::makeRecord("k", x, y, 50, 50);
        record->isStroyTelling = true;
        record->isPushBack = true;
        // Takes over the list, since the record is the one that keeps the behaviours.
        record->behaviors = std::move(behaviors);
        k = add<PlacingComponent>(record);
    }
    void dragAndDrop(gfx::Point to) {
        // Same order as a real drag: the start is noted first, then the view moves, and the end of
        // the touch judges the new place.
        k->component->onTouchBegin();
        k->view()->setCenter(to);
        k->component->onTouchEnd();
    }
};

} // namespace

TEST(ContainerEvents, AnObjectWhoseDropFiredASpotStaysWhereTheBehaviourPutIt) {
    // The spot's behaviour places the object at (270, 270); a spring back
    // would take it to where it was dropped.
    SpotRules s({makeBehavior("BEHAVIOR_ON_ENTER_SPOT", "FUNCTION_TEMPALTE_CHANGETO", "k", "270", "spot")});
    // The drop at 250 fires the spot, whose behaviour changes the dropped object itself to item
    // 270. The final place tells the outcomes apart: 270 is the behaviour's, 250 the drop's and 25
    // the start's.
    s.dragAndDrop({250, 250});
    EXPECT_TRUE(s.k->isSpotTrigger);
    EXPECT_EQ(s.k->view()->center(), (gfx::Point{270, 270}));
    EXPECT_FALSE(s.k->view()->layer()->hasAnimations()) << "no spring back starts";
}

TEST(ContainerEvents, WithoutLeaveBehavioursTheSpotsHeldAtTheStartAreLetGo) {
    // Starting inside the spot, the object is held by it; a drop elsewhere
    // lets go of it, so dropping it back into the spot fires again.
    SpotRules s({makeBehavior("BEHAVIOR_ON_ENTER_SPOT", "FUNCTION_PLAY_BACKGROUND_MUSIC", "", "", "spot")}, 225, 225);
    s.k->entity->isPushBack = false;   // it stays where it is dropped
    // The object began at 225 to 275, inside the spot, and now covers 375 to 425, wholly outside.
    // It has no behaviour for leaving, so the hold must end without any event.
    s.dragAndDrop({400, 400});
    EXPECT_TRUE(s.k->inSpotContainers.empty());
    EXPECT_TRUE(s.probe->calls.empty()) << "leaving fires nothing";
    s.dragAndDrop({250, 250});
    // Exactly one entry: the first drop was silent, and the return counts as a fresh entry only
    // because the hold had ended.
    EXPECT_EQ(s.probe->calls, (std::vector<std::string>{"music play"}));
}

TEST(ContainerEvents, AHiddenSpotLetsNothingLeave) {
    SpotRules s({makeBehavior("BEHAVIOR_ON_OUT_SPOT", "FUNCTION_PLAY_BACKGROUND_MUSIC", "", "", "spot")}, 225, 225);
    s.spot->hide();
    // The object covers 475 to 525, which would count as leaving if the spot were visible.
    s.dragAndDrop({500, 500});
    EXPECT_TRUE(s.probe->calls.empty());
    ASSERT_EQ(s.k->inSpotContainers.size(), 1u) << "the hidden spot still holds the object";
    // The list of held spots keeps weak links, so an entry has to be locked before it is compared
    // and does not keep a spot alive by itself.
    EXPECT_EQ(s.k->inSpotContainers[0].lock(), s.spot);
}

TEST(ContainerEvents, APageChangeInsideAnEventEndsTheTiltEffect) {
    for (const bool changes : {false, true}) {
        SCOPED_TRACE(changes ? "the go-to changes the page" : "the go-to changes nothing");
        Harness h;
        // The turner's answer decides whether the go-to counts as a page change. Everything else
        // is the same in both rounds.
        h.probe->answer = changes;
        auto k = h.object("k");
        k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "next")};
        h.pc->beginView();
        // Makes sure the tilt effect is really on first. Otherwise a missing delegate after the
        // tap would prove nothing.
        ASSERT_EQ(ui::Accelerometer::shared().delegate(), h.pc->pageViewController);
        EXPECT_EQ(k->component->onTapGesture(), changes);
        // The delegate is gone exactly when the page changed. After a refused go-to the page
        // stays, and so does its tilt effect.
        EXPECT_EQ(ui::Accelerometer::shared().delegate() == nullptr, changes);
    }
}
