/*
 * Maps local files to addresses on a local HTTP host and maps those addresses back to files below
 * one root folder. LocalContent::document resolves a file URL into a canonical root and an encoded
 * path, placeAt then adds the host and port, and fileFor accepts addresses of that host and port
 * and has fileAt find the file. openFile takes a canonical path and opens it with links refused on
 * every component, so a link put in after the path was resolved makes the open fail. The content
 * policy, the MIME types and the base64 routines stand on their own.
 */
#include "platform/web/LocalContent.h"

#include "platform/base/Object.h"
#include "platform/base/Url.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace web {

namespace fs = std::filesystem;

namespace {

// weakly_canonical resolves links in the part of the path that exists and tidies the rest as text,
// so a missing file still gives a path. Callers that need the file to exist must check for it.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path out = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return out;
}

// A comparison of text, so both paths must be canonical already. The slash added to the root keeps
// "/a/bookmarks/x" from counting as below "/a/book"; the root itself is not below itself.
bool isBelow(const fs::path& file, const fs::path& root) {
    auto fileText = file.native();
    auto rootText = root.native();
    if (rootText.empty()) return false;
    if (rootText.back() != '/') rootText += '/';
    return fileText.size() > rootText.size() && fileText.compare(0, rootText.size(), rootText) == 0;
}

std::atomic<bool>& walkSetting() {
    static std::atomic<bool> walk{false};
    return walk;
}

// The names of a path's components; none when one is empty, "." or ".."
// (the paths opened here are canonical: such a name is never meant).
std::optional<std::vector<std::string>> componentsOf(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The "<=" gives a trailing slash one more round with an empty name: "a/b" yields two names,
    // while "a/b/" and "" are refused.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

// Keeps errno across close, so that callers still see why the open before it failed. A negative
// descriptor is accepted, which lets them pass on a failed open.
int closing(int fd) {
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    errno = saved;
    return -1;
}

// Opens `names` below the folder `from`, none of them a link: the folders
// on the way as paths only, the last with `flags`. -1 with errno otherwise.
int walk(int from, const std::vector<std::string>& names, int flags) {
    // `from` stays the caller's to close; the folders opened on the way are closed here. `names`
    // must not be empty, as the last one is taken without a check.
    int folder = from;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        // O_NOFOLLOW covers just the last component of a path, hence one open for each name. With
        // O_PATH it would open the link itself, and O_DIRECTORY turns that into a failure.
        int next = ::openat(folder, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder != from) closing(folder);
        if (next < 0) return -1;
        folder = next;
    }
    int fd = ::openat(folder, names.back().c_str(), flags | O_NOFOLLOW);
    if (folder != from) closing(folder);
    return fd;
}

// openat2 with links refused on every component (and, with `beneath`,
// nothing outside the folder `from`); -1 with errno ENOSYS where the kernel
// (or a filter in front of it) has no openat2.
int openNoLinks(int from, const char* path, int flags, bool beneath) {
    // Pretends the call is absent, which sends openFile down the walk.
    if (walkSetting().load()) {
        errno = ENOSYS;
        return -1;
    }
    // Zeroed because openat2 rejects a mode other than zero when no file is being created.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
    long fd = ::syscall(SYS_openat2, from, path, &how, sizeof how);
    // Some filters answer a call they do not know with EPERM.
    if (fd < 0 && errno == EPERM) errno = ENOSYS;
    return static_cast<int>(fd);
}

} // namespace

void LocalContent::setWalkComponents(bool walk) {
    base::onTestReset("web.LocalContent.walkComponents", [] { walkSetting() = false; });
    walkSetting() = walk;
}

std::optional<LocalContent::OpenFile> LocalContent::openFile(const std::string& rootPath, const std::string& file) {
    // The root's path without its last slash ("" for "/"), then the file's
    // path below it.
    std::string_view root = rootPath;
    // Makes "/" fit the same arithmetic as other roots: for the file "/a.html" the root is "" and
    // the relative path "a.html".
    if (!root.empty() && root.back() == '/') root.remove_suffix(1);
    // The size test comes first: it ensures that file[root.size()] exists and that a name follows
    // the slash.
    if (rootPath.empty() || rootPath.front() != '/' || file.size() <= root.size() + 1 ||
        file.compare(0, root.size(), root) != 0 || file[root.size()] != '/')
        return std::nullopt;
    const std::string relative = file.substr(root.size() + 1);
    // The leading slash is cut off, as componentsOf would see an empty first name and refuse the
    // path.
    auto rootNames = root.empty() ? std::optional(std::vector<std::string>()) : componentsOf(root.substr(1));
    auto fileNames = componentsOf(relative);
    if (!rootNames || !fileNames) return std::nullopt;
    // Without blocking (a file swapped for a pipe) nor taking a terminal.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int folder = openNoLinks(AT_FDCWD, rootPath.c_str(), folderFlags, false);
    // ENOSYS alone leads to the walk. Another error, such as a link met in the root, remains a
    // failure. errno must be read here, before another call can change it.
    const bool walking = folder < 0 && errno == ENOSYS;
    if (walking) {
        folder = ::open("/", folderFlags);
        if (folder >= 0 && !rootNames->empty()) {
            // walk does not close the folder it starts from, so "/" is kept apart and closed after
            // it.
            int top = folder;
            folder = walk(top, *rootNames, folderFlags);
            closing(top);
        }
    }
    int fd = -1;
    if (folder >= 0) fd = walking ? walk(folder, *fileNames, flags) : openNoLinks(folder, relative.c_str(), flags, true);
    closing(folder);
    if (fd < 0) return std::nullopt;
    // Asked of the open descriptor and not of the path, so kind and size belong to the very file
    // that was opened. Folders, pipes and devices are refused, and O_NONBLOCK, needed just for the
    // open, is taken off again.
    struct stat info {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        closing(fd);
        return std::nullopt;
    }
    // The descriptor is handed out open; the size is the one at the time of fstat and does not
    // follow later writes.
    return OpenFile{fd, static_cast<std::uint64_t>(info.st_size)};
}

// form-action and base-uri are spelled out because default-src does not stand in for them.
// connect-src is, to leave out the data: and blob: that default-src allows.
const char* LocalContent::contentSecurityPolicy() {
    return "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
           "connect-src 'self'; form-action 'self'; base-uri 'self'";
}

std::optional<LocalDocument> LocalContent::document(const std::string& fileUrl, const std::string& root) {
    auto url = base::Url::parse(fileUrl);
    if (!url || !url->isFileUrl()) return std::nullopt;
    std::string path = url->path();
    // System calls end a path at a NUL, so the file reached would differ from the text compared.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    auto file = resolved(path);
    if (!file) return std::nullopt;
    // Without a root, the folder is that of the path as written. A link "/a/x.html" to "/b/x.html"
    // therefore gives no document: the resolved file is not below "/a".
    auto folder = resolved(root.empty() ? fs::path(path).parent_path() : fs::path(root));
    if (!folder || !isBelow(*file, *folder)) return std::nullopt;
    LocalDocument doc;
    doc.root = folder->native();
    // Skips the slash after the root, unless the root is "/" and ends with it: "/books/a.html"
    // below "/books" is cut at 7, "/a.html" below "/" at 1, both giving "a.html".
    std::string relative = file->native().substr(doc.root.size() + (doc.root.back() == '/' ? 0 : 1));
    // Encoded before the query and fragment are added, so that a "?" or "#" in a file's name is
    // not read as the start of one.
    doc.path = "/" + base::Url::percentEncode(relative, "/");
    if (!url->query().empty()) doc.path += "?" + url->query();
    if (!url->fragment().empty()) doc.path += "#" + url->fragment();
    return doc;
}

// Needs `path` from document. The host should come in lower case, since fileFor lowers the
// address's host but not this one.
void LocalDocument::placeAt(std::string hostName, int portNumber) {
    host = std::move(hostName);
    port = portNumber;
    address = "http://" + host + ":" + std::to_string(port) + path;
}

bool LocalContent::isLocalAddress(std::string_view text) {
    auto url = base::Url::parse(text);
    if (!url) return false;
    std::string host = url->host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // A final dot marks a fully qualified name, so "localhost." is the same host.
    if (!host.empty() && host.back() == '.') host.pop_back();
    constexpr std::string_view name = "localhost";
    // Accepts "localhost" and names ending in ".localhost"; "notlocalhost" fails because a "t"
    // stands before the suffix.
    return host.size() >= name.size() && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
           (host.size() == name.size() || host[host.size() - name.size() - 1] == '.');
}

std::optional<std::string> LocalContent::fileFor(const LocalDocument& doc, const std::string& text) {
    auto url = base::Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    std::string host = url->host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The host is empty until placeAt has run, and up to then no address matches.
    if (doc.host.empty() || host != doc.host || url->port() != doc.port) return std::nullopt;
    return fileAt(doc.root, url->path());
}

std::optional<std::string> LocalContent::fileAt(const std::string& root, const std::string& path) {
    if (root.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // relative_path drops the leading slash; joined with it, "/a.html" would replace the root
    // instead of going below it. Resolving comes before isBelow, so ".." and links are judged by
    // where they lead. `root` is not resolved here and must be canonical.
    auto file = resolved(fs::path(root) / fs::path(path).relative_path());
    if (!file || !isBelow(*file, root)) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(*file, error)) return std::nullopt;
    return file->native();
}

std::string LocalContent::mimeType(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".xhtml", "application/xhtml+xml; charset=utf-8"}, {".xml", "application/xml"},
        {".css", "text/css; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".svg", "image/svg+xml"}, {".webp", "image/webp"},
        {".ico", "image/x-icon"}, {".mp3", "audio/mpeg"}, {".ogg", "audio/ogg"}, {".wav", "audio/wav"},
        {".mp4", "video/mp4"}, {".webm", "video/webm"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"}, {".otf", "font/otf"},
    };
    // Takes the last dot onwards: "a.tar.gz" gives ".gz", which is not in the table. A file named
    // just ".html" has no extension.
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [ext, type] : types)
        if (extension == ext) return type;
    return "application/octet-stream";
}

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    base64Append(out, data, size);
    return out;
}

// Grows `out` once and fills the new room in place. `data` must not point into `out`, as the
// resize may move its text.
void base64Append(std::string& out, const std::uint8_t* data, std::size_t size) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t start = out.size();
    // Rounds up to whole groups, dividing before multiplying: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.resize(start + (size + 2) / 3 * 4);
    char* to = out.data() + start;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for 0 or 1 bytes.
    for (; i + 2 < size; i += 3) {
        unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        *to++ = alphabet[v >> 18];
        *to++ = alphabet[(v >> 12) & 63];
        *to++ = alphabet[(v >> 6) & 63];
        *to++ = alphabet[v & 63];
    }
    // One or two bytes are left, and the missing ones count as zero bits: "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (i < size) {
        unsigned v = unsigned(data[i]) << 16 | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0u);
        *to++ = alphabet[v >> 18];
        *to++ = alphabet[(v >> 12) & 63];
        *to++ = i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
        *to++ = '=';
    }
}

// Strict: the padding must be there, and a space or line break makes the whole text fail.
std::optional<std::string> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::size_t end = text.size();
    int padding = 0;
    // Takes off two "=" at most; a third stays in the text and is refused as a character without a
    // value.
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    if ((end + padding) % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(end / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        int v = value(text[i]);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        // "TQ==" has T = 19 and Q = 16, so the buffer is 19 * 64 + 16 = 1232 with 12 bits; 1232 >>
        // 4 = 77 is "M". The 4 bits left at the end are dropped unchecked.
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    return out;
}

} // namespace web
