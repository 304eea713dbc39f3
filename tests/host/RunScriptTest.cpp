// scripts/run, the script that builds the host and opens the sample book,
// run in a copy of the clone's layout where the build, the set-up and the
// host are stand-ins: --help prints the usage, exits 0 and deletes nothing;
// relative paths given to the host are taken from the caller's folder; each
// sample book is opened with its own session.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeProgram(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// A clone with the real script and stand-ins for everything it runs.
class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.sub("clone");
        fs::create_directories(root + "/scripts");
        fs::copy_file(std::string(BOOKLOOM_SOURCE_DIR) + "/scripts/run", root + "/scripts/run");
        fs::permissions(root + "/scripts/run", fs::perms::owner_all, fs::perm_options::add);
        writeProgram(root + "/scripts/setup", "#!/bin/sh\nexit 0\n");
        writeProgram(dir.sub("bin") + "/cmake", "#!/bin/sh\nexit 0\n");
        writeProgram(root + "/build/default/tools/bookpack/bookpack", "#!/bin/sh\nexit 0\n");
        fs::create_directories(root + "/build/default/resources/book");
        fs::create_directories(root + "/build/default/resources/book-magazine");
        fs::create_directories(root + "/build/default/resources/book-pdf");
        fs::create_directories(root + "/build/default/resources/book-epub");
        fs::create_directories(root + "/samples/sessions");
        fs::copy(std::string(BOOKLOOM_SOURCE_DIR) + "/samples/sessions", root + "/samples/sessions",
                 fs::copy_options::recursive);
        // The host writes down its arguments, one a line, and answers
        // --help with a usage naming --log.
        writeProgram(root + "/build/default/host/bookloom-host",
                     "#!/bin/sh\n"
                     "if [ \"$1\" = --help ]; then echo 'usage: bookloom-host [--log FILE]'; exit 0; fi\n"
                     "printf '%s\\n' \"$@\" > " + quote(dir.sub("host-args.txt")) + "\n");
        caller = dir.sub("caller");
        fs::create_directories(caller + "/pubs/tale");
    }

    // Runs the script from the caller's folder without a display.
    testsupport::ProgramRun run(const std::string& args) {
        return testsupport::runProgram("cd " + quote(caller) + " && env -u DISPLAY -u WAYLAND_DISPLAY PATH=" +
                                       quote(dir.sub("bin")) + ":\"$PATH\" " + quote(root + "/scripts/run") + " " +
                                       args + " 2>&1");
    }

    std::vector<std::string> hostArgs() {
        std::vector<std::string> lines;
        std::istringstream in(readFile(dir.sub("host-args.txt")));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The value after `option` in the host's arguments (the last one given).
    std::string hostValue(const std::string& option) {
        const std::vector<std::string> args = hostArgs();
        std::string value;
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == option) value = args[i + 1];
        return value;
    }

    testsupport::TempDir dir;
    std::string root, caller;
};

} // namespace

TEST_F(RunScript, HelpPrintsTheUsageExitsZeroAndDeletesNothing) {
    const std::string shots = root + "/build/default/shots";
    fs::create_directories(shots);
    for (const char* name : {"1-first-page.png", "run.log"}) std::ofstream(shots + "/" + name) << "kept";
    for (const char* help : {"--help", "-h", "--device phone --help"}) {
        const testsupport::ProgramRun r = run(help);
        EXPECT_EQ(r.status, 0) << help << "\n" << r.out;
        EXPECT_NE(r.out.find("opens the sample publication"), std::string::npos) << help << "\n" << r.out;
        EXPECT_NE(r.out.find("usage: bookloom-host"), std::string::npos) << help << "\n" << r.out;
        EXPECT_EQ(r.out.find("# "), std::string::npos) << r.out;   // the comment's marks are gone
        EXPECT_TRUE(fs::exists(shots + "/1-first-page.png")) << help;
        EXPECT_TRUE(fs::exists(shots + "/run.log")) << help;
        EXPECT_FALSE(fs::exists(dir.sub("host-args.txt"))) << help;   // the host did not run
    }
}

TEST_F(RunScript, RelativePathsAreTheCallers) {
    struct Case {
        std::string args;
        std::string option;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"--book pubs/tale", "--book", caller + "/pubs/tale"},
        {"--book ./pubs/tale --zoom 0.5", "--book", caller + "/./pubs/tale"},
        {"--book " + caller + "/pubs/tale", "--book", caller + "/pubs/tale"},
        // The name of a sample variant, with no such folder here.
        {"--book magazine", "--book", "build/default/resources/book-magazine"},
        {"--album photos", "--album", caller + "/photos"},
        {"--log mine.log", "--log", caller + "/mine.log"},
    };
    for (const Case& c : cases) {
        fs::remove(dir.sub("host-args.txt"));
        const testsupport::ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_EQ(hostValue(c.option), c.value) << c.args << "\n" << r.out;
    }
    // A folder of the caller's named like a variant is the caller's.
    fs::create_directories(caller + "/magazine");
    fs::remove(dir.sub("host-args.txt"));
    EXPECT_EQ(run("--book magazine").status, 0);
    EXPECT_EQ(hostValue("--book"), caller + "/magazine");
}

// The headless session is the book's own: the variant's or document book's
// named by --book NAME, the sample book's for the sample and for any other
// folder.
TEST_F(RunScript, EachSampleBookPlaysItsOwnSession) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "book"},           {"--book magazine", "magazine"}, {"--book pdf", "pdf"},
        {"--book epub", "epub"}, {"--book pubs/tale", "book"},
    };
    for (const auto& [args, session] : cases) {
        fs::remove(dir.sub("host-args.txt"));
        const testsupport::ProgramRun r = run(args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
        EXPECT_EQ(hostValue("--script"), "samples/sessions/" + session + ".script") << args << "\n" << r.out;
    }
}
