// Fuzzes the zip reader behind EPUB books: the input is an archive, listed,
// read entry by entry and unpacked into a scratch folder with small caps.
#include "fuzz/FuzzSupport.h"

#include "platform/base/Zip.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    fuzzsupport::writeScratch("book.epub", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& scratch = fuzzsupport::scratchFolder();
    auto zip = base::Zip::open(scratch + "/book.epub");
    if (!zip) return 0;
    for (const base::ZipEntry& entry : zip->entries()) {
        auto bytes = zip->read(entry.name, 1u << 20);
        check(!bytes || bytes->size() <= (1u << 20), "a read stays within its cap");
    }
    const std::string dest = scratch + "/unpacked";
    base::ZipLimits limits;
    limits.maxTotalBytes = 4u << 20;
    limits.maxEntries = 200;
    const bool ok = zip->extractAll(dest, limits);
    if (ok) {
        for (const base::ZipEntry& entry : zip->entries())
            check(base::Zip::normalisedName(entry.name).has_value() && !entry.isSymlink,
                  "an archive unpacks only when every name is safe");
    }
    std::error_code error;
    std::filesystem::remove_all(dest, error);
    return 0;
}
