#pragma once
// Writes a PDF file page by page through a Cairo PDF surface. Each page is
// drawn through its own Context (points, origin top-left, y down).
#include "platform/gfx/Context.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class PdfWriter {
public:
    // The default page size is A4 (595 × 842 points).
    explicit PdfWriter(const std::string& path, Size defaultPageSize = {595, 842});
    ~PdfWriter();  // finishes the file
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    bool isValid() const;
    // Starts a page (ending the previous one) and returns its context, valid
    // until the next beginPage(), endPage() or finish(). None when the writer
    // failed. A size with a side ≤ 0 uses the default size.
    Context* beginPage(Size pageSize = {});
    void endPage();
    // Ends the last page and writes the file; false when anything failed.
    bool finish();
    int pageCount() const { return pages_; }

private:
    std::string path_;
    Size defaultSize_;
    cairo_surface_t* surface_ = nullptr;
    std::unique_ptr<Context> page_;
    int pages_ = 0;
    bool finished_ = false;
    bool ok_ = false;
};

} // namespace gfx
