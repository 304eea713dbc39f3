// Decoding a large picture for a small slot: the whole picture decoded and
// then scaled (what a slot of 256 × 128 pixels cost before), beside the
// decode for the slot's size (JPEG reduced by libjpeg and averaged row by
// row; PNG decoded whole, averaged in one pass and freed). The counter
// "kept" is the bytes of pixels the result holds.
#include "platform/gfx/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr gfx::PixelSize kSlot{256, 128};

// Four quadrants of flat colour with a fine grid, so the codecs have some
// detail to carry.
std::vector<std::uint8_t> picture(int w, int h, bool jpeg) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    const std::uint32_t quadrant[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t base = quadrant[(y >= h / 2) * 2 + (x >= w / 2)];
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = (x % 16 == 0 || y % 16 == 0) ? 0xFF000000u : base;
        }
    auto image = gfx::Image::fromPixels({w, h}, std::move(pixels));
    return jpeg ? image->encodeJpeg(0.9f) : image->encodePng();
}

const std::vector<std::uint8_t>& jpegFile() {
    static const auto bytes = picture(4096, 2048, true);
    return bytes;
}

const std::vector<std::uint8_t>& pngFile() {
    static const auto bytes = picture(4096, 2048, false);
    return bytes;
}

void wholeThenScaled(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::size_t kept = 0;
    for (auto _ : state) {
        auto whole = gfx::Image::fromBytes(file);
        auto small = whole ? whole->scaledTo(kSlot) : nullptr;
        benchmark::DoNotOptimize(small);
        kept = small ? small->byteSize() : 0;
    }
    state.counters["kept"] = double(kept);
}

void fitted(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::size_t kept = 0;
    for (auto _ : state) {
        auto small = gfx::Image::fromBytesFitting(file.data(), file.size(), kSlot);
        benchmark::DoNotOptimize(small);
        kept = small ? small->byteSize() : 0;
    }
    state.counters["kept"] = double(kept);
}

void BM_JpegWholeThenScaled(benchmark::State& state) { wholeThenScaled(state, jpegFile()); }
void BM_JpegFitted(benchmark::State& state) { fitted(state, jpegFile()); }
void BM_PngWholeThenScaled(benchmark::State& state) { wholeThenScaled(state, pngFile()); }
void BM_PngFitted(benchmark::State& state) { fitted(state, pngFile()); }

} // namespace

BENCHMARK(BM_JpegWholeThenScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngWholeThenScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngFitted)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
