/*
 * Checks the pack format from both sides: packs are made from pages by build, or from hand-written
 * index text by assemble, and then read back with readIndex and pageText. The layout pinned here
 * is a four-byte big-endian index length N, N bytes of index XML, then the page texts end to end.
 * Entry offsets count from the data area at N + 4, not from the start of the pack, and the end
 * offset is exclusive. Refusals come back as empty results, which the tests read as false.
 */
#include "tools/bookpack/PagePack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using bookpack::IndexEntry;
using bookpack::PagePack;
using bookpack::PageSource;

namespace {

// Needs a pack of at least four bytes. The unsigned view matters: where char is signed, a byte of
// 0x80 or more would be sign-extended and spoil the sum. Bytes 00 00 01 2C give 256 + 44 = 300.
std::uint32_t bigEndianAt0(const std::string& pack) {
    const auto* b = reinterpret_cast<const unsigned char*>(pack.data());
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

TEST(PagePack, RoundTripReadBackByteByByte) {
    // The ids carry XML markup characters, quotes, a tab, a newline and UTF-8, so each must
    // survive escaping. The texts must come back untouched, including an empty one and one with a
    // carriage return.
    std::vector<PageSource> pages = {
        {"page1", "<Page><ID>page1</ID></Page>"},
        {"a&b<c>\"d'", "<Page><Title>\xE4\xB8\xAD\xE6\x96\x87 &amp; more</Title></Page>"},
        {"empty", ""},
        {"tab\tand\nline", "<p/>"},
        {"\xE9\xA1\xB5", "<Page>\r\n</Page>"},
    };
    // The lengths run 0, 7, 14 up to 77, so another empty text is among them, and the extra
    // entries help push the index past 255 bytes.
    for (int i = 0; i < 12; ++i) pages.push_back({"p" + std::to_string(i), std::string(i * 7, char('a' + i))});

    auto pack = PagePack::build(pages);
    ASSERT_TRUE(pack);

    auto index = PagePack::readIndex(*pack);
    ASSERT_TRUE(index);
    const std::uint32_t n = index->indexLength;
    EXPECT_GT(n, 255u);                            // more than one length byte in use
    EXPECT_EQ(bigEndianAt0(*pack), n);
    EXPECT_EQ(index->dataOffset, n + 4u);
    EXPECT_EQ(pack->substr(4, 5), "<?xml");

    std::size_t total = 0;
    for (const auto& p : pages) total += p.text.size();
    // An exact sum, so there is no padding or trailer between or after the parts.
    EXPECT_EQ(pack->size(), 4 + n + total);

    ASSERT_EQ(index->entries.size(), pages.size());
    // Pages lie in list order without gaps: the first text has 27 bytes, so its entry is 0 to 27
    // and the second starts at 27.
    std::int64_t expectedStart = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const auto& e = index->entries[k];
        const auto& page = pages[k];
        EXPECT_EQ(e.id, page.id);                  // escaped on write, decoded on read
        EXPECT_EQ(e.start, expectedStart);
        EXPECT_EQ(e.end, expectedStart + std::int64_t(page.text.size()));
        // Compares the raw pack bytes first, so that a wrong offset shared by the index and
        // pageText could not hide.
        for (std::size_t i = 0; i < page.text.size(); ++i)
            ASSERT_EQ((*pack)[4 + n + e.start + i], page.text[i]) << page.id << " byte " << i;
        EXPECT_EQ(PagePack::pageText(*pack, *index, e), page.text);
        expectedStart = e.end;
    }
}

TEST(PagePack, FortyTwoByteIndexPutsTheDataAreaAtByte46) {
    const std::string index = "<index><!-- no entries here --></index>\n  ";
    ASSERT_EQ(index.size(), 42u);
    const std::string data = "0123456789ABCDEF";
    const std::string pack = PagePack::assemble(index, data);

    ASSERT_EQ(pack.size(), 46u + data.size());
    // The explicit length is needed because the literal starts with a zero byte; 0x2A is 42.
    EXPECT_EQ(pack.substr(0, 4), std::string("\x00\x00\x00\x2A", 4));
    auto read = PagePack::readIndex(pack);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->indexLength, 42u);
    EXPECT_EQ(read->dataOffset, 46u);
    EXPECT_TRUE(read->entries.empty());

    // startnumber 0, endnumber 10: file bytes 46 to 55.
    EXPECT_EQ(PagePack::pageText(pack, *read, {"p", 0, 10}), pack.substr(46, 10));
    EXPECT_EQ(PagePack::pageText(pack, *read, {"p", 0, 10}), "0123456789");
    EXPECT_EQ(PagePack::pageText(pack, *read, {"p", 10, 16}), "ABCDEF");
    // An empty range at the very end of the 16 data bytes is valid and gives an empty text, unlike
    // the refused ranges below.
    EXPECT_EQ(PagePack::pageText(pack, *read, {"p", 16, 16}), "");
    EXPECT_FALSE(PagePack::pageText(pack, *read, {"p", 10, 17}));   // past the end
    EXPECT_FALSE(PagePack::pageText(pack, *read, {"p", -1, 3}));
    EXPECT_FALSE(PagePack::pageText(pack, *read, {"p", 5, 4}));
}

TEST(PagePack, IndexReading) {
    // Just the root's direct children named exactly xmlIndex count, whatever the root is called.
    // Numbers may have leading spaces or a plus sign and stop at the first other character, so
    // 12junk is 12 and abc is 0; a missing field gives an empty id or 0.
    const std::string index =
        "<anything>"
        "<xmlIndex><id>one</id><startnumber>  3</startnumber><endnumber>+7</endnumber></xmlIndex>"
        "<other><xmlIndex><id>nested, ignored</id></xmlIndex></other>"
        "<xmlIndex><id>one</id><startnumber>abc</startnumber><endnumber>12junk</endnumber></xmlIndex>"
        "<xmlIndex><startnumber>-4</startnumber></xmlIndex>"
        "<XMLINDEX><id>wrong case</id></XMLINDEX>"
        "</anything>";
    auto read = PagePack::readIndex(PagePack::assemble(index, "0123456789AB"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 3u);
    EXPECT_EQ(read->entries[0].id, "one");
    EXPECT_EQ(read->entries[0].start, 3);
    EXPECT_EQ(read->entries[0].end, 7);
    EXPECT_EQ(read->entries[1].id, "one");        // duplicates kept, in order
    EXPECT_EQ(read->entries[1].start, 0);
    EXPECT_EQ(read->entries[1].end, 12);
    EXPECT_EQ(read->entries[2].id, "");
    // Reading the index does not judge ranges: a negative start is kept here, and pageText is what
    // refuses it.
    EXPECT_EQ(read->entries[2].start, -4);
    EXPECT_EQ(read->entries[2].end, 0);
}

TEST(PagePack, BrokenPacksGiveNoIndex) {
    // Explicit lengths keep the zero bytes. The length FF FF FF FF would wrap to 3 if 4 were added
    // in 32 bits, so the bounds check has to hold for it too.
    const std::string cases[] = {
        "",
        std::string("\0\0\0", 3),                       // shorter than 4 bytes
        std::string("\0\0\0\x05<a/>", 8),               // N reaches past the end
        std::string("\xFF\xFF\xFF\xFF<a/>", 8),
        std::string("\0\0\0\0<a/>", 8),                 // empty index text
        std::string("\0\0\0\x04" "abcd", 8),            // not XML
        std::string("\0\0\0\x04<a>", 7),
    };
    for (const auto& c : cases) EXPECT_FALSE(PagePack::readIndex(c)) << testing::PrintToString(c);
}

TEST(PagePack, IdsThatCannotBeWrittenAreRefused) {
    // The literal is split after \x01 because a hex escape would otherwise swallow the b. A raw
    // carriage return is refused since XML parsers turn it into a newline, so the id would not
    // read back the same.
    const std::string bad[] = {"a\x01" "b", "cr\r", "\xFF", "\xC0\xAF", std::string("nul\0", 4), "\x7F"};
    for (const auto& id : bad) {
        EXPECT_FALSE(PagePack::build({{id, "<p/>"}})) << testing::PrintToString(id);
        EXPECT_FALSE(PagePack::indexXml({{id, 0, 0}}));
    }
    // No pages at all is a valid pack with an empty index, not a failure.
    EXPECT_TRUE(PagePack::build({}));
    auto empty = PagePack::readIndex(*PagePack::build({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
}

} // namespace
