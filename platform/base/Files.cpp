#include "platform/base/Files.h"

#include "platform/base/FolderListing.h"
#include "platform/base/PathForms.h"
#include "platform/base/Trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace base {

namespace {

struct Roots {
    std::mutex mutex;
    std::string resources;   // set by the host
    std::string album;       // set by the host
    std::function<bool(const std::string&)> beforeRename;
};
Roots& roots() {
    static auto* r = new Roots;
    return *r;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

// Base of the writable roots other than config: $BOOKLOOM_HOME, else
// $XDG_DATA_HOME/bookloom, else ~/.local/share/bookloom.
std::string dataBase() {
    // A relative folder is taken from the working folder at the time, so
    // that every path under the roots is absolute (file addresses need it).
    std::string home = env("BOOKLOOM_HOME");
    if (!home.empty()) return absolutePath(home);
    std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/bookloom";
    std::string user = env("HOME");
    if (user.empty()) user = fs::temp_directory_path().string();
    return user + "/.local/share/bookloom";
}

std::string configPath() {
    std::string home = env("BOOKLOOM_HOME");
    if (!home.empty()) return absolutePath(home) + "/config";
    std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/bookloom";
    std::string user = env("HOME");
    if (user.empty()) user = fs::temp_directory_path().string();
    return user + "/.config/bookloom";
}

std::string albumPath() {
    {
        std::lock_guard lock(roots().mutex);
        if (!roots().album.empty()) return roots().album;
    }
    return dataBase() + "/album";
}

// Writable roots are created on first use, private to the user.
std::string ensureRoot(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        fs::create_directories(path, ec);
        if (!ec) ::chmod(path.c_str(), 0700);
    }
    return path;
}

std::vector<std::string> writableRoots() {
    std::string base = dataBase();
    return {configPath(), base + "/documents", base + "/support", albumPath(), base + "/print"};
}

bool fsyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// ---- roots ----

std::string Files::resources() {
    {
        std::lock_guard lock(roots().mutex);
        if (!roots().resources.empty()) return roots().resources;
    }
    std::string fromEnv = env("BOOKLOOM_RESOURCES");
    if (!fromEnv.empty()) return fromEnv;
    return fs::path(executableDir() + "/../share/bookloom/resources").lexically_normal().string();
}

std::string Files::config() { return ensureRoot(configPath()); }
std::string Files::documents() { return ensureRoot(dataBase() + "/documents"); }
std::string Files::support() { return ensureRoot(dataBase() + "/support"); }
std::string Files::album() { return ensureRoot(albumPath()); }
std::string Files::print() { return ensureRoot(dataBase() + "/print"); }

void Files::setResourcesRoot(const std::string& dir) {
    std::lock_guard lock(roots().mutex);
    roots().resources = dir;
}

void Files::setAlbumRoot(const std::string& dir) {
    std::lock_guard lock(roots().mutex);
    roots().album = dir;
}

void Files::configureFromArguments(int argc, const char* const* argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--resources") setResourcesRoot(argv[++i]);
        else if (arg == "--album") setAlbumRoot(argv[++i]);
    }
}

bool Files::isInsideWritableRoot(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    for (const std::string& root : writableRoots()) {
        fs::path r = fs::weakly_canonical(fs::absolute(root, ec), ec);
        if (ec) continue;
        auto rel = target.lexically_relative(r);
        if (rel.empty() || rel == ".") continue;   // the root itself
        if (*rel.begin() == "..") continue;
        return true;
    }
    return false;
}

// ---- files ----

bool Files::exists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Files::isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::optional<Bytes> Files::readBytes(const std::string& path, std::size_t maxBytes) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // Opened without blocking, so that a FIFO or a device with nobody on the
    // other side cannot hold the reader: only a regular file is read, and it
    // goes back to blocking reads once its kind is known.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // Closes the file and answers none, with errno set to why.
    auto fail = [fd](int why) -> std::optional<Bytes> {
        ::close(fd);
        errno = why;
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return fail(EINVAL);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return fail(EFBIG);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return fail(EFBIG);   // grew while reading
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

int Files::whyUnreadable(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int why = 0;
    if (::fstat(fd, &st) != 0) why = errno;
    else if (S_ISDIR(st.st_mode)) why = EISDIR;
    else if (!S_ISREG(st.st_mode)) why = EINVAL;
    ::close(fd);
    return why;
}

std::optional<std::string> Files::readText(const std::string& path, std::size_t maxBytes) {
    auto bytes = readBytes(path, maxBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Files::isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        // Runs of plain ASCII, which is nearly all of a publication's XML,
        // eight bytes at a time.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= text.size()) break;
        unsigned char c = b(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        char32_t cp = c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            if ((b(i + k) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b(i + k) & 0x3F);
        }
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

namespace {

// The temporaries writeAtomic saw in each folder it wrote into, so that a
// write into a folder of many files does not read the whole folder again.
// A folder is read at the first write into it in this process, at each
// explicit Files::removeStaleTemporaries, and again whenever its time of
// change is not the one left by this process's own last write or removal
// there (another program, or another part of this one, changed it since).
// Between reads, a write checks only the temporaries of its own target seen
// at the last read or written by this process since. What the time of
// change can miss (a change by another program in the same clock tick as
// one of ours, or while one of our writes is under way) stays for a later
// read, at the latest in the next process: nothing is ever removed on the
// strength of what is remembered, each file is checked again first.
struct SweptFolder {
    // The folder read (another folder put in its place is read again) and
    // its time of change as last seen.
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    // Temporaries not removed yet (too young, or held by a live writer), by
    // the start of their name ("." + target + ".tmp-").
    std::map<std::string, std::vector<std::string>, std::less<>> temporaries;

    bool isSeenAs(const struct stat& st) const {
        return device == st.st_dev && inode == st.st_ino && changed.tv_sec == st.st_mtim.tv_sec &&
               changed.tv_nsec == st.st_mtim.tv_nsec;
    }
    void seeAs(const struct stat& st) {
        device = st.st_dev;
        inode = st.st_ino;
        changed = st.st_mtim;
    }
};

struct TemporarySweeps {
    std::mutex mutex;
    std::map<std::string, SweptFolder, std::less<>> folders; // by folder path
    std::size_t folderReads = 0;
};

TemporarySweeps& temporarySweeps() {
    static auto* s = new TemporarySweeps;
    return *s;
}

// Folders remembered at most; past it all are forgotten and read again at
// their next write.
constexpr std::size_t kMaxSweptFolders = 1024;

// What stands between a writeAtomic temporary's target name and its six
// letters or digits.
constexpr std::string_view kTemporaryInfix = ".tmp-";

// True for a name shaped as a writeAtomic temporary: "." + target + ".tmp-"
// + six letters or digits.
bool isTemporaryName(std::string_view n) {
    const std::size_t tail = kTemporaryInfix.size() + Files::kTemporarySuffixLength;
    if (n.size() < 1 + tail || n[0] != '.' || n.substr(n.size() - tail, kTemporaryInfix.size()) != kTemporaryInfix)
        return false;
    const std::string_view suffix = n.substr(n.size() - Files::kTemporarySuffixLength);
    return std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The start of a temporary's name that names its target.
std::string temporaryNameStart(std::string_view n) {
    return std::string(n.substr(0, n.size() - Files::kTemporarySuffixLength));
}

// Every temporary-shaped name of the folder, by the start of the name.
void readTemporaries(int dirFd, SweptFolder& folder) {
    folder.temporaries.clear();
    int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (isTemporaryName(n)) folder.temporaries[temporaryNameStart(n)].emplace_back(n);
    }
    ::closedir(d);
}

enum class Leftover { Removed, MayBecomeOne, NotOne };

// Removes the entry n of the folder when it is a leftover of a process that
// died mid-way: only our own regular file, left long enough ago that no
// process can be starting on it, and not locked by a live one. One that is
// ours but too young or locked may still become a leftover.
Leftover removeIfLeftover(int dirFd, const std::string& dir, const std::string& n) {
    int fd = ::openat(dirFd, n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Leftover::NotOne;
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    bool old = ours && std::time(nullptr) - st.st_mtime >= Files::kStaleTemporarySeconds;
    bool unlocked = old && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    Leftover result = Leftover::NotOne;
    if (unlocked && ::unlinkat(dirFd, n.c_str(), 0) == 0) {
        TRACE("removed the leftover temporary file %s/%s", dir.c_str(), n.c_str());
        result = Leftover::Removed;
    } else if (ours && !unlocked) {
        result = Leftover::MayBecomeOne;
    }
    ::close(fd);
    return result;
}

// Removes the stale ones of names; keeps in it those that may still become
// stale (too young, or held by a live writer), drops the rest.
std::size_t removeStaleTemporaryNames(int dirFd, const std::string& dir, std::vector<std::string>& names) {
    std::size_t removed = 0;
    std::vector<std::string> kept;
    for (const std::string& n : names) {
        switch (removeIfLeftover(dirFd, dir, n)) {
        case Leftover::Removed: ++removed; break;
        case Leftover::MayBecomeOne: kept.push_back(n); break;
        case Leftover::NotOne: break;
        }
    }
    names = std::move(kept);
    return removed;
}

// Removes the stale temporaries of path; reads the folder when readFolder
// is set, or when it was not read yet or changed since (see SweptFolder).
std::size_t sweepTemporaries(const std::string& path, const std::string& prefix, bool readFolder) {
    if (path.empty() || path.find('\0') != std::string::npos) return 0;
    std::string dir = Files::deletingLastComponent(path);
    if (dir.empty()) dir = ".";
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    struct stat st {};
    if (::fstat(dirFd, &st) != 0) {
        ::close(dirFd);
        return 0;
    }
    auto& sweeps = temporarySweeps();
    std::lock_guard lock(sweeps.mutex);
    auto it = sweeps.folders.find(dir);
    if (it == sweeps.folders.end()) {
        if (sweeps.folders.size() >= kMaxSweptFolders) sweeps.folders.clear();
        it = sweeps.folders.emplace(dir, SweptFolder{}).first;
        readFolder = true;
    }
    SweptFolder& folder = it->second;
    if (readFolder || !folder.isSeenAs(st)) {
        // The time of change before the read: a change made while it reads
        // shows at the next write.
        folder.seeAs(st);
        readTemporaries(dirFd, folder);
        ++sweeps.folderReads;
    }
    std::size_t removed = 0;
    if (auto own = folder.temporaries.find(prefix); own != folder.temporaries.end()) {
        removed = removeStaleTemporaryNames(dirFd, dir, own->second);
        if (own->second.empty()) folder.temporaries.erase(own);
        // Our own removals changed the folder.
        if (removed > 0 && ::fstat(dirFd, &st) == 0) folder.seeAs(st);
    }
    ::close(dirFd);
    return removed;
}

// Makes a temporary file at name, whose last six characters ("XXXXXX") it
// replaces with letters and digits, as mkostemp does, but with the mode
// given: the kernel takes the umask (or the folder's default ACL) off it as
// for any new file. O_EXCL makes it a new file, never one that was there and
// never through a link. The descriptor, or -1 with errno set.
int makeTemporary(std::vector<char>& name, mode_t mode) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kSuffix = Files::kTemporarySuffixLength;
    if (name.size() < kSuffix + 1) {
        errno = EINVAL;
        return -1;
    }
    char* suffix = name.data() + name.size() - 1 - kSuffix;
    // Names in use are tried again with other letters, as mkostemp does.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char random[kSuffix];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            // No random bytes to be had: the time and a count still give
            // names that differ, and O_EXCL keeps each one new.
            static std::atomic<unsigned> count{0};
            const auto mix = static_cast<unsigned long long>(std::time(nullptr)) * 1000003ull + ::getpid() * 7919ull +
                             count.fetch_add(1) * 104729ull + static_cast<unsigned>(attempt);
            for (std::size_t i = 0; i < kSuffix; ++i) random[i] = static_cast<unsigned char>(mix >> (8 * i));
        }
        for (std::size_t i = 0; i < kSuffix; ++i) suffix[i] = kLetters[random[i] % (sizeof kLetters - 1)];
        const int fd = ::open(name.data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// After writeAtomic put name into dir: the folder's new time of change is
// this process's own, and a temporary-shaped name it wrote is noted.
void noteWritten(const std::string& dir, std::string_view name) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return;
    auto& sweeps = temporarySweeps();
    std::lock_guard lock(sweeps.mutex);
    auto it = sweeps.folders.find(dir);
    if (it == sweeps.folders.end() || it->second.device != st.st_dev || it->second.inode != st.st_ino) return;
    it->second.changed = st.st_mtim;
    if (isTemporaryName(name)) {
        auto& names = it->second.temporaries[temporaryNameStart(name)];
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
}

} // namespace

bool Files::writeAtomic(const std::string& path, const void* data, std::size_t size, Access access) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::string dir = deletingLastComponent(path);
    if (dir.empty()) dir = ".";
    // Cheap after the first write into the folder: see sweepTemporaries.
    sweepTemporaries(path, temporaryPrefix(path), false);
    std::string tmpl = appendComponent(dir, temporaryPrefix(path) + "XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = makeTemporary(name, access == Access::Private ? 0600 : 0666);
    if (fd < 0) return false;
    // The error of the step that failed, for the caller to read in errno.
    int failure = 0;
    // Held until the rename is done: a later sweep sees the lock and leaves
    // this file alone while the write is alive.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            ok = false;
            break;
        }
        if (n == 0) {
            failure = ENOSPC;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    auto step = [&](bool done) {
        if (ok && !done) {
            failure = errno ? errno : EIO;
            ok = false;
        }
    };
    // A private file is the user's alone also under a umask that would
    // leave it wider or narrower (0600 less the umask).
    if (ok && access == Access::Private) step(::fchmod(fd, 0600) == 0);
    if (ok) step(::fsync(fd) == 0);
    if (ok) {
        std::function<bool(const std::string&)> hook;
        {
            std::lock_guard lock(roots().mutex);
            hook = roots().beforeRename;
        }
        errno = 0;
        if (hook) step(hook(path));
    }
    if (ok) step(::rename(name.data(), path.c_str()) == 0);
    if (!ok) ::unlink(name.data());
    ::close(fd);
    if (!ok) {
        errno = failure;
        return false;
    }
    noteWritten(dir, lastComponent(path));
    fsyncPath(dir, O_RDONLY | O_DIRECTORY);
    return true;
}

std::string Files::temporaryPrefix(std::string_view path) {
    return "." + lastComponent(path) + std::string(kTemporaryInfix);
}

std::optional<std::string> Files::temporaryTargetName(std::string_view name) {
    if (!isTemporaryName(name)) return std::nullopt;
    const std::string start = temporaryNameStart(name);   // "." + target + ".tmp-"
    const std::size_t targetLength = start.size() - 1 - kTemporaryInfix.size();
    if (targetLength == 0) return std::nullopt;
    return start.substr(1, targetLength);
}

std::size_t Files::removeStaleTemporaries(const std::string& path) {
    return sweepTemporaries(path, temporaryPrefix(path), true);
}

bool Files::writeAtomic(const std::string& path, std::string_view bytes, Access access) {
    return writeAtomic(path, bytes.data(), bytes.size(), access);
}

bool Files::writeAtomic(const std::string& path, const Bytes& bytes, Access access) {
    return writeAtomic(path, bytes.data(), bytes.size(), access);
}

bool Files::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec && fs::is_directory(path, ec)) return true;
    // Said in errno, as the other file operations do.
    errno = ec ? ec.value() : ENOTDIR;
    return false;
}

std::vector<std::string> Files::list(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Files::removeLeftover(const std::string& path) {
    const std::string dir = deletingLastComponent(path);
    const std::string name = lastComponent(path);
    if (!isSafeComponent(name)) return false;
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    const bool removed = removeIfLeftover(dirFd, dir, name) == Leftover::Removed;
    ::close(dirFd);
    return removed;
}

bool Files::remove(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

bool Files::removeTree(const std::string& path) {
    if (path.empty() || !isInsideWritableRoot(path)) {
        TRACE("removeTree refused: %s", path.c_str());
        return false;
    }
    std::error_code ec;
    auto n = fs::remove_all(path, ec);
    return !ec && n > 0;
}

// ---- path text ----

std::string Files::join(std::string_view a, std::string_view b) {
    std::string out(a);
    out += '/';
    out += b;
    return out;
}

std::string Files::appendComponent(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.back() == '/') a.remove_suffix(1);
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    if (out.back() != '/') out += '/';
    out += b;
    return out;
}

std::string Files::lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Files::extension(std::string_view path) {
    std::string last = lastComponent(path);
    if (last == "/") return {};
    auto dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

std::string Files::deletingLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    std::string_view head = path.substr(0, slash);
    while (head.size() > 1 && head.back() == '/') head.remove_suffix(1);
    return std::string(head);
}

std::string Files::deletingExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path);
    return std::string(path.substr(0, dot));
}

// ---- names from publications ----

namespace {

// The quick answer for a name under an absolute root: walks the name's own
// components with lstat (one call each) and answers true when none of them is
// a symbolic link, or when the walk meets one that does not exist (nothing
// below it exists either, so nothing below it can be a link). Such a name
// ends inside the root wherever the root itself leads. False means "not
// known": a link on the way, a component that is neither a folder nor the
// last, an error other than a missing entry, or a relative root; the full
// resolution then decides. `nameStart` is where the name begins in `path`.
// On true, `presence` says whether the walk reached the file or met a
// missing component. Each prefix is probed in place (its '/' briefly made a
// NUL); `path` is as it was on return.
bool staysInsideWithoutLinks(std::string& path, std::size_t nameStart, Files::Presence& presence) {
    presence = Files::Presence::Unknown;
    if (path.empty() || path.front() != '/' || nameStart == 0 || nameStart > path.size()) return false;
    std::size_t end = nameStart;
    for (;;) {
        end = path.find('/', end);
        const bool last = end == std::string::npos;
        if (!last) path[end] = '\0';
        struct stat st {};
        const int rc = ::lstat(path.c_str(), &st);
        const int error = errno;
        if (!last) path[end] = '/';
        if (rc != 0) {
            if (error != ENOENT) return false;
            presence = Files::Presence::Missing;
            return true;
        }
        if (S_ISLNK(st.st_mode)) return false;
        if (last) {
            presence = Files::Presence::Present;
            return true;
        }
        if (!S_ISDIR(st.st_mode)) return false;
        ++end;
    }
}

} // namespace

std::optional<std::string> Files::mediaPath(std::string_view root, std::string_view name) {
    Presence presence = Presence::Unknown;
    return mediaPath(root, name, presence);
}

std::optional<std::string> Files::mediaPath(std::string_view root, std::string_view name, Presence& presence) {
    presence = Presence::Unknown;
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (root.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return std::nullopt;
        start = end + 1;
    }
    std::string path = appendComponent(root, name);
    switch (FolderListing::ask(root, name)) {
    case FolderListing::Answer::Missing:
        presence = Presence::Missing;
        return path;
    case FolderListing::Answer::Present:
        presence = Presence::Present;
        return path;
    case FolderListing::Answer::LookUp:
        break;
    }
    if (staysInsideWithoutLinks(path, path.size() - name.size(), presence)) return path;
    presence = Presence::Unknown;
    if (!resolvesInside(std::string(root), path)) {
        TRACE("refused %s: a symbolic link leads out of %s", path.c_str(), std::string(root).c_str());
        return std::nullopt;
    }
    return path;
}

bool Files::resolvesInside(const std::string& root, const std::string& path) {
    if (root.empty() || path.empty()) return false;
    // Both sides with every symbolic link resolved (the part that does not
    // exist yet taken as written): a link inside the folder that points
    // elsewhere inside it is fine, one that points out of it is not.
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) return false;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    // A link whose target cannot be resolved (missing, or a loop) is left
    // unresolved above; where it would lead is unknown, so it is refused.
    if (fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(fs::status(path, ec))) return false;
    fs::path rel = p.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

bool Files::isSafeComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Files::pathForResource(std::string_view name, std::string_view type,
                                                  std::string_view bundle) {
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    std::string base = resources();
    if (!bundle.empty()) {
        auto b = mediaPath(base, bundle);
        if (!b) return std::nullopt;
        base = *b;
    }
    auto path = mediaPath(base, file);
    if (!path || !exists(*path)) return std::nullopt;
    return path;
}

void Files::setBeforeRenameHookForTests(std::function<bool(const std::string&)> hook) {
    std::lock_guard lock(roots().mutex);
    roots().beforeRename = std::move(hook);
}

std::size_t Files::folderReadsForTests() {
    std::lock_guard lock(temporarySweeps().mutex);
    return temporarySweeps().folderReads;
}

void Files::resetForTests() {
    {
        std::lock_guard lock(roots().mutex);
        roots().resources.clear();
        roots().album.clear();
        roots().beforeRename = nullptr;
    }
    std::lock_guard lock(temporarySweeps().mutex);
    temporarySweeps().folders.clear();
    temporarySweeps().folderReads = 0;
}

} // namespace base
