#pragma once
// Reading zip archives (the EPUB container) and unpacking them safely.
//
// extractAll writes every entry below one destination folder and nowhere
// else: before anything is written, the whole list of entries is checked,
// and an archive with an absolute name, a ".." component, a backslash, a
// symbolic-link entry, an entry in a compression method other than stored
// or deflate (which could only be written still compressed), more entries
// than allowed or entries that say they hold more bytes than allowed is
// refused as a whole. While writing, the uncompressed bytes are counted against a cap, so an
// archive whose headers understate its sizes stops at the cap too. Either
// refusal is an extraction failure.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct ZipLimits {
    std::uint64_t maxTotalBytes = 1ull << 30;  // 1 GiB uncompressed
    std::size_t maxEntries = 10000;
    // When set, extraction stops (a failure) soon after it becomes true:
    // another thread can call off an unpacking that is no longer wanted.
    const std::atomic<bool>* cancel = nullptr;
};

struct ZipEntry {
    std::string name;  // as stored in the archive
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    bool isDirectory = false;
    bool isSymlink = false;
    // The compression method number: 0 stored and 8 deflate are read; any
    // other (bzip2, LZMA, encryption, ...) is not.
    unsigned method = 0;
    bool readable() const { return method == 0 || method == 8; }
};

class Zip {
public:
    // None when the file is missing or is not a zip archive.
    static std::unique_ptr<Zip> open(const std::string& path);
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // The entries in archive order; empty when the directory cannot be read.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // One entry's bytes; none when it is missing, unreadable (also in a
    // compression method that is not read), a link, or larger than maxBytes.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name, std::size_t maxBytes);
    // Writes every entry below dest (created when missing), overwriting
    // files already there. False when the archive is refused (see above) or
    // an entry cannot be read or written; entries written before a failure
    // part way stay.
    bool extractAll(const std::string& dest, const ZipLimits& limits = {});

    // The entry name as a relative path of plain components ("a/./b//c" is
    // "a/b/c"), or none when it is absolute, has a ".." component, a
    // backslash or a NUL, or names nothing.
    static std::optional<std::string> normalisedName(std::string_view name);

private:
    explicit Zip(void* handle) : handle_(handle) {}
    bool readDirectory();
    void* handle_ = nullptr;
    std::vector<ZipEntry> entries_;
    bool directoryRead_ = false;
};

} // namespace base
