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
//   steps           the steps of a page not made ahead, each timed, in a web
//                   view of the page's size and its scripts off (as an
//                   undeclared chapter's): the browser's page made for the
//                   view, the chapter loaded, the reader's rules and layout,
//                   the turn to the column and the frame after it, the first
//                   picture of it; in a new view, in a view that showed
//                   another chapter, and a turn in a view that has the
//                   chapter laid out (median of 5 each)
//   swipe           pages reached by the paging view's turns (as a swipe or a
//                   page key makes them), one every 1.5 s (reading pace),
//                   two a second and four a second: from the turn to its
//                   page shown with its picture (median and slowest), and
//                   the turns during which the page area showed no picture
//                   at some frame (white), looked at every frame from the
//                   first after the turn
//   jump            a page no page was made ahead for, reached by the slider
//                   (a page inside a chapter), the chapter list (a
//                   chapter's first page) and a search hit (a page inside a
//                   chapter with its hits marked): from the tap to the page
//                   shown with its picture, median and slowest of 10, and
//                   the jumps during which the page area was white at some
//                   frame; for the slider and the search hit, the page's
//                   own steps (its load ended, laid out and turned, its
//                   first picture). One jump a second, while the pages
//                   around the page before are still being made, and then
//                   from rest: one every three seconds
//   text size       A+ and then A- on a page inside the book: from the click
//                   to the page at the new size shown (laid out, turned to
//                   and with a picture from the browser), and how long the
//                   page view showed no picture meanwhile (looked at every
//                   turn of the main loop)
//
// The main loop runs on a clock that stands still while the book is
// counted (the count waits for nothing by the clock), and follows real time
// from then on, so that the paging view's turns end as they do on screen.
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
#include "readers/SearchResult.h"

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

// The main loop's clock follows real time (see the header comment).
bool clockRuns = false;
Clock::time_point clockSince;

void runTurn() {
    if (clockRuns) {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - clockSince).count();
        clockSince = now;
        base::RunLoop::main().advance(seconds);
    } else {
        base::RunLoop::main().runOneTurn();
    }
}

void startClock() {
    clockRuns = true;
    clockSince = Clock::now();
}

// Turns the main loop until done, for at most `limit`; false if it never was.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = 300s) {
    const auto end = Clock::now() + limit;
    auto pinned = Clock::now();
    while (!done()) {
        if (Clock::now() > end) return false;
        runTurn();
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

// Looks at the page area at every turn of the main loop (every frame the
// screen would show): it is white when the page shown has no picture of its
// page.
class Looks {
public:
    Looks(EPubViewController& screen, std::function<void(bool white)> onFrame)
        : screen_(screen), onFrame_(std::move(onFrame)) {
        hook_ = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, [this] {
            ContentViewController* page = screen_.shownPage();
            onFrame_(!page || !page->curWebView()->layer()->contents());
        });
    }
    ~Looks() { base::RunLoop::main().removePhaseHook(hook_); }

private:
    EPubViewController& screen_;
    std::function<void(bool)> onFrame_;
    base::RunLoop::HookToken hook_ = 0;
};

// The page shown shows its page, with a picture of it.
bool drawnPage(ContentViewController* page) {
    return page && page->isShowingItsPage() && page->curWebView()->layer()->contents();
}

struct Figures {
    std::vector<double> shown;  // ms from the tap or turn to its page shown with its picture
    int white = 0;              // taps or turns during which the page area was white at some frame
    int lost = 0;               // turns or jumps whose page was never shown
};

void printFigures(const char* what, const Figures& figures) {
    if (figures.shown.empty()) {
        std::printf("%s: no page shown (%d lost)\n", what, figures.lost);
        return;
    }
    std::printf("%s: page shown %.0f ms after (median of %zu), slowest %.0f ms, %d white, %d never shown\n", what,
                median(figures.shown), figures.shown.size(),
                *std::max_element(figures.shown.begin(), figures.shown.end()), figures.white, figures.lost);
    std::printf("%s: each, in order:", what);
    for (double ms : figures.shown) std::printf(" %.0f", ms);
    std::printf("\n");
}

// Turns forward `count` times through the paging view (as a swipe or the
// page key does), one turn every `pace`, from the shown page. A turn is done
// when its page, or one past it, is shown with its picture; the next turn
// does not wait for it.
Figures swipe(EPubViewController& screen, int count, std::chrono::milliseconds pace) {
    struct Turn {
        int target;
        Clock::time_point start;
        bool white = false;
    };
    std::vector<Turn> turns;
    Figures figures;
    Looks looks(screen, [&](bool white) {
        if (white)
            for (Turn& turn : turns) turn.white = true;
    });
    auto settle = [&] {
        ContentViewController* page = screen.shownPage();
        if (!drawnPage(page)) return;
        std::erase_if(turns, [&](const Turn& turn) {
            if (turn.target > page->tag) return false;
            figures.shown.push_back(msSince(turn.start));
            if (turn.white) ++figures.white;
            return true;
        });
    };
    ContentViewController* first = screen.shownPage();
    int target = first ? first->tag : 0;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!screen.turnPage(true)) break;
        turns.push_back({++target, start});
        const auto following = start + pace;
        spinUntil([&] {
            settle();
            return Clock::now() >= following;
        });
    }
    spinUntil([&] {
        settle();
        return turns.empty();
    }, 30s);
    figures.lost = static_cast<int>(turns.size());
    return figures;
}

// Jumps as `jump` makes them, one every `pace` at most: each to a page no
// page was made ahead for, from its tap to its page shown with its picture.
// With `steps`, the page's own steps too: its load ended, laid out and
// turned to its column, its first picture.
Figures jumps(EPubViewController& screen, int count, std::chrono::milliseconds pace,
              const std::function<void(int)>& jump, std::map<std::string, std::vector<double>>* steps = nullptr) {
    Figures figures;
    bool white = false;
    Looks looks(screen, [&](bool frameWhite) { white = white || frameWhite; });
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        white = false;
        jump(i);
        auto page = screen.getCurContentViewController();
        const int target = page ? page->tag : -1;
        double loaded = -1, laidOut = -1, drawn = -1;
        bool wasLoading = page && page->curWebView()->isLoading();
        const bool shown = spinUntil([&] {
            if (page) {
                const bool loading = page->curWebView()->isLoading();
                if (loaded < 0 && (wasLoading && !loading)) loaded = msSince(start);
                wasLoading = wasLoading || loading;
                if (laidOut < 0 && page->isShowingItsPage()) laidOut = msSince(start);
                if (drawn < 0 && drawnPage(page.get())) drawn = msSince(start);
            }
            ContentViewController* now = screen.shownPage();
            return now && now->tag == target && drawnPage(now);
        }, 30s);
        if (!shown) {
            ++figures.lost;
            continue;
        }
        figures.shown.push_back(msSince(start));
        if (white) ++figures.white;
        if (steps) {
            (*steps)["load ended"].push_back(loaded);
            (*steps)["laid out and turned"].push_back(laidOut);
            (*steps)["first picture"].push_back(drawn);
        }
        const auto following = start + pace;
        spinUntil([&] { return Clock::now() >= following; });
    }
    return figures;
}

class LoadEnd : public web::WebViewDelegate {
public:
    void webViewDidFinishLoad(web::WebView&) override { *done = true; }
    void webViewDidFailLoad(web::WebView&, const web::WebError&) override { *done = *failed = true; }
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<bool> failed = std::make_shared<bool>(false);
};

// Asks a script of the view's own world and waits for its answer.
bool answered(web::WebView& view, const std::string& script) {
    auto done = std::make_shared<bool>(false);
    view.evaluateIsolated(script, [done](std::optional<std::string>) { *done = true; });
    return spinUntil([&] { return *done; }, 30s);
}

// The steps of a page, each timed, in ms: the browser's page made for the
// view (a new view only), the chapter loaded, the reader's rules and layout,
// the turn to the column and the frame after it, the first picture of it.
// Without a url, only the turn and the picture (the chapter laid out).
std::map<std::string, double> pageSteps(web::WebView& view, const std::string& url, int column, bool fresh) {
    std::map<std::string, double> steps;
    const gfx::Size size = view.bounds().size;
    auto start = Clock::now();
    auto lap = [&](const char* step) {
        steps[step] = msSince(start);
        start = Clock::now();
    };
    if (fresh) {
        view.prepare();
        auto done = std::make_shared<bool>(false);
        view.evaluate("1", [done](std::optional<std::string>) { *done = true; });
        if (!spinUntil([&] { return *done; }, 60s)) return {};
        lap("1 engine page made");
    }
    if (!url.empty()) {
        auto delegate = std::make_shared<LoadEnd>();
        view.setDelegate(delegate);
        view.load(url);
        if (!spinUntil([&] { return *delegate->done; }, 30s) || *delegate->failed) return {};
        lap("2 chapter loaded");
        view.setStyleRules(Chapter::readerStyleRules(size.width, size.height, 100, false), {});
        if (!answered(view, Chapter::pageLayoutScript(size.width, size.height, 100, false))) return {};
        lap("3 rules and layout");
    }
    char turn[160];
    std::snprintf(turn, sizeof turn, "window.scroll(%f, 0); Math.round(window.scrollX)",
                  column * static_cast<double>(size.width));
    if (!answered(view, turn) ||
        !answered(view, "new Promise(function (answer) { requestAnimationFrame(function () {"
                        " requestAnimationFrame(function () { answer(window.scrollX); }); }); })"))
        return {};
    lap("4 turn and a frame");
    auto drawn = std::make_shared<bool>(false);
    view.whenDrawn([drawn] { *drawn = true; });
    if (!spinUntil([&] { return *drawn; }, 30s)) return {};
    lap("5 first picture");
    return steps;
}

void printSteps(const char* what, const std::vector<std::map<std::string, double>>& runs) {
    std::map<std::string, std::vector<double>> byStep;
    std::vector<double> totals;
    for (const auto& run : runs) {
        double total = 0;
        for (const auto& [step, ms] : run) {
            byStep[step].push_back(ms);
            total += ms;
        }
        totals.push_back(total);
    }
    if (totals.empty()) {
        std::printf("steps %s: none measured\n", what);
        return;
    }
    std::printf("steps %s (median of %zu):", what, totals.size());
    for (const auto& [step, times] : byStep) std::printf(" %s %.0f ms,", step.c_str() + 2, median(times));
    std::printf(" in all %.0f ms\n", median(totals));
}

// The steps of a page not made ahead, in web views of a page's size that
// run no scripts of the chapter's (see the header comment).
void stepFigures(const std::string& path) {
    EPub book(path);
    const auto& spine = book.spineArray();
    if (spine.size() < 12) return;
    const gfx::Rect frame({0, 0}, ContentViewController::webViewFrame().size);
    auto urlOf = [&](std::size_t chapter) { return base::Url::fileUrl(spine[chapter]->spinePath()).toString(); };
    auto makeView = [&] {
        auto view = web::WebView::create(frame);
        view->setBackgroundColor(gfx::Color::clear());
        view->setFileRoot(book.unpackFolder());
        view->setScriptsDisabled(true);
        view->setSilencesLeaving(true);
        view->setKeepsDocument(true);
        return view;
    };
    std::vector<std::map<std::string, double>> fresh, warm, scroll;
    for (std::size_t i = 1; i <= 5; ++i) {
        auto view = makeView();
        if (auto steps = pageSteps(*view, urlOf(i), 1, true); !steps.empty()) fresh.push_back(steps);
        view.reset();
        base::RunLoop::main().runUntilIdle();
    }
    auto view = makeView();
    pageSteps(*view, urlOf(6), 0, true);
    for (std::size_t i = 7; i <= 11; ++i)
        if (auto steps = pageSteps(*view, urlOf(i), 1, false); !steps.empty()) warm.push_back(steps);
    for (int column : {2, 1, 0, 1, 2})
        if (auto steps = pageSteps(*view, {}, column, false); !steps.empty()) scroll.push_back(steps);
    view.reset();
    base::RunLoop::main().runUntilIdle();
    printSteps("in a new view", fresh);
    printSteps("in a view that showed another chapter", warm);
    printSteps("in a view with the chapter laid out", scroll);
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

    // From here on the clock follows real time, as on screen.
    startClock();
    // Turns forward from the first page: at reading pace, then two a
    // second and four a second through the pages after those.
    printFigures("swipe at reading pace", swipe(*screen, kSwipes, 1500ms));
    printFigures("swipe at two a second", swipe(*screen, kSwipes * 2, 500ms));
    printFigures("swipe at four a second", swipe(*screen, kSwipes * 2, 250ms));

    // Jumps to pages not laid out before, spread over the book: the second
    // page of a chapter (as the slider gives it), a chapter's first page (as
    // the chapter list gives it), and the second page of a chapter with its
    // hits marked (as a search hit gives it). One a second, the pages made
    // around the page before still in the making at the tap; then from
    // rest, one every three seconds, those pages made by then.
    auto printSteps = [](const char* what, const std::map<std::string, std::vector<double>>& steps) {
        if (steps.empty()) return;
        std::printf("%s: the page's own steps from the tap (median):", what);
        for (const auto& [step, times] : steps) std::printf(" %s %.0f ms,", step.c_str(), median(times));
        std::printf("\n");
    };
    for (const auto& [pace, kind] : {std::pair{1000ms, ""}, std::pair{3000ms, " from rest"}}) {
        const std::string jump = std::string("jump") + kind, hit = std::string("hit") + kind;
        std::map<std::string, std::vector<double>> steps;
        printFigures((jump + " to a page not made ahead").c_str(),
                     jumps(*screen, 10, pace, [&](int i) { screen->loadSpine((i * 7 + 3) % chapters, 1, nullptr); },
                           &steps));
        printSteps(jump.c_str(), steps);
        printFigures((std::string("chapter picked from the list") + kind).c_str(),
                     jumps(*screen, 10, pace, [&](int i) { screen->loadSpine((i * 7 + 5) % chapters, 0, nullptr); }));
        std::map<std::string, std::vector<double>> hitSteps;
        printFigures((std::string("search hit picked") + kind).c_str(), jumps(*screen, 10, pace, [&](int i) {
                         const int chapter = (i * 11 + 2) % chapters;
                         screen->loadSpine(chapter, 1,
                                           std::make_shared<SearchResult>(chapter, 1, 0, "the lantern", "lantern"));
                     }, &hitSteps));
        printSteps(hit.c_str(), hitSteps);
    }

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
    const std::string longPath = longBook();
    stepFigures(longPath);
    bookFigures("long book", longPath);
    bookFigures("novel", novel());
    std::filesystem::remove_all(workFolder());
    return 0;
}
