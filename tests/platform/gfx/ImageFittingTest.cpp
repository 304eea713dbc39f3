// Pictures decoded for the size they are shown at: the fitted size, the
// average of the pixels each output pixel covers, a large JPEG that is never
// decoded whole, large PNG and GIF pictures whose whole buffer is gone once
// the small one is made, header-only sizes and the decode cache per bound.
#include "ImageFixtures.h"

#include "platform/gfx/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define FITTING_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FITTING_ASAN 1
#endif
#endif

#ifdef FITTING_ASAN
// From the sanitizer runtime (declared here: no header ships it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace gfx;
using namespace gfxtest;

namespace {

// Bytes the process holds now (AddressSanitizer builds only).
std::optional<std::size_t> liveBytes() {
#ifdef FITTING_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

constexpr std::uint32_t kQuadrants[4] = {kRed, kGreen, kBlue, kWhite};

// Four quadrants: red, green on top; blue, white below.
std::uint32_t quadrantAt(int x, int y, int w, int h) { return kQuadrants[(y >= h / 2) * 2 + (x >= w / 2)]; }

ImagePtr quadrants(int w, int h) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = quadrantAt(x, y, w, h);
    return Image::fromPixels({w, h}, std::move(pixels));
}

// Palette indices of the same pattern in the fixture GIF palette (black,
// red, green, blue): red, green / blue, black.
Bytes quadrantGif(int w, int h) {
    std::vector<std::uint8_t> indices(std::size_t(w) * std::size_t(h));
    const std::uint8_t index[4] = {1, 2, 3, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices[std::size_t(y) * std::size_t(w) + std::size_t(x)] = index[(y >= h / 2) * 2 + (x >= w / 2)];
    return makeGif(w, h, {{0, 0, w, h, indices}});
}

int channelGap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return gap;
}

} // namespace

TEST(ImageFitting, TheFittedSizeNeverExceedsTheBoundNorThePicture) {
    struct Case {
        PixelSize source, bound, expected;
    } cases[] = {
        {{16384, 4096}, {300, 250}, {300, 250}},
        {{16384, 4096}, {600, 8000}, {600, 4096}},
        {{200, 100}, {300, 250}, {200, 100}},
        {{200, 100}, {0, 0}, {200, 100}},     // no bound: the whole picture
        {{200, 100}, {50, 0}, {200, 100}},
        {{200, 100}, {1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        const PixelSize got = ImageCodec::fittedSize(c.source, c.bound);
        EXPECT_EQ(got, c.expected) << c.source.width << "x" << c.source.height << " in " << c.bound.width << "x"
                                   << c.bound.height;
    }
}

TEST(ImageFitting, EachOutputPixelIsTheMeanOfThePixelsItCovers) {
    const std::uint32_t half = 0x80800000u;   // red at half cover, premultiplied
    struct Case {
        const char* name;
        PixelSize from;
        std::vector<std::uint32_t> pixels;
        PixelSize to;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"three to two: the first two share", {3, 1}, {kRed, kGreen, kBlue}, {2, 1}, {0xFF808000u, kBlue}},
        {"two by two to one", {2, 2}, {kRed, kRed, 0, 0}, {1, 1}, {half}},
        {"columns only", {4, 2}, {kRed, kBlack, kWhite, kWhite, kRed, kBlack, kWhite, kWhite}, {2, 2},
         {0xFF800000u, kWhite, 0xFF800000u, kWhite}},
        {"same size", {2, 1}, {kRed, kBlue}, {2, 1}, {kRed, kBlue}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageCodec::reduce(c.from, c.pixels.data(), c.to), c.expected) << c.name;
    EXPECT_TRUE(ImageCodec::reduce({2, 1}, cases[0].pixels.data(), {3, 1}).empty()) << "never enlarges";
}

// A JPEG is decoded reduced by libjpeg and averaged row by row: its whole
// size is never allocated, and the small picture still shows the pattern.
TEST(ImageFitting, ALargeJpegShownSmallIsNeverDecodedWhole) {
    const int w = 4096, h = 2048;
    const Bytes jpeg = quadrants(w, h)->encodeJpeg(0.9f);
    ASSERT_FALSE(jpeg.empty());
    const std::size_t whole = std::size_t(w) * h * 4;

    AllocationProbe probe;
    auto small = Image::fromBytesFitting(jpeg.data(), jpeg.size(), {256, 128});
    ASSERT_TRUE(small);
    if (AllocationProbe::measured()) {
        EXPECT_LT(probe.largest(), whole / 16) << "largest single allocation";
    }
    ASSERT_EQ(small->pixelSize(), (PixelSize{256, 128}));
    for (int y = 0; y < 128; y += 7)
        for (int x = 0; x < 256; x += 7) {
            // Away from the seams the colour is the quadrant's.
            if (std::abs(x - 128) < 3 || std::abs(y - 64) < 3) continue;
            ASSERT_LE(channelGap(small->pixelAt(x, y), quadrantAt(x, y, 256, 128)), 8) << x << "," << y;
        }

    // A bound that is not an eighth of the picture: decoded at the next
    // eighth up, then averaged to the bound exactly.
    auto odd = Image::fromBytesFitting(jpeg.data(), jpeg.size(), {300, 250});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->pixelSize(), (PixelSize{300, 250}));
    EXPECT_LE(channelGap(odd->pixelAt(10, 10), kRed), 8);
    EXPECT_LE(channelGap(odd->pixelAt(290, 240), kWhite), 8);

    // A bound the picture fits in decodes it whole, as without one.
    auto full = Image::fromBytes(jpeg);
    auto fitting = Image::fromBytesFitting(jpeg.data(), jpeg.size(), {w, h * 2});
    ASSERT_TRUE(full && fitting);
    EXPECT_EQ(fitting->pixelSize(), full->pixelSize());
    EXPECT_EQ(fitting->pixelAt(w - 1, h - 1), full->pixelAt(w - 1, h - 1));
}

// PNG and GIF are decoded whole, averaged down in one pass and the whole
// buffer is freed before the call returns: what stays is the small picture.
TEST(ImageFitting, LargePngAndGifShownSmallKeepOnlyTheSmallPicture) {
    const int w = 2048, h = 1024;
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t bottomRight;
    } cases[] = {
        {"png", quadrants(w, h)->encodePng(), kWhite},
        {"gif", quadrantGif(w, h), kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const auto before = liveBytes();
        auto small = Image::fromBytesFitting(c.bytes.data(), c.bytes.size(), {256, 128});
        const auto after = liveBytes();
        ASSERT_TRUE(small);
        ASSERT_EQ(small->pixelSize(), (PixelSize{256, 128}));
        if (before && after) {
            const std::size_t whole = std::size_t(w) * h * 4;
            EXPECT_LT(*after - std::min(*after, *before), whole / 8) << "bytes still held after the decode";
        }
        // 8 source pixels to 1 each way: no output pixel straddles a seam,
        // so every one is exactly its quadrant's colour.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint32_t want = (x >= 128 && y >= 64) ? c.bottomRight : quadrantAt(x, y, 256, 128);
                ASSERT_EQ(small->pixelAt(x, y), want) << x << "," << y;
            }
    }
}

TEST(ImageFitting, TheHeaderGivesTheSizeWithoutDecoding) {
    const std::string dir = tempDir();
    ASSERT_TRUE(writeFile(dir + "/a.png", solid(30, 20, kRed)->encodePng()));
    ASSERT_TRUE(writeFile(dir + "/b.jpg", solid(40, 10, kRed)->encodeJpeg(0.8f)));
    ASSERT_TRUE(writeFile(dir + "/c.gif", makeGif(5, 7, {{0, 0, 5, 7, std::vector<std::uint8_t>(35, 1)}})));
    ASSERT_TRUE(writeFile(dir + "/d.png", pngDeclaring(16384, 4096)));
    ASSERT_TRUE(writeFile(dir + "/e.txt", Bytes{'n', 'o'}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir + "/a.png"), (PixelSize{30, 20}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir + "/b.jpg"), (PixelSize{40, 10}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir + "/c.gif"), (PixelSize{5, 7}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir + "/d.png"), (PixelSize{16384, 4096})) << "declared, not decoded";
    EXPECT_FALSE(Image::pixelSizeOfFile(dir + "/e.txt"));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir + "/missing.png"));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir));
}

TEST(ImageFitting, TheDecodeCacheKeysEachBound) {
    Image::clearCaches();
    const std::string path = tempDir() + "/q.png";
    ASSERT_TRUE(writeFile(path, quadrants(400, 200)->encodePng()));

    auto small = Image::fromFileFitting(path, {40, 20});
    auto again = Image::fromFileFitting(path, {40, 20});
    auto other = Image::fromFileFitting(path, {100, 50});
    auto whole = Image::fromFile(path);
    ASSERT_TRUE(small && other && whole);
    EXPECT_EQ(small, again) << "the same bound is served from the cache";
    EXPECT_EQ(small->pixelSize(), (PixelSize{40, 20}));
    EXPECT_EQ(other->pixelSize(), (PixelSize{100, 50}));
    EXPECT_EQ(whole->pixelSize(), (PixelSize{400, 200}));
    EXPECT_EQ(Image::fromFile(path), whole);
    EXPECT_EQ(Image::decodeCacheBytes(), (40u * 20 + 100u * 50 + 400u * 200) * 4);

    // A changed file is decoded again for every bound.
    ASSERT_TRUE(writeFile(path, quadrants(80, 40)->encodePng()));
    auto changed = Image::fromFileFitting(path, {40, 20});
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, small);
    EXPECT_EQ(Image::fromFileFitting(path, {100, 50})->pixelSize(), (PixelSize{80, 40}));
}
