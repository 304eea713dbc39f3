#pragma once
// Helpers of the book tests: temporary publication folders, and the fixture
// publications of tests/book/fixtures packed into them.
#include "tests/support/TempDir.h"
#include <string>
#include <string_view>

namespace booktest {

using TempDir = testsupport::TempDir;

// The readable sources of a fixture publication.
std::string fixtureSource(std::string_view name);
// Packs fixture `name` into a new folder under `dir` and returns its path.
std::string packFixture(std::string_view name, const TempDir& dir);
// Writes bytes to a file, creating its folder.
void writeFile(const std::string& path, std::string_view bytes);

} // namespace booktest
