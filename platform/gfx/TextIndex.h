#pragma once
// Maps between UTF-16 code-unit offsets (how ranges of rich text are
// counted) and UTF-8 byte offsets (how Pango counts) in one text.
// Invalid UTF-8 bytes count as one UTF-16 unit each (U+FFFD).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
    constexpr std::size_t end() const { return location + length; }
};

class TextIndex {
public:
    explicit TextIndex(std::string_view utf8);

    std::size_t utf16Length() const { return utf16Length_; }
    std::size_t utf8Length() const { return utf8Length_; }
    // An offset inside a surrogate pair maps to the start of the pair;
    // offsets past the end clamp to the end.
    std::size_t utf8Offset(std::size_t utf16Offset) const;
    // An offset inside a multi-byte sequence maps to its start.
    std::size_t utf16Offset(std::size_t utf8Offset) const;

    static std::size_t utf16LengthOf(std::string_view utf8) { return TextIndex(utf8).utf16Length(); }

private:
    // For each code point: its UTF-8 start and UTF-16 start.
    std::vector<std::size_t> byteStarts_;
    std::vector<std::size_t> unitStarts_;
    std::size_t utf16Length_ = 0;
    std::size_t utf8Length_ = 0;
};

} // namespace gfx
