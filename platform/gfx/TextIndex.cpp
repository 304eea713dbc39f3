/*
 * Decodes the text once into two parallel tables, the byte start and the UTF-16 start of each code
 * point, which the two offset methods then search by halving. For non-empty text both tables begin
 * with 0 and ascend strictly; the searches depend on that.
 */
#include "platform/gfx/TextIndex.h"

#include <algorithm>

namespace gfx {

TextIndex::TextIndex(std::string_view s) {
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0, units = 0;
    byteStarts_.reserve(n + 1);
    unitStarts_.reserve(n + 1);
    while (i < n) {
        byteStarts_.push_back(i);
        unitStarts_.push_back(units);
        unsigned char c = d[i];
        std::size_t len = 1;
        std::uint32_t cp = 0xFFFD;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        } else {
            len = 0;  // stray continuation or invalid lead byte
        }
        if (len > 1) {
            bool ok = i + len <= n;
            for (std::size_t k = 1; ok && k < len; ++k) ok = (d[i + k] & 0xC0) == 0x80;
            if (ok) {
                // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
                // four.
                cp = c & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (d[i + k] & 0x3F);
                const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
                // Overlong forms, surrogates and values past U+10FFFF count as invalid. Only the
                // lead byte is used up, so C0 80 becomes two units.
                if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    cp = 0xFFFD;
                    len = 1;
                }
            } else {
                len = 1;
            }
        } else if (len == 0) {
            len = 1;
        }
        i += len;
        units += cp >= 0x10000 && cp != 0xFFFD ? 2 : 1;
    }
    utf8Length_ = n;
    utf16Length_ = units;
}

std::size_t TextIndex::utf8Offset(std::size_t u16) const {
    if (u16 >= utf16Length_) return utf8Length_;
    // Finds the last start not past u16: for "a", U+1F600, "b" the units start at 0, 1 and 3, so 2
    // gives entry 1 and byte 1.
    auto it = std::upper_bound(unitStarts_.begin(), unitStarts_.end(), u16);
    return byteStarts_[std::size_t(it - unitStarts_.begin()) - 1];
}

std::size_t TextIndex::utf16Offset(std::size_t u8) const {
    if (u8 >= utf8Length_) return utf16Length_;
    auto it = std::upper_bound(byteStarts_.begin(), byteStarts_.end(), u8);
    return unitStarts_[std::size_t(it - byteStarts_.begin()) - 1];
}

} // namespace gfx
