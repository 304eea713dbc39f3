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
};

// Writes the archive at path; false when it cannot be written.
bool writeZip(const std::string& path, const std::vector<ZipItem>& items);

} // namespace testsupport
