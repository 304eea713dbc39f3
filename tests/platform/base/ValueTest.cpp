/*
 * Checks a variant value type: how its kinds convert to bool, numbers and text, how dictionaries
 * and arrays answer bad lookups, when two values are equal, and how a value refers to an object it
 * does not own. The conversions run from one table. The other tests are sequences in which later
 * expectations rest on the earlier set, push and reset calls. The tests share no state, so they
 * can run in any order.
 */
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace value_test {

using namespace base;

TEST(Value, AccessorTable) {
    struct Case {
        const char* name;
        Value value;
        bool b;
        int i;
        double d;
        std::optional<std::string> s;
    };
    // A number too big for an int clamps and does not wrap: 1 << 40 gives INT32_MAX from asInt()
    // while asDouble() keeps 1099511627776. Fractions are cut towards zero, so -2.75 gives -2.
    // Text is read by its leading number, so "  12.5px" gives 12 and 12.5. The truth of text is a
    // rule of its own: "YES" is true though its number is 0, and "0.5" is false though its number
    // is not.
    const Case cases[] = {
        {"null", Value(), false, 0, 0.0, std::nullopt},
        {"true", Value(true), true, 1, 1.0, "1"},
        {"false", Value(false), false, 0, 0.0, "0"},
        {"int", Value(42), true, 42, 42.0, "42"},
        {"zero", Value(0), false, 0, 0.0, "0"},
        {"big int", Value(std::int64_t(1) << 40), true, INT32_MAX, 1099511627776.0, "1099511627776"},
        {"half", Value(0.5), true, 0, 0.5, "0.5"},
        {"two", Value(2.0), true, 2, 2.0, "2"},
        {"negative real", Value(-2.75), true, -2, -2.75, "-2.75"},
        {"nan", Value(std::nan("")), false, 0, std::nan(""), "nan"},
        {"huge real", Value(1e20), true, INT32_MAX, 1e20, "1e+20"},
        {"text number", Value("  12.5px"), true, 12, 12.5, "  12.5px"},
        {"text yes", Value("YES"), true, 0, 0.0, "YES"},
        {"text 0.5", Value("0.5"), false, 0, 0.5, "0.5"},
        {"date", Value::date(100.0), false, 0, 0.0, std::nullopt},
        {"data", Value::data({1, 2}), false, 0, 0.0, std::nullopt},
        {"array", Value(Value::Array{1, 2}), false, 0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asBool(), c.b);
        EXPECT_EQ(c.value.asInt(), c.i);
        // NaN is unequal even to itself, so an ordinary comparison would fail on a correct result.
        if (std::isnan(c.d)) {
            EXPECT_TRUE(std::isnan(c.value.asDouble()));
            EXPECT_TRUE(std::isnan(c.value.asFloat()));
        } else {
            EXPECT_DOUBLE_EQ(c.value.asDouble(), c.d);
            EXPECT_EQ(c.value.asFloat(), static_cast<float>(c.d));
        }
        EXPECT_EQ(c.value.asString(), c.s);
    }
    EXPECT_EQ(Value(1e30).asInt64(), std::numeric_limits<std::int64_t>::max());
    // This number does not fit in 32 bits, so the text has to be parsed at full 64-bit width.
    EXPECT_EQ(Value("99999999999").asInt64(), 99999999999LL);
    EXPECT_EQ(Value(0.1).asString(), "0.1");   // the shortest text that reads back equal
}

TEST(Value, ContainersNeverThrowAndKeepInsertionOrder) {
    // A null value turns into a dictionary at its first set(), just as the null list further down
    // turns into an array at its first push().
    Value dict;
    dict.set("zeta", 1);
    dict.set("alpha", "a");
    dict.set("mid", Value(Value::Array{1, 2.5, "x"}));
    dict.set("zeta", 3);           // replaced in place
    dict.set("alpha", nullptr);    // null removes
    EXPECT_EQ(dict.keys(), (std::vector<std::string>{"zeta", "mid"}));
    EXPECT_EQ(dict.get("zeta").asInt(), 3);
    EXPECT_TRUE(dict.get("missing").isNull());
    // The array has three elements, so index 7 is past its end and reads as null.
    EXPECT_TRUE(dict.get("mid").at(7).isNull());
    EXPECT_EQ(dict.get("mid").at(1).asDouble(), 2.5);
    // A non-array entry read as an array gives nulls, hence zeros.
    EXPECT_EQ(dict.get("zeta").at(0).asInt(), 0);
    EXPECT_TRUE(Value(5).get("x").isNull());
    EXPECT_EQ(Value("text").size(), 0u);

    // Copies are independent (copy on write).
    Value copy = dict;
    copy.set("new", true);
    EXPECT_FALSE(dict.contains("new"));
    Value list;
    list.push(1);
    Value listCopy = list;
    listCopy.push(2);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(listCopy.size(), 2u);
    Value number = 5;
    number.set("k", 1);   // not a dict: nothing happens
    EXPECT_EQ(number, Value(5));
}

TEST(Value, DeepEqualityAcrossNumberKinds) {
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(false), Value(0.0));
    EXPECT_FALSE(Value(1) == Value(1.5));
    EXPECT_FALSE(Value(1) == Value("1"));
    EXPECT_FALSE(Value() == Value(0));
    // The kind counts here: a date is not equal to a plain number holding the same amount.
    EXPECT_FALSE(Value::date(5) == Value(5.0));
    EXPECT_EQ(Value::date(5), Value::date(5));
    EXPECT_EQ(Value::data({1, 2}), Value::data({1, 2}));
    // Large integers compare exactly, not through doubles.
    EXPECT_FALSE(Value(std::int64_t(9007199254740993)) == Value(std::int64_t(9007199254740992)));
    // The two trees differ in key order and in number kinds (1 against true, 2.0 against 2). They
    // are still equal, so order is ignored and the loose number rule holds at depth.
    Value a(Value::Dict{{"x", Value(Value::Array{1, Value(Value::Dict{{"y", 2.0}})})}, {"z", "t"}});
    Value b(Value::Dict{{"z", "t"}, {"x", Value(Value::Array{true, Value(Value::Dict{{"y", 2}})})}});
    EXPECT_EQ(a, b);
    b.set("z", "u");
    EXPECT_FALSE(a == b);
}

namespace {
// The constructor is protected, so the test gets its instances through make<Player>().
struct Player : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Player() = default;
};
} // namespace

TEST(Value, ObjectKindIsAWeakIdentity) {
    auto player = make<Player>();
    auto other = make<Player>();
    Value sender = Value::object(player);
    EXPECT_EQ(sender.kind(), Value::Kind::Object);
    EXPECT_TRUE(sender.isObject(player.get()));
    EXPECT_FALSE(sender.isObject(other.get()));
    EXPECT_EQ(sender, Value::object(player));
    EXPECT_FALSE(sender == Value::object(other));
    // The strong pointer from lock() dies with this statement, so it cannot hold the player alive
    // past the reset below.
    EXPECT_EQ(sender.objectRef().lock(), player);
    EXPECT_TRUE(Value::object(Weak<Object>{}).isNull());
    player.reset();   // the value does not keep it alive
    EXPECT_TRUE(sender.objectRef().expired());
    EXPECT_FALSE(sender.asBool());
}

} // namespace value_test
