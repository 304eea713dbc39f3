#pragma once
// Runs the pagerun tool of this build with the given arguments and collects
// what it prints (standard output and error together) and its exit status.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace pagetest {

struct PagerunResult {
    int status = -1;
    std::string out;
};

inline PagerunResult pagerun(const std::string& args) {
    PagerunResult r;
    const std::string command = std::string(PAGERUN_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

} // namespace pagetest
