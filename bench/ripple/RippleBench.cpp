// The ripple transition at 1024×768: the water moving one picture halfway
// through (where the most pixels are moved), at one and two pixels a point;
// both pictures moved and blended in one pass; and a whole frame of a page
// under the transition as the renderer draws it, beside the same frame
// under a fade.
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/render/Renderer.h"
#include "platform/render/RippleWarp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::vector<std::uint32_t> checker(int w, int h) {
    std::vector<std::uint32_t> p(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                ((x / 32 + y / 32) & 1) ? 0xff1f4e8cu : 0xffe8eef6u;
    return p;
}

layer::Ripple halfway() {
    layer::TransitionFrame frame;
    frame.type = layer::TransitionType::RippleEffect;
    frame.progress = 0.5;
    return *frame.parts({kWidth, kHeight}).front().ripple;
}

void BM_RippleWarp(benchmark::State& state) {
    const int scale = int(state.range(0));
    const int w = kWidth * scale, h = kHeight * scale;
    const std::vector<std::uint32_t> source = checker(w, h);
    std::vector<std::uint32_t> out(source.size());
    const layer::Ripple ripple = halfway();
    for (auto _ : state) {
        render::rippleWarp(source.data(), out.data(), w, h, std::size_t(w) * 4, ripple, scale);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_RippleWarp)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RippleBlend(benchmark::State& state) {
    const std::vector<std::uint32_t> from = checker(kWidth, kHeight);
    const std::vector<std::uint32_t> to(from.size(), 0xff2060c0u);
    std::vector<std::uint32_t> out(from.size());
    const layer::Ripple ripple = halfway();
    for (auto _ : state) {
        render::rippleBlend(from.data(), 0.5f, to.data(), 0.5f, out.data(), kWidth, kHeight, std::size_t(kWidth) * 4,
                            ripple, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RippleBlend)->Unit(benchmark::kMillisecond);

// A whole frame of a page under a transition of the given type, as the
// renderer draws it; the fade gives the cost of drawing without a ripple.
void transitionFrame(benchmark::State& state, layer::TransitionType type) {
    auto root = layer::Layer::create();
    root->setFrame({0, 0, kWidth, kHeight});
    auto page = layer::Layer::create();
    page->setFrame({0, 0, kWidth, kHeight});
    page->setContents(gfx::Image::fromPixels({kWidth, kHeight}, checker(kWidth, kHeight)));
    root->addSublayer(page);
    root->setWindowRoot(true);
    layer::Compositor::shared().commit();
    auto transition = layer::Transition::make(type);
    transition->duration = 1;
    page->addAnimation(*transition, "imageFade");
    page->setContents(gfx::Image::fromPixels({kWidth, kHeight}, std::vector<std::uint32_t>(
                                                                     std::size_t(kWidth) * kHeight, 0xff2060c0u)));
    render::Renderer renderer;
    const double half = base::RunLoop::main().now() + 0.5;
    for (auto _ : state) {
        auto image = renderer.renderAt(*root, half);
        benchmark::DoNotOptimize(image.get());
    }
}
void BM_RippleFrame(benchmark::State& state) { transitionFrame(state, layer::TransitionType::RippleEffect); }
void BM_FadeFrame(benchmark::State& state) { transitionFrame(state, layer::TransitionType::Fade); }
BENCHMARK(BM_RippleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
