// The browser's helper processes (its zygotes, renderers, GPU process and
// services): those it lost before it showed a page, and the reaping of them
// all as it is ended.
#include "platform/web/Browser.h"

#include "platform/web/BrowserImpl.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace web {

namespace {

// Reads a small file of /proc whole into `text`; false when it cannot.
bool readProc(const char* path, std::string& text) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// True when the process has ended and waits for its parent `parent` to reap
// it: its state (the third field of its stat file, after the command name,
// which may hold blanks and parentheses) is Z and its parent is `parent`.
bool isZombieOf(pid_t pid, pid_t parent) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::string text;
    if (!readProc(path, text)) return false;
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) return false;
    const char state = text[close + 2];
    const long ppid = std::strtol(text.c_str() + close + 4, nullptr, 10);
    return state == 'Z' && ppid == static_cast<long>(parent);
}

// The browser's children, from the children lists of its threads; none
// (and `listed` false) when the kernel keeps no such lists.
std::vector<pid_t> childrenListed(pid_t browser, bool& listed) {
    std::vector<pid_t> children;
    listed = false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(browser));
    DIR* tasks = ::opendir(path);
    if (!tasks) return children;
    std::string text;
    while (const dirent* task = ::readdir(tasks)) {
        if (!std::isdigit(static_cast<unsigned char>(task->d_name[0]))) continue;
        std::string list = std::string(path) + "/" + task->d_name + "/children";
        if (!readProc(list.c_str(), text)) continue;
        listed = true;
        const char* at = text.c_str();
        char* end = nullptr;
        for (long child; (child = std::strtol(at, &end, 10)), end != at; at = end)
            if (child > 0) children.push_back(static_cast<pid_t>(child));
    }
    ::closedir(tasks);
    return children;
}

} // namespace

std::size_t Browser::Impl::noteLostHelpers(pid_t browser, std::set<pid_t>& lost) {
    bool listed = false;
    const std::vector<pid_t> children = childrenListed(browser, listed);
    if (listed) {
        for (pid_t child : children)
            if (isZombieOf(child, browser)) lost.insert(child);
        return lost.size();
    }
    // Without those lists, every process is looked at. (A zombie keeps its
    // id until it is reaped: one is never counted twice.)
    DIR* processes = ::opendir("/proc");
    if (!processes) return lost.size();
    while (const dirent* entry = ::readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid > 0 && pid != browser && isZombieOf(pid, browser)) lost.insert(pid);
    }
    ::closedir(processes);
    return lost.size();
}

void Browser::Impl::endGroup(pid_t browser) {
    // The helpers left without the browser go to the nearest subreaper
    // among their forebears: this process, while it ends them.
    int wasSubreaper = 0;
    if (::prctl(PR_GET_CHILD_SUBREAPER, &wasSubreaper) != 0) wasSubreaper = 1;
    if (!wasSubreaper) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::kill(-browser, SIGKILL);
    ::kill(browser, SIGKILL);
    int status = 0;
    while (::waitpid(browser, &status, 0) < 0 && errno == EINTR) {
    }
    // Every helper of its group is this process's child now (one orphaned
    // by a helper comes to it as that helper ends, before that helper can be
    // reaped), and each has been killed: each is waited for until none is
    // left.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PGID, static_cast<id_t>(browser), &info, WEXITED) == 0) continue;
        if (errno != EINTR) break;
    }
    if (!wasSubreaper) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace web
