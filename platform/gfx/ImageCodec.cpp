/*
 * Turns PNG, JPEG and GIF bytes into premultiplied pixels, shrinks them on request and writes
 * pixels back as PNG or JPEG. The leading bytes pick the decoder; the PNG and JPEG decoders
 * without a bound call the bounded ones with an empty bound. Shrinking goes through one row
 * averager, fed top to bottom: by the PNG and JPEG decoders as they convert rows, and by reduce()
 * for a finished GIF frame. No changeable state is shared between calls; JPEG work sits in a heap
 * block because libjpeg reports errors by a long jump. Data that cannot be read or written gives
 * an empty optional or vector.
 */
#include "platform/gfx/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace gfx {

// ---- pixels ----

std::uint32_t ImageCodec::premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // Full and zero alpha are shortcuts with the same result as the formula below: 255 leaves each
    // channel unchanged and 0 gives an all-zero word.
    if (a == 255) return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    if (a == 0) return 0;
    // Adding 127 before the division rounds to the nearest value: a channel of 200 at alpha 128
    // gives (25600 + 127) / 255 = 100. A channel of 255 gives exactly the alpha, so no colour ends
    // up above it, as premultiplied words require.
    auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (std::uint32_t(a) << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

// Undoes premultiply() as far as eight bits allow, since its rounding cannot be recovered. The 100
// that came from 200 at alpha 128 returns as (25500 + 64) / 128 = 199.
void ImageCodec::unpremultiply(std::uint32_t argb, std::uint8_t out[4]) {
    std::uint32_t a = argb >> 24;
    std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Zero alpha leaves no colour to recover, and the division below would be by zero.
    if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    if (a < 255) {
        // The clamp is for words whose colour exceeds their alpha: 130 at alpha 128 works out as
        // 259, which would wrap when narrowed to a byte.
        auto u = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        r = u(r);
        g = u(g);
        b = u(b);
    }
    out[0] = std::uint8_t(r);
    out[1] = std::uint8_t(g);
    out[2] = std::uint8_t(b);
    out[3] = std::uint8_t(a);
}

// Tests the length before each comparison, so a short buffer falls through to Unknown instead of
// being read past its end. A match covers the signature alone; the decoders still have to reject
// damaged contents.
ImageCodec::Kind ImageCodec::sniff(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!d) return Kind::Unknown;
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return Kind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Kind::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Kind::Gif;
    return Kind::Unknown;
}

std::optional<ImageCodec::Pixels> ImageCodec::decode(const std::uint8_t* data, std::size_t size) {
    switch (sniff(data, size)) {
    case Kind::Png: return decodePng(data, size);
    case Kind::Jpeg: return decodeJpeg(data, size);
    case Kind::Gif: {
        // Reading stops after the first image, so damage later in an animation does not make this
        // fail.
        auto frames = decodeGif(data, size, true);
        if (!frames || frames->frames.empty()) return std::nullopt;
        return Pixels{frames->canvas, std::move(frames->frames.front())};
    }
    case Kind::Unknown: break;
    }
    return std::nullopt;
}

std::optional<ImageCodec::Pixels> ImageCodec::decode(const std::uint8_t* data, std::size_t size, PixelSize bound) {
    switch (sniff(data, size)) {
    case Kind::Png: return decodePng(data, size, bound);
    case Kind::Jpeg: return decodeJpeg(data, size, bound);
    case Kind::Gif: {
        // Averaging starts from a composited canvas, so the first frame is decoded whole before it
        // is reduced.
        auto pixels = decode(data, size);
        if (!pixels) return std::nullopt;
        const PixelSize target = fittedSize(pixels->size, bound);
        if (target == pixels->size) return pixels;
        Pixels out{target, reduce(pixels->size, pixels->data.data(), target)};
        return out;  // the whole canvas goes with `pixels` here
    }
    case Kind::Unknown: break;
    }
    return std::nullopt;
}

// Limits each side on its own, so proportions are kept only if the bound has them: 4000x3000
// within 1000x750 gives 1000x750, but within 1000x1000 it gives 1000x1000. It never enlarges,
// which RowReducer depends on.
PixelSize ImageCodec::fittedSize(PixelSize source, PixelSize bound) {
    if (bound.isEmpty() || source.isEmpty()) return source;
    return {std::min(source.width, bound.width), std::min(source.height, bound.height)};
}

// ---- reduction ----

namespace {

// Averages rows of premultiplied pixels, given top to bottom, down to a
// smaller or equal size. Source column x belongs to output column
// x * out.width / in.width (rows likewise), so every source pixel counts
// once; an output pixel is the rounded mean of its own. Only one output row
// of sums is held besides the result.
class RowReducer {
public:
    // Works out the column mapping once for all rows. With 5 columns going to 2, x * 2 / 5 gives
    // 0, 0, 0, 1, 1, so the counts are 3 and 2. Since the output is no wider than the input, each
    // output column gets at least one source column.
    RowReducer(PixelSize in, PixelSize out) : in_(in), out_(out) {
        column_.resize(std::size_t(in.width));
        columnCount_.assign(std::size_t(out.width), 0);
        for (int x = 0; x < in.width; ++x) {
            // The product is taken in 64 bits because two large widths multiplied could overflow
            // an int.
            const int ox = int(std::int64_t(x) * out.width / in.width);
            column_[std::size_t(x)] = ox;
            ++columnCount_[std::size_t(ox)];
        }
        sums_.assign(std::size_t(out.width) * 4, 0);
        pixels_.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    }

    void addRow(const std::uint32_t* row) {
        // Rows beyond the declared height are ignored; their band would lie outside pixels_.
        if (y_ >= in_.height) return;
        const int oy = int(std::int64_t(y_) * out_.height / in_.height);
        // Output row numbers never go down as y_ grows, so a changed number means the previous
        // band is complete and can be written before its sums are reused.
        if (oy != band_) {
            flush();
            band_ = oy;
        }
        for (int x = 0; x < in_.width; ++x) {
            const std::uint32_t p = row[x];
            std::uint64_t* s = &sums_[std::size_t(column_[std::size_t(x)]) * 4];
            s[0] += p >> 24;
            s[1] += (p >> 16) & 0xFF;
            s[2] += (p >> 8) & 0xFF;
            s[3] += p & 0xFF;
        }
        ++rowsInBand_;
        ++y_;
    }

    // After the last row.
    std::vector<std::uint32_t> finish() {
        // No later row arrives to trigger the write of the last band, so it is done here. The
        // result is moved out, which leaves the reducer unfit for more rows.
        flush();
        return std::move(pixels_);
    }

private:
    void flush() {
        // Makes the call before the very first row do nothing, while band_ is still -1.
        if (rowsInBand_ == 0 || band_ < 0) return;
        std::uint32_t* out = &pixels_[std::size_t(band_) * std::size_t(out_.width)];
        for (int ox = 0; ox < out_.width; ++ox) {
            // Number of source pixels behind this output pixel: 3 columns over 2 rows make 6.
            const std::uint64_t n = std::uint64_t(columnCount_[std::size_t(ox)]) * rowsInBand_;
            std::uint64_t* s = &sums_[std::size_t(ox) * 4];
            // Half the count is added to round to nearest: a sum of 1000 over 6 pixels gives 1003
            // / 6 = 167. Colour sums never exceed the alpha sum for valid premultiplied input, so
            // the means stay valid too.
            auto mean = [n](std::uint64_t v) { return n ? std::uint32_t((v + n / 2) / n) : 0u; };
            out[ox] = mean(s[0]) << 24 | mean(s[1]) << 16 | mean(s[2]) << 8 | mean(s[3]);
            // Cleared while passing, so the next band starts from zero without a second loop.
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        rowsInBand_ = 0;
    }

    PixelSize in_, out_;
    // Output column for each source column.
    std::vector<int> column_;
    // How many source columns fall into each output column.
    std::vector<int> columnCount_;
    // Four running sums per output column, in the order alpha, red, green, blue.
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> pixels_;
    // Index of the next source row; addRow() takes no row number, so the calls must come in order.
    int y_ = 0;
    // Output row now being summed, or -1 before the first row.
    int band_ = -1;
    std::uint64_t rowsInBand_ = 0;
};

} // namespace

// Gives an empty vector for null pixels, an empty size or a target larger than the source on
// either side. Callers that take the target from fittedSize() cannot hit the last case.
std::vector<std::uint32_t> ImageCodec::reduce(PixelSize from, const std::uint32_t* pixels, PixelSize to) {
    if (!pixels || from.isEmpty() || to.isEmpty() || to.width > from.width || to.height > from.height) return {};
    RowReducer reducer(from, to);
    for (int y = 0; y < from.height; ++y) reducer.addRow(pixels + std::size_t(y) * std::size_t(from.width));
    return reducer.finish();
}

// ---- PNG ----

std::optional<ImageCodec::Pixels> ImageCodec::decodePng(const std::uint8_t* data, std::size_t size) {
    return decodePng(data, size, PixelSize{});
}

std::optional<ImageCodec::Pixels> ImageCodec::decodePng(const std::uint8_t* data, std::size_t size,
                                                        PixelSize bound) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
    // Tested on the header's numbers before the pixel buffer is allocated, so a tiny file cannot
    // demand a huge one. libpng's read state has to be released on this path by hand.
    if (!Image::sizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Asks libpng for four straight-alpha bytes per pixel whatever the file stores, so palettes,
    // grey and 16-bit channels need no handling here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Releases libpng's internal state; the width and height fields of the struct stay readable
    // below.
    png_image_free(&image);
    const PixelSize source{int(image.width), int(image.height)};
    const PixelSize target = fittedSize(source, bound);
    Pixels out;
    out.size = target;
    if (target == source) {
        out.data.resize(std::size_t(image.width) * image.height);
        for (std::size_t i = 0; i < out.data.size(); ++i) {
            const std::uint8_t* p = &rgba[i * 4];
            out.data[i] = premultiply(p[0], p[1], p[2], p[3]);
        }
        return out;
    }
    // Averaged down row by row straight from the decoded bytes; they are
    // freed on return.
    RowReducer reducer(source, target);
    // One buffer serves all rows, because addRow() adds the values into its sums and keeps no
    // pointer to them.
    std::vector<std::uint32_t> row(std::size_t(source.width));
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* p = &rgba[std::size_t(y) * std::size_t(source.width) * 4];
        for (int x = 0; x < source.width; ++x, p += 4) row[std::size_t(x)] = premultiply(p[0], p[1], p[2], p[3]);
        reducer.addRow(row.data());
    }
    out.data = reducer.finish();
    return out;
}

// Expands the rows to straight RGBA bytes first, as the PNG format does not store premultiplied
// colour. An empty size, null pixels or a libpng failure gives an empty vector.
std::vector<std::uint8_t> ImageCodec::encodePng(PixelSize size, const std::uint32_t* pixels, int stride) {
    if (size.isEmpty() || !pixels) return {};
    std::vector<std::uint8_t> rgba(std::size_t(size.width) * size.height * 4);
    for (int y = 0; y < size.height; ++y) {
        // The stride counts bytes, so the step is made on a byte pointer; rows may carry padding
        // that the tight RGBA copy drops.
        auto row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                         std::size_t(y) * stride);
        for (int x = 0; x < size.width; ++x)
            unpremultiply(row[x], &rgba[(std::size_t(y) * size.width + x) * 4]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size.width);
    image.height = png_uint_32(size.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // With no output buffer libpng only reports the length needed; the second call, with the same
    // settings, writes the file.
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(length);
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(length);
    return out;
}

// ---- JPEG ----

namespace {

// The libjpeg part must stay the first member: jpegErrorExit() gets a pointer to it and casts that
// back to the whole struct to find the jump target.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. The jump lands in the setjmp branch of the
// function that made the libjpeg call, which frees the codec object.
[[noreturn]] void jpegErrorExit(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// A file cut short makes libjpeg pad with grey and warn; treat that as an
// error. Other warnings (extra bytes between markers...) are tolerated.
void jpegEmitMessage(j_common_ptr c, int level) {
    // Negative levels are warnings; the others are trace messages and are dropped.
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(c);
}

// Replaces the default handler, which prints to stderr.
void jpegOutputMessage(j_common_ptr) {}

// The standard setup fills every handler, so the three replacements must follow it. The slot is
// the codec struct's err pointer and has to be set before jpeg_create_*, which can already report
// an error.
void installJpegErrors(JpegError& err, jpeg_error_mgr*& slot) {
    slot = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegOutputMessage;
}

// State lives on the heap so that nothing with a destructor is skipped or
// left indeterminate by a longjmp.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    ImageCodec::Pixels pixels;
    std::vector<std::uint8_t> row;
    std::vector<std::uint32_t> argb;        // one converted row, when reducing
    std::optional<RowReducer> reducer;
};

struct JpegEncodeState {
    jpeg_compress_struct cinfo;
    JpegError err;
    // Starts null so that jpeg_mem_dest() allocates the output itself.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    std::vector<std::uint8_t> row;
};

} // namespace

std::optional<ImageCodec::Pixels> ImageCodec::decodeJpeg(const std::uint8_t* data, std::size_t size) {
    return decodeJpeg(data, size, PixelSize{});
}

std::optional<ImageCodec::Pixels> ImageCodec::decodeJpeg(const std::uint8_t* data, std::size_t size,
                                                         PixelSize bound) {
    if (!data || size == 0) return std::nullopt;
    auto state = std::make_unique<JpegDecodeState>();
    JpegDecodeState* s = state.get();
    // A zeroed struct lets the error branch call jpeg_destroy_decompress() even if creation
    // failed, since destroying an object without a memory manager does nothing.
    std::memset(&s->cinfo, 0, sizeof s->cinfo);
    installJpegErrors(s->err, s->cinfo.err);
    // Must be armed before the first libjpeg call that can fail. After a jump only state and s are
    // used, and neither changes after this point, so their values are still defined.
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&s->cinfo);
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    // Has to be requested before the header is read, or the marker is skipped and marker_list
    // stays empty.
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 14, 0xFFFF);  // Adobe marker: inverted CMYK
    if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK ||
        !Image::sizeAllowed(s->cinfo.image_width, s->cinfo.image_height)) {
        jpeg_destroy_decompress(&s->cinfo);
        return std::nullopt;
    }
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so four-channel files are
    // requested as CMYK and mixed down in the loop below.
    bool cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
    bool adobe = false;
    for (auto m = s->cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0)
            adobe = true;
    s->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const PixelSize source{int(s->cinfo.image_width), int(s->cinfo.image_height)};
    const PixelSize target = fittedSize(source, bound);
    if (target != source) {
        // The smallest of libjpeg's eighths that still covers the target;
        // the rest is averaged row by row.
        for (unsigned eighths = 1; eighths <= 8; ++eighths) {
            s->cinfo.scale_num = eighths;
            s->cinfo.scale_denom = 8;
            jpeg_calc_output_dimensions(&s->cinfo);
            // For 4000x3000 and a target of 900x675, one eighth gives 500x375, too small, and two
            // give 1000x750, which is kept. Eight eighths are the full size, so the loop ends with
            // a size that covers the target.
            if (int(s->cinfo.output_width) >= target.width && int(s->cinfo.output_height) >= target.height) break;
        }
    }
    jpeg_start_decompress(&s->cinfo);
    const int w = int(s->cinfo.output_width), h = int(s->cinfo.output_height);
    const int comps = s->cinfo.output_components;
    const PixelSize decoded{w, h};
    // The decoded size covers the target on both sides, so this gives the target itself; when
    // nothing is to be reduced, both are the source size.
    const PixelSize outSize = fittedSize(decoded, target);
    if (outSize != decoded) {
        s->reducer.emplace(decoded, outSize);
        s->argb.resize(std::size_t(w));
    } else {
        s->pixels.data.resize(std::size_t(w) * h);
    }
    s->pixels.size = outSize;
    s->row.resize(std::size_t(w) * comps);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        int y = int(s->cinfo.output_scanline);
        JSAMPROW rows[1] = {s->row.data()};
        // A missing row takes the same way out as libjpeg's own errors, so there is one place for
        // the cleanup.
        if (jpeg_read_scanlines(&s->cinfo, rows, 1) != 1) jpegErrorExit(reinterpret_cast<j_common_ptr>(&s->cinfo));
        // Converted pixels go to a scratch row when they are still to be averaged, otherwise
        // straight to their place in the result.
        std::uint32_t* out = s->reducer ? s->argb.data() : &s->pixels.data[std::size_t(y) * w];
        const std::uint8_t* p = s->row.data();
        for (int x = 0; x < w; ++x, p += comps) {
            if (comps == 4) {
                std::uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
                // The formula below expects 255 to mean no ink, the way Adobe files store it;
                // files without the marker are turned round first. With c = 255 and k = 128, red
                // becomes (32640 + 127) / 255 = 128.
                if (!adobe) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                out[x] = 0xFF000000u | ((c * k + 127) / 255) << 16 | ((m * k + 127) / 255) << 8 |
                         ((yy * k + 127) / 255);
            } else if (comps == 3) {
                out[x] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            } else {
                out[x] = 0xFF000000u | std::uint32_t(p[0]) * 0x010101u;
            }
        }
        if (s->reducer) s->reducer->addRow(out);
    }
    jpeg_finish_decompress(&s->cinfo);
    jpeg_destroy_decompress(&s->cinfo);
    if (s->reducer) s->pixels.data = s->reducer->finish();
    return std::move(s->pixels);
}

// Writes opaque RGB and drops the alpha byte. The stride is in bytes, and an empty size, null
// pixels or a libjpeg error gives an empty vector.
std::vector<std::uint8_t> ImageCodec::encodeJpeg(PixelSize size, const std::uint32_t* pixels, int stride,
                                                 int quality) {
    if (size.isEmpty() || !pixels) return {};
    auto state = std::make_unique<JpegEncodeState>();
    JpegEncodeState* s = state.get();
    std::memset(&s->cinfo, 0, sizeof s->cinfo);
    installJpegErrors(s->err, s->cinfo.err);
    if (setjmp(s->err.jump)) {
        jpeg_destroy_compress(&s->cinfo);
        std::free(s->buffer);
        return {};
    }
    jpeg_create_compress(&s->cinfo);
    jpeg_mem_dest(&s->cinfo, &s->buffer, &s->length);
    s->cinfo.image_width = JDIMENSION(size.width);
    s->cinfo.image_height = JDIMENSION(size.height);
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    // Derives its defaults from the input colour space, so that must be set already; quality and
    // sampling come after it because it would overwrite them.
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, std::clamp(quality, 0, 100), TRUE);
    // Factors of 1 for each component keep colour at full resolution, where the defaults would
    // store it at half the width and height.
    for (int i = 0; i < s->cinfo.num_components; ++i) {
        s->cinfo.comp_info[i].h_samp_factor = 1;
        s->cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&s->cinfo, TRUE);
    s->row.resize(std::size_t(size.width) * 3);
    // jpeg_write_scanlines() advances next_scanline, which is both the loop counter and the source
    // row.
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        // Premultiplied colour: a translucent picture comes out over black.
        auto src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                         std::size_t(s->cinfo.next_scanline) * stride);
        for (int x = 0; x < size.width; ++x) {
            s->row[x * 3 + 0] = std::uint8_t(src[x] >> 16);
            s->row[x * 3 + 1] = std::uint8_t(src[x] >> 8);
            s->row[x * 3 + 2] = std::uint8_t(src[x]);
        }
        JSAMPROW rows[1] = {s->row.data()};
        jpeg_write_scanlines(&s->cinfo, rows, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    // The final buffer address and length are set by jpeg_finish_compress(), so the copy has to
    // come after it. The buffer came from malloc, hence the free() below.
    std::vector<std::uint8_t> out(s->buffer, s->buffer + s->length);
    jpeg_destroy_compress(&s->cinfo);
    std::free(s->buffer);
    return out;
}

// ---- GIF ----

namespace {

// Read position over the caller's bytes, which are not copied and must outlive the GIF handle.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// Hands giflib the next bytes. At the end of the data it returns fewer than asked, down to 0,
// which giflib treats as a read error; offset never passes size.
int gifRead(GifFileType* gif, GifByteType* out, int length) {
    auto src = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    std::size_t n = std::min<std::size_t>(std::size_t(length), src->size - src->offset);
    std::memcpy(out, src->data + src->offset, n);
    src->offset += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Consumes the compressed data of an image without decoding it.
bool skipGifImage(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
    // The list of blocks ends with a null one. All of it must be consumed, or the next record type
    // would be read from the middle of compressed data.
    while (block) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

} // namespace

std::optional<ImageCodec::Frames> ImageCodec::decodeGif(const std::uint8_t* data, std::size_t size,
                                                        bool firstOnly) {
    if (sniff(data, size) != Kind::Gif) return std::nullopt;
    GifSource source{data, size, 0};
    int error = 0;
    // Declared after source, so the handle is closed while the position it points to still exists.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &error));
    if (!gif) return std::nullopt;
    const int cw = gif->SWidth, ch = gif->SHeight;
    if (cw <= 0 || ch <= 0 || !Image::sizeAllowed(cw, ch)) return std::nullopt;
    const std::size_t canvasPixels = std::size_t(cw) * ch;

    Frames out;
    out.canvas = {cw, ch};
    std::vector<std::uint32_t> canvas(canvasPixels, 0);
    std::vector<std::uint32_t> previous;
    std::vector<GifPixelType> line;
    // Settings for an image without a control block of its own: no delay and a transparent index
    // that no pixel value can equal.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::size_t decodedPixels = 0;

    for (;;) {
        GifRecordType type;
        // Data that ends before the terminator fails as a whole, even if frames were decoded; with
        // firstOnly the function has returned by then.
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return std::nullopt;
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK) return std::nullopt;
            bool netscape = false;
            // The first byte of a block is its length, so it is tested before the bytes behind it
            // are used.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            } else if (code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] >= 11 &&
                       (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 ||
                        std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0)) {
                netscape = true;
            }
            // Runs through the remaining blocks even for extensions of no interest, because the
            // next record starts after the last one.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) return std::nullopt;
                if (netscape && ext && ext[0] >= 3 && ext[1] == 1) {
                    // The count is stored low byte first: bytes 5 and 0 mean 5, bytes 0 and 1 mean
                    // 256.
                    out.loopCount = ext[2] | (ext[3] << 8);
                    netscape = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) != GIF_OK) return std::nullopt;
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || !Image::sizeAllowed(desc.Width, desc.Height)) {
            if (!Image::sizeAllowed(desc.Width, desc.Height) || !skipGifImage(gif.get()))
                return std::nullopt;
            continue;
        }
        // Charges a full canvas per frame, however small its rectangle, because a full canvas is
        // what gets stored. The test runs before the frame is decoded.
        decodedPixels += canvasPixels;
        if (decodedPixels > std::size_t(Image::kMaxPixels)) return std::nullopt;

        // An image's own colour table takes precedence over the shared one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors) return std::nullopt;
        // Must be copied before drawing, as this is the state to return to after the frame.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;

        line.resize(std::size_t(desc.Width));
        // Interlaced rows arrive in four passes.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        std::vector<int> order;
        order.reserve(std::size_t(desc.Height));
        // Lists the target row for each row in file order. For a height of 10 the passes give 0,
        // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (desc.Interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < desc.Height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // Read before the canvas test below, because rows come from one continuous stream and
            // a row off the canvas must still be consumed.
            if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) return std::nullopt;
            int cy = desc.Top + y;
            if (cy < 0 || cy >= ch) continue;
            std::uint32_t* row = &canvas[std::size_t(cy) * cw];
            for (int x = 0; x < desc.Width; ++x) {
                int cx = desc.Left + x;
                if (cx < 0 || cx >= cw) continue;
                int index = line[std::size_t(x)];
                // The transparent index keeps what earlier frames left there, whereas an index
                // beyond the table erases the pixel.
                if (index == gcb.TransparentColor) continue;
                if (index >= map->ColorCount) {
                    row[cx] = 0;
                    continue;
                }
                const GifColorType& c = map->Colors[index];
                row[cx] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
            }
        }
        out.frames.push_back(canvas);
        // GIF delays are in hundredths of a second: 10 becomes 0.1.
        out.delays.push_back(gcb.DelayTime / 100.0);
        if (firstOnly) return out;

        // Prepare the canvas for the next frame.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            // Clears the frame's rectangle, cut to the canvas, to transparent rather than to the
            // file's background colour.
            for (int y = std::max(0, desc.Top); y < std::min(ch, desc.Top + desc.Height); ++y)
                for (int x = std::max(0, desc.Left); x < std::min(cw, desc.Left + desc.Width); ++x)
                    canvas[std::size_t(y) * cw + x] = 0;
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && previous.size() == canvas.size()) {
            canvas = previous;
        }
        // A control block applies to the one image after it, so its delay and transparency must
        // not carry over.
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (out.frames.empty()) return std::nullopt;
    return out;
}

// ---- header only ----

std::optional<PixelSize> ImageCodec::probe(const std::uint8_t* data, std::size_t size) {
    switch (sniff(data, size)) {
    case Kind::Png: {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
        // Limits the unsigned values so that the conversion to int cannot go negative.
        const PixelSize found{int(std::min<png_uint_32>(image.width, 0x7FFFFFFF)),
                              int(std::min<png_uint_32>(image.height, 0x7FFFFFFF))};
        png_image_free(&image);
        return found;
    }
    case Kind::Jpeg: {
        auto state = std::make_unique<JpegDecodeState>();
        JpegDecodeState* s = state.get();
        std::memset(&s->cinfo, 0, sizeof s->cinfo);
        installJpegErrors(s->err, s->cinfo.err);
        if (setjmp(s->err.jump)) {
            jpeg_destroy_decompress(&s->cinfo);
            return std::nullopt;
        }
        jpeg_create_decompress(&s->cinfo);
        jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
        const bool read = jpeg_read_header(&s->cinfo, TRUE) == JPEG_HEADER_OK;
        // Copied out before the codec object is destroyed. Image::sizeAllowed is not consulted
        // here, so probe() can report a size that decoding refuses.
        const PixelSize found{int(s->cinfo.image_width), int(s->cinfo.image_height)};
        jpeg_destroy_decompress(&s->cinfo);
        if (!read) return std::nullopt;
        return found;
    }
    case Kind::Gif: {
        GifSource source{data, size, 0};
        int error = 0;
        std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &error));
        if (!gif) return std::nullopt;
        // Opening the handle already reads the screen size, so no record has to be visited.
        return PixelSize{gif->SWidth, gif->SHeight};
    }
    case Kind::Unknown: break;
    }
    return std::nullopt;
}

} // namespace gfx
