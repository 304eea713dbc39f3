/*
 * Turns loosely formatted text into numbers and booleans, and brings floating-point values into
 * integer range before casting them. The number readers step over leading blanks, decoded as
 * UTF-8, then take an optional sign and as many characters as form a number, ignoring whatever
 * follows. One template serves both integer widths; readDouble feeds readFloat, which in turn
 * feeds readTimeSpan. The functions keep no state between calls, so they may be called in any
 * order.
 */
#include "platform/base/TextReaders.h"

#include "platform/base/Trace.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace base {

bool isBlankCodePoint(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

namespace {

// Decodes one UTF-8 code point at text[i]; gives its length in len, or 0
// when the bytes there are not valid UTF-8.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& len) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The caller must keep i below text.size(), because this first read is not checked.
    unsigned char c = b(i);
    len = 0;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The mask strips the length bits from the lead byte. For E3 80 80, n is 3 and the mask 0x0F,
    // so cp goes 3, 0xC0, 0x3000, which is a blank.
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by n. It rejects overlong forms such as
    // C0 80, which would otherwise decode to 0.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF) return 0;
    len = n;
    return cp;
}

std::size_t skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        char32_t cp = decodeAt(text, i, len);
        // The length must be tested first: a failed decode returns 0, which counts as a blank, and
        // adding a length of 0 would loop for ever.
        if (len == 0 || !isBlankCodePoint(cp)) break;
        i += len;
    }
    return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class Int>
Int readInteger(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    using Wide = std::int64_t;
    // The magnitude limit; for a negative number it is one more than max.
    std::uint64_t ulimit = negative ? static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1
                                    : static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    std::uint64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (saturated) continue;
        unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tests for overflow before multiplying. With a limit of 2147483647 and value 214748364,
        // the digit 7 still fits, but 8 lowers the quotient to 214748363 and saturates.
        if (value > (ulimit - d) / 10) {
            value = ulimit;
            saturated = true;
        } else {
            value = value * 10 + d;
        }
    }
    if (negative) {
        // The minimum is returned directly because, for 64 bits, its magnitude of 2^63 does not
        // fit in Wide and could not be negated there.
        if (value == static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1)
            return std::numeric_limits<Int>::min();
        return static_cast<Int>(-static_cast<Wide>(value));
    }
    return static_cast<Int>(value);
}

} // namespace

int readInt(std::string_view text) { return readInteger<int>(text); }
std::int64_t readInt64(std::string_view text) { return readInteger<std::int64_t>(text); }

double readDouble(std::string_view text) {
    std::size_t start = skipBlanks(text);
    std::size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t mantissaStart = i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++intDigits;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && isDigit(text[j])) ++j, ++fracDigits;
        // The point is consumed if there is a digit on either side, so "5." and ".5" both parse,
        // while "." alone ends as 0.
        if (intDigits + fracDigits > 0) i = j;
    }
    if (intDigits + fracDigits == 0) return 0.0;
    std::size_t mantissaEnd = i;
    // The exponent counts only with at least one digit.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j and moves i only once a digit is found, so "12em" reads as 12.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    // from_chars takes no leading "+"; parse from the mantissa and apply the
    // sign ourselves.
    double value = 0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + i;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide from the decimal
        // exponent of the first significant digit.
        long long exponent = 0;
        if (i > mantissaEnd) {
            std::size_t j = mantissaEnd + 1;
            bool expNegative = false;
            if (text[j] == '+' || text[j] == '-') expNegative = text[j++] == '-';
            for (; j < i; ++j) {
                // Stops accumulating once the exponent is this large, so a long run of digits
                // cannot overflow it; the sign of the sum below is already settled for ordinary
                // mantissas.
                if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
            }
            if (expNegative) exponent = -exponent;
        }
        long long position = 0;   // decimal position of the first non-zero digit
        bool found = false;
        // Counts down through the digits, so the units digit has position 0. "123e400" gives 2 +
        // 400, above zero, hence infinity; "0.001e-400" gives -3 - 400, hence 0.
        long long index = static_cast<long long>(intDigits);
        for (std::size_t k = mantissaStart; k < mantissaEnd; ++k) {
            if (text[k] == '.') continue;
            --index;
            if (text[k] != '0') {
                position = index;
                found = true;
                break;
            }
        }
        bool overflow = found && exponent + position > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float readFloat(std::string_view text) { return static_cast<float>(readDouble(text)); }

float readTimeSpan(std::string_view text, float unitsPerSecond) {
    constexpr double kDay = 24.0 * 60.0 * 60.0;
    const float value = readFloat(text);
    // The bound scales with the unit: 86400 for seconds, 86400000 for milliseconds. The finite
    // test also turns away infinities from readFloat.
    if (std::isfinite(value) && std::fabs(double(value)) <= kDay * double(unitsPerSecond)) return value;
    TRACE("time \"%.*s\" is not finite or longer than a day: read as 0", int(std::min<std::size_t>(text.size(), 64)),
          text.data());
    return 0.0f;
}

bool platformBool(std::string_view text) {
    std::size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    // The first character after the zeros decides: "007" is YES because of its 7, while "-0" has
    // nothing left and is NO.
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool flagText(std::optional<std::string_view> text) { return text.has_value() && *text != "false"; }

bool isTrueText(std::optional<std::string_view> text) { return text.has_value() && *text == "true"; }

int toIntSaturating(double value) {
    if (std::isnan(value)) return 0;
    // Both limits are checked before the cast, because casting an out-of-range double to int is
    // undefined. In range, -2.7 becomes -2.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int toIntSaturating(float value) { return toIntSaturating(static_cast<double>(value)); }

std::int64_t toInt64Saturating(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace base
