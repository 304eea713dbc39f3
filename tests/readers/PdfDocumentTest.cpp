// PDF files and the reader's document model: pages, sizes and links of a
// file drawn with Cairo, the file's identity, broken and encrypted files,
// and the state kept per file between openings.
#include "tests/readers/PdfFixture.h"

#include "readers/ReaderDocument.h"

#include "platform/base/Files.h"
#include "platform/gfx/PdfDocument.h"

#include <gtest/gtest.h>

using namespace pdftest;

namespace {

// Stored reader states are cleared before each test because they are kept by file identity outside
// the temporary folder, and would outlast the test that wrote them.
class PdfFiles : public ::testing::Test {
protected:
    void SetUp() override { forgetSavedStates(); }
    testsupport::TempDir dir;
};

} // namespace

// PDF itself measures from the bottom left, so this checks that links come back turned over to the
// top left. The web link at y 20, 30 high on a page of 400, lies between 350 and 380 in the file's
// own space and must still read as y 20.
TEST_F(PdfFiles, PagesSizesAndLinksComeOutInPagePointsFromTheTopLeft) {
    const std::string path = dir.sub("doc.pdf");
    ASSERT_TRUE(writePdf(path, {PageSpec{{300, 400}, {{{10, 20, 100, 30}, "https://example.org/x", 0},
                                                      {{50, 300, 40, 60}, "", 3}}},
                                PageSpec{{500, 200}, {}}, PageSpec{{300, 400}, {}}}));
    auto file = gfx::PdfDocument::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pageCount(), 3);
    EXPECT_EQ(file->pageSize(2).width, 500);
    EXPECT_EQ(file->pageSize(2).height, 200);
    EXPECT_EQ(file->pageSize(0).width, 0) << "pages count from 1";
    EXPECT_EQ(file->pageSize(4).width, 0);

    const auto links = file->links(1);
    ASSERT_EQ(links.size(), 2u);
    // The order of the links is not relied on. A link to a page has an empty address, which tells
    // the two apart.
    const gfx::PdfLink* web = links[0].uri.empty() ? &links[1] : &links[0];
    const gfx::PdfLink* page = links[0].uri.empty() ? &links[0] : &links[1];
    EXPECT_EQ(web->uri, "https://example.org/x");
    // Half a point is allowed because the coordinates are written to the file as decimal text and
    // read back.
    EXPECT_NEAR(web->rect.origin.x, 10, 0.5);
    EXPECT_NEAR(web->rect.origin.y, 20, 0.5);
    EXPECT_NEAR(web->rect.size.width, 100, 0.5);
    EXPECT_NEAR(web->rect.size.height, 30, 0.5);
    EXPECT_EQ(page->page, 3);
    EXPECT_NEAR(page->rect.origin.y, 300, 0.5);
    // A page without links and a page that is not in the file both answer with an empty list.
    EXPECT_TRUE(file->links(2).empty());
    EXPECT_TRUE(file->links(9).empty());

    // Drawn on white, fitted inside the bound with the proportions kept.
    auto image = file->renderImage(2, {250, 250});
    ASSERT_TRUE(image);
    // A page of 500 x 200 in a bound of 250 x 250 is scaled by the smaller of 0.5 and 1.25, which
    // gives 250 x 100.
    EXPECT_EQ(image->pixelSize().width, 250);
    EXPECT_EQ(image->pixelSize().height, 100);
    EXPECT_FALSE(file->renderImage(4, {250, 250}));
}

TEST_F(PdfFiles, TheIdentityFollowsTheContentNotThePath) {
    const std::string a = dir.sub("a.pdf");
    const std::string b = dir.sub("b.pdf");
    const std::string c = dir.sub("c.pdf");
    ASSERT_TRUE(writePdf(a, 2));
    // Copied byte for byte rather than drawn again, so that the path is the one thing in which the
    // two files differ.
    writeFile(b, readFile(a));
    ASSERT_TRUE(writePdf(c, 3));
    const auto fa = gfx::PdfDocument::open(a);
    const auto fb = gfx::PdfDocument::open(b);
    const auto fc = gfx::PdfDocument::open(c);
    ASSERT_TRUE(fa && fb && fc);
    EXPECT_EQ(fa->identifier(), fb->identifier());
    EXPECT_NE(fa->identifier(), fc->identifier());
    EXPECT_TRUE(base::Files::isSafeComponent(fa->identifier()));
    // Lower-case hex digits hold no separator or dot, so the identifier can serve as a single file
    // name.
    EXPECT_EQ(fa->identifier().find_first_not_of("0123456789abcdef"), std::string::npos) << fa->identifier();
}

// Opens each file both directly and through the reader's document, which must agree on whether it
// can be opened. The loop in the page tree is the one case expected to open.
TEST_F(PdfFiles, BrokenFilesOpenAsFarAsTheyCanOrNotAtAll) {
    const std::string good = dir.sub("good.pdf");
    ASSERT_TRUE(writePdf(good, 4));
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"not a PDF", "hello, this is text", false},
        {"only a header", "%PDF-1.4\n", false},
        {"encrypted, no password given", encryptedPdf("secret"), false},
        {"truncated", truncatedPdf(readFile(good)), false},
        {"no cross-reference table", pdfWithoutXref(), false},
        {"page tree loop", pdfWithPageTreeLoop(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.sub("broken.pdf");
        // All cases use the same path; each write replaces the whole file, so nothing of a longer
        // earlier case remains.
        writeFile(path, c.bytes);
        auto file = gfx::PdfDocument::open(path);
        auto doc = pdf::ReaderDocument::open(path, {}, true);
        EXPECT_EQ(bool(file), c.opens);
        EXPECT_EQ(bool(doc), c.opens);
        if (!file) continue;
        // Whatever the repair found can be measured and drawn.
        for (int p = 1; p <= file->pageCount(); ++p) {
            (void)file->links(p);
            (void)file->renderImage(p, {64, 64});
        }
        // Following a page tree that contains itself could count pages without end. The fixture
        // holds a single real page object, and the count must stay within this small limit.
        EXPECT_LE(file->pageCount(), 4);
    }
    EXPECT_FALSE(gfx::PdfDocument::open(dir.sub("missing.pdf")));
    EXPECT_FALSE(gfx::PdfDocument::open(dir.path())) << "a folder";
}

TEST_F(PdfFiles, AnEncryptedFileOpensOnlyWithItsPassword) {
    const std::string path = dir.sub("locked.pdf");
    writeFile(path, encryptedPdf("secret"));
    EXPECT_FALSE(gfx::PdfDocument::open(path));
    EXPECT_FALSE(gfx::PdfDocument::open(path, "wrong"));
    auto file = gfx::PdfDocument::open(path, "secret");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pageCount(), 1);
    auto doc = pdf::ReaderDocument::open(path, "secret", true);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->password(), "secret");
    // The decrypted page draws its blue square.
    auto image = file->renderImage(1, {200, 300});
    ASSERT_TRUE(image);
    // The image is as large as the page, 200 x 300, so one pixel is one point. The square runs
    // from 20 to 120 from the bottom left; row 300 - 50 = 250 from the top is 50 points up, and
    // index 250 * 200 + 50 = 50050 falls inside it.
    const std::uint32_t pixel = image->pixels()[std::size_t(300 - 50) * 200 + 50];
    EXPECT_EQ(pixel & 0xFFu, 0xFFu) << std::hex << pixel;
    // The low byte is blue and bits 16 to 23 are red. White paper also has full blue, so it is the
    // missing red that proves the square was drawn.
    EXPECT_EQ((pixel >> 16) & 0xFFu, 0u) << std::hex << pixel;
}

// The last argument of open decides: false reads the stored state, true starts afresh. The third
// opening finds the state still on disk and must ignore it, giving page 1, no bookmarks and a last
// opening of 0.
TEST_F(PdfFiles, TheStateOfAFileIsRestoredWithoutReloadOnly) {
    const std::string path = dir.sub("state.pdf");
    ASSERT_TRUE(writePdf(path, 6));
    auto first = pdf::ReaderDocument::open(path, {}, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageNumber(), 1) << "nothing saved yet";
    EXPECT_EQ(first->pageCount(), 6);
    EXPECT_GT(first->fileSize(), 0);
    first->setPageNumber(4);
    first->bookmarks() = {2, 5};
    // The half second checks that the time is stored with its fraction.
    first->setLastOpen(1500000000.5);
    ASSERT_TRUE(first->saveState());
    EXPECT_TRUE(base::Files::exists(pdf::ReaderDocument::statePath(first->guid())));

    auto again = pdf::ReaderDocument::open(path, {}, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pageNumber(), 4);
    EXPECT_EQ(again->bookmarks(), (std::set<int>{2, 5}));
    EXPECT_DOUBLE_EQ(again->lastOpen(), 1500000000.5);

    auto fresh = pdf::ReaderDocument::open(path, {}, true);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->pageNumber(), 1);
    EXPECT_TRUE(fresh->bookmarks().empty());
    EXPECT_EQ(fresh->lastOpen(), 0);
}

// A damaged entry costs that entry and not the rest, but text that is not an object, or that
// carries another file's identity, is dropped whole.
TEST_F(PdfFiles, DamagedSavedStatesAreIgnoredEntryByEntry) {
    const std::string path = dir.sub("state.pdf");
    ASSERT_TRUE(writePdf(path, 6));
    const std::string guid = pdf::ReaderDocument::open(path, {}, true)->guid();
    struct Case {
        const char* what;
        std::string text;
        int page;
        std::set<int> marks;
    };
    // The file has 6 pages. Page 7 falls back to 1 while marks 1 and 6, the first and last pages,
    // are kept. In the last case 0, 9 and -1 are out of range, "4" is text and 2.5 is not whole,
    // so 3 alone remains beside the valid page 2.
    const Case cases[] = {
        {"not JSON", "{page", 1, {}},
        {"a list", "[1, 2]", 1, {}},
        {"another file's", R"({"guid":"0123","pageNumber":3})", 1, {}},
        {"page past the end", R"({"guid":")" + guid + R"(","pageNumber":7,"bookmarks":[1,6]})", 1, {1, 6}},
        {"page as text", R"({"guid":")" + guid + R"(","pageNumber":"3"})", 1, {}},
        {"marks out of range and of other kinds", R"({"guid":")" + guid + R"(","pageNumber":2,"bookmarks":[0,3,9,"4",-1,2.5]})",
         2, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set-up may have removed the folder of the states; writeFile makes the missing parent
        // folders again.
        writeFile(pdf::ReaderDocument::statePath(guid), c.text);
        auto doc = pdf::ReaderDocument::open(path, {}, false);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->pageNumber(), c.page);
        EXPECT_EQ(doc->bookmarks(), c.marks);
    }
}
