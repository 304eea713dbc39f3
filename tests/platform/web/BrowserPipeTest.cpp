// The pipe to the browser, with small programs standing in for the browser:
// a browser that takes what is written only a little at a time counts as
// stopped.
#include "platform/base/RunLoop.h"
#include "platform/web/Browser.h"
#include "tests/support/RealTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using testsupport::spinUntil;
using namespace std::chrono_literals;

class BrowserPipeTest : public ::testing::Test {
protected:
    void TearDown() override {
        web::Browser::shared().shutdown();
        web::Browser::setProgram({});
        web::Browser::setHangSeconds(web::Browser::kHangSeconds);
        web::Browser::setSendBufferBytes(web::Browser::kSendBufferBytes);
    }

    // A program standing in for the browser: a shell script of these lines.
    // (Run as root, the browser runs as another user: the folder is open to
    // it.)
    void standIn(const std::string& lines) {
        ::chmod(dir.path().c_str(), 0777);
        const std::string path = dir.sub("browser");
        std::ofstream(path) << "#!/bin/sh\n" << lines << "\n";
        ::chmod(path.c_str(), 0755);
        web::Browser::setProgram(path);
        ASSERT_TRUE(web::Browser::shared().ensureRunning());
    }

    testsupport::TempDir dir;
};

// A browser that takes a little of what is written now and then has room
// for more all the while, but a command it is given gets through so slowly
// that it counts as a browser that stopped answering. (A socket has room
// once most of its buffer is taken: the buffer is made small, so that room
// comes every second or so whatever the host's socket limits make of the
// one asked for, while what goes through stays under the progress asked for.)
TEST_F(BrowserPipeTest, ABrowserThatTakesOnlyALittleAtATimeCountsAsStopped) {
    web::Browser::setHangSeconds(8);
    web::Browser::setSendBufferBytes(32u * 1024u);
    standIn("while :; do dd bs=16k count=1 <&3 >/dev/null 2>&1; sleep 0.16; done");
    // (The reply may come after the test, when the browser is shut down.)
    auto error = std::make_shared<std::optional<std::string>>();
    web::Browser::shared().send("Runtime.evaluate", {{"expression", std::string(16u << 20, 'x')}}, {},
                                [error](const std::optional<web::Json>& result, const std::string& why) {
                                    *error = result ? "" : why;
                                });
    ASSERT_TRUE(spinUntil([&] { return error->has_value(); }, 40s));
    EXPECT_EQ(*error, "the browser stopped answering");
    EXPECT_FALSE(web::Browser::shared().isRunning());
}

} // namespace
