// Reading host scripts: every command with its values, comments and blank
// lines, and the errors that name their line.
#include "host/HostScript.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Kind = HostScriptCommand::Kind;
using Dir = HostScriptCommand::Direction;

// The text mixes layouts a hand-written script may have: a CRLF ending, leading spaces and a tab,
// repeated blanks between words, and a last line with no break. A parser that split on single
// spaces or kept the carriage return would fail here.
TEST(HostScriptParse, ReadsEveryCommand) {
    const char* text =
        "# a scripted run\n"
        "\n"
        "wait 2.0\r\n"
        "  tap   512 384  \n"
        "swipe left\n"
        "swipe down\n"
        "drag 10 20.5 -30 40 0.3\n"
        "drag 1 2 3 4\n"
        "rotate 3\n"
        "\tshot first\n"
        "shot second.png";   // no final line break
    HostScriptError error;
    auto script = HostScript::parse(text, &error);
    // Fatal on purpose: the next line dereferences the result, which holds nothing when parsing
    // fails.
    ASSERT_TRUE(script) << error.message;
    const auto& c = script->commands();
    // Eleven lines of text less the comment and the blank line give nine commands. The check is
    // fatal because the indexing below relies on the count.
    ASSERT_EQ(c.size(), 9u);

    EXPECT_EQ(c[0].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(c[0].seconds, 2.0);
    EXPECT_EQ(c[0].line, 3);

    EXPECT_EQ(c[1].kind, Kind::Tap);
    EXPECT_EQ(c[1].from, (gfx::Point{512, 384}));

    EXPECT_EQ(c[2].kind, Kind::Swipe);
    EXPECT_EQ(c[2].direction, Dir::Left);
    EXPECT_EQ(c[3].direction, Dir::Down);

    EXPECT_EQ(c[4].kind, Kind::Drag);
    EXPECT_EQ(c[4].from, (gfx::Point{10, 20.5f}));
    EXPECT_EQ(c[4].to, (gfx::Point{-30, 40}));
    EXPECT_DOUBLE_EQ(c[4].seconds, 0.3);
    // The second drag gives four coordinates and no time, so the default duration is filled in.
    EXPECT_DOUBLE_EQ(c[5].seconds, HostScript::kDefaultDragSeconds);

    EXPECT_EQ(c[6].kind, Kind::Rotate);
    EXPECT_EQ(c[6].orientation, 3);

    EXPECT_EQ(c[7].kind, Kind::Shot);
    EXPECT_EQ(c[7].name, "first");
    EXPECT_EQ(c[8].name, "second");   // ".png" is not doubled
    EXPECT_EQ(c[8].line, 11);
}

TEST(HostScriptParse, ReadsTheBookSessionCommands) {
    const char* text =
        "key right\n"
        "key left\n"
        "key home\n"
        "key back\n"
        "pinch 384 512 2.5\n"
        "pinch 10 20 0.5 1.2\n"
        "memory after-100\n"
        "type  the   night sky \n"
        "enter\n"
        "check\n"
        "check page2_1\n"
        "settle\n"
        "settle 20\n";
    HostScriptError error;
    auto script = HostScript::parse(text, &error);
    ASSERT_TRUE(script) << error.message;
    const auto& c = script->commands();
    // Each line holds one command, so an index here is the position of its line in the text,
    // counted from 0.
    ASSERT_EQ(c.size(), 13u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i].kind, Kind::Key);
    EXPECT_EQ(c[0].name, "right");
    EXPECT_EQ(c[1].name, "left");
    EXPECT_EQ(c[2].name, "home");
    EXPECT_EQ(c[3].name, "back");
    EXPECT_EQ(c[4].kind, Kind::Pinch);
    EXPECT_EQ(c[4].from, (gfx::Point{384, 512}));
    // The third number is the scale and the optional fourth the time: "pinch 384 512 2.5" has
    // scale 2.5 and takes the drag's default time, while "pinch 10 20 0.5 1.2" sets both.
    EXPECT_FLOAT_EQ(c[4].scale, 2.5f);
    EXPECT_DOUBLE_EQ(c[4].seconds, HostScript::kDefaultDragSeconds);
    EXPECT_EQ(c[5].from, (gfx::Point{10, 20}));
    EXPECT_FLOAT_EQ(c[5].scale, 0.5f);
    EXPECT_DOUBLE_EQ(c[5].seconds, 1.2);
    EXPECT_EQ(c[6].kind, Kind::Memory);
    EXPECT_EQ(c[6].name, "after-100");
    EXPECT_EQ(c[7].kind, Kind::Type);
    EXPECT_EQ(c[7].name, "the night sky");   // words joined by one space
    EXPECT_EQ(c[8].kind, Kind::Enter);
    EXPECT_EQ(c[9].kind, Kind::Check);
    EXPECT_EQ(c[9].name, "");   // any page, as long as the book is in step
    EXPECT_EQ(c[10].kind, Kind::Check);
    EXPECT_EQ(c[10].name, "page2_1");
    EXPECT_EQ(c[11].kind, Kind::Settle);
    EXPECT_DOUBLE_EQ(c[11].seconds, HostScript::kDefaultSettle);
    EXPECT_EQ(c[12].kind, Kind::Settle);
    EXPECT_DOUBLE_EQ(c[12].seconds, 20);
}

TEST(HostScriptParse, EmptyScriptHasNoCommands) {
    for (const char* text : {"", "\n\n", "# only a comment\n   \n"}) {
        auto script = HostScript::parse(text);
        // A script with nothing to do is still a successful parse: the result holds a value whose
        // command list is empty, unlike the empty result that marks an error. The call also shows
        // that the error argument may be left out.
        ASSERT_TRUE(script) << text;
        EXPECT_TRUE(script->commands().empty());
    }
}

TEST(HostScriptParse, ErrorsNameTheirLine) {
    // One refused script, the line its error must name, and a fragment that the message must
    // contain.
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"jump 3", 1, "unknown command \"jump\""},
        {"# c\n\nwait 1\nTAP 1 2", 4, "unknown command \"TAP\""},
        {"wait", 1, "expected \"wait SECONDS\""},
        {"wait 1 2", 1, "expected \"wait SECONDS\""},
        {"wait soon", 1, "not a number"},
        {"wait 1s", 1, "not a number"},
        {"wait nan", 1, "not a number"},
        {"wait inf", 1, "not a number"},
        {"wait -1", 1, "must lie between"},
        {"wait 3601", 1, "must lie between"},
        {"settle 1 2", 1, "expected \"settle [SECONDS]\""},
        {"settle soon", 1, "not a number"},
        {"tap 1", 1, "expected \"tap X Y\""},
        {"tap 1 two", 1, "y is not a number"},
        {"tap 1e9 2", 1, "x must lie between"},
        {"swipe sideways", 1, "unknown swipe direction"},
        {"swipe", 1, "expected \"swipe"},
        {"drag 1 2 3", 1, "expected \"drag"},
        {"drag 1 2 3 4 0.3 9", 1, "expected \"drag"},
        {"drag 1 2 3 4 61", 1, "the drag time must lie between"},
        {"rotate 0", 1, "must lie between"},
        {"rotate 7", 1, "must lie between"},
        {"rotate 2.5", 1, "not a whole number"},
        {"key", 1, "expected \"key left|right|home|back|escape\""},
        {"key up", 1, "unknown key \"up\""},
        {"key Left", 1, "unknown key \"Left\""},
        {"key left right", 1, "expected \"key"},
        {"pinch 1 2", 1, "expected \"pinch X Y SCALE [SECONDS]\""},
        {"pinch 1 2 3 4 5", 1, "expected \"pinch"},
        {"pinch 1 2 0", 1, "the pinch scale must lie between"},
        {"pinch 1 2 100", 1, "the pinch scale must lie between"},
        {"pinch 1 2 big", 1, "the pinch scale is not a number"},
        {"pinch 1 2 2 61", 1, "the pinch time must lie between"},
        {"memory", 1, "expected \"memory NAME\""},
        {"type", 1, "expected \"type TEXT\""},
        {"type \xff\xfe", 1, "not valid UTF-8"},
        {"enter now", 1, "expected \"enter\""},
        {"check page1 page2", 1, "expected \"check [PAGE]\""},
        {"shot", 1, "expected \"shot NAME\""},
        {"shot ../escape", 1, "plain file name"},
        {"shot a/b", 1, "plain file name"},
        {"shot ..", 1, "plain file name"},
        {"wait 1\nshot ok\nshot x\\y", 3, "plain file name"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a line or message left by the previous one cannot satisfy
        // the checks.
        HostScriptError error;
        EXPECT_FALSE(HostScript::parse(c.text, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << " -> " << error.message;
        EXPECT_EQ(error.message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error.message;
    }
}

TEST(HostScriptParse, RefusesOversizedAndMissingScripts) {
    HostScriptError error;
    std::string huge(HostScript::kMaxBytes + 1, '\n');
    EXPECT_FALSE(HostScript::parse(huge, &error));
    EXPECT_EQ(error.line, 0);

    EXPECT_FALSE(HostScript::load("/no/such/script.txt", &error));
    EXPECT_EQ(error.line, 0);
    // With no line to point at, the message has to name the path.
    EXPECT_NE(error.message.find("/no/such/script.txt"), std::string::npos);
}

// A FIFO given as the script: refused at once, never waited on for a writer.
TEST(HostScriptParse, RefusesAFifoWithoutWaiting) {
    testsupport::TempDir t;
    const std::string fifo = t.sub("script.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The async policy forces a separate thread. A deferred task would not start until get(), and
    // the timed wait below could not guard it. The message is returned by value because the error
    // object ends with the lambda.
    auto load = std::async(std::launch::async, [&] {
        HostScriptError error;
        bool loaded = HostScript::load(fifo, &error).has_value();
        return std::make_pair(loaded, error.message);
    });
    // The wait only keeps a broken build from hanging the run; on a timeout
    // the reader is let go by opening the writing end.
    if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Records the failure without leaving the test: returning here would block in the future's
        // destructor, which waits for the stuck reader.
        ADD_FAILURE() << "loading a FIFO waited for a writer";
        // A non-blocking open for writing fails as long as nobody has the FIFO open for reading,
        // so it is tried again every 10 ms until the loader finishes. Closing the descriptor at
        // once gives the reader an end of file.
        while (load.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            if (int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    }
    auto [loaded, message] = load.get();
    EXPECT_FALSE(loaded);
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
}
