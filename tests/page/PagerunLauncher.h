#pragma once
// Runs the pagerun tool of this build with the given arguments and collects
// what it prints (standard output and error together) and its exit status.
#include "tests/support/ProgramRun.h"

#include <string>

namespace pagetest {

using PagerunResult = testsupport::ProgramRun;

inline PagerunResult pagerun(const std::string& args) {
    return testsupport::runProgram(std::string(PAGERUN_PATH) + " " + args + " 2>&1");
}

} // namespace pagetest
