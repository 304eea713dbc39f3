/*
 * Runs a shell command through a pipe, drains its output to end of file, and only then closes the
 * pipe to collect the exit status.
 */
#include "tests/support/ProgramRun.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace testsupport {

ProgramRun runProgram(const std::string& command) {
    ProgramRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

} // namespace testsupport
