// One 1024×768 frame of the panorama viewer's spherical projection from a
// 4096×2048 picture, with nearest and with bilinear sampling, at a level
// view and looking up; and the whole draw of a 1024×768 viewer (projection
// and the frame handed over as a picture). A frame is meant to take at most
// 16 ms, one display refresh, on one core.
#include "platform/gfx/Image.h"
#include "platform/ui/PanoramaProjection.h"
#include "platform/ui/PanoramaView.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSourceW = 4096, kSourceH = 2048;

// A picture with structure in both directions, so that reads are not all
// from one cache line.
const std::vector<std::uint32_t>& sourcePixels() {
    static const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(std::size_t(kSourceW) * kSourceH);
        for (int y = 0; y < kSourceH; ++y)
            for (int x = 0; x < kSourceW; ++x)
                p[std::size_t(y) * kSourceW + std::size_t(x)] =
                    0xff000000u | std::uint32_t((x * 255 / kSourceW) << 16) | std::uint32_t((y * 255 / kSourceH) << 8) |
                    std::uint32_t(((x / 64 + y / 64) & 1) * 255);
        return p;
    }();
    return pixels;
}

void projectFrame(benchmark::State& state, ui::PanoramaProjection::Sampling sampling, double pitch) {
    ui::PanoramaProjection projection;
    projection.setSource(sourcePixels().data(), kSourceW, kSourceH, kSourceW * 4);
    std::vector<std::uint32_t> frame(std::size_t(kWidth) * kHeight);
    ui::PanoramaProjection::Camera camera;
    camera.pitch = pitch;
    for (auto _ : state) {
        camera.yaw += 0.01;
        projection.render(frame.data(), kWidth, kHeight, kWidth * 4, camera, sampling);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_PanoramaNearestLevel(benchmark::State& state) {
    projectFrame(state, ui::PanoramaProjection::Sampling::Nearest, 0);
}
void BM_PanoramaNearestLookingUp(benchmark::State& state) {
    projectFrame(state, ui::PanoramaProjection::Sampling::Nearest, 1.2);
}
void BM_PanoramaBilinearLevel(benchmark::State& state) {
    projectFrame(state, ui::PanoramaProjection::Sampling::Bilinear, 0);
}

void BM_PanoramaViewFrame(benchmark::State& state) {
    auto picture = gfx::Image::fromPixels(gfx::PixelSize{kSourceW, kSourceH}, sourcePixels().data());
    auto view = ui::PanoramaView::create(gfx::Rect{0, 0, kWidth, kHeight});
    // The view takes its picture from a file; the bench hands it the same
    // pixels through a file written once.
    const std::string path = "/tmp/bookloom-bench-panorama.png";
    static const bool written = [&] {
        auto png = picture->encodePng();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        return true;
    }();
    if (!written || !view->addTexture(path)) {
        state.SkipWithError("could not write the bench picture");
        return;
    }
    for (auto _ : state) {
        view->setYaw(view->yaw() + 0.01);
        auto frame = view->renderFrame(1);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_PanoramaNearestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaNearestLookingUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaBilinearLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaViewFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
