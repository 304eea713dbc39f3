// What the browser's start finds on disk without running it: the profile
// folders that killed hosts left behind, and the executable behind a shell
// script that runs it.
#include "platform/base/Files.h"
#include "platform/base/OwnerMarker.h"
#include "platform/web/Browser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <pwd.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
pid_t deadProcessId() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(BrowserProfiles, OnlyTheFoldersOfOwnersThatHaveGoneAreSwept) {
    testsupport::TempDir tmp;
    testsupport::TempDir elsewhere;
    auto folder = [&](const std::string& name) {
        fs::create_directories(tmp.sub(name) + "/Default/Cache");
        EXPECT_TRUE(base::Files::writeAtomic(tmp.sub(name) + "/Default/Cache/index", "x"));
        return tmp.sub(name);
    };
    std::string dead = "bookloom-web-" + std::to_string(deadProcessId()) + "-0-";
    std::string own = web::Browser::profilePrefix();
    std::string ownStart = own.substr(0, own.size() - 1);
    ownStart = ownStart.substr(ownStart.rfind('-') + 1);
    ASSERT_NE(ownStart, "0") << "no start time for this process";
    // The same process id started at another time: an earlier owner.
    std::string reused = "bookloom-web-" + std::to_string(::getpid()) + "-" + ownStart + "1-";

    EXPECT_TRUE(base::Files::writeAtomic(elsewhere.sub("keep.txt"), "keep"));
    std::string gone = folder(dead + "a1B2c3");
    fs::create_directory_symlink(elsewhere.path(), gone + "/Default/outside");   // not followed
    fs::create_symlink(elsewhere.sub("keep.txt"), gone + "/Default/file-link");
    std::string earlier = folder(reused + "Zz9Yy8");
    std::string live = folder(own + "q1w2e3");
    fs::create_directory_symlink(elsewhere.path(), tmp.sub(dead + "link01"));   // a link in the pattern's place
    EXPECT_TRUE(base::Files::writeAtomic(tmp.sub(dead + "file01"), "not a folder"));
    const std::string others[] = {folder(dead + "a1B2c3d"), folder(dead + "a1-2c3"), folder("bookloom-web-0-0-a1B2c3"),
                                  folder("bookloom-web-a1B2c3"), folder("other-" + dead.substr(13) + "a1B2c3")};

    EXPECT_EQ(web::Browser::sweepProfiles(tmp.path()), 2u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(earlier)));
    EXPECT_TRUE(fs::exists(live + "/Default/Cache/index"));
    EXPECT_TRUE(fs::is_symlink(tmp.sub(dead + "link01")));
    EXPECT_TRUE(fs::is_regular_file(tmp.sub(dead + "file01")));
    for (const std::string& other : others) EXPECT_TRUE(fs::exists(other + "/Default/Cache/index")) << other;
    EXPECT_EQ(base::Files::readText(elsewhere.sub("keep.txt")), "keep");
    // Nothing is left to sweep a second time.
    EXPECT_EQ(web::Browser::sweepProfiles(tmp.path()), 0u);
}

// A host in another process namespace names its folder after a process id
// that means nothing here: the marker inside, held while the folder is in
// use, decides over the name.
TEST(BrowserProfiles, TheMarkerInsideDecidesOverTheProcessItsNameGives) {
    testsupport::TempDir tmp;
    std::string dead = "bookloom-web-" + std::to_string(deadProcessId()) + "-0-";
    std::string own = web::Browser::profilePrefix();
    std::string foreign = "bookloom-web-1-99999999999-";   // a running process, started at another time
    struct Case {
        std::string name;
        bool held;
        bool kept;
    };
    const Case cases[] = {
        {dead + "held01", true, true},     {foreign + "held02", true, true},  {own + "held03", true, true},
        {dead + "free01", false, false},   {foreign + "free02", false, false}, {own + "free03", false, false},
    };
    std::vector<std::unique_ptr<base::OwnerMarker>> holds;
    for (const Case& c : cases) {
        fs::create_directories(tmp.sub(c.name) + "/Default");
        std::string marker = tmp.sub(c.name) + "/" + web::Browser::kOwnerMarkerName;
        if (c.held) {
            holds.push_back(base::OwnerMarker::claim(marker));
            ASSERT_TRUE(holds.back()) << c.name;
        } else {
            // Left by an owner that has ended: a file nobody holds.
            ASSERT_TRUE(base::Files::writeAtomic(marker, "12345\n")) << c.name;
        }
    }
    EXPECT_EQ(web::Browser::sweepProfiles(tmp.path()), 3u);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(tmp.sub(c.name) + "/Default"), c.kept) << c.name;
        if (c.held) {
            EXPECT_TRUE(base::OwnerMarker::isHeld(tmp.sub(c.name) + "/" + web::Browser::kOwnerMarkerName));
        }
    }
}

// Run as root, the browser's folders belong to the ids it ran under: ids no
// account has (or "nobody", which it ran as before). Those of a host that
// has gone are swept; a folder of another account is left to it.
TEST(BrowserProfiles, AsRootTheFoldersOfTheBrowsersOwnIdsAreSweptAndNoAccountsOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes folders of other users";
    std::optional<uid_t> account;   // an account other than root and "nobody"
    const passwd* nobody = ::getpwnam("nobody");
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        if (entry->pw_uid != 0 && (!nobody || entry->pw_uid != nobody->pw_uid)) {
            account = entry->pw_uid;
            break;
        }
    ::endpwent();
    uid_t unnamed = 0x7a5e0c11;
    while (::getpwuid(unnamed)) ++unnamed;

    testsupport::TempDir tmp;
    const std::string dead = "bookloom-web-" + std::to_string(deadProcessId()) + "-0-";
    struct Case {
        std::string name;
        uid_t owner;
        bool kept;
    };
    std::vector<Case> cases = {{dead + "unnam1", unnamed, false}, {dead + "roots1", 0, false}};
    if (nobody) cases.push_back({dead + "nobdy1", nobody->pw_uid, false});
    if (account) cases.push_back({dead + "accnt1", *account, true});
    std::size_t swept = 0;
    for (const Case& c : cases) {
        fs::create_directories(tmp.sub(c.name) + "/Default");
        ASSERT_TRUE(base::Files::writeAtomic(tmp.sub(c.name) + "/Default/state", "x"));
        ASSERT_EQ(::chown(tmp.sub(c.name).c_str(), c.owner, c.owner), 0) << c.name;
        swept += c.kept ? 0 : 1;
    }
    EXPECT_EQ(web::Browser::sweepProfiles(tmp.path()), swept);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(tmp.sub(c.name) + "/Default/state"), c.kept) << c.name;
}

TEST(BrowserProfiles, AScriptThatRunsTheBrowserStandsForItsExecutable) {
    testsupport::TempDir dir;
    fs::create_directories(dir.sub("bin"));
    fs::create_directories(dir.sub("lib"));
    fs::copy_file("/bin/true", dir.sub("lib/shell"));
    auto script = [&](const std::string& path, const std::string& text) {
        ASSERT_TRUE(base::Files::writeAtomic(path, text));
        fs::permissions(path, fs::perms::owner_all);
    };
    script(dir.sub("bin/shell"), "#!/bin/sh -e\n\n" + dir.sub("lib/shell") + " \"$@\"\n");
    // Another script of the same name is no executable.
    script(dir.sub("bin/again"), "#!/bin/sh\nexec '" + dir.sub("lib/again") + "' \"$@\"\n");
    script(dir.sub("lib/again"), "#!/bin/sh\n");
    script(dir.sub("bin/other"), "#!/bin/sh\nexec " + dir.sub("lib/shell") + " \"$@\"\n");

    EXPECT_EQ(web::Browser::executableFor(dir.sub("bin/shell")), dir.sub("lib/shell"));
    EXPECT_EQ(web::Browser::executableFor(dir.sub("lib/shell")), dir.sub("lib/shell"));
    EXPECT_EQ(web::Browser::executableFor(dir.sub("bin/again")), dir.sub("bin/again"));
    EXPECT_EQ(web::Browser::executableFor(dir.sub("bin/other")), dir.sub("bin/other"));   // another name
    EXPECT_EQ(web::Browser::executableFor(dir.sub("missing")), dir.sub("missing"));
}

} // namespace
