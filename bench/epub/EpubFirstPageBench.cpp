// The EPUB reader with the real browser engine, on a book of ten chapters of
// about six pages each (written and zipped here, in a folder of its own that
// also holds the reader's unpack folders): how long until the reader can show
// its first page, against laying out the whole book.
//
//   BM_FirstShownPage   the first chapter paginated and the first page loaded,
//                       styled and scrolled into place (what the screen needs
//                       before it shows the page)
//   BM_WholeBook        every chapter paginated, one after another, as the
//                       screen counts the pages of the book
//
// The browser runs out of process: times are real (wall) time, the main loop
// turned until the answer is there. The ratio printed at the end is the first
// page's time over the whole book's.
#include "bench/support/RatioReporter.h"
#include "bench/epub/EpubBenchFiles.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/web/Browser.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kChapters = 10;

// Turns the main loop until done, for at most a minute; false if it never was.
bool spinUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

const std::string& workFolder() {
    static const std::string folder = epub_bench::makeWorkFolder("bench-epub");
    return folder;
}

std::string chapterText(int index) {
    std::string body;
    for (int p = 0; p < 90; ++p)
        body += "<p>Chapter " + std::to_string(index + 1) + ", paragraph " + std::to_string(p + 1) +
                ": the path climbs through the beech wood to the ridge, where the wind brings the smell of rain "
                "from the valley and the bells of the village below ring the hour.</p>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
           "Chapter</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head><body>"
           "<h1>Chapter " + std::to_string(index + 1) + "</h1>" + body + "</body></html>";
}

using epub_bench::put;

// The book's sources written into a folder and zipped with Python's zipfile
// (the mimetype entry first and stored).
std::string bookPath() {
    static const std::string path = [] {
        const std::string src = workFolder() + "/src";
        std::string manifest = "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
        std::string spine;
        put(src + "/mimetype", "application/epub+zip");
        put(src + "/META-INF/container.xml",
            "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
            "<rootfile full-path=\"OEBPS/content.opf\" "
            "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
        put(src + "/OEBPS/Styles/book.css", "p { margin: 0 0 0.6em 0; line-height: 1.4; }");
        for (int i = 0; i < kChapters; ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            put(src + "/OEBPS/Text/" + id + ".xhtml", chapterText(i));
        }
        put(src + "/OEBPS/content.opf",
            "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
            "version=\"2.0\" unique-identifier=\"id\"><metadata "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Bench</dc:title>"
            "</metadata><manifest>" + manifest + "</manifest><spine>" + spine +
            "</spine></package>");
        const std::string out = workFolder() + "/book.epub";
        if (!epub_bench::zipFolder(src, out)) std::fprintf(stderr, "the book could not be zipped\n");
        return out;
    }();
    return path;
}

std::shared_ptr<EPub>& book() {
    static std::shared_ptr<EPub> opened = std::make_shared<EPub>(bookPath());
    return opened;
}

class Done : public ChapterDelegate {
public:
    void chapterDidFinishLoad(Chapter*) override { ++finished; }
    int finished = 0;
};

// Paginates one chapter in the page's window; false if it never answered.
bool paginate(Chapter& chapter, const std::shared_ptr<Done>& done) {
    const int before = done->finished;
    const gfx::Rect frame = ContentViewController::webViewFrame();
    chapter.setDelegate(done);
    chapter.setContentRoot(book()->unpackFolder());
    chapter.loadChapterWithWindowSize(gfx::Rect(0, 0, frame.size.width, frame.size.height), 100);
    return spinUntil([&] { return done->finished > before; }) && chapter.pageCount() > 0;
}

void BM_FirstShownPage(benchmark::State& state) {
    auto done = std::make_shared<Done>();
    for (auto _ : state) {
        auto page = base::make<ContentViewController>();
        page->setLoadedEpub(book());
        if (!paginate(*book()->spineArray().front(), done)) {
            state.SkipWithError("the first chapter did not paginate");
            return;
        }
        page->loadSpine(1);
        // The page scroll is the last script a page runs.
        bool shown = false;
        const bool answered = spinUntil([&] {
            bool replied = false;
            page->curWebView()->evaluateIsolated("typeof pageScroll", [&](std::optional<std::string> answer) {
                shown = answer == "function";
                replied = true;
            });
            return spinUntil([&] { return replied; }) && shown;
        });
        if (!answered) {
            state.SkipWithError("the first page was not shown");
            return;
        }
    }
}

void BM_WholeBook(benchmark::State& state) {
    auto done = std::make_shared<Done>();
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (const auto& chapter : book()->spineArray()) {
            if (!paginate(*chapter, done)) {
                state.SkipWithError("a chapter did not paginate");
                return;
            }
            pages += chapter->pageCount();
        }
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_FirstShownPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WholeBook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (web::Browser::program().empty()) {
        std::fprintf(stderr, "no headless browser installed\n");
        return 0;
    }
    // The reader's unpack folders go beside the book, not into the user's data.
    ::setenv("BOOKLOOM_HOME", (workFolder() + "/home").c_str(), 1);
    ui::Device::current().useProfile("tablet");
    if (book()->spineArray().size() != kChapters) {
        std::fprintf(stderr, "the book has %zu chapters\n", book()->spineArray().size());
        book().reset();
        std::filesystem::remove_all(workFolder());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto f = reporter.medians();
    const char* first = "BM_FirstShownPage/iterations:5";
    const char* whole = "BM_WholeBook/iterations:3";
    if (f.count(first) && f.count(whole) && f[whole] > 0)
        std::printf("first shown page %.1f ms, whole book %.1f ms: %.2fx\n", f[first] * 1e3, f[whole] * 1e3,
                    f[first] / f[whole]);
    book().reset();
    std::filesystem::remove_all(workFolder());
    benchmark::Shutdown();
    return 0;
}
