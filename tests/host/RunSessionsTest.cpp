// The sessions scripts/run plays headless, one for each sample book
// (samples/sessions/<name>.script), run by the host on the packed book as
// scripts/run runs them: every shot the session names is written, none is a
// blank page, and each differs from the one before it (a turn, a page, a
// search or a panel came between them). The EPUB book's session needs the
// headless browser.
#include "platform/gfx/Image.h"
#include "platform/web/Browser.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace run_sessions_test {

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::string sessionPath(const std::string& name) {
    return std::string(BOOKLOOM_SOURCE_DIR) + "/samples/sessions/" + name + ".script";
}

// The names of a session's shots, in the order it takes them.
std::vector<std::string> shotsOf(const std::string& script) {
    std::ifstream in(script);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command, name;
        if (words >> command >> name && command == "shot") names.push_back(name);
    }
    return names;
}

// A pixel counts as different when a channel differs by more than this.
constexpr int kChannelTolerance = 24;

bool samePixel(std::uint32_t p, std::uint32_t q) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > kChannelTolerance) return false;
    return true;
}

// The share of the pixels of the screen's middle (all but 64 points at the
// top and the bottom, where the readers' bars and the panels' buttons lie)
// that differ from its commonest colour: a page drawn has its pictures or
// its text there, a blank page next to nothing.
double drawnShare(const gfx::Image& image) {
    const int w = int(image.pixelSize().width), h = int(image.pixelSize().height);
    std::map<std::uint32_t, long> counts;
    std::vector<std::uint32_t> pixels;
    for (int y = 64; y < h - 64; y += 2)
        for (int x = 0; x < w; x += 2) {
            pixels.push_back(image.pixelAt(x, y));
            ++counts[pixels.back()];
        }
    if (pixels.empty()) return 0;
    const std::uint32_t common =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const auto drawn = std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return !samePixel(p, common); });
    return double(drawn) / double(pixels.size());
}

// The share of pixels that differ between two shots; 1 when their sizes do.
double differentShare(const gfx::Image& a, const gfx::Image& b) {
    if (a.pixelSize().width != b.pixelSize().width || a.pixelSize().height != b.pixelSize().height) return 1;
    const int w = int(a.pixelSize().width), h = int(a.pixelSize().height);
    long different = 0, all = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2, ++all)
            if (!samePixel(a.pixelAt(x, y), b.pixelAt(x, y))) ++different;
    return all == 0 ? 0 : double(different) / double(all);
}

class RunSession : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(RunSession, ShowsItsBookInShotsOfDrawnPagesEachUnlikeTheOneBefore) {
    const std::string name = GetParam();
    if (name == "epub" && web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    const std::string script = sessionPath(name);
    const std::vector<std::string> shots = shotsOf(script);
    ASSERT_GE(shots.size(), 4u) << script << ": a first page, a turn, a later page and a search or panel";

    testsupport::TempDir dir;
    const std::string resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
    const std::string book = resources + (name == "book" ? "/book" : "/book-" + name);
    const std::string command = "BOOKLOOM_HOME=" + quote(dir.sub("home")) + " " + quote(BOOKLOOM_HOST_EXE) +
                                " --headless --resources " + quote(resources) + " --book " + quote(book) +
                                " --script " + quote(script) + " --shots " + quote(dir.sub("shots")) + " --log " +
                                quote(dir.sub("run.log")) + " 2>&1";
    const testsupport::ProgramRun run = testsupport::runProgram(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out;

    gfx::ImagePtr before;
    for (const std::string& shot : shots) {
        SCOPED_TRACE(shot);
        gfx::ImagePtr image = gfx::Image::fromFile(dir.sub("shots") + "/" + shot + ".png");
        ASSERT_TRUE(image) << "no shot written";
        EXPECT_GT(drawnShare(*image), 0.01) << "a blank page";
        if (before) {
            EXPECT_GT(differentShare(*image, *before), 0.01) << "the same picture as the shot before";
        }
        before = image;
    }
}

// Each book the build packs (the sample, its variants, the document books)
// has its session, and each session its book.
TEST(RunSessions, EverySampleBookHasASessionAndEverySessionABook) {
    std::vector<std::string> books, sessions;
    for (const auto& entry : fs::directory_iterator(std::string(BOOKLOOM_BINARY_DIR) + "/resources")) {
        const std::string folder = entry.path().filename().string();
        if (!entry.is_directory() || !fs::exists(entry.path() / "book.xml")) continue;
        if (folder == "book") books.push_back("book");
        else if (folder.starts_with("book-")) books.push_back(folder.substr(5));
    }
    for (const auto& entry : fs::directory_iterator(std::string(BOOKLOOM_SOURCE_DIR) + "/samples/sessions"))
        if (entry.path().extension() == ".script") sessions.push_back(entry.path().stem().string());
    std::sort(books.begin(), books.end());
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(books, sessions);
}

INSTANTIATE_TEST_SUITE_P(SampleBooks, RunSession,
                         ::testing::Values("book", "hard_flip", "corner_flip", "slider_panel", "magazine", "pdf", "epub"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

} // namespace run_sessions_test
