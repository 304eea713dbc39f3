#include "platform/base/Files.h"
#include "platform/base/OwnerMarker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>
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

namespace {

// A process that claims the marker at a path when told to, keeps what it got
// until told to let go, and reports both steps through its pipes.
struct Claimer {
    pid_t pid = -1;
    int order = -1;   // parent writes: 'c' claim, 'r' let go, 'q' quit
    int reply = -1;   // child writes: '1' owner, '0' not, 'r' let go

    static Claimer start(const std::string& path) {
        int toChild[2], toParent[2];
        Claimer c;
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return c;
        c.pid = ::fork();
        if (c.pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            std::unique_ptr<OwnerMarker> marker;
            char what = 0;
            while (::read(toChild[0], &what, 1) == 1 && what != 'q') {
                char answer = 'r';
                if (what == 'c') {
                    marker = OwnerMarker::claim(path);
                    answer = marker ? '1' : '0';
                } else {
                    marker.reset();
                }
                if (::write(toParent[1], &answer, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        c.order = toChild[1];
        c.reply = toParent[0];
        return c;
    }
    bool tell(char what) const { return ::write(order, &what, 1) == 1; }
    char answer() const {
        char a = 0;
        return ::read(reply, &a, 1) == 1 ? a : '?';
    }
    void stop() {
        tell('q');
        ::close(order);
        ::close(reply);
        ::waitpid(pid, nullptr, 0);
    }
};

} // namespace

// Several processes claim one marker its owner left, at the same moment:
// in every round exactly one gets it (two owners would share and delete one
// another's unpacked copy).
TEST(OwnerMarkerTest, OneStaleMarkerClaimedAtOnceGetsExactlyOneOwner) {
    testsupport::TempDir dir;
    const std::string path = dir.sub("UnzippedEpub3.owner");
    std::vector<Claimer> claimers;
    for (int i = 0; i < 6; ++i) {
        claimers.push_back(Claimer::start(path));
        ASSERT_GT(claimers.back().pid, 0);
    }
    constexpr int kRounds = 300;
    int roundsWithOneOwner = 0;
    for (int round = 0; round < kRounds; ++round) {
        { std::ofstream(path, std::ios::trunc) << "12345\n"; }   // left by an owner that ended
        for (const Claimer& c : claimers) ASSERT_TRUE(c.tell('c'));
        int owners = 0;
        for (const Claimer& c : claimers) owners += c.answer() == '1' ? 1 : 0;
        if (owners == 1) ++roundsWithOneOwner;
        EXPECT_TRUE(OwnerMarker::isHeld(path)) << "round " << round;
        for (const Claimer& c : claimers) ASSERT_TRUE(c.tell('r'));
        for (const Claimer& c : claimers) ASSERT_EQ(c.answer(), 'r');
    }
    for (Claimer& c : claimers) c.stop();
    EXPECT_EQ(roundsWithOneOwner, kRounds);
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{}) << "the last owner removed it; no temporary stays";
}

// Only a regular file is taken over: a link or a folder at the path is left
// as it is, and nothing is written through the link.
TEST(OwnerMarkerTest, ALinkOrFolderAtThePathIsNotTakenOver) {
    testsupport::TempDir dir;
    const std::string target = dir.sub("elsewhere.txt");
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(::symlink(target.c_str(), dir.sub("link.owner").c_str()), 0);
    ASSERT_TRUE(Files::createDirectories(dir.sub("folder.owner")));
    for (const char* name : {"link.owner", "folder.owner"}) {
        EXPECT_FALSE(OwnerMarker::claim(dir.sub(name))) << name;
    }
    EXPECT_EQ(Files::readText(target), "keep");
    EXPECT_TRUE(Files::isDirectory(dir.sub("folder.owner")));
    EXPECT_EQ(Files::list(dir.path()), (std::vector<std::string>{"elsewhere.txt", "folder.owner", "link.owner"}));
}

// A claimer that opened the marker its owner left is overtaken before it
// locks it: another claimer takes the marker over in between. The late one
// finds its path naming the new owner's marker and takes nothing, so the
// copy has one owner.
TEST(OwnerMarkerTest, AClaimerOvertakenBeforeItLocksTakesNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.sub("UnzippedEpub4.owner");
    { std::ofstream(path) << "12345\n"; }   // left by an owner that ended
    std::unique_ptr<OwnerMarker> first;
    bool overtaken = false;
    OwnerMarker::setBeforeTakeOverLockHookForTests([&](const std::string& at) {
        if (overtaken) return;
        overtaken = true;
        first = OwnerMarker::claim(at);
    });
    auto late = OwnerMarker::claim(path);
    OwnerMarker::setBeforeTakeOverLockHookForTests(nullptr);
    ASSERT_TRUE(overtaken);
    ASSERT_TRUE(first) << "the one that overtook took the marker";
    EXPECT_FALSE(late) << "two owners of one copy";
    EXPECT_TRUE(OwnerMarker::isHeld(path));
    late.reset();
    EXPECT_TRUE(OwnerMarker::isHeld(path)) << "the late claimer removed nothing";
    first.reset();
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{}) << "no temporary stays";
}

// A sweep holds the marker of what it removes for the whole removal: another
// process claiming the marker meanwhile gets nothing (it would otherwise
// unpack into a copy being removed). Afterwards the marker is gone, and a
// marker with a live owner is not swept.
TEST(OwnerMarkerTest, TheSweepHoldsTheMarkerWhileItRemoves) {
    testsupport::TempDir dir;
    const std::string path = dir.sub("UnzippedEpub5.owner");
    { std::ofstream(path) << "12345\n"; }   // left by an owner that ended
    Claimer other = Claimer::start(path);
    ASSERT_GT(other.pid, 0);
    int removals = 0;
    bool heldDuring = false;
    char claimDuring = '?';
    EXPECT_TRUE(OwnerMarker::removeUnowned(path, [&] {
        ++removals;
        heldDuring = OwnerMarker::isHeld(path);
        if (other.tell('c')) claimDuring = other.answer();
    }));
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(heldDuring);
    EXPECT_EQ(claimDuring, '0') << "claimed while the sweep removed what it marks";
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{}) << "the marker goes after the removal";

    EXPECT_TRUE(other.tell('r') && other.answer() == 'r');   // lets go of what it may hold
    EXPECT_TRUE(other.tell('c') && other.answer() == '1');
    EXPECT_FALSE(OwnerMarker::removeUnowned(path, [&] { ++removals; }));
    EXPECT_EQ(removals, 1) << "a live owner's copy is kept";
    EXPECT_TRUE(OwnerMarker::isHeld(path));
    other.stop();
}
