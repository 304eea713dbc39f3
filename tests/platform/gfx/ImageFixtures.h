#pragma once
// Picture files made by the tests themselves: PNG and JPEG through the
// library's encoders, GIF through giflib, and hand-made headers that
// declare huge canvases.
#include "platform/gfx/Image.h"
#include "tests/support/AllocationProbe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfxtest {

using Bytes = std::vector<std::uint8_t>;

// Opaque ARGB words.
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u,
                        kWhite = 0xFFFFFFFFu;

gfx::ImagePtr solid(int w, int h, std::uint32_t argb, float scale = 1);
gfx::ImagePtr row(const std::vector<std::uint32_t>& pixels);  // one row

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    int delayCs = 0;
    int disposal = 0;      // 0 none, 1 keep, 2 background, 3 previous
    int transparent = -1;  // palette index or -1
    bool interlace = false;
};
// Palette: 0 black, 1 red, 2 green, 3 blue.
Bytes makeGif(int width, int height, const std::vector<GifFrame>& frames, int loopCount = -1);

// Valid small files whose headers are then made to declare width × height
// (the PNG's IHDR checksum is recomputed).
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height);
Bytes jpegDeclaring(std::uint16_t width, std::uint16_t height);
// A GIF whose screen declares width × height, with one 1×1 frame.
Bytes gifDeclaring(std::uint16_t width, std::uint16_t height);

std::string tempDir();  // fresh per call, under the test home
bool writeFile(const std::string& path, const Bytes& bytes);

// Largest single allocation seen while a probe is alive (only measured in
// AddressSanitizer builds; measured() says whether it was).
using AllocationProbe = testsupport::AllocationProbe;

} // namespace gfxtest
