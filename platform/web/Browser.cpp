#include "platform/web/Browser.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace web {

namespace {

std::atomic<double>& hangSetting() {
    static std::atomic<double> seconds{Browser::kHangSeconds};
    return seconds;
}

std::string& programSetting() {
    static std::string path;
    return path;
}

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

struct Browser::Impl {
    // The running process (pid < 0: none).
    pid_t pid = -1;
    int fd = -1;
    int stopPipe[2] = {-1, -1};
    std::string profile;
    std::thread watcher;

    // Shared with the watcher thread.
    std::mutex mutex;
    std::condition_variable wakeup;
    bool drainPosted = false;
    bool stopping = false;
    std::atomic<int> pending{0};
    std::atomic<std::int64_t> lastProgress{0};
    std::atomic<bool> hung{false};
    std::atomic<bool> exited{false};

    // Main thread only.
    std::string input;
    std::string output;
    bool broken = false;
    int nextId = 1;
    unsigned epoch = 0;
    struct Waiting {
        Reply reply;
        bool counted = false;   // watched for a hang
    };
    std::map<int, Waiting> replies;
    std::map<std::string, std::weak_ptr<BrowserSessionListener>> listeners;

    bool start();
    void stop();
    void watch(int readFd, int stopFd, pid_t child);
    void flush();
    void dispatch(const std::string& text, unsigned atEpoch);
    void lose(const std::string& reason);
};

Browser& Browser::shared() {
    static Browser browser;
    return browser;
}

// The run loop is made first, so that it outlives the watcher thread at exit.
Browser::Browser() : impl_(std::make_unique<Impl>()) { base::RunLoop::main(); }

Browser::~Browser() { impl_->stop(); }

void Browser::setHangSeconds(double seconds) {
    base::onTestReset("web.Browser.hangSeconds", [] { hangSetting() = Browser::kHangSeconds; });
    hangSetting() = seconds > 0 ? seconds : Browser::kHangSeconds;
}

void Browser::setProgram(std::string path) { programSetting() = std::move(path); }

std::string Browser::program() {
    if (!programSetting().empty()) return programSetting();
    return findOnPath("chromium-headless-shell");
}

bool Browser::isRunning() const { return impl_->pid > 0; }
pid_t Browser::processId() const { return impl_->pid; }

bool Browser::ensureRunning() {
    if (impl_->pid > 0) return true;
    return impl_->start();
}

void Browser::shutdown() {
    if (impl_->pid > 0) impl_->lose("the browser was shut down");
}

bool Browser::Impl::start() {
    std::string path = Browser::program();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        TRACE("no browser program to run (%s)", path.c_str());
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bookloom-web-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data())) {
        TRACE("no profile folder for the browser: %s", std::strerror(errno));
        return false;
    }
    profile = folder.data();

    // As root the browser runs as "nobody", keeping its sandbox; the profile
    // folder is that user's.
    bool asRoot = ::geteuid() == 0;
    bool dropToNobody = false;
    uid_t uid = 0;
    gid_t gid = 0;
    if (asRoot) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
            dropToNobody = ::chown(profile.c_str(), uid, gid) == 0;
        }
        if (!dropToNobody) TRACE("running as root without a user \"nobody\": the browser's sandbox is off");
    }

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
    };
    if (asRoot && !dropToNobody) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    std::vector<std::string> env = {
        "HOME=" + profile,
        "XDG_CONFIG_HOME=" + profile + "/config",
        "XDG_CACHE_HOME=" + profile + "/cache",
        "TMPDIR=" + profile,
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C.UTF-8",
    };
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        TRACE("no pipe for the browser: %s", std::strerror(errno));
        std::filesystem::remove_all(profile);
        return false;
    }
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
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
        if (dropToNobody) {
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
        ::close(pair[0]);
        std::filesystem::remove_all(profile);
        return false;
    }
    pid = child;
    fd = pair[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        drainPosted = false;
    }
    hung = false;
    exited = false;
    broken = false;
    pending = 0;
    lastProgress = steadyNanos();
    ++epoch;
    watcher = std::thread([this, readFd = fd, stopFd = stopPipe[0], child] { watch(readFd, stopFd, child); });
    return true;
}

void Browser::Impl::watch(int readFd, int stopFd, pid_t child) {
    while (true) {
        const auto hangNanos = static_cast<std::int64_t>(hangSetting().load() * 1e9);
        pollfd fds[2] = {{readFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, 200);
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping) return;
        bool wake = ready > 0 && fds[0].revents != 0;
        // A browser that has written is alive, even while the main loop is
        // too busy to read it.
        if (wake) lastProgress = steadyNanos();
        if (pending.load() > 0 && steadyNanos() - lastProgress.load() > hangNanos && !hung.exchange(true)) {
            ::kill(child, SIGKILL);
            wake = true;
        }
        // The browser's helpers may keep the pipe open after it died: its
        // exit is looked at too (without reaping it).
        siginfo_t info{};
        if (!exited.load() && ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            exited = true;
            wake = true;
        }
        if (!wake) continue;
        if (!drainPosted) {
            drainPosted = true;
            base::RunLoop::main().postFromAnyThread([] { Browser::shared().drain(); });
        }
        // Wait for the main loop to read before polling again; a post lost
        // to a reset of the loop is made again after the wait.
        wakeup.wait_for(lock, std::chrono::milliseconds(200), [this] { return !drainPosted || stopping; });
        drainPosted = false;
    }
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
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    ::close(fd);
    fd = -1;
    for (int& end : stopPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    std::error_code error;
    std::filesystem::remove_all(profile, error);
    profile.clear();
    input.clear();
    output.clear();
}

void Browser::Impl::flush() {
    while (fd >= 0 && !output.empty()) {
        ssize_t n = ::send(fd, output.data(), output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        broken = true;
        base::RunLoop::main().post([] { Browser::shared().drain(); });
        return;
    }
}

void Browser::send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
    if (!ensureRunning()) {
        base::RunLoop::main().post([reply = std::move(reply)] {
            if (reply) reply(std::nullopt, "the browser is not running");
        });
        return;
    }
    Impl& d = *impl_;
    int id = d.nextId++;
    Json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // A navigation waits for its server, which may be slow: it does not count
    // towards a hang. Everything else the browser answers at once.
    bool counted = method != "Page.navigate";
    d.replies[id] = Impl::Waiting{std::move(reply), counted};
    if (counted && d.pending.fetch_add(1) == 0) d.lastProgress = steadyNanos();
    // Text from publications need not be valid UTF-8: bad bytes are replaced.
    d.output += message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, ">> %.300s\n", d.output.c_str());
    d.output.push_back('\0');
    d.flush();
}

void Browser::listen(const std::string& sessionId, const std::weak_ptr<BrowserSessionListener>& listener) {
    impl_->listeners[sessionId] = listener;
}

void Browser::forget(const std::string& sessionId) { impl_->listeners.erase(sessionId); }

void Browser::drain() {
    Impl& d = *impl_;
    if (d.fd < 0) return;
    bool ended = d.broken || d.hung.load() || d.exited.load();
    char buffer[65536];
    std::size_t budget = 32u * 1024u * 1024u;   // per turn, so that one turn stays short
    while (!ended && budget > 0) {
        ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n > 0) {
            d.input.append(buffer, static_cast<std::size_t>(n));
            budget -= std::min(budget, static_cast<std::size_t>(n));
            d.lastProgress = steadyNanos();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;   // end of file or a read error: the browser has gone
    }
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.drainPosted = false;
    }
    d.wakeup.notify_all();

    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = d.input.find('\0', start)) != std::string::npos; start = end + 1)
        messages.push_back(d.input.substr(start, end - start));
    d.input.erase(0, start);
    if (d.input.size() > kMaxMessageBytes) ended = true;
    if (budget == 0 && !ended) base::RunLoop::main().post([] { Browser::shared().drain(); });

    unsigned epoch = d.epoch;
    for (const std::string& text : messages) {
        if (d.epoch != epoch) return;   // lost and perhaps started again while dispatching
        d.dispatch(text, epoch);
    }
    if (d.epoch != epoch) return;
    d.flush();
    if (ended) d.lose(d.hung.load() ? "the browser stopped answering" : "the browser has gone");
}

void Browser::Impl::dispatch(const std::string& text, unsigned atEpoch) {
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, "<< %.300s\n", text.c_str());
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        auto it = replies.find(id->get<int>());
        if (it == replies.end()) return;
        Reply reply = std::move(it->second.reply);
        if (it->second.counted) pending.fetch_sub(1);
        replies.erase(it);
        if (!reply) return;
        if (auto error = message.find("error"); error != message.end()) {
            std::string why = error->is_object() ? error->value("message", std::string("error")) : "error";
            reply(std::nullopt, why);
        } else {
            reply(message.value("result", Json::object()), {});
        }
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    Json params = message.value("params", Json::object());
    std::string session = message.value("sessionId", std::string());
    if (*method == "Target.detachedFromTarget" && params.is_object()) {
        std::string gone = params.value("sessionId", std::string());
        auto it = listeners.find(gone);
        if (it == listeners.end()) return;
        auto listener = it->second.lock();
        listeners.erase(it);
        if (listener) listener->browserLost();
        return;
    }
    auto it = listeners.find(session);
    if (it == listeners.end()) return;
    if (auto listener = it->second.lock()) {
        if (epoch == atEpoch) listener->browserEvent(*method, params);
    } else {
        listeners.erase(it);
    }
}

void Browser::Impl::lose(const std::string& reason) {
    TRACE("web engine: %s; it starts again on the next use", reason.c_str());
    ++epoch;
    stop();
    auto lostReplies = std::move(replies);
    auto lostListeners = std::move(listeners);
    replies.clear();
    listeners.clear();
    pending = 0;
    for (auto& [id, waiting] : lostReplies)
        if (waiting.reply) waiting.reply(std::nullopt, reason);
    for (auto& [session, weak] : lostListeners)
        if (auto listener = weak.lock()) listener->browserLost();
}

} // namespace web
