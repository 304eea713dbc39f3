// End-to-end runs of the host program on the sample book. Each session
// script of tests/host/sessions runs headless on the virtual clock with the
// event log on; its log must equal the golden log
// tests/host/golden/<session>.log line for line, and each screenshot it
// writes must match its golden picture tests/host/golden/<session>/<shot>.png
// within a small tolerance (text and edges may be drawn a little apart by
// another build of the drawing libraries).
//
// Every session starts from empty user defaults (its own BOOKLOOM_HOME). A
// session that follows another (see `follows`) runs right after that one in
// the same home, so it finds what the first one stored: a bookmark kept
// across a restart of the host. Paths of the build's resources folder are
// written "<resources>" in the logs, so the goldens hold no path of one
// machine.
//
// After an intended change of what a session does, write the goldens again
// with BOOKLOOM_UPDATE_GOLDENS=1 in the environment of this test (for
// example `BOOKLOOM_UPDATE_GOLDENS=1 ctest -R HostSession`) and review the
// difference before committing it.
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace host_session_test {

namespace fs = std::filesystem;

namespace {

// A pixel counts as different when a channel differs by more than this...
constexpr int kChannelTolerance = 24;
// ...and a picture matches while at most this share of its pixels differ.
constexpr double kDifferentShare = 0.005;

std::string sourceDir() { return std::string(BOOKLOOM_SOURCE_DIR) + "/tests/host"; }

bool updating() {
    const char* v = std::getenv("BOOKLOOM_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// The share of pixels that differ beyond the channel tolerance; 1 when the
// sizes differ.
double differentShare(const gfx::Image& a, const gfx::Image& b) {
    if (a.pixelSize().width != b.pixelSize().width || a.pixelSize().height != b.pixelSize().height) return 1.0;
    const int w = int(a.pixelSize().width), h = int(a.pixelSize().height);
    long long different = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
            if (worst > kChannelTolerance) ++different;
        }
    }
    return w * h == 0 ? 0.0 : double(different) / (double(w) * h);
}

// The book a session opens: the sample book, or for the sessions named after
// a variant of it ("<variant>" or "<variant>_<more>"), the variant the build
// packs beside it (book-<variant>).
std::string bookFor(const std::string& session) {
    for (const std::string variant : {"hard_flip", "corner_flip", "slider_panel", "magazine"})
        if (session == variant || session.starts_with(variant + "_")) return std::string(SAMPLE_BOOK_DIR) + "-" + variant;
    return SAMPLE_BOOK_DIR;
}

// The session that runs before this one with the same user defaults, or "".
std::string follows(const std::string& session) {
    if (session == "slider_panel_kept") return "slider_panel";
    return "";
}

// Sessions named "..._share" run with the panels' share button shown.
bool sharing(const std::string& session) { return session.ends_with("_share"); }

// The device profile a session runs on: "phone_tall" and its followers
// ("phone_tall_...") on the tall phone, the others on the default tablet.
std::string deviceFor(const std::string& session) {
    if (session == "phone_tall" || session.starts_with("phone_tall_")) return "phone-tall";
    return "";
}

// Runs a session's script on its book headless, with `home` as the host's
// home (user defaults and the other writable folders).
testsupport::ProgramRun runSession(const std::string& name, const std::string& home, const std::string& shots,
                                   const std::string& log, std::string* command) {
    const std::string script = sourceDir() + "/sessions/" + name + ".script";
    *command = "BOOKLOOM_HOME=" + quote(home) + " " + quote(BOOKLOOM_HOST_EXE) + " --headless --resources " +
               quote(std::string(BOOKLOOM_BINARY_DIR) + "/resources") + " --book " + quote(bookFor(name)) +
               " --script " + quote(script) + " --shots " + quote(shots) + " --log " + quote(log) +
               (sharing(name) ? " --share" : "") +
               (deviceFor(name).empty() ? std::string() : " --device " + deviceFor(name)) + " 2>&1";
    return testsupport::runProgram(*command);
}

// The log's lines with the build's resources folder written "<resources>".
std::vector<std::string> readLog(const std::string& path) {
    const std::string resources = std::string(BOOKLOOM_BINARY_DIR) + "/resources";
    std::vector<std::string> lines = readLines(path);
    for (std::string& line : lines)
        for (auto at = line.find(resources); at != std::string::npos; at = line.find(resources, at))
            line.replace(at, resources.size(), "<resources>");
    return lines;
}

class HostSession : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(HostSession, LogAndScreenshotsMatchTheGoldens) {
    const std::string name = GetParam();
    testsupport::TempDir dir;
    const std::string home = dir.sub("home");
    std::string command;
    if (const std::string first = follows(name); !first.empty()) {
        const testsupport::ProgramRun before =
            runSession(first, home, dir.sub("first-shots"), dir.sub("first-events.log"), &command);
        ASSERT_EQ(before.status, 0) << command << "\n" << before.out;
    }
    const std::string log = dir.sub("events.log");
    const std::string shots = dir.sub("shots");
    const testsupport::ProgramRun run = runSession(name, home, shots, log, &command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
    // A share request reaches the host, which prints it.
    if (sharing(name)) {
        EXPECT_NE(run.out.find("share request: type 8, picture "), std::string::npos) << run.out;
    }

    const std::string goldenLog = sourceDir() + "/golden/" + name + ".log";
    const std::string goldenShots = sourceDir() + "/golden/" + name;
    std::vector<std::string> written;
    if (fs::is_directory(shots))
        for (const auto& entry : fs::directory_iterator(shots)) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());

    if (updating()) {
        // Readable by everyone, as the other files of the tree are.
        const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read;
        {
            std::ofstream out(goldenLog, std::ios::trunc);
            for (const std::string& line : readLog(log)) out << line << '\n';
        }
        fs::permissions(goldenLog, readable);
        fs::remove_all(goldenShots);
        if (!written.empty()) fs::create_directories(goldenShots);
        for (const std::string& shot : written) {
            fs::copy_file(shots + "/" + shot, goldenShots + "/" + shot);
            fs::permissions(goldenShots + "/" + shot, readable);
        }
        GTEST_SKIP() << "wrote the goldens of " << name;
    }

    // The log, line for line.
    const std::vector<std::string> lines = readLog(log);
    const std::vector<std::string> golden = readLines(goldenLog);
    ASSERT_FALSE(golden.empty()) << "no golden log " << goldenLog;
    const std::size_t common = std::min(lines.size(), golden.size());
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_EQ(lines[i], golden[i]) << "first difference at line " << i + 1 << " of " << goldenLog
                                       << " (BOOKLOOM_UPDATE_GOLDENS=1 writes the goldens again)";
    EXPECT_EQ(lines.size(), golden.size()) << "the log and " << goldenLog << " differ in length";

    // The screenshots: the same names as the goldens, each within the
    // tolerance.
    std::vector<std::string> expected;
    if (fs::is_directory(goldenShots))
        for (const auto& entry : fs::directory_iterator(goldenShots)) expected.push_back(entry.path().filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    for (const std::string& shot : expected) {
        auto got = gfx::Image::fromFile(shots + "/" + shot);
        auto want = gfx::Image::fromFile(goldenShots + "/" + shot);
        ASSERT_TRUE(got) << shot;
        ASSERT_TRUE(want) << shot;
        EXPECT_LE(differentShare(*got, *want), kDifferentShare) << shot << " differs from its golden picture";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleBook, HostSession,
                         ::testing::Values("launch", "swipe", "goto", "back", "rotate", "panel", "cover_flow",
                                           "components", "exercise"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The galleries, slideshows and strips of the third section, and its quiz
// and jigsaw puzzle.
INSTANTIATE_TEST_SUITE_P(SampleBookGalleries, HostSession,
                         ::testing::Values("gallery", "gallery_pinch", "gallery_escape", "carousel_panorama", "slideshow",
                                           "slideshow_touches", "quiz", "puzzle"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// Scroll views show their content only inside their frames: the columns
// and lists page, and the tall phone's letterbox bands.
INSTANTIATE_TEST_SUITE_P(Clipping, HostSession, ::testing::Values("columns", "phone_tall"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The same pages under the other turning styles and control panels; the
// slider panel's bookmark is found again by a second run of the host.
INSTANTIATE_TEST_SUITE_P(SampleBookVariants, HostSession,
                         ::testing::Values("hard_flip", "corner_flip", "slider_panel", "slider_panel_kept",
                                           "slider_panel_share", "magazine"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The slider panel in a hurried reader's hands: Esc over each of its
// lists, page keys under its shown bars, a quick drag of its page slider.
INSTANTIATE_TEST_SUITE_P(SliderPanelHurried, HostSession,
                         ::testing::Values("slider_panel_escape", "slider_panel_keys", "slider_panel_quick_slider"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// Pages turned in a hurry: quick short flicks, and the cover ribbons that
// must follow them (the thumbnails above them); page keys pressed while the
// pages turn, or in a turn's first moments; a drag beginning within a frame
// of a key.
INSTANTIATE_TEST_SUITE_P(Hurried, HostSession,
                         ::testing::Values("cover_ribbons", "keys_mid_turn", "hard_flip_keys", "hard_flip_cover",
                                           "corner_flip_keys", "goto_cut_short"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

} // namespace host_session_test
