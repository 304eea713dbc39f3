#pragma once
// Writes small zip archives for tests: plain files, folders and, for the
// refusal cases, entries with hostile names or a symbolic-link mode.
#include <string>
#include <vector>

namespace testsupport {

struct ZipItem {
    std::string name;
    std::string bytes;
    bool symlink = false;  // stored with a Unix link mode; bytes is the target
    bool stored = false;   // no compression (EPUB's "mimetype")
    // When not 0: the bytes are stored as they are, and the entry's headers
    // then name this compression method (12 bzip2, 14 LZMA, ...), as an
    // archive in a method a reader may not support.
    unsigned short labelledMethod = 0;
};

// Writes the archive at path; false when it cannot be written.
bool writeZip(const std::string& path, const std::vector<ZipItem>& items);

} // namespace testsupport
