#pragma once
// Helpers of the PDF reader tests: PDF files drawn with Cairo at test time
// (numbered pages, web and page links), broken PDF files, PDF books on disk,
// and a viewer shown in a window on the manual clock.
#include "readers/KXReaderViewController.h"
#include "readers/ReaderDocument.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace pdftest {

// A link area on a page, in page points from the top left: a web address,
// or a page counted from 1.
struct LinkSpec {
    gfx::Rect rect;
    std::string uri;
    int page = 0;
};

struct PageSpec {
    gfx::Size size{300, 400};
    std::vector<LinkSpec> links;
};

// Draws each page with its number in large figures and its links (a blue
// box each) into a PDF file. False when Cairo could not write it.
bool writePdf(const std::string& path, const std::vector<PageSpec>& pages);
// `count` plain pages of one size.
bool writePdf(const std::string& path, int count, gfx::Size size = {300, 400});

// Bytes of hand-made PDF files that are broken in one way each.
std::string truncatedPdf(const std::string& wholeFile);
std::string pdfWithoutXref();
std::string pdfWithPageTreeLoop();
// A page tree with no page at all, and one that counts two pages but holds
// none (the reader sees pages of no size).
std::string pdfWithoutPages();
std::string pdfWithCountedPagesMissing();
// Encrypted with the standard handler (revision 2, 40-bit RC4); opened only
// with `userPassword`.
std::string encryptedPdf(const std::string& userPassword);

// Writes a PDF book folder: a book.xml of type "PDF" and, unless empty,
// `pdfBytes` as its book.pdf.
std::string writePdfBook(const std::string& folder, const std::string& pdfBytes);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The document's saved state removed (the writable roots live for the whole
// test program, and equal files share an identity).
void forgetSavedStates();

// A viewer's view shown in a key window, on the manual clock, with the
// first show and the first page pictures run through.
class ShownViewer {
public:
    explicit ShownViewer(const base::Strong<KXReaderViewController>& viewer);
    ~ShownViewer();
    ShownViewer(const ShownViewer&) = delete;
    ShownViewer& operator=(const ShownViewer&) = delete;

    // Advances the clock and lets the worker queues deliver.
    static void settle(double seconds = 0);

    base::Strong<KXReaderViewController> viewer;
    base::Strong<ui::Window> window;
};

// The page numbers of the viewer's page views, and each view's x offset in
// slot widths.
std::vector<int> pagesOf(const KXReaderViewController& viewer);
std::vector<float> slotsOf(const KXReaderViewController& viewer);

} // namespace pdftest
