#pragma once
// Runs a program of this build through the shell and collects what it
// prints and its exit status; the tools' end-to-end tests use it.
#include <string>

namespace testsupport {

struct ProgramRun {
    int status = -1;   // the exit status; -1 when it did not exit normally
    std::string out;
};

// Runs `command` (a shell command line; add "2>&1" to collect standard error
// too) and reads its standard output to the end.
ProgramRun runProgram(const std::string& command);

} // namespace testsupport
