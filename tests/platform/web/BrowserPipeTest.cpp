// The pipe to the browser, with small programs standing in for the browser:
// files sent to it wait their turn and arrive whole, and a browser that takes
// what is written only a little at a time counts as stopped.
#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/web/Browser.h"
#include "platform/web/LocalContent.h"
#include "tests/support/RealTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

    // The line of a stand-in that takes every message, keeps it at the end
    // of `out`, and answers it as the browser does once it has handled it.
    static std::string answerEverything(const std::string& out) {
        return R"(exec perl -e '$/ = "\0"; open(IN, "<&=3"); open(OUT, ">&=4"); open(KEPT, ">>", $ARGV[0]);)"
               R"( select(KEPT); $| = 1; select(OUT); $| = 1; while (<IN>) { print KEPT $_;)"
               R"( print OUT "{\"id\":$1,\"result\":{}}\0" if /^\{"id":(\d+)/; }' ')" +
               out + "'";
    }

    // A stand-in that handles its messages one after the other as the
    // browser does: each file takes it a while (a large file's message takes
    // the browser seconds), a command named "Test.unanswered" is never
    // answered, and one named "Test.event" is answered after the event its
    // parameter names, on its session. It keeps what it reads at the end of
    // `out`.
    static std::string answerFilesSlowly(const std::string& out) {
        return R"(exec perl -e '$/ = "\0"; open(IN, "<&=3"); open(OUT, ">&=4"); open(KEPT, ">>", $ARGV[0]);)"
               R"( select(KEPT); $| = 1; select(OUT); $| = 1; while (<IN>) { print KEPT $_;)"
               R"( next if /"method":"Test.unanswered"/; select(undef, undef, undef, 0.3) if /"Fetch.fulfillRequest"/;)"
               R"( print OUT "{\"method\":\"$1\",\"params\":{},\"sessionId\":\"$2\"}\0")"
               R"x(   if /"method":"Test.event","params":\{"event":"([\w.]+)"\},"sessionId":"(\w+)"/;)x"
               R"( print OUT "{\"id\":$1,\"result\":{}}\0" if /^\{"id":(\d+)/; }' ')" +
               out + "'";
    }

    std::string bytesOfFile(int index, std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + (i >> 11) + index) & 255);
        return bytes;
    }

    // Asks for a file's place in the session's queue (`first`: before the
    // rest of it) and sends file `index` there, counting the sends and their
    // answers.
    void sendFileWhenRoom(int index, const std::string& bytes, const std::string& session = "session",
                          bool first = false) {
        const std::string path = dir.sub("file" + std::to_string(index));
        std::ofstream(path, std::ios::binary) << bytes;
        web::Browser::shared().whenFileRoom(
            session,
            [this, index, path, session, size = bytes.size()] {
                ++sent;
                web::Browser::shared().sendFile(
                    "Fetch.fulfillRequest", {{"requestId", std::to_string(index)}}, session, "body",
                    ::open(path.c_str(), O_RDONLY | O_CLOEXEC), size,
                    [this](const std::optional<web::Json>&, const std::string&) { ++answered; });
            },
            first);
    }

    // The messages a stand-in that keeps what it reads in `out` got, once
    // it got `count` of them.
    std::vector<web::Json> messagesHeard(const std::string& out, std::size_t count) {
        std::vector<web::Json> messages;
        EXPECT_TRUE(spinUntil([&] {
            std::string text = base::Files::readText(out).value_or("");
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0')) < count) return false;
            messages.clear();
            std::size_t start = 0;
            for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
                messages.push_back(web::Json::parse(text.substr(start, end - start), nullptr, false));
            return true;
        }, 60s));
        return messages;
    }

    testsupport::TempDir dir;
    int sent = 0;
    int answered = 0;
};

// However many files are asked to be sent, no more than a few are queued,
// each holding one piece of its text: the rest wait for their turn.
TEST_F(BrowserPipeTest, FilesWaitTheirTurnWhileTheBrowserTakesNothing) {
    standIn("exec sleep 600");
    const std::size_t size = 3u << 20;
    for (int i = 0; i < 6; ++i) sendFileWhenRoom(i, bytesOfFile(i, size));
    EXPECT_EQ(sent, static_cast<int>(web::Browser::kMaxFilesQueued));
    EXPECT_EQ(web::Browser::shared().filesQueued(), web::Browser::kMaxFilesQueued);
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 6 - web::Browser::kMaxFilesQueued);
    for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(sent, static_cast<int>(web::Browser::kMaxFilesQueued));
    // The browser goes: what was sent is answered with an error, what waited
    // is dropped.
    web::Browser::shared().shutdown();
    EXPECT_TRUE(spinUntil([&] { return answered == sent; }, 10s));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);
    EXPECT_EQ(web::Browser::shared().filesQueued(), 0u);
}

// A file's place is free once the browser has answered it, not once its
// bytes have gone: a browser that takes everything in but has answered
// nothing yet is sent no more files, so what it holds unhandled (ahead of
// every other page's commands) stays bounded too.
TEST_F(BrowserPipeTest, AFilesPlaceIsFreedByItsAnswerNotByItsBytesGoing) {
    const std::string out = dir.sub("heard");
    standIn("exec cat <&3 >'" + out + "'");
    for (int i = 0; i < 5; ++i) sendFileWhenRoom(i, bytesOfFile(i, 1u << 20));
    EXPECT_EQ(messagesHeard(out, 2).size(), 2u);   // both taken whole
    for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(sent, static_cast<int>(web::Browser::kMaxFilesQueued));
    EXPECT_EQ(web::Browser::shared().filesQueued(), web::Browser::kMaxFilesQueued);
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 5 - web::Browser::kMaxFilesQueued);
}

// A browser that reads everything gets every file whole, in the order asked.
TEST_F(BrowserPipeTest, FilesArriveWholeInTheOrderAsked) {
    const std::string out = dir.sub("heard");
    standIn(answerEverything(out));
    const std::size_t size = (1u << 20) + 1;
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(bytesOfFile(i, size));
        sendFileWhenRoom(i, files.back());
    }
    // Each message holds its file as base64 text: four bytes for three.
    const std::uintmax_t least = files.size() * ((size + 2) / 3 * 4);
    std::size_t mostQueued = 0;
    ASSERT_TRUE(spinUntil([&] {
        mostQueued = std::max(mostQueued, web::Browser::shared().filesQueued());
        std::error_code error;
        return std::filesystem::file_size(out, error) > least && !error;
    }, 60s));
    EXPECT_LE(mostQueued, web::Browser::kMaxFilesQueued);
    std::string text = base::Files::readText(out).value_or("");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), static_cast<long>(files.size()));
    std::size_t start = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        std::size_t end = text.find('\0', start);
        ASSERT_NE(end, std::string::npos);
        web::Json message = web::Json::parse(text.substr(start, end - start), nullptr, false);
        start = end + 1;
        ASSERT_TRUE(message.is_object());
        EXPECT_EQ(message.value("method", ""), "Fetch.fulfillRequest");
        EXPECT_EQ(message.value("sessionId", ""), "session");
        ASSERT_TRUE(message["params"].is_object());
        EXPECT_EQ(message["params"].value("requestId", ""), std::to_string(i));
        auto body = web::base64Decode(message["params"].value("body", ""));
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->size(), size);
        EXPECT_TRUE(*body == files[i]);
    }
}

// The sessions take turns for the files' places: one that asked for many
// files holds up no other, and work asked for first goes before the rest of
// its own session's queue.
TEST_F(BrowserPipeTest, SessionsTakeTurnsForTheFilesPlaces) {
    const std::string out = dir.sub("heard");
    const std::string go = dir.sub("go");
    // Takes nothing until told to, then everything.
    // (A small send buffer: the first file does not go at once.)
    web::Browser::setSendBufferBytes(32u * 1024u);
    standIn("while [ ! -e '" + go + "' ]; do sleep 0.05; done\n" + answerEverything(out));
    const std::size_t size = 256u * 1024u;
    for (int i = 0; i < 6; ++i) sendFileWhenRoom(i, bytesOfFile(i, size), "bulk");
    sendFileWhenRoom(10, bytesOfFile(10, size), "other");
    sendFileWhenRoom(11, bytesOfFile(11, size), "other");
    sendFileWhenRoom(6, bytesOfFile(6, size), "bulk", true);
    EXPECT_EQ(sent, static_cast<int>(web::Browser::kMaxFilesQueued));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 7u);
    std::ofstream(go) << "go";
    std::vector<std::string> order;
    for (const web::Json& message : messagesHeard(out, 9)) {
        ASSERT_TRUE(message.is_object() && message["params"].is_object());
        order.push_back(message.value("sessionId", "") + " " + message["params"].value("requestId", ""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"bulk 0", "bulk 1", "other 10", "bulk 6", "other 11", "bulk 2",
                                               "bulk 3", "bulk 4", "bulk 5"}));
    EXPECT_TRUE(spinUntil([&] { return answered == 9 && web::Browser::shared().filesQueued() == 0; }, 10s));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);
}

// Work still waiting for a place when its session is forgotten is dropped.
TEST_F(BrowserPipeTest, WorkOfAForgottenSessionIsDropped) {
    standIn("exec sleep 600");
    const std::size_t size = 3u << 20;
    for (int i = 0; i < 4; ++i) sendFileWhenRoom(i, bytesOfFile(i, size), "gone");
    sendFileWhenRoom(4, bytesOfFile(4, size), "kept");
    ASSERT_EQ(web::Browser::shared().filesWaiting(), 3u);
    web::Browser::shared().forget("gone");
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 1u);
}

// The browser handles its messages one after the other, and a large file's
// takes it seconds. While another session loads (its steps follow one
// another, each sent once the one before is answered), a session whose page
// only waits for its files sends no more of them: each step of the load
// waits at most for the files already sent, and the loading session's own
// file goes before the waiting ones. A page that only answers its requests
// and acknowledges its pictures is not busy. Once the loading session is
// quiet, the files go on.
TEST_F(BrowserPipeTest, FilesWaitWhileAnotherSessionLoadsAndGoOnOnceItIsQuiet) {
    const std::string out = dir.sub("heard");
    standIn(answerFilesSlowly(out));
    const std::size_t size = 64u * 1024u;
    sendFileWhenRoom(0, bytesOfFile(0, size), "bulk");
    sendFileWhenRoom(100, bytesOfFile(100, size), "other");   // (its queue had a place after the bulk's)
    for (int i = 1; i < 6; ++i) sendFileWhenRoom(i, bytesOfFile(i, size), "bulk");
    ASSERT_EQ(sent, 2);
    web::Browser::shared().send("Page.screencastFrameAck", {{"sessionId", 1}}, "bulk", {});
    web::Browser::shared().send("Fetch.failRequest", {{"requestId", "x"}}, "bulk", {});
    // The other session's load: three steps, the second asking for a file.
    int stepsAnswered = 0;
    std::function<void(int)> step = [&](int n) {
        web::Browser::shared().send("Test.step", {{"step", n}}, "other",
                                    [&, n](const std::optional<web::Json>& result, const std::string&) {
                                        ASSERT_TRUE(result.has_value());
                                        ++stepsAnswered;
                                        if (n == 2) sendFileWhenRoom(101, bytesOfFile(101, size), "other");
                                        if (n < 3) step(n + 1);
                                    });
    };
    step(1);
    ASSERT_TRUE(spinUntil([&] { return stepsAnswered == 3 && answered >= 3; }, 30s));
    for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 5u);
    std::vector<std::string> order;
    for (const web::Json& message : messagesHeard(out, 8)) {
        ASSERT_TRUE(message.is_object() && message["params"].is_object());
        const web::Json& params = message["params"];
        std::string what = params.contains("step")        ? "step " + params["step"].dump()
                           : params.contains("requestId") ? params.value("requestId", "")
                                                          : message.value("method", "");
        order.push_back(message.value("sessionId", "") + " " + what);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"bulk 0", "other 100", "bulk Page.screencastFrameAck", "bulk x",
                                               "other step 1", "other step 2", "other step 3", "other 101"}));
    // Quiet for a while: the rest go.
    base::RunLoop::main().advance(web::Browser::kBusySeconds + 0.01);
    EXPECT_TRUE(spinUntil([&] { return answered == 8; }, 30s));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);
}

// A session that stays busy (a command never answered) holds another's
// files even while their places are free, but lets one go every
// kMaxFileHoldSeconds, counted from when none of them is in flight (until
// then it waits for them, however long the browser takes); once it is
// forgotten (its view has gone), it holds them no more.
TEST_F(BrowserPipeTest, ASessionThatStaysBusyHoldsOthersFilesOnlyAWhileAndNotOnceForgotten) {
    web::Browser::setHangSeconds(120);
    const std::string out = dir.sub("heard");
    standIn(answerFilesSlowly(out));
    web::Browser::shared().send("Test.unanswered", {}, "busy", {});
    const std::size_t size = 64u * 1024u;
    for (int i = 0; i < 4; ++i) sendFileWhenRoom(i, bytesOfFile(i, size), "bulk");
    for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(sent, 0);
    base::RunLoop::main().advance(web::Browser::kMaxFileHoldSeconds - 0.1);
    EXPECT_EQ(sent, 0);
    base::RunLoop::main().advance(0.2);
    EXPECT_EQ(sent, 1);
    // (The stand-in takes a while over the file.)
    base::RunLoop::main().advance(web::Browser::kMaxFileHoldSeconds * 2);
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(spinUntil([&] { return answered == 1; }, 30s));
    for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(sent, 1);
    base::RunLoop::main().advance(web::Browser::kMaxFileHoldSeconds + 0.01);
    EXPECT_EQ(sent, 2);
    web::Browser::shared().forget("busy");
    EXPECT_TRUE(spinUntil([&] { return answered == 4; }, 30s));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);
}

// A session whose page loads is busy until its load ends (its load event,
// or its stop), however long it is quiet meanwhile: a page waiting for its
// own files still loads, and another session's files wait for it.
TEST_F(BrowserPipeTest, ASessionIsBusyWhileItsPageLoads) {
    struct Heard : web::BrowserSessionListener {
        std::vector<std::string> events;
        void browserEvent(const std::string& method, const web::Json&) override { events.push_back(method); }
        void browserLost() override {}
    };
    const std::string out = dir.sub("heard");
    standIn(answerFilesSlowly(out));
    auto heard = std::make_shared<Heard>();
    web::Browser::shared().listen("other", heard);
    const std::size_t size = 64u * 1024u;
    for (const char* end : {"Page.loadEventFired", "Page.frameStoppedLoading"}) {
        SCOPED_TRACE(end);
        heard->events.clear();
        const int before = sent;
        web::Browser::shared().send("Test.event", {{"event", "Page.frameStartedLoading"}}, "other", {});
        ASSERT_TRUE(spinUntil([&] { return heard->events.size() == 1; }, 30s));
        for (int i = 0; i < 3; ++i) sendFileWhenRoom(before + i, bytesOfFile(i, size), "bulk");
        base::RunLoop::main().advance(web::Browser::kBusySeconds * 4);
        for (int turn = 0; turn < 50; ++turn) base::RunLoop::main().runOneTurn();
        EXPECT_EQ(sent, before);
        web::Browser::shared().send("Test.event", {{"event", end}}, "other", {});
        ASSERT_TRUE(spinUntil([&] { return heard->events.size() == 2; }, 30s));
        base::RunLoop::main().advance(web::Browser::kBusySeconds + 0.01);
        EXPECT_TRUE(spinUntil([&] { return answered == before + 3; }, 30s));
        base::RunLoop::main().advance(web::Browser::kBusySeconds + 0.01);
    }
}

// The browser may outlive a test while the main loop starts again at 0 for
// the next: a session heard of late in the last one holds no files now.
TEST_F(BrowserPipeTest, ASessionHeardOfBeforeTheLoopStartedAgainHoldsNoFiles) {
    standIn(answerEverything("/dev/null"));
    base::RunLoop::main().advance(60);
    bool stepAnswered = false;
    web::Browser::shared().send("Test.step", {}, "other",
                                [&](const std::optional<web::Json>&, const std::string&) { stepAnswered = true; });
    ASSERT_TRUE(spinUntil([&] { return stepAnswered; }, 30s));
    base::resetForTests();
    ASSERT_EQ(base::RunLoop::main().now(), 0);
    for (int i = 0; i < 3; ++i) sendFileWhenRoom(i, bytesOfFile(i, 1024), "bulk");
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(spinUntil([&] { return answered == 3; }, 30s));
}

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

// A browser that goes while a file's place has just been freed for work that
// waited, and a new one that frees places again before the main loop turns:
// the work waiting for the new browser still gets its place.
TEST_F(BrowserPipeTest, WorkWaitingForTheNextBrowserGetsAPlaceFreedBeforeTheLastOneWent) {
    const std::size_t size = 3u << 20;
    // Each browser takes nothing until told to, then everything.
    auto browserThatWaitsFor = [&](const std::string& go) {
        standIn("while [ ! -e '" + go + "' ]; do sleep 0.05; done\n" + answerEverything("/dev/null"));
    };
    // Tells the browser to take what is written, and writes on (outside the
    // main loop's turns) until every file queued has gone.
    auto takeEverything = [&](const std::string& go) {
        std::ofstream(go) << "go";
        for (int look = 0; look < 30000 && web::Browser::shared().filesQueued() > 0; ++look) {
            web::Browser::shared().drain();
            ::usleep(1000);
        }
        return web::Browser::shared().filesQueued() == 0;
    };

    browserThatWaitsFor(dir.sub("go-first"));
    for (int i = 0; i < 3; ++i) sendFileWhenRoom(i, bytesOfFile(i, size));
    ASSERT_EQ(sent, 2);
    ASSERT_EQ(web::Browser::shared().filesWaiting(), 1u);
    ASSERT_TRUE(takeEverything(dir.sub("go-first")));
    // The third file's turn has come but not yet run when the browser goes.
    web::Browser::shared().shutdown();
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);

    browserThatWaitsFor(dir.sub("go-second"));
    for (int i = 3; i < 6; ++i) sendFileWhenRoom(i, bytesOfFile(i, size));
    ASSERT_EQ(sent, 4);
    ASSERT_EQ(web::Browser::shared().filesWaiting(), 1u);
    ASSERT_TRUE(takeEverything(dir.sub("go-second")));
    EXPECT_TRUE(spinUntil([&] { return sent == 5; }, 10s));
    EXPECT_EQ(web::Browser::shared().filesWaiting(), 0u);
}

} // namespace
