// One full-screen frame (1024x768) of each page-turn effect, drawn by the
// renderer, against a bare Cairo program drawing the same page pictures
// without the effect.
//
// The sample book is opened in each turner in turn, inside a window as the
// book screen shows it. The pictures of the first page are collected, the
// turner turns forward to the second page (whose pictures are collected
// once the turn has ended) and back, and then forward again, stopped
// half-way on the virtual clock:
//
//   hard_flip     the hard-flip turner's flipper half-way through its
//                 half-second travel, the flap standing nearly upright;
//   hard_flip_quarter  a quarter of the way, the flap wide in perspective.
//   corner_curl   the corner-curl turner, half-way through the compositor's
//                 one-second curl transition (after its tenth of a second
//                 wait).
//   page_curl     the page-curl turner's page view controller, half-way
//                 through its curl to the next page controller.
//
//   BM_EffectFrame/<effect>  the renderer drawing the turner's view at that
//                            moment; counters: ms_frame and bare_ms.
//   BM_BareFrame/<effect>    white, then every picture of both pages scaled
//                            into its rectangle: what the reader sees of the
//                            two pages without the effect.
//   BM_Ratio/<effect> ...    the two in one loop, in batches taking turns
//                            on one processor, the effect's frame drawn
//                            all on the drawing thread (the band pool held
//                            off) (bench/support/RatioBenchmark.h): the
//                            ratio effect / bare is the median of the
//                            per-pair ratios of processor time, printed
//                            with its quartiles and both sides' wall and
//                            processor times per frame. The bands a frame
//                            is cut into are cut for the pool's threads,
//                            which the program's processors set: run the
//                            ratios on one processor that nothing else runs
//                            on, the same for runs to be compared,
//   taskset -c 2 build/default/bench/turn_effects/bench_turn_effects --benchmark_filter=BM_Ratio
//
// Those frames are drawn again and again at one frozen moment, so what a
// transition makes at its start is made once. BM_TurnStart/<style>/<scale> measures
// whole turns from their start instead: each iteration is a fresh turn
// (forward and back in turn), run frame by frame (1/60 s on the virtual
// clock; a frame is the run loop's work for it and the renderer's drawing),
// with one renderer kept from turn to turn as the screen keeps it; a
// frame's cost is the processor time the program spends on it (which other
// programs on a shared machine do not inflate). The
// turn's first frame is the one that first shows its effect (the flap's
// travel or a running transition), the turn's command included when the
// effect starts with it; its steady frames are the rest of the effect's
// frames. The turns are drawn by the screen's renderer, which also keeps
// the pictures turners take ahead. Counters: first_ms, steady_ms and
// wait_ms (the costliest frame from the command to the effect's start;
// medians over the turns), and the ratio of the first two; printed as `first frame STYLE: N.NN ms = R.RRx steady`
// (targets <= 2x and <= 16 ms), with the first frame's wall time beside;
// at scale 2 on the "tablet-2x" screen as `first frame 2x STYLE: ...`.
//
// BM_EffectFrame2x/<effect>/<one thread> draws the same frames on a screen of
// two pixels a point (2048x1536 pixels, the device profile "tablet-2x", so
// that the pages' pictures are made at that scale too), the mapped pictures
// drawn in bands on the band pool (0) or all on the drawing thread (1);
// printed as `2x STYLE: N.NN ms/frame wall` beside the figure on one thread
// and the 1x frame (target <= 8 ms wall on four processors: run it with
// `taskset -c 0-3`, so that the pool holds three threads). Each run's
// renderer is new: its first frame makes what the transition makes at its
// start and is timed apart (counter first_ms, printed beside), so that the
// frame figure is a frame of the turn under way, as the 1x one is over its
// many frames.
//
// BOOKLOOM_EFFECT_FRAMES=<folder> writes each effect's frame there as a PNG.
// Prints per effect the ratio (target <= 2x) and ms per frame (target
// <= 16 ms), and the band pool's threads. The sample book is the one the build packs (target
// sample_book); its background music is kept silent.
#include "bench/support/FrameTarget.h"
#include "bench/support/RatioBenchmark.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SampleBookScreen.h"
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXStartUp.h"
#include "flip/FolioPageFlipper.h"
#include "flip/KXCurverFlipController.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/BandPool.h"
#include "platform/base/RunLoop.h"
#include "platform/media/FakeAudio.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kW = 1024, kH = 768;
// Long enough for any of the turns to end and their pages to begin.
constexpr double kSettle = 3.0;
constexpr int kBareSamples = 31;
constexpr double kFrameSeconds = 1.0 / 60;
// Far more frames than any turn takes from its command to its end.
constexpr int kMaxTurnFrames = 180;

struct Effect {
    const char* name;
    const char* strategy;
    // Seconds from the turn's command to the middle of its effect.
    double midway;
};

const std::array<Effect, 4> kEffects{{
    {"hard_flip", "HARD_FLIP", FolioPageFlipper::kFlipDuration / 2},
    {"hard_flip_quarter", "HARD_FLIP", FolioPageFlipper::kFlipDuration / 4},
    {"corner_curl", KXFlipBaseViewController::kStrategyCornerCurl,
     KXCurverFlipController::kTurnDelay + KXCurverFlipController::kTurnDuration / 2},
    {"page_curl", KXFlipBaseViewController::kStrategyCurl, ui::PageViewController::kTurnDuration / 2},
}};

std::string sampleBook() { return benchsupport::sampleBookDir(SAMPLE_BOOK_DIR); }

void advance(double seconds) { base::RunLoop::main().advance(seconds); }

using Target = benchsupport::FrameTarget;

// One picture of a page, in the turner view's space.
struct Picture {
    gfx::ImagePtr image;
    gfx::Rect rect;
};

void collectPictures(const ui::View& view, const ui::View& space, std::vector<Picture>& out) {
    if (view.isHidden() || view.alpha() < 0.01f) return;
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        if (imageView->image()) {
            gfx::Rect r = view.convertRectTo(view.bounds(), &space);
            bool onScreen = r.origin.x + r.size.width > 0 && r.origin.x < kW && r.origin.y + r.size.height > 0 &&
                            r.origin.y < kH;
            if (onScreen) out.push_back({imageView->image(), r});
        }
    }
    for (const auto& sub : view.subviews())
        if (sub) collectPictures(*sub, space, out);
}

void drawBare(cairo_t* cr, const std::vector<Picture>& pictures) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Picture& p : pictures) {
        const gfx::PixelSize px = p.image->pixelSize();
        if (px.isEmpty()) continue;
        cairo_save(cr);
        cairo_translate(cr, p.rect.origin.x, p.rect.origin.y);
        cairo_scale(cr, p.rect.size.width / px.width, p.rect.size.height / px.height);
        cairo_set_source_surface(cr, p.image->cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, px.width, px.height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

// The sample book open in one turner inside a window, stopped half-way
// through a forward turn from the first page to the second.
class Session : public benchsupport::SampleBookScreen {
public:
    // `scale`: pixels a point of the screen the session runs on.
    Session(const Effect& effect, int scale) {
        ui::Device::current().useProfile(scale == 2 ? "tablet-2x" : "tablet");
        turner = open(sampleBook(), effect.strategy, gfx::Rect{0, 0, kW, kH});
        advance(book->startDelay + 0.1 + kSettle);

        const int first = turner->getCurrentPageIndex();
        collectPictures(*flipView->view(), *flipView->view(), pictures);
        turner->nextPage();
        advance(kSettle);
        const int second = turner->getCurrentPageIndex();
        collectPictures(*flipView->view(), *flipView->view(), pictures);
        turner->prePage();
        advance(kSettle);
        const int back = turner->getCurrentPageIndex();
        turner->nextPage();
        advance(effect.midway);
        turnsAsExpected = first + 1 == second && back == first;
    }
    ~Session() {
        advance(kSettle);
        close(turner);
        base::RunLoop::main().runUntilIdle();
        base::drainReleasePool();
        KXPageDecoder::close();
        ui::Device::current().useProfile("tablet");
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void draw(render::Renderer& renderer, Target& target) {
        target.clear();
        renderer.drawLayer(target.cr, *flipView->view()->layer(), base::RunLoop::main().now());
    }

    base::Strong<KXFlipBaseController> turner;
    // The pictures of the first page, then those of the second.
    std::vector<Picture> pictures;
    bool turnsAsExpected = false;
};

// The drawing thread's own processor time, which other programs on a
// shared machine do not inflate.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// The processor time of all the program's threads (a frame's work on
// another thread counts too).
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The sample book open in one turner inside a window, settled on its first
// page; turns are run from their start, one frame at a time.
class TurnSession : public benchsupport::SampleBookScreen {
public:
    // `scale`: pixels a point of the screen the session runs on.
    TurnSession(const char* strategy, bool flap, int scale) : flap_(flap) {
        ui::Device::current().useProfile(scale == 2 ? "tablet-2x" : "tablet");
        turner = open(sampleBook(), strategy, gfx::Rect{0, 0, kW, kH});
        advance(book->startDelay + 0.1 + kSettle);
    }
    ~TurnSession() {
        advance(kSettle);
        close(turner);
        base::RunLoop::main().runUntilIdle();
        base::drainReleasePool();
        KXPageDecoder::close();
        ui::Device::current().useProfile("tablet");
    }
    TurnSession(const TurnSession&) = delete;
    TurnSession& operator=(const TurnSession&) = delete;

    // Whether the turn's effect shows at the run loop's time: the flap
    // travels, or a transition runs on a layer of the turner's view.
    bool effectShows() const { return shows(*flipView->view()->layer(), base::RunLoop::main().now()); }

    // Frame times of one turn (seconds): the first frame that shows the
    // effect, then the effect's other frames. Empty when the effect never
    // showed.
    struct Turn {
        double first = 0;
        double firstWall = 0;   // the first frame on the wall clock
        // The costliest frame from the command to the effect's start (the
        // work a turner does ahead of its effect lands there).
        double wait = 0;
        std::vector<double> steady;
        bool turned = false;
    };
    Turn turn(render::Renderer& renderer, Target& target) {
        Turn out;
        const int from = turner->getCurrentPageIndex();
        const bool forward = from == 0;
        bool started = false;
        auto frame = [&](bool command) {
            const double start = processSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            if (command) {
                if (forward) turner->nextPage();
                else turner->prePage();
            }
            advance(kFrameSeconds);
            const bool shows = effectShows();
            target.clear();
            renderer.drawLayer(target.cr, *flipView->view()->layer(), base::RunLoop::main().now());
            cairo_surface_flush(target.surface);
            const double seconds = processSeconds() - start;
            if (!shows) {
                if (!started) out.wait = std::max(out.wait, seconds);
                return started;
            }
            if (!started) {
                out.first = seconds;
                out.firstWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            }
            else out.steady.push_back(seconds);
            started = true;
            return false;
        };
        frame(true);
        for (int i = 0; i < kMaxTurnFrames && !(frame(false)); ++i) {
        }
        advance(kSettle);
        out.turned = started && turner->getCurrentPageIndex() == (forward ? from + 1 : from - 1);
        return out;
    }

    base::Strong<KXFlipBaseController> turner;

private:
    bool shows(const layer::Layer& layer, double t) const {
        if (flap_ ? layer.animationForKey(FolioPageFlipper::kFlipAnimationKey) != nullptr
                  : layer.transitionAt(t).has_value())
            return true;
        for (const auto& sub : layer.sublayers())
            if (sub && shows(*sub, t)) return true;
        return false;
    }
    bool flap_;
};

struct TurnStyle {
    const char* name;
    const char* strategy;
    bool flap;
};
const std::array<TurnStyle, 3> kTurnStyles{{
    {"hard_flip", "HARD_FLIP", true},
    {"corner_curl", KXFlipBaseViewController::kStrategyCornerCurl, false},
    {"page_curl", KXFlipBaseViewController::kStrategyCurl, false},
}};
// Every turn's first and steady frame times, over all repetitions, at 1x
// and at 2x.
struct TurnFrames {
    std::vector<double> first, firstWall, steady, wait;
};
std::array<std::array<TurnFrames, 2>, kTurnStyles.size()> turnFrames;

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One session at a time: they share the run loop's clock, and a turn
// stopped half-way must not move while another session turns.
std::unique_ptr<Session> current;
int currentEffect = -1, currentScale = 0;

Session& session(int effect, int scale = 1) {
    if (currentEffect != effect || currentScale != scale) {
        current.reset();
        current = std::make_unique<Session>(kEffects[static_cast<std::size_t>(effect)], scale);
        currentEffect = effect;
        currentScale = scale;
    }
    return *current;
}

// The pictures of each effect's two pages, kept after its session ends.
std::array<std::vector<Picture>, kEffects.size()> barePictures;

double medianBareSeconds(const std::vector<Picture>& pictures) {
    Target target;
    std::vector<double> samples;
    for (int i = 0; i < kBareSamples; ++i) {
        auto start = std::chrono::steady_clock::now();
        drawBare(target.cr, pictures);
        cairo_surface_flush(target.surface);
        samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_EffectFrame(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    Session& s = session(effect);
    barePictures[static_cast<std::size_t>(effect)] = s.pictures;
    if (!s.turnsAsExpected) {
        state.SkipWithError("the turner did not turn forward and back");
        return;
    }
    render::Renderer renderer;
    Target target;
    double drawn = 0;
    long frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        s.draw(renderer, target);
        cairo_surface_flush(target.surface);
        drawn += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // BOOKLOOM_EFFECT_FRAMES=<folder> keeps the frame measured, as a PNG
    // named for the effect, to look at or to compare across renderer changes.
    if (const char* folder = std::getenv("BOOKLOOM_EFFECT_FRAMES")) {
        const std::string path =
            std::string(folder) + "/" + kEffects[static_cast<std::size_t>(effect)].name + ".png";
        cairo_surface_write_to_png(target.surface, path.c_str());
    }
    const double frame = frames ? drawn / double(frames) : 0;
    const double bare = medianBareSeconds(s.pictures);
    state.SetLabel(kEffects[static_cast<std::size_t>(effect)].name);
    state.counters["ms_frame"] = frame * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["pictures"] = double(s.pictures.size());
}

// Each run's wall time, drawing thread's processor time and whole
// program's processor time per 2x frame, by effect, through the band pool
// [0] and on one thread [1].
struct Frames2x {
    std::vector<double> wall, thread, process, first;
};
std::array<std::array<Frames2x, 2>, kEffects.size()> frames2x;

void BM_EffectFrame2x(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    const bool oneThread = state.range(1) != 0;
    Session& s = session(effect, 2);
    if (!s.turnsAsExpected) {
        state.SkipWithError("the turner did not turn forward and back");
        return;
    }
    std::optional<base::BandPool::OneThread> alone;
    if (oneThread) alone.emplace();
    render::Renderer renderer;
    Target target(2);
    double wall = 0, cpu = 0, process = 0;
    long frames = 0;
    // The renderer's first frame, apart.
    const auto firstStart = std::chrono::steady_clock::now();
    s.draw(renderer, target);
    cairo_surface_flush(target.surface);
    const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstStart).count();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double threadStart = threadSeconds(), processStart = processSeconds();
        s.draw(renderer, target);
        cairo_surface_flush(target.surface);
        cpu += threadSeconds() - threadStart;
        process += processSeconds() - processStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    if (frames) {
        Frames2x& kept = frames2x[static_cast<std::size_t>(effect)][oneThread ? 1 : 0];
        kept.wall.push_back(wall / double(frames));
        kept.thread.push_back(cpu / double(frames));
        kept.process.push_back(process / double(frames));
        kept.first.push_back(first);
    }
    state.counters["first_ms"] = first * 1e3;
    state.counters["cpu_ms"] = frames ? cpu / double(frames) * 1e3 : 0;
    state.counters["process_cpu_ms"] = frames ? process / double(frames) * 1e3 : 0;
    if (const char* folder = std::getenv("BOOKLOOM_EFFECT_FRAMES"); folder && !oneThread) {
        const std::string path =
            std::string(folder) + "/2x_" + kEffects[static_cast<std::size_t>(effect)].name + ".png";
        cairo_surface_write_to_png(target.surface, path.c_str());
    }
    state.SetLabel(std::string(kEffects[static_cast<std::size_t>(effect)].name) + (oneThread ? " (one thread)" : ""));
}

// The ratio of an effect's frame to the bare frame of its two pages, the
// two drawn in one loop at 1x on one processor: the effect's mapped
// pictures are drawn on the drawing thread too (the band pool held off), so
// the ratio is of the work each frame makes, and does not move with how
// soon the pool's threads wake on the other processors. What the pool
// makes of it on the wall clock is BM_EffectFrame's figure (and the 2x
// ones').
void registerEffectRatio(std::size_t effect, int poolThreads) {
    const benchsupport::MakeCall frame = [effect]() -> benchsupport::Call {
        Session& s = session(int(effect));
        if (!s.turnsAsExpected) return {};
        auto renderer = std::make_shared<render::Renderer>();
        auto target = std::make_shared<Target>();
        return [&s, renderer, target] {
            const base::BandPool::OneThread alone;
            s.draw(*renderer, *target);
            cairo_surface_flush(target->surface);
        };
    };
    const benchsupport::MakeCall bare = [effect]() -> benchsupport::Call {
        auto pictures = std::make_shared<std::vector<Picture>>(session(int(effect)).pictures);
        auto target = std::make_shared<Target>();
        return [pictures, target] {
            drawBare(target->cr, *pictures);
            cairo_surface_flush(target->surface);
        };
    };
    benchsupport::registerRatio(std::string(kEffects[effect].name) + " effect / bare (1x, one processor)", frame,
                                bare,
                                "(target <= 2x; bands cut for " + std::to_string(poolThreads + 1) +
                                    (poolThreads ? " threads)" : " thread)"));
}

void BM_BareFrame(benchmark::State& state) {
    const auto effect = static_cast<std::size_t>(state.range(0));
    const std::vector<Picture>& pictures = barePictures[effect];
    Target target;
    for (auto _ : state) {
        drawBare(target.cr, pictures);
        cairo_surface_flush(target.surface);
    }
    state.SetLabel(kEffects[effect].name);
    state.counters["pictures"] = double(pictures.size());
}

void BM_TurnStart(benchmark::State& state) {
    const auto style = static_cast<std::size_t>(state.range(0));
    const int scale = static_cast<int>(state.range(1));
    current.reset();
    currentEffect = -1;
    TurnSession s(kTurnStyles[style].strategy, kTurnStyles[style].flap, scale);
    // The screen's renderer, as in the host: it also keeps the pictures
    // views take of their layers (a turner's pictures taken ahead).
    render::Renderer& renderer = render::Renderer::shared();
    renderer.clearCaches();
    Target target(scale);
    TurnFrames run;
    for (auto _ : state) {
        TurnSession::Turn turn = s.turn(renderer, target);
        if (!turn.turned || turn.steady.empty()) {
            state.SkipWithError("the turner did not turn, or its effect did not show");
            return;
        }
        run.first.push_back(turn.first);
        run.firstWall.push_back(turn.firstWall);
        run.wait.push_back(turn.wait);
        run.steady.push_back(medianOf(turn.steady));
    }
    TurnFrames& kept = turnFrames[style][scale == 2 ? 1 : 0];
    kept.first.insert(kept.first.end(), run.first.begin(), run.first.end());
    kept.firstWall.insert(kept.firstWall.end(), run.firstWall.begin(), run.firstWall.end());
    kept.wait.insert(kept.wait.end(), run.wait.begin(), run.wait.end());
    kept.steady.insert(kept.steady.end(), run.steady.begin(), run.steady.end());
    state.SetLabel(std::string(kTurnStyles[style].name) + (scale == 2 ? " (2x)" : ""));
    state.counters["first_ms"] = medianOf(run.first) * 1e3;
    state.counters["first_wall_ms"] = medianOf(run.firstWall) * 1e3;
    state.counters["steady_ms"] = medianOf(run.steady) * 1e3;
    state.counters["wait_ms"] = medianOf(run.wait) * 1e3;
    state.counters["ratio"] = medianOf(run.steady) > 0 ? medianOf(run.first) / medianOf(run.steady) : 0;
}

// Every effect frame first, so each session is opened once.
BENCHMARK(BM_EffectFrame)->DenseRange(0, static_cast<int>(kEffects.size()) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrame)->DenseRange(0, static_cast<int>(kEffects.size()) - 1)->Unit(benchmark::kMillisecond);
// A fixed number of frames a run, so that every run (each repetition) is
// one measured run whose times are kept; each effect through the pool, then
// on one thread.
BENCHMARK(BM_EffectFrame2x)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(kEffects.size()) - 1, 1), {0, 1}})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
// Eight turns a run: four forward, four back.
BENCHMARK(BM_TurnStart)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(kTurnStyles.size()) - 1, 1), {1, 2}})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    // The music would only add a player thread; no sound is measured.
    media::FakeAudio::install();
    // Views render into pictures as in the host: the hard flip turns
    // pictures of its pages.
    ui::View::setRenderHook([](const layer::Layer& layer, float scale) {
        return render::Renderer::shared().renderLayer(layer, scale);
    });
    KXStartUp::run();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The band pool starts before anything is measured (the ratios' loop
    // draws without it, on the one processor it holds its thread on).
    const int poolThreads = base::BandPool::shared().threadCount();
    for (std::size_t i = 0; i < kEffects.size(); ++i) registerEffectRatio(i, poolThreads);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    auto f = reporter.medians();
    std::printf("band pool: %d threads beside the drawing thread\n", poolThreads);
    for (std::size_t i = 0; i < kEffects.size(); ++i) {
        const std::string arg = "/" + std::to_string(i);
        const auto effectTime = f.find("BM_EffectFrame" + arg);
        const auto bareTime = f.find("BM_BareFrame" + arg);
        if (effectTime == f.end() || bareTime == f.end() || bareTime->second <= 0) continue;
        std::printf("%-18s effect %.2f ms/frame, bare %.2f ms/frame  (target <= 16 ms)\n", kEffects[i].name,
                    effectTime->second * 1e3, bareTime->second * 1e3);
    }
    benchsupport::printRatios();
    for (std::size_t i = 0; i < kEffects.size(); ++i) {
        const Frames2x& pooled = frames2x[i][0];
        const Frames2x& alone = frames2x[i][1];
        if (pooled.wall.empty()) continue;
        const auto oneX = f.find("BM_EffectFrame/" + std::to_string(i));
        std::printf("2x %s: %.2f ms/frame wall  (2048x1536 pixels, band pool of %d threads; processor %.2f ms, all "
                    "threads; ",
                    kEffects[i].name, medianOf(pooled.wall) * 1e3, poolThreads, medianOf(pooled.process) * 1e3);
        if (!alone.wall.empty())
            std::printf("one thread %.2f ms wall, processor %.2f ms; ", medianOf(alone.wall) * 1e3,
                        medianOf(alone.thread) * 1e3);
        std::printf("first frame %.2f ms; ", medianOf(pooled.first) * 1e3);
        if (oneX != f.end()) std::printf("1x %.2f ms; ", oneX->second * 1e3);
        std::printf("target <= 8 ms wall)\n");
    }
    for (int x = 0; x < 2; ++x)
        for (std::size_t i = 0; i < kTurnStyles.size(); ++i) {
            const TurnFrames& turns = turnFrames[i][static_cast<std::size_t>(x)];
            const double first = medianOf(turns.first), steady = medianOf(turns.steady);
            if (turns.first.empty() || !(steady > 0)) continue;
            std::printf("first frame %s%s: %.2f ms = %.2fx steady (steady %.2f ms, costliest frame before the effect "
                        "%.2f ms; wall %.2f ms; targets <= 2x, <= 16 ms)\n",
                        x ? "2x " : "", kTurnStyles[i].name, first * 1e3, first / steady, steady * 1e3,
                        medianOf(turns.wait) * 1e3, medianOf(turns.firstWall) * 1e3);
        }
    benchmark::Shutdown();
    return 0;
}
