/*
 * Checks decoding, animation, geometry, encoding and caching of pictures against files and pixels
 * built by the fixtures. Most tests encode or hand-make a small picture, pass it through the
 * library and compare premultiplied ARGB words, exactly where the path is lossless and within a
 * tolerance where it rounds or compresses. The resource root, screen scale, decode cache and its
 * budget are shared by the whole process, so the tests that use them depend on the order of their
 * own steps.
 */
#include "ImageFixtures.h"

#include "platform/base/Files.h"
#include "platform/gfx/AnimatedImage.h"
#include "platform/gfx/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <filesystem>

using namespace gfx;
using namespace gfxtest;

namespace {

// Copies width × height words starting at pixels(), row after row, so a whole picture can be
// compared in one step.
std::vector<std::uint32_t> pixelsOf(const Image& image) {
    return {image.pixels(), image.pixels() + std::size_t(image.pixelSize().width) * image.pixelSize().height};
}

// Largest gap over the four bytes, alpha included: 0xFF2060A0 against 0xFF2162A0 gives 2. Taking
// the maximum keeps one badly wrong channel from hiding behind three good ones.
int channelDiff(std::uint32_t a, std::uint32_t b) {
    int m = 0;
    for (int s = 0; s < 32; s += 8) m = std::max(m, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return m;
}

} // namespace

TEST(ImageDecode, PngJpegAndGifAreRecognisedByContent) {
    std::string dir = tempDir();
    // A translucent PNG pixel comes back premultiplied.
    auto source = Image::fromPixels({2, 1}, std::vector<std::uint32_t>{kRed, 0x80800000u});
    ASSERT_TRUE(source);
    // PNG bytes under a .jpg name, and JPEG bytes under a .png name further down: a decoder that
    // went by the extension would fail both.
    ASSERT_TRUE(writeFile(dir + "/picture.jpg", source->encodePng()));  // the name does not matter
    auto png = Image::fromFile(dir + "/picture.jpg");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelSize(), (PixelSize{2, 1}));
    EXPECT_EQ(png->scale(), 1);
    EXPECT_EQ(png->pixelAt(0, 0), kRed);
    // PNG stores straight alpha, so this pixel is divided by its alpha on the way out and
    // multiplied on the way in; either step may round by one.
    EXPECT_LE(channelDiff(png->pixelAt(1, 0), 0x80800000u), 1);

    ASSERT_TRUE(writeFile(dir + "/photo.png", solid(16, 8, 0xFF2060A0u)->encodeJpeg(1.0f)));
    auto jpeg = Image::fromFile(dir + "/photo.png");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelSize(), (PixelSize{16, 8}));
    // JPEG is lossy even at full quality, because of the colour conversion and the rounding of
    // coefficients.
    EXPECT_LE(channelDiff(jpeg->pixelAt(5, 5), 0xFF2060A0u), 3);

    Bytes gif = makeGif(2, 1, {{0, 0, 2, 1, {1, 3}}});
    auto g = Image::fromBytes(gif);
    ASSERT_TRUE(g);
    EXPECT_EQ(pixelsOf(*g), (std::vector<std::uint32_t>{kRed, kBlue}));

    EXPECT_FALSE(Image::fromFile(dir + "/missing.png"));
    // A directory can exist and still not be a picture, so it gives none just as a missing file
    // does.
    EXPECT_FALSE(Image::fromFile(dir));
    ASSERT_TRUE(writeFile(dir + "/text.png", Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(Image::fromFile(dir + "/text.png"));
    EXPECT_FALSE(Image::fromBytes(nullptr, 0));
}

TEST(ImageDecode, TruncatedFilesGiveNone) {
    Bytes png = solid(64, 64, kGreen)->encodePng();
    Bytes jpeg = solid(64, 64, kGreen)->encodeJpeg(0.8f);
    std::vector<std::uint8_t> idx(64 * 64, 2);
    Bytes gif = makeGif(64, 64, {{0, 0, 64, 64, idx}});
    for (const Bytes* whole : {&png, &jpeg, &gif}) {
        // The complete file must decode first; otherwise the failure below could come from a bad
        // fixture instead of the cut.
        ASSERT_TRUE(Image::fromBytes(*whole));
        // Two thirds keeps the header and loses the end: a 300-byte file is cut to 200. A
        // half-filled picture must not be returned.
        Bytes cut(whole->begin(), whole->begin() + std::ptrdiff_t(whole->size() * 2 / 3));
        EXPECT_FALSE(Image::fromBytes(cut)) << "cut at " << cut.size() << " of " << whole->size();
    }
}

// A small file may declare a huge canvas: it is refused before any pixel
// buffer is allocated.
TEST(ImageDecode, OversizedPicturesAreRefusedBeforeAllocating) {
    // The same patched fixtures with their true sizes still decode, so the refusals below come
    // from the declared size and not from damage done by the patching.
    ASSERT_TRUE(Image::fromBytes(pngDeclaring(2, 2)));
    ASSERT_TRUE(Image::fromBytes(jpegDeclaring(8, 8)));
    ASSERT_TRUE(Image::fromBytes(gifDeclaring(1, 1)));
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png 65535²", pngDeclaring(65535, 65535)},
        {"png 16385 wide", pngDeclaring(16385, 1)},
        {"png 64 Mpx + 1 row", pngDeclaring(16384, 4097)},
        {"jpeg 65535²", jpegDeclaring(65535, 65535)},
        {"gif 65535²", gifDeclaring(65535, 65535)},
    };
    if (AllocationProbe::measured()) {
        // The probe sees a real picture's pixel buffer.
        Bytes big = solid(1024, 1024, kRed)->encodePng();
        // The probe starts after the encoding, so the encoder's buffers are not counted. 1024 ×
        // 1024 × 4 bytes is exactly 4 MiB, which shows that the probe notices a pixel buffer and
        // that a low reading below means something.
        AllocationProbe probe;
        ASSERT_TRUE(Image::fromBytes(big));
        EXPECT_GE(probe.largest(), 4u << 20);
    }
    for (const auto& c : cases) {
        // A fresh probe per case, created after the bytes exist. 16384 × 4097 pixels would need
        // about 256 MiB, far over the 8 MiB allowed here for incidental buffers.
        AllocationProbe probe;
        EXPECT_FALSE(Image::fromBytes(c.bytes)) << c.name;
        EXPECT_FALSE(AnimatedImage::fromBytes(c.bytes)) << c.name;
        if (AllocationProbe::measured()) {
            EXPECT_LT(probe.largest(), 8u << 20) << c.name;
        }
    }
    // The total limit is inclusive: 16384 × 4096 is 67108864 pixels, and one more row is refused.
    EXPECT_TRUE(Image::sizeAllowed(16384, 4096));
    EXPECT_FALSE(Image::sizeAllowed(16384, 4097));
    // Few pixels but too long a side: the side limit holds apart from the total, and also for
    // pixels handed over directly.
    EXPECT_FALSE(Image::fromPixels({20000, 1}, std::vector<std::uint32_t>(20000, kRed)));
}

// Traces one four-pixel canvas through the disposal modes. Disposal acts after a frame has been
// shown, so its effect is first visible in the next frame.
TEST(AnimatedImage, FramesAreCompositedWithDisposalAndDelays) {
    const std::uint32_t kClear = 0;
    std::vector<GifFrame> frames = {
        {0, 0, 4, 1, {1, 1, 1, 1}, 10, 1, -1},  // red, kept
        {1, 0, 2, 1, {2, 0}, 20, 2, 0},         // green + a transparent pixel, then cleared
        {3, 0, 1, 1, {3}, 5, 3, -1},            // blue, then the previous canvas restored
        {0, 0, 1, 1, {2}, 0, 0, -1},            // green
    };
    // Loop count 0 is written to the file, unlike the default of -1, which leaves the extension
    // out.
    auto anim = AnimatedImage::fromBytes(makeGif(4, 1, frames, 0));
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->frameCount(), 4u);
    EXPECT_EQ(anim->pixelSize(), (PixelSize{4, 1}));
    EXPECT_EQ(anim->loopCount(), 0);
    std::vector<std::vector<std::uint32_t>> expected = {
        {kRed, kRed, kRed, kRed},
        {kRed, kGreen, kRed, kRed},
        {kRed, kClear, kClear, kBlue},
        {kGreen, kClear, kClear, kRed},
    };
    // Frame 1 turns x 1 green and lets the red at x 2 show through, then both are cleared. Frame 2
    // puts blue at x 3, and its disposal brings back the red there. Frame 3 paints x 0 over that
    // canvas, giving green, clear, clear, red.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pixelsOf(*anim->frames()[i]), expected[i]) << i;
    ASSERT_EQ(anim->delays().size(), 4u);
    // GIF delays are hundredths of a second: 10 reads as 0.1. The zero delay is reported as it is,
    // not raised to a minimum, so the sum is 0.35.
    EXPECT_DOUBLE_EQ(anim->delays()[0], 0.1);
    EXPECT_DOUBLE_EQ(anim->delays()[1], 0.2);
    EXPECT_DOUBLE_EQ(anim->delays()[2], 0.05);
    EXPECT_DOUBLE_EQ(anim->delays()[3], 0.0);
    EXPECT_DOUBLE_EQ(anim->duration(), 0.35);

    // The still decoder gives the first frame; no loop extension reads -1.
    EXPECT_EQ(pixelsOf(*Image::fromBytes(makeGif(4, 1, frames))), expected[0]);
    EXPECT_EQ(AnimatedImage::fromBytes(makeGif(4, 1, frames))->loopCount(), -1);
    // A still picture is one frame.
    auto still = AnimatedImage::fromBytes(solid(3, 3, kBlue)->encodePng());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->frameCount(), 1u);
}

TEST(AnimatedImage, InterlacedFramesAndFramesOutsideTheCanvas) {
    std::vector<std::uint8_t> idx(9 * 1);
    // Nine rows give each of the four passes at least one row. The file order is 0 8 4 2 6 1 3 5
    // 7, so a decoder that ignored interlacing would put row 8, black, where row 1 must be red.
    for (int y = 0; y < 9; ++y) idx[std::size_t(y)] = std::uint8_t(y % 4);
    GifFrame interlaced{0, 0, 1, 9, idx, 0, 0, -1, true};
    auto a = AnimatedImage::fromBytes(makeGif(1, 9, {interlaced}));
    ASSERT_TRUE(a);
    const std::uint32_t palette[4] = {kBlack, kRed, kGreen, kBlue};
    for (int y = 0; y < 9; ++y) EXPECT_EQ(a->frames()[0]->pixelAt(0, y), palette[y % 4]) << y;

    // A frame hanging over the canvas edge is clipped to it.
    auto b = AnimatedImage::fromBytes(makeGif(2, 1, {{1, 0, 3, 1, {1, 2, 3}}}));
    ASSERT_TRUE(b);
    // The frame starts at x 1, so x 0 is never painted and stays clear. Index 1 lands on x 1;
    // indices 2 and 3 fall outside the canvas.
    EXPECT_EQ(pixelsOf(*b->frames()[0]), (std::vector<std::uint32_t>{0, kRed}));
    // A frame that declares a huge size is refused.
    Bytes huge = gifDeclaring(2, 2);
    huge[23] = 0xFF;  // frame width 0xFF01
    huge[24] = 0xFF;
    AllocationProbe probe;
    EXPECT_FALSE(AnimatedImage::fromBytes(huge));
    if (AllocationProbe::measured()) {
        EXPECT_LT(probe.largest(), 8u << 20);
    }
}

TEST(Image, OrientationSwapsSizeAndKeepsPixels) {
    auto image = solid(30, 20, kRed, 2);
    ASSERT_TRUE(image);
    // 30 × 20 pixels at scale 2 are 15 × 10 points.
    EXPECT_EQ(image->size(), (Size{15, 10}));
    for (int o = 0; o < 8; ++o) {
        auto oriented = image->withOrientation(ImageOrientation(o));
        // These four values are the quarter turns. They swap the size in points, while the stored
        // pixels and pixelSize stay as they were, because orientation is just a label over shared
        // pixels.
        bool swapped = o == 2 || o == 3 || o == 6 || o == 7;
        EXPECT_EQ(oriented->size(), swapped ? Size(10, 15) : Size(15, 10)) << o;
        EXPECT_EQ(oriented->pixelSize(), image->pixelSize());
        EXPECT_TRUE(oriented->sharesPixelsWith(*image));
        EXPECT_EQ(int(oriented->orientation()), o);
    }
}

TEST(Image, StretchableAndResizableCaps) {
    auto image = solid(20, 10, kRed);
    auto s = image->stretchable(5, 0);
    ASSERT_TRUE(s->isStretchable());
    // Left 5 kept, the 1-point band stretched, the last 20 − 5 − 1 kept.
    EXPECT_EQ(s->capInsets(), (EdgeInsets{0, 5, 0, 14}));
    // The same rule on the other axis: top 4, a band of 1, bottom 10 − 4 − 1 = 5. A cap of 0
    // leaves its axis without insets, so left and right are 0.
    EXPECT_EQ(image->stretchable(0, 4)->capInsets(), (EdgeInsets{4, 0, 5, 0}));
    EXPECT_EQ(image->resizable(0, 6, 0, 6)->capInsets(), (EdgeInsets{0, 6, 0, 6}));
    // The calls above return new pictures; the source must not change.
    EXPECT_FALSE(image->isStretchable());
    // Caps are points: a 2× picture keeps the same pixels.
    auto retina = solid(40, 20, kRed, 2)->stretchable(10, 0);
    // 40 pixels at scale 2 are 20 points wide, so the right cap is 20 − 10 − 1 = 9.
    EXPECT_EQ(retina->capInsets(), (EdgeInsets{0, 10, 0, 9}));
}

TEST(Image, CroppedIsClippedToTheImage) {
    std::vector<std::uint32_t> px(100);
    // Each pixel carries its own index, y × 10 + x, in the low byte, so a crop's corner tells
    // where it was taken from.
    for (int i = 0; i < 100; ++i) px[std::size_t(i)] = 0xFF000000u | std::uint32_t(i);
    auto image = Image::fromPixels({10, 10}, px);
    auto corner = image->cropped(Rect(8, 8, 5, 5));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->pixelSize(), (PixelSize{2, 2}));
    // The 5 × 5 request at 8,8 has just 2 × 2 pixels inside the picture, from index 88 to 99.
    EXPECT_EQ(corner->pixelAt(0, 0), 0xFF000000u | 88u);
    EXPECT_EQ(corner->pixelAt(1, 1), 0xFF000000u | 99u);
    // Fractional edges grow outwards: 0.5 to 1.5 touches pixels 0 and 1 on each axis.
    EXPECT_EQ(image->cropped(Rect(0.5f, 0.5f, 1, 1))->pixelSize(), (PixelSize{2, 2}));
    // A negative size extends back from the origin: x runs from 1 to 3 and y from 2 to 4, so the
    // first pixel is 2 × 10 + 1 = 21.
    EXPECT_EQ(image->cropped(Rect(3, 4, -2, -2))->pixelAt(0, 0), 0xFF000000u | 21u);
    // Nothing left to show gives none: a rectangle outside the picture, one without width, or one
    // with a coordinate that is not a number.
    EXPECT_FALSE(image->cropped(Rect(20, 20, 5, 5)));
    EXPECT_FALSE(image->cropped(Rect(2, 2, 0, 5)));
    EXPECT_FALSE(image->cropped(Rect(NAN, 0, 5, 5)));
}

TEST(Image, IsOpaqueTellsWhetherEveryPixelHasAFullAlphaOnceForItsPixels) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> pixels;   // 3 x 2
        bool opaque;
    };
    const Case cases[] = {
        {"all opaque", {0xff000000u, 0xffffffffu, 0xff102030u, 0xff405060u, 0xff708090u, 0xffa0b0c0u}, true},
        {"last pixel a hair short", {0xff000000u, 0xffffffffu, 0xff102030u, 0xff405060u, 0xff708090u, 0xfe0b0c0du},
         false},
        {"first pixel clear", {0x00000000u, 0xffffffffu, 0xff102030u, 0xff405060u, 0xff708090u, 0xffa0b0c0u}, false},
        {"translucent in the second row", {0xff000000u, 0xffffffffu, 0xff102030u, 0x80404040u, 0xff708090u,
                                           0xffa0b0c0u},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = Image::fromPixels({3, 2}, c.pixels);
        ASSERT_TRUE(image);
        // The answer is worked out on the first isOpaque call and then kept, so nothing is known
        // before it. Asking twice checks that the kept answer agrees with the first.
        EXPECT_FALSE(image->opacityKnown());
        EXPECT_EQ(image->isOpaque(), c.opaque);
        EXPECT_TRUE(image->opacityKnown());
        EXPECT_EQ(image->isOpaque(), c.opaque);
        // A picture over the same pixels knows it too.
        ImagePtr turned = image->withOrientation(ImageOrientation::Left);
        EXPECT_TRUE(turned->opacityKnown());
        EXPECT_EQ(turned->isOpaque(), c.opaque);
    }
    // A picture without alpha is opaque.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 3);
    ImagePtr fromRgb = Image::fromSurface(rgb);
    // Our reference goes before the picture is used, so the picture must keep what it needs by
    // itself.
    cairo_surface_destroy(rgb);
    ASSERT_TRUE(fromRgb);
    // RGB24 leaves the top byte unused and a new surface is zeroed, so reading that byte as alpha
    // would wrongly call the picture clear.
    EXPECT_TRUE(fromRgb->isOpaque());
}

TEST(Image, ScaledToIsBilinear) {
    auto image = row({kBlack, kWhite});
    auto wide = image->scaledTo({4, 1});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixelSize(), (PixelSize{4, 1}));
    EXPECT_EQ(wide->pixelAt(0, 0), kBlack);
    EXPECT_EQ(wide->pixelAt(3, 0), kWhite);
    // In between: a blend, not a copy of a neighbour.
    std::uint32_t g = wide->pixelAt(1, 0) & 0xFF;
    EXPECT_GT(g, 0x20u);
    EXPECT_LT(g, 0xA0u);
    EXPECT_FALSE(image->scaledTo({0, 3}));
}

TEST(Image, EncodePngIsUnpremultipliedAndJpegUsesQualityAndFullChroma) {
    auto image = Image::fromPixels({1, 1}, std::vector<std::uint32_t>{0x80400000u});  // half-transparent red-ish
    Bytes png = image->encodePng();
    png_image read;
    // libpng's simplified interface needs a zeroed struct with the version set before the first
    // call.
    std::memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
    read.format = PNG_FORMAT_RGBA;
    std::uint8_t rgba[4];
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgba, 0, nullptr));
    // The stored 0x40 is 64, and 64 × 255 / 128 = 127.5, so either rounding passes. A value still
    // premultiplied would read 64.
    EXPECT_NEAR(rgba[0], 127, 1);  // 0x40 / (0x80 / 255)
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[3], 0x80);

    std::vector<std::uint32_t> noise(64 * 64);
    // The multiplication scatters the colour bits, and the OR keeps every pixel opaque. Such
    // detail compresses badly, which makes the two qualities differ clearly in size.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    auto busy = Image::fromPixels({64, 64}, noise);
    Bytes best = busy->encodeJpeg(1.0f), low = busy->encodeJpeg(0.1f);
    ASSERT_FALSE(best.empty());
    EXPECT_GT(best.size(), low.size());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, best.data(), static_cast<unsigned long>(best.size()));
    // The sampling factors and quantisation tables read below are filled in by the header; no
    // pixels need decoding.
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    ASSERT_EQ(cinfo.num_components, 3);
    for (int c = 0; c < 3; ++c) {
        // Factors of 1 for all three components mean that chroma is stored at full resolution, not
        // halved.
        EXPECT_EQ(cinfo.comp_info[c].h_samp_factor, 1);
        EXPECT_EQ(cinfo.comp_info[c].v_samp_factor, 1);
    }
    // Quality 100: the luminance table is all ones.
    ASSERT_TRUE(cinfo.quant_tbl_ptrs[0]);
    EXPECT_EQ(cinfo.quant_tbl_ptrs[0]->quantval[0], 1);
    // The tables belong to cinfo, so it is destroyed after the last look at them.
    jpeg_destroy_decompress(&cinfo);
}

TEST(Image, NamedPrefersTwoTimesOnAScaleTwoScreenAndIsCached) {
    std::string root = tempDir();
    base::Files::setResourcesRoot(root);
    ASSERT_TRUE(writeFile(root + "/button.png", solid(2, 2, kRed)->encodePng()));
    ASSERT_TRUE(writeFile(root + "/button@2x.png", solid(4, 4, kBlue)->encodePng()));
    ASSERT_TRUE(writeFile(root + "/bare", solid(3, 3, kGreen)->encodePng()));

    auto one = Image::named("button");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->scale(), 1);
    EXPECT_EQ(one->pixelAt(0, 0), kRed);
    // Comparing the pointers shows that the second lookup returns the cached picture, not an equal
    // copy.
    EXPECT_EQ(Image::named("button.png"), Image::named("button.png"));
    ASSERT_TRUE(Image::named("bare"));  // the exact name, without an extension
    EXPECT_FALSE(Image::named("absent"));
    // A name may not climb out of the resource root, nor be an absolute path.
    EXPECT_FALSE(Image::named("../button.png"));
    EXPECT_FALSE(Image::named("/etc/passwd"));

    // "button" is already cached at scale 1 here, so the next lookup also shows that the earlier
    // picture is not handed out for the new scale.
    setScreenScale(2);
    auto two = Image::named("button");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->scale(), 2);
    // 4 × 4 pixels at scale 2 have the same 2 × 2 points as the plain file, so layout does not
    // depend on which one is picked.
    EXPECT_EQ(two->size(), (Size{2, 2}));
    EXPECT_EQ(two->pixelAt(0, 0), kBlue);
    // Cached for the life of the process: the file may go.
    std::filesystem::remove(root + "/button@2x.png");
    EXPECT_EQ(Image::named("button"), two);
}

TEST(Image, DecodeCacheKeepsToItsBudget) {
    std::string dir = tempDir();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeFile(dir + "/p" + std::to_string(i) + ".png", solid(32, 32, kRed)->encodePng()));
    const std::size_t one = 32 * 32 * 4;
    // Each picture takes 4096 bytes, so two fit and a third must push one out.
    Image::setDecodeCacheBudget(2 * one);
    auto a = Image::fromFile(dir + "/p0.png");
    EXPECT_EQ(Image::fromFile(dir + "/p0.png"), a);  // served from the cache
    Image::fromFile(dir + "/p1.png");
    Image::fromFile(dir + "/p2.png");  // pushes p0 out
    EXPECT_EQ(Image::decodeCacheBytes(), 2 * one);
    // The variable a still holds the old picture, so a different pointer proves that the file was
    // decoded again.
    EXPECT_NE(Image::fromFile(dir + "/p0.png"), a);
    // A changed file is decoded again.
    auto b = Image::fromFile(dir + "/p1.png");
    ASSERT_TRUE(writeFile(dir + "/p1.png", solid(8, 8, kBlue)->encodePng()));
    auto c = Image::fromFile(dir + "/p1.png");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixelAt(0, 0), kBlue);
    Image::clearCaches();
    EXPECT_EQ(Image::decodeCacheBytes(), 0u);
}
