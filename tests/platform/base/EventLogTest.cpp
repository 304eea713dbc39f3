/*
 * Checks the event log by installing a sink that collects its lines and comparing them with
 * expected text. Events come from direct logEvent calls, from notification posts and from changes
 * to the user defaults. The sink is global to the process, so each test sets or clears it for
 * itself.
 */
#include "platform/base/EventLog.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace base;

namespace {
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink keeps a pointer to this object, so the destructor must clear it before the
        // lines are gone.
        setEventLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { setEventLogSink({}); }
};
} // namespace

TEST(EventLog, WritesNothingWithoutASink) {
    setEventLogSink({});
    EXPECT_FALSE(eventLogEnabled());
    logEvent("host", "nobody hears this");   // must not crash
}

TEST(EventLog, LinesCarryTheRunLoopTimeAndStayOneLine) {
    LogCapture log;
    double t = RunLoop::main().now();
    logEvent("page", "two\nlines");
    // Joined before the count below, which expects one line: an event from a worker thread adds
    // none.
    std::thread([] { logEvent("page", "from a worker"); }).join();
    ASSERT_EQ(log.lines.size(), 1u);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", t);
    EXPECT_EQ(log.lines[0], std::string(stamp) + "page two\\nlines");
}

TEST(EventLog, NotificationsAndDefaultsAreLoggedWithFileNamesOnly) {
    testsupport::TempDir dir;
    // Done before the capture starts, so that only the four events below are counted.
    UserDefaults::resetForTests(dir.path());
    LogCapture log;
    Value::Dict d{{"path", Value("/somewhere/book/snap_page3.png")}, {"type", Value(std::int64_t{3})}};
    NotificationCenter::defaultCenter().post("ShareToWeibo", Value(d));
    NotificationCenter::defaultCenter().post("PageViewTap");
    UserDefaults::standard().set("page1", Value(std::int64_t{7}));
    UserDefaults::standard().remove("page1");
    ASSERT_EQ(log.lines.size(), 4u);
    // Drops the time stamp, which ends at the first space: "1.250 defaults remove page1" gives
    // "defaults remove page1".
    auto text = [&](std::size_t i) { return log.lines[i].substr(log.lines[i].find(' ') + 1); };
    EXPECT_EQ(text(0), "notification ShareToWeibo object={\"path\": \"snap_page3.png\", \"type\": 3}");
    EXPECT_EQ(text(1), "notification PageViewTap");
    EXPECT_EQ(text(2), "defaults set page1 7");
    EXPECT_EQ(text(3), "defaults remove page1");
    EXPECT_EQ(logFileName("a/b/c.mp3"), "c.mp3");
    EXPECT_EQ(logFileName("c.mp3"), "c.mp3");
}
