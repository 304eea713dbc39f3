/*
 * Finds fixture publications in the source tree, packs them into a test's temporary folder, and
 * writes raw files for tests that need their own.
 */
#include "BookFixtures.h"

#include "tools/bookpack/Packer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace booktest {



std::string fixtureSource(std::string_view name) {
    return std::string(BOOKLOOM_SOURCE_DIR) + "/tests/book/fixtures/" + std::string(name);
}

std::string packFixture(std::string_view name, const TempDir& dir) {
    std::string out = dir.sub(name);
    std::string error;
    std::vector<std::string> warnings;
    bool ok = bookpack::Packer::pack(fixtureSource(name), out, error, warnings);
    // A failed pack is recorded but does not stop the test: the path still comes back.
    EXPECT_TRUE(ok) << error;
    return out;
}

void writeFile(const std::string& path, std::string_view bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace booktest
