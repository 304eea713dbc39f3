#include "components/exercise/TimerEntity.h"

#include "animation/AnimationDecoder.h"

#include "platform/base/TextReaders.h"

#include <string_view>

namespace {

// The code point at the front of UTF-8 text and its length; none for a
// malformed sequence.
char32_t frontCodePoint(std::string_view text, std::size_t& length) {
    length = 0;
    if (text.empty()) return 0;
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > text.size()) return 0;
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    length = n;
    return cp;
}

// The timer's own flag rule: after leading blanks the text begins with t or
// y in either case, or with a digit 1 to 9. No sign or leading zero is
// skipped, so "-1", "+1", "01" and "007" read NO.
bool timerFlag(std::string_view text) {
    std::size_t length = 0;
    char32_t c = frontCodePoint(text, length);
    while (length > 0 && base::isBlankCodePoint(c)) {
        text.remove_prefix(length);
        c = frontCodePoint(text, length);
    }
    if (length == 0) return false;
    return c == 't' || c == 'T' || c == 'y' || c == 'Y' || (c >= '1' && c <= '9');
}

} // namespace

TimerEntity::TimerEntity() = default;
TimerEntity::~TimerEntity() = default;

void TimerEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    const auto text = [&fields](std::string_view key) { return fields.text(key).value_or(std::string()); };
    isDesOrder = timerFlag(text("isPlayOrderbyDesc"));
    isMilliCount = timerFlag(text("isPlayMillisecond"));
    isStatic = timerFlag(text("isStaticType"));
    const std::string maximum = text("maxTimer");
    maxValue = maximum == "NaN" ? 60.0f : float(base::readInt(maximum));
    color = text("fontColor");
    fontSize = base::toIntSaturating(double(base::readInt(text("fontSize"))) * double(AnimationDecoder::getSY()));
}
