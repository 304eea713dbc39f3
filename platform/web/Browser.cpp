#include "platform/web/Browser.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/OwnerMarker.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/web/LocalServer.h"
#include "platform/web/PipeOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <string>
#include <string_view>
#include <sstream>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace web {

namespace {

constexpr int kMostHangDoublings = 16;

std::atomic<double>& hangSetting() {
    static std::atomic<double> seconds{Browser::kHangSeconds};
    return seconds;
}

// The time a command may stay unanswered after `hangs` browsers in a row
// were ended for not answering in time: twice as long after each.
double hangLimit(int hangs) { return hangSetting().load() * static_cast<double>(1u << std::clamp(hangs, 0, kMostHangDoublings)); }

std::atomic<int>& sendBufferSetting() {
    static std::atomic<int> bytes{static_cast<int>(Browser::kSendBufferBytes)};
    return bytes;
}

std::string& programSetting() {
    static std::string path;
    return path;
}

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

constexpr std::string_view kProfileStem = "bookloom-web-";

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

void removeProfile(const std::string& path) {
    std::filesystem::path folder(path);
    int parent = ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    if (!removeFolderAt(parent, folder.filename().string())) TRACE("the browser's profile folder stays: %s", path.c_str());
    ::close(parent);
}

// True for a regular, executable ELF file.
bool isElfExecutable(const std::string& path) {
    if (::access(path.c_str(), X_OK) != 0) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    char magic[4] = {};
    bool elf = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, magic, 4) == 4 &&
               std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    ::close(fd);
    return elf;
}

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

// True when an account has the user id. A look-up that fails counts as a
// yes: the id is not known to be free.
bool accountHasUser(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    return error != 0 || found != nullptr;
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
        if (n <= 0) return static_cast<std::uint64_t>(steadyNanos()) * 0x9e3779b97f4a7c15ull;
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

using Identity = Browser::Ids;

// A user id and a group id that no account names, that are no account's
// ids for its user namespaces, and that no running process has.
std::optional<Identity> freeIdentity() {
    IdsInUse inUse = idsOfProcesses();
    auto uid = freeId(mappedIds("uid_map"), subordinateIds("/etc/subuid"), inUse.users,
                      [](std::uint64_t id) { return accountHasUser(static_cast<uid_t>(id)); });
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
        if (name.substr(0, kProfileStem.size()) != kProfileStem || name == ownName) continue;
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

// Gives the profile folder user and group ids of the browser's own (see
// freeIdentity). None when no such ids could be had, and the folder stays
// this process's.
std::optional<Identity> takeOwnIdentity(const std::string& profile) {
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

} // namespace

std::string Browser::executableFor(const std::string& program) {
    int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return program;
    std::string text(64 * 1024, '\0');
    ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 2 || text.compare(0, 2, "#!") != 0) return program;
    text.resize(static_cast<std::size_t>(n));
    std::string name = std::filesystem::path(program).filename().string();
    // The words of the script, quotes taken as blanks.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(" \t\r\n'\";&|()<>`", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.size() > 1 && word.front() == '/' && std::filesystem::path(word).filename() == name &&
            word != program && isElfExecutable(word))
            return word;
    }
    return program;
}

std::string Browser::refusingProxy() {
    static const std::string address = [] {
        // Never closed: the port stays this process's for its whole life.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0 || ntohs(at.sin_port) == 0) {
            TRACE("no port for the refusing proxy: %s", std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return std::string();
        }
        return "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    }();
    return address;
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
        return owner == self || (self == 0 && (owner == nobody || !accountHasUser(owner)));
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

struct Browser::Impl {
    // The running process (pid < 0: none).
    pid_t pid = -1;
    int fd = -1;
    int stopPipe[2] = {-1, -1};
    std::string profile;
    std::unique_ptr<base::OwnerMarker> profileOwner;   // held while the folder is in use
    std::thread watcher;

    // Shared with the watcher thread.
    std::mutex mutex;
    std::condition_variable wakeup;
    bool drainPosted = false;
    bool stopping = false;
    // Commands to the browser itself awaiting their answers (those watched
    // for a hang), and commands to its pages' sessions.
    std::atomic<int> pending{0};
    std::atomic<int> sessionPending{0};
    // The main loop is asked to send the browser a command of its own (see
    // watch), and one is on its way.
    std::atomic<bool> probeWanted{false};
    bool probing = false;
    std::atomic<std::int64_t> lastProgress{0};
    std::atomic<bool> hung{false};
    std::atomic<bool> exited{false};
    // Output waits for the pipe to take it: the watcher waits for room too.
    std::atomic<bool> wantsRoom{false};

    // Main thread only.
    std::string input;
    std::size_t inputScanned = 0;   // how much of input holds no message end
    PipeOutput output;
    std::size_t writtenSinceProgress = 0;
    bool broken = false;
    int nextId = 1;
    unsigned epoch = 0;
    struct Waiting {
        Reply reply;
        bool counted = false;   // watched for a hang
        std::string session;
        std::string target;        // the page a Target.attachToTarget joins
    };
    std::map<int, Waiting> replies;
    // The page each session was joined to, learnt from the answers to
    // Target.attachToTarget and from Target.attachedToTarget.
    std::map<std::string, std::string> sessionTargets;
    std::map<std::string, std::weak_ptr<BrowserSessionListener>> listeners;
    // Those waiting for the running browser to go.
    std::vector<std::function<void()>> lossAwaited;
    // Starts (or attempts) since a page last loaded, and why the browser
    // was given up (empty while it is not).
    int startsWithoutPage = 0;
    // Browsers in a row, since a page last loaded, that were ended for not
    // answering in time. How long an answer may take is no proof of a
    // broken browser (a busy machine is slow): such a start is not counted
    // towards giving up, and the next browser may take twice as long.
    std::atomic<int> hangsWithoutPage{0};
    bool loadedPage = false;   // in the browser that runs now
    std::string givenUp;
    std::string lastLoss;
    unsigned instance = 0;

    bool start();
    void stop();
    void watch(int readFd, int stopFd, pid_t child);
    void flush();
    void dispatch(const std::string& text, unsigned atEpoch);
    // The session has gone (detached, or its page closed or crashed): the
    // browser answers none of its commands any more, so each is answered
    // now with an error, and none is watched for a hang any longer.
    void endSession(const std::string& session, const std::string& reason);
    void lose(const std::string& reason);
};

Browser& Browser::shared() {
    static Browser browser;
    // Each test starts with a browser that may run.
    static const bool reset = (base::onTestReset("web.Browser.givenUp",
                                                 [] {
                                                     Impl& d = *browser.impl_;
                                                     d.startsWithoutPage = 0;
                                                     d.hangsWithoutPage = 0;
                                                     d.givenUp.clear();
                                                     d.lastLoss.clear();
                                                 }),
                               true);
    (void)reset;
    return browser;
}

// The run loop is made first, so that it outlives the watcher thread at exit.
Browser::Browser() : impl_(std::make_unique<Impl>()) { base::RunLoop::main(); }

Browser::~Browser() { impl_->stop(); }

void Browser::setHangSeconds(double seconds) {
    base::onTestReset("web.Browser.hangSeconds", [] { hangSetting() = Browser::kHangSeconds; });
    hangSetting() = seconds > 0 ? seconds : Browser::kHangSeconds;
}

void Browser::setSendBufferBytes(std::size_t bytes) {
    base::onTestReset("web.Browser.sendBufferBytes",
                      [] { sendBufferSetting() = static_cast<int>(Browser::kSendBufferBytes); });
    sendBufferSetting() = static_cast<int>(std::clamp<std::size_t>(bytes, 1, kSendBufferBytes));
}

void Browser::setProgram(std::string path) { programSetting() = std::move(path); }

std::string Browser::program() {
    if (!programSetting().empty()) return programSetting();
    return findOnPath("chromium-headless-shell");
}

void Browser::setIdsDraw(IdsDraw draw) {
    base::onTestReset("web.Browser.idsDraw", [] { idsDrawSetting() = nullptr; });
    idsDrawSetting() = std::move(draw);
}

std::string Browser::descriptorShortage() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return {};
    // The browser raises its own limit up to the hard one: only a hard limit
    // below its needs keeps it from running.
    bool few = files.rlim_max != RLIM_INFINITY && files.rlim_max < kDescriptorsNeeded;
    if (!few) {
        // The descriptors open now. With none free, the folder listing them
        // cannot be opened either.
        std::uint64_t inUse = 0;
        if (DIR* listing = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(listing))
                if (entry->d_name[0] != '.') ++inUse;
            ::closedir(listing);
            inUse = inUse > 0 ? inUse - 1 : 0;   // (the listing's own)
        } else if (errno == EMFILE) {
            inUse = files.rlim_cur;
        }
        few = inUse + kDescriptorsSpare > files.rlim_cur;
    }
    if (!few) return {};
    return "this program ran out of file descriptors (its limit is " + std::to_string(files.rlim_cur) +
           "; raise it with `ulimit -n`)";
}

bool Browser::isRunning() const { return impl_->pid > 0; }
pid_t Browser::processId() const { return impl_->pid; }

bool Browser::ensureRunning() {
    Impl& d = *impl_;
    if (d.pid > 0) return true;
    if (!d.givenUp.empty()) return false;
    if (d.startsWithoutPage >= kStartsWithoutPage) {
        // What a person can mend comes first: a browser with too few
        // descriptors dies in ways that name no cause.
        d.givenUp = descriptorShortage();
        if (d.givenUp.empty())
            d.givenUp = std::to_string(d.startsWithoutPage) + " starts in a row showed no page (last: " +
                        (d.lastLoss.empty() ? std::string("it could not be started") : d.lastLoss) + ")";
        TRACE("web engine given up: %s", d.givenUp.c_str());
        return false;
    }
    ++d.startsWithoutPage;
    if (d.start()) {
        ++d.instance;
        d.loadedPage = false;
        return true;
    }
    d.lastLoss = std::string("it could not be started: ") + std::strerror(errno);
    return false;
}

void Browser::pageLoaded() {
    impl_->startsWithoutPage = 0;
    impl_->hangsWithoutPage = 0;
    impl_->loadedPage = true;
}

bool Browser::hasLoadedPage() const { return impl_->loadedPage; }

double Browser::hangSeconds() const { return hangLimit(impl_->hangsWithoutPage.load()); }

const std::string& Browser::givenUp() const { return impl_->givenUp; }

unsigned Browser::instance() const { return impl_->instance; }

void Browser::awaitLoss(std::function<void()> then) {
    if (impl_->pid > 0) impl_->lossAwaited.push_back(std::move(then));
    else base::RunLoop::main().post(std::move(then));
}

void Browser::shutdown() {
    if (impl_->pid > 0) impl_->lose("the browser was shut down");
}

namespace {

// The regions of the CJK faces, each with the language tags that ask for
// it (fontconfig compares them without case: "eq" the whole tag, "contains"
// a part of it). A later region's rules run later and put its face first,
// so a more particular tag ("zh-hant-hk") ends on its own region.
struct CjkRegion {
    const char* suffix;
    std::vector<std::pair<const char*, const char*>> tags;
};
const std::vector<CjkRegion>& cjkRegions() {
    static const std::vector<CjkRegion> regions = {
        {"JP", {{"eq", "ja"}, {"contains", "ja-"}}},
        {"KR", {{"eq", "ko"}, {"contains", "ko-"}}},
        {"SC", {{"eq", "zh"}, {"contains", "zh-"}}},
        {"TC", {{"contains", "zh-tw"}, {"contains", "zh-hant"}}},
        {"HK", {{"contains", "zh-hk"}, {"contains", "zh-mo"}, {"contains", "zh-hant-hk"}, {"contains", "zh-hant-mo"}}},
    };
    return regions;
}

std::string langTest(const char* compare, const char* tag) {
    return std::string("<test name=\"lang\" compare=\"") + compare + "\"><string>" + tag + "</string></test>";
}

} // namespace

std::string Browser::fontConfiguration() {
    std::string out = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    // The browser asks for a face for a character its fonts lack with the
    // element's language and no family: in a CJK language that request
    // takes the serif family (the system's rules would add sans-serif).
    for (const CjkRegion& region : cjkRegions()) {
        if (std::string_view(region.suffix) == "TC" || std::string_view(region.suffix) == "HK") continue;
        for (const auto& [compare, tag] : region.tags)
            out += "  <match target=\"pattern\">" + langTest(compare, tag) +
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>sans-serif</string></test>"
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>serif</string></test>"
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>monospace</string></test>"
                   "<edit name=\"family\" mode=\"append_last\"><string>serif</string></edit></match>\n";
    }
    out += "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n";
    // Any other language: the Japanese serif face before the system's other
    // face for these characters (which has no vertical metrics).
    out += "  <match target=\"pattern\"><test name=\"family\"><string>WenQuanYi Micro Hei</string></test>"
           "<edit name=\"family\" mode=\"prepend\"><string>Noto Serif CJK JP</string></edit></match>\n";
    static const std::pair<const char*, const char*> generics[] = {
        {"serif", "Noto Serif CJK"}, {"sans-serif", "Noto Sans CJK"}, {"monospace", "Noto Sans Mono CJK"}};
    for (const CjkRegion& region : cjkRegions())
        for (const auto& [compare, tag] : region.tags)
            for (const auto& [generic, face] : generics)
                out += std::string("  <match target=\"pattern\">") + langTest(compare, tag) +
                       "<test name=\"family\"><string>" + generic + "</string></test>"
                       "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>" + face + " " +
                       region.suffix + "</string></edit></match>\n";
    out += "</fontconfig>\n";
    return out;
}

bool Browser::Impl::start() {
    std::string path = Browser::program();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        TRACE("no browser program to run (%s)", path.c_str());
        return false;
    }
    path = Browser::executableFor(path);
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
        if (!profileOwner) removeProfile(profile);
    }
    if (!profileOwner) {
        TRACE("the browser's profile folder could not be marked as this process's: %s", profile.c_str());
        profile.clear();
        return false;
    }

    // As root the browser runs under ids of its own, keeping its sandbox:
    // another process of an ordinary user (even "nobody") could read a
    // browser of its own user, the origins' labels in its memory among
    // what it holds. The profile folder is the browser's (mode 0700). The
    // browser reads as that user only what every user may: its program and
    // libraries, the system's fonts and their configuration, and its own
    // folder (its font configuration there included); the publications'
    // files come from the server of this process.
    bool asRoot = ::geteuid() == 0;
    std::optional<Identity> identity;
    if (asRoot) {
        identity = takeOwnIdentity(profile);
        if (!identity) TRACE("running as root with no ids of the browser's own to be had: its sandbox is off");
    }
    const bool dropPrivileges = identity.has_value();
    const uid_t uid = identity ? identity->uid : 0;
    const gid_t gid = identity ? identity->gid : 0;

    std::vector<std::string> args = {
        path,
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-sync",
        "--disable-breakpad",
        "--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider",
        "--mute-audio",
        "--hide-scrollbars",
        "--force-color-profile=srgb",
        // No peer-to-peer traffic of a page's own around the request checks.
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        // No page opens a window (window.open, a link or form with a target):
        // a window would be a page of its own, outside the request checks of
        // the view that opened it, and would live on after the view.
        "--block-new-web-contents",
        // The origins of local documents are names under "localhost": they
        // reach the server of this process on 127.0.0.1, never a program
        // that took the same port on another loopback address.
        "--host-resolver-rules=MAP *.localhost 127.0.0.1",
    };
    if (asRoot && !dropPrivileges) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    std::vector<std::string> env = {
        "HOME=" + profile,
        "XDG_CONFIG_HOME=" + profile + "/config",
        "XDG_CACHE_HOME=" + profile + "/cache",
        "TMPDIR=" + profile,
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C.UTF-8",
    };
    // The browser's own font configuration (this process's stays as it is).
    const std::string fonts = profile + "/" + kFontConfigurationName;
    // (Readable by the browser also when it runs as another user.)
    if (base::Files::writeAtomic(fonts, fontConfiguration()) && ::chmod(fonts.c_str(), 0644) == 0)
        env.push_back("FONTCONFIG_FILE=" + fonts);
    else TRACE("the browser's font configuration could not be written: it uses the system's");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        TRACE("no pipe for the browser: %s", std::strerror(errno));
        removeProfile(profile);
        profileOwner.reset();
        return false;
    }
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The server of local documents serves the browser's own user (and this
    // process's) from now on, and no earlier browser's.
    LocalServer::serveUser(dropPrivileges ? std::optional<uid_t>(uid) : std::nullopt);
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        int end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
        if (end < 0 || ::dup2(end, 3) < 0 || ::dup2(end, 4) < 0) ::_exit(127);
        // A group of its own, so that a kill reaches its helpers too.
        ::setpgid(0, 0);
        if (dropPrivileges) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(127);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    ::close(pair[1]);
    if (child < 0) {
        TRACE("the browser could not be started: %s", std::strerror(errno));
        LocalServer::serveUser(std::nullopt);
        ::close(pair[0]);
        removeProfile(profile);
        profileOwner.reset();
        return false;
    }
    ::setpgid(child, child);   // (either side may run first)
    pid = child;
    fd = pair[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Room for a good part of a large answer at a time: fewer waits for room.
    // (The kernel doubles what is asked, within its own limits.)
    int sendBuffer = sendBufferSetting().load();
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        drainPosted = false;
    }
    hung = false;
    exited = false;
    wantsRoom = false;
    broken = false;
    pending = 0;
    sessionPending = 0;
    probeWanted = false;
    probing = false;
    lastProgress = steadyNanos();
    writtenSinceProgress = 0;
    ++epoch;
    watcher = std::thread([this, readFd = fd, stopFd = stopPipe[0], child] { watch(readFd, stopFd, child); });
    return true;
}

void Browser::Impl::watch(int readFd, int stopFd, pid_t child) {
    while (true) {
        const auto hangNanos = static_cast<std::int64_t>(hangLimit(hangsWithoutPage.load()) * 1e9);
        const short events = wantsRoom.load() ? POLLIN | POLLOUT : POLLIN;
        pollfd fds[2] = {{readFd, events, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, 200);
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping) return;
        // The other end wakes the poll when output starts to wait for room.
        if (ready > 0 && fds[1].revents != 0) {
            char bytes[64];
            while (::read(stopFd, bytes, sizeof bytes) > 0) {
            }
        }
        bool wake = ready > 0 && (fds[0].revents & ~POLLOUT) != 0;
        // A browser that has written is alive, even while the main loop is
        // too busy to read it.
        if (wake) lastProgress = steadyNanos();
        // Room for the output: the main loop sends the rest. Room alone is no
        // sign of life (a browser that takes a byte now and then makes room
        // too): the main loop counts what it actually writes.
        if (ready > 0 && (fds[0].revents & POLLOUT) != 0 && wantsRoom.exchange(false)) wake = true;
        // A command of a page's session may wait for that page alone (its
        // document spins, or waits in a dialog), which says nothing of the
        // browser: the browser itself is then asked something it answers at
        // once, and only its not answering counts.
        const bool quiet = steadyNanos() - lastProgress.load() > hangNanos;
        if (pending.load() > 0 && quiet && !hung.exchange(true)) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            wake = true;
        } else if (pending.load() == 0 && sessionPending.load() > 0 && quiet && !probeWanted.exchange(true)) {
            wake = true;
        }
        // The browser's helpers may keep the pipe open after it died: its
        // exit is looked at too (without reaping it).
        siginfo_t info{};
        if (!exited.load() && ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            exited = true;
            wake = true;
        }
        if (!wake) continue;
        if (!drainPosted) {
            drainPosted = true;
            base::RunLoop::main().postFromAnyThread([] { Browser::shared().drain(); });
        }
        // Wait for the main loop to read before polling again; a post lost
        // to a reset of the loop is made again after the wait.
        wakeup.wait_for(lock, std::chrono::milliseconds(200), [this] { return !drainPosted || stopping; });
        drainPosted = false;
    }
}

void Browser::Impl::stop() {
    if (pid <= 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wakeup.notify_all();
    if (stopPipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(stopPipe[1], &byte, 1);
    }
    if (watcher.joinable()) watcher.join();
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    LocalServer::serveUser(std::nullopt);
    pid = -1;
    ::close(fd);
    fd = -1;
    for (int& end : stopPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    removeProfile(profile);
    profileOwner.reset();
    profile.clear();
    input.clear();
    inputScanned = 0;
    output.clear();
}

void Browser::Impl::flush() {
    if (fd < 0 || output.empty()) return;
    const int to = fd;
    PipeOutput::Result result = output.write(
        [to](const char* data, std::size_t size) { return ::send(to, data, size, MSG_NOSIGNAL); }, kWriteBudget);
    // A browser that takes what is written is alive: every kProgressBytes
    // written, and every time the output is written out, count as progress,
    // while a browser that takes a few bytes now and then does not stay
    // alive by that alone.
    writtenSinceProgress += result.written;
    if (writtenSinceProgress >= kProgressBytes || (result.written > 0 && result.stop == PipeOutput::Stop::Empty)) {
        writtenSinceProgress = 0;
        lastProgress = steadyNanos();
    }
    switch (result.stop) {
    case PipeOutput::Stop::Empty:
        return;
    case PipeOutput::Stop::Budget:
        // The rest goes on a later turn, so that one turn stays short.
        base::RunLoop::main().post([] { Browser::shared().drain(); });
        return;
    case PipeOutput::Stop::Full:
        // The rest goes as soon as the pipe has room, whether or not the
        // browser writes meanwhile: the watcher waits for room and wakes
        // the main loop, whose drain sends on.
        if (!wantsRoom.exchange(true) && stopPipe[1] >= 0) {
            char byte = 0;
            [[maybe_unused]] auto written = ::write(stopPipe[1], &byte, 1);
        }
        return;
    case PipeOutput::Stop::Failed:
        broken = true;
        base::RunLoop::main().post([] { Browser::shared().drain(); });
        return;
    }
}

void Browser::send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
    // A session belongs to the browser that made it: with that browser gone,
    // its command goes nowhere (and starts no new browser).
    if (!sessionId.empty() ? !isRunning() : !ensureRunning()) {
        base::RunLoop::main().post([reply = std::move(reply)] {
            if (reply) reply(std::nullopt, "the browser is not running");
        });
        return;
    }
    Impl& d = *impl_;
    int id = d.nextId++;
    Json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // A navigation waits for its server, which may be slow: it does not count
    // towards a hang. Everything else the browser answers at once, but for
    // what a page's document may hold up (see watch).
    bool counted = method != "Page.navigate";
    d.replies[id] = Impl::Waiting{std::move(reply), counted, sessionId, {}};
    if (method == "Target.attachToTarget" && params.is_object())
        d.replies[id].target = params.value("targetId", std::string());
    // The wait for an answer starts with the first command sent to a quiet
    // browser, and anew with each command to the browser itself after none.
    if (counted) {
        const bool quiet = d.pending.load() == 0 && d.sessionPending.load() == 0;
        const int before = (sessionId.empty() ? d.pending : d.sessionPending).fetch_add(1);
        if (quiet || (sessionId.empty() && before == 0)) d.lastProgress = steadyNanos();
    }
    // Text from publications need not be valid UTF-8: bad bytes are replaced.
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, ">> %.300s\n", text.c_str());
    text.push_back('\0');
    d.output.append(std::move(text));
    d.flush();
}

void Browser::listen(const std::string& sessionId, const std::weak_ptr<BrowserSessionListener>& listener) {
    impl_->listeners[sessionId] = listener;
}

void Browser::forget(const std::string& sessionId) {
    Impl& d = *impl_;
    d.listeners.erase(sessionId);
}

void Browser::drain() {
    Impl& d = *impl_;
    if (d.fd < 0) return;
    bool ended = d.broken || d.hung.load() || d.exited.load();
    char buffer[65536];
    std::size_t budget = 32u * 1024u * 1024u;   // per turn, so that one turn stays short
    while (!ended && budget > 0) {
        ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n > 0) {
            d.input.append(buffer, static_cast<std::size_t>(n));
            budget -= std::min(budget, static_cast<std::size_t>(n));
            d.lastProgress = steadyNanos();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;   // end of file or a read error: the browser has gone
    }
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.drainPosted = false;
    }
    d.wakeup.notify_all();

    // Only what came since the last look is searched for message ends: a
    // large message read over many turns is looked at once.
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = d.input.find('\0', std::max(start, d.inputScanned))) != std::string::npos;
         start = end + 1) {
        messages.push_back(d.input.substr(start, end - start));
        d.inputScanned = 0;
    }
    d.input.erase(0, start);
    d.inputScanned = d.input.size();
    if (d.input.size() > kMaxMessageBytes) ended = true;
    if (budget == 0 && !ended) base::RunLoop::main().post([] { Browser::shared().drain(); });

    unsigned epoch = d.epoch;
    for (const std::string& text : messages) {
        if (d.epoch != epoch) return;   // lost and perhaps started again while dispatching
        d.dispatch(text, epoch);
    }
    if (d.epoch != epoch) return;
    // The browser is asked for its version: it answers at once while it
    // runs, whatever its pages do.
    if (!ended && d.probeWanted.load() && !d.probing) {
        d.probing = true;
        send("Browser.getVersion", Json::object(), {}, [](const std::optional<Json>&, const std::string&) {
            Impl& again = *Browser::shared().impl_;
            again.probing = false;
            again.probeWanted = false;
        });
    }
    d.flush();
    if (ended) {
        const bool hung = d.hung.load();
        // Slow is not broken: a browser that has shown no page and did not
        // answer in time does not count towards giving it up, and the next
        // one is given twice the time. One that may not open the files it
        // needs is broken, however long it is given.
        if (hung && !d.loadedPage && descriptorShortage().empty()) {
            if (d.startsWithoutPage > 0) --d.startsWithoutPage;
            if (d.hangsWithoutPage.load() < kMostHangDoublings) ++d.hangsWithoutPage;
        }
        d.lose(hung ? "the browser stopped answering" : "the browser has gone");
    }
}

void Browser::Impl::dispatch(const std::string& text, unsigned atEpoch) {
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, "<< %.300s\n", text.c_str());
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        auto it = replies.find(id->get<int>());
        if (it == replies.end()) return;
        Reply reply = std::move(it->second.reply);
        if (it->second.counted) (it->second.session.empty() ? pending : sessionPending).fetch_sub(1);
        if (!it->second.target.empty() && message.contains("result") && message["result"].is_object())
            if (std::string joined = message["result"].value("sessionId", std::string()); !joined.empty())
                sessionTargets[joined] = it->second.target;
        replies.erase(it);
        if (!reply) return;
        if (auto error = message.find("error"); error != message.end()) {
            std::string why = error->is_object() ? error->value("message", std::string("error")) : "error";
            reply(std::nullopt, why);
        } else {
            reply(message.value("result", Json::object()), {});
        }
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    Json params = message.value("params", Json::object());
    std::string session = message.value("sessionId", std::string());
    if (*method == "Target.attachedToTarget" && params.is_object() && params["targetInfo"].is_object()) {
        std::string joined = params.value("sessionId", std::string());
        if (!joined.empty()) sessionTargets[joined] = params["targetInfo"].value("targetId", std::string());
    }
    // A page closed or crashed: its sessions have gone with it.
    if ((*method == "Target.targetDestroyed" || *method == "Target.targetCrashed") && params.is_object()) {
        const std::string target = params.value("targetId", std::string());
        std::vector<std::string> gone;
        for (const auto& [joined, page] : sessionTargets)
            if (page == target && !target.empty()) gone.push_back(joined);
        for (const std::string& joined : gone) {
            if (epoch != atEpoch) return;
            // Its owner hears first (see lose).
            if (auto it = listeners.find(joined); it != listeners.end()) {
                auto listener = it->second.lock();
                listeners.erase(it);
                if (listener) listener->pageLost();
                if (epoch != atEpoch) return;
            }
            endSession(joined, "the page has gone");
        }
        return;
    }
    if (*method == "Target.detachedFromTarget" && params.is_object()) {
        std::string gone = params.value("sessionId", std::string());
        if (gone.empty()) return;
        // Its owner hears first (see lose).
        if (auto it = listeners.find(gone); it != listeners.end()) {
            auto listener = it->second.lock();
            listeners.erase(it);
            if (listener) listener->pageLost();
        }
        if (epoch == atEpoch) endSession(gone, "the page's session has gone");
        return;
    }
    auto it = listeners.find(session);
    if (it == listeners.end()) return;
    if (auto listener = it->second.lock()) {
        if (epoch == atEpoch) listener->browserEvent(*method, params);
    } else {
        listeners.erase(it);
    }
}

void Browser::Impl::endSession(const std::string& session, const std::string& reason) {
    sessionTargets.erase(session);
    std::vector<Reply> ended;
    for (auto it = replies.begin(); it != replies.end();) {
        if (it->second.session != session) {
            ++it;
            continue;
        }
        if (it->second.counted) sessionPending.fetch_sub(1);
        ended.push_back(std::move(it->second.reply));
        it = replies.erase(it);
    }
    // (An answer may lose the browser, or send on: the replies were taken
    // out first, and each is answered once.)
    for (Reply& reply : ended)
        if (reply) reply(std::nullopt, reason);
}

void Browser::Impl::lose(const std::string& reason) {
    TRACE("web engine: %s; it starts again on the next use", reason.c_str());
    lastLoss = reason;
    ++epoch;
    stop();
    auto lostReplies = std::move(replies);
    auto lostListeners = std::move(listeners);
    auto awaited = std::move(lossAwaited);
    replies.clear();
    listeners.clear();
    lossAwaited.clear();
    sessionTargets.clear();
    pending = 0;
    sessionPending = 0;
    probeWanted = false;
    probing = false;
    // The owners of the sessions hear first that their pages have gone, so
    // that the errors answering their commands then are known as the loss's.
    for (auto& [session, weak] : lostListeners)
        if (auto listener = weak.lock()) listener->browserLost();
    for (auto& then : awaited)
        if (then) then();
    for (auto& [id, waiting] : lostReplies)
        if (waiting.reply) waiting.reply(std::nullopt, reason);
}

} // namespace web
