#pragma once
// One PDF file opened for reading (poppler): its pages, their sizes, drawing
// a page into a Cairo context or a picture, the links of a page and the
// file's identity.
//
// A file opened without a password is read into memory once (bounded by
// kMaxFileBytes), so a file that changes on disk later does not change the
// open document; with a password, poppler reads the file itself. An object
// is used by one thread at a time: workers open their own.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

// A link area of a page, in page points with the origin at the top left,
// and where it leads: a web address, or a page number counted from 1.
struct PdfLink {
    Rect rect;
    std::string uri;   // empty for a page link
    int page = 0;      // 0 for a web address
};

class PdfDocument {
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Files larger than this are not opened.
    static constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;

    // None when the file is missing, larger than kMaxFileBytes, not a PDF,
    // damaged beyond repair, or encrypted and the password (empty: none)
    // does not open it.
    static std::unique_ptr<PdfDocument> open(const std::string& path, const std::string& password = {});
    // The same from bytes in memory, without a password.
    static std::unique_ptr<PdfDocument> openBytes(const void* data, std::size_t size);

    int pageCount() const;
    // The page's crop box in points after its rotation; zero for a page
    // outside 1 ... pageCount.
    Size pageSize(int page) const;
    // Draws the page on white into the context, scaled by `scale` from page
    // points, its top-left corner at the context's origin. NO for a page
    // outside the range.
    bool render(int page, cairo_t* cr, double scale) const;
    // The page drawn on white, fitted inside `bound` with its proportions
    // kept (see fittedSize); none for a page out of range.
    ImagePtr renderImage(int page, PixelSize bound) const;
    // The largest pixel size of the page's proportions inside `bound` and
    // inside the picture limits of Image; empty for an empty page or bound.
    static PixelSize fittedSize(Size pagePoints, PixelSize bound);
    // The links of the page (named destinations resolved; links leading
    // nowhere useful are left out). Empty outside the range.
    std::vector<PdfLink> links(int page) const;
    // The permanent id of the file in lower-case hexadecimal; for a file
    // without one, the SHA-1 of its size and its first 64 KiB.
    const std::string& identifier() const { return identifier_; }

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    // Wraps an open poppler document; `head` is the file's start, for the
    // identity of a file without a permanent id.
    static std::unique_ptr<PdfDocument> adopt(void* popplerDocument, const std::uint8_t* head, std::size_t headSize,
                                              std::size_t fileSize);
    std::unique_ptr<Impl> impl_;
    std::string identifier_;
};

// The file at `path` opened with `password`, shared with every other holder
// on the main thread that opened the same, unchanged file; none when it
// cannot be opened. Main thread only.
std::shared_ptr<const PdfDocument> openShared(const std::string& path, const std::string& password);

} // namespace gfx
