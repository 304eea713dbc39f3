#include "platform/base/OwnerMarker.h"

#include "platform/base/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace base {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

bool OwnerMarker::isHeld(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also lets go of a shared lock just taken
    return held;
}

std::unique_ptr<OwnerMarker> OwnerMarker::claim(const std::string& path) {
    if (path.empty()) return nullptr;
    // The marker is made locked under a name of its own and only then given
    // its real name, so no other process ever sees it unlocked.
    std::string temporary = Files::appendComponent(Files::deletingLastComponent(path),
                                                   "." + Files::lastComponent(path) + ".claim-XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<OwnerMarker> marker(new OwnerMarker(path, fd));
    const std::string pid = std::to_string(::getpid()) + "\n";
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
              ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
        // A marker is already there: it is replaced only when nobody holds it.
        ok = errno == EEXIST && !isHeld(path) && ::unlink(path.c_str()) == 0 &&
             ::link(temporary.c_str(), path.c_str()) == 0;
    }
    ::unlink(temporary.c_str());
    if (!ok) {
        marker->path_.clear();
        return nullptr;
    }
    // Another process may have put its own marker there meanwhile.
    struct stat mine{}, named{};
    if (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 || !sameFile(mine, named)) {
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
