/*
 * Vets an address, records it and, if spawning is on, starts a process for it without waiting for
 * that process to end.
 */
#include "platform/ui/UrlOpener.h"

#include "platform/base/Object.h"
#include "platform/base/Trace.h"

#include <cctype>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace ui {

UrlOpener& UrlOpener::shared() {
    // Never deleted, so it stays valid while other statics are destroyed at exit.
    static UrlOpener* instance = [] {
        auto* u = new UrlOpener();
        base::onTestReset("ui.UrlOpener", [] { UrlOpener::shared().resetForTests(); });
        return u;
    }();
    return *instance;
}

bool UrlOpener::isAllowed(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not taken for negative values
    // and refused.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme == "mailto") return colon + 1 < url.size();
    if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && colon + 3 < url.size();
    return false;
}

bool UrlOpener::open(const std::string& url) {
    if (!isAllowed(url)) {
        TRACE("refused to open %s", url.c_str());
        return false;
    }
    opened_.push_back(url);
    if (!spawn_) return true;
    // An argument vector and no shell: the address cannot become a command.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // A failed start returns false, yet the address stays in opened_, since it was recorded
    // before.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        TRACE("could not start xdg-open for %s", url.c_str());
        return false;
    }
    // Reaped on a thread of its own so the loop never waits for it.
    std::thread([pid] {
        int status = 0;
        // Without this wait the ended child would remain a zombie.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void UrlOpener::resetForTests() {
    opened_.clear();
    spawn_ = false;
}

} // namespace ui
