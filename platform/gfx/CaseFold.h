#pragma once
// Case folding of text for comparisons that ignore case in every script
// ("ÉTÉ" and "été", "МОСКВА" and "москва", "STRASSE" and "straße" fold
// alike). The folded text is for comparing only, not for showing.
#include <string>
#include <string_view>

namespace gfx {

// The text folded code point by code point (Unicode full case folding).
// Bytes of text that is not valid UTF-8 are folded in the A-Z range only.
std::string caseFolded(std::string_view utf8);

} // namespace gfx
