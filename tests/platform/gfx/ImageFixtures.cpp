/*
 * Makes small picture files in memory for the image tests and gives them a place on disk. GIFs are
 * written by giflib into a growing byte vector. The PNG and JPEG fixtures start as valid encoder
 * output and have just their declared size overwritten, so header and pixel data can disagree on
 * purpose. Each format stores that size at its own offset and in its own byte order.
 */
#include "ImageFixtures.h"

#include "platform/base/Files.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace gfxtest {

gfx::ImagePtr solid(int w, int h, std::uint32_t argb, float scale) {
    return gfx::Image::fromPixels({w, h}, std::vector<std::uint32_t>(std::size_t(w) * h, argb), scale);
}

gfx::ImagePtr row(const std::vector<std::uint32_t>& pixels) {
    return gfx::Image::fromPixels({int(pixels.size()), 1}, pixels);
}

namespace {

// giflib's output callback: UserData is the pointer handed to EGifOpen, and any result other than
// length counts as a failed write.
int writeToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

Bytes makeGif(int width, int height, const std::vector<GifFrame>& frames, int loopCount) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToVector, &error);
    if (!gif) return {};
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // GIF89a is needed for the extension blocks below, and is chosen before the screen descriptor
    // is written.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    if (loopCount >= 0) {
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        // The count goes low byte first: 300 becomes 0x2C, 0x01.
        unsigned char loop[3] = {1, std::uint8_t(loopCount & 0xFF), std::uint8_t(loopCount >> 8)};
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // The control block applies to the image after it, so it precedes the descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
        std::vector<GifPixelType> line(std::size_t(f.width));
        // Interlaced images are written in the four-pass row order.
        std::vector<int> order;
        if (f.interlace) {
            // With 9 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // The indices stay in top-to-bottom order and must hold width × height entries; y
            // picks the row to send.
            std::memcpy(line.data(), &f.indices[std::size_t(y) * f.width], std::size_t(f.width));
            EGifPutLine(gif, line.data(), f.width);
        }
    }
    // Closing writes the trailer, so out is complete after this call. The screen descriptor took
    // its own copy of the map, which leaves ours to be freed.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
    Bytes png = solid(2, 2, kRed)->encodePng();
    // Signature (8), length (4), "IHDR" (4), then width and height.
    Bytes ihdr(png.begin() + 12, png.begin() + 12 + 17);
    for (int i = 0; i < 4; ++i) {
        ihdr[4 + i] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[8 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    std::copy(ihdr.begin(), ihdr.end(), png.begin() + 12);
    // The checksum covers the type and the 13 data bytes, not the length, so it lands at 12 + 17 =
    // 29.
    std::uint32_t crc = std::uint32_t(crc32(0, ihdr.data(), uInt(ihdr.size())));
    for (int i = 0; i < 4; ++i) png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return png;
}

Bytes jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = solid(8, 8, kRed)->encodeJpeg(0.9f);
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        // Start-of-frame marker, baseline or progressive: two length bytes and one precision byte
        // follow, then height before width, high byte first.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    }
    return jpeg;
}

// GIF stores sizes low byte first.
Bytes gifDeclaring(std::uint16_t width, std::uint16_t height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
               std::uint8_t(height >> 8), 0x80, 0, 0,
               // global palette of two colours
               0, 0, 0, 255, 255, 255,
               // image descriptor 1×1 at 0,0
               0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
               // LZW minimum code size 2, one data block, end
               2, 2, 0x44, 0x01, 0, 0x3B};
    return b;
}

std::string tempDir() {
    static int counter = 0;
    std::string dir = base::Files::support() + "/gfx-" + std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

} // namespace gfxtest
