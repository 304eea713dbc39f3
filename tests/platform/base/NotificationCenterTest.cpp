/*
 * Checks how the one shared center picks, orders and drops the callbacks of a post. Each test
 * registers lambdas that append to a local log, posts by name, and compares the log, so the order
 * of entries proves the order of delivery. The center outlives the single test, so a registration
 * left behind would be visible to the next one. The lambdas hold the log and the observers by
 * reference, which makes the observers' lifetime in the test body the thing that ends a
 * registration.
 */
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notification_center_test {

using namespace base;

namespace {
// Carries no behaviour: it only gives a registration an object whose lifetime and identity can be
// tested.
struct Observer : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Observer() = default;
};
using Strings = std::vector<std::string>;
} // namespace

TEST(NotificationCenter, DeliversInRegistrationOrderOnASnapshot) {
    auto& center = NotificationCenter::defaultCenter();
    auto a = make<Observer>(), b = make<Observer>(), c = make<Observer>(), late = make<Observer>();
    Strings log;
    center.addObserver(a, "Change", {}, [&](const Notification& n) {
        log.push_back("a:" + n.name);
        // Added during the post: not called by it.
        center.addObserver(late, "Change", {}, [&](const Notification&) { log.push_back("late"); });
        // Removed during the post: skipped although it was in the snapshot.
        center.removeObserver(c.get());
    });
    center.addObserver(b, "Change", {}, [&](const Notification& n) {
        log.push_back("b:" + n.userInfo.get("k").asString().value_or(""));
    });
    center.addObserver(c, "Change", {}, [&](const Notification&) { log.push_back("c"); });
    // The dictionary travels as user info: b reads "v" under "k" and logs "b:v".
    center.post("Change", {}, Value(Value::Dict{{"k", "v"}}));
    EXPECT_EQ(log, (Strings{"a:Change", "b:v"}));
    log.clear();
    center.post("Change");
    // Without user info the lookup falls back to an empty text, hence "b:". Callback a registers
    // late again during this post, yet "late" appears once, because only the registration from the
    // first post is in this snapshot.
    EXPECT_EQ(log, (Strings{"a:Change", "b:", "late"}));
}

namespace {
struct Player : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Player() = default;
};
} // namespace

TEST(NotificationCenter, NameAndSenderFilters) {
    auto& center = NotificationCenter::defaultCenter();
    auto observer = make<Observer>();
    auto player = make<Player>(), otherPlayer = make<Player>();
    Strings log;
    // Registered first and with no sender, so it hears both names posted below and its entry comes
    // before "mine".
    center.addObserver(observer, "", {}, [&](const Notification& n) { log.push_back("any:" + n.name); });
    center.addObserver(observer, PlayerItemDidPlayToEnd, Value::object(player),
                       [&](const Notification& n) {
                           EXPECT_TRUE(n.object.isObject(player.get()));
                           log.push_back("mine");
                       });
    center.addObserver(observer, "PageIsCollected", {}, [&](const Notification& n) {
        log.push_back(n.object.asBool() ? "collected" : "not collected");
    });
    center.post(PlayerItemDidPlayToEnd, Value::object(otherPlayer));
    center.post(PlayerItemDidPlayToEnd, Value::object(player));
    center.post(PlayerItemDidPlayToEnd);   // no sender: the filtered observer is not called
    // The object slot takes a plain value too; the callback reads it back as a bool.
    center.post("PageIsCollected", true);
    EXPECT_EQ(log, (Strings{"any:PlayerItemDidPlayToEnd", "any:PlayerItemDidPlayToEnd", "mine",
                            "any:PlayerItemDidPlayToEnd", "any:PageIsCollected", "collected"}));
}

TEST(NotificationCenter, RemovalVariantsAndGoneObservers) {
    auto& center = NotificationCenter::defaultCenter();
    auto o1 = make<Observer>(), o2 = make<Observer>(), o3 = make<Observer>();
    Strings log;
    center.addObserver(o1, "A", {}, [&](const Notification&) { log.push_back("o1A"); });
    center.addObserver(o1, "B", {}, [&](const Notification&) { log.push_back("o1B"); });
    ObserverToken token = center.addObserver(o2, "A", {}, [&](const Notification&) { log.push_back("o2A"); });
    center.addObserver(o3, "A", {}, [&](const Notification&) { log.push_back("o3A"); });
    // No observer object stands behind this registration, so its token is what ends it.
    ObserverToken free = center.addObserver(Weak<Object>{}, "A", {}, [&](const Notification&) { log.push_back("free"); });

    // Takes away only the "A" registration of o1; "B" must still answer below.
    center.removeObserver(o1.get(), "A");
    token.remove();
    token.remove();   // idempotent
    EXPECT_FALSE(token.isActive());
    EXPECT_TRUE(free.isActive());
    o3.reset();       // an observer that has gone is never called
    center.post("A");
    center.post("B");
    EXPECT_EQ(log, (Strings{"free", "o1B"}));
    center.removeObserver(o1.get());
    free.remove();
    // Reaches zero without an explicit removal for o3, since its release already ended that
    // registration.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ReentrantPostsAreDeliveredInside) {
    auto& center = NotificationCenter::defaultCenter();
    auto o = make<Observer>();
    Strings log;
    center.addObserver(o, "Outer", {}, [&](const Notification&) {
        log.push_back("outer-begin");
        // The inner post finishes before this call returns, so "inner" lands between the two outer
        // entries.
        center.post("Inner");
        log.push_back("outer-end");
    });
    center.addObserver(o, "Inner", {}, [&](const Notification&) { log.push_back("inner"); });
    center.post("Outer");
    EXPECT_EQ(log, (Strings{"outer-begin", "inner", "outer-end"}));
}

TEST(NotificationCenter, AnObserverReleasedByACallbackIsSkippedAndStaysValid) {
    auto& center = NotificationCenter::defaultCenter();
    Strong<Observer> first = make<Observer>();
    Strong<Observer> second = make<Observer>();
    Strings log;
    center.addObserver(first, "Close", {}, [&](const Notification&) {
        log.push_back("first");
        // Drops the last owner while the post is still running. The second observer is registered
        // after the first, so its turn has not come yet and it must be passed over.
        second.reset();
    });
    center.addObserver(second, "Close", {}, [&](const Notification&) { log.push_back("second"); });
    center.post("Close");
    EXPECT_EQ(log, (Strings{"first"}));
}

} // namespace notification_center_test
