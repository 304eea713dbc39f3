// Shared main of every test program: each test starts and ends with every
// process-wide state reset (virtual clock at 0, empty queues, no observers,
// defaults in a fresh folder), and the release pool drained.
#include "platform/base/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
