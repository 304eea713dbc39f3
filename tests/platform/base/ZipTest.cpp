/*
 * Checks reading zip archives: cleaning entry names, unpacking to a directory, reading one entry
 * into memory, and refusing archives that are hostile, unreadable, over a limit or damaged. The
 * tests that need files build them in a temporary directory, open the archive and then look at the
 * disk as well as at the returned result. That second look matters because a refused extraction
 * must leave no entry behind. Opening and extracting are separate steps: an archive with a bad
 * entry still opens, and it is extractAll() that turns it down.
 */
#include "platform/base/Files.h"
#include "platform/base/Zip.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipMaker.h"

#include <gtest/gtest.h>

#include <fstream>

using base::Files;
using base::Zip;
using testsupport::ZipItem;

namespace {

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ZipTest, NormalisedNames) {
    struct Case { const char* name; const char* expected; };
    // A null expected name means the name must be refused. Empty and "." parts are dropped, so
    // "./a//b/./c" becomes "a/b/c", and "./" is refused because nothing is left. A ".." part is
    // refused even where the path would stay inside, as in "a/..", and a backslash does not hide
    // it.
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"OEBPS/Text/c1.xhtml", "OEBPS/Text/c1.xhtml"},
        {"./a//b/./c", "a/b/c"},
        {"dir/", "dir"},
        {"", nullptr},
        {"/abs/x", nullptr},
        {"../x", nullptr},
        {"a/../../x", nullptr},
        {"a/..", nullptr},
        {"a\\..\\x", nullptr},
        {"C:/x", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        auto got = Zip::normalisedName(c.name);
        // The result is dereferenced on the next lines, so a missing value has to end the test
        // here.
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, c.expected) << c.name;
        } else {
            EXPECT_FALSE(got.has_value()) << c.name;
        }
    }
    // The length is given explicitly because a plain C string would end at the zero byte and
    // arrive as the acceptable name "a".
    EXPECT_FALSE(Zip::normalisedName(std::string_view("a\0b", 3)).has_value());
}

TEST(ZipTest, ExtractsEntriesOverwritingAndReadsOne) {
    testsupport::TempDir dir;
    const std::string archive = dir.sub("book.zip");
    ASSERT_TRUE(testsupport::writeZip(archive, {{"mimetype", "application/epub+zip", false, true},
                                                {"META-INF/", ""},
                                                {"META-INF/container.xml", "<container/>"},
                                                {"OEBPS/Text/c 1.xhtml", std::string(200000, 'x')}}));
    const std::string dest = dir.sub("out");
    // The old file put here is 40 characters long and its replacement 12, so an extractor that
    // overwrites without truncating would leave a tail and fail the comparison below.
    ASSERT_TRUE(Files::createDirectories(dest + "/META-INF"));
    { std::ofstream(dest + "/META-INF/container.xml") << "old text that is longer than the new one"; }

    auto zip = Zip::open(archive);
    ASSERT_TRUE(zip);
    // Entries keep the order of the archive and directories count as entries, so index 1 is
    // "META-INF/" and index 3 the large chapter.
    ASSERT_EQ(zip->entries().size(), 4u);
    EXPECT_TRUE(zip->entries()[1].isDirectory);
    EXPECT_EQ(zip->entries()[3].uncompressedSize, 200000u);
    ASSERT_TRUE(zip->extractAll(dest));
    EXPECT_EQ(slurp(dest + "/mimetype"), "application/epub+zip");
    EXPECT_EQ(slurp(dest + "/META-INF/container.xml"), "<container/>");
    EXPECT_EQ(slurp(dest + "/OEBPS/Text/c 1.xhtml").size(), 200000u);

    auto bytes = zip->read("META-INF/container.xml", 1024);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "<container/>");
    EXPECT_FALSE(zip->read("OEBPS/Text/c 1.xhtml", 1000).has_value()) << "over the read cap";
    EXPECT_FALSE(zip->read("missing", 1000).has_value());
}

// An archive with one hostile entry is refused whole: nothing is written,
// inside the destination or beside it.
TEST(ZipTest, HostileArchivesWriteNothing) {
    // The harmless entry comes first on purpose: an extractor that checked names one at a time
    // while writing would already have put ok.txt on disk before it met the bad one.
    const std::vector<ZipItem> hostile[] = {
        {{"ok.txt", "fine"}, {"../escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"/tmp/escaped-abs.txt", "bad"}},
        {{"ok.txt", "fine"}, {"sub\\..\\..\\escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"link", "../../etc/passwd", true}},
    };
    for (const auto& items : hostile) {
        testsupport::TempDir dir;
        const std::string archive = dir.sub("bad.zip");
        ASSERT_TRUE(testsupport::writeZip(archive, items));
        auto zip = Zip::open(archive);
        ASSERT_TRUE(zip);
        // The destination lies two levels down so that an escape would still land in the temporary
        // directory, where it can be looked for. From unpack/inner, "../escaped.txt" leads to
        // unpack/escaped.txt, and so does the backslash form once its backslashes are taken as
        // separators.
        const std::string dest = dir.sub("unpack/inner");
        EXPECT_FALSE(zip->extractAll(dest)) << items[1].name;
        EXPECT_FALSE(Files::exists(dest + "/ok.txt")) << items[1].name;
        EXPECT_FALSE(Files::exists(dir.sub("unpack/escaped.txt")));
        EXPECT_FALSE(Files::exists(dir.sub("escaped.txt")));
        EXPECT_FALSE(Files::exists("/tmp/escaped-abs.txt"));
        EXPECT_FALSE(Files::exists(dest + "/link"));
    }
}

// An entry in a compression method that is not read (bzip2, LZMA, XZ,
// encrypted) is never handed out as its compressed bytes: the archive is
// refused whole before anything is written, and the entry cannot be read.
TEST(ZipTest, EntriesInAMethodNotReadAreRefused) {
    const unsigned short methods[] = {12, 14, 95, 99};
    for (unsigned short method : methods) {
        SCOPED_TRACE(method);
        testsupport::TempDir dir;
        const std::string archive = dir.sub("book.zip");
        // The entry carries the method number it is given, whatever its bytes really are. It is
        // put last, so the two good entries before it would be on disk if the check came during
        // writing.
        ZipItem odd{"OEBPS/content.opf", "BZh91AY&SY compressed-looking bytes"};
        odd.labelledMethod = method;
        ASSERT_TRUE(testsupport::writeZip(archive, {{"mimetype", "application/epub+zip", false, true},
                                                    {"META-INF/container.xml", "<container/>"},
                                                    odd}));
        auto zip = Zip::open(archive);
        ASSERT_TRUE(zip);
        ASSERT_EQ(zip->entries().size(), 3u);
        // In the zip format 0 means stored and 8 means deflated, the two methods that the other
        // entries of this archive use.
        EXPECT_EQ(zip->entries()[0].method, 0u);
        EXPECT_EQ(zip->entries()[1].method, 8u);
        EXPECT_EQ(zip->entries()[2].method, method);
        EXPECT_FALSE(zip->entries()[2].readable());
        const std::string dest = dir.sub("out");
        EXPECT_FALSE(zip->extractAll(dest));
        EXPECT_FALSE(Files::exists(dest + "/OEBPS/content.opf"));
        EXPECT_FALSE(Files::exists(dest + "/mimetype")) << "refused before anything is written";
        EXPECT_FALSE(zip->read("OEBPS/content.opf", 1024).has_value());
        // One unreadable entry does not spoil the others: read() judges just the entry it is asked
        // for, while extractAll() judges the whole archive.
        auto good = zip->read("META-INF/container.xml", 1024);
        ASSERT_TRUE(good);
        EXPECT_EQ(std::string(good->begin(), good->end()), "<container/>");
    }
}

TEST(ZipTest, CapsOnEntriesAndBytes) {
    testsupport::TempDir dir;
    const std::string archive = dir.sub("big.zip");
    // Compresses to almost nothing, like a zip bomb in small.
    ASSERT_TRUE(testsupport::writeZip(archive, {{"a", std::string(3000, 'a')}, {"b", std::string(3000, 'b')}}));
    auto zip = Zip::open(archive);
    ASSERT_TRUE(zip);
    base::ZipLimits bytes;
    // The entries declare 3000 bytes each. The first alone fits in 4000 but the sum of 6000 does
    // not, so neither file may appear.
    bytes.maxTotalBytes = 4000;
    EXPECT_FALSE(zip->extractAll(dir.sub("bytes"), bytes));
    EXPECT_FALSE(Files::exists(dir.sub("bytes/b")));
    EXPECT_FALSE(Files::exists(dir.sub("bytes/a"))) << "the sizes the entries declare are refused before writing";
    // An unpacking called off from another thread stops as a failure.
    std::atomic<bool> cancelled{true};
    // The flag is already set before the call, so extraction has to notice it before writing the
    // first entry. The limits hold a pointer to the flag, which must therefore outlive the call.
    base::ZipLimits cancel;
    cancel.cancel = &cancelled;
    EXPECT_FALSE(zip->extractAll(dir.sub("cancelled"), cancel));
    EXPECT_FALSE(Files::exists(dir.sub("cancelled/a")));
    base::ZipLimits count;
    // The archive has two entries, one more than allowed.
    count.maxEntries = 1;
    EXPECT_FALSE(zip->extractAll(dir.sub("count"), count));
    EXPECT_FALSE(Files::exists(dir.sub("count/a")));
    // The same archive unpacks with the default limits. This shows that the failures above came
    // from the limits, and that the opened archive stays usable after a refused extraction.
    EXPECT_TRUE(zip->extractAll(dir.sub("fine")));
}

TEST(ZipTest, NotAnArchive) {
    testsupport::TempDir dir;
    EXPECT_FALSE(Zip::open(dir.sub("missing.zip")));
    // A directory is not an archive either, even though the path exists.
    EXPECT_FALSE(Zip::open(dir.path()));
    { std::ofstream(dir.sub("text.zip")) << "PK not really a zip archive at all"; }
    EXPECT_FALSE(Zip::open(dir.sub("text.zip")));
    // Cut in the middle of its data: opens (the directory is at the end, so
    // it is gone too) or fails to extract, never a crash.
    ASSERT_TRUE(testsupport::writeZip(dir.sub("whole.zip"), {{"a", std::string(50000, 'z')}}));
    // Half the file is kept, which loses the end of the archive. Both outcomes below are accepted,
    // but a successful extraction is not.
    std::string bytes = slurp(dir.sub("whole.zip"));
    { std::ofstream(dir.sub("cut.zip"), std::ios::binary) << bytes.substr(0, bytes.size() / 2); }
    auto cut = Zip::open(dir.sub("cut.zip"));
    if (cut) {
        EXPECT_FALSE(cut->extractAll(dir.sub("cutout")));
    }
}
