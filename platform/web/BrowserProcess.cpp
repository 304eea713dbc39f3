// The browser's process: its arguments and environment, the pipe it is
// driven over, its start (under ids of its own when this process runs as
// root) and its end.
#include "platform/web/Browser.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/Trace.h"
#include "platform/web/BrowserImpl.h"
#include "platform/web/LocalServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace web {

namespace {

std::atomic<int>& sendBufferSetting() {
    static std::atomic<int> bytes{static_cast<int>(Browser::kSendBufferBytes)};
    return bytes;
}

} // namespace

void Browser::setSendBufferBytes(std::size_t bytes) {
    base::onTestReset("web.Browser.sendBufferBytes",
                      [] { sendBufferSetting() = static_cast<int>(Browser::kSendBufferBytes); });
    sendBufferSetting() = static_cast<int>(std::clamp<std::size_t>(bytes, 1, kSendBufferBytes));
}

bool Browser::Impl::start() {
    std::string path = Browser::program();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        TRACE("no browser program to run (%s)", path.c_str());
        return false;
    }
    path = Browser::executableFor(path);
    if (!makeProfile()) return false;

    // As root the browser runs under ids of its own, keeping its sandbox:
    // another process of an ordinary user (even "nobody") could read a
    // browser of its own user, the origins' labels in its memory among
    // what it holds. The profile folder is the browser's (mode 0700). The
    // browser reads as that user only what every user may: its program and
    // libraries, the system's fonts and their configuration, and its own
    // folder (its font configuration there included); the publications'
    // files come from the server of this process.
    bool asRoot = ::geteuid() == 0;
    std::optional<Browser::Ids> identity;
    if (asRoot) {
        identity = detail::takeOwnIdentity(profile);
        if (!identity) TRACE("running as root with no ids of the browser's own to be had: its sandbox is off");
    }
    const bool dropPrivileges = identity.has_value();
    const uid_t uid = identity ? identity->uid : 0;
    const gid_t gid = identity ? identity->gid : 0;

    std::vector<std::string> args = {
        path,
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-sync",
        "--disable-breakpad",
        "--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider",
        "--mute-audio",
        "--hide-scrollbars",
        "--force-color-profile=srgb",
        // No peer-to-peer traffic of a page's own around the request checks.
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        // No page opens a window (window.open, a link or form with a target):
        // a window would be a page of its own, outside the request checks of
        // the view that opened it, and would live on after the view.
        "--block-new-web-contents",
        // The origins of local documents are names under "localhost": they
        // reach the server of this process on 127.0.0.1, never a program
        // that took the same port on another loopback address.
        "--host-resolver-rules=MAP *.localhost 127.0.0.1",
    };
    if (asRoot && !dropPrivileges) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    std::vector<std::string> env = {
        "HOME=" + profile,
        "XDG_CONFIG_HOME=" + profile + "/config",
        "XDG_CACHE_HOME=" + profile + "/cache",
        "TMPDIR=" + profile,
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C.UTF-8",
    };
    // The browser's own font configuration (this process's stays as it is).
    const std::string fonts = profile + "/" + kFontConfigurationName;
    // (Readable by the browser also when it runs as another user.)
    if (base::Files::writeAtomic(fonts, fontConfiguration()) && ::chmod(fonts.c_str(), 0644) == 0)
        env.push_back("FONTCONFIG_FILE=" + fonts);
    else TRACE("the browser's font configuration could not be written: it uses the system's");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        TRACE("no pipe for the browser: %s", std::strerror(errno));
        detail::removeProfile(profile);
        profileOwner.reset();
        return false;
    }
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The server of local documents serves the browser's own user (and this
    // process's) from now on, and no earlier browser's.
    LocalServer::serveUser(dropPrivileges ? std::optional<uid_t>(uid) : std::nullopt);
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        int end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
        if (end < 0 || ::dup2(end, 3) < 0 || ::dup2(end, 4) < 0) ::_exit(127);
        // A group of its own, so that a kill reaches its helpers too.
        ::setpgid(0, 0);
        if (dropPrivileges) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(127);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    ::close(pair[1]);
    if (child < 0) {
        TRACE("the browser could not be started: %s", std::strerror(errno));
        LocalServer::serveUser(std::nullopt);
        ::close(pair[0]);
        detail::removeProfile(profile);
        profileOwner.reset();
        return false;
    }
    ::setpgid(child, child);   // (either side may run first)
    pid = child;
    fd = pair[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Room for a good part of a large answer at a time: fewer waits for room.
    // (The kernel doubles what is asked, within its own limits.)
    int sendBuffer = sendBufferSetting().load();
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        drainPosted = false;
    }
    hung = false;
    exited = false;
    helpersLost = false;
    loadedPage = false;
    wantsRoom = false;
    broken = false;
    pending = 0;
    sessionPending = 0;
    probeWanted = false;
    probing = false;
    lastProgress = detail::steadyNanos();
    writtenSinceProgress = 0;
    ++epoch;
    watcher = std::thread([this, readFd = fd, stopFd = stopPipe[0], child] { watch(readFd, stopFd, child); });
    return true;
}

void Browser::Impl::stop() {
    if (pid <= 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wakeup.notify_all();
    if (stopPipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(stopPipe[1], &byte, 1);
    }
    if (watcher.joinable()) watcher.join();
    endGroup(pid);
    LocalServer::serveUser(std::nullopt);
    pid = -1;
    ::close(fd);
    fd = -1;
    for (int& end : stopPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    detail::removeProfile(profile);
    profileOwner.reset();
    profile.clear();
    input.clear();
    inputScanned = 0;
    output.clear();
}

} // namespace web
