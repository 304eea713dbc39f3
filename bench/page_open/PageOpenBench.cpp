// Opens a page of 50, 1,000 and 10,000 objects: reads its body out of the
// page pack (cutting the text out of the pack, parsing it and decoding every
// object with its behaviours and animation) and builds its containers on a
// page controller, beside a bare libxml2 parse of the same page text with the
// options the page reader parses with. Prints the ratio of the two times for
// each size: the open should cost a small multiple of the parse, the same at
// every size. The page reader takes each object as soon as its end tag is
// parsed and then drops it; BM_StreamedParse does that parse with nothing
// read (the reader's own call, its UTF-8 check included), so a second ratio
// shows what reading the objects adds over the parse as the reader does it.
// Pictures are not loaded: the objects' components are made without them.
//
// The ratios are measured by BM_Ratio/... (bench/support/RatioBenchmark.h):
// the open and its parse in one loop, in batches taking turns, the median of
// the per-pair ratios printed with its quartiles and both sides' wall and
// processor times per call. Run them on one processor that nothing else runs
// on, the same for runs to be compared:
//   taskset -c 2 build/default/bench/page_open/bench_page_open --benchmark_filter=BM_Ratio
//
// BM_OpenLongBook opens a book of 10,000 pages in one section (two objects a
// page, a thumbnail each) in the slider turner inside a window, as the book
// screen does, up to its first page begun: the book description read, the
// section's thumbnails and page ids gathered, the first pages loaded. The
// closing is not timed. Target: at most 0.3 s.
#include "bench/support/RatioBenchmark.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SampleBookScreen.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "book/KXStartUp.h"
#include "flip/KXFlipBaseController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "tools/bookpack/Packer.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlSetup.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPageSizes[] = {50, 1000, 10000};

// One object as the authoring tool writes it: geometry, start flags, a
// behaviour, a fade-in and the component's data.
std::string objectXml(int i, int count) {
    const std::string id = "obj" + std::to_string(i);
    const int x = 20 + (i % 10) * 100, y = 20 + (i / 10) * 140;
    return "    <Container>\n"
           "      <ID>" + id + "</ID>\n"
           "      <Name>Object " + std::to_string(i) + "</Name>\n"
           "      <X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) +
           "</Y><Width>90</Width><Height>120</Height>\n"
           "      <Rotation>" + std::to_string(i % 4 * 15) + "</Rotation>\n"
           "      <Alpha>0.9</Alpha>\n"
           "      <IsHideAtBegining>false</IsHideAtBegining>\n"
           "      <IsPlayAnimationAtBegining>true</IsPlayAnimationAtBegining>\n"
           "      <IsPlayVideoOrAudioAtBegining>false</IsPlayVideoOrAudioAtBegining>\n"
           "      <Behaviors>\n"
           "        <Behavior>\n"
           "          <EventName>BEHAVIOR_ON_CLICK</EventName>\n"
           "          <FunctionObjectID>obj" + std::to_string((i + 1) % count) + "</FunctionObjectID>\n"
           "          <FunctionName>FUNCTION_SHOW</FunctionName>\n"
           "          <IsRepeat>false</IsRepeat>\n"
           "        </Behavior>\n"
           "      </Behaviors>\n"
           "      <Animations>\n"
           "        <Animation>\n"
           "          <Data>\n"
           "            <AnimationType>ANIMATION_FADEIN</AnimationType>\n"
           "            <Duration>800</Duration><Repeat>1</Repeat><Delay>0</Delay>\n"
           "            <EaseType>Quad.easeOut</EaseType>\n"
           "          </Data>\n"
           "        </Animation>\n"
           "      </Animations>\n"
           "      <Component>\n"
           "        <ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName>\n"
           "        <Data><LocalSourceID>" + id + ".png</LocalSourceID></Data>\n"
           "      </Component>\n"
           "    </Container>\n";
}

std::string pageXml(int count) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Page>\n  <ID>p</ID>\n  <Title>Many objects</Title>\n"
        "  <Type>PAGE_TYPE_HOR</Type>\n  <Width>1024</Width>\n  <Height>768</Height>\n"
        "  <State>PAGE_NORMAL_STATE</State>\n  <Containers>\n";
    for (int i = 0; i < count; ++i) text += objectXml(i, count);
    text += "  </Containers>\n</Page>\n";
    return text;
}

struct Publication {
    std::string root;
    std::string text;
};

// The one-page book of `count` objects, packed on first use.
std::map<int, Publication>& publications() {
    static std::map<int, Publication> made;
    return made;
}

Publication& publication(int count) {
    auto found = publications().find(count);
    if (found != publications().end()) return found->second;
    Publication& pub = publications()[count];
    pub = [count] {
        Publication p;
        p.text = pageXml(count);
        const auto base = std::filesystem::temp_directory_path() /
                          ("bookloom-page-open-" + std::to_string(::getpid()) + "-" + std::to_string(count));
        std::filesystem::remove_all(base);
        const std::string src = (base / "src").string();
        std::filesystem::create_directories(src + "/pages");
        base::Files::writeAtomic(src + "/pages/p.xml", p.text);
        base::Files::writeAtomic(src + "/book.xml",
                                 std::string("<Book><BookInfo><Name>Bench</Name><BookWidth>1024</BookWidth>"
                                             "<BookHeight>768</BookHeight></BookInfo><Pages><Page><ID>p</ID>"
                                             "</Page></Pages></Book>"));
        p.root = (base / "book").string();
        std::string error;
        std::vector<std::string> warnings;
        if (!bookpack::Packer::pack(src, p.root, error, warnings)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        return p;
    }();
    return pub;
}

// A plain parse with the page reader's own options (no network, no
// messages, blanks kept, short texts kept inside their nodes).
void bareParse(const std::string& text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", xml::kParseOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

// The reader's own parse, each object counted and dropped unread.
std::size_t streamedParse(const std::string& text) {
    std::size_t objects = 0;
    const xml::ElementStream stream{"Containers", "Container", [&objects](const xml::Node&) { ++objects; }};
    std::optional<xml::Document> doc = xml::Document::parse(text, stream);
    benchmark::DoNotOptimize(doc);
    return objects;
}

void BM_BareLibxml2Parse(benchmark::State& state) {
    const std::string& text = publication(int(state.range(0))).text;
    for (auto _ : state) bareParse(text);
}

void BM_StreamedParse(benchmark::State& state) {
    const std::string& text = publication(int(state.range(0))).text;
    std::size_t objects = 0;
    for (auto _ : state) objects += streamedParse(text);
    state.counters["objects"] = double(objects) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// A page controller set up to open the one page of the book of `count`
// objects again and again.
struct PageOpener {
    explicit PageOpener(int count) : pub(publication(count)) {
        behavior->setPageController(pc);
        pc->setBehaviorController(behavior);
        pc->setRootPath(pub.root);
        pc->setup(gfx::Rect{0, 0, 1024, 768});
        KXPageDecoder::initXmlManager(pub.root);
    }
    // Opens the page, builds its containers and cleans them away; answers
    // the objects it had.
    std::size_t open() {
        auto page = std::make_shared<KXPageEntity>();
        page->entityid = "p";
        page->width = 1024;
        page->height = 768;
        KXPageDecoder::load(page.get(), pub.root);
        pc->loadEntity(page);
        const std::size_t objects = pc->objects.size();
        pc->clean();
        base::drainReleasePool();
        return objects;
    }
    const Publication& pub;
    base::Strong<KXBehaviorController> behavior = base::make<KXBehaviorController>();
    base::Strong<KXPageController> pc = base::make<KXPageController>();
};

void BM_OpenPage(benchmark::State& state) {
    PageOpener opener(int(state.range(0)));
    std::size_t objects = 0;
    for (auto _ : state) objects = opener.open();
    state.counters["objects"] = static_cast<double>(objects);
}

// The two halves of opening, apart: reading the body, and building the
// containers of a body read once.
void BM_DecodeBody(benchmark::State& state) {
    const Publication& pub = publication(int(state.range(0)));
    KXPageDecoder::initXmlManager(pub.root);
    for (auto _ : state) {
        KXPageEntity page;
        page.entityid = "p";
        KXPageDecoder::load(&page, pub.root);
        benchmark::DoNotOptimize(page.containers.data());
        base::drainReleasePool();
    }
}

void BM_BuildContainers(benchmark::State& state) {
    const Publication& pub = publication(int(state.range(0)));
    auto behavior = base::make<KXBehaviorController>();
    auto pc = base::make<KXPageController>();
    behavior->setPageController(pc);
    pc->setBehaviorController(behavior);
    pc->setRootPath(pub.root);
    pc->setup(gfx::Rect{0, 0, 1024, 768});
    KXPageDecoder::initXmlManager(pub.root);
    auto page = std::make_shared<KXPageEntity>();
    page->entityid = "p";
    page->width = 1024;
    page->height = 768;
    KXPageDecoder::load(page.get(), pub.root);
    for (auto _ : state) {
        pc->loadEntity(page);
        pc->clean();
        base::drainReleasePool();
    }
}

constexpr int kLongBookPages = 10000;

std::string longBookPage(int i) {
    const std::string id = "page" + std::to_string(i);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Page>\n  <ID>" + id + "</ID>\n  <Title>Page " +
                       std::to_string(i) + "</Title>\n  <Type>PAGE_TYPE_HOR</Type>\n  <Width>1024</Width>\n"
                       "  <Height>768</Height>\n  <State>PAGE_NORMAL_STATE</State>\n  <Containers>\n";
    for (int k = 0; k < 2; ++k) text += objectXml(k, 2);
    return text + "  </Containers>\n</Page>\n";
}

// The long book's folder, packed once, on first use.
bool longBookMade = false;

const std::string& longBook() {
    static const std::string root = [] {
        longBookMade = true;
        const auto made = std::chrono::steady_clock::now();
        const auto base =
            std::filesystem::temp_directory_path() / ("bookloom-long-book-" + std::to_string(::getpid()));
        std::filesystem::remove_all(base);
        const std::string src = (base / "src").string();
        std::filesystem::create_directories(src + "/pages");
        std::string snapshots, pages, section;
        for (int i = 0; i < kLongBookPages; ++i) {
            const std::string id = "page" + std::to_string(i);
            base::Files::writeAtomic(src + "/pages/" + id + ".xml", longBookPage(i));
            snapshots += "<Snapshot><SnapshotId>snap_" + id + ".png</SnapshotId><PageId>" + id +
                         "</PageId><PageTitle>Page " + std::to_string(i) + "</PageTitle></Snapshot>";
            pages += "<Page><ID>" + id + "</ID></Page>";
            section += "<Page>" + id + "</Page>";
        }
        base::Files::writeAtomic(
            src + "/book.xml",
            "<Book><BookInfo><Name>Long</Name><BookType>interact_book_hor</BookType>"
            "<BookNavType>indesign_slider_view</BookNavType><BookFlipType>slider_flip</BookFlipType>"
            "<BookWidth>1024</BookWidth><BookHeight>768</BookHeight><StartPageTime>0.1</StartPageTime></BookInfo>"
            "<Snapshots>" + snapshots + "</Snapshots><Pages>" + pages + "</Pages><Sections><Section><Pages>" +
                section + "</Pages></Section></Sections></Book>");
        const std::string out = (base / "book").string();
        std::string error;
        std::vector<std::string> warnings;
        if (!bookpack::Packer::pack(src, out, error, warnings)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        // Not a timed benchmark: the page files are written one by one into
        // one folder, which shows what a write costs in a full folder.
        std::printf("long book: %d page files written and packed in %.2f s\n", kLongBookPages,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
        return out;
    }();
    return root;
}

void BM_OpenLongBook(benchmark::State& state) {
    const std::string& folder = longBook();
    std::size_t pages = 0;
    for (auto _ : state) {
        benchsupport::SampleBookScreen screen;
        const auto start = std::chrono::steady_clock::now();
        base::Strong<KXFlipBaseController> turner = screen.open(folder, "FLIP_SLIDE", gfx::Rect{0, 0, 1024, 768});
        // Past the start delay: the first page is begun.
        base::RunLoop::main().advance(screen.book->startDelay + 0.1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        pages = turner->sectionPages.size();
        screen.close(turner);
        base::RunLoop::main().advance(1);
        base::drainReleasePool();
        KXPageDecoder::close();
    }
    state.counters["pages"] = double(pages);
}

void pageSizes(benchmark::internal::Benchmark* b) {
    for (int count : kPageSizes) b->Arg(count);
}

BENCHMARK(BM_BareLibxml2Parse)->Apply(pageSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenPage)->Apply(pageSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeBody)->Apply(pageSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildContainers)->Apply(pageSizes)->Unit(benchmark::kMicrosecond);
// Last of the page benchmarks, so that the open and the bare parse start from
// the same heap as before it was added.
BENCHMARK(BM_StreamedParse)->Apply(pageSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenLongBook)->UseManualTime()->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv) {
    // A freed document leaves the top of the heap empty; trimming it back to
    // the system after every iteration, and growing it again in the next,
    // would cost more than the parse itself and penalise whichever variant
    // happens to free at the top. Both variants run with the heap kept.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    KXStartUp::run();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (int count : kPageSizes) publication(count);   // the packs are written before any timing
    // The ratios, each open measured in one loop with its parse, batches of
    // the two taking turns.
    for (int count : kPageSizes) {
        const std::string objects = std::to_string(count) + " objects";
        const benchsupport::MakeCall open = [count] {
            auto opener = std::make_shared<PageOpener>(count);
            return [opener] { benchmark::DoNotOptimize(opener->open()); };
        };
        benchsupport::registerRatio(
            "open page / bare parse (" + objects + ", same parse options)", open,
            [count] { return [&text = publication(count).text] { bareParse(text); }; }, "target <= 1.5x", true);
        benchsupport::registerRatio(
            "open page / streamed parse (" + objects + ", the reader's own parse, objects dropped unread)", open,
            [count] { return [&text = publication(count).text] { benchmark::DoNotOptimize(streamedParse(text)); }; },
            {}, true);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto f = reporter.medians();
    benchsupport::printRatios();
    if (f.count("BM_OpenLongBook/manual_time"))
        std::printf("long book open = %.3f s  (%d pages; target <= 0.3 s)\n", f["BM_OpenLongBook/manual_time"],
                    kLongBookPages);
    std::error_code ec;
    for (const auto& [count, pub] : publications())
        std::filesystem::remove_all(std::filesystem::path(pub.root).parent_path(), ec);
    // Only a run that opened the long book has one to remove.
    if (longBookMade) std::filesystem::remove_all(std::filesystem::path(longBook()).parent_path(), ec);
    benchmark::Shutdown();
    return 0;
}
