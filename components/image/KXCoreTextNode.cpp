/*
 * Turns one span of markup into a run's text, font, underline and colour. Numbers and colours from
 * the book are brought to usable values instead of being reported as errors. Colour text is first
 * converted to UTF-16, so that trimming and the length checks count units, not bytes.
 */
#include "components/image/KXCoreTextNode.h"

#include "platform/base/TextReaders.h"
#include "platform/xml/Node.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// The UTF-16 units of a UTF-8 text; a byte that starts no valid sequence
// counts as one unit (U+FFFD).
std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len > 0 && i + len <= s.size()) {
                // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
                // three, 0x07 for four.
                char32_t v = b & (0x7F >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) { ok = false; break; }
                    v = (v << 6) | (c & 0x3F);
                }
                if (ok) { cp = v; n = len; }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
            // and 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
        }
        i += n;
    }
    return out;
}

bool isBlankOrLineEnd(char16_t c) {
    return base::isBlankCodePoint(c) || c == 0x2028 || c == 0x2029 || c == 0x0085;
}

int hexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the leading hexadecimal digits of a pair (0 without any).
int pairValue(char16_t a, char16_t b) {
    const int hi = hexDigit(a);
    if (hi < 0) return 0;
    const int lo = hexDigit(b);
    // A lone leading digit counts as units, not sixteens: "AG" gives 10, while "A0" gives 160.
    return lo < 0 ? hi : hi * 16 + lo;
}

float fontSizeOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    const float size = base::readFloat(*text);
    // NaN fails the comparison and becomes 0, as negative infinity does; only positive infinity
    // takes the upper limit.
    if (!std::isfinite(size)) return size > 0 ? KXCoreTextNode::kMaxFontSize : 0;
    return std::min(size, KXCoreTextNode::kMaxFontSize);
}

} // namespace

KXCoreTextNode::KXCoreTextNode() : font(gfx::Font::system(0)) {}

const std::string& KXCoreTextNode::paragraphBreak() {
    static const std::string text = "\n" + std::string(12, ' ');
    return text;
}

void KXCoreTextNode::decodeData(const std::optional<xml::Node>& span) {
    if (!span) {
        text = paragraphBreak();
        return;
    }
    text = span->text();
    const float size = fontSizeOf(span->attribute("fontSize"));
    const auto weight = span->attribute("fontWeight");
    const auto style = span->attribute("fontStyle");
    if (weight && *weight == "bold")
        font = gfx::Font::boldSystem(size);
    else if (style && *style == "italic")
        font = gfx::Font::italicSystem(size);
    else
        font = gfx::Font::system(size);
    const auto decoration = span->attribute("textDecoration");
    if (decoration && *decoration == "underline") isUnderLine = true;
    // A span without a colour turns black, not the constructor's white, since the missing text is
    // read as empty.
    color = hexStringToColor(span->attribute("color"));
}

gfx::Color KXCoreTextNode::hexStringToColor(const std::optional<std::string>& text) {
    std::u16string s = toUtf16(text ? *text : std::string());
    std::size_t begin = 0, end = s.size();
    while (begin < end && isBlankOrLineEnd(s[begin])) ++begin;
    while (end > begin && isBlankOrLineEnd(s[end - 1])) --end;
    s = s.substr(begin, end - begin);
    // Capitals come first so that one prefix test also matches "0x".
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = char16_t(c - 'a' + 'A');
    if (s.size() < 6) return gfx::Color::black();
    if (s.rfind(u"0X", 0) == 0) s.erase(0, 2);
    if (s.rfind(u"#", 0) == 0) s.erase(0, 1);
    // The length is tested again because a prefix counted toward the first test: "0X1234" passes
    // that one with six units, but only four remain. The six reads below rely on this check.
    if (s.size() != 6) return gfx::Color::black();
    const int r = pairValue(s[0], s[1]);
    const int g = pairValue(s[2], s[3]);
    const int b = pairValue(s[4], s[5]);
    return gfx::Color{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
}
