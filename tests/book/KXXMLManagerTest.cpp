// The page pack: index length, data-area offsets, first-wins lookup and the
// ranges, truncations and encodings that give the empty page text.
#include "BookFixtures.h"

#include "book/KXPageDecoder.h"
#include "book/KXXMLManager.h"
#include "tools/bookpack/PagePack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using booktest::TempDir;
using bookpack::IndexEntry;
using bookpack::PagePack;

namespace {

std::string indexXml(const std::vector<IndexEntry>& entries) {
    auto xml = PagePack::indexXml(entries);
    EXPECT_TRUE(xml);
    return xml.value_or("");
}

// Builds the index of a pack file written to a fresh folder.
const KXXMLManager& loadPack(const TempDir& dir, std::string_view bytes) {
    booktest::writeFile(dir.sub("book.dat"), bytes);
    KXPageDecoder::close();
    KXPageDecoder::initXmlManager(dir.path());
    return *KXPageDecoder::xmlManager();
}

} // namespace

TEST(KXXMLManager, FortyTwoByteIndexPutsTheDataAreaAtFortySix) {
    TempDir dir;
    std::string index = "<i/>";
    index.resize(42, ' ');
    std::string file = PagePack::assemble(index, "0123456789abcdef");
    ASSERT_EQ(file.substr(0, 4), std::string("\x00\x00\x00\x2A", 4));
    const KXXMLManager& m = loadPack(dir, file);
    EXPECT_EQ(m.offset, 46);
    EXPECT_TRUE(m.items.empty());
    EXPECT_EQ(m.data.size(), file.size());

    // An entry 0..10 of that pack is file bytes 46 to 55.
    KXXMLManager manager;
    manager.data.assign(file.begin(), file.end());
    manager.offset = 46;
    manager.decode(indexXml({{"a", 0, 10}}));
    EXPECT_EQ(manager.getStringByID("a"), "0123456789");
}

TEST(KXXMLManager, ReadsEntriesInIndexOrderAndFirstIdWins) {
    TempDir dir;
    const std::string data = "<P>one</P><P>two</P><P>three</P>";
    std::string index = indexXml({{"one", 0, 10}, {"dup", 10, 20}, {"dup", 20, 32}});
    // Children other than "xmlIndex" are ignored.
    index.insert(index.find("<xmlIndex>"), "<note>not an entry</note>");
    const KXXMLManager& m = loadPack(dir, PagePack::assemble(index, data));
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[1].itemid, "dup");
    EXPECT_EQ(m.items[1].start, 10);
    EXPECT_EQ(m.items[1].end, 20);
    EXPECT_EQ(m.getStringByID("one"), "<P>one</P>");
    EXPECT_EQ(m.getXMLItem("dup"), &m.items[1]);
    EXPECT_EQ(m.getStringByID("dup"), "<P>two</P>");
    EXPECT_EQ(m.getStringByID("none"), "");
}

TEST(KXXMLManager, RangesOutsideTheDataAreaGiveEmptyText) {
    const std::string data = "0123456789";
    KXXMLManager m;
    const std::string file = PagePack::assemble("<i/>", data);
    m.data.assign(file.begin(), file.end());
    m.offset = 8;
    m.decode(indexXml({{"all", 0, 10},
                       {"tail", 9, 10},
                       {"empty", 4, 4},
                       {"past-end", 5, 11},
                       {"start-past-end", 11, 12},
                       {"negative", -1, 3},
                       {"reversed", 6, 2},
                       {"huge", 0, 99999999999}}));
    EXPECT_EQ(m.getStringByID("all"), data);
    EXPECT_EQ(m.getStringByID("tail"), "9");
    EXPECT_EQ(m.getStringByID("empty"), "");
    for (const char* id : {"past-end", "start-past-end", "negative", "reversed", "huge"})
        EXPECT_EQ(m.getStringByID(id), "") << id;
    EXPECT_EQ(m.getXMLItem("huge")->end, 2147483647) << "numbers that do not fit saturate";
}

TEST(KXXMLManager, InvalidUtf8PageTextIsEmpty) {
    TempDir dir;
    const std::string good = "<P>caf\xC3\xA9</P>";
    const std::string bad = "<P>caf\xC3</P>";
    const std::string data = good + bad;
    const KXXMLManager& m =
        loadPack(dir, PagePack::assemble(indexXml({{"good", 0, static_cast<long>(good.size())},
                                                  {"bad", static_cast<long>(good.size()),
                                                   static_cast<long>(data.size())}}),
                                      data));
    EXPECT_EQ(m.getStringByID("good"), good);
    EXPECT_EQ(m.getStringByID("bad"), "");
}

// Each also says why the pack cannot be read.
TEST(KXXMLManager, BrokenFilesGiveAnEmptyIndex) {
    const std::string index = indexXml({{"a", 0, 4}});
    const std::string whole = PagePack::assemble(index, "<a/>");
    const std::string notXml = "book.dat has a broken index: it is not well-formed UTF-8 XML";
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"empty file", "", "book.dat is cut short: 0 bytes, too few to hold its index length"},
        {"three bytes", std::string("\x00\x00\x00", 3),
         "book.dat is cut short: 3 bytes, too few to hold its index length"},
        {"index length only", std::string("\x00\x00\x00\x00", 4), notXml},
        {"index cut short", whole.substr(0, 4 + index.size() - 1),
         "book.dat is cut short: its index of " + std::to_string(index.size()) + " bytes runs past its end (" +
             std::to_string(3 + index.size()) + " bytes)"},
        {"index length past the end", std::string("\xFF\xFF\xFF\xFF", 4) + index + "<a/>",
         "book.dat is cut short: its index of 4294967295 bytes runs past its end (" + std::to_string(8 + index.size()) +
             " bytes)"},
        {"index not XML", PagePack::assemble("not xml", "<a/>"), notXml},
        {"index not UTF-8", PagePack::assemble("<i><xmlIndex><id>\xFF</id></xmlIndex></i>", "<a/>"), notXml},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const KXXMLManager& m = loadPack(dir, c.bytes);
        EXPECT_TRUE(m.items.empty()) << c.name;
        EXPECT_EQ(m.getStringByID("a"), "") << c.name;
        EXPECT_EQ(KXPageDecoder::packProblem(), c.problem) << c.name;
        // A header read then gives start values only.
        EXPECT_EQ(KXPageDecoder::decode("a", dir.path())->entityid, "") << c.name;
    }
    // The whole file, for contrast, holds the page, and nothing is said.
    TempDir dir;
    EXPECT_EQ(loadPack(dir, whole).getStringByID("a"), "<a/>");
    EXPECT_EQ(KXPageDecoder::packProblem(), "");
}

namespace {

// The problem the page decoder finds with the pack of `folder` when it is
// read by a user who does not own it: as root, in a child process that has
// become the user "nobody" (root reads every file); otherwise this process.
std::string packProblemForAnotherUser(const std::string& folder) {
    if (::geteuid() != 0) {
        KXPageDecoder::close();
        KXPageDecoder::initXmlManager(folder);
        return KXPageDecoder::packProblem();
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        constexpr uid_t kNobody = 65534;
        std::string said = "could not become another user";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            KXPageDecoder::close();
            KXPageDecoder::initXmlManager(folder);
            said = KXPageDecoder::packProblem();
        }
        [[maybe_unused]] const auto written = ::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

} // namespace

// A pack that is missing, is no file, cannot be read by its reader (the
// pack its owner keeps to themselves), is cut short inside its pages or
// whose index gives a page bytes that run backwards says so; the pages
// that are there still read.
TEST(KXXMLManager, APackThatCannotBeReadSaysWhy) {
    const std::string data = "<a/><b>bb</b>";
    const std::string whole = PagePack::assemble(indexXml({{"a", 0, 4}, {"b", 4, 13}}), data);
    {
        TempDir dir;
        KXPageDecoder::initXmlManager(dir.path());
        EXPECT_EQ(KXPageDecoder::packProblem(), "book.dat is missing");
        ASSERT_TRUE(std::filesystem::create_directory(dir.sub("book.dat")));
        KXPageDecoder::initXmlManager(dir.path());
        EXPECT_EQ(KXPageDecoder::packProblem(), "book.dat is not a file");
    }
    {
        TempDir dir;
        const KXXMLManager& m = loadPack(dir, whole.substr(0, whole.size() - 3));
        EXPECT_EQ(KXPageDecoder::packProblem(), "book.dat is cut short: page \"b\" ends at byte " +
                                                    std::to_string(whole.size()) + ", past its end (" +
                                                    std::to_string(whole.size() - 3) + " bytes)");
        EXPECT_EQ(m.getStringByID("a"), "<a/>");
    }
    {
        TempDir dir;
        loadPack(dir, PagePack::assemble(indexXml({{"a", 0, 4}, {"b", 9, 4}}), data));
        EXPECT_EQ(KXPageDecoder::packProblem(), "book.dat has a broken index: page \"b\" runs from byte 9 to byte 4");
    }
    {
        TempDir dir;
        loadPack(dir, whole);
        ASSERT_EQ(::chmod(dir.sub("book.dat").c_str(), 0600), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(dir.sub("book.dat").c_str(), 0), 0);
        }
        EXPECT_EQ(packProblemForAnotherUser(dir.path()),
                  "book.dat cannot be read: " + std::string(std::strerror(EACCES)));
        // Readable by everyone, as a pack made under the usual umask is, it reads.
        ASSERT_EQ(::chmod(dir.sub("book.dat").c_str(), 0644), 0);
        EXPECT_EQ(packProblemForAnotherUser(dir.path()), "");
    }
    // Closing the book forgets the problem with the index.
    KXPageDecoder::close();
    EXPECT_EQ(KXPageDecoder::packProblem(), "");
}

TEST(KXXMLManager, MissingPackGivesAnEmptyIndexThatStays) {
    TempDir empty;
    TempDir packed;
    const std::string folder = booktest::packFixture("basic", packed);
    EXPECT_EQ(KXPageDecoder::decode("p1", empty.path())->entityid, "");
    ASSERT_NE(KXPageDecoder::xmlManager(), nullptr);
    EXPECT_TRUE(KXPageDecoder::xmlManager()->items.empty());
    // The empty index is the open book's index until close.
    EXPECT_EQ(KXPageDecoder::decode("p1", folder)->entityid, "");
    KXPageDecoder::close();
    EXPECT_EQ(KXPageDecoder::decode("p1", folder)->entityid, "p1");
}

TEST(KXXMLManager, EmptyIdMatchesNothing) {
    KXXMLManager m;
    const std::string file = PagePack::assemble("<i/>", "<P/>");
    m.data.assign(file.begin(), file.end());
    m.offset = 8;
    m.decode("<i><xmlIndex><id></id><startnumber>0</startnumber><endnumber>4</endnumber></xmlIndex></i>");
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.getXMLItem(""), nullptr);
    EXPECT_EQ(m.getStringByID(""), "");
}

TEST(KXXMLManager, DecodeReplacesTheEntries) {
    KXXMLManager m;
    m.decode(indexXml({{"a", 0, 1}, {"b", 1, 2}}));
    EXPECT_EQ(m.items.size(), 2u);
    m.decode(indexXml({{"c", 0, 1}}));
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.items[0].itemid, "c");
    EXPECT_FALSE(m.decode("no root here"));
    EXPECT_TRUE(m.items.empty());
    EXPECT_TRUE(m.decode("<i/>")) << "a root without entries";
}

// Lookups go through an index by id: over many entries, each id finds its
// first entry, even when duplicates lie far apart, and entries added or
// removed by hand after decode are still found.
TEST(KXXMLManager, EveryIdFindsItsFirstEntryInALargeIndex) {
    std::vector<IndexEntry> entries;
    const int n = 3000;
    for (int i = 0; i < n; ++i) entries.push_back({"p" + std::to_string(i), i, i + 1});
    // Later duplicates of early ids, and an id repeated back to back.
    for (int i = 0; i < n; i += 7) entries.push_back({"p" + std::to_string(i), 10 * n + i, 10 * n + i + 1});
    entries.push_back({"twice", 1, 2});
    entries.push_back({"twice", 3, 4});
    KXXMLManager m;
    m.decode(indexXml(entries));
    ASSERT_EQ(m.items.size(), entries.size());
    for (int i = 0; i < n; ++i) {
        const KXXMLItem* item = m.getXMLItem("p" + std::to_string(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item, &m.items[std::size_t(i)]) << i;
        EXPECT_EQ(item->start, i);
    }
    EXPECT_EQ(m.getXMLItem("twice")->start, 1);
    EXPECT_EQ(m.getXMLItem("p" + std::to_string(n)), nullptr);

    // Entries added or removed by hand after decode.
    KXXMLItem added;
    added.itemid = "added";
    added.start = 5;
    m.items.push_back(added);
    EXPECT_EQ(m.getXMLItem("added"), &m.items.back());
    EXPECT_EQ(m.getXMLItem("p1"), &m.items[1]);
    m.decode(indexXml(entries));
    m.items.erase(m.items.begin());
    ASSERT_NE(m.getXMLItem("p0"), nullptr);
    EXPECT_EQ(m.getXMLItem("p0")->start, 10 * n) << "the later duplicate is now the first";
    EXPECT_EQ(m.getXMLItem("p1"), &m.items[0]);

    // A new decode replaces the index with the entries.
    m.decode(indexXml({{"q", 0, 1}, {"p1", 7, 8}}));
    EXPECT_EQ(m.getXMLItem("p2"), nullptr);
    EXPECT_EQ(m.getXMLItem("p1")->start, 7);
}
