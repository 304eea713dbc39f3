/*
 * Builds and reads a page pack: a four-byte big-endian index length, an XML index, then the page
 * texts joined without separators. For writing, build computes the offsets, indexXml renders them
 * and assemble joins the parts. For reading, readIndex parses the index and pageText cuts one page
 * out using it. Offsets count from the start of the page data, not of the pack, and an entry's end
 * is exclusive.
 */
#include "tools/bookpack/PagePack.h"

#include "platform/xml/Document.h"

#include <cctype>
#include <limits>

namespace bookpack {

namespace {

// Keeps the offsets that build writes within a signed 32-bit integer; the sums are done in 64 bits
// so they can be compared with this limit before anything overflows.
constexpr std::int64_t kMaxData = std::numeric_limits<std::int32_t>::max();

// Valid UTF-8 with no control character except tab and line feed.
bool isWritableId(std::string_view id) {
    const auto* p = reinterpret_cast<const unsigned char*>(id.data());
    const auto* end = p + id.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            // Carriage return is refused too: an XML parser turns a raw one into a line feed, so
            // the id would not read back the same.
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return false;
            ++p;
            continue;
        }
        int extra;
        std::uint32_t cp;
        // Lead bytes C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF,
        // so both fall through to the refusal.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The distance includes the lead byte, so a three-byte character with two bytes left (2 <=
        // 2) is cut short and refused.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong three- and four-byte forms, values above U+10FFFF, surrogates and the
        // control characters U+0080 to U+009F.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp <= 0x9F))
            return false;
        p += extra + 1;
    }
    return true;
}

// Quotes need no escaping because ids are written as element text, not as attribute values.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// Leading decimal integer after blanks and an optional sign; 0 when none.
// Saturates at the 64-bit range.
std::int64_t leadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        // Tested before multiplying, so the signed value never overflows. Once at kMax it stays
        // there for the remaining digits, and negating kMax is still in range.
        if (value > (kMax - digit) / 10) { value = kMax; continue; }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<std::string> PagePack::indexXml(const std::vector<IndexEntry>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<index>\n";
    for (const auto& e : entries) {
        // One unwritable id fails the whole index. Packer::isSafeName relies on this, passing a
        // single entry to test a name.
        if (!isWritableId(e.id)) return std::nullopt;
        out += "<xmlIndex><id>";
        appendEscaped(out, e.id);
        out += "</id><startnumber>" + std::to_string(e.start) + "</startnumber><endnumber>" +
               std::to_string(e.end) + "</endnumber></xmlIndex>\n";
    }
    out += "</index>\n";
    return out;
}

// The index must be short enough for its length to fit in 32 bits; build checks this before
// calling.
std::string PagePack::assemble(std::string_view index, std::string_view data) {
    const auto n = static_cast<std::uint32_t>(index.size());
    std::string out;
    out.reserve(4 + index.size() + data.size());
    // Shifting makes the byte order the same on any machine: a length of 300 is stored as 00 00 01
    // 2C.
    out += static_cast<char>((n >> 24) & 0xFF);
    out += static_cast<char>((n >> 16) & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
    out += index;
    out += data;
    return out;
}

std::optional<std::string> PagePack::build(const std::vector<PageSource>& pages) {
    std::vector<IndexEntry> entries;
    entries.reserve(pages.size());
    std::int64_t offset = 0;
    for (const auto& page : pages) {
        // Pages of 10 and 5 bytes get the ranges 0 to 10 and 10 to 15; an empty page gets equal
        // start and end.
        std::int64_t end = offset + static_cast<std::int64_t>(page.text.size());
        if (end > kMaxData) return std::nullopt;
        entries.push_back({page.id, offset, end});
        offset = end;
    }
    auto index = indexXml(entries);
    if (!index || index->size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::string data;
    data.reserve(static_cast<std::size_t>(offset));
    // Must follow the same order as the loop above, or the recorded offsets would point into other
    // pages.
    for (const auto& page : pages) data += page.text;
    return assemble(*index, data);
}

std::optional<PackIndex> PagePack::readIndex(std::string_view pack) {
    if (pack.size() < 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(pack.data());
    std::uint32_t n = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
                      std::uint32_t(b[3]);
    // The length check above keeps this subtraction from wrapping, and comparing this way avoids
    // adding 4 to a 32-bit n that may be near its limit.
    if (n > pack.size() - 4) return std::nullopt;
    auto doc = xml::Document::parse(pack.substr(4, n));
    if (!doc) return std::nullopt;
    PackIndex index;
    index.indexLength = n;
    index.dataOffset = std::size_t(n) + 4;
    for (auto item = doc->root().firstChild("xmlIndex"); item; item = item->nextSibling("xmlIndex")) {
        IndexEntry e;
        // A missing child leaves the field at its default. Ranges are not judged here; pageText
        // checks them when a page is cut out.
        if (auto id = item->firstChild("id")) e.id = id->text();
        if (auto s = item->firstChild("startnumber")) e.start = leadingInteger(s->text());
        if (auto s = item->firstChild("endnumber")) e.end = leadingInteger(s->text());
        index.entries.push_back(std::move(e));
    }
    return index;
}

std::optional<std::string> PagePack::pageText(std::string_view pack, const PackIndex& index,
                                              const IndexEntry& entry) {
    // Guards the unsigned subtraction below in case the index was read from a different, longer
    // pack.
    if (index.dataOffset > pack.size()) return std::nullopt;
    const auto dataSize = static_cast<std::int64_t>(pack.size() - index.dataOffset);
    // The numbers come from the pack's own text, so a negative, reversed or saturated range ends
    // here. With a data offset of 304, the range 10 to 15 reads five bytes from position 314.
    if (entry.start < 0 || entry.end < entry.start || entry.end > dataSize) return std::nullopt;
    return std::string(pack.substr(index.dataOffset + static_cast<std::size_t>(entry.start),
                                   static_cast<std::size_t>(entry.end - entry.start)));
}

} // namespace bookpack
