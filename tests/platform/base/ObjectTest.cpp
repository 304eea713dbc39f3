#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace base;

namespace {

std::vector<std::string>* gLog = nullptr;

// A child owned by a parent; its teardown and destructor are logged.
struct Child : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Child(std::string childName) : name(std::move(childName)) {}

public:
    ~Child() override {
        if (gLog) gLog->push_back("free " + name);
    }
    void teardown() override {
        if (gLog) gLog->push_back("teardown " + name);
    }
    std::string name;
};

// A panel whose button releases the panel itself and then keeps running
// inside it, as an exit button does.
struct Panel : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Panel() = default;

public:
    Strong<Child> child = make<Child>("child");
    Strong<Panel>* owner = nullptr;
    std::vector<int> buffer = std::vector<int>(64, 7);
    bool cleaned = false;

    void pressExit() {
        gLog->push_back("exit pressed");
        owner->reset();                  // the last owner lets go, mid-call
        gLog->push_back(cleaned ? "still running, cleaned" : "still running, not cleaned");
        buffer[10] += 1;                 // members are still valid memory
        gLog->push_back("buffer " + std::to_string(buffer[10]));
    }
    void teardown() override {
        gLog->push_back("teardown panel");
        cleaned = true;
        child.reset();                   // a Strong member tears down at once
    }
    ~Panel() override { gLog->push_back("free panel"); }
};

struct Target : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Target() = default;
};

} // namespace

namespace {

// A reference-counted object as every class of the tree writes it: its
// constructors are not public and make() is its one maker.
class Gauge : public Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Gauge() = default;
    explicit Gauge(int startLevel) : level(startLevel) {}

public:
    int level = 0;
    bool* tornDown = nullptr;

protected:
    void teardown() override {
        if (tornDown) *tornDown = true;
        Object::teardown();
    }
};

} // namespace

TEST(Object, OnlyMakeMakesAReferenceCountedObject) {
    // No public way in: not on the stack, not with new, not with
    // std::make_shared (all need a public constructor), not by copy.
    static_assert(!std::is_default_constructible_v<Gauge>);
    static_assert(!std::is_constructible_v<Gauge, int>);
    static_assert(!std::is_copy_constructible_v<Gauge>);
    static_assert(!std::is_move_constructible_v<Gauge>);
    static_assert(!std::is_default_constructible_v<Object>);

    // make() reaches the protected constructors, and what it makes runs its
    // release steps when the last owner lets go.
    auto plain = make<Gauge>();
    auto gauge = make<Gauge>(7);
    EXPECT_EQ(plain->level, 0);
    EXPECT_EQ(gauge->level, 7);
    bool tornDown = false;
    gauge->tornDown = &tornDown;
    gauge.reset();
    EXPECT_TRUE(tornDown);
    drainReleasePool();

    // A bare Object is still made as an identity token.
    auto token = make<Object>();
    EXPECT_FALSE(token->isReleased());
}

TEST(Object, ReleaseDuringADispatchTearsDownAtOnceAndFreesAtTheEndOfTheTurn) {
    std::vector<std::string> log;
    gLog = &log;
    RunLoop& loop = RunLoop::main();
    Strong<Panel> panel = make<Panel>();
    panel->owner = &panel;
    Weak<Panel> weak = panel;
    Panel* raw = panel.get();
    loop.post([&] {
        raw->pressExit();
        EXPECT_TRUE(weak.expired()) << "weak links expire at the release";
        EXPECT_TRUE(raw->isReleased());
        EXPECT_EQ(releasePoolSize(), 2u) << "panel and child wait for the end of the turn";
        log.push_back("dispatch returns");
    });
    loop.runOneTurn();
    gLog = nullptr;
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6),
              (std::vector<std::string>{"exit pressed", "teardown panel", "teardown child",
                                        "still running, cleaned", "buffer 8", "dispatch returns"}));
    std::vector<std::string> frees(log.begin() + 6, log.end());
    std::sort(frees.begin(), frees.end());
    EXPECT_EQ(frees, (std::vector<std::string>{"free child", "free panel"}));
    EXPECT_EQ(releasePoolSize(), 0u);
}

TEST(Object, ReleaseOutsideALoopWaitsForDrain) {
    std::vector<std::string> log;
    gLog = &log;
    auto child = make<Child>("c");
    child.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"teardown c"}));
    EXPECT_EQ(releasePoolSize(), 1u);
    drainReleasePool();
    EXPECT_EQ(log.back(), "free c");
    gLog = nullptr;
}

TEST(Object, ReleaseCancelsWhatIsAimedAtTheObject) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int calls = 0;
    loop.performAfter(0.1, target, [&] { ++calls; });
    auto timer = Timer::schedule(0.1, true, target, [&](Timer&) { ++calls; });
    loop.addFrameObserver(target, [&](double) { ++calls; });
    NotificationCenter::defaultCenter().addObserver(target, "Ping", {}, [&](const Notification&) { ++calls; });
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), 1u);
    target.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), 0u);
    NotificationCenter::defaultCenter().post("Ping");
    loop.advance(1.0);
    EXPECT_EQ(calls, 0);
}

namespace {
struct Probe : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Probe(bool* where) : onMain(where) {}

public:
    bool* onMain;
    void teardown() override { *onMain = isMainThread(); }
};
} // namespace

TEST(Object, LastReleaseOnAWorkerTearsDownOnTheMainThread) {
    bool onMain = false;
    auto probe = make<Probe>(&onMain);
    std::thread worker([p = std::move(probe)]() mutable { p.reset(); });
    worker.join();
    EXPECT_FALSE(onMain);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(onMain);
}

namespace {
struct Counter : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Counter() = default;

public:
    int n = 0;
    int bump(int by) { return n += by; }
};
} // namespace

TEST(Object, CallThroughAGoneWeakAnswersNothing) {
    auto counter = make<Counter>();
    Weak<Counter> weak = counter;
    EXPECT_EQ(call(weak, &Counter::bump, 2), 2);
    counter.reset();
    EXPECT_EQ(call(weak, &Counter::bump, 2), 0);
}

TEST(Object, TestResetsRunMostRecentFirstOncePerKey) {
    std::vector<std::string> order;
    onTestReset("objecttest.a", [&] { order.push_back("a"); });
    onTestReset("objecttest.b", [&] { order.push_back("b"); });
    onTestReset("objecttest.a", [&] { order.push_back("a2"); });   // replaces, keeps its place
    resetForTests();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2"}));
    // Leave harmless resets behind for the following tests.
    onTestReset("objecttest.a", [] {});
    onTestReset("objecttest.b", [] {});
}

TEST(Object, ResetDrainsThePoolAndReleasesQueuedClosures) {
    std::vector<std::string> log;
    gLog = &log;
    auto child = make<Child>("held");
    RunLoop::main().performOwning(5.0, [c = std::move(child)] {});
    resetForTests();
    gLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"teardown held", "free held"}));
}
