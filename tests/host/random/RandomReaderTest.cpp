// A random reader: the host runs the sample book headless with a seeded
// random script of taps, swipes, drags, keys, pinches, rotations, typing and
// Esc, at a reader's pace and faster (gaps down to 0 s, drags whose first
// move comes within a frame of a key), with the book reopened whenever it
// is closed. A fixed tail follows: Esc until nothing is open, Home, Right,
// and a drag. After it the book must be in step (the host's `check`, see
// host/HostCheck.h): the turner idle, the page shown the one the panel, the
// go-back history, the page slider and the cover layer name, Home on the
// home page, a key and a drag each turning one page on.
//
// Every turner and panel of the sample is tried (the default book: slider
// and basic panel; hard_flip; corner_flip; slider_panel; magazine), starting
// on the first page of each section and on the exercises page, with a few
// seeds each, once the launch is over. Further rows start their input at
// once, while the launch screen shows, and right after the reader closed
// the book and it reopened (its launch screen showing again). The scripts
// of faults found so far run as fixed rows with the same tail. A failing row prints its whole script: kept in
// tests/host/sessions with its golden log, it becomes a host session.
//
// BOOKLOOM_RANDOM_READER_SEEDS=N runs N seeds a row instead of the default
// (a longer search on a developer's machine; the media page's rows keep one),
// BOOKLOOM_RANDOM_READER_FIRST=K starts at seed K instead of 1.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace random_reader_test {

namespace {

// Actions of one random session, and the default seeds a row. A session
// that starts on the media page runs its web card in the real browser,
// whose answers come in real time, so every wait there is taken in real
// time too: those sessions are shorter and quicker, with one seed.
constexpr int kActions = 30;
constexpr int kDefaultSeeds = 2;
constexpr int kMediaActions = 14;
constexpr int kMediaSeeds = 1;
const char* const kMediaPage = "media";

const char* const kVariants[] = {"", "hard_flip", "corner_flip", "slider_panel", "magazine"};
// The first page of each section, and the exercises page.
const char* const kStartPages[] = {"page1", "night1", "gallery1", "media", "page8"};

// When the input starts: once the launch is over and the start page
// shows; at once, on the launch screen; or right after the book was closed
// and reopened.
enum class Start { AfterLaunch, InLaunch, AfterReopen };

struct Row {
    std::string name;
    std::string variant;   // "" for the sample book itself
    std::string page;      // the page the host starts on
    std::uint32_t seed = 0;
    std::string body;      // a fixed row's script; "" for a random one
    Start start = Start::AfterLaunch;
};

// GoogleTest names a row by its name, not by its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::string bookDir(const std::string& variant) {
    return variant.empty() ? std::string(SAMPLE_BOOK_DIR) : std::string(SAMPLE_BOOK_DIR) + "-" + variant;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end && *end == 0 && n >= 0 && n < 100000 ? int(n) : fallback;
}

// The generator's numbers: the raw output of the standard engine, which is
// the same on every platform (the distributions are not).
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // 0 .. n-1.
    int below(int n) { return int(engine_() % std::uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    template <class T, std::size_t N> const T& pick(const T (&list)[N]) { return list[below(int(N))]; }

private:
    std::mt19937 engine_;
};

// Gaps between actions: none, within a frame, quick and a reader's pace.
const char* const kGaps[] = {"0", "0", "0.01", "0.016", "0.04", "0.1", "0.2", "0.35", "0.6", "1", "1.5", "2.5"};
const char* const kDragSeconds[] = {"0.02", "0.05", "0.1", "0.2", "0.4", "0.8", "1.5"};
const char* const kKeys[] = {"left", "right", "right", "home", "back", "escape"};
const char* const kSwipes[] = {"left", "right", "up", "down", "left", "right"};
// Places worth a tap: the panels' buttons and bars, the page objects that
// go somewhere (the night sky, the galleries, a photo, the thumbnails).
const char* const kSpots[] = {"38 38",   "94 38",   "930 38",  "986 38",  "120 300", "512 756", "982 22",
                              "1002 22", "719 61",  "110 22",  "958 22",  "860 66",  "21 742",  "230 678",
                              "512 588", "512 330", "180 718", "400 162", "560 284", "860 505", "985 22",
                              "280 270", "160 588", "1006 565"};

// The auto-play button of the home page turns pages by themselves for the
// rest of the session: no random tap lands on it.
bool onAutoPlayButton(int x, int y) { return x >= 660 && x <= 928 && y >= 646 && y <= 710; }

std::string point(Dice& d) {
    for (;;) {
        const int x = d.between(0, 1023), y = d.between(0, 767);
        if (!onAutoPlayButton(x, y)) return std::to_string(x) + " " + std::to_string(y);
    }
}

// `actions` random actions; the gaps between them are the first `gaps`
// entries of kGaps.
std::string randomBody(std::uint32_t seed, int actions, int gaps) {
    Dice d(seed);
    std::ostringstream s;
    for (int i = 0; i < actions; ++i) {
        const int kind = d.below(100);
        if (kind < 16) {
            s << "tap " << point(d) << "\n";
        } else if (kind < 30) {
            s << "tap " << d.pick(kSpots) << "\n";
        } else if (kind < 40) {
            s << "swipe " << d.pick(kSwipes) << "\n";
        } else if (kind < 54) {
            s << "drag " << point(d) << " " << point(d) << " " << d.pick(kDragSeconds) << "\n";
        } else if (kind < 68) {
            s << "key " << d.pick(kKeys) << "\n";
        } else if (kind < 76) {
            // A drag whose first move comes within a frame of a key.
            s << "key " << d.pick(kKeys) << "\n";
            if (d.below(2)) s << "wait " << (d.below(2) ? "0.01" : "0.016") << "\n";
            const int y = d.between(80, 700), x = d.between(300, 900), dx = d.between(-500, 500);
            s << "drag " << x << " " << y << " " << std::clamp(x + dx, 0, 1023) << " " << y << " "
              << d.pick(kDragSeconds) << "\n";
        } else if (kind < 84) {
            s << "pinch " << point(d) << " " << (d.below(2) ? "0.5" : "1.8") << " " << (d.below(2) ? "0.3" : "0.8")
              << "\n";
        } else if (kind < 89) {
            s << "rotate " << d.between(1, 4) << "\n";
        } else if (kind < 92) {
            s << "type the\n" << (d.below(2) ? "enter\n" : "");
        } else {
            s << "key escape\n";
        }
        s << "wait " << kGaps[d.below(gaps)] << "\n";
    }
    return s.str();
}

std::string randomBody(const Row& row) {
    constexpr int kAllGaps = int(std::size(kGaps));
    if (row.page == kMediaPage) return randomBody(row.seed, kMediaActions, kAllGaps - 3);
    // Each way of starting draws its own scripts from the same seeds.
    const std::uint32_t salt = row.start == Start::InLaunch ? 1000 : row.start == Start::AfterReopen ? 2000 : 0;
    return randomBody(row.seed + salt, kActions, kAllGaps);
}

// The fixed tail and the checks after it.
std::string tail() {
    std::ostringstream s;
    s << "# the tail: the device as it started, Esc until nothing is open, Home, Right, a drag\n";
    // (A book closed at the end reopens on its home page after its launch.)
    s << "rotate 3\nwait 3.5\n";
    for (int i = 0; i < 6; ++i) s << "key escape\nwait 0.4\n";
    s << "wait 1\ncheck\n";
    s << "key home\nwait 2\ncheck page1\n";
    s << "key right\nwait 2\ncheck page2\n";
    s << "drag 900 465 300 465 0.3\nwait 2\ncheck page3\n";
    return s.str();
}

// Closes the book with its panel's own button (the basic panel's exit at
// the top, the slider panel's back-to-shelf in its shown bar); the host
// opens it again at once. The magazine panel shows no such button.
std::string closeBook(const std::string& variant) {
    if (variant == "slider_panel") return "tap 120 300\nwait 1\ntap 930 38\n";
    return "tap 512 5\n";
}

std::string script(const Row& row) {
    std::ostringstream s;
    s << "# random reader " << row.name << ": book " << (row.variant.empty() ? "book" : "book-" + row.variant)
      << ", --page " << row.page << ", --on-close reopen\n";
    if (row.start != Start::InLaunch) {
        // The start page, once the launch is over.
        s << "wait 4\ncheck " << row.page << "\n";
    }
    if (row.start == Start::AfterReopen) s << "# closed and reopened: the input follows at once\n" << closeBook(row.variant);
    s << (row.body.empty() ? randomBody(row) : row.body);
    s << tail();
    return s.str();
}

// The scripts of the faults found by readers, each with the tail.
std::vector<Row> fixedRows() {
    return {
        // Three keys 40 ms apart on each turner.
        {"keys_40ms", "", "page1", 0, "key right\nwait 0.04\nkey right\nwait 0.04\nkey right\nwait 4\n"},
        {"keys_40ms_hard_flip", "hard_flip", "page1", 0,
         "key right\nwait 0.04\nkey right\nwait 0.04\nkey right\nwait 4\n"},
        {"keys_40ms_corner_flip", "corner_flip", "page1", 0,
         "key right\nwait 0.04\nkey right\nwait 0.04\nkey right\nwait 4\n"},
        // A drag within a frame of a key's go-to.
        {"drag_in_goto", "", "page1", 0,
         "key right\nwait 1.5\nkey left\ndrag 700 400 400 400 0.05\nwait 2\nkey right\nwait 2\n"},
        {"drag_in_goto_slider_panel", "slider_panel", "page1", 0,
         "key right\nwait 1.5\nkey left\ndrag 700 400 400 400 0.05\nwait 2\nkey right\nwait 2\n"},
        // A plain tap 50 ms into a key's go-to, after the device was turned.
        {"tap_in_goto_gallery", "", "gallery4", 0,
         "rotate 1\nwait 1\nrotate 3\nwait 1\nkey left\nwait 0.05\ntap 512 400\nwait 2\nkey right\nwait 2\n"},
        // Esc over the slider panel's lists.
        {"slider_panel_lists_escape", "slider_panel", "page1", 0,
         "tap 120 300\nwait 1\ntap 1002 22\nwait 1\nkey escape\nwait 1\ntap 110 22\nwait 1\nkey escape\nwait 1\n"
         "tap 958 22\nwait 1\ntap 860 66\ntype the\nenter\nwait 1\nkey escape\nwait 1\n"},
        // A quick drag of the page slider.
        {"slider_panel_quick_slider", "slider_panel", "page1", 0,
         "tap 120 300\nwait 1\ndrag 21 742 1000 742 0.1\nwait 2\ntap 512 330\nwait 2\n"},
        // Touches on the slideshow, then the page's margin.
        {"slideshow_pinch", "", "gallery3", 0, "pinch 280 270 0.5 0.3\nwait 1\ndrag 280 270 130 270 1.5\nwait 1\n"},
        // Esc during a photo's lift.
        {"photo_escape_during_lift", "", "gallery1", 0, "tap 512 330\nwait 0.1\nkey escape\nwait 2\n"},
        // Home on the launch screen, early and as the launch ends, then
        // Right once the first page shows, on each turner; and Home right
        // after a reopen.
        {"home_in_launch", "", "page1", 0, "wait 1\nkey home\nwait 3\nkey right\nwait 2\nkey right\nwait 2\n",
         Start::InLaunch},
        {"home_late_in_launch", "", "page1", 0, "wait 1.9\nkey home\nwait 3\nkey right\nwait 2\n", Start::InLaunch},
        {"home_in_launch_slider_panel", "slider_panel", "page1", 0,
         "wait 1\nkey home\nwait 3\nkey right\nwait 2\nkey right\nwait 2\n", Start::InLaunch},
        {"home_in_launch_hard_flip", "hard_flip", "page1", 0, "wait 1\nkey home\nwait 3\nkey right\nwait 2\n",
         Start::InLaunch},
        {"home_in_launch_corner_flip", "corner_flip", "page1", 0, "wait 1\nkey home\nwait 3\nkey right\nwait 2\n",
         Start::InLaunch},
        {"home_after_reopen", "", "page1", 0, "key home\nwait 3\nkey right\nwait 2\n", Start::AfterReopen},
        {"home_after_reopen_slider_panel", "slider_panel", "page1", 0, "key home\nwait 3\nkey right\nwait 2\n",
         Start::AfterReopen},
    };
}

std::vector<Row> randomRows() {
    const int seeds = envInt("BOOKLOOM_RANDOM_READER_SEEDS", kDefaultSeeds);
    const int first = envInt("BOOKLOOM_RANDOM_READER_FIRST", 1);
    std::vector<Row> rows;
    for (const char* variant : kVariants)
        for (const char* page : kStartPages)
            for (int k = 0; k < (std::string(page) == kMediaPage ? std::min(seeds, kMediaSeeds) : seeds); ++k) {
                const std::uint32_t seed = std::uint32_t(first + k);
                Row row;
                row.variant = variant;
                row.page = page;
                row.seed = seed;
                row.name = std::string(*variant ? variant : "book") + "_" + page + "_seed" + std::to_string(seed);
                rows.push_back(row);
            }
    // Input from the first moment on the launch screen, and right after a
    // reopen (where the panel has a button that closes the book), on the
    // start pages in turn; the media page's real-time rows are left out.
    const char* const starts[] = {"page1", "night1", "gallery1", "page8"};
    for (const Start start : {Start::InLaunch, Start::AfterReopen})
        for (const char* variant : kVariants) {
            if (start == Start::AfterReopen && std::string(variant) == "magazine") continue;
            for (int k = 0; k < seeds; ++k) {
                const std::uint32_t seed = std::uint32_t(first + k);
                Row row;
                row.variant = variant;
                row.page = starts[(seed - 1) % std::size(starts)];
                row.seed = seed;
                row.start = start;
                row.name = std::string(start == Start::InLaunch ? "launch_" : "reopen_") + (*variant ? variant : "book") +
                           "_" + row.page + "_seed" + std::to_string(seed);
                rows.push_back(row);
            }
        }
    return rows;
}

std::vector<std::string> lastLines(const std::string& path, std::size_t n) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() > n) lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(n));
    return lines;
}

class RandomReader : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(RandomReader, TheBookIsInStepAfterTheTail) {
    const Row& row = GetParam();
    testsupport::TempDir dir;
    const std::string text = script(row);
    const std::string scriptPath = dir.sub("reader.script");
    {
        std::ofstream out(scriptPath);
        out << text;
    }
    const std::string log = dir.sub("events.log");
    const std::string command =
        "BOOKLOOM_HOME=" + quote(dir.sub("home")) + " " + quote(BOOKLOOM_HOST_EXE) + " --headless --resources " +
        quote(std::string(BOOKLOOM_BINARY_DIR) + "/resources") + " --book " + quote(bookDir(row.variant)) +
        " --page " + row.page + " --on-close reopen --script " + quote(scriptPath) + " --shots " +
        quote(dir.sub("shots")) + " --log " + quote(log) + " 2>&1";
    const testsupport::ProgramRun run = testsupport::runProgram(command);

    std::string events;
    for (const std::string& line : lastLines(log, 40)) events += "  " + line + "\n";
    const std::string keep = "\n--- the script (keep it as tests/host/sessions/<name>.script; its book is " +
                             (row.variant.empty() ? std::string("the sample book") : "book-" + row.variant) +
                             ", started with --page " + row.page + " --on-close reopen) ---\n" + text +
                             "--- the last lines of its event log ---\n" + events + "--- the host said ---\n" +
                             run.out;
    EXPECT_EQ(run.status, 0) << command << keep;
    EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << keep;
    EXPECT_EQ(run.out.find("Sanitizer"), std::string::npos) << keep;
}

INSTANTIATE_TEST_SUITE_P(Faults, RandomReader, ::testing::ValuesIn(fixedRows()),
                         [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

INSTANTIATE_TEST_SUITE_P(Seeds, RandomReader, ::testing::ValuesIn(randomRows()),
                         [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

} // namespace random_reader_test
