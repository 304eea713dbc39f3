#pragma once
// Helpers of the book tests: temporary publication folders, and the fixture
// publications of tests/book/fixtures packed into them.
#include <string>
#include <string_view>

namespace booktest {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path()/name
    std::string sub(std::string_view name) const;

private:
    std::string path_;
};

// The readable sources of a fixture publication.
std::string fixtureSource(std::string_view name);
// Packs fixture `name` into a new folder under `dir` and returns its path.
std::string packFixture(std::string_view name, const TempDir& dir);
// Writes bytes to a file, creating its folder.
void writeFile(const std::string& path, std::string_view bytes);

} // namespace booktest
