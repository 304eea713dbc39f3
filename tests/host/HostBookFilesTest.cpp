// The files of a book and of a run, across users, with the programs
// themselves: a pack made under a umask, and a run's screenshot and event
// log, take the mode that umask gives a new file while the settings stay
// the user's own; a book packed by one user opens on its first page for
// another; a pack the host cannot read (its owner's alone, missing, cut
// short), and an EPUB archive that cannot be opened, are said on standard
// error, in the event log and by an alert over the book, and the run fails.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/Image.h"
#include "platform/web/Browser.h"
#include "tests/support/ZipMaker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host_book_files_test {

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& text) { return "'" + text + "'"; }

mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 07777; // no such file: no mode a test expects
    return st.st_mode & 0777;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Packs the sample's sources into `out` with the bookpack program under the
// umask given.
testsupport::ProgramRun pack(const std::string& out, mode_t mask) {
    std::ostringstream command;
    command << "umask " << std::oct << mask << " && " << quote(BOOKPACK_EXE) << " pack " << quote(SAMPLE_SOURCE_DIR)
            << " " << quote(out) << " 2>&1";
    return testsupport::runProgram(command.str());
}

// Where a run of the host keeps its files: its home (the writable roots),
// shots and event log, in a folder of the user it runs as.
struct RunFolder {
    std::string home, shots, log;
};

// Runs the host headless on `book` with a script that waits for the first
// page and takes a shot, under the umask given. As root, `otherUser` runs it
// as the user "nobody", in a folder of that user's; otherwise as this
// process's user, for whom the test takes files away by their mode.
testsupport::ProgramRun runHost(const std::string& book, const std::string& folder, mode_t mask, bool otherUser,
                                RunFolder& files, const std::string& exe = BOOKLOOM_HOST_EXE,
                                const std::string& resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources") {
    fs::create_directories(folder);
    const bool asNobody = otherUser && ::geteuid() == 0;
    if (asNobody) ::chown(folder.c_str(), 65534, 65534);
    const std::string script = folder + ".script";
    std::ofstream(script) << "wait 4\nshot first\n";
    ::chmod(script.c_str(), 0644);
    files = {folder + "/home", folder + "/shots", folder + "/events.log"};
    std::ostringstream command;
    command << "umask " << std::oct << mask << " && "
            << (asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") << "env HOME=" << quote(folder)
            << " BOOKLOOM_HOME=" << quote(files.home) << " " << quote(exe) << " --headless --resources "
            << quote(resources) << " --book " << quote(book) << " --script "
            << quote(script) << " --shots " << quote(files.shots) << " --log " << quote(files.log) << " 2>&1";
    return testsupport::runProgram(command.str());
}

// The share of a screenshot's pixels that are not white: the sample's first
// page covers its screen with its pictures, an alert dims the whole screen,
// and a page that could not be read leaves it white but for the panel.
double drawnShare(const std::string& shot) {
    gfx::ImagePtr image = gfx::Image::fromFile(shot);
    if (!image) return 0;
    const int width = image->pixelSize().width, height = image->pixelSize().height;
    long drawn = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
            if ((image->pixelAt(x, y) & 0xFFFFFFu) != 0xFFFFFFu) ++drawn;
    return double(drawn) / (double((width + 3) / 4) * double((height + 3) / 4));
}

// The event log's lines of pages shown.
int pageLines(const std::string& log) {
    std::istringstream lines(log);
    int pages = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(' ') != std::string::npos && line.compare(line.find(' '), 6, " page ") == 0) ++pages;
    return pages;
}

} // namespace

// Under the umasks 022 and 077 the pack and its manifest, and the host's
// screenshot and event log, have the mode a new file gets (0644, 0600); the
// host's settings are 0600 under both.
TEST(HostBookFiles, TheFilesOfAPackAndARunTakeTheUmasksModeAndTheSettingsStayPrivate) {
    testsupport::TempDir dir;
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const std::string book = dir.sub("book-" + std::to_string(mask));
        const testsupport::ProgramRun packed = pack(book, mask);
        ASSERT_EQ(packed.status, 0) << packed.out;
        EXPECT_EQ(modeOf(book + "/book.dat"), 0666 & ~mask);
        EXPECT_EQ(modeOf(book + "/.bookpack-manifest"), 0666 & ~mask);

        RunFolder files;
        const testsupport::ProgramRun run = runHost(book, dir.sub("run-" + std::to_string(mask)), mask, false, files);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(modeOf(files.shots + "/first.png"), 0666 & ~mask);
        EXPECT_EQ(modeOf(files.log), 0666 & ~mask);
        EXPECT_EQ(modeOf(files.home + "/config/defaults.json"), 0600u);
    }
}

// A book packed by one user under the usual umask opens on its first page
// for another. The same pack kept to its owner (mode 0600, as packs once
// were written), missing or cut short shows no page: the host says why on
// standard error and in the event log, its shot shows the alert, and it
// ends with status 1.
TEST(HostBookFiles, ABookIsShownToAnotherUserOrTheHostSaysWhyItCannotBe) {
    testsupport::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // Run as root, the host runs as the user nobody, who must reach its
    // program and resources: a build tree nobody can enter (a checkout under
    // a private home, a umask of 077) lends them through a copy in the
    // test's own folder.
    std::string exe = BOOKLOOM_HOST_EXE;
    std::string resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
    if (::geteuid() == 0) {
        auto nobodyReaches = [&] {
            return testsupport::runProgram("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + quote(exe) +
                                           " -a -r " + quote(resources + "/book/book.xml"))
                       .status == 0;
        };
        if (!nobodyReaches()) {
            const std::string lent = dir.sub("programs");
            fs::create_directories(lent);
            std::error_code linked;
            fs::create_hard_link(exe, lent + "/bookloom-host", linked);
            if (linked) fs::copy_file(exe, lent + "/bookloom-host", fs::copy_options::overwrite_existing);
            fs::copy(resources, lent + "/resources", fs::copy_options::recursive);
            ASSERT_EQ(testsupport::runProgram("chmod -R a+rX " + quote(lent)).status, 0);
            exe = lent + "/bookloom-host";
            resources = lent + "/resources";
            ASSERT_TRUE(nobodyReaches()) << "the user nobody reaches no copy of the host's program and resources";
        }
    }
    const std::string book = dir.sub("book");
    const testsupport::ProgramRun packed = pack(book, 022);
    ASSERT_EQ(packed.status, 0) << packed.out;
    const std::string packFile = book + "/book.dat";
    const std::string whole = readAll(packFile);
    ASSERT_GT(whole.size(), 1000u);
    const std::string denied = std::string("book.dat cannot be read: ") + std::strerror(EACCES);

    struct Case {
        const char* what;
        std::function<void()> change; // done to the pack before the run
        std::string why;              // the start of why it cannot be read; "" for a pack that reads
    };
    const Case cases[] = {
        {"packed by another user", [] {}, ""},
        {"kept to its owner", [&] { ::chmod(packFile.c_str(), ::geteuid() == 0 ? 0600 : 0); }, denied},
        {"missing", [&] { fs::remove(packFile); }, "book.dat is missing"},
        // Its last pages lost, as by a copy cut short.
        {"cut short",
         [&] { std::ofstream(packFile, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 100); },
         "book.dat is cut short: page \""},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case reads the pack as bookpack made it; the others
        // start from its bytes, readable by everyone.
        if (runs > 0) {
            std::ofstream(packFile, std::ios::binary | std::ios::trunc) << whole;
            ::chmod(packFile.c_str(), 0644);
        }
        c.change();
        RunFolder files;
        const testsupport::ProgramRun run = runHost(book, dir.sub("run" + std::to_string(runs++)), 022, true, files, exe, resources);
        const std::string log = readAll(files.log);
        const double drawn = drawnShare(files.shots + "/first.png");
        if (c.why.empty()) {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_NE(log.find(" page page1 section=0 index=0"), std::string::npos) << log;
            EXPECT_EQ(pageLines(log), 1) << log;
            EXPECT_EQ(log.find("cannot be shown"), std::string::npos) << log;
            EXPECT_GT(drawn, 0.9) << "the first page fills the screen";
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("bookloom-host: the book in " + book + " cannot be shown: " + c.why), std::string::npos)
            << run.out;
        EXPECT_NE(log.find(" book cannot be shown: " + c.why), std::string::npos) << log;
        EXPECT_EQ(pageLines(log), 0) << log;
        EXPECT_GT(drawn, 0.9) << "the alert dims the whole screen";
    }
}

// An EPUB book whose archive is not a zip archive, or a zip without its
// container, shows its screen's alert once the archive was read; the host
// says why on standard error and in the event log, as for a pack that
// cannot be read, and ends with status 1.
TEST(HostBookFiles, AnEpubBookWhoseArchiveCannotBeOpenedFailsTheRunAndSaysWhy) {
    // The EPUB screen starts the browser as it opens, and the script's
    // settle takes its steps in real time while the browser runs.
    if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    testsupport::TempDir dir;
    const std::string why = "book.epub is not an EPUB that can be shown (not a zip archive, or without a chapter to show)";
    struct Case {
        const char* what;
        std::function<bool(const std::string& file)> make;
    };
    const Case cases[] = {
        {"not a zip archive", [](const std::string& file) { return bool(std::ofstream(file) << "no zip"); }},
        {"a zip without its container",
         [](const std::string& file) {
             return testsupport::writeZip(file, {{"mimetype", "application/epub+zip", false, true}});
         }},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book = dir.sub("book" + std::to_string(runs));
        fs::create_directories(book);
        std::ofstream(book + "/book.xml") << "<Book><BookInfo><BookType>EPUB</BookType>"
                                             "<BookNavType>threed_navigation_view</BookNavType></BookInfo>"
                                             "<Pages/><Sections/></Book>\n";
        ASSERT_TRUE(c.make(book + "/book.epub"));
        const std::string folder = dir.sub("run" + std::to_string(runs++));
        fs::create_directories(folder);
        std::ofstream(folder + ".script") << "settle\nshot first\n";
        const std::string log = folder + "/events.log";
        const testsupport::ProgramRun run = testsupport::runProgram(
            "BOOKLOOM_HOME=" + quote(folder + "/home") + " " + quote(BOOKLOOM_HOST_EXE) + " --headless --resources " +
            quote(std::string(BOOKLOOM_BINARY_DIR) + "/resources") + " --book " + quote(book) + " --script " +
            quote(folder + ".script") + " --shots " + quote(folder + "/shots") + " --log " + quote(log) + " 2>&1");
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("bookloom-host: the book in " + book + " cannot be shown: " + why), std::string::npos)
            << run.out;
        EXPECT_NE(readAll(log).find(" book cannot be shown: " + why), std::string::npos) << readAll(log);
        EXPECT_GT(drawnShare(folder + "/shots/first.png"), 0.9) << "the alert dims the whole screen";
    }
}

} // namespace host_book_files_test
