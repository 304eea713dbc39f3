// Fuzzes the PDF opening path of the reader: the input is a book.pdf. It is
// opened as the document model opens it; whatever opens is measured, its
// links are read and its first pages are drawn small.
#include "fuzz/FuzzSupport.h"

#include "readers/ReaderDocument.h"

#include "platform/base/Files.h"
#include "platform/gfx/PdfDocument.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Fontconfig keeps patterns for the life of the process once poppler asks it
// for a face of a font the file does not embed; that is not this code's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    fuzzsupport::writeScratch("book.pdf", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string path = base::Files::appendComponent(fuzzsupport::scratchFolder(), "book.pdf");
    auto doc = pdf::ReaderDocument::open(path, {}, true);
    if (!doc) return 0;
    const int count = doc->pageCount();
    check(count >= 0, "a page count is never negative");
    check(doc->pageNumber() == 1, "a reloaded document starts at page 1");
    check(base::Files::isSafeComponent(doc->guid()), "the identity is a safe file name");
    const gfx::PdfDocument& file = doc->file();
    for (int page = 0; page <= count + 1 && page <= 4; ++page) {
        const gfx::Size s = file.pageSize(page);
        check(std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 0 && s.height >= 0,
              "page sizes are finite and not negative");
        for (const gfx::PdfLink& link : file.links(page)) {
            check(link.uri.empty() != (link.page == 0), "a link leads to an address or to a page");
            check(link.page >= 0 && link.page <= count, "a page link stays inside the document");
        }
        if (auto image = file.renderImage(page, {24, 24})) {
            check(image->pixelSize().width <= 24 && image->pixelSize().height <= 24, "drawn inside the bound");
        }
    }
    return 0;
}
