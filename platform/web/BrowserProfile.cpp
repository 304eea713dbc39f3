// The browser's profile folders: their names, the making of one for a start,
// their removal, and the sweep of those that hosts killed before they could
// remove them left behind.
#include "platform/web/Browser.h"

#include "platform/base/OwnerMarker.h"
#include "platform/base/Trace.h"
#include "platform/web/BrowserImpl.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace web {

namespace {

using detail::kProfileStem;

constexpr int kMaxProfileDepth = 32;

std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The start time of a process in clock ticks after boot (the 22nd field of
// its stat file), or none when it cannot be read.
std::optional<unsigned long long> startTimeOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[1024];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    // The command name (the 2nd field) may hold blanks and parentheses: the
    // fields are counted from the last closing parenthesis.
    const char* at = std::strrchr(text, ')');
    if (!at) return std::nullopt;
    ++at;
    for (int field = 3; field < 22; ++field) {
        while (*at == ' ') ++at;
        while (*at && *at != ' ') ++at;
    }
    while (*at == ' ') ++at;
    if (!std::isdigit(static_cast<unsigned char>(*at))) return std::nullopt;
    return std::strtoull(at, nullptr, 10);
}

struct ProfileOwner {
    pid_t pid = 0;
    unsigned long long start = 0;
};

// The owner named by a profile folder's name, or none when the name is not
// exactly "bookloom-web-<pid>-<start>-" and six letters or digits.
std::optional<ProfileOwner> profileOwner(std::string_view name) {
    if (name.substr(0, kProfileStem.size()) != kProfileStem) return std::nullopt;
    name.remove_prefix(kProfileStem.size());
    auto number = [&name](unsigned long long& out, std::size_t maxDigits) {
        std::size_t digits = 0;
        out = 0;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
            if (++digits > maxDigits) return false;
            out = out * 10 + static_cast<unsigned>(name[digits - 1] - '0');
        }
        if (digits == 0 || digits >= name.size() || name[digits] != '-') return false;
        name.remove_prefix(digits + 1);
        return true;
    };
    unsigned long long pid = 0, start = 0;
    if (!number(pid, 10) || pid == 0 || pid > INT_MAX || !number(start, 19)) return std::nullopt;
    if (name.size() != 6) return std::nullopt;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return ProfileOwner{static_cast<pid_t>(pid), start};
}

// True unless the owner is known to be gone: no such process, or another
// process of the same id that started at another time.
bool ownerRuns(const ProfileOwner& owner) {
    if (::kill(owner.pid, 0) != 0 && errno == ESRCH) return false;
    if (owner.start == 0) return true;
    auto start = startTimeOf(owner.pid);
    return !start || *start == owner.start;
}

// Removes everything in the open folder (the descriptor is taken), never
// following a symbolic link. False when something stayed.
bool removeContents(int folderFd, int depth) {
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    int fd = ::dirfd(folder);
    bool removed = true;
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removed = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            int sub = depth < kMaxProfileDepth
                          ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                          : -1;
            if (sub < 0 || !removeContents(sub, depth + 1) || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                removed = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            removed = false;
        }
    }
    ::closedir(folder);
    return removed;
}

// Removes the folder `name` of the open folder parentFd and everything in
// it; a link in its place is left alone.
bool removeFolderAt(int parentFd, const std::string& name) {
    int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = removeContents(fd, 1);
    return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 && removed;
}

} // namespace

void detail::removeProfile(const std::string& path) {
    std::filesystem::path folder(path);
    int parent = ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    if (!removeFolderAt(parent, folder.filename().string())) TRACE("the browser's profile folder stays: %s", path.c_str());
    ::close(parent);
}

std::string Browser::profilePrefix() {
    pid_t self = ::getpid();
    return std::string(kProfileStem) + std::to_string(self) + "-" + std::to_string(startTimeOf(self).value_or(0)) + "-";
}

std::size_t Browser::sweepProfiles(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return 0;
    }
    std::vector<std::pair<std::string, ProfileOwner>> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (auto owner = profileOwner(entry->d_name)) candidates.emplace_back(entry->d_name, *owner);
    }
    uid_t self = ::geteuid();
    std::optional<uid_t> nobody;
    if (self == 0)
        if (const passwd* user = ::getpwnam("nobody")) nobody = user->pw_uid;
    // As root: also the folders of the browsers' own ids (which no account
    // has), and of "nobody" (which browsers were run as before).
    auto ours = [&](uid_t owner) {
        return owner == self || (self == 0 && (owner == nobody || !detail::accountHasUser(owner)));
    };
    std::size_t removed = 0;
    for (const auto& [name, owner] : candidates) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) continue;
        if (!ours(info.st_uid)) continue;
        // The owner is whoever holds the marker inside: the process id in
        // the name may stand for another process, or for none, in another
        // process namespace. A folder without a marker (one being made, or
        // left by a host that marked none) is judged by its name.
        const std::string marker = folder + "/" + name + "/" + kOwnerMarkerName;
        struct stat markerInfo {};
        const bool marked = ::fstatat(fd, (name + "/" + kOwnerMarkerName).c_str(), &markerInfo, AT_SYMLINK_NOFOLLOW) == 0;
        if (!marked && ownerRuns(owner)) continue;
        // Held while it goes: a host making this folder just now finds it
        // taken and makes another.
        bool gone = false;
        const std::string& entry = name;
        if (!base::OwnerMarker::removeUnowned(marker, [&] { gone = removeFolderAt(fd, entry); })) continue;
        if (gone) ++removed;
        else TRACE("a browser profile folder of a process that has gone stays: %s", name.c_str());
    }
    ::closedir(listing);
    return removed;
}

bool Browser::Impl::makeProfile() {
    // The profile folders that hosts killed before they could remove them
    // left behind go at the first start.
    static bool swept = false;
    if (!swept) {
        swept = true;
        Browser::sweepProfiles(temporaryFolder());
    }
    // The folder is this process's while the marker inside is held. A sweep
    // of another host may take a folder in the moment before it is marked:
    // then another is made.
    for (int attempt = 0; attempt < 4 && !profileOwner; ++attempt) {
        std::string pattern = temporaryFolder() + "/" + Browser::profilePrefix() + "XXXXXX";
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        if (!::mkdtemp(folder.data())) {
            TRACE("no profile folder for the browser: %s", std::strerror(errno));
            return false;
        }
        profile = folder.data();
        profileOwner = base::OwnerMarker::claim(profile + "/" + kOwnerMarkerName);
        if (!profileOwner) detail::removeProfile(profile);
    }
    if (!profileOwner) {
        TRACE("the browser's profile folder could not be marked as this process's: %s", profile.c_str());
        profile.clear();
        return false;
    }
    return true;
}

} // namespace web
