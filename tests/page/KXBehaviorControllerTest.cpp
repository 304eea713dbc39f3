// Behaviour dispatch: the function table, targets, value readings, page
// functions, and behaviours that turn the page while the container that
// runs them is still at work (run under the address checker in CI).
#include "ContainerFixture.h"

#include "animation/Animation.h"
#include "page/Component.h"

#include "platform/base/Trace.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace containertest;

// The table's order is checked along with its names, so a new function needs its name here at the
// same position.
TEST(BehaviorController, FunctionTableIsCompleteInNamesAndOrder) {
    const std::vector<std::string> names = {
        "FUNCTION_PRINT",
        "FUNCTION_TEMPALTE_CHANGETO",
        "FUNCTION_SHARETO_SINA",
        "FUNCTION_SHARETO_QQ",
        "FUNCTION_SHARETO_WEIXIN",
        "FUNCTION_SHARETO_DOUBAN",
        "FUNCTION_SHARETO_KONGJIAN",
        "FUNCTION_SHARETO_RENREN",
        "FUNCTION_PLAY_VIDEO_AUDIO",
        "FUNCTION_STOP_VIDEO_AUDIO",
        "FUNCTION_PAUSE_VIDEO_AUDIO",
        "FUNCTION_HIDE",
        "FUNCTION_PLAY_BACKGROUND_MUSIC",
        "FUNCTION_PAUSE_BACKGROUND_MUSIC",
        "FUNCTION_STOP_BACKGROUND_MUSIC",
        "FUNCTION_GOTO_LASETPAGE",
        "FUNCTION_BACK_LASTPAGE",
        "FUNCTION_CHANGE_URL",
        "FUNCTION_COUNTER_PLUS",
        "FUNCTION_COUNTER_MINUS",
        "FUNCTION_COUNTER_RESET",
        "FUNCTION_CHANGE_SIZE",
        "FUNCTION_SHOW",
        "FUNCTION_PLAY_ANIMATION",
        "FUNCTION_PLAY_ANIMATION_AT",
        "FUNCTION_PAUSE_ANIMATION",
        "FUNCTION_STOP_ANIMATION",
        "FUNCTION_GOTO_PAGE",
        "FUNCTION_PAGE_CHANGE",
        "FUNCTION_GOTO_URL",
        "FUNCTION_AUTO_PLAY_BOOK",
        "FUNCTION_DISABLE_AUTO_PLAY_BOOK",
        "FUNCTION_PLAY_GROUP",
        "FUNCTION_STOP_GROUP_AT_INDEX",
    };
    std::vector<std::string> table;
    for (const auto& row : KXBehaviorController::functionTable()) table.push_back(row.name);
    EXPECT_EQ(table, names);
}

// Checks two things for each function: the exact request that reaches the turner, and the result
// of runBehavior, which is true only for page requests that the turner accepts.
TEST(BehaviorController, TurnerFunctionsGetTheirArgumentsAndPassPageAnswersOn) {
    struct Case {
        const char* function;
        const char* value;
        const char* call;   // what the turner is asked; "" for nothing
        bool answer;        // with a turner that answers YES
    };
    // For a page change, the id is the part after the first semicolon, up to the next one: "a;b;c"
    // asks for "b". Without a semicolon the whole value is the id, and "p4;" leaves an empty id
    // that is still sent, hence the two spaces in "goto  still".
    const Case cases[] = {
        {"FUNCTION_SHARETO_SINA", "hi", "share 0 hi", false},
        {"FUNCTION_SHARETO_QQ", "hi", "share 1 hi", false},
        {"FUNCTION_SHARETO_KONGJIAN", "hi", "share 2 hi", false},
        {"FUNCTION_SHARETO_RENREN", "hi", "share 3 hi", false},
        {"FUNCTION_SHARETO_DOUBAN", "hi", "share 4 hi", false},
        {"FUNCTION_SHARETO_WEIXIN", "hi", "share 5 hi", false},
        {"FUNCTION_PLAY_BACKGROUND_MUSIC", "", "music play", false},
        {"FUNCTION_PAUSE_BACKGROUND_MUSIC", "", "music pause", false},
        {"FUNCTION_STOP_BACKGROUND_MUSIC", "", "music stop", false},
        {"FUNCTION_GOTO_LASETPAGE", "", "back animated", true},
        {"FUNCTION_BACK_LASTPAGE", "", "back still", true},
        {"FUNCTION_GOTO_PAGE", "p9", "goto p9 animated", true},
        {"FUNCTION_PAGE_CHANGE", "x;p2", "goto p2 still", true},
        {"FUNCTION_PAGE_CHANGE", "a;b;c", "goto b still", true},
        {"FUNCTION_PAGE_CHANGE", "p3", "goto p3 still", true},
        {"FUNCTION_PAGE_CHANGE", "p4;", "goto  still", true},
        {"FUNCTION_GOTO_URL", "www.example.org", "web www.example.org", false},
        {"FUNCTION_AUTO_PLAY_BOOK", "", "autoPlay YES", false},
        {"FUNCTION_DISABLE_AUTO_PLAY_BOOK", "", "autoPlay NO", false},
        {"FUNCTION_PRINT", "", "", false},   // only image objects print
        {"FUNCTION_NOT_THERE", "", "", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.value);
        // A fresh harness for each case, so the log starts empty and holds this case's calls
        // alone.
        Harness h;
        // The caller has to exist even for functions that address only the turner, because a
        // behaviour with neither a target nor a caller is dropped before its function runs.
        auto k = h.object("k");
        auto b = makeBehavior("BEHAVIOR_ON_CLICK", c.function, "", c.value);
        EXPECT_EQ(h.behavior->runBehavior("k", *b), c.answer);
        // Tests the first character: for "" it is the terminating zero, so the expected log is
        // empty instead of holding one empty string.
        const std::vector<std::string> expected =
            *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
        EXPECT_EQ(h.probe->calls, expected);
        // The turner's answer is passed on as it stands.
        h.probe->answer = false;
        h.probe->calls.clear();
        // With the turner refusing, page functions must answer no as well, which shows that their
        // earlier yes came from the turner.
        EXPECT_FALSE(h.behavior->runBehavior("k", *b));
    }
}

// The log of each object shows where a call landed. The target id is tried first, and the calling
// object is used when that id finds nothing.
TEST(BehaviorController, ContainerFunctionsActOnTheTargetOrElseOnTheCallingObject) {
    Harness h;
    auto caller = h.object("caller");
    auto target = h.object("target");
    auto nameless = h.object("");   // an object without an id
    struct Case {
        const char* function;
        const char* targetId;
        const char* value;
        const base::Strong<KXContainer>* object;
        std::vector<std::string> log;
    };
    // The index is read from the leading number of the value: " 12abc" skips the space and stops
    // at the letter, giving 12, and "x" has no digits and gives 0.
    const Case cases[] = {
        {"FUNCTION_HIDE", "target", "", &target, {"hide"}},
        {"FUNCTION_SHOW", "target", "", &target, {"show"}},
        {"FUNCTION_PLAY_VIDEO_AUDIO", "target", "", &target, {"play"}},
        {"FUNCTION_STOP_VIDEO_AUDIO", "target", "", &target, {"stop"}},
        {"FUNCTION_PAUSE_VIDEO_AUDIO", "target", "", &target, {"pause"}},
        {"FUNCTION_TEMPALTE_CHANGETO", "target", " 12abc", &target, {"change 12"}},
        {"FUNCTION_TEMPALTE_CHANGETO", "target", "x", &target, {"change 0"}},
        // A target id that names no object, or none at all: the caller.
        {"FUNCTION_HIDE", "nobody", "", &caller, {"hide"}},
        {"FUNCTION_SHOW", "", "", &caller, {"show"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " -> " + c.targetId);
        // The objects are shared by the cases, so the logs are emptied before each one.
        for (auto* k : {&caller, &target, &nameless}) Harness::log(*k).log->clear();
        auto b = makeBehavior("BEHAVIOR_ON_CLICK", c.function, c.targetId, c.value);
        // The answer is no although the function did act: it does not report whether a container
        // function succeeded.
        EXPECT_FALSE(h.behavior->runBehavior("caller", *b));
        EXPECT_EQ(*Harness::log(*c.object).log, c.log);
        EXPECT_TRUE(Harness::log(nameless).log->empty()) << "the empty id names no object";
    }
}

TEST(BehaviorController, NoTargetAndNoCallerTracesAndAnswersNo) {
    std::vector<std::string> traces;
    // The sink is global and refers to a local vector, so it has to be removed before this test
    // returns.
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    Harness h;
    auto b = makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "nobody", "p2");
    // Neither "nobody" nor "missing" names an object. Even a page function, which needs no
    // container to act on, is then stopped before it reaches the turner.
    EXPECT_FALSE(h.behavior->runBehavior("missing", *b));
    EXPECT_TRUE(h.probe->calls.empty());
    // The first trace is written before the lookup and the second after it fails. The size must be
    // right before the elements are read.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "BEHAVIOR_ON_CLICK FUNCTION_GOTO_PAGE nobody");
    EXPECT_EQ(traces[1], "Contain is Null");

    // The counter addition traces its name and the integer before it acts.
    traces.clear();
    h.object("k");
    auto plus = makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_COUNTER_PLUS", "k", "3");
    EXPECT_FALSE(h.behavior->runBehavior("k", *plus));
    EXPECT_EQ(traces, (std::vector<std::string>{"BEHAVIOR_ON_CLICK FUNCTION_COUNTER_PLUS k",
                                                "FUNCTION_COUNTER_PLUS", "3"}));
    // Takes the sink out again; a trace after the end of the test would otherwise write to a
    // destroyed vector.
    base::setTraceSink({});

    // Without a page controller nothing runs.
    auto lone = base::make<KXBehaviorController>();
    // The turner is set and only the page controller is absent, so the empty log shows that the
    // missing page stops the behaviour.
    lone->setFlipController(h.probe);
    EXPECT_FALSE(lone->runBehavior("k", *b));
    EXPECT_TRUE(h.probe->calls.empty());
}

TEST(BehaviorController, GroupFunctionsAndAnimationFunctionsReachThePageAndTheTarget) {
    Harness h;
    h.pc->currentPageEntity->isGroupPlay = true;
    // Two groups with indexes 0 and 1, set before beginView so that the page starts with them in
    // place.
    h.pc->currentPageEntity->groups = {{"a"}, {"b"}};
    auto a = h.object("a");
    auto b = h.object("b");
    b->entity->animations = {pagetest::makeFade(1.0f), pagetest::makeFade(1.0f)};
    h.pc->beginView();

    // The value is the group index, so "1" selects the group that holds "b".
    EXPECT_FALSE(h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_PLAY_GROUP", "", "1")));
    EXPECT_EQ(h.pc->groupPlayIndex, 1);
    EXPECT_TRUE(b->isGroupPlay);
    EXPECT_FALSE(h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_STOP_GROUP_AT_INDEX", "", "1")));
    EXPECT_FALSE(b->isGroupPlay);
    // With two groups, 5 is out of range and the index ends at 1, the last group.
    EXPECT_FALSE(h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_PLAY_GROUP", "", "5")));
    EXPECT_EQ(h.pc->groupPlayIndex, 1) << "an index outside the groups points at the last";

    // The value is an index into the animations of the target: "1" plays only the second fade.
    h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_PLAY_ANIMATION_AT", "b", "1"));
    EXPECT_TRUE(b->isSinglePlay);
    EXPECT_EQ(b->animationPlayIndex, 1);
    // Half of the one-second fade, so the animation is still under way when the pause arrives.
    h.run(0.5);
    h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_PAUSE_ANIMATION", "b"));
    EXPECT_TRUE(b->entity->animations[1]->isPaused);
    h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_STOP_ANIMATION", "b"));
    // Stopping also clears the pause, so the next play does not begin from a paused animation.
    EXPECT_FALSE(b->entity->animations[1]->isPaused);
    // Plays the whole sequence: single play is switched off and the index goes back from 1 to 0.
    h.behavior->runBehavior("a", *makeBehavior("E", "FUNCTION_PLAY_ANIMATION", "b"));
    EXPECT_FALSE(b->isSinglePlay);
    EXPECT_EQ(b->animationPlayIndex, 0);
    EXPECT_TRUE(b->entity->animations[0]->isPlaying);
}

TEST(BehaviorController, NextAndPreviousPageGoToTheTurnerWhenThereIsOne) {
    Harness h;
    h.behavior->nextPage();
    h.behavior->prePage();
    EXPECT_EQ(h.probe->nextPageTimes.size(), 1u);
    EXPECT_EQ(h.probe->prePageTimes.size(), 1u);
    // Has no turner, so both calls must simply return. Nothing is left to compare; the test passes
    // by getting through them.
    auto lone = base::make<KXBehaviorController>();
    lone->nextPage();
    lone->prePage();
}

// A behaviour that turns the page cleans the page it runs on: its
// container and record are released while the container still runs them.

TEST(BehaviorController, ATapThatTurnsThePageEndsCleanlyInsideTheReleasedContainer) {
    Harness h;
    // Makes an accepted page request clean and reload the page controller inside the call, before
    // runBehavior has returned.
    h.probe->turnPages = true;
    auto record = pagetest::makeRecord("k");
    // Only the first may run. The second waits for the same click and the third for the release,
    // and both belong to a record that is gone once the page has turned.
    record->behaviors = {makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p2"),
                         makeBehavior("BEHAVIOR_ON_CLICK", "FUNCTION_PLAY_BACKGROUND_MUSIC"),
                         makeBehavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_STOP_BACKGROUND_MUSIC")};
    h.add<LogComponent>(record, /*listed=*/false);
    // Weak handles, so that the test does not itself keep alive the objects whose release it
    // checks.
    base::Weak<Component> component = h.pc->objects.front()->component;
    base::Weak<KXContainer> container = h.pc->objects.front();
    record.reset();   // the page record and the container are the only owners

    // The temporary from lock() owns the component until the end of this statement, so the
    // component outlives the call while its container is released inside it.
    EXPECT_TRUE(component.lock()->onTapGesture());
    EXPECT_TRUE(container.expired()) << "released by the page's clean";
    // A single entry proves that neither music function ran after the page turn.
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"goto p2 animated"}));
    EXPECT_EQ(h.pc->currentPageEntity->entityid, "next");
    // Drains the work still queued, so that anything aimed at the released objects would run here,
    // inside the test.
    base::RunLoop::main().runUntilIdle();
}

TEST(BehaviorController, AnAnimationEndThatTurnsThePageEndsCleanly) {
    Harness h;
    h.probe->turnPages = true;
    auto k = h.object("k");
    k->entity->animations = {pagetest::makeFade(0.5f), pagetest::makeFade(0.5f)};
    // The last argument is the index of the animation whose end triggers the behaviour. Both wait
    // for index 0, so the second would follow directly if the first did not turn the page.
    k->entity->behaviors = {makeBehavior("BEHAVIOR_ON_ANIMATION_END_AT", "FUNCTION_GOTO_PAGE", "", "p2", "0"),
                            makeBehavior("BEHAVIOR_ON_ANIMATION_END_AT", "FUNCTION_PLAY_BACKGROUND_MUSIC", "", "",
                                         "0")};
    // A copy of the list shares ownership of the animations, so the second one can still be
    // examined after the record is released.
    auto animations = k->entity->animations;
    k->playAnimation(true);
    base::Weak<KXContainer> weak = k;
    k.reset();
    // Just past the end of the first 0.5 second fade. Had the sequence gone on, the second would
    // be playing now, with 0.4 seconds left.
    h.run(0.6);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"goto p2 animated"}));
    EXPECT_FALSE(animations[1]->isPlaying) << "the sequence does not go on";
    // Runs well beyond the length of both fades, so that a callback left over from the old page
    // would fire before the test ends.
    h.run(2);
}

TEST(BehaviorController, ADropSpotBehaviourThatTurnsThePageEndsTheDragCleanly) {
    Harness h;
    h.probe->turnPages = true;
    // Covers 200 to 300 on both axes, so its centre is at (250, 250).
    h.object("spot", 200, 200, 100, 100);
    auto record = pagetest::makeRecord("k", 0, 0, 50, 50);
    record->isStroyTelling = true;
    record->isPushBack = true;
    // The last argument names the object that serves as the drop spot.
    record->behaviors = {makeBehavior("BEHAVIOR_ON_ENTER_SPOT", "FUNCTION_GOTO_PAGE", "", "p2", "spot")};
    auto k = h.add<LogComponent>(record, false);
    record.reset();
    // A strong handle, unlike in the tap test: the component must survive the page turn so that
    // its link to the container can be checked afterwards.
    auto component = k->component;
    component->onTouchBegin();
    // Puts the centre of the 50 by 50 object on the centre of the spot, between the start and the
    // end of the touch, as a drag would.
    k->view()->setCenter({250, 250});
    k.reset();
    EXPECT_TRUE(component->onTouchEnd());
    // The released container is no longer reachable from the component, which therefore holds no
    // dangling link to it.
    EXPECT_FALSE(component->container());
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"goto p2 animated"}));
}
