// The EPUB reader's page count with the real browser engine, as the host
// counts it in the reading screen: a plain book of three chapters of about
// six pages each and a poem of about twenty pages in one chapter (tablet
// page window), each opened and counted several times. Prints, for each
// run, the count of every chapter, the book's total and the time the count
// took. The counts are the figure: they should be the same on a quiet
// machine and on a busy one (run it with `taskset -c 0` beside busy
// programs on core 0); the times only show how busy the machine was.
//
// BOOKLOOM_BENCH_COUNT_RUNS sets the runs per book (3 by default).
#include "bench/epub/EpubBenchFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Device.h"
#include "platform/web/Browser.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string workFolder() {
    static const std::string folder = epub_bench::makeWorkFolder("bench-epub-count");
    return folder;
}

std::string words(unsigned seed, int count) {
    static const char* list[] = {"river", "lantern", "beech", "ridge", "valley", "bells", "village", "hour",
                                 "wind",  "rain",    "path",  "mill",  "boats",  "reeds", "evening", "water"};
    std::string out;
    for (int w = 0; w < count; ++w) {
        seed = seed * 1103515245u + 12345u;
        out += list[(seed >> 16) % (sizeof list / sizeof *list)];
        out += w + 1 < count ? " " : "";
    }
    return out;
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Count</title></head><body>" + body + "</body></html>";
}

// Writes and zips a book of these chapter documents.
std::string writeBook(const std::string& name, const std::vector<std::string>& chapters) {
    const std::string src = workFolder() + "/" + name;
    epub_bench::put(src + "/mimetype", "application/epub+zip");
    epub_bench::put(src + "/META-INF/container.xml",
                    "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                    "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                    "</container>");
    std::string manifest, spine;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        epub_bench::put(src + "/OEBPS/" + id + ".xhtml", chapters[i]);
    }
    epub_bench::put(src + "/OEBPS/content.opf",
                    "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                    "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
                        name + "</dc:title></metadata><manifest>" + manifest + "</manifest><spine>" + spine +
                        "</spine></package>");
    const std::string out = workFolder() + "/" + name + ".epub";
    return epub_bench::zipFolder(src, out) ? out : std::string();
}

std::string threeChapters() {
    std::vector<std::string> chapters;
    for (int c = 0; c < 3; ++c) {
        std::string body = "<h1>Chapter " + std::to_string(c + 1) + "</h1>";
        for (int p = 0; p < 64; ++p) body += "<p>" + words(static_cast<unsigned>(c * 7919 + p), 38) + ".</p>";
        chapters.push_back(document(body));
    }
    return writeBook("three-chapters", chapters);
}

std::string poem() {
    std::string body = "<h1>The Poem</h1>";
    for (int s = 0; s < 106; ++s) {
        body += "<p>";
        for (int l = 0; l < 8; ++l) body += words(static_cast<unsigned>(s * 131 + l), 6) + (l < 7 ? "<br/>" : "");
        body += "</p>";
    }
    return writeBook("poem", {document(body)});
}

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(200us);
    }
    return true;
}

void countBook(const char* name, const std::string& path, int runs) {
    if (path.empty()) {
        std::fprintf(stderr, "the %s could not be written\n", name);
        return;
    }
    for (int run = 0; run < runs; ++run) {
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        screen->view();
        const auto start = Clock::now();
        screen->loadEpub(base::Url::fileUrl(path).toString());
        const bool counted = spinUntil([&] { return !screen->isOpening() && !screen->isPaginating(); }, 3600s);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string chapters;
        for (const auto& chapter : screen->getLoadedEpub()->spineArray())
            chapters += (chapters.empty() ? "" : " + ") + std::to_string(chapter->pageCount());
        std::printf("%s, run %d: %s = %d pages%s in %.1f s\n", name, run + 1, chapters.c_str(),
                    screen->getTotalPagesCount(), counted ? "" : " (not counted within the hour)", seconds);
        std::fflush(stdout);
        screen.reset();
        base::RunLoop::main().runUntilIdle();
    }
}

} // namespace

int main() {
    if (web::Browser::program().empty()) {
        std::fprintf(stderr, "no headless browser installed\n");
        return 0;
    }
    ::setenv("BOOKLOOM_HOME", (workFolder() + "/home").c_str(), 1);
    ui::Device::current().useProfile("tablet");
    const char* runsText = std::getenv("BOOKLOOM_BENCH_COUNT_RUNS");
    const int runs = runsText && std::atoi(runsText) > 0 ? std::atoi(runsText) : 3;
    countBook("three chapters", threeChapters(), runs);
    countBook("poem", poem(), runs);
    std::filesystem::remove_all(workFolder());
    return 0;
}
