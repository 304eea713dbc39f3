// Which program is run as the browser: the headless shell on PATH unless
// one is set, and the executable a shell script that runs it stands for.
#include "platform/web/Browser.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace web {

namespace {

std::string& programSetting() {
    static std::string path;
    return path;
}

// Empty when no directory holds an executable of that name; start() then fails.
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With "/a:/b" (length 5) start goes 0, 3, 6 and the loop ends; an empty entry, as in
    // "/a::/b", is skipped by end > start.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// True for a regular, executable ELF file.
bool isElfExecutable(const std::string& path) {
    if (::access(path.c_str(), X_OK) != 0) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    char magic[4] = {};
    // A file shorter than four bytes fails the read check. The literal is split because a hex
    // escape would otherwise take in the E as one more digit.
    bool elf = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, magic, 4) == 4 &&
               std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    ::close(fd);
    return elf;
}

} // namespace

void Browser::setProgram(std::string path) { programSetting() = std::move(path); }

std::string Browser::program() {
    // An empty setting means PATH is searched afresh on each call.
    if (!programSetting().empty()) return programSetting();
    return findOnPath("chromium-headless-shell");
}

// Falls back to the program as given whenever no better path is found.
std::string Browser::executableFor(const std::string& program) {
    int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return program;
    std::string text(64 * 1024, '\0');
    ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    // Also covers a failed read (-1), which must not reach the unsigned cast below.
    if (n < 2 || text.compare(0, 2, "#!") != 0) return program;
    text.resize(static_cast<std::size_t>(n));
    std::string name = std::filesystem::path(program).filename().string();
    // The words of the script, quotes taken as blanks.
    std::size_t at = 0;
    while (at < text.size()) {
        // In exec "/opt/x/shell" "$@" the quotes end words, so /opt/x/shell stands alone; in
        // BIN=/opt/x/shell it does not, as "=" ends no word.
        std::size_t end = text.find_first_of(" \t\r\n'\";&|()<>`", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Only an absolute path with the script's own file name counts, and never the script
        // itself; the check that opens the file comes last.
        if (word.size() > 1 && word.front() == '/' && std::filesystem::path(word).filename() == name &&
            word != program && isElfExecutable(word))
            return word;
    }
    return program;
}

} // namespace web
