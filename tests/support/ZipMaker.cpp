/*
 * Writes the entries through minizip, then, if an entry asks for another method number, reads the
 * finished archive back and patches its headers. The patching walks the items and the central
 * directory side by side, so both must keep the same order.
 */
#include "tests/support/ZipMaker.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include <minizip/zip.h>

namespace testsupport {

namespace {

// Each byte goes through unsigned char first: a negative char such as 0xFF would otherwise
// sign-extend and overwrite the higher bytes.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
unsigned le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}
void put16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Sets the method field of the local and central headers of the entries
// that carry a labelled method.
bool labelMethods(const std::string& path, const std::vector<ZipItem>& items) {
    std::string b;
    {
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (b.size() < 22) return false;
    // The end record takes 22 bytes plus an optional comment, so the search for its signature
    // starts 22 bytes before the end and moves backwards.
    std::size_t end = b.size() - 22;
    while (end > 0 && le32(b, end) != 0x06054b50u) --end;
    if (le32(b, end) != 0x06054b50u) return false;
    std::size_t at = le32(b, end + 16);
    for (const ZipItem& item : items) {
        if (at + 46 > b.size() || le32(b, at) != 0x02014b50u) return false;
        const std::size_t local = le32(b, at + 42);
        if (item.labelledMethod != 0) {
            if (local + 30 > b.size()) return false;
            // The method stands at offset 10 of the central header but at 8 of the local one, and
            // both must agree.
            put16(b, at + 10, item.labelledMethod);
            put16(b, local + 8, item.labelledMethod);
        }
        // A central header is 46 fixed bytes, then name, extra field and comment; a 5-byte name
        // without the other two makes a step of 51.
        at += 46 + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

} // namespace

bool writeZip(const std::string& path, const std::vector<ZipItem>& items) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    bool ok = true;
    for (const ZipItem& item : items) {
        zip_fileinfo info{};
        const unsigned mode = item.symlink ? (S_IFLNK | 0777u) : (S_IFREG | 0644u);
        // The Unix mode, file type included, belongs in the upper 16 bits of the external
        // attributes.
        info.external_fa = static_cast<uLong>(mode) << 16;
        // Version made by: Unix (3) in the high byte, so readers look at the mode.
        const bool stored = item.stored || item.labelledMethod != 0;
        const int method = stored ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip4_64(z, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8 | 20, 0, 0) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!item.bytes.empty() &&
            zipWriteInFileInZip(z, item.bytes.data(), static_cast<unsigned>(item.bytes.size())) != ZIP_OK)
            ok = false;
        if (zipCloseFileInZip(z) != ZIP_OK) ok = false;
        if (!ok) break;
    }
    if (zipClose(z, nullptr) != ZIP_OK) ok = false;
    // The first labelled item starts one pass that patches all of them, hence the return inside
    // the loop.
    for (const ZipItem& item : items)
        if (ok && item.labelledMethod != 0) return labelMethods(path, items);
    return ok;
}

} // namespace testsupport
