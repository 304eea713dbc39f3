/*
 * Checks the readers that turn text into numbers, flags and time spans, and the conversions from
 * floating point to integers. Most tests walk a table of inputs and expected results, with
 * SCOPED_TRACE or a message naming the failing row. Bad input has a defined answer throughout:
 * text without a leading number reads as 0, and integers out of range stop at the limit of their
 * type.
 */
#include "platform/base/TextReaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <locale.h>

using namespace base;

namespace {
const double kInf = std::numeric_limits<double>::infinity();
}

TEST(TextReaders, NumberTable) {
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
    };
    // Each reader takes the longest prefix it understands. For "1e3" the integer reader stops at
    // the e and gives 1, while the double reader gives 1000; "1e+" has no exponent digits, so both
    // give 1. "0x1A" is the number 0 followed by other text.
    const Case cases[] = {
        {"  +007", 7, 7.0},
        {"  -12ab", -12, -12.0},
        {"2.9", 2, 2.9},
        {"1e3", 1, 1000.0},
        {"0x1A", 0, 0.0},
        {"nan", 0, 0.0},
        {"inf", 0, 0.0},
        {"-", 0, 0.0},
        {"+", 0, 0.0},
        {"", 0, 0.0},
        {"abc", 0, 0.0},
        {" 1.5e2x", 1, 150.0},
        {".5", 0, 0.5},
        {"5.", 5, 5.0},
        {"1e", 1, 1.0},
        {"1e+", 1, 1.0},
        {"2E-1", 2, 0.2},
        {"-.25", 0, -0.25},
        {".", 0, 0.0},
        {"99999999999", INT_MAX, 99999999999.0},
        {"-99999999999", INT_MIN, -99999999999.0},
        {"1e400", 1, kInf},
        {"-1e400", -1, -kInf},
        {"1e-400", 1, 0.0},
        {"0e999999999999", 0, 0.0},
        {"\t\n\r 42", 42, 42.0},                // line breaks are blanks
        {"\xC2\xA0" "8", 8, 8.0},               // U+00A0
        {"\xE3\x80\x80" "9", 9, 9.0},           // U+3000
        {"\xE2\x80\x8B" "3", 3, 3.0},           // U+200B
        {"\xE2\x80\x8C" "3", 0, 0.0},           // U+200C is not a blank
        {"\xEF\xBC\x91", 0, 0.0},               // a full-width digit is not a digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readInt(c.text), c.asInt);
        // EXPECT_DOUBLE_EQ accepts neighbouring values and would take the largest finite double
        // for infinity, so infinities are compared exactly.
        if (std::isinf(c.asDouble))
            EXPECT_EQ(readDouble(c.text), c.asDouble);
        else
            EXPECT_DOUBLE_EQ(readDouble(c.text), c.asDouble);
        EXPECT_EQ(readFloat(c.text), static_cast<float>(c.asDouble));
    }
    EXPECT_EQ(readInt64("99999999999"), 99999999999LL);
    EXPECT_EQ(readInt64("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(readInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(readInt("-2147483648"), INT_MIN);
    EXPECT_EQ(readInt("2147483648"), INT_MAX);
    // 1e300 fits a double but not a float, so the float reader overflows to infinity.
    EXPECT_EQ(readFloat("1e300"), std::numeric_limits<float>::infinity());
}

TEST(TextReaders, ReadingDoesNotDependOnTheProcessLocale) {
    // A decimal comma locale, where it exists, must not change anything.
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    // uselocale changes only the calling thread and returns the former locale for the restore
    // below. Where the German locale is not installed the same checks run under the current one.
    locale_t previous = german ? uselocale(german) : static_cast<locale_t>(0);
    EXPECT_DOUBLE_EQ(readDouble("1.5"), 1.5);
    // The comma ends the number whatever the locale says, leaving 1.
    EXPECT_DOUBLE_EQ(readDouble("1,5"), 1.0);
    EXPECT_EQ(formatC("%f", 1.5), "1.500000");
    if (german) {
        // The thread must stop using the locale before it is freed.
        uselocale(previous);
        freelocale(german);
    }
    EXPECT_EQ(formatC("%d|%02d|%lf|%s", 7, 3, 0.25, "x"), "7|03|0.250000|x");
}

TEST(TextReaders, FlagTable) {
    struct Case {
        std::optional<std::string> text;
        bool platform, flag, isTrue;
    };
    // The three readers disagree on purpose-made rows: "FALSE" is false to platformBool but true
    // to flagText, which here rejects only an absent text and the exact "false". isTrueText
    // accepts only the exact "true".
    const Case cases[] = {
        {"YES", true, true, false},   {"yes", true, true, false},    {"true", true, true, true},
        {"True", true, true, false},  {"1", true, true, false},      {"-1", true, true, false},
        {"007", true, true, false},   {"  t", true, true, false},    {"0", false, true, false},
        {"", false, true, false},     {"no", false, true, false},    {"0.5", false, true, false},
        {"+0", false, true, false},   {"false", false, false, false}, {"FALSE", false, true, false},
        {"000", false, true, false},  {std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? *c.text : "<none>");
        EXPECT_EQ(platformBool(c.text ? *c.text : ""), c.platform);
        EXPECT_EQ(flagText(c.text), c.flag);
        EXPECT_EQ(isTrueText(c.text), c.isTrue);
    }
}

TEST(TextReaders, TimeSpansBeyondADayOrNotFiniteReadAsZero) {
    struct Case {
        const char* text;
        float unitsPerSecond;
        float value;
    };
    // The limit of 86400 applies to seconds, while the result stays in the unit of the text. At
    // 1000 units per second 86400000 is exactly a day and passes; 9e7 is 90000 seconds and gives
    // 0.
    const Case cases[] = {
        {"2.5", 1, 2.5f},       {"86400", 1, 86400.0f},     {"86401", 1, 0.0f},  {"-86401", 1, 0.0f},
        {"-3", 1, -3.0f},       {"1e400", 1, 0.0f},         {"-1e400", 1, 0.0f}, {"abc", 1, 0.0f},
        {"1500", 1000, 1500.0f}, {"86400000", 1000, 86400000.0f}, {"9e7", 1000, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(base::readTimeSpan(c.text, c.unitsPerSecond), c.value) << c.text;
}

TEST(TextReaders, FloatToIntSaturates) {
    struct Case {
        double value;
        int expected;
    };
    // In range, the fraction is cut toward zero, so -2.9 gives -2 and 2147483647.9 still gives
    // INT_MAX. A plain cast of NaN or 1e20 would be undefined behaviour.
    const Case cases[] = {
        {NAN, 0},           {kInf, INT_MAX},     {-kInf, INT_MIN},   {1e20, INT_MAX},
        {-1e20, INT_MIN},   {2147483647.0, INT_MAX}, {2147483647.9, INT_MAX}, {-2147483648.0, INT_MIN},
        {2.9, 2},           {-2.9, -2},          {0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toIntSaturating(c.value), c.expected);
    }
    EXPECT_EQ(toIntSaturating(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(toIntSaturating(3e9f), INT_MAX);
    EXPECT_EQ(toIntSaturating(-7.5f), -7);
    EXPECT_EQ(toInt64Saturating(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(toInt64Saturating(NAN), 0);
}
