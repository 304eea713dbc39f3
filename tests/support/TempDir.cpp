/*
 * Makes a folder named after the process id and a running counter, which keeps folders of
 * concurrent processes apart.
 */
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto p = std::filesystem::temp_directory_path() /
             ("bookloom-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    path_ = p.string();
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace testsupport
