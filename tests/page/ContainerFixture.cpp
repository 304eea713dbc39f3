/*
 * Logs what behaviours ask of the page turner and builds the page they run on. Page requests share
 * one path that logs the call, may really replace the page, and returns the preset answer. The
 * harness gives the turner to the behaviour controller and the page controller to the turner, then
 * loads a page for the test's objects.
 */
#include "ContainerFixture.h"

#include <cstdio>

namespace containertest {

bool ProbeTurner::turn(const std::string& call) {
    calls.push_back(call);
    if (turnPages && answer) {
        // Held weakly, so a controller already gone is skipped. A live one is cleaned while the
        // calling behaviour is still running.
        if (auto pc = page.lock()) {
            pc->clean();
            pc->loadEntity(pagetest::makePage("next"));
            pc->beginView();
        }
    }
    return answer;
}

bool ProbeTurner::gotoPageWithPageID(const std::string& pageId, bool animate) {
    return turn("goto " + pageId + (animate ? " animated" : " still"));
}

bool ProbeTurner::returnToLastPage(bool animate) { return turn(animate ? "back animated" : "back still"); }

void ProbeTurner::print(const base::Strong<KXContainer>& container) { calls.push_back("print " + container->entityId()); }

void ProbeTurner::showShareView(const std::string& text, int type) {
    calls.push_back("share " + std::to_string(type) + " " + text);
}

int ProbeTurner::count(const std::string& prefix) const {
    int n = 0;
    // A search back from position 0 can match only at the start, so "goto" does not count "web
    // goto".
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

std::shared_ptr<KXBehaviorEntity> makeBehavior(const std::string& event, const std::string& function,
                                           const std::string& target, const std::string& value,
                                           const std::string& eventValue) {
    auto b = std::make_shared<KXBehaviorEntity>();
    b->eventName = event;
    b->functionName = function;
    b->functionObjectID = target;
    b->value = value;
    b->behaviorValue = eventValue;
    return b;
}

Harness::Harness() {
    behavior->setFlipController(probe);
    probe->page = pc;
    pc->loadEntity(pagetest::makePage("shown"));
}

base::Strong<KXContainer> Harness::object(const std::string& id, float x, float y, float w, float h) {
    return add<LogComponent>(pagetest::makeRecord(id, x, y, w, h));
}

} // namespace containertest
