// What connections held by a program of another user cost the server of
// local documents, and the requests of the browser beside them.
//
//   measure_server_attack [--as USER] [--seconds S] [--idle N] [--asking N] [--ask-every S]
//                         [--pipelined N] [--page] [--slow-readers N] [--connects N]
//
// Each attack runs on its own, for --seconds (default 30), from a child
// process that takes the ids of USER (a name or a user id; default
// "nobody"; taking another user's ids needs root, and without it the child
// is of this process's user) and knows no host name of the server:
//   --idle N       N connections that send nothing;
//   --asking N     N connections that each ask `GET /` with a wrong host name
//                  every --ask-every seconds (default 8), spread over them;
//   --pipelined N  N connections that each send 2,000 such requests at once
//                  and read no answer.
// Every connection the server closes is opened anew (each at most once a
// second), and asks at once. The attacker connects to 127.0.0.1 only, holds at most 10,000
// connections and ends by itself when its time is over.
//
// Meanwhile this process asks for a small file with its right host name once
// a second, each time on a new connection, from the fifth second on, and
// prints the times; with --page, a web view of the real browser also loads a
// new small page (a script and a picture of its own) beside each, and the
// time until it has loaded is printed. This process's resident memory is
// printed before the attack, at its peak, and three seconds after the
// attack ended.
//
// --slow-readers N: N connections of this process (whose user is served)
// each ask for a file of 64 MB and read none of it for five seconds, then
// close: this process's resident memory before, while they wait, and three
// seconds after they closed.
//
// --connects N: the cost of learning who owns a connection: N lookups of
// the owner of one connection, timed alone; then N connections one after
// another, each asking for a small file and read to its end, from this
// process (served), and N from the attacker (refused at once), each with
// this process's processor time per connection (the server's threads are
// this process's).
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/web/LocalContent.h"
#include "platform/web/LocalServer.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double processorSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
}

// This process's resident memory now and at its peak, in MB.
struct Memory {
    double resident = 0, peak = 0;
};
Memory memoryNow() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) memory.resident = std::strtod(line.c_str() + 6, nullptr) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) memory.peak = std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    return memory;
}

sockaddr_in loopbackAt(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    return at;
}

int connectTo(int port, bool blocking = true) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    const sockaddr_in at = loopbackAt(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The seconds a GET of `target` from `host` takes on a connection of its
// own, from the connection to the whole answer; none when it is not answered
// with 200, or a wait for the answer lasts over `limitSeconds`.
std::optional<double> timedRequest(int port, const std::string& host, const std::string& target, int limitSeconds) {
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return std::nullopt;
    timeval wait{limitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    const bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string got;
    char buffer[4096];
    ssize_t n = 0;
    while (sent && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (!sent || n < 0 || got.rfind("HTTP/1.1 200", 0) != 0) return std::nullopt;
    return secondsSince(start);
}

// What the parent asks the attacker, and what it tells back.
struct Order {
    char kind = 'q';   // 'i'dle, 'a'sking, 'p'ipelined, 'c'onnects one after another, 'q'uit
    long count = 0;
    double seconds = 0;
    double askEvery = 8;
    int port = 0;
};
struct Report {
    long connects = 0;        // connections made
    long requests = 0;        // requests sent whole or in part
    double seconds = 0;       // of the attack, or of the connects one after another
    long answered = 0;        // connections on which a byte of an answer came
};

constexpr long kMostHeld = 10000;

// The attacker's side: one order at a time, until told to quit.
void attacker(int orders, int reports, std::optional<std::pair<uid_t, gid_t>> user) {
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->second) != 0 || ::setuid(user->first) != 0)) ::_exit(2);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    std::string asking;
    for (int i = 0; i < 2000; ++i) asking += "GET / HTTP/1.1\r\nHost: nothing.localhost\r\n\r\n";
    const std::string_view one(asking.data(), asking.size() / 2000);
    for (Order order; ::read(orders, &order, sizeof order) == sizeof order && order.kind != 'q';) {
        Report report;
        ::alarm(static_cast<unsigned>(order.seconds) + 120);   // ends a stuck attacker
        const auto start = Clock::now();
        if (order.kind == 'c') {
            for (long i = 0; i < order.count; ++i) {
                const int fd = connectTo(order.port);
                if (fd < 0) continue;
                ++report.connects;
                timeval wait{5, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                char byte;
                if (::recv(fd, &byte, 1, 0) > 0) ++report.answered;
                ::close(fd);
            }
            report.seconds = secondsSince(start);
            [[maybe_unused]] auto written = ::write(reports, &report, sizeof report);
            continue;
        }
        const long count = std::min(order.count, kMostHeld);
        std::vector<int> held(static_cast<std::size_t>(count), -1);
        std::vector<char> fed(held.size(), 0);   // (pipelined: its requests went)
        auto renew = [&](std::size_t i) {
            if (held[i] >= 0) ::close(held[i]);
            held[i] = connectTo(order.port, false);
            fed[i] = 0;
            if (held[i] >= 0) ++report.connects;
        };
        for (std::size_t i = 0; i < held.size(); ++i) renew(i);
        const long every = std::max<long>(1, static_cast<long>(order.askEvery + 0.5));
        for (long second = 0; secondsSince(start) < order.seconds; ++second) {
            for (std::size_t i = 0; i < held.size(); ++i) {
                char byte;
                const ssize_t n = held[i] < 0 ? 0 : ::recv(held[i], &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n > 0) ++report.answered;
                const bool renewed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                if (renewed) renew(i);
                if (held[i] < 0) continue;
                // (A connection opened anew asks at once.)
                if (order.kind == 'a' && (renewed || static_cast<long>(i) % every == second % every)) {
                    if (::send(held[i], one.data(), one.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) ++report.requests;
                } else if (order.kind == 'p' && !fed[i]) {
                    const ssize_t sent = ::send(held[i], asking.data(), asking.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (sent > 0) {
                        fed[i] = 1;
                        report.requests += sent / static_cast<ssize_t>(one.size());
                    }
                }
            }
            const auto next = start + std::chrono::seconds(second + 1);
            while (Clock::now() < next) ::usleep(10000);
        }
        for (int fd : held)
            if (fd >= 0) ::close(fd);
        report.seconds = secondsSince(start);
        ::alarm(0);
        [[maybe_unused]] auto written = ::write(reports, &report, sizeof report);
    }
    ::_exit(0);
}

// Runs the main loop in real time until done() or the limit.
bool spin(const std::function<bool()>& done, std::chrono::seconds limit) {
    base::RunLoop& loop = base::RunLoop::main();
    const auto end = Clock::now() + limit;
    std::function<void()> look = [&] {
        if (done() || Clock::now() > end) loop.quit();
        else loop.performOwning(0.005, look);
    };
    loop.performOwning(0, look);
    loop.run();
    return done();
}

struct Loaded : web::WebViewDelegate {
    int ended = 0;
    bool failed = false;
    void webViewDidFinishLoad(web::WebView&) override { ++ended; }
    void webViewDidFailLoad(web::WebView&, const web::WebError&) override {
        ++ended;
        failed = true;
    }
};

void printTimes(const char* what, std::vector<std::optional<double>> times, double within) {
    std::vector<double> got;
    int missing = 0;
    for (const auto& t : times) {
        if (t) got.push_back(*t);
        else ++missing;
    }
    std::sort(got.begin(), got.end());
    const long inTime = std::count_if(got.begin(), got.end(), [&](double t) { return t <= within; });
    std::printf("  %-18s %ld of %zu within %.0f s", what, inTime, times.size(), within);
    if (!got.empty())
        std::printf(" (fastest %.3f s, median %.3f s, slowest %.3f s)", got.front(), got[got.size() / 2], got.back());
    if (missing) std::printf(", %d not answered", missing);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string as = "nobody";
    double seconds = 30, askEvery = 8;
    long idle = 0, asking = 0, pipelined = 0, slowReaders = 0, connects = 0;
    bool page = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (arg == "--as") as = value();
        else if (arg == "--seconds") seconds = std::strtod(value(), nullptr);
        else if (arg == "--idle") idle = std::strtol(value(), nullptr, 10);
        else if (arg == "--asking") asking = std::strtol(value(), nullptr, 10);
        else if (arg == "--ask-every") askEvery = std::strtod(value(), nullptr);
        else if (arg == "--pipelined") pipelined = std::strtol(value(), nullptr, 10);
        else if (arg == "--page") page = true;
        else if (arg == "--slow-readers") slowReaders = std::strtol(value(), nullptr, 10);
        else if (arg == "--connects") connects = std::strtol(value(), nullptr, 10);
        else {
            std::fprintf(stderr,
                         "usage: %s [--as USER] [--seconds S] [--idle N] [--asking N] [--ask-every S]"
                         " [--pipelined N] [--page] [--slow-readers N] [--connects N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (seconds < 6 || seconds > 600 || askEvery < 1 || idle < 0 || asking < 0 || pipelined < 0 || idle > kMostHeld ||
        asking > kMostHeld || pipelined > kMostHeld || slowReaders < 0 || slowReaders > 8000 || connects < 0 ||
        connects > 1000000) {
        std::fprintf(stderr, "--seconds takes 6 to 600, each count 0 to 10000 (--slow-readers 8000,"
                             " --connects 1000000)\n");
        return 2;
    }

    // The attacker is forked first, while this process runs no thread.
    std::optional<std::pair<uid_t, gid_t>> user;
    std::string userName = "this process's user (served)";
    // (A user id with no account is taken with the same group id.)
    const passwd* entry = ::getpwnam(as.c_str());
    const bool numeric = !as.empty() && as.find_first_not_of("0123456789") == std::string::npos;
    const uid_t uid = entry ? entry->pw_uid : numeric ? static_cast<uid_t>(std::strtoul(as.c_str(), nullptr, 10)) : 0;
    if ((entry || numeric) && uid != ::geteuid() && ::geteuid() == 0) {
        user = std::make_pair(uid, entry ? entry->pw_gid : static_cast<gid_t>(uid));
        userName = as + " (uid " + std::to_string(uid) + ")";
    }
    int orders[2], reports[2];
    if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(orders[1]);
        ::close(reports[0]);
        attacker(orders[0], reports[1], user);
    }
    ::close(orders[0]);
    ::close(reports[1]);
    auto order = [&](const Order& what) -> Report {
        Report report;
        if (::write(orders[1], &what, sizeof what) != sizeof what) return report;
        if (::read(reports[0], &report, sizeof report) != sizeof report) return Report{};
        return report;
    };
    auto quit = [&] {
        const Order done;
        [[maybe_unused]] auto written = ::write(orders[1], &done, sizeof done);
        ::waitpid(child, nullptr, 0);
    };

    std::string pattern = "/tmp/server-attack-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return 1;
    const std::string folder = name.data();
    std::ofstream(folder + "/small.js") << "window.small = document.images.length;\n";
    std::ofstream(folder + "/small.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'></svg>\n";
    std::ofstream(folder + "/big.bin").close();
    std::filesystem::resize_file(folder + "/big.bin", 64u << 20);

    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
    auto small = web::LocalContent::document(base::Url::fileUrl(folder + "/small.js").toString(), folder);
    if (!small || !web::LocalServer::shared().place(*small)) {
        std::fprintf(stderr, "the server of local documents did not start\n");
        quit();
        return 1;
    }
    web::LocalServer& server = web::LocalServer::shared();
    const int port = small->port;
    const std::string host = small->host + ":" + std::to_string(port);
    std::printf("server of local documents on port %d; it %s who connects\n", port,
                server.checksOwners() ? "learns" : "cannot learn");
    std::printf("attacker: %s\n", userName.c_str());

    auto loaded = std::make_shared<Loaded>();
    base::Strong<web::WebView> view;
    int pages = 0;
    // A new page of the folder, with a script and a picture of its own.
    auto loadPage = [&]() -> std::optional<double> {
        const std::string file = "page" + std::to_string(++pages) + ".html";
        std::ofstream(folder + "/" + file) << "<html><body><img src='small.svg?" << pages << "'><script src='small.js?"
                                           << pages << "'></script></body></html>\n";
        const int before = loaded->ended;
        loaded->failed = false;
        const auto start = Clock::now();
        view->load(base::Url::fileUrl(folder + "/" + file).toString());
        if (!spin([&] { return loaded->ended > before; }, std::chrono::seconds(60)) || loaded->failed)
            return std::nullopt;
        return secondsSince(start);
    };
    if (page) {
        view = web::WebView::create({0, 0, 320, 240});
        view->setHidden(true);
        view->setDelegate(loaded);
        if (!loadPage()) {
            std::fprintf(stderr, "the browser engine did not load a page\n");
            quit();
            std::filesystem::remove_all(folder);
            return 1;
        }
    }
    for (int k = 0; k < 20; ++k) timedRequest(port, host, "/small.js", 5);

    int failures = 0;
    for (const auto& [kind, count, what] : std::vector<std::tuple<char, long, const char*>>{
             {'i', idle, "idle"}, {'a', asking, "asking"}, {'p', pipelined, "pipelined"}}) {
        if (count == 0) continue;
        const Memory before = memoryNow();
        const auto connectionsBefore = server.connections();
        const double cpuBefore = processorSeconds();
        Order attack;
        attack.kind = kind;
        attack.count = count;
        attack.seconds = seconds;
        attack.askEvery = askEvery;
        attack.port = port;
        if (::write(orders[1], &attack, sizeof attack) != sizeof attack) break;
        const auto start = Clock::now();
        std::vector<std::optional<double>> fresh, loads;
        Memory during;
        for (int second = 5; second < seconds - 1; ++second) {
            const auto at = start + std::chrono::seconds(second);
            if (page) spin([&] { return Clock::now() >= at; }, std::chrono::seconds(600));
            else std::this_thread::sleep_until(at);
            fresh.push_back(timedRequest(port, host, "/small.js", 10));
            if (page) loads.push_back(loadPage());
            const Memory now = memoryNow();
            during.resident = std::max(during.resident, now.resident);
        }
        Report report;
        if (::read(reports[0], &report, sizeof report) != sizeof report) break;
        const auto connectionsAfter = server.connections();
        const double cpu = processorSeconds() - cpuBefore;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Memory after = memoryNow();
        char asked[64] = "";
        if (kind == 'a') std::snprintf(asked, sizeof asked, " asking every %g s", askEvery);
        std::printf("%s: %ld connections%s for %.0f s: %ld connects, %ld requests sent, %ld answered with a byte\n",
                    what, count, asked, report.seconds, report.connects, report.requests, report.answered);
        std::printf("  server             %llu refused at once, %llu taken; this process used %.2f s of processor"
                    " (%.1f us a refused connection)\n",
                    static_cast<unsigned long long>(connectionsAfter.refused - connectionsBefore.refused),
                    static_cast<unsigned long long>(connectionsAfter.opened - connectionsBefore.opened), cpu,
                    connectionsAfter.refused > connectionsBefore.refused
                        ? cpu * 1e6 / static_cast<double>(connectionsAfter.refused - connectionsBefore.refused)
                        : 0.0);
        printTimes("fresh requests", fresh, 1);
        if (page) printTimes("new pages", loads, 1);
        std::printf("  memory             %.1f MB before, %.1f MB at most during, %.1f MB 3 s after (%.2f times)\n",
                    before.resident, during.resident, after.resident, after.resident / before.resident);
        failures += std::count_if(fresh.begin(), fresh.end(), [](const auto& t) { return !t || *t > 1; });
        failures += std::count_if(loads.begin(), loads.end(), [](const auto& t) { return !t || *t > 1; });
        if (after.resident > 1.2 * before.resident) ++failures;
    }

    if (slowReaders > 0) {
        const Memory before = memoryNow();
        const auto connectionsBefore = server.connections();
        std::vector<int> readers;
        const std::string request = "GET /big.bin HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        for (long i = 0; i < slowReaders; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            int smallest = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
            const sockaddr_in at = loopbackAt(port);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
                readers.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const Memory during = memoryNow();
        const auto connectionsDuring = server.connections();
        for (int fd : readers) ::close(fd);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Memory after = memoryNow();
        const auto connectionsAfter = server.connections();
        std::printf("slow readers: %zu of this process's connections asking for 64 MB each, none read for 5 s\n",
                    readers.size());
        std::printf("  server             %zu open while they waited, %zu 3 s after they closed; memory given back"
                    " %llu times\n",
                    connectionsDuring.open, connectionsAfter.open,
                    static_cast<unsigned long long>(connectionsAfter.trims - connectionsBefore.trims));
        std::printf("  memory             %.1f MB before, %.1f MB while they waited, %.1f MB 3 s after (%.2f times)\n",
                    before.resident, during.resident, after.resident, after.resident / before.resident);
        if (after.resident > 1.2 * before.resident) ++failures;
    }

    if (connects > 0) {
        // One connection of this process, its owner looked up again and again.
        const int fd = connectTo(port);
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length);
        const auto start = Clock::now();
        long found = 0;
        for (long i = 0; i < connects; ++i) found += web::LocalServer::ownerOf(own, loopbackAt(port)).has_value();
        const double lookup = secondsSince(start) / static_cast<double>(connects);
        ::close(fd);
        std::printf("connects: the owner of a connection learnt in %.2f us (%ld of %ld found)\n", lookup * 1e6, found,
                    connects);
        const double cpuServed = processorSeconds();
        const auto served = Clock::now();
        long answered = 0;
        for (long i = 0; i < connects; ++i) answered += timedRequest(port, host, "/small.js", 10).has_value();
        const double servedEach = secondsSince(served) / static_cast<double>(connects);
        const double servedCpu = (processorSeconds() - cpuServed) / static_cast<double>(connects);
        std::printf("  served             %ld of %ld connections of this process answered, %.1f us each"
                    " (%.1f us of this process's processor, client's side included; the lookup %.0f%% of it)\n",
                    answered, connects, servedEach * 1e6, servedCpu * 1e6, 100 * lookup / servedCpu);
        if (user) {
            Order refused;
            refused.kind = 'c';
            refused.count = connects;
            refused.port = port;
            const double cpuRefused = processorSeconds();
            const Report report = order(refused);
            const double refusedCpu = (processorSeconds() - cpuRefused) / static_cast<double>(connects);
            std::printf("  refused            %ld connections of the attacker, %ld with a byte of an answer, %.1f us"
                        " each (%.1f us of this process's processor)\n",
                        report.connects, report.answered,
                        report.connects ? report.seconds * 1e6 / static_cast<double>(report.connects) : 0.0,
                        refusedCpu * 1e6);
        }
    }

    quit();
    view = nullptr;
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
