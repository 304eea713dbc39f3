// What a page fetching large files of its own folder costs this process.
//
//   measure_web_fetch [--mb N] [--fetches K] [--folder DIR] [--shown] [--leave-after MS]
//                     [--second-view-after MS] [--seek] [--small-files N] [--python] [--held N]
//
// Writes, in a new folder under DIR (default /tmp), a file of N MB (default
// 60) and a page that fetches it K times at once (default 1) and checks every
// byte; loads the page in a web view of the real browser engine and runs the
// main loop until every fetch has ended. Prints the bytes the page got, the
// wall time, and this process's processor time (user + system) and peak
// resident memory, each also as measured once the browser had started, so
// the cost of the answers shows apart from the start. The folder is removed
// at the end. The view is hidden unless --shown: no pictures of the page are
// sent, so what is measured is the serving of the files. With --leave-after,
// the view leaves the page MS milliseconds after it loaded, while its fetches
// are still being answered or wait their turn, for a page that fetches the
// file once: what is measured is then that the answers the first page left
// behind do not keep the second one waiting, and the time from leaving until
// the second page has its file is printed. With --second-view-after, a
// second view loads a small page of the same folder (a script file and a
// picture) MS milliseconds after the first page loaded, while its fetches go
// on: the time that load takes is printed. With --seek, the page instead
// plays a sound of N MB (silence, 16-bit mono at 44.1 kHz) from five seconds
// before its end: the time until it got there is printed, with the answers
// of the server of local documents (whole and by range) and where its
// furthest range began. With --small-files N, the page instead shows N small
// pictures of its folder: what is measured is then a page of many small
// files. --fetches 0 makes a page that fetches nothing (with
// --second-view-after, the second view's small page then loads alone).
//
// With --python, the same page (its fetches or its small pictures) is then
// loaded by the same view from `python3 -m http.server` serving the same
// folder on the loopback, and its time is printed beside the first.
//
// With --held N, before the page is loaded, this program itself opens N
// connections to the server of local documents that send nothing and N that
// send a byte of a request a second and never end it (as any other program
// of this machine could, knowing no host name of the server), opening a new
// one for each the server closes, for as long as it runs; the times of a few
// fresh requests for a small file, each on a connection of its own, are
// printed.
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/web/LocalContent.h"
#include "platform/web/LocalServer.h"
#include "platform/web/WebView.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Usage {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

Usage usageNow() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    Usage out;
    out.cpuSeconds = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    out.peakMegabytes = use.ru_maxrss / 1024.0;
    return out;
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

// Runs the main loop in real time until done() or the limit, sleeping in
// the loop's own wait between its turns (a look at done() every 10 ms), so
// that waiting costs next to nothing.
bool spin(const std::function<bool()>& done, std::chrono::seconds limit) {
    base::RunLoop& loop = base::RunLoop::main();
    const auto end = std::chrono::steady_clock::now() + limit;
    std::function<void()> look = [&] {
        if (done() || std::chrono::steady_clock::now() > end) loop.quit();
        else loop.performOwning(0.01, look);
    };
    loop.performOwning(0, look);
    loop.run();
    return done();
}

std::optional<std::string> evaluate(web::WebView& view, const std::string& script) {
    std::optional<std::string> answer;
    bool answered = false;
    view.evaluate(script, [&](std::optional<std::string> text) {
        answer = std::move(text);
        answered = true;
    });
    spin([&] { return answered; }, std::chrono::seconds(600));
    return answer;
}

// What the page says of its fetches, asked ten times a second. A page that
// has gone (its renderer died, say for want of memory) is told apart from
// one still fetching: the view then shows a new blank page, which never
// ends.
std::string outcomeOf(web::WebView& view, const Loaded& loaded) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3600);
    while (!loaded.failed && std::chrono::steady_clock::now() < giveUp) {
        if (auto answer = evaluate(view, "window.started ? window.outcome : 'the page has gone'")) return *answer;
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        spin([&] { return std::chrono::steady_clock::now() >= next; }, std::chrono::seconds(1));
    }
    return "no answer";
}

// A new connection to a port of the loopback; -1 when none.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The seconds a GET of `target` from `host` takes on a connection of its
// own, from the connection to the whole answer; none when it is not answered
// with 200, or a wait for the answer lasts over `limitSeconds`.
std::optional<double> timedRequest(int port, const std::string& host, const std::string& target, int limitSeconds) {
    const auto start = std::chrono::steady_clock::now();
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Connections held to a port as another program of this machine could hold
// them: `count` that send nothing and `count` that send a byte of a request
// header a second and never end it. Each one the server closes is opened
// anew, for as long as the holder lives.
class Holder {
public:
    Holder(int port, long count) : port_(port) {
        for (long i = 0; i < count; ++i) {
            idle_.push_back(connectTo(port));
            dripping_.push_back({connectTo(port), 0});
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Holder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        for (int fd : idle_) if (fd >= 0) ::close(fd);
        for (const auto& [fd, sent] : dripping_) if (fd >= 0) ::close(fd);
    }
    long reopened() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reopened_;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    // Open: nothing to read yet, and no end or fault seen.
    static bool open(int fd) {
        char byte;
        return fd >= 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    void run() {
        const std::string text = "GET / HTTP/1.1\r\nX-Waiting: " + std::string(60000, 'a');
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_; })) {
            auto renew = [&](int& fd) {
                if (fd >= 0) ::close(fd);
                fd = connectTo(port_);
                ++reopened_;
            };
            for (int& fd : idle_)
                if (!open(fd)) renew(fd);
            for (auto& [fd, sent] : dripping_) {
                if (!open(fd) ||
                    ::send(fd, text.data() + sent % text.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
                    renew(fd);
                    sent = 0;
                } else {
                    ++sent;
                }
            }
        }
    }
    const int port_;
    std::vector<int> idle_;
    std::vector<std::pair<int, std::size_t>> dripping_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    long reopened_ = 0;
    std::thread thread_;
};

// `python3 -m http.server` serving a folder on a free port of the loopback,
// once it takes connections; stopped with the object.
struct PythonServer {
    pid_t pid = -1;
    int port = 0;
    static std::unique_ptr<PythonServer> start(const std::string& folder) {
        int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            if (probe >= 0) ::close(probe);
            return nullptr;
        }
        ::close(probe);
        auto server = std::make_unique<PythonServer>();
        server->port = ntohs(at.sin_port);
        const std::string port = std::to_string(server->port);
        const char* argv[] = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                              folder.c_str(), port.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            ::posix_spawnp(&server->pid, "python3", &quiet, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            server->pid = -1;
            return nullptr;
        }
        for (int tries = 0; tries < 600; ++tries) {
            if (int fd = connectTo(server->port); fd >= 0) {
                ::close(fd);
                return server;
            }
            ::usleep(50000);
        }
        return nullptr;
    }
    ~PythonServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    long megabytes = 60, fetches = 1;
    std::string parent = "/tmp";
    bool shown = false;
    long leaveAfter = -1;
    long secondViewAfter = -1;
    bool seek = false;
    long smallFiles = 0;
    bool python = false;
    long held = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mb" && i + 1 < argc) megabytes = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--fetches" && i + 1 < argc) fetches = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--folder" && i + 1 < argc) parent = argv[++i];
        else if (arg == "--shown") shown = true;
        else if (arg == "--leave-after" && i + 1 < argc) leaveAfter = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--second-view-after" && i + 1 < argc) secondViewAfter = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seek") seek = true;
        else if (arg == "--small-files" && i + 1 < argc) smallFiles = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--python") python = true;
        else if (arg == "--held" && i + 1 < argc) held = std::strtol(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr,
                         "usage: %s [--mb N] [--fetches K] [--folder DIR] [--shown] [--leave-after MS]"
                         " [--second-view-after MS] [--seek] [--small-files N] [--python] [--held N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (leaveAfter >= 0 && secondViewAfter >= 0) {
        std::fprintf(stderr, "--leave-after and --second-view-after measure apart\n");
        return 2;
    }
    if (seek && (leaveAfter >= 0 || secondViewAfter >= 0)) {
        std::fprintf(stderr, "--seek measures apart\n");
        return 2;
    }
    if (smallFiles != 0 && (seek || smallFiles < 0 || smallFiles > 10000)) {
        std::fprintf(stderr, "--small-files takes 1 to 10000, apart from --seek\n");
        return 2;
    }
    if (python && (leaveAfter >= 0 || secondViewAfter >= 0 || seek)) {
        std::fprintf(stderr, "--python measures the page alone\n");
        return 2;
    }
    if (megabytes < 1 || megabytes > 4000 || fetches < 0 || fetches > 256 || held < 0 || held > 10000) {
        std::fprintf(stderr, "--mb takes 1 to 4000, --fetches 0 to 256, --held 0 to 10000\n");
        return 2;
    }
    std::string pattern = parent + "/web-fetch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = name.data();
    const std::size_t size = static_cast<std::size_t>(megabytes) * 1000000;
    {
        // Bytes of every value, in an order the page can check: byte i is
        // (i * 7 + (i >> 11)) & 255.
        std::ofstream data(folder + "/data.bin", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t at = 0; at < size; at += block.size()) {
            std::size_t n = std::min(block.size(), size - at);
            for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<char>(((at + i) * 7 + ((at + i) >> 11)) & 255);
            data.write(block.data(), static_cast<std::streamsize>(n));
        }
        auto writePage = [&](const std::string& file, long count) {
            std::ofstream page(folder + "/" + file);
            page << "<html><body><script>\n"
                    "window.outcome = undefined;\n"
                    "window.started = true;\n"
                    "function check(buffer) {\n"
                    "  const b = new Uint8Array(buffer);\n"
                    "  if (b.length != " << size << ") return 'length ' + b.length;\n"
                    "  for (let i = 0; i < b.length; ++i)\n"
                    "    if (b[i] != ((i * 7 + Math.floor(i / 2048)) & 255)) return 'byte ' + i;\n"
                    "  return 'ok';\n"
                    "}\n"
                    "const all = [];\n"
                    "for (let k = 0; k < " << count << "; ++k)\n"
                    "  all.push(fetch('data.bin?' + k).then(r => r.arrayBuffer()).then(check, e => 'failed'));\n"
                    "Promise.all(all).then(r => { window.outcome = r.filter(x => x == 'ok').length + ' of ' + r.length +"
                    " ' whole' + (r.every(x => x == 'ok') ? '' : ' (' + r.find(x => x != 'ok') + ')'); });\n"
                    "</script></body></html>\n";
        };
        writePage("index.html", fetches);
        if (seek) {
            // A sound of the same size: a header, then silence.
            const std::uint32_t bytes = static_cast<std::uint32_t>(size - 44);
            auto le = [](std::uint32_t value, int count) {
                std::string out;
                for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 255));
                return out;
            };
            const std::string header = "RIFF" + le(36 + bytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) +
                                       le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2) + "data" +
                                       le(bytes, 4);
            std::ofstream(folder + "/sound.wav", std::ios::binary) << header;
            std::filesystem::resize_file(folder + "/sound.wav", size);
            std::ofstream(folder + "/index.html")
                << "<html><body><audio id='a' preload='metadata' src='sound.wav'></audio><script>\n"
                   "window.started = true; window.outcome = undefined;\n"
                   "const a = document.getElementById('a');\n"
                   "a.addEventListener('loadedmetadata', () => { a.currentTime = a.duration - 5; }, {once: true});\n"
                   "a.addEventListener('seeked', () => { window.outcome = '1 of 1 seeked to ' +"
                   " Math.round(a.currentTime) + ' s of ' + Math.round(a.duration) + ' s'; });\n"
                   "a.addEventListener('error', () => { window.outcome = '0 of 1 (the sound failed)'; });\n"
                   "</script></body></html>\n";
        }
        if (smallFiles > 0) {
            // Small pictures, each of its own colour, all shown by the page.
            std::filesystem::create_directory(folder + "/s");
            std::ofstream page(folder + "/index.html");
            page << "<html><body><script>\n"
                    "window.started = true; window.outcome = undefined;\n"
                    "window.addEventListener('load', () => {\n"
                    "  const all = [...document.images];\n"
                    "  window.outcome = all.filter(i => i.complete && i.naturalWidth > 0).length + ' of ' +"
                    " all.length + ' whole';\n"
                    "});\n"
                    "</script>\n";
            for (long k = 0; k < smallFiles; ++k) {
                std::ofstream(folder + "/s/" + std::to_string(k) + ".svg")
                    << "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'"
                       " fill='#" << std::hex << (k * 2654435761u & 0xffffff) << std::dec << "'/></svg>\n";
                page << "<img src='s/" << k << ".svg'>";
            }
            page << "\n</body></html>\n";
        }
        writePage("again.html", 1);
        std::ofstream(folder + "/small.html") << "<html><body><p>A small page</p><img src='small.svg'>"
                                                 "<script src='small.js'></script></body></html>\n";
        std::ofstream(folder + "/small.js") << "window.small = document.images.length;\n";
        std::ofstream(folder + "/small.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'></svg>\n";
    }

    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
    auto loaded = std::make_shared<Loaded>();
    auto view = web::WebView::create({0, 0, 320, 240});
    view->setHidden(!shown);
    view->setDelegate(loaded);
    // The browser starts first: its start is measured apart.
    if (evaluate(*view, "1 + 1") != "2") {
        std::fprintf(stderr, "the browser engine did not start\n");
        std::filesystem::remove_all(folder);
        return 1;
    }
    // The same page from python's server first, so that any warmth of the
    // browser goes to the server of local documents measured after it.
    std::optional<double> pythonWall;
    std::string pythonOutcome = "no answer";
    if (python) {
        if (auto server = PythonServer::start(folder)) {
            const auto from = std::chrono::steady_clock::now();
            view->load("http://127.0.0.1:" + std::to_string(server->port) + "/index.html");
            spin([&] { return loaded->ended > 0; }, std::chrono::seconds(600));
            pythonOutcome = outcomeOf(*view, *loaded);
            pythonWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        } else {
            pythonOutcome = "python3 -m http.server did not start";
        }
        loaded->ended = 0;
        loaded->failed = false;
    }
    std::unique_ptr<Holder> holder;
    std::vector<std::optional<double>> fresh;
    if (held > 0) {
        auto small = web::LocalContent::document(base::Url::fileUrl(folder + "/small.js").toString(), folder);
        if (!small || !web::LocalServer::shared().place(*small)) {
            std::fprintf(stderr, "the server of local documents did not start\n");
            std::filesystem::remove_all(folder);
            return 1;
        }
        const std::string host = small->host + ":" + std::to_string(small->port);
        holder = std::make_unique<Holder>(small->port, held);
        for (int k = 0; k < 5; ++k) fresh.push_back(timedRequest(small->port, host, "/small.js", 60));
    }
    const Usage started = usageNow();
    const auto begin = std::chrono::steady_clock::now();
    view->load(base::Url::fileUrl(folder + "/index.html").toString());
    spin([&] { return loaded->ended > 0; }, std::chrono::seconds(600));
    long expected = fetches;
    std::optional<std::chrono::steady_clock::time_point> left;
    if (leaveAfter >= 0 && !loaded->failed) {
        const auto leave = std::chrono::steady_clock::now() + std::chrono::milliseconds(leaveAfter);
        spin([&] { return std::chrono::steady_clock::now() >= leave; }, std::chrono::seconds(3600));
        loaded->ended = 0;
        left = std::chrono::steady_clock::now();
        view->load(base::Url::fileUrl(folder + "/again.html").toString());
        spin([&] { return loaded->ended > 0; }, std::chrono::seconds(600));
        expected = 1;
    }
    std::optional<double> secondViewSeconds;
    bool secondViewWhole = false;
    bool secondViewFailed = false;
    base::Strong<web::WebView> second;
    if (secondViewAfter >= 0 && !loaded->failed) {
        const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(secondViewAfter);
        spin([&] { return std::chrono::steady_clock::now() >= at; }, std::chrono::seconds(3600));
        auto secondLoaded = std::make_shared<Loaded>();
        second = web::WebView::create({0, 0, 320, 240});
        second->setHidden(!shown);
        second->setDelegate(secondLoaded);
        const auto start = std::chrono::steady_clock::now();
        second->load(base::Url::fileUrl(folder + "/small.html").toString());
        spin([&] { return secondLoaded->ended > 0; }, std::chrono::seconds(600));
        if (secondLoaded->ended > 0) {
            secondViewSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            secondViewFailed = secondLoaded->failed;
            secondViewWhole = !secondViewFailed && evaluate(*second, "window.small") == "1";
        }
    }
    const std::string outcome = outcomeOf(*view, *loaded);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double sinceLeaving =
        left ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *left).count() : 0;
    const Usage end = usageNow();
    std::filesystem::remove_all(folder);

    const double total =
        seek ? static_cast<double>(web::LocalServer::shared().served().bytes) / 1e6
             : static_cast<double>(size) * static_cast<double>(fetches) / 1e6;
    if (seek) expected = 1;
    if (smallFiles > 0) {
        expected = smallFiles;
        std::printf("small files      %s\n", outcome.c_str());
    } else {
        std::printf("fetches          %ld x %ld MB: %s\n", expected, megabytes, outcome.c_str());
    }
    std::printf("wall time        %.2f s (%.1f MB/s to the page)\n", wall, total / wall);
    std::printf("processor time   %.2f s for the fetches (%.1f ms per MB), %.2f s in all\n",
                end.cpuSeconds - started.cpuSeconds, (end.cpuSeconds - started.cpuSeconds) * 1000 / total,
                end.cpuSeconds);
    std::printf("peak memory      %.0f MB (%.0f MB once the browser had started)\n", end.peakMegabytes,
                started.peakMegabytes);
    const web::LocalServer::Served served = web::LocalServer::shared().served();
    std::printf("served           %llu answers (%llu of a range, the furthest from byte %llu), %.1f MB\n",
                static_cast<unsigned long long>(served.answers), static_cast<unsigned long long>(served.ranged),
                static_cast<unsigned long long>(served.furthestRange), static_cast<double>(served.bytes) / 1e6);
    std::printf("connections      %llu taken by the server of local documents in all\n",
                static_cast<unsigned long long>(web::LocalServer::shared().connections().opened));
    if (python) {
        if (pythonWall)
            std::printf("python server    %.2f s for the same page (%s): the server of local documents takes %.2f"
                        " times its time\n",
                        *pythonWall, pythonOutcome.c_str(), wall / *pythonWall);
        else
            std::printf("python server    %s\n", pythonOutcome.c_str());
    }
    if (holder) {
        std::printf("held             %ld idle and %ld dripping connections, %ld opened anew after the server"
                    " closed them\n",
                    held, held, holder->reopened());
        std::printf("fresh requests  ");
        for (const auto& seconds : fresh) {
            if (seconds) std::printf(" %.3f s", *seconds);
            else std::printf(" (none within 60 s)");
        }
        std::printf("\n");
    }
    if (left)
        std::printf("after leaving    %.2f s until the next page had its file (the fetch checked to 0.1 s)\n",
                    sinceLeaving);
    if (secondViewAfter >= 0) {
        if (secondViewSeconds && secondViewFailed)
            std::printf("second view      its small page failed to load after %.3f s\n", *secondViewSeconds);
        else if (secondViewSeconds)
            std::printf("second view      its small page loaded in %.3f s%s\n", *secondViewSeconds,
                        secondViewWhole ? "" : " (without its script or picture)");
        else
            std::printf("second view      its small page did not load within 600 s\n");
        if (!secondViewSeconds || !secondViewWhole) return 1;
    }
    return outcome.rfind(std::to_string(expected) + " of", 0) == 0 ? 0 : 1;
}
