// The EPUB reader with the real browser engine on a long book: a generated
// book of 150 chapters and about 500 pages (tablet page window), opened in the
// reading screen as the host opens it. Prints:
//
//   unpack          the sample EPUB unpacked and read (median of 5), and a
//                   1 MB archive that would unpack to 1000 MB (refused)
//   browser         the headless browser started and a first page of it
//                   ready, before the book is opened (a host pays this once,
//                   at its first web content)
//   first page      from opening the book to its first page shown (styled and
//                   scrolled into place), while the book is being counted
//   pagination      the whole book counted, chapter after chapter, and the
//                   time per chapter
//   swipe           a page reached by a swipe, when its chapter was laid out
//                   before (the next page of the same chapter), from the turn
//                   to the page shown: median and slowest of 20
//
// Times are real (wall) time; the main loop is turned until the answer is
// there. Run it from the build folder of the default preset.
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Device.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kChapters = 150;
constexpr int kSwipes = 20;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns the main loop until done, for at most `limit`; false if it never was.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = 300s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(200us);
    }
    return true;
}

std::string workFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/bench-epub-book-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!base::Files::writeAtomic(path, text)) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

// Zips a folder with Python's zipfile (the mimetype entry first and stored).
bool zipFolder(const std::string& src, const std::string& out) {
    const std::string command =
        "cd '" + src + "' && python3 -c \"import os, zipfile\n"
        "z = zipfile.ZipFile('" + out + "', 'w')\n"
        "z.write('mimetype', compress_type=zipfile.ZIP_STORED)\n"
        "for d, _, fs in sorted(os.walk('.')):\n"
        "    for f in sorted(fs):\n"
        "        p = os.path.relpath(os.path.join(d, f))\n"
        "        if p != 'mimetype': z.write(p, compress_type=zipfile.ZIP_DEFLATED)\n"
        "z.close()\"";
    return std::system(command.c_str()) == 0;
}

// Words that vary from paragraph to paragraph, so the archive packs as a
// real book does (about 3:1).
std::string paragraph(int chapter, int index) {
    static const char* words[] = {"river", "lantern", "beech", "ridge", "valley", "bells", "village", "hour",
                                  "wind", "rain", "path", "mill", "boats", "reeds", "evening", "water",
                                  "stone", "bridge", "harbour", "orchard", "meadow", "smoke", "winter", "letters"};
    std::string out = "<p>";
    unsigned seed = static_cast<unsigned>(chapter * 7919 + index * 104729);
    for (int w = 0; w < 38; ++w) {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % (sizeof words / sizeof *words)];
        out += w % 9 == 8 ? ". " : " ";
    }
    return out + "</p>";
}

// A chapter of 3 or 4 pages in the tablet's page window (about 10 of these
// paragraphs a page), 500 pages for the book.
std::string chapterText(int index) {
    const int pages = (index % 3 == 1) ? 4 : 3;
    std::string body = "<h1>Chapter " + std::to_string(index + 1) + "</h1>";
    for (int p = 0; p < pages * 10 - 2; ++p) body += paragraph(index, p);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
           "Chapter</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head><body>" +
           body + "</body></html>";
}

std::string longBook() {
    const std::string src = workFolder() + "/long";
    std::string manifest = "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>"
                           "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    std::string spine, nav;
    put(src + "/mimetype", "application/epub+zip");
    put(src + "/META-INF/container.xml",
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>");
    put(src + "/OEBPS/Styles/book.css", "p { margin: 0 0 0.6em 0; line-height: 1.4; }");
    for (int i = 0; i < kChapters; ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav += "<navPoint id=\"n" + std::to_string(i) + "\" playOrder=\"" + std::to_string(i + 1) +
               "\"><navLabel><text>Chapter " + std::to_string(i + 1) + "</text></navLabel><content src=\"Text/" + id +
               ".xhtml\"/></navPoint>";
        put(src + "/OEBPS/Text/" + id + ".xhtml", chapterText(i));
    }
    put(src + "/OEBPS/toc.ncx", "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                                "version=\"2005-1\"><navMap>" + nav + "</navMap></ncx>");
    put(src + "/OEBPS/content.opf",
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Long</dc:title>"
        "</metadata><manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
    const std::string out = workFolder() + "/long.epub";
    return zipFolder(src, out) ? out : std::string();
}

// An archive of about 1 MB holding 1000 MB of zeros.
std::string bomb() {
    const std::string out = workFolder() + "/bomb.epub";
    const std::string command =
        "python3 -c \"import zipfile\n"
        "z = zipfile.ZipFile('" + out + "', 'w', compression=zipfile.ZIP_DEFLATED)\n"
        "z.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')\n"
        "with z.open('OEBPS/zeros.xhtml', 'w', force_zip64=True) as f:\n"
        "    block = bytes(1 << 20)\n"
        "    for _ in range(1000): f.write(block)\n"
        "z.close()\"";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

std::string sampleEpub() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (const char* relative : {"../../resources/book-epub/book.epub", "../../../resources/book-epub/book.epub"}) {
        const auto candidate = (exe.parent_path() / relative).lexically_normal();
        if (std::filesystem::exists(candidate)) return candidate.string();
    }
    return {};
}

// The page has laid its chapter out and scrolled to its column (the page
// scroll is the last script a page runs). Asked of the page's web view; the
// answer comes on a later turn.
class ShownProbe {
public:
    explicit ShownProbe(base::Strong<ContentViewController> page) : page_(std::move(page)) {}
    bool shown() {
        if (state_->shown || !page_ || state_->asking) return state_->shown;
        state_->asking = true;
        const double x = page_->currentPageInSpineIndex() * static_cast<double>(page_->curWebView()->bounds().size.width);
        page_->curWebView()->evaluate("typeof pageScroll == 'function' ? Math.abs(window.scrollX) : -1",
                                      [state = state_, x](std::optional<std::string> answer) {
                                          state->asking = false;
                                          if (answer && std::atof(answer->c_str()) == x) state->shown = true;
                                      });
        return state_->shown;
    }

private:
    struct State {
        bool asking = false;
        bool shown = false;
    };
    base::Strong<ContentViewController> page_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void unpackFigures() {
    const std::string sample = sampleEpub();
    if (sample.empty()) {
        std::printf("unpack: no sample EPUB next to the build (build the sample_epub_book target)\n");
    } else {
        std::vector<double> times;
        std::size_t chapters = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            EPub book(sample);
            times.push_back(msSince(start));
            chapters = book.spineArray().size();
        }
        std::printf("unpack: sample EPUB (%zu chapters, %lld bytes) %.1f ms\n", chapters,
                    static_cast<long long>(std::filesystem::file_size(sample)), median(times));
    }
    const std::string bombPath = bomb();
    if (bombPath.empty()) return;
    const auto start = Clock::now();
    EPub refused(bombPath);
    const double ms = msSince(start);
    std::printf("unpack: %lld-byte archive of 1000 MB %s in %.1f ms, %s left on disk\n",
                static_cast<long long>(std::filesystem::file_size(bombPath)),
                refused.spineArray().empty() ? "refused" : "NOT refused", ms,
                base::Files::exists(refused.unpackFolder() + "/OEBPS/zeros.xhtml") ? "the file" : "nothing");
}

// Starts the browser and waits until a page of it answers a script.
void startBrowser() {
    const auto start = Clock::now();
    auto view = web::WebView::create({0, 0, 100, 100});
    bool answered = false;
    view->evaluate("1", [&](std::optional<std::string>) { answered = true; });
    spinUntil([&] { return answered; }, 60s);
    std::printf("browser: started and a first page ready in %.0f ms\n", msSince(start));
    view.reset();
    base::RunLoop::main().runUntilIdle();
}

void longBookFigures() {
    const std::string path = longBook();
    if (path.empty()) {
        std::fprintf(stderr, "the long book could not be zipped\n");
        return;
    }
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    const auto opened = Clock::now();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    double firstPage = -1, unpacked = -1;
    ShownProbe first(screen->getCurContentViewController());
    const bool counted = spinUntil([&] {
        if (unpacked < 0 && !screen->isOpening()) unpacked = msSince(opened);
        if (firstPage < 0 && !screen->isOpening() && first.shown()) firstPage = msSince(opened);
        return !screen->isPaginating() && firstPage >= 0;
    });
    const double whole = msSince(opened);
    if (!counted) {
        std::printf("the long book was not counted within the time\n");
        return;
    }
    const int chapters = static_cast<int>(screen->getLoadedEpub()->spineArray().size());
    std::printf("long book: %d chapters, %d pages\n", chapters, screen->getTotalPagesCount());
    std::printf("first page shown %.0f ms after opening (unpacked and read in %.0f ms)\n", firstPage, unpacked);
    std::printf("pagination: %.0f ms for the book, %.1f ms per chapter\n", whole - unpacked,
                (whole - unpacked) / std::max(1, chapters));

    // Swipes forward through the first chapters, each page's chapter laid
    // out before (by the page shown before it).
    auto* pvc = screen->getPageViewController().get();
    std::vector<double> swipes;
    for (int i = 0; i < kSwipes; ++i) {
        ContentViewController* shown = screen->shownPage();
        if (!shown) break;
        const auto start = Clock::now();
        auto next = std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, shown));
        if (!next) break;
        const int chapter = shown->chapterIndex();
        pvc->setViewControllers({next}, ui::PageViewControllerNavigationDirection::Forward, false);
        screen->didFinishAnimating(pvc, true, {}, true);
        ShownProbe probe(next);
        if (!spinUntil([&] { return probe.shown(); }, 30s)) break;
        // Only pages of a chapter laid out before count.
        if (next->chapterIndex() == chapter) swipes.push_back(msSince(start));
        // A reader reads the page before the next swipe.
        const auto reading = Clock::now() + 1500ms;
        spinUntil([&] { return Clock::now() > reading; });
    }
    if (!swipes.empty()) {
        std::printf("swipe: page shown %.0f ms after the turn (median of %zu), slowest %.0f ms\n", median(swipes),
                    swipes.size(), *std::max_element(swipes.begin(), swipes.end()));
        std::printf("swipe: each, in order:");
        for (double ms : swipes) std::printf(" %.0f", ms);
        std::printf("\n");
    }
    screen.reset();
    base::RunLoop::main().runUntilIdle();
}

} // namespace

int main() {
    if (web::Browser::program().empty()) {
        std::fprintf(stderr, "no headless browser installed\n");
        return 0;
    }
    // The reader's unpack folders go beside the books, not into the user's data.
    ::setenv("BOOKLOOM_HOME", (workFolder() + "/home").c_str(), 1);
    ui::Device::current().useProfile("tablet");
    unpackFigures();
    startBrowser();
    longBookFigures();
    std::filesystem::remove_all(workFolder());
    return 0;
}
