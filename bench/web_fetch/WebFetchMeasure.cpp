// What a page fetching large files of its own folder costs this process.
//
//   measure_web_fetch [--mb N] [--fetches K] [--folder DIR] [--shown] [--leave-after MS]
//                     [--second-view-after MS] [--seek]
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
// furthest range began.
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/web/LocalServer.h"
#include "platform/web/WebView.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

} // namespace

int main(int argc, char** argv) {
    long megabytes = 60, fetches = 1;
    std::string parent = "/tmp";
    bool shown = false;
    long leaveAfter = -1;
    long secondViewAfter = -1;
    bool seek = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mb" && i + 1 < argc) megabytes = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--fetches" && i + 1 < argc) fetches = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--folder" && i + 1 < argc) parent = argv[++i];
        else if (arg == "--shown") shown = true;
        else if (arg == "--leave-after" && i + 1 < argc) leaveAfter = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--second-view-after" && i + 1 < argc) secondViewAfter = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seek") seek = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--mb N] [--fetches K] [--folder DIR] [--shown] [--leave-after MS]"
                         " [--second-view-after MS] [--seek]\n",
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
    if (megabytes < 1 || megabytes > 4000 || fetches < 1 || fetches > 256) {
        std::fprintf(stderr, "--mb takes 1 to 4000, --fetches 1 to 256\n");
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
    // The page is asked for its outcome ten times a second. A page that has
    // gone (its renderer died, say for want of memory) is told apart from one
    // still fetching: the view then shows a new blank page, which never
    // ends.
    std::string outcome = "no answer";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3600);
    while (!loaded->failed && std::chrono::steady_clock::now() < giveUp) {
        if (auto answer = evaluate(*view, "window.started ? window.outcome : 'the page has gone'")) {
            outcome = *answer;
            break;
        }
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        spin([&] { return std::chrono::steady_clock::now() >= next; }, std::chrono::seconds(1));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double sinceLeaving =
        left ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *left).count() : 0;
    const Usage end = usageNow();
    std::filesystem::remove_all(folder);

    const double total =
        seek ? static_cast<double>(web::LocalServer::shared().served().bytes) / 1e6
             : static_cast<double>(size) * static_cast<double>(fetches) / 1e6;
    if (seek) expected = 1;
    std::printf("fetches          %ld x %ld MB: %s\n", expected, megabytes, outcome.c_str());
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
