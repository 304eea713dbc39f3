// bookdump, end to end: the tool run on packed fixture publications.
#include "BookFixtures.h"
#include "tests/support/ProgramRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>


using booktest::TempDir;

namespace {

// Standard error is dropped so that the output holds the JSON alone. The arguments become part of
// a shell command line, which is why callers put paths in single quotes.
testsupport::ProgramRun runBookdump(const std::string& args) {
    return testsupport::runProgram(std::string(BOOKDUMP_PATH) + " " + args + " 2>/dev/null");
}

// The answer points into `dump`, so it is good only while `dump` lives and is not changed. nullptr
// means that no page has the id.
const nlohmann::json* pageById(const nlohmann::json& dump, const std::string& id) {
    for (const auto& page : dump["pages"])
        if (page["entityid"] == id) return &page;
    return nullptr;
}

} // namespace

TEST(Bookdump, PrintsTheBookAndEveryPageHeader) {
    TempDir dir;
    const std::string folder = booktest::packFixture("basic", dir);
    testsupport::ProgramRun run = runBookdump("'" + folder + "'");
    ASSERT_EQ(run.status, 0);
    // With exceptions turned off, broken output gives a discarded value instead of a throw, and
    // the next check can print what the tool wrote.
    auto dump = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << run.out;

    const auto& book = dump["book"];
    EXPECT_EQ(book["name"], "Basic sample");
    EXPECT_EQ(book["filpType"], "slider_flip");
    EXPECT_EQ(book["startDelay"], 0.1);
    EXPECT_EQ(book["homeBtn"]["btnImg"], "home.png");
    EXPECT_EQ(book["homeBtn"]["x"], 12.5);
    EXPECT_TRUE(book["snapBtn"].is_null());
    // The section still names p4, although the pack has no such page: the book's lists and the
    // pack's pages are separate, as the checks below show.
    EXPECT_EQ(book["sections"][1]["pages"], nlohmann::json({"p3", "p4"}));
    EXPECT_EQ(book["snapshots"][0]["pageTitle"], "Cover");

    // Every page of the pack, p4 being absent from it.
    ASSERT_EQ(dump["index"].size(), 6u);
    ASSERT_EQ(dump["pages"].size(), 6u);
    EXPECT_EQ(pageById(dump, "p4"), nullptr);
    const auto* p1 = pageById(dump, "p1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ((*p1)["navPages"], nlohmann::json({"p1a", "p1b"}));
    EXPECT_EQ((*p1)["animationType"], "1");
    EXPECT_EQ((*p1)["animationDir"], "0");
    EXPECT_EQ((*p1)["state"], 101);
    EXPECT_EQ((*p1)["width"], 1024);
    EXPECT_EQ((*p1)["contentHeight"], 1536);
    EXPECT_EQ((*p1)["cacheImageID"], "p1.jpg");
}

TEST(Bookdump, PortraitPagesOfATwoOrientationBook) {
    TempDir dir;
    testsupport::ProgramRun run = runBookdump("'" + booktest::packFixture("verhor", dir) + "'");
    ASSERT_EQ(run.status, 0);
    auto dump = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump["book"]["isVerHorMode"], true);
    const auto* port = pageById(dump, "port");
    const auto* land = pageById(dump, "land");
    ASSERT_TRUE(port && land);
    EXPECT_EQ((*port)["width"], 768) << "the book's sides swap for a portrait page";
    EXPECT_EQ((*port)["height"], 1024);
    EXPECT_EQ((*land)["width"], 1024);
}

TEST(Bookdump, FailsWithoutABookDescription) {
    TempDir dir;
    // The two statuses tell the failures apart: 1 for a folder without a book, 2 for a run without
    // a folder argument.
    EXPECT_EQ(runBookdump("'" + dir.path() + "'").status, 1);
    EXPECT_EQ(runBookdump("").status, 2);
}

// A pack that cannot be read prints what could be read and says why on
// standard error, and the run fails.
TEST(Bookdump, SaysAPackThatCannotBeReadAndFails) {
    TempDir dir;
    const std::string folder = booktest::packFixture("basic", dir);
    // Three bytes cannot hold the index length. The book's name is still printed below, so it does
    // not depend on book.dat.
    ASSERT_EQ(::truncate((folder + "/book.dat").c_str(), 3), 0);
    // The order of the redirections matters: standard error first takes over the captured output,
    // then standard output alone goes to /dev/null. The other way round, both would be thrown
    // away.
    const testsupport::ProgramRun run =
        testsupport::runProgram(std::string(BOOKDUMP_PATH) + " '" + folder + "' 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "bookdump: " + folder + ": book.dat is cut short: 3 bytes, too few to hold its index length\n");
    auto dump = nlohmann::json::parse(runBookdump("'" + folder + "'").out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump["book"]["name"], "Basic sample");
    EXPECT_TRUE(dump["index"].empty());
}

#ifdef SAMPLE_BOOK_DIR
TEST(Bookdump, ReadsTheSamplePublication) {
    testsupport::ProgramRun run = runBookdump("'" + std::string(SAMPLE_BOOK_DIR) + "'");
    ASSERT_EQ(run.status, 0);
    auto dump = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    // Without this check an empty page list would let the loop below pass without looking at a
    // page.
    ASSERT_FALSE(dump["book"]["pages"].empty());
    // Every page the book lists has a readable header in the pack.
    for (const auto& id : dump["book"]["pages"]) EXPECT_NE(pageById(dump, id), nullptr) << id;
}
#endif
