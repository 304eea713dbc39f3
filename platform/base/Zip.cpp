/*
 * Reads zip archives through minizip: lists the entries, reads one into memory, or unpacks them
 * all below a folder. open() walks the archive's directory into entries_, and extractAll() checks
 * that whole list (count, names, links, methods, declared sizes) before it writes, then walks the
 * archive again in the same order. Sizes are checked twice, as declared and as really unpacked.
 * Reading and unpacking both move the single current entry of the shared handle, and nothing here
 * locks it, so calls on one Zip must not overlap.
 */
#include "platform/base/Zip.h"

#include "platform/base/Files.h"
#include "platform/base/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

namespace base {

namespace {

constexpr std::size_t kNameMax = 4096;
constexpr std::size_t kChunk = 64 * 1024;

unzFile handleOf(void* h) { return static_cast<unzFile>(h); }

// Writes the whole buffer; false on any short write.
bool writeAll(int fd, const char* data, std::size_t size) {
    // write() may take less than it was given, say 40000 of 65536 bytes; the loop then goes on
    // with the remaining 25536.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::unique_ptr<Zip> Zip::open(const std::string& path) {
    if (path.empty() || Files::isDirectory(path)) return nullptr;
    unzFile h = unzOpen64(path.c_str());
    if (!h) return nullptr;
    // From here the Zip owns the handle, and its destructor closes it.
    std::unique_ptr<Zip> zip(new Zip(h));
    zip->readDirectory();
    return zip;
}

Zip::~Zip() {
    if (handle_) unzClose(handleOf(handle_));
}

// Entries are stored in archive order, which extractAll() relies on. An error part way clears the
// list, so it holds the whole directory or nothing.
bool Zip::readDirectory() {
    if (directoryRead_) return true;
    directoryRead_ = true;
    unzFile h = handleOf(handle_);
    int rc = unzGoToFirstFile(h);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char name[kNameMax + 1] = {};
        if (unzGetCurrentFileInfo64(h, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            entries_.clear();
            return false;
        }
        ZipEntry e;
        // The length comes from the directory, not from the first NUL, so a NUL inside the name is
        // kept and can be noticed. For an overlong name the buffer may lack a terminator, which is
        // why the size test below must come before the length() call.
        e.name.assign(name, info.size_filename < kNameMax ? info.size_filename : kNameMax);
        // A stored name longer than the buffer, or one holding a NUL, is
        // kept in a form normalisedName refuses.
        if (info.size_filename > kNameMax || e.name.size() != std::char_traits<char>::length(name))
            e.name.push_back('\0');
        e.compressedSize = info.compressed_size;
        e.uncompressedSize = info.uncompressed_size;
        e.isDirectory = !e.name.empty() && e.name.back() == '/';
        e.method = static_cast<unsigned>(info.compression_method);
        // Unix-made archives keep the file mode in the high half of the
        // external attributes.
        const unsigned madeBy = static_cast<unsigned>(info.version >> 8);
        // Example: attributes 0xA1FF0000 give mode 0xA1FF, octal 120777, whose type bits are those
        // of a symbolic link.
        const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
        e.isSymlink = madeBy == 3 && (mode & S_IFMT) == S_IFLNK;
        entries_.push_back(std::move(e));
        rc = unzGoToNextFile(h);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        entries_.clear();
        return false;
    }
    return true;
}

// Turns a stored name into a relative path that cannot climb out of its folder: "a//./b/" becomes
// "a/b". A ".." part is refused wherever it stands, even in "a/../b", which would stay inside.
std::optional<std::string> Zip::normalisedName(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // "C:" style drive prefixes are absolute elsewhere.
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;
    std::string out;
    std::size_t start = 0;
    // The bound is inclusive, so a name ending in "/" gets one more round with an empty part,
    // which is skipped. After the last part start is size + 1 and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out.push_back('/');
            out.append(part);
        }
        start = end + 1;
    }
    // Names such as "." or "./" leave nothing. extractAll() refuses the whole archive for such an
    // entry.
    if (out.empty()) return std::nullopt;
    return out;
}

// The name must match the stored one exactly, case included; it is not normalised first. An entry
// of exactly maxBytes is still read.
std::optional<std::vector<std::uint8_t>> Zip::read(std::string_view name, std::size_t maxBytes) {
    unzFile h = handleOf(handle_);
    // minizip needs a terminated string, which a string_view does not promise.
    const std::string wanted(name);
    if (unzLocateFile(h, wanted.c_str(), 1) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(h, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    if ((info.version >> 8) == 3 && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK) return std::nullopt;
    // Refuses by declared size before unpacking anything. That size may be wrong, so the loop
    // below also counts the real bytes.
    if (info.uncompressed_size > maxBytes) return std::nullopt;
    // The zip library hands out an entry it cannot decompress as its raw
    // bytes: such an entry is unreadable, not read.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return std::nullopt;
    if (unzOpenCurrentFile(h) != UNZ_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    char buf[kChunk];
    bool ok = true;
    for (;;) {
        int n = unzReadCurrentFile(h, buf, sizeof buf);
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        // Tested before the insert, so out never grows past maxBytes.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) { ok = false; break; }
        out.insert(out.end(), buf, buf + n);
    }
    // A bad checksum shows at close.
    if (unzCloseCurrentFile(h) != UNZ_OK) ok = false;
    if (!ok) return std::nullopt;
    return out;
}

// Answers true only when every entry was unpacked. A failure or cancel during writing removes the
// file in progress, but files from earlier entries stay in dest.
bool Zip::extractAll(const std::string& dest, const ZipLimits& limits) {
    if (!readDirectory() && entries_.empty()) return false;
    // The whole list first: a refused archive writes nothing.
    if (entries_.size() > limits.maxEntries) {
        TRACE("zip: %zu entries, more than the %zu allowed", entries_.size(), limits.maxEntries);
        return false;
    }
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const ZipEntry& e : entries_) {
        auto n = normalisedName(e.name);
        if (!n || e.isSymlink) {
            TRACE("zip: refused entry \"%s\"", e.name.c_str());
            return false;
        }
        // Written as it is stored, it would be its compressed bytes
        // called a success.
        if (!e.isDirectory && !e.readable()) {
            TRACE("zip: entry \"%s\" is compressed by method %u, which is not read", e.name.c_str(), e.method);
            return false;
        }
        names.push_back(*n);
    }
    // What the entries say they hold is known before anything is written.
    std::uint64_t declared = 0;
    // The second test catches a sum that wraps: with the limit at the largest 64-bit value, that
    // value plus 2 gives 1, which is less than the 2 just added.
    for (const ZipEntry& e : entries_) {
        declared += e.uncompressedSize;
        if (declared > limits.maxTotalBytes || declared < e.uncompressedSize) {
            TRACE("zip: the entries hold more than the %llu bytes allowed",
                  static_cast<unsigned long long>(limits.maxTotalBytes));
            return false;
        }
    }
    if (!Files::createDirectories(dest) || !Files::isDirectory(dest)) return false;

    unzFile h = handleOf(handle_);
    std::uint64_t total = 0;
    // The handle and entries_ advance together, so index i means the same entry in both, and
    // names[i] is its checked path. A step left out on either side would write contents under the
    // wrong name.
    int rc = unzGoToFirstFile(h);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (rc != UNZ_OK) return false;
        const std::string target = Files::join(dest, names[i]);
        if (entries_[i].isDirectory) {
            if (!Files::createDirectories(target)) return false;
        } else {
            // An archive need not list the folders its files are in, so the parents are made here.
            if (!Files::createDirectories(Files::deletingLastComponent(target))) return false;
            // Nothing below dest is a link (no entry makes one), but a
            // file already there is replaced rather than written through.
            ::unlink(target.c_str());
            // O_NOFOLLOW makes the open fail if a link has appeared at this path since the unlink.
            // The mode stored in the archive is not applied.
            int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            bool ok = unzOpenCurrentFile(h) == UNZ_OK;
            if (ok) {
                char buf[kChunk];
                for (;;) {
                    int n = unzReadCurrentFile(h, buf, sizeof buf);
                    if (n < 0) { ok = false; break; }
                    if (n == 0) break;
                    // Polled once per chunk, so a cancel takes effect after at most 64 KiB more of
                    // unpacked data. Relaxed order is enough, as only the flag itself is read.
                    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed)) { ok = false; break; }
                    // Counts across all entries, and before the write, so the bytes written stay
                    // within the limit even if the declared sizes were too small.
                    total += static_cast<std::uint64_t>(n);
                    if (total > limits.maxTotalBytes) {
                        TRACE("zip: more than %llu bytes unpacked, stopped",
                              static_cast<unsigned long long>(limits.maxTotalBytes));
                        ok = false;
                        break;
                    }
                    if (!writeAll(fd, buf, static_cast<std::size_t>(n))) { ok = false; break; }
                }
                // Runs after a failed read or write too, since the entry was opened. A checksum
                // mismatch is reported here, after the data has already been written.
                if (unzCloseCurrentFile(h) != UNZ_OK) ok = false;
            }
            ::close(fd);
            if (!ok) {
                // No half-written file is left behind.
                ::unlink(target.c_str());
                return false;
            }
        }
        // The result is looked at only at the start of the next round, so reaching the end of the
        // list after the last entry is not taken for an error.
        rc = unzGoToNextFile(h);
    }
    return true;
}

} // namespace base
