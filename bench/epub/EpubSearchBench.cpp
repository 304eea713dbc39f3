// The EPUB reader counting and searching a long novel with the real browser
// engine, opened in the reading screen as the host opens it. The novel is
// generated: 50 chapters of plain paragraphs, about 400 pages in the
// tablet's page window, with "whale" every 89th word (about 1,700 hits).
// Prints:
//
//   count    from opening the book to the last chapter counted (the archive
//            unpacked and read, then every chapter laid out in turn)
//   search   from the search button to the search's end, for "whale", and
//            the number of hits listed (each run a new search of the
//            counted book)
//
// Times are real (wall) time; the main loop is turned until the answer is
// there. Run it from the build folder of the default preset:
// bench/epub/bench_epub_search [search runs, default 2].
#include "bench/epub/EpubBenchFiles.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Device.h"
#include "platform/ui/SearchBar.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"
#include "readers/SearchResultsViewController.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kChapters = 50;
constexpr int kParagraphs = 80;      // of 38 words: about 8 pages a chapter
constexpr int kWordsPerParagraph = 38;
constexpr int kCommonEvery = 89;     // "whale" every 89th word
constexpr const char* kCommonWord = "whale";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = 900s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(100us);
    }
    return true;
}

using epub_bench::put;

std::string workFolder() {
    static const std::string folder = epub_bench::makeWorkFolder("bench-epub-search");
    return folder;
}

// A chapter of plain paragraphs whose words vary from paragraph to
// paragraph, with the common word every kCommonEvery-th word.
std::string chapter(int index, int& hits) {
    static const char* words[] = {"river", "lantern", "beech", "ridge", "valley", "bells", "village", "hour",
                                  "wind", "rain", "path", "mill", "boats", "reeds", "evening", "water",
                                  "stone", "bridge", "harbour", "orchard", "meadow", "smoke", "winter", "letters"};
    std::string body = "<h1>Chapter " + std::to_string(index + 1) + "</h1>";
    unsigned seed = static_cast<unsigned>(index * 7919 + 17);
    int word = 0;
    for (int p = 0; p < kParagraphs; ++p) {
        body += "<p>";
        for (int w = 0; w < kWordsPerParagraph; ++w, ++word) {
            seed = seed * 1103515245u + 12345u;
            if (word % kCommonEvery == kCommonEvery - 1) {
                body += kCommonWord;
                ++hits;
            } else {
                body += words[(seed >> 16) % (sizeof words / sizeof *words)];
            }
            body += w % 9 == 8 ? ". " : " ";
        }
        body += "</p>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
           "Chapter</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head><body>" +
           body + "</body></html>";
}

// Writes and zips the novel; answers its path and the hits it holds.
std::string writeNovel(int& hits) {
    const std::string src = workFolder() + "/novel";
    put(src + "/mimetype", "application/epub+zip");
    put(src + "/META-INF/container.xml",
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>");
    put(src + "/OEBPS/Styles/book.css", "p { margin: 0 0 0.6em 0; line-height: 1.4; }");
    std::string manifest = "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
    std::string spine;
    for (int i = 0; i < kChapters; ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        put(src + "/OEBPS/Text/" + id + ".xhtml", chapter(i, hits));
    }
    put(src + "/OEBPS/content.opf",
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Novel"
        "</dc:title></metadata><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>");
    const std::string out = workFolder() + "/novel.epub";
    return epub_bench::zipFolder(src, out) ? out : std::string();
}

} // namespace

int main(int argc, char** argv) {
    if (web::Browser::program().empty()) {
        std::fprintf(stderr, "no headless browser installed\n");
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    ::setenv("BOOKLOOM_HOME", (workFolder() + "/home").c_str(), 1);
    ui::Device::current().useProfile("tablet");
    int hits = 0;
    const std::string path = writeNovel(hits);
    if (path.empty()) {
        std::fprintf(stderr, "the novel could not be written\n");
        return 1;
    }
    // The browser starts before the book is opened, as a host's first web
    // content starts it.
    {
        auto view = web::WebView::create({0, 0, 100, 100});
        bool answered = false;
        view->evaluate("1", [&](std::optional<std::string>) { answered = true; });
        spinUntil([&] { return answered; }, 60s);
    }
    base::RunLoop::main().runUntilIdle();

    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    const auto opened = Clock::now();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    if (!spinUntil([&] { return !screen->isOpening() && !screen->isPaginating(); })) {
        std::printf("the novel was not counted within the time\n");
        return 1;
    }
    std::printf("novel: %zu chapters, %d pages, \"%s\" %d times in its text\n",
                screen->getLoadedEpub()->spineArray().size(), screen->getTotalPagesCount(), kCommonWord, hits);
    std::printf("count: %.0f ms from opening to the last chapter counted\n", msSince(opened));
    for (int run = 0; run < runs; ++run) {
        screen->getSearchBar()->setText(kCommonWord);
        const auto start = Clock::now();
        screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
        if (!spinUntil([&] { return !screen->isSearching(); })) {
            std::printf("search: not ended within the time\n");
            break;
        }
        std::printf("search \"%s\": %.0f ms, %zu hits listed\n", kCommonWord, msSince(start),
                    screen->getSearchResViewController()->getResults().size());
    }
    screen.reset();
    base::RunLoop::main().runUntilIdle();
    std::filesystem::remove_all(workFolder());
    return 0;
}
