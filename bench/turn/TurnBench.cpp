// Turns the pages of the sample book in the slider turner frame by frame, as
// the reader does: a drag of half a page, a fling, the deceleration, the
// settle wait, the next page loaded beside and the new page begun. Every
// frame (1/60 s on the virtual clock) the turner's view is drawn by the
// renderer into a 1024x768 picture.
//
//   BM_TurnFrame          one frame of a turn: the turner's work for the
//                         frame and the renderer's drawing of it.
//   BM_TurnFrameRender    the renderer's drawing of a turn frame alone.
//   BM_BareCairoFrame     a bare Cairo program drawing the same two pages'
//                         pictures where the frames of the first turn show
//                         them (white, then each picture scaled into its
//                         rectangle).
//   BM_Soak1000Turns      1000 turns, one drawn frame per turn; resident
//                         memory after turn 100 and after turn 1000.
//   BM_TurnFrameRender2x  the renderer's drawing of a turn frame on a screen
//                         of two pixels a point (2048x1536 pixels, the device
//                         profile "tablet-2x"), the book opened anew on it;
//   BM_BareCairoFrame2x   the bare Cairo frames at that scale. Printed as
//                         `2x slider: N.NN ms/frame` (target <= 8 ms).
//
// Prints the renderer/bare ratio (target <= 1.3x) and the soak's memory
// growth (target <= 5 %). The sample book is the one the build packs
// (target sample_book); its background music is kept silent.
#include "bench/support/FrameTarget.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SampleBookScreen.h"
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXStartUp.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/media/FakeAudio.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kW = 1024, kH = 768;
constexpr double kFrame = 1.0 / 60;
constexpr int kDragFrames = 12;
// At most this many frames for the fling to come to rest.
constexpr int kMaxSettleFrames = 240;
// Frames after the rest: the settle wait, the page loaded beside and begun.
constexpr int kAfterRestFrames = 8;

std::string sampleBook() { return benchsupport::sampleBookDir(SAMPLE_BOOK_DIR); }

void advance(double seconds) { base::RunLoop::main().advance(seconds); }

using Target = benchsupport::FrameTarget;

// The sample book open in a slider turner inside a window, as the book
// screen shows it, and a turn driven one frame at a time.
class Session : public benchsupport::SampleBookScreen {
public:
    Session() {
        turner = std::dynamic_pointer_cast<KXSliderFlipController>(
            open(sampleBook(), "FLIP_SLIDE", gfx::Rect{0, 0, kW, kH}));
        advance(book->startDelay + 0.1);
    }
    ~Session() {
        close(turner);
        base::RunLoop::main().runUntilIdle();
        KXPageDecoder::close();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one frame of the current turn (starting one when none runs);
    // YES when the turn ended with this frame.
    bool step() {
        auto& sv = *turner->scrollView;
        if (frame_ == 0) {
            int count = static_cast<int>(turner->sectionPages.size());
            if (turner->currentPageIndex >= count - 1) direction_ = -1;
            if (turner->currentPageIndex <= 0) direction_ = 1;
            sv.beginDrag(gfx::Point{kW / 2, kH / 2});
            startPage_ = turner->currentPageIndex;
        }
        bool done = false;
        if (frame_ < kDragFrames) {
            sv.dragBy(gfx::Point{-direction_ * kW * 0.5f / kDragFrames, 0});
            if (frame_ == kDragFrames - 1) sv.endDrag(gfx::Point{-direction_ * 900.0f, 0});
        } else if (rest_ < 0) {
            if (!sv.isDecelerating() && !sv.isDragging()) rest_ = frame_;
            if (frame_ - kDragFrames > kMaxSettleFrames) rest_ = frame_;
        } else if (frame_ - rest_ >= kAfterRestFrames) {
            done = true;
        }
        advance(kFrame);
        if (done) {
            frame_ = 0;
            rest_ = -1;
            ++turns;
            if (turner->currentPageIndex != startPage_) ++pageChanges;
        } else {
            ++frame_;
        }
        return done;
    }

    void draw(render::Renderer& renderer, Target& target) {
        target.clear();
        renderer.drawLayer(target.cr, *flipView->view()->layer(), base::RunLoop::main().now());
    }

    float offsetX() const { return turner->scrollView->contentOffset().x; }

    base::Strong<KXSliderFlipController> turner;
    long turns = 0;
    // Turns that ended on another page than they started from.
    long pageChanges = 0;

private:
    int startPage_ = 0;
    int frame_ = 0;
    int rest_ = -1;
    int direction_ = 1;
};

// One session at a time (they share the run loop's clock), on a screen of
// `scale` pixels a point; the first stays open until one at another scale
// is asked for.
std::unique_ptr<Session> currentSession;
int currentScale = 0;

Session& session(int scale = 1) {
    if (currentScale != scale) {
        currentSession.reset();
        ui::Device::current().useProfile(scale == 2 ? "tablet-2x" : "tablet");
        currentSession = std::make_unique<Session>();
        currentScale = scale;
    }
    return *currentSession;
}

// One picture of the two pages of a turn, in the scroll view's content
// space.
struct Picture {
    gfx::ImagePtr image;
    gfx::Rect rect;
};

struct BareScript {
    std::vector<Picture> pictures;
    std::vector<float> offsets;   // content offset x of each frame
};

void collectPictures(const ui::View& view, const ui::View& space, float fromX, std::vector<Picture>& out) {
    if (view.isHidden() || view.alpha() < 0.01f) return;
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        if (imageView->image()) {
            gfx::Rect r = view.convertRectTo(view.bounds(), &space);
            bool onPages = r.origin.x + r.size.width > fromX && r.origin.x < fromX + 2 * kW &&
                           r.origin.y + r.size.height > 0 && r.origin.y < kH;
            if (onPages) out.push_back({imageView->image(), r});
        }
    }
    for (const auto& sub : view.subviews())
        if (sub) collectPictures(*sub, space, fromX, out);
}

// The pictures of the current and the next page, and the offsets of one
// forward turn between them, from the session as it stands.
BareScript& bareScript() {
    static BareScript script = [] {
        BareScript s;
        Session& session = ::session();
        float fromX = session.offsetX();
        collectPictures(*session.turner->scrollView, *session.turner->scrollView, fromX, s.pictures);
        do {
            s.offsets.push_back(session.offsetX() - fromX);
        } while (!session.step());
        return s;
    }();
    return script;
}

void drawBare(cairo_t* cr, const BareScript& script, float offset) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Picture& p : script.pictures) {
        const gfx::PixelSize px = p.image->pixelSize();
        if (px.isEmpty()) continue;
        cairo_save(cr);
        cairo_translate(cr, p.rect.origin.x - offset, p.rect.origin.y);
        cairo_scale(cr, p.rect.size.width / px.width, p.rect.size.height / px.height);
        cairo_set_source_surface(cr, p.image->cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, px.width, px.height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_TurnFrame(benchmark::State& state) {
    Session& s = session();
    render::Renderer renderer;
    Target target;
    long frames = 0;
    long turnsBefore = s.turns;
    for (auto _ : state) {
        s.step();
        s.draw(renderer, target);
        base::drainReleasePool();
        ++frames;
    }
    state.counters["turns"] = double(s.turns - turnsBefore);
    state.counters["frames"] = double(frames);
}

void BM_TurnFrameRender(benchmark::State& state) {
    Session& s = session();
    render::Renderer renderer;
    Target target;
    for (auto _ : state) {
        s.step();
        base::drainReleasePool();
        auto start = std::chrono::steady_clock::now();
        s.draw(renderer, target);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The drawing thread's own processor time, which other programs on a
// shared machine do not inflate.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// Each run's processor time per 2x frame.
std::vector<double> cpuFrames2x;

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_TurnFrameRender2x(benchmark::State& state) {
    Session& s = session(2);
    render::Renderer renderer;
    Target target(2);
    double cpu = 0;
    long frames = 0;
    for (auto _ : state) {
        s.step();
        base::drainReleasePool();
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        s.draw(renderer, target);
        cpu += threadSeconds() - cpuStart;
        ++frames;
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (frames) cpuFrames2x.push_back(cpu / double(frames));
    state.counters["cpu_ms"] = frames ? cpu / double(frames) * 1e3 : 0;
}

void bareFrames(benchmark::State& state, int scale) {
    const BareScript& script = bareScript();
    Target target(scale);
    std::size_t i = 0;
    for (auto _ : state) {
        drawBare(target.cr, script, script.offsets[i]);
        i = (i + 1) % script.offsets.size();
    }
    state.counters["pictures"] = double(script.pictures.size());
    state.counters["frames"] = double(script.offsets.size());
}

void BM_BareCairoFrame(benchmark::State& state) { bareFrames(state, 1); }
void BM_BareCairoFrame2x(benchmark::State& state) { bareFrames(state, 2); }

double soakAt100 = 0, soakAt1000 = 0;

void BM_Soak1000Turns(benchmark::State& state) {
    Session& s = session();
    render::Renderer renderer;
    Target target;
    long changesBefore = s.pageChanges;
    for (auto _ : state) {
        for (int turn = 1; turn <= 1000; ++turn) {
            while (!s.step()) {
            }
            s.draw(renderer, target);
            base::drainReleasePool();
            if (turn == 100) soakAt100 = residentMB();
        }
        soakAt1000 = residentMB();
    }
    state.counters["rss100_MB"] = soakAt100;
    state.counters["rss1000_MB"] = soakAt1000;
    state.counters["growth_pct"] = soakAt100 > 0 ? (soakAt1000 / soakAt100 - 1) * 100 : 0;
    state.counters["page_changes"] = double(s.pageChanges - changesBefore);
}

BENCHMARK(BM_BareCairoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnFrameRender)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Soak1000Turns)->Iterations(1)->Unit(benchmark::kMillisecond);
// The book is opened anew at two pixels a point once the frames above ran.
BENCHMARK(BM_BareCairoFrame2x)->Unit(benchmark::kMicrosecond);
// A fixed number of frames a run (several whole turns), so that every run
// (each repetition) is one measured run whose processor time is kept.
BENCHMARK(BM_TurnFrameRender2x)->UseManualTime()->Iterations(240)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    // The music would only add a player thread; no sound is measured.
    media::FakeAudio::install();
    KXStartUp::run();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bareScript();   // the book is open and the first turn recorded before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    currentSession.reset();
    auto f = reporter.medians();
    if (f.count("BM_TurnFrameRender/manual_time") && f.count("BM_BareCairoFrame") && f["BM_BareCairoFrame"] > 0)
        std::printf("turn frame render / bare cairo = %.2fx  (%.1f us / %.1f us, %zu pictures; target <= 1.3x)\n",
                    f["BM_TurnFrameRender/manual_time"] / f["BM_BareCairoFrame"],
                    f["BM_TurnFrameRender/manual_time"] * 1e6, f["BM_BareCairoFrame"] * 1e6,
                    bareScript().pictures.size());
    const std::string render2x = "BM_TurnFrameRender2x/iterations:240/manual_time";
    if (f.count(render2x) && f.count("BM_BareCairoFrame2x") && f["BM_BareCairoFrame2x"] > 0)
        std::printf("2x slider: %.2f ms/frame  (2048x1536 pixels, processor time; wall %.2f ms, bare cairo %.2f ms "
                    "wall: %.2fx; target <= 8 ms)\n",
                    medianOf(cpuFrames2x) * 1e3, f[render2x] * 1e3, f["BM_BareCairoFrame2x"] * 1e3,
                    f[render2x] / f["BM_BareCairoFrame2x"]);
    if (soakAt100 > 0)
        std::printf("soak: resident %.1f MB after turn 100, %.1f MB after turn 1000: %+.1f %% (target <= 5 %%)\n",
                    soakAt100, soakAt1000, (soakAt1000 / soakAt100 - 1) * 100);
    benchmark::Shutdown();
    return 0;
}
