/*
 * Makes the PDF files the reader tests open and puts viewers on screen for them. Sound files are
 * drawn with Cairo, while damaged, looping, empty and encrypted ones are put together by hand as
 * text and returned as bytes for a test to write out. ShownViewer holds a viewer in a window and
 * turns the main loop, so that pages rendered on workers have arrived before a test looks at them.
 * Stored reader states outlast a test's own folder, so tests clear them before they start.
 */
#include "tests/readers/PdfFixture.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/PdfWriter.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pdftest {

namespace {

// Assembles numbered objects into a file with a correct cross-reference
// table.
std::string assemble(const std::vector<std::string>& objects, const std::string& trailerExtra) {
    // Objects are numbered by their place in the list, starting at 1, so references such as "2 0
    // R" in the callers depend on its order. The first must be the catalog, since the trailer
    // names object 1 as the root.
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table must point at the start of its "N
        // 0 obj" line. The header is 9 bytes long, so the first offset is 9.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The count is one more than the objects because entry 0, the head of the free list, is part
    // of the table.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        // Every entry must be exactly 20 bytes, since readers find one by multiplying its number:
        // 10 digits, a space, 5 digits, a space, the letter, a space and a newline. Offset 9
        // becomes "0000000009 00000 n ".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailerExtra + ">>\n";
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Writes two digits for each byte, high half first, so 0x0C becomes "0C" and the text is always
// twice as long as the data.
std::string hex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

std::vector<std::uint8_t> md5(const std::vector<std::uint8_t>& data) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
    g_checksum_update(sum, data.data(), gssize(data.size()));
    std::vector<std::uint8_t> digest(16);
    // GLib reads this as the room in the buffer and sets it to the bytes written, which is 16 for
    // MD5.
    gsize length = digest.size();
    g_checksum_get_digest(sum, digest.data(), &length);
    g_checksum_free(sum);
    return digest;
}

// The data is taken by value, changed in place and returned at the same length. The same call with
// the same key undoes it. The key must not be empty, because its size is used as a divisor.
std::vector<std::uint8_t> rc4(const std::vector<std::uint8_t>& key, std::vector<std::uint8_t> data) {
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[std::size_t(i)] = std::uint8_t(i);
    // Shuffles the table under the key, repeating a short key as often as needed; the mask with
    // 0xFF keeps the index within the 256 entries.
    for (std::size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::size_t i = 0, j = 0;
    for (auto& byte : data) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        byte ^= s[(s[i] + s[j]) & 0xFF];
    }
    return data;
}

} // namespace

// Returns false when the file cannot be started, a page cannot be begun or the writer fails to
// finish.
bool writePdf(const std::string& path, const std::vector<PageSpec>& pages) {
    gfx::PdfWriter writer(path);
    if (!writer.isValid()) return false;
    // Page links lead to named destinations on their pages.
    std::set<int> targets;
    // The targets are gathered before anything is drawn: a destination has to be placed while its
    // own page is open, and a link on page 1 may lead to page 3. The set gives a page one
    // destination however many links lead to it.
    for (const PageSpec& spec : pages)
        for (const LinkSpec& link : spec.links)
            if (link.page > 0) targets.insert(link.page);
    int number = 0;
    for (const PageSpec& spec : pages) {
        ++number;
        gfx::Context* context = writer.beginPage(spec.size);
        if (!context) return false;
        cairo_t* cr = context->cairo();
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 96);
        cairo_move_to(cr, spec.size.width * 0.3, spec.size.height * 0.6);
        cairo_show_text(cr, std::to_string(number).c_str());
        if (targets.count(number)) {
            const std::string dest = "name='page-" + std::to_string(number) + "' x=0 y=0";
            // Nothing is drawn between begin and end, so the destination is just the point at the
            // page's top left corner. Its name must match the one the links use below.
            cairo_tag_begin(cr, CAIRO_TAG_DEST, dest.c_str());
            cairo_tag_end(cr, CAIRO_TAG_DEST);
        }
        for (const LinkSpec& link : spec.links) {
            const gfx::Rect& r = link.rect;
            cairo_set_source_rgb(cr, 0.1, 0.3, 0.9);
            cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
            cairo_fill(cr);
            std::ostringstream attrs;
            // The active area comes from this attribute, not from the filled rectangle, which
            // merely makes the link visible.
            attrs << "rect=[" << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height
                  << "] ";
            // A page number takes precedence over an address. The address is put between single
            // quotes as it stands, so it must not contain one.
            if (link.page > 0) attrs << "dest='page-" << link.page << "'";
            else attrs << "uri='" << link.uri << "'";
            cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.str().c_str());
            cairo_tag_end(cr, CAIRO_TAG_LINK);
        }
    }
    return writer.finish();
}

bool writePdf(const std::string& path, int count, gfx::Size size) {
    std::vector<PageSpec> pages(std::size_t(count), PageSpec{size, {}});
    return writePdf(path, pages);
}

// Keeps the first two thirds, so 900 bytes become 600. The cross-reference table and trailer stand
// at the end of a file and are lost.
std::string truncatedPdf(const std::string& wholeFile) { return wholeFile.substr(0, wholeFile.size() * 2 / 3); }

// The objects themselves are well formed, but there is no table or trailer, and the start offset
// of 0 leads to the header.
std::string pdfWithoutXref() {
    return "%PDF-1.4\n"
           "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>\nendobj\n"
           "startxref\n0\n%%EOF\n";
}

std::string pdfWithPageTreeLoop() {
    // Object 2 lists itself among its children, and object 3 lists both itself and its parent;
    // object 4 is the one real page. The offsets are correct, so the loop is what the reader has
    // to deal with.
    return assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [2 0 R 3 0 R 4 0 R] /Count 3 >>",
                     "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"},
                    "");
}

std::string pdfWithoutPages() {
    return assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, "");
}

// Differs from the file without pages in its count alone: 2 are declared where the list of
// children is empty.
std::string pdfWithCountedPagesMissing() {
    return assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 2 >>"}, "");
}

// Builds a one-page file under the standard password scheme with a 40-bit key. The key depends on
// the password, the owner entry, the permissions and the file's id, so the same values must go
// into the seed and into the written file.
std::string encryptedPdf(const std::string& userPassword) {
    static const std::uint8_t padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                             0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                             0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    // A fixed pattern, not derived from an owner password. It works because the key needs the same
    // bytes here and in the file; the largest, 0x40 + 31 * 3 = 157, fits a byte.
    std::vector<std::uint8_t> owner(32);
    for (std::size_t i = 0; i < owner.size(); ++i) owner[i] = std::uint8_t(0x40 + i * 3);
    std::vector<std::uint8_t> id(16);
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = std::uint8_t(0xA0 + i);
    const std::int32_t permissions = -4;

    std::vector<std::uint8_t> seed;
    const std::size_t given = std::min<std::size_t>(userPassword.size(), 32);
    // The password is filled up to 32 bytes from the start of the padding: "secret" gives 6 bytes
    // and the padding's first 26 follow. A longer password is cut at 32.
    for (std::size_t i = 0; i < 32; ++i) seed.push_back(i < given ? std::uint8_t(userPassword[i]) : padding[i - given]);
    seed.insert(seed.end(), owner.begin(), owner.end());
    // The permissions go in low byte first, so -4 becomes FC FF FF FF, while the file itself holds
    // the signed decimal.
    for (int shift = 0; shift < 32; shift += 8) seed.push_back(std::uint8_t((std::uint32_t(permissions) >> shift) & 0xFF));
    seed.insert(seed.end(), id.begin(), id.end());
    std::vector<std::uint8_t> key = md5(seed);
    key.resize(5);
    // A reader checks a password by repeating this step and comparing the result with the user
    // entry.
    const std::vector<std::uint8_t> user = rc4(key, std::vector<std::uint8_t>(padding, padding + 32));

    // The page's content, encrypted with the key of object 4.
    const std::string content = "0 0 1 rg 20 20 100 100 re f";
    std::vector<std::uint8_t> objectSeed = key;
    // The object's number in three bytes, low byte first, then its generation in two. The 4 must
    // change if the content stream moves to another place in the list below.
    objectSeed.insert(objectSeed.end(), {4, 0, 0, 0, 0});
    std::vector<std::uint8_t> objectKey = md5(objectSeed);
    // The key for one object is 5 bytes longer than the file's key, so 5 becomes 10.
    objectKey.resize(10);
    const std::vector<std::uint8_t> sealed = rc4(objectKey, std::vector<std::uint8_t>(content.begin(), content.end()));

    // The cipher keeps the length, so the stream's length is that of the encrypted bytes. These
    // may include zeros, which is why the string is built from a range and not from a C string.
    return assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
                     "<< /Length " + std::to_string(sealed.size()) + " >>\nstream\n" +
                         std::string(sealed.begin(), sealed.end()) + "\nendstream",
                     "<< /Filter /Standard /V 1 /R 2 /O <" + hex(owner.data(), owner.size()) + "> /U <" +
                         hex(user.data(), user.size()) + "> /P " + std::to_string(permissions) + " >>"},
                    "/Encrypt 5 0 R /ID [<" + hex(id.data(), id.size()) + "> <" + hex(id.data(), id.size()) + ">] ");
}

// The book description is written in every case, but empty bytes leave out book.pdf, which gives a
// test a book whose PDF is missing.
std::string writePdfBook(const std::string& folder, const std::string& pdfBytes) {
    std::filesystem::create_directories(folder);
    writeFile(folder + "/book.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Book>\n  <BookInfo>\n"
              "    <DeviceType>ipad_book</DeviceType>\n    <Name>PDF book</Name>\n"
              "    <BookType>PDF</BookType>\n    <BookNavType>threed_navigation_view</BookNavType>\n"
              "  </BookInfo>\n  <Pages></Pages>\n  <Sections></Sections>\n</Book>\n");
    if (!pdfBytes.empty()) writeFile(folder + "/book.pdf", pdfBytes);
    return folder;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes can be read
    // back straight afterwards.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void forgetSavedStates() {
    const std::string folder = base::Files::appendComponent(base::Files::support(), "pdf");
    if (base::Files::exists(folder)) base::Files::removeTree(folder);
}

// A null viewer is allowed and gives just the window, for tests that put a view of their own in
// it.
ShownViewer::ShownViewer(const base::Strong<KXReaderViewController>& v) : viewer(v) {
    window = ui::Window::create();
    window->makeKeyAndVisible();
    if (viewer) window->addSubview(viewer->view());
    settle();
}

ShownViewer::~ShownViewer() {
    // Asking first whether the view is loaded matters, because asking for the view would load it.
    // The loop is turned after viewer and window are released, so that late posts from workers run
    // now and not in the next test.
    if (viewer && viewer->isViewLoaded()) viewer->view()->removeFromSuperview();
    viewer.reset();
    window.reset();
    settle();
}

void ShownViewer::settle(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    // With 0 seconds the clock stays put and only work that is already due runs.
    if (seconds > 0) loop.advance(seconds);
    // Pictures come back from the worker queues as cross-thread posts.
    for (int i = 0; i < 4; ++i) loop.runUntilIdle();
}

// The page numbers are the keys of the viewer's page views, so the list shows which pages are held
// at the moment, not how many the file has.
std::vector<int> pagesOf(const KXReaderViewController& viewer) {
    std::vector<int> pages;
    for (const auto& entry : viewer.contentViews) pages.push_back(entry.first);
    return pages;
}

std::vector<float> slotsOf(const KXReaderViewController& viewer) {
    std::vector<float> slots;
    const float width = viewer.theScrollView->bounds().size.width;
    // Gives positions in page widths: a view at x 1536 in a scroll view 768 wide is in slot 2. The
    // scroll view must have been laid out, since its width is the divisor. The order matches that
    // of pagesOf, so the two lists can be compared entry by entry.
    for (const auto& entry : viewer.contentViews) slots.push_back(entry.second->frame().origin.x / width);
    return slots;
}

} // namespace pdftest
