#include "platform/base/Files.h"
#include "platform/base/FolderListing.h"
#include "platform/base/PathForms.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base;

namespace {
std::string home() { return std::getenv("BOOKLOOM_HOME"); }
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(Files, MediaPathRefusesNamesThatLeaveTheFolder) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a.png", "/book/a.png"},
        {"img/a.png", "/book/img/a.png"},         // sub-folders stay valid
        {"..a/b..c", "/book/..a/b..c"},           // dots inside a name are fine
        {"./x.png", "/book/./x.png"},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"..", std::nullopt},
        {"../../x", std::nullopt},
        {"img/../../x", std::nullopt},
        {"img/..", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Files::mediaPath("/book", c.name), c.expected);
    }
    EXPECT_EQ(Files::mediaPath("/book/", "a.png"), "/book/a.png");
}

TEST(Files, IsSafeComponentTable) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"photo-12", true}, {"..x", true},  {"a.b", true},           {"", false},
        {".", false},       {"..", false},  {"a/b", false},          {"/", false},
        {std::string("a\0", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Files::isSafeComponent(c.name), c.safe);
    }
}

TEST(Files, PathTextHelpers) {
    EXPECT_EQ(Files::join("a/", "b"), "a//b");   // exactly "%@/%@"
    EXPECT_EQ(Files::join("", "b"), "/b");
    struct Case {
        const char* a;
        const char* b;
        const char* appended;
    };
    const Case appendCases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a//", "/b", "a/b"}, {"/", "b", "/b"},
        {"", "b", "b"},    {"a", "", "a"},     {"/x/y", "z.png", "/x/y/z.png"},
    };
    for (const Case& c : appendCases) EXPECT_EQ(Files::appendComponent(c.a, c.b), c.appended) << c.a << " + " << c.b;

    struct PathCase {
        const char* path;
        const char* last;
        const char* ext;
        const char* parent;
        const char* noExt;
    };
    const PathCase cases[] = {
        {"/a/b/c.tar.gz", "c.tar.gz", "gz", "/a/b", "/a/b/c.tar"},
        {"/a/b/", "b", "", "/a", "/a/b"},
        {"/a.d/b", "b", "", "/a.d", "/a.d/b"},
        {"file", "file", "", "", "file"},
        {"/file.mp3", "file.mp3", "mp3", "/", "/file"},
        {"/", "/", "", "/", "/"},
        {"name.", "name.", "", "", "name"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Files::lastComponent(c.path), c.last);
        EXPECT_EQ(Files::extension(c.path), c.ext);
        EXPECT_EQ(Files::deletingLastComponent(c.path), c.parent);
        EXPECT_EQ(Files::deletingExtension(c.path), c.noExt);
    }
}

TEST(Files, WritableRootsLiveUnderTheHomeAndArePrivate) {
    const std::pair<std::string, std::string> roots[] = {
        {Files::config(), "config"},   {Files::documents(), "documents"}, {Files::support(), "support"},
        {Files::album(), "album"},     {Files::print(), "print"},
    };
    for (auto& [path, name] : roots) {
        SCOPED_TRACE(name);
        EXPECT_EQ(path, home() + "/" + name);
        EXPECT_TRUE(Files::isDirectory(path));
        EXPECT_EQ(modeOf(path), 0700u);
        EXPECT_EQ(path.find("Documents"), std::string::npos);
    }
    // XDG locations apply when no home is forced.
    std::string saved = home();
    ::unsetenv("BOOKLOOM_HOME");
    ::setenv("XDG_CONFIG_HOME", (saved + "/xdg-config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (saved + "/xdg-data").c_str(), 1);
    std::string config = Files::config(), documents = Files::documents();
    ::setenv("BOOKLOOM_HOME", saved.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(config, saved + "/xdg-config/bookloom");
    EXPECT_EQ(documents, saved + "/xdg-data/bookloom/documents");

    // A relative home is taken from the working folder: every root is an
    // absolute path (file addresses are made of them).
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_TRUE(cwd);
    const std::string previous = cwd;
    std::free(cwd);
    ASSERT_EQ(::chdir(saved.c_str()), 0);
    ::setenv("BOOKLOOM_HOME", "relative/home", 1);
    config = Files::config();
    documents = Files::documents();
    ::setenv("BOOKLOOM_HOME", saved.c_str(), 1);
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(config, saved + "/relative/home/config");
    EXPECT_EQ(documents, saved + "/relative/home/documents");
    EXPECT_EQ(base::absolutePath("a/./b/../c"), previous + "/a/c");
    EXPECT_EQ(base::absolutePath("/x/y/"), "/x/y");
    EXPECT_EQ(base::absolutePath(""), "");
}

TEST(Files, ResourcesRootAndPathForResource) {
    std::string res = home() + "/res";
    ASSERT_TRUE(Files::createDirectories(res + "/bookLoomResources.bundle"));
    ASSERT_TRUE(Files::writeAtomic(res + "/bookLoomResources.bundle/flip.mp3", std::string("x")));
    ::setenv("BOOKLOOM_RESOURCES", "/from/env", 1);
    EXPECT_EQ(Files::resources(), "/from/env");
    const char* argv[] = {"host", "--album", "/tmp/album-x", "--resources", res.c_str()};
    Files::configureFromArguments(5, argv);
    ::unsetenv("BOOKLOOM_RESOURCES");
    EXPECT_EQ(Files::resources(), res);
    EXPECT_EQ(Files::pathForResource("flip", "mp3", "bookLoomResources.bundle"),
              res + "/bookLoomResources.bundle/flip.mp3");
    EXPECT_EQ(Files::pathForResource("flop", "mp3", "bookLoomResources.bundle"), std::nullopt);
    EXPECT_EQ(Files::pathForResource("../res/bookLoomResources.bundle/flip", "mp3"), std::nullopt);
    Files::setAlbumRoot({});
    Files::resetForTests();
    EXPECT_NE(Files::resources(), res);
    EXPECT_TRUE(Files::resources().ends_with("/share/bookloom/resources"));
}

TEST(Files, ReadWriteListRemove) {
    std::string dir = Files::documents() + "/UnzippedEpub1";
    ASSERT_TRUE(Files::createDirectories(dir + "/sub"));
    ASSERT_TRUE(Files::writeAtomic(dir + "/b.txt", std::string("hello")));
    ASSERT_TRUE(Files::writeAtomic(dir + "/a.bin", Bytes{0, 1, 2}));
    ASSERT_TRUE(Files::writeAtomic(dir + "/a.bin", Bytes{9}));   // replaces
    EXPECT_EQ(Files::list(dir), (std::vector<std::string>{"a.bin", "b.txt", "sub"}));
    EXPECT_EQ(Files::readBytes(dir + "/a.bin"), Bytes{9});
    EXPECT_EQ(Files::readText(dir + "/b.txt"), "hello");
    EXPECT_EQ(Files::readBytes(dir + "/b.txt", 4), std::nullopt) << "over the size limit";
    EXPECT_EQ(Files::readBytes(dir), std::nullopt) << "a folder";
    EXPECT_EQ(Files::readBytes(dir + "/none"), std::nullopt);
    EXPECT_TRUE(Files::exists(dir + "/sub"));
    EXPECT_FALSE(Files::writeAtomic(dir + "/missing-folder/x", std::string("x")));
    EXPECT_TRUE(Files::list(dir + "/b.txt").empty());

    EXPECT_TRUE(Files::remove(dir + "/b.txt"));
    EXPECT_FALSE(Files::exists(dir + "/b.txt"));
    EXPECT_FALSE(Files::remove(dir)) << "not empty";

    // removeTree stays inside the writable roots.
    std::string outside = home() + "/outside";
    ASSERT_TRUE(Files::createDirectories(outside + "/x"));
    EXPECT_FALSE(Files::removeTree(outside));
    EXPECT_FALSE(Files::removeTree(Files::documents() + "/../outside"));
    EXPECT_FALSE(Files::removeTree(Files::documents()));
    EXPECT_FALSE(Files::removeTree("/"));
    EXPECT_TRUE(Files::exists(outside + "/x"));
    // A symbolic link inside a root that points outside is not followed out.
    std::filesystem::create_directory_symlink(outside, Files::documents() + "/link");
    EXPECT_FALSE(Files::removeTree(Files::documents() + "/link/x"));
    EXPECT_TRUE(Files::exists(outside + "/x"));
    EXPECT_TRUE(Files::removeTree(dir));
    EXPECT_FALSE(Files::exists(dir));
}

// A folder that cannot be made says why in errno, whatever the cause: the
// messages built from it name the real reason.
TEST(Files, CreateDirectoriesSaysWhyAFolderCannotBeMade) {
    testsupport::TempDir dir;
    ASSERT_TRUE(Files::writeAtomic(dir.sub("file"), std::string("x")));
    std::filesystem::create_symlink("loop", dir.sub("loop"));
    ASSERT_TRUE(Files::createDirectories(dir.sub("locked")));
    ::chmod(dir.sub("locked").c_str(), 0555);
    struct Case {
        std::string path;
        int error;
    };
    std::vector<Case> cases = {
        {dir.sub("file/sub"), ENOTDIR},
        {dir.sub("file/sub/deeper"), ENOTDIR},
        {dir.sub(std::string(NAME_MAX + 1, 'n')), ENAMETOOLONG},
        {dir.sub(std::string(NAME_MAX + 1, 'n') + "/sub"), ENAMETOOLONG},
        {dir.sub("loop/sub"), ELOOP},
        {"/proc/self/bookloom/sub", ENOENT},
    };
    // (Root may write where it is not let.)
    if (::geteuid() != 0) cases.push_back({dir.sub("locked/sub/deeper"), EACCES});
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(Files::createDirectories(c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path << ": " << std::strerror(errno);
    }
    ::chmod(dir.sub("locked").c_str(), 0755);
}

TEST(Files, Utf8Validation) {
    EXPECT_TRUE(Files::isValidUtf8("plain caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"));
    EXPECT_FALSE(Files::isValidUtf8("\xC3"));
    EXPECT_FALSE(Files::isValidUtf8("\xC0\xAF"));           // overlong
    EXPECT_FALSE(Files::isValidUtf8("\xED\xA0\x80"));       // surrogate
    EXPECT_FALSE(Files::isValidUtf8("\xF4\x90\x80\x80"));   // beyond U+10FFFF
    EXPECT_FALSE(Files::isValidUtf8("\xFF"));
}

TEST(Files, Utf8ValidationInsideLongAsciiText) {
    // Every sequence at every place in a run of ASCII, across the edges of
    // the blocks long ASCII runs are read in, and cut short at the very end.
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"\xC3\xA9", true},  {"\xF0\x9F\x98\x80", true}, {"\xC0\xAF", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xFF", false},
        {"\x80", false},     {"\xC3", false},
    };
    for (const Case& c : cases) {
        for (std::size_t at = 0; at <= 24; ++at) {
            std::string text(24, 'a');
            text.insert(at, c.bytes);
            SCOPED_TRACE(testing::Message() << c.bytes << " at " << at);
            EXPECT_EQ(Files::isValidUtf8(text), c.valid);
        }
    }
    std::string truncated(31, 'a');
    truncated += "\xE4\xB8";
    EXPECT_FALSE(Files::isValidUtf8(truncated));
    EXPECT_TRUE(Files::isValidUtf8(std::string(1000, 'x')));
}

namespace {

namespace fsys = std::filesystem;

void touch(const std::string& path, std::string_view text = "x") { ASSERT_TRUE(Files::writeAtomic(path, text)); }

// Sets a file's (or link's) modification time an hour back.
void makeOld(const std::string& path) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

} // namespace

TEST(Files, MediaPathKeepsSymbolicLinksInsideTheFolder) {
    testsupport::TempDir t;
    const std::string book = t.sub("book"), outside = t.sub("outside");
    ASSERT_TRUE(Files::createDirectories(book + "/img/deep"));
    ASSERT_TRUE(Files::createDirectories(outside));
    touch(outside + "/secret.png");
    touch(book + "/real.png");
    touch(book + "/img/a.png");
    fsys::create_symlink("../outside/secret.png", book + "/link.png");
    fsys::create_symlink(outside + "/secret.png", book + "/absolute.png");
    fsys::create_directory_symlink(outside, book + "/out");
    fsys::create_directory_symlink("../..", book + "/img/up");
    fsys::create_symlink("/", book + "/root");
    fsys::create_symlink("real.png", book + "/alias.png");
    fsys::create_directory_symlink("img", book + "/pictures");
    fsys::create_directory_symlink("..", book + "/img/deep/back");
    fsys::create_symlink("loop", book + "/loop");
    fsys::create_symlink("../outside/not-yet.png", book + "/dangling.png");
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"real.png", true},
        {"img/a.png", true},
        {"alias.png", true},             // a link to a file beside it
        {"pictures/a.png", true},        // a folder link inside the folder
        {"img/deep/back/a.png", true},   // up a level, still inside
        {"not-there.png", true},         // missing files stay a path: reading them fails
        {"no-folder/x.png", true},       // so do missing folders
        {"img/no-folder/x.png", true},
        {"real.png/x.png", true},        // a file taken as a folder names nothing
        {"link.png", false},
        {"absolute.png", false},
        {"out/secret.png", false},
        {"out/not-yet.png", false},      // a missing file behind a link out
        {"img/up/outside/secret.png", false},
        {"root/etc/passwd", false},
        {"loop", false},
        {"dangling.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = Files::mediaPath(book, c.name);
        EXPECT_EQ(path.has_value(), c.allowed);
        if (path) {
            EXPECT_EQ(*path, book + "/" + c.name);
        }
    }
    // The folder itself may be reached through a link.
    fsys::create_directory_symlink(book, t.sub("book-link"));
    EXPECT_EQ(Files::mediaPath(t.sub("book-link"), "alias.png"), t.sub("book-link") + "/alias.png");
    EXPECT_EQ(Files::mediaPath(t.sub("book-link"), "link.png"), std::nullopt);
    // Relative roots resolve against the working folder.
    const auto cwd = fsys::current_path();
    fsys::current_path(t.path());
    EXPECT_EQ(Files::mediaPath("book", "alias.png"), "book/alias.png");
    EXPECT_EQ(Files::mediaPath("book", "out/secret.png"), std::nullopt);
    fsys::current_path(cwd);
}

TEST(Files, MediaPathTellsWhatItSawOfTheFile) {
    testsupport::TempDir t;
    const std::string book = t.sub("book"), outside = t.sub("outside");
    ASSERT_TRUE(Files::createDirectories(book + "/img"));
    ASSERT_TRUE(Files::createDirectories(outside));
    touch(book + "/real.png");
    touch(book + "/img/a.png");
    touch(outside + "/secret.png");
    fsys::create_symlink("real.png", book + "/alias.png");
    fsys::create_directory_symlink("img", book + "/pictures");
    fsys::create_symlink("../outside/secret.png", book + "/link.png");
    using P = Files::Presence;
    struct Case {
        const char* name;
        bool allowed;
        P presence;
    };
    const Case cases[] = {
        {"real.png", true, P::Present},
        {"img/a.png", true, P::Present},
        {"img", true, P::Present},                 // a folder is there too
        {"not-there.png", true, P::Missing},
        {"no-folder/x.png", true, P::Missing},
        {"img/no-folder/x.png", true, P::Missing},
        // Not learnt: a link on the way, a file taken as a folder, refusals.
        {"alias.png", true, P::Unknown},
        {"pictures/a.png", true, P::Unknown},
        {"real.png/x.png", true, P::Unknown},
        {"link.png", false, P::Unknown},
        {"../outside/secret.png", false, P::Unknown},
        {"", false, P::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P presence = P::Present;   // whatever it held before is replaced
        const auto path = Files::mediaPath(book, c.name, presence);
        EXPECT_EQ(path.has_value(), c.allowed);
        EXPECT_EQ(presence, c.presence);
        EXPECT_EQ(path, Files::mediaPath(book, c.name)) << "the same answer as without the presence";
    }
    // A missing file that appears is seen at the next look.
    P presence = P::Unknown;
    ASSERT_TRUE(Files::mediaPath(book, "later.png", presence));
    EXPECT_EQ(presence, P::Missing);
    touch(book + "/later.png");
    ASSERT_TRUE(Files::mediaPath(book, "later.png", presence));
    EXPECT_EQ(presence, P::Present);
}

TEST(Files, MediaPathAnswersFromAFolderListingAsItDoesByLookingUp) {
    testsupport::TempDir t;
    const std::string book = t.sub("book"), outside = t.sub("outside");
    ASSERT_TRUE(Files::createDirectories(book + "/img"));
    ASSERT_TRUE(Files::createDirectories(outside));
    touch(book + "/real.png");
    touch(book + "/Mixed.png");
    touch(book + "/img/a.png");
    touch(outside + "/secret.png");
    ASSERT_EQ(::mkfifo((book + "/pipe").c_str(), 0600), 0);
    fsys::create_symlink("real.png", book + "/alias.png");
    fsys::create_directory_symlink("img", book + "/pictures");
    fsys::create_symlink("../outside/secret.png", book + "/link.png");
    fsys::create_symlink(outside + "/secret.png", book + "/absolute.png");
    fsys::create_directory_symlink(outside, book + "/out");
    fsys::create_symlink("loop", book + "/loop");
    fsys::create_symlink("../outside/not-yet.png", book + "/dangling.png");
    fsys::create_directory_symlink(book, t.sub("book-link"));
    const std::string names[] = {
        "real.png", "img", "pipe", ".", "not-there.png", "...", std::string(300, 'x'),
        // Case as written: another case is another name here.
        "mixed.png", "MIXED.PNG", "Mixed.png", "REAL.png",
        // Links: inside are kept, out of the folder (or unresolvable) refused.
        "alias.png", "pictures", "link.png", "absolute.png", "out", "loop", "dangling.png",
        // Names that leave the folder, and names of more than one component.
        "..", "../outside/secret.png", "img/..", "img/a.png", "pictures/a.png", "out/secret.png", "",
        std::string("real.png\0x", 10),
    };
    using P = Files::Presence;
    struct Answer {
        std::optional<std::string> path;
        P presence;
        bool operator==(const Answer&) const = default;
    };
    const auto answer = [](const std::string& root, const std::string& name) {
        P presence = P::Unknown;
        auto path = Files::mediaPath(root, name, presence);
        return Answer{std::move(path), presence};
    };
    for (const std::string& root : {book, book + "/", t.sub("book-link")}) {
        std::vector<Answer> lookedUp;
        for (const auto& name : names) lookedUp.push_back(answer(root, name));
        const unsigned long reads = FolderListing::readCount();
        const FolderListing::Scope scope;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            SCOPED_TRACE(root + " " + names[i]);
            EXPECT_TRUE(answer(root, names[i]) == lookedUp[i]);
        }
        EXPECT_EQ(FolderListing::readCount(), reads + 1) << "one read of the folder for every name";
    }
    // The answers to expect, from the look-ups.
    EXPECT_EQ(answer(book, "real.png").presence, P::Present);
    EXPECT_EQ(answer(book, "mixed.png").presence, P::Missing);
    EXPECT_FALSE(answer(book, "link.png").path);
}

TEST(Files, AFolderListingIsTakenAgainWhenItsFolderMayHaveChanged) {
    testsupport::TempDir t;
    const std::string book = t.sub("book");
    ASSERT_TRUE(Files::createDirectories(book));
    touch(book + "/a.png");
    const auto present = [&](const std::string& name) {
        Files::Presence presence = Files::Presence::Unknown;
        Files::mediaPath(book, name, presence);
        return presence == Files::Presence::Present;
    };
    const auto modifiedAgo = [&](std::time_t seconds) {
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), times, 0), 0);
    };
    // Just modified: read at every scope (a change in the same tick of the
    // folder's clock would not show).
    unsigned long reads = FolderListing::readCount();
    for (int i = 0; i < 2; ++i) {
        const FolderListing::Scope scope;
        EXPECT_TRUE(present("a.png"));
        EXPECT_TRUE(present("a.png"));
    }
    EXPECT_EQ(FolderListing::readCount(), reads + 2);
    // Modified a while before it was read: kept while its time is unchanged.
    modifiedAgo(3600);
    reads = FolderListing::readCount();
    for (int i = 0; i < 3; ++i) {
        const FolderListing::Scope scope;
        EXPECT_TRUE(present("a.png"));
        EXPECT_FALSE(present("b.png"));
    }
    EXPECT_EQ(FolderListing::readCount(), reads + 1);
    {
        // A file added while a scope is alive shows in the next scope.
        const FolderListing::Scope scope;
        EXPECT_FALSE(present("b.png"));
        touch(book + "/b.png");
        EXPECT_FALSE(present("b.png"));
    }
    {
        const FolderListing::Scope scope;
        EXPECT_TRUE(present("b.png"));
    }
    // Outside a scope every name is looked up.
    reads = FolderListing::readCount();
    ASSERT_EQ(::unlink((book + "/b.png").c_str()), 0);
    EXPECT_FALSE(present("b.png"));
    EXPECT_EQ(FolderListing::readCount(), reads);
    // A folder that is gone is looked up in, not listed.
    fsys::remove_all(book);
    const FolderListing::Scope scope;
    EXPECT_FALSE(present("a.png"));
}

TEST(Files, ReadingSpecialFilesNeverWaits) {
    testsupport::TempDir t;
    const std::string fifo = t.sub("book.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer: an open that waits for one would never return.
    // The wait below only keeps a broken build from hanging the test run.
    auto read = std::async(std::launch::async, [&] {
        return std::make_pair(Files::readBytes(fifo).has_value(), Files::readText(fifo).has_value());
    });
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO waited for a writer";
        // Let both reads go on by opening and closing the writing end.
        for (int i = 0; i < 2; ++i) {
            int fd = -1;
            while (read.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
                   (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            }
            if (fd >= 0) ::close(fd);
        }
    }
    EXPECT_EQ(read.get(), std::make_pair(false, false));
    EXPECT_EQ(Files::readBytes("/dev/null"), std::nullopt) << "a device";
    // A regular file still reads, in full, with blocking reads.
    std::string big(200000, 'b');
    touch(t.sub("big"), big);
    EXPECT_EQ(Files::readText(t.sub("big")), big);
}

// Sets the process's umask for a scope and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// A file written for readers and tools has the mode any new file gets under
// the umask, also where it replaces a file of another mode (a pack written
// owner-only by an earlier build, one with execute bits); a private one is
// the user's alone whatever the umask. The temporary is made anew: a link
// at the target is replaced, and what it points to is left as it was.
TEST(Files, AtomicWritesGiveSharedFilesTheUmasksModeAndPrivateOnesTheUsersOwn) {
    testsupport::TempDir t;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const Umask scope(mask);
        const std::string shared = t.sub("book.dat");
        const std::string privateFile = t.sub("defaults.json");
        ASSERT_TRUE(Files::writeAtomic(shared, std::string("pack")));
        EXPECT_EQ(modeOf(shared), 0666 & ~mask) << "a new file";
        for (const mode_t before : {mode_t{0600}, mode_t{0755}, mode_t{0444}}) {
            ASSERT_EQ(::chmod(shared.c_str(), before), 0);
            ASSERT_TRUE(Files::writeAtomic(shared, Bytes{1, 2}));
            EXPECT_EQ(modeOf(shared), 0666 & ~mask) << "replacing a file of mode " << std::oct << before;
        }
        ASSERT_TRUE(Files::writeAtomic(privateFile, std::string("{}"), Files::Access::Private));
        EXPECT_EQ(modeOf(privateFile), 0600u) << "a new private file";
        ASSERT_EQ(::chmod(privateFile.c_str(), 0644), 0);
        ASSERT_TRUE(Files::writeAtomic(privateFile, std::string("{}"), Files::Access::Private));
        EXPECT_EQ(modeOf(privateFile), 0600u) << "replacing a readable one";
        ASSERT_TRUE(Files::remove(shared));
        ASSERT_TRUE(Files::remove(privateFile));
    }
    touch(t.sub("elsewhere"), "kept");
    ASSERT_EQ(::chmod(t.sub("elsewhere").c_str(), 0600), 0);
    std::filesystem::create_symlink(t.sub("elsewhere"), t.sub("shot.png"));
    ASSERT_TRUE(Files::writeAtomic(t.sub("shot.png"), std::string("picture")));
    EXPECT_FALSE(std::filesystem::is_symlink(t.sub("shot.png")));
    EXPECT_EQ(Files::readText(t.sub("shot.png")), "picture");
    EXPECT_EQ(Files::readText(t.sub("elsewhere")), "kept");
    EXPECT_EQ(modeOf(t.sub("elsewhere")), 0600u);
    EXPECT_EQ(Files::list(t.path()), (std::vector<std::string>{"elsewhere", "shot.png"})) << "no temporary is left";
}

// A file that cannot be read says why in errno; whyUnreadable says the
// same without reading.
TEST(Files, ReadingSaysWhyAFileCannotBeRead) {
    testsupport::TempDir t;
    touch(t.sub("big"), "0123456789");
    touch(t.sub("locked"));
    ASSERT_EQ(::chmod(t.sub("locked").c_str(), 0), 0);
    ASSERT_EQ(::mkfifo(t.sub("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
        std::size_t limit = Files::kDefaultMaxRead;
    };
    std::vector<Case> cases = {
        {t.sub("none"), ENOENT}, {t.sub("big/inside"), ENOTDIR}, {t.path(), EISDIR},
        {t.sub("pipe"), EINVAL}, {"/dev/null", EINVAL},          {t.sub("big"), EFBIG, 9},
    };
    // (Root reads what it is not let.)
    if (::geteuid() != 0) cases.push_back({t.sub("locked"), EACCES});
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(Files::readBytes(c.path, c.limit), std::nullopt) << c.path;
        EXPECT_EQ(errno, c.error) << c.path << ": " << std::strerror(errno);
        EXPECT_EQ(Files::whyUnreadable(c.path), c.error == EFBIG ? 0 : c.error) << c.path;
    }
    EXPECT_EQ(Files::readText(t.sub("big"), 10), "0123456789");
}

TEST(Files, AtomicWritesRemoveTheLeftoversOfEarlierCutShortWrites) {
    testsupport::TempDir t;
    const std::string target = t.sub("state.json");
    ASSERT_TRUE(Files::createDirectories(t.sub(".state.json.tmp-Dir123")));
    for (const char* name : {".state.json.tmp-AbC123", ".state.json.tmp-zz9999", ".state.json.tmp-Fresh1",
                             ".state.json.tmp-Held12", ".state.json.tmp-toolong7", ".state.json.tmp-ab.12",
                             ".other.json.tmp-AbC123", "state.json.tmp-AbC123", "notes.txt"})
        touch(t.sub(name));
    fsys::create_symlink(t.sub("notes.txt"), t.sub(".state.json.tmp-Lnk123"));
    for (const char* name : {".state.json.tmp-AbC123", ".state.json.tmp-zz9999", ".state.json.tmp-Held12",
                             ".state.json.tmp-toolong7", ".state.json.tmp-ab.12", ".other.json.tmp-AbC123",
                             "state.json.tmp-AbC123", "notes.txt", ".state.json.tmp-Dir123",
                             ".state.json.tmp-Lnk123"})
        makeOld(t.sub(name));
    // A write still going on in another process holds its temporary locked.
    int held = ::open(t.sub(".state.json.tmp-Held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(Files::writeAtomic(target, std::string("new")));
    EXPECT_EQ(Files::readText(target), "new");
    EXPECT_EQ(Files::list(t.path()),
              (std::vector<std::string>{".other.json.tmp-AbC123", ".state.json.tmp-Dir123", ".state.json.tmp-Fresh1",
                                        ".state.json.tmp-Held12", ".state.json.tmp-Lnk123", ".state.json.tmp-ab.12",
                                        ".state.json.tmp-toolong7", "notes.txt", "state.json",
                                        "state.json.tmp-AbC123"}));
    // Once its writer is gone, the held one goes too.
    ::close(held);
    EXPECT_EQ(Files::removeStaleTemporaries(target), 1u);
    EXPECT_FALSE(Files::exists(t.sub(".state.json.tmp-Held12")));
    EXPECT_TRUE(Files::exists(t.sub(".state.json.tmp-Fresh1"))) << "too young to be a leftover";
    EXPECT_EQ(Files::removeStaleTemporaries(t.sub("missing/state.json")), 0u);
}

// The target of a temporary is read back from its name, for exactly the names
// atomic writes give their temporaries.
TEST(Files, TemporaryTargetNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {".state.json.tmp-AbC123", "state.json"},
        {".a.tmp-zz9999", "a"},
        {"..tmp-AbC123", std::nullopt},            // no target
        {".tmp-AbC123", std::nullopt},
        {"state.json.tmp-AbC123", std::nullopt},   // no leading dot
        {".state.json.tmp-AbC12", std::nullopt},
        {".state.json.tmp-AbC1234", std::nullopt},
        {".state.json.tmp-AbC.12", std::nullopt},
        {".state.json.tmq-AbC123", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, target] : cases) EXPECT_EQ(Files::temporaryTargetName(name), target) << name;

    testsupport::TempDir t;
    std::vector<std::string> during;
    Files::setBeforeRenameHookForTests([&](const std::string&) {
        during = Files::list(t.path());
        return true;
    });
    const bool written = Files::writeAtomic(t.sub("defaults.json.pending-1-2"), std::string("{}"));
    Files::setBeforeRenameHookForTests(nullptr);
    ASSERT_TRUE(written);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(Files::temporaryTargetName(during[0]), "defaults.json.pending-1-2") << during[0];
}

// Writing many files into one folder costs the same per file however full the
// folder is: the folder is read for leftovers once, not at every write.
TEST(Files, AtomicWritesIntoOneFolderReadItOnce) {
    testsupport::TempDir t;
    const std::size_t before = Files::folderReadsForTests();
    for (int i = 0; i < 300; ++i) touch(t.sub("page" + std::to_string(i) + ".xml"), std::to_string(i));
    EXPECT_EQ(Files::folderReadsForTests() - before, 1u);
    EXPECT_EQ(Files::list(t.path()).size(), 300u);
    EXPECT_EQ(Files::readText(t.sub("page299.xml")), "299");
    // Explicit sweeps read the folder every time.
    EXPECT_EQ(Files::removeStaleTemporaries(t.sub("page0.xml")), 0u);
    EXPECT_EQ(Files::removeStaleTemporaries(t.sub("page0.xml")), 0u);
    EXPECT_EQ(Files::folderReadsForTests() - before, 3u);
}

// Between reads of a folder, what was seen at the last read and what this
// process wrote since are still cleaned; a change by another hand, or
// another folder in the place of the one read, is read again.
TEST(Files, AtomicWritesRemoveLeftoversTheFolderGotAfterItWasRead) {
    testsupport::TempDir t;
    const std::string dir = t.path();
    auto rawFile = [](const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    };
    auto reads = [before = Files::folderReadsForTests()] { return Files::folderReadsForTests() - before; };
    // Seen at the first read: a leftover of b.json and a write to c.json
    // that has just begun.
    rawFile(t.sub(".b.json.tmp-Old123"));
    makeOld(t.sub(".b.json.tmp-Old123"));
    rawFile(t.sub(".c.json.tmp-Young1"));
    // And an old one a live writer of g.json still holds.
    rawFile(t.sub(".g.json.tmp-Held12"));
    makeOld(t.sub(".g.json.tmp-Held12"));
    int held = ::open(t.sub(".g.json.tmp-Held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    touch(t.sub("a.json"));
    EXPECT_EQ(reads(), 1u);
    EXPECT_TRUE(Files::exists(t.sub(".b.json.tmp-Old123"))) << "another target's";
    touch(t.sub("b.json"));
    EXPECT_FALSE(Files::exists(t.sub(".b.json.tmp-Old123")));
    touch(t.sub("c.json"));
    EXPECT_TRUE(Files::exists(t.sub(".c.json.tmp-Young1"))) << "too young to be a leftover";
    makeOld(t.sub(".c.json.tmp-Young1")); // its writer died
    touch(t.sub("c.json"));
    EXPECT_FALSE(Files::exists(t.sub(".c.json.tmp-Young1")));
    // Written by this process after the read.
    touch(t.sub(".d.json.tmp-Mine12"));
    makeOld(t.sub(".d.json.tmp-Mine12"));
    touch(t.sub("d.json"));
    EXPECT_FALSE(Files::exists(t.sub(".d.json.tmp-Mine12")));
    // Held while g.json is written: it stays, and the next write of g.json
    // after its writer has gone removes it.
    touch(t.sub("g.json"));
    EXPECT_TRUE(Files::exists(t.sub(".g.json.tmp-Held12")));
    ::close(held);
    touch(t.sub("g.json"));
    EXPECT_FALSE(Files::exists(t.sub(".g.json.tmp-Held12")));
    EXPECT_EQ(reads(), 1u);

    // Put there by another hand: the folder's time of change is not the one
    // this process's last write left (set here, as the clock may not have
    // moved since that write).
    rawFile(t.sub(".e.json.tmp-Other1"));
    makeOld(t.sub(".e.json.tmp-Other1"));
    makeOld(dir);
    touch(t.sub("e.json"));
    EXPECT_EQ(reads(), 2u);
    EXPECT_FALSE(Files::exists(t.sub(".e.json.tmp-Other1")));

    // Another folder in its place (made while the first still exists, so
    // that it cannot be the same folder again).
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    fsys::rename(dir, dir + ".before");
    ASSERT_TRUE(Files::createDirectories(dir));
    rawFile(t.sub(".f.json.tmp-Other2"));
    makeOld(t.sub(".f.json.tmp-Other2"));
    struct timespec same[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), same, 0), 0); // even with the same time of change
    touch(t.sub("f.json"));
    EXPECT_EQ(reads(), 3u);
    EXPECT_FALSE(Files::exists(t.sub(".f.json.tmp-Other2")));
    fsys::remove_all(dir + ".before");
    EXPECT_EQ(Files::list(dir), (std::vector<std::string>{"f.json"}));
}
