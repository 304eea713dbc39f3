#pragma once
// The page pack, book.dat: every page's XML in one file behind an index.
//
//   bytes 0..3      N, the index length, unsigned 32-bit big-endian
//   bytes 4..4+N-1  the index, UTF-8 XML: a root of any name whose "xmlIndex"
//                   children each hold "id", "startnumber" and "endnumber"
//   bytes 4+N..     the data area: the page texts one after another
//
// "startnumber" and "endnumber" count from the start of the data area; the
// end is exclusive. Packs are plain byte strings here so tests can build them
// in memory and write them wherever they like.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookpack {

// One page to pack: its id and its XML text.
struct PageSource {
    std::string id;
    std::string text;
};

// One index entry as read back.
struct IndexEntry {
    std::string id;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct PackIndex {
    std::uint32_t indexLength = 0;      // N
    std::size_t dataOffset = 0;         // N + 4
    std::vector<IndexEntry> entries;    // in index order
};

class PagePack {
public:
    // The whole pack with the pages in the given order. None when an id is
    // not valid UTF-8 or holds a control character other than tab and line
    // feed, or when the data area would pass 2^31 - 1 bytes (the readers keep
    // offsets in 32-bit signed integers).
    static std::optional<std::string> build(const std::vector<PageSource>& pages);

    // The index XML for the given entries, ids escaped. None for an id that
    // build() would refuse.
    static std::optional<std::string> indexXml(const std::vector<IndexEntry>& entries);
    // The 4-byte big-endian length of `index`, the index, then `data`: lets a
    // test put any index text, valid or not, in front of any data area.
    static std::string assemble(std::string_view index, std::string_view data);

    // The index of a pack. None when the pack is shorter than 4 bytes, N
    // reaches past its end, or the index is not XML with a root element.
    // Numbers are the leading decimal integer of each text (0 when none).
    static std::optional<PackIndex> readIndex(std::string_view pack);
    // The bytes of one entry's page text; none when its range lies outside
    // the data area.
    static std::optional<std::string> pageText(std::string_view pack, const PackIndex& index,
                                               const IndexEntry& entry);
};

} // namespace bookpack
