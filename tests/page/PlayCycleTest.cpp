// Objects whose on-play behaviours start each other (or themselves): each
// start's cascade plays every object once, so the run loop goes idle, the
// runs go on to their ends, and a later play from elsewhere starts a new
// cascade.
#include "ContainerFixture.h"

#include "animation/Animation.h"

#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace play_cycle_test {

using namespace containertest;

// Each object plays a 1 s fade; at its start it logs its id (as a web
// request the turner records) and plays the objects named in `plays`.
struct Cycle {
    Harness h;
    std::vector<base::Strong<KXContainer>> objects;

    explicit Cycle(const std::vector<std::pair<std::string, std::vector<std::string>>>& wiring) {
        h.show();
        for (const auto& [id, plays] : wiring) {
            auto k = h.object(id);
            k->entity->animations = {pagetest::makeFade(1)};
            for (const auto& target : plays)
                k->entity->behaviors.push_back(
                    makeBehavior("BEHAVIOR_ON_ANIMATION_PLAY", "FUNCTION_PLAY_ANIMATION", target));
            k->entity->behaviors.push_back(makeBehavior("BEHAVIOR_ON_ANIMATION_PLAY", "FUNCTION_GOTO_URL", "", id));
            objects.push_back(k);
        }
    }

    int starts(const std::string& id) const {
        return int(std::count(h.probe->calls.begin(), h.probe->calls.end(), "web " + id));
    }
    bool anyPlaying() const {
        return std::any_of(objects.begin(), objects.end(),
                           [](const auto& k) { return k->entity->animations[0]->isPlaying; });
    }
};

struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::vector<std::string>>> wiring;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {"two objects that play each other", {{"a", {"b"}}, {"b", {"a"}}}},
        {"an object that plays itself", {{"a", {"a"}}}},
        {"three objects in a ring", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}},
        {"one object playing two that play it back", {{"a", {"b", "c"}}, {"b", {"a"}}, {"c", {"a"}}}},
    };
    return list;
}

TEST(PlayCycle, EveryObjectPlaysOnceAndTheLoopGoesIdle) {
    auto& loop = base::RunLoop::main();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        Cycle cycle(c.wiring);
        const double t0 = loop.now();
        cycle.objects[0]->playAnimation(true);
        EXPECT_TRUE(loop.runUntilIdle(1000)) << "the loop goes idle";
        EXPECT_DOUBLE_EQ(loop.now(), t0);
        for (const auto& [id, plays] : c.wiring) EXPECT_EQ(cycle.starts(id), 1) << id;
        EXPECT_TRUE(cycle.anyPlaying());

        // The runs go on and end in their time.
        loop.runUntil(t0 + 1.5);
        EXPECT_FALSE(cycle.anyPlaying()) << "every run has ended";

        // A play from elsewhere starts a new cascade: each plays once more.
        cycle.objects[0]->playAnimation(true);
        EXPECT_TRUE(loop.runUntilIdle(1000));
        for (const auto& [id, plays] : c.wiring) EXPECT_EQ(cycle.starts(id), 2) << id;
        loop.runUntil(t0 + 3);
        EXPECT_FALSE(cycle.anyPlaying());
    }
}

} // namespace play_cycle_test
