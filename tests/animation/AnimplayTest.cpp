// The animplay reports of a few cases against their golden CSV files. Set
// BOOKLOOM_UPDATE_GOLDEN=1 to write the files again after a deliberate
// change, and review the difference.
#include "tools/animplay/AnimPlay.h"

#include "platform/base/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kGolden = std::string(BOOKLOOM_SOURCE_DIR) + "/tests/animation/golden/";

// The name is the stem of both files, name.xml for the input and name.csv for the expected report,
// and also labels failures. The args are appended to the input path and --csv.
struct GoldenCase {
    const char* name;
    std::vector<std::string> args;
};

const GoldenCase kCases[] = {
    // 40 book units at a horizontal factor of 1.5: x from 40 to 100.
    {"floatin_right", {"--frame", "0,50,200,100", "--sx", "1.5", "--sample", "0:1.25:0.125"}},
    {"scale_all_minmax", {"--frame", "100,100,300,120", "--alpha", "0.5", "--sample", "0:1:0.1"}},
    {"spin_keep", {"--frame", "100,100,200,100", "--rotation", "30", "--sample", "0:1.5:0.125"}},
    {"seesaw", {"--frame", "100,100,200,100", "--alpha", "0.5", "--sample", "0:2.25:0.125"}},
    {"wipe_left_out", {"--frame", "240,50,120,100", "--sample", "0:1.25:0.125"}},
    {"senior", {"--frame", "100,50,200,100", "--sample", "0:2.5:0.125"}},
    {"path_spline", {"--frame", "150,50,100,100", "--sample", "0:2:0.125"}},
};

// Binary mode keeps line endings as they are, so reports are compared byte for byte. A file that
// cannot be opened gives an empty string, which then shows up as a difference from the report.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Animplay, GoldenReports) {
    // It is enough that the variable exists; its value is not looked at.
    const bool update = std::getenv("BOOKLOOM_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case begins from reset state, so its report does not depend on the cases that ran
        // before it.
        base::resetForTests();
        std::vector<std::string> args{kGolden + c.name + ".xml", "--csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        auto options = animplay::parseArguments(args, &error);
        // A failed assertion here leaves the whole test, so the cases after it are not played; a
        // differing report further down lets the loop go on.
        ASSERT_TRUE(options) << error;
        std::ostringstream out;
        ASSERT_EQ(animplay::play(*options, out, &error), 0) << error;
        const std::string golden = kGolden + c.name + ".csv";
        // In update mode the fresh report replaces the golden file and is not compared, so such a
        // run says nothing about whether the output changed.
        if (update) {
            std::ofstream(golden, std::ios::binary) << out.str();
            continue;
        }
        EXPECT_EQ(out.str(), readFile(golden));
    }
}

TEST(Animplay, ArgumentsItCannotUse) {
    // Apart from the empty list, each row spoils one thing: a missing frame or sample range, three
    // numbers for a frame, a negative height, a step of 0, a range that runs backwards, a billion
    // samples, a trailing comma, a word for a number, an option without its value, an unknown
    // option and a second input file.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"case.xml", "--sample", "0:1:0.1"},
        {"case.xml", "--frame", "0,0,10,10"},
        {"case.xml", "--frame", "0,0,10", "--sample", "0:1:0.1"},
        {"case.xml", "--frame", "0,0,10,-1", "--sample", "0:1:0.1"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "0:1:0"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "2:1:0.1"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "0:1000000:0.001"},
        {"case.xml", "--frame", "0,0,10,10,", "--sample", "0:1:0.1"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "0:1:0.1", "--alpha", "x"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "0:1:0.1", "--sx"},
        {"case.xml", "--frame", "0,0,10,10", "--sample", "0:1:0.1", "--speed", "2"},
        {"a.xml", "b.xml", "--frame", "0,0,10,10", "--sample", "0:1:0.1"},
    };
    for (const auto& args : bad) {
        // The string is new for each row, so a message left by an earlier row cannot satisfy the
        // check that an error was given.
        std::string error;
        EXPECT_FALSE(animplay::parseArguments(args, &error).has_value()) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // A range reads from:to:step, so 0.5:2:0.25 samples from 0.5 to 2 in quarters. The rotation
    // shows that a value with a leading minus is not mistaken for an option.
    auto ok = animplay::parseArguments(
        {"c.xml", "--frame", "1,2,3,4", "--rotation", "-30", "--alpha", "0.5", "--sx", "2", "--sy", "0.5",
         "--sample", "0.5:2:0.25", "--shot", "dir"},
        &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->frame, gfx::Rect(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(ok->rotation, -30);
    EXPECT_FLOAT_EQ(ok->alpha, 0.5f);
    EXPECT_FLOAT_EQ(ok->sx, 2);
    EXPECT_FLOAT_EQ(ok->sy, 0.5f);
    EXPECT_DOUBLE_EQ(ok->from, 0.5);
    EXPECT_DOUBLE_EQ(ok->to, 2);
    EXPECT_DOUBLE_EQ(ok->step, 0.25);
    EXPECT_FALSE(ok->csv);
    EXPECT_EQ(ok->shotDir, "dir");
}

TEST(Animplay, CasesItCannotReadAndShots) {
    std::string error;
    std::ostringstream out;
    // Parsing does not need the file to exist. Only play reports it, by returning 1 and naming it
    // in the error.
    auto missing = animplay::parseArguments({kGolden + "none.xml", "--frame", "0,0,1,1", "--sample", "0:1:1"}, &error);
    ASSERT_TRUE(missing);
    EXPECT_EQ(animplay::play(*missing, out, &error), 1);
    EXPECT_NE(error.find("none.xml"), std::string::npos);

    // BOOKLOOM_HOME has to be set before this test runs, since the output path is built directly
    // from it.
    const auto dir = std::filesystem::path(std::getenv("BOOKLOOM_HOME")) / "animplay-shots";
    auto shots = animplay::parseArguments(
        {kGolden + "wipe_left_out.xml", "--frame", "240,50,120,100", "--sample", "0:1:0.5", "--shot", dir.string()},
        &error);
    ASSERT_TRUE(shots);
    ASSERT_EQ(animplay::play(*shots, out, &error), 0) << error;
    // The range 0:1:0.5 has the samples 0, 0.5 and 1, which makes three numbered pictures counted
    // from 0.
    for (const char* name : {"frame-0000.png", "frame-0001.png", "frame-0002.png"})
        EXPECT_GT(std::filesystem::file_size(dir / name), 0u) << name;
    // The text form has the same rows as the CSV form.
    EXPECT_NE(out.str().find("keep"), std::string::npos);
}
