// The EPUB reader with the real browser engine on long books, opened in the
// reading screen as the host opens it: a generated book of 150 chapters and
// about 500 pages (tablet page window), and a generated novel of about 500
// pages in 25 long chapters with a cover picture and two embedded fonts.
// Prints, for each book:
//
//   unpack          the sample EPUB unpacked and read (median of 5), and a
//                   1 MB archive that would unpack to 1000 MB (refused)
//   browser         the headless browser started and a first page of it
//                   ready, before the book is opened (a host pays this once,
//                   at its first web content)
//   first page      from opening the book to its first page shown (styled and
//                   scrolled into place), while the book is being counted
//   pagination      the whole book counted, chapter after chapter, and the
//                   time per chapter (mean, median and slowest)
//   swipe           pages reached by swipes, from the turn to the page shown
//                   (laid out, scrolled and with a picture from the browser),
//                   at reading pace (a swipe every 1.5 s), at two swipes a
//                   second and at four: median and slowest, and how many
//                   pages were not laid out yet when the swipe showed them
//                   (blank)
//   jump            a page reached by a jump (as the slider or the chapter
//                   list give), which no page was made ahead for: from the
//                   jump to the page shown
//   text size       A+ and then A- on a page inside the book: from the click
//                   to the page at the new size shown (laid out, turned to
//                   and with a picture from the browser), and how long the
//                   page view showed no picture meanwhile (looked at every
//                   turn of the main loop)
//
// Times are real (wall) time; the main loop is turned until the answer is
// there. Run it from the build folder of the default preset. With
// BOOKLOOM_BENCH_BROWSER_CPU and BOOKLOOM_BENCH_BOOK_CPU set to core
// numbers, the browser's processes run on the first core and this program on
// the second (as `taskset` would place them), so that neither waits for the
// other's core.
#include "bench/epub/EpubBenchFiles.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Device.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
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

int cpuFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : -1;
}

void pinTask(int task, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(task, sizeof set, &set);
}

// Puts every thread of every process below this one (the browser and the
// processes it starts) on the browser's core, and this program's threads on
// the book's core. Processes started later inherit their parent's core;
// this runs again now and then for those started before a parent was moved.
void pinProcesses() {
    static const int browserCpu = cpuFromEnvironment("BOOKLOOM_BENCH_BROWSER_CPU");
    static const int bookCpu = cpuFromEnvironment("BOOKLOOM_BENCH_BOOK_CPU");
    if (browserCpu < 0 && bookCpu < 0) return;
    std::map<int, int> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        parents[std::atoi(name.c_str())] = parent;
    }
    const int self = static_cast<int>(::getpid());
    auto below = [&](int pid) {
        for (int up = parents.count(pid) ? parents[pid] : 0, steps = 0; up > 1 && steps < 64; ++steps) {
            if (up == self) return true;
            up = parents.count(up) ? parents[up] : 0;
        }
        return false;
    };
    auto pinAll = [](int pid, int cpu) {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
            pinTask(std::atoi(task.path().filename().c_str()), cpu);
    };
    if (bookCpu >= 0) pinAll(self, bookCpu);
    if (browserCpu >= 0)
        for (const auto& [pid, parent] : parents)
            if (below(pid)) pinAll(pid, browserCpu);
}

// Turns the main loop until done, for at most `limit`; false if it never was.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = 300s) {
    const auto end = Clock::now() + limit;
    auto pinned = Clock::now();
    while (!done()) {
        if (Clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(200us);
        if (Clock::now() - pinned > 1s) {
            pinProcesses();
            pinned = Clock::now();
        }
    }
    return true;
}

using epub_bench::put;
using epub_bench::zipFolder;

std::string workFolder() {
    static const std::string folder = epub_bench::makeWorkFolder("bench-epub-book");
    return folder;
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

struct BookFile {
    std::string href;  // below OEBPS/
    std::string mediaType;
    std::string content;
};

// Writes and zips a book of the chapters (each a file of `files` of XHTML
// type, in that order) and the other files, with a table of contents.
std::string writeBook(const std::string& name, const std::vector<BookFile>& files) {
    const std::string src = workFolder() + "/" + name;
    std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    std::string spine, nav;
    put(src + "/mimetype", "application/epub+zip");
    put(src + "/META-INF/container.xml",
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>");
    int item = 0, chapter = 0;
    for (const BookFile& file : files) {
        const std::string id = "i" + std::to_string(item++);
        manifest += "<item id=\"" + id + "\" href=\"" + file.href + "\" media-type=\"" + file.mediaType + "\"/>";
        put(src + "/OEBPS/" + file.href, file.content);
        if (file.mediaType != "application/xhtml+xml") continue;
        spine += "<itemref idref=\"" + id + "\"/>";
        ++chapter;
        nav += "<navPoint id=\"n" + std::to_string(chapter) + "\" playOrder=\"" + std::to_string(chapter) +
               "\"><navLabel><text>Chapter " + std::to_string(chapter) + "</text></navLabel><content src=\"" +
               file.href + "\"/></navPoint>";
    }
    put(src + "/OEBPS/toc.ncx", "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                                "version=\"2005-1\"><navMap>" + nav + "</navMap></ncx>");
    put(src + "/OEBPS/content.opf",
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + name +
        "</dc:title></metadata><manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
    const std::string out = workFolder() + "/" + name + ".epub";
    return zipFolder(src, out) ? out : std::string();
}

std::string longBook() {
    std::vector<BookFile> files{{"Styles/book.css", "text/css", "p { margin: 0 0 0.6em 0; line-height: 1.4; }"}};
    for (int i = 0; i < kChapters; ++i)
        files.push_back({"Text/c" + std::to_string(i) + ".xhtml", "application/xhtml+xml", chapterText(i)});
    return writeBook("long", files);
}

// A novel of about 500 pages: a cover picture of 1200 x 1800 (larger than
// the page, so shrunk at opening) on a page of its own, then 25 chapters of
// about 20 pages, set in two fonts the book brings (a serif for the text, a
// bold sans for the headings).
std::string novel() {
    const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
    const auto serif = base::Files::readBytes(fonts + "DejaVuSerif.ttf");
    const auto sans = base::Files::readBytes(fonts + "DejaVuSans-Bold.ttf");
    if (!serif || !sans) {
        std::printf("novel: the DejaVu fonts are not installed (fonts-dejavu-core)\n");
        return {};
    }
    std::vector<std::uint32_t> pixels(1200u * 1800u);
    for (std::size_t y = 0; y < 1800; ++y)
        for (std::size_t x = 0; x < 1200; ++x)
            pixels[y * 1200 + x] = 0xff000000u | static_cast<std::uint32_t>((x * 255 / 1200) << 16) |
                                   static_cast<std::uint32_t>((y * 255 / 1800) << 8) | 0x60u;
    const auto cover = gfx::ImageCodec::encodePng({1200, 1800}, pixels.data(), 1200 * 4);
    auto bytes = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<head><title>Novel</title><link rel=\"stylesheet\" type=\"text/css\" "
                             "href=\"../Styles/novel.css\"/></head><body>";
    std::vector<BookFile> files{
        {"Styles/novel.css", "text/css",
         "@font-face { font-family: 'Novel Serif'; src: url(../Fonts/DejaVuSerif.ttf); }\n"
         "@font-face { font-family: 'Novel Sans'; font-weight: bold; src: url(../Fonts/DejaVuSans-Bold.ttf); }\n"
         "body { font-family: 'Novel Serif', serif; }\nh1 { font-family: 'Novel Sans', sans-serif; }\n"
         "p { margin: 0 0 0.6em 0; line-height: 1.4; }\n"},
        {"Fonts/DejaVuSerif.ttf", "application/x-font-ttf", bytes(*serif)},
        {"Fonts/DejaVuSans-Bold.ttf", "application/x-font-ttf", bytes(*sans)},
        {"Images/cover.png", "image/png", bytes(cover)},
        {"Text/cover.xhtml", "application/xhtml+xml",
         head + "<div><img src=\"../Images/cover.png\" alt=\"Cover\"/></div></body></html>"}};
    for (int i = 0; i < 25; ++i) {
        std::string body = "<h1>Chapter " + std::to_string(i + 1) + "</h1>";
        for (int p = 0; p < 212; ++p) body += paragraph(i + 1000, p);
        files.push_back({"Text/n" + std::to_string(i) + ".xhtml", "application/xhtml+xml", head + body + "</body></html>"});
    }
    return writeBook("novel", files);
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
        page_->curWebView()->evaluateIsolated("typeof pageScroll == 'function' ? Math.abs(window.scrollX) : -1",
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

struct SwipeFigures {
    std::vector<double> shown;  // ms from the turn to the page shown
    int blank = 0;              // pages not laid out yet when the swipe showed them
};

// Swipes forward `count` times, one swipe every `pace`, from the shown page.
SwipeFigures swipe(EPubViewController& screen, int count, std::chrono::milliseconds pace) {
    auto* pvc = screen.getPageViewController().get();
    SwipeFigures figures;
    for (int i = 0; i < count; ++i) {
        ContentViewController* shown = screen.shownPage();
        if (!shown) break;
        const auto start = Clock::now();
        auto next = std::dynamic_pointer_cast<ContentViewController>(screen.viewControllerAfterViewController(pvc, shown));
        if (!next) break;
        // Shown: laid out, scrolled to its column, and with a picture from
        // the browser (a page just scrolled may show its last picture for
        // the few milliseconds until the next arrives).
        auto ready = [&] { return next->isShowingItsPage() && next->curWebView()->layer()->contents(); };
        if (!ready()) ++figures.blank;
        const auto left = pvc->viewControllers();
        pvc->setViewControllers({next}, ui::PageViewControllerNavigationDirection::Forward, false);
        screen.didFinishAnimating(pvc, true, left, true);
        if (!spinUntil(ready, 30s)) break;
        figures.shown.push_back(msSince(start));
        const auto following = start + pace;
        spinUntil([&] { return Clock::now() >= following; });
    }
    return figures;
}

void printSwipes(const char* what, const SwipeFigures& figures) {
    if (figures.shown.empty()) return;
    std::printf("swipe %s: page shown %.0f ms after the turn (median of %zu), slowest %.0f ms, %d blank\n", what,
                median(figures.shown), figures.shown.size(),
                *std::max_element(figures.shown.begin(), figures.shown.end()), figures.blank);
    std::printf("swipe %s: each, in order:", what);
    for (double ms : figures.shown) std::printf(" %.0f", ms);
    std::printf("\n");
}

void bookFigures(const char* name, const std::string& path) {
    if (path.empty()) {
        std::fprintf(stderr, "the %s could not be written\n", name);
        return;
    }
    pinProcesses();
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    const auto opened = Clock::now();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    double firstPage = -1, unpacked = -1;
    ShownProbe first(screen->getCurContentViewController());
    // When each chapter reported its count (chapters are counted in order,
    // and a counted chapter has at least one page here).
    std::vector<double> reported;
    const bool counted = spinUntil([&] {
        if (unpacked < 0 && !screen->isOpening()) unpacked = msSince(opened);
        if (firstPage < 0 && !screen->isOpening() && first.shown()) firstPage = msSince(opened);
        if (unpacked >= 0) {
            const auto& spine = screen->getLoadedEpub()->spineArray();
            while (reported.size() < spine.size() && spine[reported.size()]->pageCount() > 0)
                reported.push_back(msSince(opened));
        }
        return !screen->isPaginating() && firstPage >= 0;
    });
    const double whole = msSince(opened);
    if (!counted) {
        std::printf("the %s was not counted within the time\n", name);
        return;
    }
    const int chapters = static_cast<int>(screen->getLoadedEpub()->spineArray().size());
    std::vector<double> perChapter;
    for (std::size_t i = 0; i < reported.size(); ++i)
        perChapter.push_back(reported[i] - (i == 0 ? unpacked : reported[i - 1]));
    std::printf("%s: %d chapters, %d pages\n", name, chapters, screen->getTotalPagesCount());
    std::printf("%s: first page shown %.0f ms after opening (unpacked and read in %.0f ms)\n", name, firstPage,
                unpacked);
    std::printf("%s: pagination %.0f ms for the book, per chapter %.1f ms mean, %.1f ms median, %.1f ms slowest\n",
                name, whole - unpacked, (whole - unpacked) / std::max(1, chapters), median(perChapter),
                perChapter.empty() ? 0.0 : *std::max_element(perChapter.begin(), perChapter.end()));

    // Swipes forward from the first page: at reading pace, then two a
    // second through the pages after those.
    printSwipes("at reading pace", swipe(*screen, kSwipes, 1500ms));
    printSwipes("at two a second", swipe(*screen, kSwipes * 2, 500ms));
    printSwipes("at four a second", swipe(*screen, kSwipes * 2, 250ms));

    // Jumps to pages not laid out before (the second page of chapters spread
    // over the book): what a page costs that was not made ahead.
    std::vector<double> jumps;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        screen->loadSpine((i * 7 + 3) % chapters, 1, nullptr);
        auto page = screen->getCurContentViewController();
        if (!spinUntil([&] { return page->isShowingItsPage() && page->curWebView()->layer()->contents(); }, 30s))
            break;
        jumps.push_back(msSince(start));
        const auto following = start + 500ms;
        spinUntil([&] { return Clock::now() >= following; });
    }
    if (!jumps.empty())
        std::printf("jump to a page not made ahead: shown after %.0f ms (median of %zu), slowest %.0f ms\n",
                    median(jumps), jumps.size(), *std::max_element(jumps.begin(), jumps.end()));

    // Text size changes on a page inside the book, each once the count of
    // the one before has ended.
    // (Once the page is shown with its picture, so that the blank time is
    // the change's alone.)
    screen->loadSpine(std::min(2, chapters - 1), 1, nullptr);
    spinUntil([&] {
        ContentViewController* page = screen->shownPage();
        return page->isShowingItsPage() && page->curWebView()->layer()->contents();
    }, 30s);
    for (bool larger : {true, false}) {
        const int size = screen->getCurrentTextSize() + (larger ? 1 : -1) * EPubViewController::kTextSizeStep;
        const auto start = Clock::now();
        auto last = start;
        double blank = 0;
        bool wasBlank = false;
        if (larger) screen->increaseTextSizeClicked();
        else screen->decreaseTextSizeClicked();
        const bool shown = spinUntil([&] {
            ContentViewController* page = screen->shownPage();
            const auto now = Clock::now();
            if (wasBlank) blank += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            wasBlank = !page || !page->curWebView()->layer()->contents();
            return page && page->currentTextSize() == size && page->isShowingItsPage() && !wasBlank;
        }, 60s);
        if (!shown) break;
        std::printf("text size %s: the page at %d %% shown %.0f ms after the click, the page view blank for %.0f ms\n",
                    larger ? "A+" : "A-", size, msSince(start), blank);
        spinUntil([&] { return !screen->isPaginating(); });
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
    pinProcesses();
    bookFigures("long book", longBook());
    bookFigures("novel", novel());
    std::filesystem::remove_all(workFolder());
    return 0;
}
