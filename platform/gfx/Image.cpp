/*
 * Turns picture files, encoded bytes and raw pixels into immutable images that share a
 * reference-counted pixel buffer, and derives new images from them. New pixel buffers are built
 * through makeImage, which checks size and pixel count; changes that leave the pixels alone go
 * through copyWithSamePixels instead. File loads pass through an LRU decode cache with a byte
 * budget, and lookups by name sit on top of that with a cache of their own. Both caches share one
 * mutex, which is released while files are read and decoded. Cairo surfaces are laid directly over
 * the pixel memory, so that memory must stay put while a surface uses it.
 */
#include "platform/gfx/Image.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/gfx/ImageCodec.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace gfx {

// Pixels shared by every Image made from them (orientation, scale and caps
// live on the Image).
struct Image::Buffer {
    PixelSize size;
    // Must not be resized or reassigned once the constructor has run, because surface points
    // straight into this storage.
    std::vector<std::uint32_t> data;
    cairo_surface_t* surface = nullptr;
    // Whether every pixel is opaque: 1 or 0 once worked out, -1 before.
    std::atomic<int> opaque{-1};

    // Relies on size and data being declared before the body runs: the pixels are moved into their
    // final place first, and only then is the surface laid over them. The stride of width * 4
    // means rows have no padding.
    Buffer(PixelSize s, std::vector<std::uint32_t> d) : size(s), data(std::move(d)) {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data.data()),
                                                      CAIRO_FORMAT_ARGB32, size.width, size.height,
                                                      size.width * 4);
    }
    // The body runs before the members are destroyed, so the surface is let go while the pixels it
    // points to still exist.
    ~Buffer() {
        if (surface) cairo_surface_destroy(surface);
    }
    // A copied Buffer would hold a surface over the other one's pixels and destroy that surface a
    // second time.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

namespace {

// Holds only 1 or 2, since setScreenScale snaps its argument and the test reset stores 1.
std::atomic<float> gScreenScale{1.0f};

constexpr std::size_t kDefaultDecodeBudget = 64u * 1024u * 1024u;

// Takes over the pixels and returns null on a bad size, a wrong pixel count or a Cairo error. The
// emptiness test is needed besides sizeAllowed, which accepts a zero side. The count must match
// exactly, because the surface trusts width and height to describe the vector: 3 × 2 needs 6
// pixels.
ImagePtr makeImage(PixelSize size, std::vector<std::uint32_t> pixels, float scale) {
    if (size.isEmpty() || !Image::sizeAllowed(size.width, size.height)) return nullptr;
    if (pixels.size() != std::size_t(size.width) * size.height) return nullptr;
    auto buffer = std::make_shared<Image::Buffer>(size, std::move(pixels));
    if (cairo_surface_status(buffer->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::make_shared<const Image>(std::move(buffer), scale);
}

// ---- caches ----

struct DecodeEntry {
    std::string key;   // the path, and the bound the picture was decoded for
    std::string path;
    std::int64_t mtime = 0;
    std::int64_t fileSize = 0;
    ImagePtr image;
    std::size_t bytes = 0;
};

// Everything in here is read and written under mutex; clear and trim do not lock, so their callers
// must. The rules to keep: byPath has one iterator for each lru entry, and bytes is the sum of the
// entries' bytes.
struct Caches {
    std::mutex mutex;
    std::list<DecodeEntry> lru;  // most recent first
    std::unordered_map<std::string, std::list<DecodeEntry>::iterator> byPath;   // by key
    std::size_t bytes = 0;
    std::size_t budget = kDefaultDecodeBudget;
    // Not counted in bytes and not touched by trim, so an image found by name stays alive here
    // even after the decode cache has dropped it.
    std::map<std::pair<std::string, int>, ImagePtr> named;  // (name, screen scale)

    void clear() {
        lru.clear();
        byPath.clear();
        bytes = 0;
        named.clear();
    }
    // Drops entries from the old end until the total fits. With a budget of 100 and entries of 50,
    // 40 and 30 (newest first), the total of 120 loses the 30 and stops at 90. The map entry goes
    // first because its key is read from the list node that pop_back destroys.
    void trim() {
        while (bytes > budget && !lru.empty()) {
            bytes -= lru.back().bytes;
            byPath.erase(lru.back().key);
            lru.pop_back();
        }
    }
};

void registerReset();

// The reset hook is registered on first use, exactly once. That hook calls caches() again, so it
// has to run after call_once has returned.
Caches& caches() {
    static Caches c;
    static std::once_flag once;
    std::call_once(once, registerReset);
    return c;
}

void registerReset() {
    base::onTestReset("gfx.Image", [] {
        Caches& c = caches();
        std::lock_guard lock(c.mutex);
        c.clear();
        c.budget = kDefaultDecodeBudget;
        gScreenScale = 1.0f;
    });
}

// A path holds no NUL, so the bound after one cannot make two keys equal.
std::string decodeKey(const std::string& path, PixelSize bound) {
    // An empty bound gives the bare path, so fromFile and an unbounded fromFileFitting share one
    // entry. A bound of 100 by 50 adds a NUL and "100x50", giving that size its own entry.
    if (bound.isEmpty()) return path;
    return path + '\0' + std::to_string(bound.width) + 'x' + std::to_string(bound.height);
}

// Fails for anything but a regular file, such as a directory. The time is kept in nanoseconds so
// that two writes within one second can still be told apart where the file system records it.
bool statFile(const std::string& path, std::int64_t& mtime, std::int64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mtime = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = st.st_size;
    return true;
}

} // namespace

float screenScale() { return gScreenScale.load(); }

void setScreenScale(float scale) {
    caches();  // makes sure the test reset is registered
    // Snaps to the two supported values: 1.5 becomes 1, 3 becomes 2, and NaN fails the comparison
    // and becomes 1.
    gScreenScale = (scale >= 2.0f) ? 2.0f : 1.0f;
}

// ---- construction ----

Image::Image(std::shared_ptr<Buffer> buffer, float scale)
    : buffer_(std::move(buffer)), pixelSize_(buffer_->size), scale_(scale > 0 ? scale : 1) {}

Image::~Image() = default;

// The sides are tested before the product, which keeps the multiplication far from overflow. 16384
// × 4096 is exactly the pixel limit and passes; 16384 × 4097 is refused although both sides are
// allowed. Zero sides pass here.
bool Image::sizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

// Returns a non-const pointer so that the with… and cap methods can set fields before handing the
// copy out as an ImagePtr; after that nothing may change it. The opacity result lives in the
// shared Buffer, so copies benefit from it too.
std::shared_ptr<Image> Image::copyWithSamePixels() const {
    auto copy = std::make_shared<Image>(buffer_, scale_);
    copy->orientation_ = orientation_;
    copy->stretchable_ = stretchable_;
    copy->caps_ = caps_;
    return copy;
}

ImagePtr Image::fromBytes(const std::uint8_t* data, std::size_t size, float scale) {
    auto pixels = ImageCodec::decode(data, size);
    if (!pixels) return nullptr;
    return makeImage(pixels->size, std::move(pixels->data), scale);
}

ImagePtr Image::fromBytes(const std::vector<std::uint8_t>& bytes, float scale) {
    return fromBytes(bytes.data(), bytes.size(), scale);
}

ImagePtr Image::fromBytesFitting(const std::uint8_t* data, std::size_t size, PixelSize bound, float scale) {
    auto pixels = ImageCodec::decode(data, size, bound);
    if (!pixels) return nullptr;
    return makeImage(pixels->size, std::move(pixels->data), scale);
}

std::optional<PixelSize> Image::pixelSizeOfFile(const std::string& path) {
    std::int64_t mtime = 0, fileSize = 0;
    // statFile is called here only for its regular-file test; the time and size it gives are not
    // used, and the decode cache is not consulted.
    if (path.empty() || !statFile(path, mtime, fileSize)) return std::nullopt;
    auto bytes = base::Files::readBytes(path);
    if (!bytes) return std::nullopt;
    return ImageCodec::probe(bytes->data(), bytes->size());
}

ImagePtr Image::fromFile(const std::string& path) { return fromFileFitting(path, PixelSize{}); }

ImagePtr Image::fromFileFitting(const std::string& path, PixelSize bound) {
    std::int64_t mtime = 0, fileSize = 0;
    // The stamp is taken before the file is read. If the file changes in between, the entry
    // carries the older stamp, so the next call sees a mismatch and decodes again.
    if (path.empty() || !statFile(path, mtime, fileSize)) return nullptr;
    const std::string key = decodeKey(path, bound);
    Caches& c = caches();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.byPath.find(key);
        if (it != c.byPath.end()) {
            if (it->second->mtime == mtime && it->second->fileSize == fileSize) {
                // splice relinks the node without copying it, so the iterator stored in byPath
                // stays valid.
                c.lru.splice(c.lru.begin(), c.lru, it->second);
                return it->second->image;
            }
            // The file has changed since it was decoded. The size and the list node must be dealt
            // with before byPath.erase, since both are reached through it.
            c.bytes -= it->second->bytes;
            c.lru.erase(it->second);
            c.byPath.erase(it);
        }
    }
    // Reading and decoding happen without the lock so that a slow picture does not hold up other
    // threads. Two threads may therefore decode the same file at once.
    auto bytes = base::Files::readBytes(path);
    if (!bytes) return nullptr;
    ImagePtr image = fromBytesFitting(bytes->data(), bytes->size(), bound);
    bytes.reset();
    if (!image) return nullptr;
    std::lock_guard lock(c.mutex);
    // An image larger than the whole budget is returned uncached, since adding it would make trim
    // evict every entry, itself included. The key is looked up again because another thread may
    // have stored it meanwhile; a second list node under the same key would break the pairing of
    // lru and byPath.
    if (image->byteSize() <= c.budget && !c.byPath.count(key)) {
        c.lru.push_front({key, path, mtime, fileSize, image, image->byteSize()});
        c.byPath[key] = c.lru.begin();
        c.bytes += image->byteSize();
        c.trim();
    }
    return image;
}

// A hit returns the stored image without looking at the file again. A miss is not remembered, so a
// file that appears later is still found. The screen scale is part of the key, so a change of
// scale leads to a fresh search.
ImagePtr Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    const int scale = screenScale() >= 2.0f ? 2 : 1;
    Caches& c = caches();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.named.find({name, scale});
        if (it != c.named.end()) return it->second;
    }
    const std::string root = base::Files::resources();
    std::string ext = base::Files::extension(name);
    std::string stem = ext.empty() ? name : base::Files::deletingExtension(name);
    std::vector<std::pair<std::string, float>> candidates;
    if (scale == 2) candidates.push_back({stem + "@2x." + (ext.empty() ? std::string("png") : ext), 2.0f});
    candidates.push_back({name, 1.0f});
    if (ext.empty()) candidates.push_back({name + ".png", 1.0f});
    ImagePtr found;
    for (const auto& [candidate, candidateScale] : candidates) {
        auto path = base::Files::mediaPath(root, candidate);
        if (!path) continue;
        // fromFile takes the cache mutex itself, and std::mutex is not recursive, so the lock must
        // not be held during this loop.
        if (auto image = fromFile(*path)) {
            // withScale makes a new Image over the same pixels and leaves the scale-1 image in the
            // decode cache as it was.
            found = candidateScale == 1.0f ? image : image->withScale(candidateScale);
            break;
        }
    }
    if (!found) return nullptr;
    std::lock_guard lock(c.mutex);
    c.named[{name, scale}] = found;
    return found;
}

ImagePtr Image::fromPixels(PixelSize size, const std::uint32_t* pixels, std::size_t strideBytes, float scale) {
    if (!pixels || size.isEmpty() || !sizeAllowed(size.width, size.height)) return nullptr;
    if (strideBytes == 0) strideBytes = std::size_t(size.width) * 4;
    // A stride shorter than a row of pixels is refused.
    if (strideBytes < std::size_t(size.width) * 4) return nullptr;
    std::vector<std::uint32_t> copy(std::size_t(size.width) * size.height);
    // Copies row by row to drop any padding: at width 3 and stride 16, 12 bytes are taken from
    // each row and 4 skipped.
    for (int y = 0; y < size.height; ++y)
        std::memcpy(&copy[std::size_t(y) * size.width],
                    reinterpret_cast<const std::uint8_t*>(pixels) + std::size_t(y) * strideBytes,
                    std::size_t(size.width) * 4);
    return makeImage(size, std::move(copy), scale);
}

ImagePtr Image::fromPixels(PixelSize size, std::vector<std::uint32_t> pixels, float scale) {
    return makeImage(size, std::move(pixels), scale);
}

ImagePtr Image::fromSurface(cairo_surface_t* surface, float scale) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    // Pending drawing must reach the surface's memory before its data is read.
    cairo_surface_flush(surface);
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    PixelSize size{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || size.isEmpty()) return nullptr;
    auto image = fromPixels(size, reinterpret_cast<const std::uint32_t*>(data),
                            std::size_t(cairo_image_surface_get_stride(surface)), scale);
    if (image && format == CAIRO_FORMAT_RGB24) {
        // RGB24 leaves the top byte of each pixel undefined, so it is forced to full alpha. This
        // needs another copy because an Image's pixels are read-only.
        std::vector<std::uint32_t> opaque(image->pixels(), image->pixels() + std::size_t(size.width) * size.height);
        for (auto& p : opaque) p |= 0xFF000000u;
        return makeImage(size, std::move(opaque), scale);
    }
    return image;
}

// ---- reading ----

Size Image::size() const {
    // 200 × 100 pixels at scale 2 are 100 × 50 points, or 50 × 100 when the orientation is a
    // quarter turn.
    float w = float(pixelSize_.width) / scale_, h = float(pixelSize_.height) / scale_;
    switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored: return {h, w};
    default: return {w, h};
    }
}

const std::uint32_t* Image::pixels() const { return buffer_->data.data(); }
int Image::stride() const { return pixelSize_.width * 4; }
std::size_t Image::byteSize() const { return buffer_->data.size() * 4; }
cairo_surface_t* Image::cairoSurface() const { return buffer_->surface; }

cairo_surface_t* Image::newCairoSurface() const {
    static cairo_user_data_key_t kKeepAlive;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(buffer_->data.data()), CAIRO_FORMAT_ARGB32, pixelSize_.width,
        pixelSize_.height, pixelSize_.width * 4);
    // The surface owns a heap-allocated shared_ptr to the Buffer, and Cairo deletes it along with
    // the surface. That is what lets the surface outlive this Image. The static key only serves as
    // a unique address.
    auto* hold = new std::shared_ptr<Buffer>(buffer_);
    if (cairo_surface_set_user_data(surface, &kKeepAlive, hold,
                                    [](void* p) { delete static_cast<std::shared_ptr<Buffer>*>(p); }) !=
        CAIRO_STATUS_SUCCESS)
        delete hold;
    // When attaching fails Cairo does not run the destroy callback, hence the delete above.
    return surface;
}

bool Image::isOpaque() const {
    // Relaxed order is enough: the pixels do not change once shared, so threads that race here
    // work out and store the same value.
    const int known = buffer_->opaque.load(std::memory_order_relaxed);
    if (known >= 0) return known == 1;
    const std::size_t width = std::size_t(pixelSize_.width);
    bool opaque = !buffer_->data.empty();
    // A row at a time, without a branch per pixel: the pixels' bits taken
    // together keep a full alpha only when every one has it.
    for (std::size_t row = 0; opaque && row < buffer_->data.size(); row += width) {
        // A single pixel with alpha 0x80 among full ones leaves 0x80 in the top byte, so the row
        // fails and the outer loop stops there.
        std::uint32_t all = 0xffffffffu;
        for (std::size_t x = 0; x < width; ++x) all &= buffer_->data[row + x];
        opaque = (all >> 24) == 0xff;
    }
    buffer_->opaque.store(opaque ? 1 : 0, std::memory_order_relaxed);
    return opaque;
}

bool Image::opacityKnown() const { return buffer_->opaque.load(std::memory_order_relaxed) >= 0; }

// Coordinates are those of the stored pixels, with orientation and scale not applied.
std::uint32_t Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelSize_.width || y >= pixelSize_.height) return 0;
    return buffer_->data[std::size_t(y) * pixelSize_.width + x];
}

// ---- derived images ----

ImagePtr Image::withOrientation(ImageOrientation orientation) const {
    auto copy = copyWithSamePixels();
    int o = int(orientation);
    // An enum made from an out-of-range number falls back to Up.
    copy->orientation_ = (o >= 0 && o <= 7) ? orientation : ImageOrientation::Up;
    return copy;
}

ImagePtr Image::withScale(float scale) const {
    auto copy = copyWithSamePixels();
    copy->scale_ = scale > 0 && std::isfinite(scale) ? scale : 1;
    if (stretchable_) {
        // Caps are in points: keep them on the same pixels.
        float k = scale_ / copy->scale_;
        copy->caps_ = {caps_.top * k, caps_.left * k, caps_.bottom * k, caps_.right * k};
    }
    return copy;
}

// Caps are measured against size(), so in points and after orientation. With a width of 20, a left
// cap of 9 leaves 20 − 9 − 1 = 10 on the right; a left cap of 25 is cut to 20 and the right one
// becomes 0. Negative, NaN and infinite caps count as 0.
ImagePtr Image::stretchable(float leftCap, float topCap) const {
    Size s = size();
    auto clampCap = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    float l = clampCap(leftCap), t = clampCap(topCap);
    EdgeInsets caps;
    if (l > 0) {
        caps.left = std::min(l, s.width);
        caps.right = std::max(0.0f, s.width - caps.left - 1);
    }
    if (t > 0) {
        caps.top = std::min(t, s.height);
        caps.bottom = std::max(0.0f, s.height - caps.top - 1);
    }
    auto copy = copyWithSamePixels();
    copy->stretchable_ = true;
    copy->caps_ = caps;
    return copy;
}

// Negative and non-finite caps become 0. Unlike in stretchable, caps are not limited to the
// image's size.
ImagePtr Image::resizable(float top, float left, float bottom, float right) const {
    auto clampCap = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    auto copy = copyWithSamePixels();
    copy->stretchable_ = true;
    copy->caps_ = {clampCap(top), clampCap(left), clampCap(bottom), clampCap(right)};
    return copy;
}

// Works in stored pixels, before orientation. Fractional edges are widened outwards: x from 1.5 to
// 3.5 becomes 1 to 4, so 3 pixels wide. The result keeps scale and orientation but not the caps.
ImagePtr Image::cropped(const Rect& pixelRect) const {
    Rect bounds(0, 0, float(pixelSize_.width), float(pixelSize_.height));
    Rect r = pixelRect.standardized();
    // Checked before the conversions to int below, which are undefined for NaN and infinity.
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
        !std::isfinite(r.size.height))
        return nullptr;
    r = r.integral().intersection(bounds);
    if (r.isEmpty()) return nullptr;
    const int x0 = int(r.origin.x), y0 = int(r.origin.y), w = int(r.size.width), h = int(r.size.height);
    std::vector<std::uint32_t> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[std::size_t(y) * w], &buffer_->data[std::size_t(y0 + y) * pixelSize_.width + x0],
                    std::size_t(w) * 4);
    auto image = makeImage({w, h}, std::move(out), scale_);
    if (!image || orientation_ == ImageOrientation::Up) return image;
    return image->withOrientation(orientation_);
}

ImagePtr Image::scaledTo(PixelSize size) const {
    if (size.isEmpty() || !sizeAllowed(size.width, size.height)) return nullptr;
    // Nothing to resample, so the pixels are shared.
    if (size == pixelSize_) return copyWithSamePixels();
    std::vector<std::uint32_t> out(std::size_t(size.width) * size.height, 0);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(out.data()), CAIRO_FORMAT_ARGB32, size.width, size.height,
        size.width * 4);
    cairo_t* cr = cairo_create(target);
    // Must come before cairo_set_source, which fixes the pattern to the transformation in force at
    // that moment.
    cairo_scale(cr, double(size.width) / pixelSize_.width, double(size.height) / pixelSize_.height);
    // A private surface over the same pixels, because the one from cairoSurface() is meant for the
    // main thread only.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(buffer_->data.data())),
        CAIRO_FORMAT_ARGB32, pixelSize_.width, pixelSize_.height, pixelSize_.width * 4);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    // Samples beyond the border repeat the edge pixels; otherwise the edges would blend with
    // transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // Replaces the target's pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    // The target writes into out, so it is flushed and destroyed before the vector is moved into
    // the new image.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    auto image = makeImage(size, std::move(out), scale_);
    if (!image || orientation_ == ImageOrientation::Up) return image;
    return image->withOrientation(orientation_);
}

std::vector<std::uint8_t> Image::encodePng() const {
    // Only the stored pixels are passed on; scale and orientation are not.
    return ImageCodec::encodePng(pixelSize_, pixels(), stride());
}

std::vector<std::uint8_t> Image::encodeJpeg(float quality) const {
    // Non-finite values are replaced before the clamp, which cannot bring NaN into range. NaN
    // gives quality 100, 0.8 gives 80 and −1 gives 0.
    float q = std::isfinite(quality) ? quality : 1.0f;
    return ImageCodec::encodeJpeg(pixelSize_, pixels(), stride(), int(std::lround(std::clamp(q, 0.0f, 1.0f) * 100)));
}

// ---- cache control ----

void Image::setDecodeCacheBudget(std::size_t bytes) {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    c.budget = bytes;
    c.trim();
}

std::size_t Image::decodeCacheBudget() {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    return c.budget;
}

std::size_t Image::decodeCacheBytes() {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    return c.bytes;
}

// Leaves the budget as it is; only the test reset puts that back to the default.
void Image::clearCaches() {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    c.clear();
}

} // namespace gfx
