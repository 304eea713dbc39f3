// The user and group ids of its own that a browser run as root gets: ids
// that no account names, that are no account's ids for its user namespaces
// and that no running process (nor another host's profile folder) has.
#include "platform/web/Browser.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/Trace.h"
#include "platform/web/BrowserImpl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace web {

namespace {

using Identity = Browser::Ids;

// A range of user or group ids, [first, end).
struct IdRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

// The ids of this process's user namespace: its "uid_map" or "gid_map"
// (lines of the first id inside, the first outside and the count). All ids
// when there is no map (a kernel without user namespaces).
std::vector<IdRange> mappedIds(const char* map) {
    auto text = base::Files::readText(std::string("/proc/self/") + map, 64 * 1024);
    if (!text) return {{0, 0xffffffffull}};
    std::vector<IdRange> ranges;
    std::istringstream lines(*text);
    std::uint64_t inside = 0, outside = 0, count = 0;
    while (lines >> inside >> outside >> count) ranges.push_back({inside, inside + count});
    return ranges;
}

// The ranges of /etc/subuid or /etc/subgid ("account:first:count" lines):
// ids given to accounts for the user namespaces they make, whose processes
// then run under those ids.
std::vector<IdRange> subordinateIds(const char* file) {
    std::vector<IdRange> ranges;
    auto text = base::Files::readText(file, 4 * 1024 * 1024);
    if (!text) return ranges;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t second = line.find(':');
        std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
        if (third == std::string::npos) continue;
        char* end = nullptr;
        std::uint64_t first = std::strtoull(line.c_str() + second + 1, &end, 10);
        if (end != line.c_str() + third) continue;
        std::uint64_t count = std::strtoull(line.c_str() + third + 1, &end, 10);
        ranges.push_back({first, first + count});
    }
    return ranges;
}

// The user and group ids running processes have: real, effective, saved
// and file-system ids, and supplementary groups.
struct IdsInUse {
    std::set<std::uint64_t> users;
    std::set<std::uint64_t> groups;
};

IdsInUse idsOfProcesses() {
    IdsInUse ids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return ids;
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        auto status = base::Files::readText(std::string("/proc/") + entry->d_name + "/status", 64 * 1024);
        if (!status) continue;
        std::istringstream lines(*status);
        for (std::string line; std::getline(lines, line);) {
            std::set<std::uint64_t>* into = line.rfind("Uid:", 0) == 0 ? &ids.users
                                            : line.rfind("Gid:", 0) == 0 || line.rfind("Groups:", 0) == 0
                                                ? &ids.groups
                                                : nullptr;
            if (!into) continue;
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::uint64_t id = 0; words >> id;) into->insert(id);
        }
    }
    ::closedir(proc);
    return ids;
}

// True when a group has the id, or an account has it as its group.
bool accountHasGroup(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(65536);
    int error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    if (error != 0 || found != nullptr) return true;
    bool named = false;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        if (account->pw_gid == gid) {
            named = true;
            break;
        }
    ::endpwent();
    return named;
}

std::uint64_t randomNumber() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return static_cast<std::uint64_t>(detail::steadyNanos()) * 0x9e3779b97f4a7c15ull;
        got += static_cast<std::size_t>(n);
    }
    return value;
}

// A random id that the namespace maps and that is not taken: far above the
// ids accounts and the ranges containers get when the namespace holds such
// ids, otherwise among the ids of ordinary accounts. The ids of "nobody"
// (and of users that a namespace does not map, 65534) and -1 are never
// chosen. None when every try was taken.
std::optional<std::uint64_t> freeId(const std::vector<IdRange>& mapped, const std::vector<IdRange>& subordinate,
                                    const std::set<std::uint64_t>& inUse,
                                    const std::function<bool(std::uint64_t)>& named) {
    static const IdRange windows[] = {{0x70000000ull, 0x7fffffffull}, {1000, 65534}};
    for (const IdRange& window : windows) {
        std::vector<IdRange> open;
        std::uint64_t total = 0;
        for (const IdRange& range : mapped) {
            IdRange part{std::max(range.first, window.first), std::min(range.end, window.end)};
            if (part.first >= part.end) continue;
            open.push_back(part);
            total += part.end - part.first;
        }
        for (int attempt = 0; total > 0 && attempt < 64; ++attempt) {
            std::uint64_t at = randomNumber() % total;
            std::uint64_t id = 0;
            for (const IdRange& part : open) {
                if (at < part.end - part.first) {
                    id = part.first + at;
                    break;
                }
                at -= part.end - part.first;
            }
            bool taken = inUse.count(id) > 0 || named(id);
            for (const IdRange& range : subordinate) taken = taken || (id >= range.first && id < range.end);
            if (!taken) return id;
        }
    }
    return std::nullopt;
}

// A user id and a group id that no account names, that are no account's
// ids for its user namespaces, and that no running process has.
std::optional<Identity> freeIdentity() {
    IdsInUse inUse = idsOfProcesses();
    auto uid = freeId(mappedIds("uid_map"), subordinateIds("/etc/subuid"), inUse.users,
                      [](std::uint64_t id) { return detail::accountHasUser(static_cast<uid_t>(id)); });
    auto gid = freeId(mappedIds("gid_map"), subordinateIds("/etc/subgid"), inUse.groups,
                      [](std::uint64_t id) { return accountHasGroup(static_cast<gid_t>(id)); });
    if (!uid || !gid) return std::nullopt;
    return Identity{static_cast<uid_t>(*uid), static_cast<gid_t>(*gid)};
}

Browser::IdsDraw& idsDrawSetting() {
    static Browser::IdsDraw draw;
    return draw;
}

// True when another profile folder in the folder has the identity's user or
// group: a host that chose the same ids meanwhile (its browser may not run
// yet). Each host looks after giving its own folder the ids, so of two that
// chose alike at least the later one sees the other.
bool anotherProfileHas(const std::string& folder, const std::string& own, const Identity& identity) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return false;
    const std::string ownName = std::filesystem::path(own).filename().string();
    bool shared = false;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, detail::kProfileStem.size()) != detail::kProfileStem || name == ownName) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            (info.st_uid == identity.uid || info.st_gid == identity.gid)) {
            shared = true;
            break;
        }
    }
    ::closedir(listing);
    return shared;
}

} // namespace

bool detail::accountHasUser(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    return error != 0 || found != nullptr;
}

std::optional<Browser::Ids> detail::takeOwnIdentity(const std::string& profile) {
    const std::string folder = std::filesystem::path(profile).parent_path().string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto identity = idsDrawSetting() ? idsDrawSetting()() : freeIdentity();
        if (!identity) break;
        if (::chown(profile.c_str(), identity->uid, identity->gid) != 0) {
            TRACE("the browser's profile folder could not be given its own ids: %s", std::strerror(errno));
            break;
        }
        // Taken meanwhile by another host, or by a process started since?
        const IdsInUse inUse = idsOfProcesses();
        if (!anotherProfileHas(folder, profile, *identity) && inUse.users.count(identity->uid) == 0 &&
            inUse.groups.count(identity->gid) == 0)
            return identity;
    }
    [[maybe_unused]] int back = ::chown(profile.c_str(), ::geteuid(), ::getegid());
    return std::nullopt;
}

void Browser::setIdsDraw(IdsDraw draw) {
    base::onTestReset("web.Browser.idsDraw", [] { idsDrawSetting() = nullptr; });
    idsDrawSetting() = std::move(draw);
}

} // namespace web
