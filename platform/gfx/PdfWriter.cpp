/*
 * Turns drawing on successive pages into a PDF file. beginPage() hands out a Context on the one
 * shared surface, endPage() emits that page, and finish() closes the surface. A Cairo error found
 * on the way clears ok_, which is not set again, so later beginPage() calls return null.
 */
#include "platform/gfx/PdfWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>

namespace gfx {

namespace {

// Both sides must lie strictly between 0 and 14400; NaN or infinity fails.
bool validSize(Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0 && s.width < 14400 &&
           s.height < 14400;
}

} // namespace

PdfWriter::PdfWriter(const std::string& path, Size defaultPageSize)
    : path_(path), defaultSize_(validSize(defaultPageSize) ? defaultPageSize : Size{595, 842}) {
    if (path.empty()) return;
    surface_ = cairo_pdf_surface_create(path.c_str(), defaultSize_.width, defaultSize_.height);
    ok_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

PdfWriter::~PdfWriter() {
    finish();
    if (surface_) cairo_surface_destroy(surface_);
}

bool PdfWriter::isValid() const { return ok_ && !finished_; }

Context* PdfWriter::beginPage(Size pageSize) {
    if (!isValid()) return nullptr;
    endPage();
    Size size = validSize(pageSize) ? pageSize : defaultSize_;
    // Cairo lets a page's size change only before anything is drawn on it, so the previous page is
    // shown first.
    cairo_pdf_surface_set_size(surface_, size.width, size.height);
    cairo_t* cr = cairo_create(surface_);
    page_ = std::make_unique<Context>(cr, 1.0f);
    cairo_destroy(cr);
    ++pages_;
    return page_.get();
}

void PdfWriter::endPage() {
    if (!page_) return;
    cairo_show_page(page_->cairo());
    if (cairo_status(page_->cairo()) != CAIRO_STATUS_SUCCESS) ok_ = false;
    page_.reset();
}

bool PdfWriter::finish() {
    if (finished_) return ok_;
    if (!surface_) {
        finished_ = true;
        return false;
    }
    endPage();
    cairo_surface_finish(surface_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) ok_ = false;
    finished_ = true;
    return ok_ && pages_ > 0;
}

} // namespace gfx
