#include "platform/base/Files.h"
#include "platform/base/OwnerMarker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <fstream>
#include <string>

using base::Files;
using base::OwnerMarker;

TEST(OwnerMarkerTest, HeldWhileItLivesAndReplacedOnlyWhenNobodyHoldsIt) {
    testsupport::TempDir dir;
    const std::string path = dir.sub("copy.owner");
    EXPECT_FALSE(OwnerMarker::isHeld(path)) << "no file";
    {
        auto marker = OwnerMarker::claim(path);
        ASSERT_TRUE(marker);
        EXPECT_TRUE(OwnerMarker::isHeld(path));
        EXPECT_EQ(Files::readText(path), std::to_string(::getpid()) + "\n");
        EXPECT_FALSE(OwnerMarker::claim(path)) << "a live owner keeps it";
        EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"copy.owner"}) << "no temporary stays";
    }
    EXPECT_FALSE(Files::exists(path));

    // A marker left by an owner that ended is a plain file: held by nobody,
    // and a new owner takes it over.
    { std::ofstream(path) << "12345\n"; }
    EXPECT_FALSE(OwnerMarker::isHeld(path));
    auto taken = OwnerMarker::claim(path);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(OwnerMarker::isHeld(path));

    // A link or a folder is never a held marker.
    ASSERT_EQ(::symlink(path.c_str(), dir.sub("link.owner").c_str()), 0);
    EXPECT_FALSE(OwnerMarker::isHeld(dir.sub("link.owner")));
    ASSERT_TRUE(Files::createDirectories(dir.sub("folder.owner")));
    EXPECT_FALSE(OwnerMarker::isHeld(dir.sub("folder.owner")));
}

// The hold ends with the process that made it, however it ends.
TEST(OwnerMarkerTest, AProcessThatEndsHoldsNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.sub("child.owner");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto marker = OwnerMarker::claim(path);
        const char byte = marker ? '1' : '0';
        (void)!::write(ready[1], &byte, 1);
        ::pause();  // killed below, the marker never destroyed
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, '1');
    EXPECT_TRUE(OwnerMarker::isHeld(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(Files::exists(path)) << "a killed owner leaves its marker";
    EXPECT_FALSE(OwnerMarker::isHeld(path));
}
