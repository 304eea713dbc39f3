// Composes a 1024×768 page of 50 objects through the renderer, beside a bare
// Cairo program that draws the same pictures directly, and prints the ratio
// of their frame times (BM_Ratio/...: the two in one loop of batches taking
// turns, bench/support/RatioBenchmark.h). Run the ratios on one processor
// that nothing else runs on, the same for runs to be compared:
//   taskset -c 2 build/default/bench/composite/bench_composite --benchmark_filter=BM_Ratio
//
// The page: 30 pictures of 160×120 (10 of them rotated and scaled), 10
// translucent rectangles and 10 lines of text. The renderer draws a layer
// tree whose text layers hold the text painted once into their store, as a
// label's layer does. The bare program draws everything each frame: the
// pictures as image sources, the rectangles as fills and the text with Pango
// (layouts made once). A third variant blits the text from pictures made
// once, to show the cost of the tree walk alone.
//
// Drawing only what changed: the same page as a screen, where one
// translucent panel of a tenth of the screen slides by a point a frame.
// BM_ScreenFullFrame draws the whole screen every frame, BM_ScreenDamageFrame
// asks the renderer what changed and draws only that over the last frame
// (target: at most 0.5 times the whole frame).
#include "bench/support/CoveredArea.h"
#include "bench/support/RatioBenchmark.h"
#include "bench/support/RatioReporter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/FontSystem.h"
#include "platform/gfx/TextLayout.h"
#include "platform/layer/Layer.h"
#include "platform/render/Renderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kPictureW = 160, kPictureH = 120;

struct Picture {
    gfx::ImagePtr image;
    double x, y;            // top-left of the unturned frame
    double angle, scale;    // about the frame's centre
};
struct Box {
    gfx::Rect frame;
    gfx::Color color;
};
struct Line {
    std::string text;
    gfx::Point origin;
    gfx::ImagePtr picture;   // the text painted once
};

gfx::ImagePtr makePicture(int seed) {
    std::vector<std::uint32_t> px(std::size_t(kPictureW) * kPictureH);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) {
            std::uint32_t r = std::uint32_t((x * 255) / kPictureW + seed * 37) & 0xff;
            std::uint32_t g = std::uint32_t((y * 255) / kPictureH + seed * 91) & 0xff;
            std::uint32_t b = ((x / 16 + y / 16 + seed) % 2) ? 0xe0u : 0x30u;
            px[std::size_t(y) * kPictureW + x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    return gfx::Image::fromPixels({kPictureW, kPictureH}, std::move(px));
}

struct Page {
    std::vector<Picture> pictures;
    std::vector<Box> boxes;
    std::vector<Line> lines;
    gfx::Font font = gfx::Font::system(18);

    Page() {
        for (int i = 0; i < 30; ++i) {
            Picture p;
            p.image = makePicture(i);
            p.x = 8 + (i % 6) * 168;
            p.y = 8 + (i / 6) * 152;
            bool turned = i % 3 == 0;   // 10 of the 30
            p.angle = turned ? 0.15 + 0.05 * (i % 5) : 0;
            p.scale = turned ? 0.8 + 0.05 * (i % 7) : 1;
            pictures.push_back(p);
        }
        for (int i = 0; i < 10; ++i)
            boxes.push_back({{float(40 + i * 90), float(60 + (i % 4) * 170), 220, 90},
                             gfx::Color(0.1f * i, 0.5f, 1 - 0.1f * i, 0.4f)});
        for (int i = 0; i < 10; ++i) {
            Line l;
            l.text = "Line " + std::to_string(i + 1) + ": the quick brown fox jumps over the lazy dog";
            l.origin = {30, float(20 + i * 74)};
            gfx::Size size = gfx::TextLayout::measure(l.text, font);
            gfx::BitmapContext ctx(size, false, 1);
            ctx.setFillColor(gfx::Color::black());
            gfx::TextLayout::draw(ctx, l.text, font, {0, 0, size.width, size.height});
            l.picture = ctx.image();
            lines.push_back(l);
        }
    }
};

Page& page() {
    static Page p;
    return p;
}

struct Target {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    ~Target() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void clear() {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

// ---- bare Cairo ----

void drawPicture(cairo_t* cr, const Picture& p) {
    cairo_save(cr);
    if (p.angle != 0 || p.scale != 1) {
        cairo_translate(cr, p.x + kPictureW / 2.0, p.y + kPictureH / 2.0);
        cairo_rotate(cr, p.angle);
        cairo_scale(cr, p.scale, p.scale);
        cairo_translate(cr, -kPictureW / 2.0, -kPictureH / 2.0);
    } else {
        cairo_translate(cr, p.x, p.y);
    }
    cairo_set_source_surface(cr, p.image->cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, kPictureW, kPictureH);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawBareFrame(cairo_t* cr, const std::vector<PangoLayout*>* layouts) {
    const Page& pg = page();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Picture& p : pg.pictures) drawPicture(cr, p);
    for (const Box& b : pg.boxes) {
        cairo_set_source_rgba(cr, b.color.r, b.color.g, b.color.b, b.color.a);
        cairo_rectangle(cr, b.frame.origin.x, b.frame.origin.y, b.frame.size.width, b.frame.size.height);
        cairo_fill(cr);
    }
    for (std::size_t i = 0; i < pg.lines.size(); ++i) {
        const Line& l = pg.lines[i];
        if (layouts) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, l.origin.x, l.origin.y);
            pango_cairo_show_layout(cr, (*layouts)[i]);
        } else {
            gfx::PixelSize s = l.picture->pixelSize();
            cairo_set_source_surface(cr, l.picture->cairoSurface(), l.origin.x, l.origin.y);
            cairo_rectangle(cr, l.origin.x, l.origin.y, s.width, s.height);
            cairo_fill(cr);
        }
    }
}

// Layouts on the project's font system (same fonts and font options as the
// text pictures), made once.
std::vector<PangoLayout*> makeLayouts() {
    std::vector<PangoLayout*> out;
    for (const Line& l : page().lines) out.push_back(gfx::FontSystem::newLayout(l.text, page().font));
    return out;
}

void BM_BareCairo(benchmark::State& state) {
    Target target;
    auto layouts = makeLayouts();
    for (auto _ : state) {
        target.clear();
        drawBareFrame(target.cr, &layouts);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
    }
    for (PangoLayout* l : layouts) g_object_unref(l);
}

void BM_BareCairoTextPictures(benchmark::State& state) {
    Target target;
    for (auto _ : state) {
        target.clear();
        drawBareFrame(target.cr, nullptr);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
    }
}

// ---- through the renderer ----

base::Strong<layer::Layer> buildTree() {
    const Page& pg = page();
    auto root = layer::Layer::create();
    root->setFrame({0, 0, kWidth, kHeight});
    root->setBackgroundColor(gfx::Color::white());
    for (const Picture& p : pg.pictures) {
        auto l = layer::Layer::create();
        l->setFrame({float(p.x), float(p.y), kPictureW, kPictureH});
        l->setContents(p.image);
        if (p.angle != 0 || p.scale != 1)
            l->setTransform(gfx::Transform3D::concat(gfx::Transform3D::scale(p.scale, p.scale),
                                                     gfx::Transform3D::rotation(p.angle, 0, 0, 1)));
        root->addSublayer(l);
    }
    for (const Box& b : pg.boxes) {
        auto l = layer::Layer::create();
        l->setFrame(b.frame);
        l->setBackgroundColor(b.color);
        root->addSublayer(l);
    }
    for (const Line& line : pg.lines) {
        auto l = layer::Layer::create();
        l->setFrame({line.origin, line.picture->size()});
        l->setDrawnContents(line.picture);
        root->addSublayer(l);
    }
    return root;
}

void BM_Renderer(benchmark::State& state) {
    auto root = buildTree();
    render::Renderer renderer;
    Target target;
    double t = 0;
    for (auto _ : state) {
        target.clear();
        renderer.drawLayer(target.cr, *root, t);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
        t += 1.0 / 60;
    }
}

// The same, with a fresh image for each frame (what renderAt gives).
void BM_RendererRenderAt(benchmark::State& state) {
    auto root = buildTree();
    render::Renderer renderer;
    double t = 0;
    for (auto _ : state) {
        auto image = renderer.renderAt(*root, t);
        benchmark::DoNotOptimize(image.get());
        t += 1.0 / 60;
    }
}

// The page as the screen shows it, with a sliding panel of a tenth of the
// screen above it.
struct SlidingScreen {
    base::Strong<layer::Layer> root = buildTree();
    base::Strong<layer::Layer> panel = layer::Layer::create();
    render::Screen screen;
    int frame = 0;
    SlidingScreen() {
        // 280 × 280 points: 10 % of 1024 × 768.
        panel->setFrame({100, 200, 280, 280});
        panel->setBackgroundColor(gfx::Color(0.2f, 0.3f, 0.9f, 0.5f));
        root->addSublayer(panel);
        screen.windows = {root.get()};
        screen.size = {kWidth, kHeight};
    }
    void step() {
        ++frame;
        panel->setPosition({float(240 + frame % 200), 340});
    }
};

void BM_ScreenFullFrame(benchmark::State& state) {
    SlidingScreen s;
    render::Renderer renderer;
    Target target;
    for (auto _ : state) {
        s.step();
        cairo_save(target.cr);
        cairo_set_source_rgb(target.cr, 0, 0, 0);
        cairo_paint(target.cr);
        renderer.drawScreen(target.cr, s.screen, 0);
        cairo_restore(target.cr);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
    }
}

void BM_ScreenDamageFrame(benchmark::State& state) {
    SlidingScreen s;
    render::Renderer renderer;
    Target target;
    double changed = 0;
    long frames = 0;
    for (auto _ : state) {
        s.step();
        const std::vector<render::DeviceBox> damage = renderer.screenDamage(s.screen, 0, 1);
        cairo_save(target.cr);
        render::Renderer::clipToBoxes(target.cr, damage);
        cairo_set_source_rgb(target.cr, 0, 0, 0);
        cairo_paint(target.cr);
        renderer.drawScreen(target.cr, s.screen, 0);
        cairo_restore(target.cr);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
        // The area drawn: boxes that overlap (the panel's old and new
        // places) are drawn once.
        changed += benchsupport::coveredArea(damage, kWidth, kHeight);
        ++frames;
    }
    state.counters["changed_pct"] = frames ? 100.0 * changed / frames / (kWidth * kHeight) : 0;
}

BENCHMARK(BM_BareCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCairoTextPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Renderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererRenderAt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenDamageFrame)->Unit(benchmark::kMillisecond);


// The renderer's frame and the bare program's, as calls for the ratio
// benchmarks (each with a picture of its own).
benchsupport::Call rendererFrames() {
    auto root = buildTree();
    auto renderer = std::make_shared<render::Renderer>();
    auto target = std::make_shared<Target>();
    return [root, renderer, target, t = 0.0]() mutable {
        target->clear();
        renderer->drawLayer(target->cr, *root, t);
        cairo_surface_flush(target->surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target->surface));
        t += 1.0 / 60;
    };
}

benchsupport::Call bareFrames(bool textPictures) {
    auto target = std::make_shared<Target>();
    // The layouts live as long as the call.
    auto layouts = std::shared_ptr<std::vector<PangoLayout*>>(new std::vector<PangoLayout*>(makeLayouts()),
                                                              [](std::vector<PangoLayout*>* all) {
                                                                  for (PangoLayout* l : *all) g_object_unref(l);
                                                                  delete all;
                                                              });
    return [target, layouts, textPictures] {
        target->clear();
        drawBareFrame(target->cr, textPictures ? nullptr : layouts.get());
        cairo_surface_flush(target->surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target->surface));
    };
}

// With BOOKLOOM_COMPOSITE_SHOTS=DIR, writes one frame of each way of
// drawing, to check that they draw the same page.
void writeShots(const char* dir) {
    Target bare, tree;
    auto layouts = makeLayouts();
    drawBareFrame(bare.cr, &layouts);
    for (PangoLayout* l : layouts) g_object_unref(l);
    auto root = buildTree();
    render::Renderer().drawLayer(tree.cr, *root, 0);
    cairo_surface_write_to_png(bare.surface, (std::string(dir) + "/composite-bare.png").c_str());
    cairo_surface_write_to_png(tree.surface, (std::string(dir) + "/composite-renderer.png").c_str());
}

} // namespace

int main(int argc, char** argv) {
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    page();   // pictures and text made before any timing
    if (const char* dir = std::getenv("BOOKLOOM_COMPOSITE_SHOTS")) writeShots(dir);
    // The renderer against the bare program, each pair measured in one
    // loop of alternating batches.
    benchsupport::registerRatio("renderer / bare cairo", rendererFrames, [] { return bareFrames(false); });
    benchsupport::registerRatio("renderer / bare cairo, text pictures", rendererFrames,
                                [] { return bareFrames(true); });
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto f = reporter.medians();
    auto ratio = [&](const char* a, const char* b) {
        if (!f.count(a) || !f.count(b) || f[b] <= 0) return;
        std::printf("%-26s / %-26s = %.2fx  (%.3f ms / %.3f ms per frame)\n", a, b, f[a] / f[b], f[a] * 1e3,
                    f[b] * 1e3);
    };
    benchsupport::printRatios();
    ratio("BM_RendererRenderAt", "BM_BareCairo");
    ratio("BM_ScreenDamageFrame", "BM_ScreenFullFrame");
    benchmark::Shutdown();
    return 0;
}
