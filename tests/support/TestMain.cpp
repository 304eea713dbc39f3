// Shared main of every test program: each test starts and ends with every
// process-wide state reset (virtual clock at 0, empty queues, no observers,
// defaults in a fresh folder), and the release pool drained.
#include "platform/base/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Leak reports the test programs do not own. Pango starts fontconfig in a
// thread of its own when the first font map is made; a short test that ends
// while that thread still fills fontconfig's caches leaves its patterns
// unreachable at exit, which shows only on a busy machine. Nothing of ours
// allocates through fontconfig but that start-up.
#define BOOKLOOM_LEAK_SUPPRESSIONS "leak:libfontconfig.so\n"
extern "C" const char* __lsan_default_suppressions() { return BOOKLOOM_LEAK_SUPPRESSIONS; }

namespace {

class ResetListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { base::resetForTests(); }
    void OnTestEnd(const testing::TestInfo&) override { base::resetForTests(); }
};

} // namespace

int main(int argc, char** argv) {
    // Every writable root goes under a private temporary folder.
    std::string home = (std::filesystem::temp_directory_path() /
                        ("bookloom-test-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("BOOKLOOM_HOME", home.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Programs a test starts (the host) are told the same suppressions.
    if (!::getenv("LSAN_OPTIONS")) {
        std::string file = home + "/lsan.supp";
        std::ofstream(file) << BOOKLOOM_LEAK_SUPPRESSIONS;
        ::setenv("LSAN_OPTIONS", ("suppressions=" + file + ":print_suppressions=0").c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
