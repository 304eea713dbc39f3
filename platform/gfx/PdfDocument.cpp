/*
 * Opens PDF files through poppler, gives each an identifier and reads page sizes, links and
 * pictures from them. Both ways of opening end in adopt(), which takes over the poppler document.
 * Callers count pages from 1; Impl::page() checks and converts the number and hands out a
 * reference that each method must release. renderImage() combines pageSize(), fittedSize() and
 * render(). openShared() keeps a process-wide table of weak references, so the same unchanged file
 * is shared while someone still holds it.
 */
#include "platform/gfx/PdfDocument.h"

#include "platform/base/Files.h"

#include <poppler.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace gfx {

namespace {

// The first bytes of a file that stand for its contents when it carries no
// permanent id.
constexpr std::size_t kIdentityPrefix = 64u * 1024u;

// Holds the file's bytes for as long as poppler keeps the GBytes.
void freeBytes(gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }

// Writes two lowercase digits per byte, high half first: 0xA7 becomes "a7".
std::string hexOf(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

// The permanent id poppler reports is 32 characters: hexadecimal text for
// most files; anything else is written out byte by byte.
std::string permanentId(PopplerDocument* doc) {
    gchar* permanent = nullptr;
    if (!poppler_document_get_id(doc, &permanent, nullptr) || !permanent) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(permanent);
    // Exactly 32 bytes are looked at; the text is not relied on to end with a zero byte.
    const bool isHex = std::all_of(bytes, bytes + 32, [](unsigned char c) { return std::isxdigit(c) != 0; });
    std::string id;
    if (isHex) {
        id.assign(permanent, 32);
        // Lowercase makes ids that differ only in letter case compare equal.
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    } else {
        id = hexOf(bytes, 32);
    }
    g_free(permanent);
    // An id of nothing but zeros identifies nothing.
    if (id.find_first_not_of('0') == std::string::npos) return {};
    return id;
}

// SHA-1 over the file length in decimal followed by the first bytes. The length separates files
// that begin alike but differ in size; files with equal size and equal beginning get the same id.
// With no head, the id rests on the length alone.
std::string contentId(const std::uint8_t* head, std::size_t headSize, std::size_t fileSize) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA1);
    const std::string length = std::to_string(fileSize);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(length.data()), gssize(length.size()));
    if (head && headSize > 0) g_checksum_update(sum, head, gssize(headSize));
    // The string belongs to the checksum object, so it is copied before that is freed.
    std::string id = g_checksum_get_string(sum);
    g_checksum_free(sum);
    return id;
}

} // namespace

struct PdfDocument::Impl {
    PopplerDocument* doc = nullptr;
    int pages = 0;
    ~Impl() {
        if (doc) g_object_unref(doc);
    }
    // A new reference to the page (1-based), or none.
    PopplerPage* page(int n) const {
        // The range test also covers a document with no pages; poppler itself counts from 0.
        if (n < 1 || n > pages) return nullptr;
        return poppler_document_get_page(doc, n - 1);
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
PdfDocument::~PdfDocument() = default;

// Takes over the caller's reference to the document, which Impl releases in its destructor. The
// head bytes are read during the call and not kept; they matter only if the file has no usable
// permanent id.
std::unique_ptr<PdfDocument> PdfDocument::adopt(void* popplerDocument, const std::uint8_t* head, std::size_t headSize,
                                             std::size_t fileSize) {
    auto* doc = static_cast<PopplerDocument*>(popplerDocument);
    auto impl = std::make_unique<Impl>();
    impl->doc = doc;
    // A negative count would be treated as zero pages, so page() then refuses every number.
    impl->pages = std::max(0, poppler_document_get_n_pages(doc));
    std::unique_ptr<PdfDocument> file(new PdfDocument(std::move(impl)));
    file->identifier_ = permanentId(doc);
    if (file->identifier_.empty()) file->identifier_ = contentId(head, headSize, fileSize);
    return file;
}

std::unique_ptr<PdfDocument> PdfDocument::open(const std::string& path, const std::string& password) {
    struct stat st {};
    // Regular files only: a folder, a FIFO or a device is never waited on.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (st.st_size <= 0 || std::uint64_t(st.st_size) > kMaxFileBytes) return nullptr;
    if (password.empty()) {
        auto bytes = base::Files::readBytes(path, kMaxFileBytes);
        if (!bytes || bytes->empty()) return nullptr;
        // openBytes() makes its own copy, so the buffer read here may go at the end of the block.
        return openBytes(bytes->data(), bytes->size());
    }
    // With a password the file is opened by name: poppler retries a refused
    // password with its original spelling, which it can do safely only for
    // a file it reads itself.
    char* absolute = ::realpath(path.c_str(), nullptr);
    if (!absolute) return nullptr;
    // The URI conversion accepts absolute paths only, hence realpath() above. Its result comes
    // from malloc and the URI from GLib, so each has its own free function.
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    std::free(absolute);
    if (!uri) return nullptr;
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_file(uri, password.c_str(), &error);
    g_free(uri);
    if (error) g_error_free(error);
    if (!doc) return nullptr;
    auto head = base::Files::readBytes(path, kMaxFileBytes);
    // If this read fails the document still opens, and an id that has to be computed then comes
    // from the size alone.
    const std::size_t headSize = head ? std::min(head->size(), kIdentityPrefix) : 0;
    return adopt(doc, head ? head->data() : nullptr, headSize, std::size_t(st.st_size));
}

std::unique_ptr<PdfDocument> PdfDocument::openBytes(const void* data, std::size_t size) {
    if (!data || size == 0 || size > kMaxFileBytes) return nullptr;
    const auto* begin = static_cast<const std::uint8_t*>(data);
    // Copies the data so that the caller may release it at once. The GBytes owns the copy and
    // deletes it through freeBytes when the last reference goes.
    auto* held = new std::vector<std::uint8_t>(begin, begin + size);
    GBytes* gbytes = g_bytes_new_with_free_func(held->data(), held->size(), freeBytes, held);
    GError* error = nullptr;
    // No password: poppler tries the empty one, which opens files that are
    // only protected against changes.
    PopplerDocument* doc = poppler_document_new_from_bytes(gbytes, nullptr, &error);
    // Drops this function's reference; an opened document holds its own, and after a failure this
    // frees the copy.
    g_bytes_unref(gbytes);
    if (error) g_error_free(error);
    if (!doc) return nullptr;
    return adopt(doc, begin, std::min(size, kIdentityPrefix), size);
}

int PdfDocument::pageCount() const { return impl_->pages; }

// Size in points, or an empty size for a page that does not exist or has no positive extent.
Size PdfDocument::pageSize(int page) const {
    PopplerPage* p = impl_->page(page);
    if (!p) return {};
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    g_object_unref(p);
    // Written as a negated comparison so that NaN is refused as well.
    if (!(w > 0) || !(h > 0)) return {};
    return {float(w), float(h)};
}

// Draws at the context's current origin with scale as device units per point. Save and restore
// keep the caller's matrix and colour unchanged.
bool PdfDocument::render(int page, cairo_t* cr, double scale) const {
    PopplerPage* p = impl_->page(page);
    if (!p || !cr) {
        if (p) g_object_unref(p);
        return false;
    }
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    // A page draws just its own marks, so white paper is laid down first, in points because the
    // scale is already set.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    poppler_page_render(p, cr);
    cairo_restore(cr);
    g_object_unref(p);
    return true;
}

// Finds the largest size with the page's proportions inside the bound, enlarging small pages too.
// A 600x800 page within 300x300 gets min(0.5, 0.375) = 0.375 and becomes 225x300. An unusable page
// or bound gives an empty size.
PixelSize PdfDocument::fittedSize(Size page, PixelSize bound) {
    if (!(page.width > 0) || !(page.height > 0) || bound.width <= 0 || bound.height <= 0) return {};
    double scale = std::min(double(bound.width) / page.width, double(bound.height) / page.height);
    // No side above the largest picture side, no more pixels than the most
    // a picture may hold.
    const double side = double(Image::kMaxSide);
    scale = std::min({scale, side / page.width, side / page.height});
    const double area = double(page.width) * page.height * scale * scale;
    // The pixel count grows with the square of the scale, so the correction is a square root: four
    // times too many pixels halve the scale.
    if (area > double(Image::kMaxPixels)) scale *= std::sqrt(double(Image::kMaxPixels) / area);
    // Rounding down keeps within the limits, and the minimum of 1 saves very narrow pages: 10x2000
    // points within 100x100 has a scale of 0.05, and a width of 0.5 becomes 1.
    const int w = std::max(1, int(std::floor(page.width * scale)));
    const int h = std::max(1, int(std::floor(page.height * scale)));
    return {w, h};
}

// Draws into memory owned by the vector, with no copy between cairo and the image. Gives null if
// the page is missing or the fitted size is empty.
ImagePtr PdfDocument::renderImage(int page, PixelSize bound) const {
    const Size points = pageSize(page);
    const PixelSize size = fittedSize(points, bound);
    if (size.width <= 0 || size.height <= 0) return nullptr;
    std::vector<std::uint32_t> pixels(std::size_t(size.width) * std::size_t(size.height), 0xffffffffu);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, size.width, size.height, size.width * 4);
    cairo_t* cr = cairo_create(surface);
    // Computed again from the whole-pixel size. The smaller ratio keeps the page inside it, and
    // any strip left by rounding stays white from the initial fill.
    const double scale = std::min(double(size.width) / points.width, double(size.height) / points.height);
    const bool drawn = render(page, cr, scale);
    cairo_destroy(cr);
    // Cairo must be finished with the pixels before the vector is moved into the image.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!drawn) return nullptr;
    return Image::fromPixels(size, std::move(pixels));
}

// Keeps web addresses and jumps to pages of this document; other actions are left out. A missing
// page gives an empty list.
std::vector<PdfLink> PdfDocument::links(int page) const {
    std::vector<PdfLink> out;
    PopplerPage* p = impl_->page(page);
    if (!p) return out;
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    GList* mapping = poppler_page_get_link_mapping(p);
    for (GList* item = mapping; item; item = item->next) {
        const auto* link = static_cast<const PopplerLinkMapping*>(item->data);
        if (!link || !link->action) continue;
        PdfLink entry;
        // Sorting the corners keeps width and height from being negative, whichever way round the
        // area is given.
        const double x1 = std::min(link->area.x1, link->area.x2);
        const double x2 = std::max(link->area.x1, link->area.x2);
        const double y1 = std::min(link->area.y1, link->area.y2);
        const double y2 = std::max(link->area.y1, link->area.y2);
        // Poppler measures from the bottom left; the views from the top left.
        entry.rect = {float(x1), float(h - y2), float(x2 - x1), float(y2 - y1)};
        const PopplerAction* action = link->action;
        if (action->type == POPPLER_ACTION_URI) {
            if (!action->uri.uri || !*action->uri.uri) continue;
            entry.uri = action->uri.uri;
        } else if (action->type == POPPLER_ACTION_GOTO_DEST && action->goto_dest.dest) {
            const PopplerDest* dest = action->goto_dest.dest;
            int target = 0;
            // A named destination carries no page itself and has to be looked up in the document;
            // the result is a separate object to free. An unknown name leaves target at 0.
            if (dest->type == POPPLER_DEST_NAMED) {
                if (dest->named_dest) {
                    PopplerDest* found = poppler_document_find_dest(impl_->doc, dest->named_dest);
                    if (found) {
                        target = found->page_num;
                        poppler_dest_free(found);
                    }
                }
            } else {
                target = dest->page_num;
            }
            // Drops unresolved names and page numbers outside the document, so entry.page can be
            // passed to the other methods.
            if (target < 1 || target > impl_->pages) continue;
            entry.page = target;
        } else {
            continue;
        }
        out.push_back(std::move(entry));
    }
    poppler_page_free_link_mapping(mapping);
    g_object_unref(p);
    return out;
}

std::shared_ptr<const PdfDocument> openShared(const std::string& path, const std::string& password) {
    // Keyed by the path, the password and the file's size and date, so a
    // file written again is opened again.
    static auto* opened = new std::map<std::string, std::weak_ptr<const PdfDocument>>();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    const std::string key = path + '\n' + password + '\n' + std::to_string(st.st_size) + '\n' +
                            std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    // Removes entries whose documents are gone, including those for earlier versions of a file, so
    // the table does not grow without end.
    for (auto it = opened->begin(); it != opened->end();) {
        if (it->second.expired()) it = opened->erase(it);
        else ++it;
    }
    if (auto found = opened->find(key); found != opened->end()) {
        if (auto file = found->second.lock()) return file;
    }
    std::shared_ptr<const PdfDocument> file = PdfDocument::open(path, password);
    // Failures are not stored, so a wrong password or unreadable file is tried afresh next time.
    // The weak reference does not keep the document open.
    if (file) (*opened)[key] = file;
    return file;
}

} // namespace gfx
