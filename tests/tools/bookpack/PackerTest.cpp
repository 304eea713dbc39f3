/*
 * Runs the packer on small source folders written to disk and checks what it leaves in the output
 * folder: pages gathered into book.dat, other files copied beside it, and a manifest that lets a
 * later pack clear what an earlier one wrote. The fixture writes fresh sources before each test,
 * and its pack() keeps the error and warnings for the assertions. Tests change the folders between
 * calls to pack(), so the order of steps within a test matters. The last tests need no fixture:
 * they check names, listing a file that is not there, and the sample publication.
 */
#include "tools/bookpack/Packer.h"

#include "platform/xml/Document.h"
#include "tools/bookpack/PagePack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using bookpack::Packer;
using bookpack::PagePack;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// proves that the file is there.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parent folders come first because ofstream does not create them. The stream is a temporary, so
// the file is flushed and closed before the next statement runs.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// An unreadable index gives an empty list, so the comparison in the test fails instead of the test
// crashing.
std::vector<std::string> ids(const fs::path& pack) {
    std::vector<std::string> out;
    auto index = PagePack::readIndex(readAll(pack));
    if (index)
        for (const auto& e : index->entries) out.push_back(e.id);
    return out;
}

// The smallest page the tests need; with a one-letter id it is 23 bytes long.
std::string page(const std::string& id) { return "<Page><ID>" + id + "</ID></Page>"; }

class Packing : public testing::Test {
public:
    void SetUp() override {
        const char* home = std::getenv("BOOKLOOM_HOME");
        // The folder name is fixed, so two tests of this fixture must not run at once under the
        // same home.
        root_ = fs::path(home ? home : fs::temp_directory_path().string()) / "bookpack";
        // Clears what a run that ended before TearDown may have left.
        fs::remove_all(root_);
        src_ = root_ / "src";
        out_ = root_ / "out";
        // The list holds one of each case: b before a, b twice, an id without a page file and an
        // id that climbs out of the pages folder. Page c is left out, so it can only be found by
        // reading the folder.
        writeFile(src_ / "book.xml",
                  "<Book><Pages><Page><ID>b</ID></Page><Page><ID>missing</ID></Page>"
                  "<Page><ID>a</ID></Page><Page><ID>b</ID></Page><Page><ID>../outside</ID></Page>"
                  "</Pages></Book>");
        writeFile(src_ / "pages" / "a.xml", page("a"));
        writeFile(src_ / "pages" / "b.xml", page("b"));
        writeFile(src_ / "pages" / "c.xml", page("c"));
        // The hidden file must be passed over silently, while notes.txt below must be passed over
        // with a warning.
        writeFile(src_ / "pages" / ".hidden.xml", page("hidden"));
        writeFile(src_ / "pages" / "notes.txt", "not a page");
        // Makes the id ../outside lead to a real file, so a packer that built paths from ids would
        // be caught by an extra entry.
        writeFile(src_ / "outside.xml", page("outside"));
        writeFile(src_ / "cover.png", "PNG bytes");
        writeFile(src_ / "media" / "sub" / "clip.mp4", "film bytes");
        // Has the same name as the pack itself, so copying it as media would overwrite the result.
        writeFile(src_ / "book.dat", "stale pack in the sources");
    }
    void TearDown() override { fs::remove_all(root_); }

    bool pack(std::string* errorOut = nullptr) {
        // Cleared on every call, so after a second pack the messages are from that run alone.
        error_.clear();
        warnings_.clear();
        bool ok = Packer::pack(src_.string(), out_.string(), error_, warnings_);
        if (errorOut) *errorOut = error_;
        return ok;
    }

    // Public because the case tables change these paths through a Packing reference, and a test
    // class derived from Packing cannot reach protected members that way.
    fs::path root_, src_, out_;

protected:
    std::string error_;
    std::vector<std::string> warnings_;
};

TEST_F(Packing, OrderCopiesAndWarnings) {
    ASSERT_TRUE(pack()) << error_;
    // book.xml's order first (each id once, only pages that exist), then the
    // rest by id; ids from book.xml never name a file.
    EXPECT_EQ(ids(out_ / "book.dat"), (std::vector<std::string>{"b", "a", "c"}));
    auto index = PagePack::readIndex(readAll(out_ / "book.dat"));
    ASSERT_TRUE(index);
    EXPECT_EQ(PagePack::pageText(readAll(out_ / "book.dat"), *index, index->entries[0]), page("b"));

    EXPECT_EQ(readAll(out_ / "book.xml"), readAll(src_ / "book.xml"));
    EXPECT_EQ(readAll(out_ / "cover.png"), "PNG bytes");
    EXPECT_EQ(readAll(out_ / "media" / "sub" / "clip.mp4"), "film bytes");
    EXPECT_EQ(readAll(out_ / "outside.xml"), page("outside"));   // copied as media, not packed
    EXPECT_FALSE(fs::exists(out_ / "pages"));
    EXPECT_NE(readAll(out_ / "book.dat"), "stale pack in the sources");

    // Joined into one string so that a search does not depend on the order or number of warnings,
    // and a failure prints them all.
    std::string all;
    for (const auto& w : warnings_) all += w + "\n";
    EXPECT_NE(all.find("\"missing\""), std::string::npos) << all;
    EXPECT_NE(all.find("notes.txt"), std::string::npos) << all;
    EXPECT_EQ(all.find("hidden"), std::string::npos) << all;

    std::ostringstream listing;
    ASSERT_TRUE(Packer::list((out_ / "book.dat").string(), listing, error_));
    const auto a = page("a").size(), b = page("b").size(), c = page("c").size();
    // Each line is id, start and end, separated by tabs, with each page starting where the one
    // before ends. At 23 bytes a page that gives b 0 23, a 23 46 and c 46 69.
    EXPECT_EQ(listing.str(), "b\t0\t" + std::to_string(b) + "\n" + "a\t" + std::to_string(b) + "\t" +
                                 std::to_string(a + b) + "\n" + "c\t" + std::to_string(a + b) + "\t" +
                                 std::to_string(a + b + c) + "\n");
}

TEST_F(Packing, AnEarlierPackIsReplacedAndAnythingElseIsLeftAlone) {
    // These are written before the first pack so that it copies them; removing them from the
    // sources later makes them leftovers the second pack has to clear.
    writeFile(src_ / "stale.png", "in an earlier pack only");
    writeFile(src_ / "old" / "deep" / "gone.png", "so was this folder");
    ASSERT_TRUE(pack()) << error_;
    EXPECT_TRUE(fs::exists(out_ / "stale.png"));
    // Files someone put in the pack folder afterwards are theirs.
    writeFile(out_ / "mine.txt", "someone's file");
    // This sits in a folder the packer itself made, so the packer has to clear file by file:
    // removing media whole would take this picture too.
    writeFile(out_ / "media" / "mine.png", "someone's picture");
    fs::remove(src_ / "stale.png");
    fs::remove_all(src_ / "old");
    fs::remove(src_ / "pages" / "c.xml");
    ASSERT_TRUE(pack()) << error_;
    EXPECT_FALSE(fs::exists(out_ / "stale.png"));
    // Clearing covers the folders left empty as well, here old and old/deep.
    EXPECT_FALSE(fs::exists(out_ / "old"));
    EXPECT_EQ(ids(out_ / "book.dat"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(readAll(out_ / "mine.txt"), "someone's file");
    EXPECT_EQ(readAll(out_ / "media" / "mine.png"), "someone's picture");
    EXPECT_EQ(readAll(out_ / "media" / "sub" / "clip.mp4"), "film bytes");
    // One of theirs where the pack would write is not replaced.
    writeFile(src_ / "mine.txt", "the publication's own");
    // The name is now in the sources and also in the output as a foreign file. The pack must fail
    // and name it, and once the source file is gone the next pack must work again.
    std::string error;
    EXPECT_FALSE(pack(&error));
    EXPECT_NE(error.find("mine.txt"), std::string::npos) << error;
    EXPECT_EQ(readAll(out_ / "mine.txt"), "someone's file");
    fs::remove(src_ / "mine.txt");
    ASSERT_TRUE(pack()) << error_;

    // Now the output folder holds a foreign file and no manifest, so the packer must refuse before
    // writing a book.dat.
    fs::remove_all(out_);
    writeFile(out_ / "precious.txt", "someone's file");
    EXPECT_FALSE(pack());
    EXPECT_EQ(readAll(out_ / "precious.txt"), "someone's file");
    EXPECT_FALSE(fs::exists(out_ / "book.dat"));
}

// A folder that merely holds a book.dat is not a pack of ours: nothing in it
// is removed, and a manifest is only followed to files inside the folder.
TEST_F(Packing, FoldersThatAreNotPacksOfOursAreNeverCleared) {
    // A sibling of out_, so ../outside/keep.txt in a manifest would reach it.
    const fs::path outside = root_ / "outside";
    writeFile(outside / "keep.txt", "outside the output folder");
    struct Case {
        const char* what;
        std::function<void(Packing&)> make;
        bool packs;
    };
    // The first line that marks a manifest as the packer's own. The case of something else's
    // manifest leaves it out and must be refused.
    const std::string header = "bookpack manifest 1\n";
    const Case cases[] = {
        {"a book.dat among someone's files, no manifest",
         [](Packing& t) {
             writeFile(t.out_ / "book.dat", "their own data");
             writeFile(t.out_ / "thesis.tex", "years of work");
         },
         false},
        {"a manifest of something else",
         [](Packing& t) {
             writeFile(t.out_ / ".bookpack-manifest", "file thesis.tex\n");
             writeFile(t.out_ / "thesis.tex", "years of work");
         },
         false},
        {"a manifest naming paths outside",
         [header](Packing& t) {
             // The header is right, so the folder is accepted and the pack succeeds; the entries
             // that lead out by a parent path or an absolute path must be skipped, not followed.
             writeFile(t.out_ / ".bookpack-manifest",
                       header + "file ../outside/keep.txt\nfile /etc/hostname\nfolder ..\nfile ./thesis.tex\n");
             writeFile(t.out_ / "thesis.tex", "years of work");
         },
         true},
        {"a manifest naming a file through a link",
         [header](Packing& t) {
             // These paths look as if they stay inside, but away and link.txt are symbolic links,
             // so deleting away/keep.txt would delete the file outside.
             writeFile(t.out_ / ".bookpack-manifest", header + "folder away\nfile away/keep.txt\nfile link.txt\n");
             fs::create_directory_symlink(t.root_ / "outside", t.out_ / "away");
             fs::create_symlink(t.root_ / "outside" / "keep.txt", t.out_ / "link.txt");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes a symbolic link and not its target, so keep.txt lasts through all the
        // cases.
        fs::remove_all(out_);
        c.make(*this);
        std::string error;
        EXPECT_EQ(pack(&error), c.packs) << error;
        if (!c.packs) {
            EXPECT_NE(error.find("not touching it"), std::string::npos) << error;
            EXPECT_EQ(readAll(out_ / "thesis.tex"), "years of work");
        }
        if (fs::exists(out_ / "thesis.tex")) {
            EXPECT_EQ(readAll(out_ / "thesis.tex"), "years of work");
        }
        EXPECT_EQ(readAll(outside / "keep.txt"), "outside the output folder");
    }
    EXPECT_TRUE(fs::exists(out_ / "book.dat"));
}

// A pack cut short after its manifest is cleared by the next one.
TEST_F(Packing, APackCutShortIsClearedNextTime) {
    ASSERT_TRUE(pack()) << error_;
    // Only the manifest now vouches for the folder, and it lists a clip that is already gone. The
    // next pack must accept both and write the missing files again.
    fs::remove(out_ / "book.dat");
    fs::remove(out_ / "media" / "sub" / "clip.mp4");
    ASSERT_TRUE(pack()) << error_;
    EXPECT_EQ(readAll(out_ / "media" / "sub" / "clip.mp4"), "film bytes");
    EXPECT_EQ(ids(out_ / "book.dat"), (std::vector<std::string>{"b", "a", "c"}));
}

// The pack and its manifest are made for every reader of the book: they get
// the mode any new file gets under the umask, as the copied files and
// folders do, also where they replace a pack an earlier build wrote for its
// owner alone.
TEST_F(Packing, ThePackAndItsManifestTakeTheModeTheUmaskGives) {
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Keeps the permission bits and drops the file type that st_mode also carries.
        return st.st_mode & 0777;
    };
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is put back before any assertion.
        // ASSERT_TRUE returns from the test on failure, which is why both results are stored first
        // and checked afterwards.
        const mode_t old = ::umask(mask);
        fs::remove_all(out_);
        const bool packed = pack();
        // Stands in for the owner-only pack, so the second pack has to widen the mode and not keep
        // what it finds.
        for (const char* name : {"book.dat", ".bookpack-manifest"}) ::chmod((out_ / name).c_str(), 0600);
        const bool repacked = pack();
        ::umask(old);
        ASSERT_TRUE(packed && repacked) << error_;
        // Mask 022 gives 0644 for the files and 0755 for the folder, 077 gives 0600 and 0700, and
        // 002 gives 0664 and 0775.
        EXPECT_EQ(modeOf(out_ / "book.dat"), 0666 & ~mask);
        EXPECT_EQ(modeOf(out_ / ".bookpack-manifest"), 0666 & ~mask);
        EXPECT_EQ(modeOf(out_ / "media"), 0777 & ~mask);
    }
}

TEST_F(Packing, Refusals) {
    struct Case {
        const char* what;
        std::function<void(Packing&)> make;
    };
    // Each case spoils one thing in sources that otherwise pack, so a refusal can only come from
    // that change.
    const Case cases[] = {
        {"no book.xml", [](Packing& t) { fs::remove(t.src_ / "book.xml"); }},
        {"broken book.xml", [](Packing& t) { writeFile(t.src_ / "book.xml", "<Book>"); }},
        {"page not XML", [](Packing& t) { writeFile(t.src_ / "pages" / "a.xml", "<Page>"); }},
        {"page not UTF-8", [](Packing& t) { writeFile(t.src_ / "pages" / "a.xml", "<Page>\xFF</Page>"); }},
        {"control character in a page name",
         [](Packing& t) { writeFile(t.src_ / "pages" / "bad\x01name.xml", page("x")); }},
        {"page name not UTF-8", [](Packing& t) { writeFile(t.src_ / "pages" / "bad\xFF.xml", page("x")); }},
        {"media name not UTF-8", [](Packing& t) { writeFile(t.src_ / "media" / "bad\xFF.png", "x"); }},
        {"symbolic link in the sources",
         [](Packing& t) { fs::create_symlink("/etc/hostname", t.src_ / "media" / "link.png"); }},
        {"symbolic link as a page",
         [](Packing& t) { fs::create_symlink(t.src_ / "outside.xml", t.src_ / "pages" / "d.xml"); }},
        {"output inside the sources", [](Packing& t) { t.out_ = t.src_ / "media" / "out"; }},
        {"output is the sources", [](Packing& t) { t.out_ = t.src_; }},
        {"output holds the sources", [](Packing& t) { t.out_ = t.root_; }},
        {"no source folder", [](Packing& t) { t.src_ = t.root_ / "nowhere"; }},
    };
    for (const auto& c : cases) {
        // The framework runs these once per test, not per case. SetUp also resets src_ and out_,
        // which some cases point elsewhere.
        TearDown();
        SetUp();
        c.make(*this);
        std::string error;
        EXPECT_FALSE(pack(&error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // When the output is the source folder, a book.dat is there from SetUp, so its presence
        // proves nothing.
        EXPECT_FALSE(fs::exists(out_ / "book.dat") && out_ != src_) << c.what;
    }
}

TEST(PackingNames, SafeNames) {
    // Dots are refused only when they are the whole name, so ..a and a..b pass. The escaped bytes
    // are one valid three-byte UTF-8 character.
    for (const char* good : {"page1", "a b", "\xE9\xA1\xB5", "x.png", "..a", "a..b"})
        EXPECT_TRUE(Packer::isSafeName(good)) << good;
    // A tab or newline in a name would break the lines that Packer::list writes. The byte 0xFF
    // never occurs in UTF-8.
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "../x", "tab\there", "nl\n", "\xFF"})
        EXPECT_FALSE(Packer::isSafeName(bad)) << bad;
}

TEST(PackingList, NotAPack) {
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(Packer::list("/nonexistent/book.dat", out, error));
    EXPECT_FALSE(error.empty());
}

// The sample publication packs without warnings, its pages are XML, and every
// file its pages and book.xml name is in the publication folder.
TEST(SamplePublication, PacksCleanlyAndNamesOnlyFilesItHas) {
    const char* home = std::getenv("BOOKLOOM_HOME");
    fs::path out = fs::path(home ? home : fs::temp_directory_path().string()) / "sample-book";
    // A failed ASSERT returns before the removal at the end, so an earlier run may have left this
    // folder.
    fs::remove_all(out);
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Packer::pack(std::string(BOOKLOOM_SOURCE_DIR) + "/samples/book", out.string(), error, warnings))
        << error;
    // The message is built only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    auto book = xml::Document::parseFile((out / "book.xml").string());
    ASSERT_TRUE(book);
    std::vector<std::string> listed;
    for (auto p = book->root().firstChild("Pages")->firstChild("Page"); p; p = p->nextSibling("Page"))
        listed.push_back(p->firstChild("ID")->text());
    auto packed = ids(out / "book.dat");
    // Must stop the test when it fails, because the next line steps listed.size() entries into
    // packed. Only that leading part is compared, since pages that book.xml does not list may
    // follow.
    ASSERT_GE(packed.size(), listed.size());
    EXPECT_EQ(std::vector<std::string>(packed.begin(), packed.begin() + listed.size()), listed);

    // Gathers names from three places, the book's snapshots, the objects on each page and each
    // page's own SnapID, and checks them together at the end.
    std::vector<std::string> files;
    auto snapshots = book->root().firstChild("Snapshots");
    ASSERT_TRUE(snapshots);
    for (auto s = snapshots->firstChild("Snapshot"); s; s = s->nextSibling("Snapshot"))
        files.push_back(s->firstChild("SnapshotId")->text());

    const std::string bytes = readAll(out / "book.dat");
    auto index = PagePack::readIndex(bytes);
    ASSERT_TRUE(index);
    for (const auto& e : index->entries) {
        auto text = PagePack::pageText(bytes, *index, e);
        ASSERT_TRUE(text) << e.id;
        auto doc = xml::Document::parse(*text);
        ASSERT_TRUE(doc) << e.id;
        ASSERT_TRUE(doc->root().firstChild("ID"));
        // The id inside the page has to match the one it is packed under.
        EXPECT_EQ(doc->root().firstChild("ID")->text(), e.id);
        std::vector<xml::Node> objects;
        if (auto bg = doc->root().firstChild("Background"))
            if (auto c = bg->firstChild("Container")) objects.push_back(*c);
        if (auto cs = doc->root().firstChild("Containers"))
            for (auto c = cs->firstChild("Container"); c; c = c->nextSibling("Container")) objects.push_back(*c);
        for (const auto& c : objects) {
            auto data = c.firstChild("Component")->firstChild("Data");
            ASSERT_TRUE(data) << e.id;
            // An object without a LocalSourceID names no file and is passed over.
            if (auto id = data->firstChild("LocalSourceID")) files.push_back(id->text());
        }
        if (auto snap = doc->root().firstChild("SnapID")) files.push_back(snap->text());
    }
    // Without this the loop below would pass having checked nothing.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        // A name with a slash is not safe, so each file must lie directly in the publication
        // folder and not in a subfolder.
        EXPECT_TRUE(Packer::isSafeName(f)) << f;
        EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
    }
    fs::remove_all(out);
}

} // namespace
