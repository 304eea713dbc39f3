#include "tests/support/ZipMaker.h"

#include <sys/stat.h>

#include <minizip/zip.h>

namespace testsupport {

bool writeZip(const std::string& path, const std::vector<ZipItem>& items) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    bool ok = true;
    for (const ZipItem& item : items) {
        zip_fileinfo info{};
        const unsigned mode = item.symlink ? (S_IFLNK | 0777u) : (S_IFREG | 0644u);
        info.external_fa = static_cast<uLong>(mode) << 16;
        // Version made by: Unix (3) in the high byte, so readers look at the mode.
        const int method = item.stored ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip4_64(z, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    item.stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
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
    return ok;
}

} // namespace testsupport
