#include "platform/base/OwnerMarker.h"

#include "platform/base/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace base {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr std::string_view kClaimInfix = ".claim-";
constexpr std::size_t kClaimSuffixLength = 6;   // mkostemp's letters

std::function<void(const std::string&)>& afterUnheldLookHook() {
    static auto* hook = new std::function<void(const std::string&)>;
    return *hook;
}
std::function<void(const std::string&)>& beforeTakeOverLockHook() {
    static auto* hook = new std::function<void(const std::string&)>;
    return *hook;
}

} // namespace

void OwnerMarker::setAfterUnheldLookHookForTests(std::function<void(const std::string&)> hook) {
    afterUnheldLookHook() = std::move(hook);
}
void OwnerMarker::setBeforeTakeOverLockHookForTests(std::function<void(const std::string&)> hook) {
    beforeTakeOverLockHook() = std::move(hook);
}

bool OwnerMarker::isHeld(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also lets go of a shared lock just taken
    if (!held && afterUnheldLookHook()) afterUnheldLookHook()(path);
    return held;
}

bool OwnerMarker::removeUnowned(const std::string& path, const std::function<void()>& remove) {
    // Looking first spares a held marker the claim's turns.
    if (isHeld(path)) return false;
    auto marker = claim(path);
    if (!marker) return false;
    if (remove) remove();
    return true;   // the marker goes with `marker`
}

std::optional<std::string> OwnerMarker::claimedMarkerName(std::string_view name) {
    const std::size_t tail = kClaimInfix.size() + kClaimSuffixLength;
    if (name.size() < 2 + tail || name[0] != '.' || name.substr(name.size() - tail, kClaimInfix.size()) != kClaimInfix)
        return std::nullopt;
    const std::string_view suffix = name.substr(name.size() - kClaimSuffixLength);
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return std::nullopt;
    return std::string(name.substr(1, name.size() - 1 - tail));
}

bool OwnerMarker::removeStaleClaim(const std::string& path) {
    if (!claimedMarkerName(Files::lastComponent(path))) return false;
    return Files::removeLeftover(path);
}

namespace {

enum class Replaced { Done, Held, Retry, Refused };

// Puts the locked marker `temporary` over the marker at path, which its
// owner left: the marker there is locked first (which a live owner's lock,
// or another claimer's, prevents), checked to be still the file named path,
// and renamed over while the lock is held. So two claimers never both
// replace it: the second finds it locked, or finds path naming the first
// one's marker, which is locked too.
Replaced replaceUnheld(const std::string& path, const std::string& temporary) {
    const int old = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return errno == ENOENT ? Replaced::Retry : Replaced::Refused;   // a link is no marker
    Replaced result = Replaced::Refused;
    struct stat oldStat{}, named{};
    if (::fstat(old, &oldStat) == 0 && S_ISREG(oldStat.st_mode)) {
        if (beforeTakeOverLockHook()) beforeTakeOverLockHook()(path);
        if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
            result = errno == EWOULDBLOCK ? Replaced::Held : Replaced::Refused;
        } else if (::lstat(path.c_str(), &named) != 0 || !sameFile(oldStat, named)) {
            result = Replaced::Retry;   // replaced or removed since it was opened
        } else {
            result = ::rename(temporary.c_str(), path.c_str()) == 0 ? Replaced::Done : Replaced::Refused;
        }
    }
    ::close(old);   // lets go of the old marker's lock, after the rename
    return result;
}

} // namespace

std::unique_ptr<OwnerMarker> OwnerMarker::claim(const std::string& path) {
    if (path.empty()) return nullptr;
    // The marker is made locked under a name of its own and only then given
    // its real name, so no other process ever sees it unlocked.
    std::string temporary = Files::appendComponent(Files::deletingLastComponent(path),
                                                   "." + Files::lastComponent(path) + std::string(kClaimInfix) + "XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<OwnerMarker> marker(new OwnerMarker(path, fd));
    const std::string pid = std::to_string(::getpid()) + "\n";
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
              ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    bool named = false;
    bool renamed = false;
    // A few turns: the marker there may go or be replaced between the
    // steps, and a process only looking whether it is held (isHeld) holds
    // its lock for a moment.
    constexpr int kTurns = 8;
    for (int turn = 0; ok && !named && turn < kTurns; ++turn) {
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            named = true;
            break;
        }
        if (errno != EEXIST) break;
        const Replaced replaced = replaceUnheld(path, temporary);
        if (replaced == Replaced::Done) {
            named = renamed = true;
        } else if (replaced == Replaced::Refused) {
            break;
        } else if (replaced == Replaced::Held && turn >= 2) {
            break;   // a live owner
        }
        if (!named) ::sched_yield();
    }
    // After a link the temporary is a second name of the marker; once
    // renamed, it is gone.
    if (!renamed) ::unlink(temporary.c_str());
    if (!named) {
        marker->path_.clear();
        return nullptr;
    }
    // Another process may have put its own marker there meanwhile.
    struct stat mine{}, current{};
    if (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &current) != 0 || !sameFile(mine, current)) {
        marker->path_.clear();
        return nullptr;
    }
    return marker;
}

OwnerMarker::~OwnerMarker() {
    if (!path_.empty()) {
        struct stat mine{}, named{};
        if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 && sameFile(mine, named))
            ::unlink(path_.c_str());
    }
    if (fd_ >= 0) ::close(fd_);
}

} // namespace base
