#include "platform/base/Files.h"
#include "platform/base/PathForms.h"
#include "platform/base/OwnerMarker.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"
#include "tests/readers/EpubFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <fstream>
#include <limits>
#include <memory>

using base::Files;
using testsupport::ZipItem;

namespace {

// Three chapters; the NCX is listed after the chapters, one itemref is
// repeated, one names no manifest item, one file name needs percent-decoding
// and one navigation entry carries a fragment.
std::vector<ZipItem> sampleBook() {
    const std::string manifest =
        "<item id=\"c1\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/Chapter%202.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c3\" href=\"Text/three.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    const std::string spine = "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c2\"/>"
                              "<itemref idref=\"c3\"/><itemref idref=\"nowhere\"/>";
    return {
        {"META-INF/container.xml", epubtest::containerXml()},
        {"OEBPS/content.opf", epubtest::packageXml(manifest, spine)},
        {"OEBPS/toc.ncx", epubtest::ncxXml({{"Text/one.xhtml", "First light"},
                                            {"Text/Chapter%202.xhtml", "Second wind"},
                                            {"Text/three.xhtml#part", "Third"}})},
        {"OEBPS/Text/one.xhtml", epubtest::chapterXhtml("One", "<p>The lantern glows.</p>")},
        {"OEBPS/Text/Chapter 2.xhtml", epubtest::chapterXhtml("Two", "<p>A second page &amp; more.</p>")},
        {"OEBPS/Text/three.xhtml", epubtest::chapterXhtml("Three", "<p>End.</p>")},
        {"OEBPS/Styles/book.css", "p { margin: 0 }"},
    };
}

class EPubTest : public testing::Test {
protected:
    std::string write(const std::vector<ZipItem>& items, const std::string& name = "book.epub") {
        const std::string path = dir.sub(name);
        EXPECT_TRUE(epubtest::writeEpub(path, items));
        return path;
    }
    // Opens a book that must fail to unpack: its spine stays empty, the
    // unzip alert shows (and is answered), and `entry` is not left unpacked.
    void expectUnzipAlert(const std::vector<ZipItem>& items, const std::string& entry) {
        const std::size_t before = ui::Alert::visibleAlerts().size();
        EPub book(write(items));
        EXPECT_TRUE(book.spineArray().empty());
        auto alerts = ui::Alert::visibleAlerts();
        ASSERT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.back()->message(), "Error while unzipping the epub");
        alerts.back()->answer(0);
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(Files::exists(book.unpackFolder() + "/" + entry));
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(EPubTest, SpineTitlesAndTexts) {
    EPub book(write(sampleBook()));
    const auto& spine = book.spineArray();
    ASSERT_EQ(spine.size(), 5u);
    const std::string folder = book.unpackFolder();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(spine[static_cast<std::size_t>(i)]->chapterIndex(), i);

    EXPECT_EQ(spine[0]->spinePath(), folder + "/OEBPS/Text/one.xhtml");
    EXPECT_EQ(spine[0]->title(), "First light") << "the navigation document is listed after the chapters";
    EXPECT_EQ(spine[0]->text(), "The lantern glows.");

    // The manifest reference is percent-decoded; the title lookup keeps the
    // reference as written.
    EXPECT_EQ(spine[1]->spinePath(), folder + "/OEBPS/Text/Chapter 2.xhtml");
    EXPECT_EQ(spine[1]->title(), "Second wind");
    ASSERT_TRUE(spine[1]->text());
    EXPECT_NE(spine[1]->text()->find("A second page & more."), std::string::npos);

    // The same item twice: two chapters alike but for their index.
    EXPECT_EQ(spine[2]->spinePath(), spine[1]->spinePath());
    EXPECT_EQ(spine[2]->title(), spine[1]->title());

    EXPECT_EQ(spine[3]->title(), "Third") << "a navigation entry with a fragment titles its file";
    EXPECT_TRUE(spine[3]->text().has_value());

    EXPECT_TRUE(spine[4]->spinePath().empty()) << "an idref missing from the manifest";
    EXPECT_FALSE(spine[4]->text().has_value());
    EXPECT_TRUE(ui::Alert::visibleAlerts().empty());
}

TEST_F(EPubTest, EachOpeningTakesTheNextFolderAndTheLastOwnerSweepsThem) {
    const std::string path = write(sampleBook());
    auto& defaults = base::UserDefaults::standard();
    const std::string docs = EPub::applicationDocumentsDirectory();
    // Entries that are not unpack folders survive; the user's own
    // Documents folder is never the one swept.
    ASSERT_TRUE(Files::createDirectories(docs));
    { std::ofstream(docs + "/UnzippedEpu") << "eleven letters"; }
    { std::ofstream(docs + "/UnzippedEpub-note") << "prefix"; }
    {
        EPub first(path);
        EXPECT_EQ(first.curBookIndex(), 0);
        EXPECT_EQ(defaults.get("curBookIndex").asString(), "0");
        EXPECT_TRUE(Files::isDirectory(docs + "/UnzippedEpub0"));
        EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub-note")) << "no live opening holds it";
        {
            EPub second(path);
            EXPECT_EQ(second.curBookIndex(), 1);
            EXPECT_EQ(defaults.get("curBookIndex").asInt(), 1);
            EXPECT_TRUE(defaults.get("curBookIndex").isNumber());
            EXPECT_TRUE(Files::isDirectory(docs + "/UnzippedEpub1"));
            EXPECT_EQ(second.spineArray().size(), 5u);
        }
        EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub1"));
        // The copy of a book still open stays under its pages.
        EXPECT_TRUE(Files::isDirectory(docs + "/UnzippedEpub0"));
        EXPECT_TRUE(Files::exists(first.spineArray()[0]->spinePath()));
        // An earlier opening whose process ended left its copy: swept when
        // a model goes.
        ASSERT_TRUE(Files::createDirectories(docs + "/UnzippedEpub7/OEBPS"));
        { std::ofstream(docs + "/UnzippedEpub7.owner") << "4242\n"; }
        {
            EPub missing(path + ".missing");
            ASSERT_TRUE(missing.openFailureAlert());
            missing.openFailureAlert()->answer(0);
        }
        EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub7"));
        EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub7.owner"));
    }
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub0"));
    for (const std::string& name : Files::list(docs)) EXPECT_NE(name.rfind("UnzippedEpub", 0), 0u) << name;
    EXPECT_TRUE(Files::exists(docs + "/UnzippedEpu"));
    EXPECT_EQ(docs.rfind(std::getenv("BOOKLOOM_HOME"), 0), 0u) << "the application's own folder";
}

// Opening sweeps the copies of openings whose process has ended, keeps
// those a live process holds, and removes links without following them.
TEST_F(EPubTest, OpeningSweepsCopiesNoLiveProcessOwns) {
    const std::string docs = EPub::applicationDocumentsDirectory();
    ASSERT_TRUE(Files::createDirectories(docs + "/UnzippedEpub40/OEBPS"));
    { std::ofstream(docs + "/UnzippedEpub40/OEBPS/c.xhtml") << "left by a killed host"; }
    { std::ofstream(docs + "/UnzippedEpub40.owner") << "999999\n"; }
    ASSERT_TRUE(Files::createDirectories(docs + "/UnzippedEpub41"));
    auto live = base::OwnerMarker::claim(docs + "/UnzippedEpub41.owner");  // another host's open book
    ASSERT_TRUE(live);
    const std::string outside = dir.sub("outside");
    ASSERT_TRUE(Files::createDirectories(outside));
    { std::ofstream(outside + "/keep.txt") << "the user's"; }
    ASSERT_EQ(::symlink(outside.c_str(), (docs + "/UnzippedEpub42").c_str()), 0);

    // The counter stands at 40: the next number, 41, is held, so the
    // opening takes 42.
    base::UserDefaults::standard().set("curBookIndex", base::Value(40));
    EPub book(write(sampleBook()));
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub40"));
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub40.owner"));
    EXPECT_TRUE(Files::isDirectory(docs + "/UnzippedEpub41"));
    EXPECT_TRUE(Files::exists(outside + "/keep.txt")) << "a link is never followed";
    EXPECT_EQ(book.curBookIndex(), 42);
    EXPECT_FALSE(base::isSymbolicLink(book.unpackFolder()));
    EXPECT_EQ(book.spineArray().size(), 5u);
    EXPECT_TRUE(base::OwnerMarker::isHeld(book.unpackFolder() + ".owner"));
    live.reset();
}

// A host claims a marker nobody holds at the moment the sweep has found it
// unheld: the sweep removes nothing of it, so the copy that host unpacks
// stays marked and the next host's sweep leaves it whole.
TEST_F(EPubTest, ASweepNeverRemovesAMarkerAHostClaimedWhileItLooked) {
    const std::string docs = EPub::applicationDocumentsDirectory();
    ASSERT_TRUE(Files::createDirectories(docs + "/UnzippedEpub1/OEBPS"));
    { std::ofstream(docs + "/UnzippedEpub1.owner") << "999999\n"; }   // a killed host's copy
    { std::ofstream(docs + "/UnzippedEpub3.owner") << "999998\n"; }   // its copy already swept
    const std::string contested = docs + "/UnzippedEpub3.owner";
    std::unique_ptr<base::OwnerMarker> otherHost;
    base::OwnerMarker::setAfterUnheldLookHookForTests([&](const std::string& path) {
        if (path == contested && !otherHost) otherHost = base::OwnerMarker::claim(path);
    });
    EPub::sweepUnownedCopies();
    base::OwnerMarker::setAfterUnheldLookHookForTests(nullptr);
    ASSERT_TRUE(otherHost) << "the other host took the marker over";
    EXPECT_TRUE(base::OwnerMarker::isHeld(contested)) << "its marker is still at its place";
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub1"));
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub1.owner"));

    // The other host unpacks its book; the next host's start-up sweep keeps it.
    ASSERT_TRUE(Files::createDirectories(docs + "/UnzippedEpub3/OEBPS/Text"));
    for (const char* file : {"/OEBPS/content.opf", "/OEBPS/Text/one.xhtml", "/OEBPS/book.css"})
        std::ofstream(docs + "/UnzippedEpub3" + file) << "live";
    EPub::sweepUnownedCopies();
    for (const char* file : {"/OEBPS/content.opf", "/OEBPS/Text/one.xhtml", "/OEBPS/book.css"})
        EXPECT_TRUE(Files::exists(docs + "/UnzippedEpub3" + file)) << file;
    otherHost.reset();
    EPub::sweepUnownedCopies();
    EXPECT_FALSE(Files::exists(docs + "/UnzippedEpub3")) << "swept once its host has gone";
}

// A claim of a copy's marker killed mid-way leaves its temporary beside the
// marker: the sweep removes it once it is old and no live claimer holds it.
TEST_F(EPubTest, TheSweepRemovesTheTemporariesOfClaimsCutShort) {
    const std::string docs = EPub::applicationDocumentsDirectory();
    ASSERT_TRUE(Files::createDirectories(docs));
    struct Case {
        const char* name;
        bool old;
        bool held;
        bool swept;
    };
    const Case cases[] = {
        {".UnzippedEpub5.owner.claim-AbC123", true, false, true},
        {".UnzippedEpub12.owner.claim-x9Y8z7", true, false, true},
        {".UnzippedEpub6.owner.claim-Young1", false, false, false},   // a claim just begun
        {".UnzippedEpub7.owner.claim-Held12", true, true, false},     // a claimer still at work
        {".UnzippedEpub8.owner.claim-toolong7", true, false, false},  // not a claim's name
        {".UnzippedEpu.owner.claim-AbC123", true, false, false},      // not a copy's marker
        {".notes.owner.claim-AbC123", true, false, false},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        const std::string path = docs + "/" + c.name;
        { std::ofstream(path) << "4242\n"; }
        if (c.old) {
            const struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        if (c.held) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    EPub::sweepUnownedCopies();
    for (const Case& c : cases) EXPECT_EQ(Files::exists(docs + "/" + c.name), !c.swept) << c.name;
    for (int fd : locks) ::close(fd);
    EPub::sweepUnownedCopies();
    EXPECT_FALSE(Files::exists(docs + "/.UnzippedEpub7.owner.claim-Held12")) << "once its claimer has gone";
    for (const Case& c : cases) ::unlink((docs + "/" + c.name).c_str());
}

// Removing the copy (the host quitting) takes its marker along: nothing of
// the opening is left for the next one to sweep.
TEST_F(EPubTest, RemovingTheCopyTakesItsMarkerAlong) {
    EPub book(write(sampleBook()));
    const std::string folder = book.unpackFolder();
    ASSERT_TRUE(Files::isDirectory(folder));
    ASSERT_TRUE(base::OwnerMarker::isHeld(folder + ".owner"));
    book.removeCopy();
    EXPECT_FALSE(Files::exists(folder));
    EXPECT_FALSE(Files::exists(folder + ".owner"));
    for (const std::string& name : Files::list(EPub::applicationDocumentsDirectory()))
        EXPECT_NE(name.rfind("UnzippedEpub", 0), 0u) << name;
}

// A book whose package document is in a compression method the reader does
// not read fails to unpack with the unzip alert, instead of opening empty
// with no word.
TEST_F(EPubTest, AnEntryInAMethodNotReadFailsWithTheUnzipAlert) {
    std::vector<ZipItem> items = sampleBook();
    ASSERT_EQ(items[1].name, "OEBPS/content.opf");
    items[1].bytes = std::string("BZh91AY&SY\x4e\x1c\x2f\x8a", 14) + std::string(200, '\x5a');   // as bzip2 bytes
    items[1].labelledMethod = 12;
    expectUnzipAlert(items, "OEBPS/content.opf");
}

// The counter never runs past the largest number: it starts again at 0.
TEST_F(EPubTest, TheBookCounterWrapsToAValidFolder) {
    const std::string path = write(sampleBook());
    struct Case { base::Value stored; int taken; };
    const Case cases[] = {{base::Value(std::numeric_limits<int>::max()), 0},
                          {base::Value(std::int64_t{1} << 40), 0},
                          {base::Value(-7), 0},
                          {base::Value("41"), 42}};
    for (const Case& c : cases) {
        base::UserDefaults::standard().set("curBookIndex", c.stored);
        EPub book(path);
        EXPECT_EQ(book.curBookIndex(), c.taken) << c.stored.asInt64();
        EXPECT_EQ(book.unpackFolder(), EPub::applicationDocumentsDirectory() + "/UnzippedEpub" + std::to_string(c.taken));
        EXPECT_EQ(book.spineArray().size(), 5u);
    }
}

// An archive that would unpack to far more than a book needs is refused
// before it fills the disk, with the unzip alert.
TEST_F(EPubTest, AnArchiveUnpackingToMoreThanABookNeedsIsRefused) {
    EXPECT_EQ(EPub::unpackLimit(0), 16ull << 20);
    EXPECT_EQ(EPub::unpackLimit(2ull << 20), 40ull << 20);
    EXPECT_EQ(EPub::unpackLimit(100ull << 20), 512ull << 20);
    EXPECT_EQ(EPub::unpackLimit(~0ull), 512ull << 20);

    // 40 MB of zeros pack into a few kilobytes.
    std::vector<ZipItem> bomb = sampleBook();
    bomb.push_back({"OEBPS/Images/zeros.png", std::string(40u << 20, '\0')});
    expectUnzipAlert(bomb, "OEBPS/Images/zeros.png");
}

// Titles come from the navigation entries that name each chapter's file,
// relative to the navigation document and with or without a fragment; the
// first entry of a file wins. A package without an NCX takes them from its
// EPUB 3 navigation document's table of contents.
TEST_F(EPubTest, ChapterTitlesFromNavigationEntriesByTheirResolvedFile) {
    const std::string items =
        "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/c%202.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c3\" href=\"Text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>";
    const std::string spine = "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>";
    const std::vector<ZipItem> chapters = {{"OEBPS/Text/c1.xhtml", epubtest::chapterXhtml("1", "<p>one</p>")},
                                           {"OEBPS/Text/c 2.xhtml", epubtest::chapterXhtml("2", "<p>two</p>")},
                                           {"OEBPS/Text/c3.xhtml", epubtest::chapterXhtml("3", "<p>three</p>")}};
    const std::string nav =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
        "<nav epub:type=\"landmarks\"><ol><li><a href=\"../Text/c3.xhtml\">Start of reading</a></li></ol></nav>"
        "<nav epub:type=\"toc\" id=\"toc\"><ol><li><a href=\"../Text/c1.xhtml#top\">The <em>first</em>\n   part</a>"
        "<ol><li><a href=\"../Text/c1.xhtml#s2\">A section</a></li></ol></li>"
        "<li><a href=\"../Text/c%202.xhtml\">Second</a></li></ol></nav></body></html>";
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        std::vector<std::optional<std::string>> titles;
    };
    std::vector<Case> cases = {
        {"an NCX in a folder of its own",
         {{"OEBPS/content.opf",
           epubtest::packageXml(items + "<item id=\"ncx\" href=\"nav/toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
                                spine)},
          {"OEBPS/nav/toc.ncx", epubtest::ncxXml({{"../Text/c1.xhtml#start", "One"},
                                                  {"../Text/c1.xhtml#later", "One again"},
                                                  {"./../Text/c%202.xhtml", "Two"},
                                                  {"../../../Text/c3.xhtml", "Outside"}})}},
         {"One", "Two", std::nullopt}},
        {"an EPUB 3 navigation document only",
         {{"OEBPS/content.opf",
           epubtest::packageXml(items + "<item id=\"nav\" href=\"nav/nav.xhtml\" properties=\"nav\" "
                                        "media-type=\"application/xhtml+xml\"/>",
                                spine)},
          {"OEBPS/nav/nav.xhtml", nav}},
         {"The first part", "Second", std::nullopt}},
    };
    for (const Case& c : cases) {
        std::vector<ZipItem> all{{"META-INF/container.xml", epubtest::containerXml()}};
        all.insert(all.end(), chapters.begin(), chapters.end());
        all.insert(all.end(), c.items.begin(), c.items.end());
        EPub book(write(all, std::string("titles-") + std::to_string(&c - cases.data()) + ".epub"));
        ASSERT_EQ(book.spineArray().size(), 3u) << c.what;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(book.spineArray()[i]->title(), c.titles[i]) << c.what << " " << i;
    }
}

// Archive text that points outside the unpack folder reaches nothing there.
TEST_F(EPubTest, ReferencesLeavingTheFolderAreMissing) {
    // A file beside the documents folder that the book tries to read.
    const std::string secret = Files::deletingLastComponent(EPub::applicationDocumentsDirectory()) + "/secret.xhtml";
    { std::ofstream(secret) << epubtest::chapterXhtml("Secret", "<p>do not read</p>"); }
    const std::string manifest =
        "<item id=\"a\" href=\"../../../secret.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"%2E%2E/%2E%2E/%2E%2E/secret.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c\" href=\"/etc/hostname\" media-type=\"application/xhtml+xml\"/>";
    EPub book(write({{"META-INF/container.xml", epubtest::containerXml()},
                     {"OEBPS/content.opf", epubtest::packageXml(manifest, "<itemref idref=\"a\"/><itemref idref=\"b\"/>"
                                                                         "<itemref idref=\"c\"/>")}}));
    ASSERT_EQ(book.spineArray().size(), 3u);
    for (const auto& chapter : book.spineArray()) {
        EXPECT_FALSE(chapter->text().has_value());
        const std::string& path = chapter->spinePath();
        EXPECT_TRUE(path.empty() || path.rfind(book.unpackFolder() + "/", 0) == 0) << path;
    }
    EXPECT_TRUE(book.spineArray()[0]->spinePath().empty());
    EXPECT_TRUE(book.spineArray()[1]->spinePath().empty()) << "escapes are decoded before the check";
    // No chapter has a file: the book cannot be opened.
    EXPECT_TRUE(book.couldNotOpen());
    ASSERT_TRUE(book.openFailureAlert());
    book.openFailureAlert()->answer(0);

    EPub outsidePackage(write({{"META-INF/container.xml", epubtest::containerXml("../../content.opf")}}, "b.epub"));
    EXPECT_TRUE(outsidePackage.spineArray().empty());
    EXPECT_TRUE(outsidePackage.couldNotOpen());
    ASSERT_TRUE(outsidePackage.openFailureAlert());
    outsidePackage.openFailureAlert()->answer(0);
    base::RunLoop::main().runUntilIdle();
}

// A book that cannot be opened, whatever is wrong with it, has an empty
// spine and says so with the unzip alert.
TEST_F(EPubTest, BrokenBooksGiveAnEmptySpineAndTheAlert) {
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
    };
    const std::vector<Case> cases = {
        {"no container", {{"OEBPS/content.opf", epubtest::packageXml("", "")}}},
        {"container without full-path", {{"META-INF/container.xml", "<container><rootfiles/></container>"}}},
        {"package not well-formed", {{"META-INF/container.xml", epubtest::containerXml()},
                                     {"OEBPS/content.opf", "<package><manifest>"}}},
        {"zip-slip entry", {{"META-INF/container.xml", epubtest::containerXml()}, {"../../escape.txt", "x"}}},
        {"link entry", {{"META-INF/container.xml", epubtest::containerXml()}, {"OEBPS/l", "/etc", true}}},
    };
    auto expectAlert = [](EPub& book, const char* what) {
        EXPECT_TRUE(book.spineArray().empty()) << what;
        EXPECT_TRUE(book.couldNotOpen()) << what;
        auto alert = book.openFailureAlert();
        ASSERT_TRUE(alert) << what;
        EXPECT_TRUE(alert->isVisible()) << what;
        EXPECT_EQ(alert->title(), "Error");
        EXPECT_EQ(alert->message(), "Error while unzipping the epub");
        alert->answer(0);
        base::RunLoop::main().runUntilIdle();
    };
    for (const Case& c : cases) {
        const std::size_t before = ui::Alert::visibleAlerts().size();
        EPub book(write(c.items, std::string("broken-") + std::to_string(&c - cases.data()) + ".epub"));
        EXPECT_EQ(ui::Alert::visibleAlerts().size(), before + 1) << c.what;
        expectAlert(book, c.what);
        EXPECT_FALSE(Files::exists(Files::deletingLastComponent(EPub::applicationDocumentsDirectory()) + "/escape.txt"));
    }
    // Not an archive at all, and no file: nothing is unpacked.
    { std::ofstream(dir.sub("text.epub")) << "not a zip"; }
    EPub notZip(dir.sub("text.epub"));
    EXPECT_FALSE(Files::exists(notZip.unpackFolder()));
    expectAlert(notZip, "not a zip");
    EPub missing(dir.sub("missing.epub"));
    EXPECT_FALSE(Files::exists(missing.unpackFolder()));
    expectAlert(missing, "no file");
    EXPECT_TRUE(ui::Alert::visibleAlerts().empty());
}

// Fixed pages: the package's layout holds for every chapter unless its
// itemref says otherwise; without the package's word, an older book's
// display options say it for the book; without either, only the itemrefs
// that say so are fixed. A chapter's own viewport, though it gives a width
// and a height, makes no chapter fixed.
TEST_F(EPubTest, ThePackageAndItsItemrefsTellWhichChaptersAreFixedPages) {
    const std::string manifest =
        "<item id=\"c1\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"Text/two.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c3\" href=\"Text/three.xhtml\" media-type=\"application/xhtml+xml\"/>";
    const std::string spine = "<itemref idref=\"c1\"/>"
                              "<itemref idref=\"c2\" properties=\"page-spread-left rendition:layout-reflowable\"/>"
                              "<itemref idref=\"c3\" properties=\"rendition:layout-pre-paginated\"/>";
    auto displayOptions = [](const char* fixed) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<display_options><platform name=\"*\">"
               "<option name=\"fixed-layout\">" + std::string(fixed) + "</option></platform></display_options>";
    };
    // Options for two platforms: fixed when either says so, in either order.
    auto twoPlatforms = [](const char* first, const char* second) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<display_options><platform name=\"tablet\">"
               "<option name=\"fixed-layout\">" + std::string(first) + "</option></platform><platform name=\"phone\">"
               "<option name=\"fixed-layout\">" + std::string(second) + "</option></platform></display_options>";
    };
    const std::string prePaginated = "<meta property=\"rendition:layout\"> pre-paginated </meta>";
    const std::string reflowable = "<meta property=\"rendition:layout\">reflowable</meta>";
    struct Case { const char* name; std::string metadata; std::string options; std::vector<bool> fixed; };
    const Case cases[] = {
        {"pre-paginated", prePaginated, "", {true, false, true}},
        {"reflowable", reflowable, "", {false, false, true}},
        {"unsaid", "", "", {false, false, true}},
        {"display options fixed", "", displayOptions(" true "), {true, false, true}},
        {"display options not fixed", "", displayOptions("false"), {false, false, true}},
        {"the package over the display options", reflowable, displayOptions("true"), {false, false, true}},
        {"display options fixed for the first platform", "", twoPlatforms("true", "false"), {true, false, true}},
        {"display options fixed for the last platform", "", twoPlatforms("false", "true"), {true, false, true}},
        {"display options fixed for no platform", "", twoPlatforms("false", "false"), {false, false, true}},
    };
    const std::string sizedViewport =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One"
        "</title><meta name=\"viewport\" content=\"width=1200, height=1600\"/></head><body><p>1</p></body></html>";
    int n = 0;
    for (const Case& c : cases) {
        const std::string package =
            "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
            "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Fixed"
            "</dc:title>" + c.metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" +
            spine + "</spine></package>";
        std::vector<ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()},
                                   {"OEBPS/content.opf", package},
                                   {"OEBPS/Text/one.xhtml", sizedViewport},
                                   {"OEBPS/Text/two.xhtml", epubtest::chapterXhtml("Two", "<p>2</p>")},
                                   {"OEBPS/Text/three.xhtml", epubtest::chapterXhtml("Three", "<p>3</p>")}};
        if (!c.options.empty()) items.push_back({"META-INF/book.display-options.xml", c.options});
        EPub book(write(items, "fixed" + std::to_string(n++) + ".epub"));
        ASSERT_EQ(book.spineArray().size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(book.spineArray()[i]->fixedLayout(), c.fixed[i]) << c.name << " " << i;
    }
}

// A chapter runs its scripts only when its manifest item's properties list
// "scripted" (a word among others, blanks of any kind around it) in a
// package of the third version or later; a word that only contains it, an
// itemref that says it, or an older package's word does not; a chapter its
// book does not declare so is counted, shown and searched with its scripts
// off.
TEST_F(EPubTest, OnlyTheManifestOfAnEpub3PackageDeclaresAChaptersScripts) {
    const std::string manifest =
        "<item id=\"c1\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted\"/>"
        "<item id=\"c2\" href=\"Text/two.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\tscripted\n"
        "svg\"/>"
        "<item id=\"c3\" href=\"Text/three.xhtml\" media-type=\"application/xhtml+xml\" properties=\"unscripted "
        "scripted-not svg\"/>"
        "<item id=\"c4\" href=\"Text/four.xhtml\" media-type=\"application/xhtml+xml\"/>";
    const std::string spine = "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"
                              "<itemref idref=\"c4\" properties=\"scripted\"/><itemref idref=\"c1\"/>";
    struct Case { const char* version; std::vector<bool> scripted; };
    const Case cases[] = {{"3.0", {true, true, false, false, true}},
                          {"3.1", {true, true, false, false, true}},
                          {"2.0", {false, false, false, false, false}},
                          {"", {false, false, false, false, false}}};
    int n = 0;
    for (const Case& c : cases) {
        std::vector<ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()},
                                   {"OEBPS/content.opf", epubtest::packageXml(manifest, spine, c.version)}};
        for (const char* name : {"one", "two", "three", "four"})
            items.push_back({std::string("OEBPS/Text/") + name + ".xhtml", epubtest::chapterXhtml(name, "<p>x</p>")});
        EPub book(write(items, "scripted" + std::to_string(n++) + ".epub"));
        ASSERT_EQ(book.spineArray().size(), c.scripted.size()) << c.version;
        for (std::size_t i = 0; i < c.scripted.size(); ++i) {
            EXPECT_EQ(book.spineArray()[i]->scripted(), c.scripted[i]) << c.version << " " << i;
            EXPECT_EQ(book.spineArray()[i]->scriptsOff(), !c.scripted[i]) << c.version << " " << i;
        }
    }
}
