#pragma once
// The text readers every decoder uses. They never throw, never depend on the
// process locale, and saturate instead of overflowing.
//
// Blanks are the code points <= U+0020 (line breaks included), U+007F-U+00A0,
// U+2000-U+200B and U+3000.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Blanks, an optional sign, then decimal digits; stops at the first other
// character. No digits gives 0; overflow saturates; a fraction is dropped.
int readInt(std::string_view text);
std::int64_t readInt64(std::string_view text);

// Blanks, sign, digits, optional "." and digits, optional exponent (taken
// only with at least one digit). At least one digit is needed, else 0. No
// inf, nan or hex. Overflow gives +-inf. readFloat narrows the double.
double readDouble(std::string_view text);
float readFloat(std::string_view text);

// A delay or duration read with readFloat, in units of which `unitsPerSecond`
// make a second (1 for seconds, 1000 for milliseconds). A value that is not
// finite or lies beyond a day either way reads as 0 and is traced, so that
// no book makes anything wait for ever.
float readTimeSpan(std::string_view text, float unitsPerSecond = 1.0f);

// The platform's boolean value of a text: blanks, an optional sign and
// leading zeros are skipped; YES exactly when the next character is Y, y, T,
// t or 1-9.
bool platformBool(std::string_view text);
// NO only for none or exactly "false".
bool flagText(std::optional<std::string_view> text);
// YES only for exactly "true".
bool isTrueText(std::optional<std::string_view> text);

// NaN gives 0; values at or beyond the int range saturate; otherwise the
// value is truncated toward zero. Every float-to-int conversion uses these.
int toIntSaturating(double value);
int toIntSaturating(float value);
std::int64_t toInt64Saturating(double value);

// True for the blank code points listed above.
bool isBlankCodePoint(char32_t c);

// printf-style formatting in the C locale ("%f" always writes "1.500000").
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace base
