// Local documents as the browser engine sees them: the address of a
// document on its folder's origin, the files a request may be answered with,
// and the base64 of the pictures on the pipe.
#include "platform/base/Files.h"
#include "platform/base/Url.h"
#include "platform/web/LocalContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct LocalContentTest : ::testing::Test {
    void SetUp() override {
        std::filesystem::create_directories(dir.sub("book/css"));
        base::Files::writeAtomic(dir.sub("book/index.html"), "<p>");
        base::Files::writeAtomic(dir.sub("book/css/a b.css"), "p{}");
        base::Files::writeAtomic(dir.sub("secret.txt"), "secret");
        std::filesystem::create_symlink(dir.sub("secret.txt"), dir.sub("book/link.txt"));
    }
    std::string fileUrl(const std::string& path) { return base::Url::fileUrl(path).toString(); }
    testsupport::TempDir dir;
};

TEST_F(LocalContentTest, ADocumentGetsAnAddressOnItsFolderOriginAndNeverAFileAddress) {
    auto doc = web::LocalContent::document(fileUrl(dir.sub("book/index.html")) + "#part2", "");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root, std::filesystem::weakly_canonical(dir.sub("book")).native());
    EXPECT_EQ(doc->path, "/index.html#part2");
    doc->placeAt("r1.localhost", 4321);
    EXPECT_EQ(doc->address, "http://r1.localhost:4321/index.html#part2");
    for (const char* local : {"http://r1.localhost:4321/index.html", "http://localhost/", "http://A.B.LOCALHOST./x"})
        EXPECT_TRUE(web::LocalContent::isLocalAddress(local)) << local;
    for (const char* other : {"http://example.org/index.html", "http://notlocalhost/", "http://localhost.example.org/",
                              "http://127.0.0.1:4321/"})
        EXPECT_FALSE(web::LocalContent::isLocalAddress(other)) << other;

    // A wider root keeps the sub-folder in the address.
    auto wide = web::LocalContent::document(fileUrl(dir.sub("book/css/a b.css")), dir.path());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->path, "/book/css/a%20b.css");

    // Outside its root, or not a file address: no document.
    EXPECT_FALSE(web::LocalContent::document(fileUrl(dir.sub("secret.txt")), dir.sub("book")));
    EXPECT_FALSE(web::LocalContent::document(fileUrl(dir.sub("book/link.txt")), ""));
    EXPECT_FALSE(web::LocalContent::document("http://example.org/index.html", ""));
}

// Each request is checked, then its file opened as the browser's turn for
// it comes (perhaps seconds later): what changed in between is done by the
// row's `meanwhile`, on a book made afresh for each row. The files are opened
// with openat2 and by the walk of kernels without it.
TEST_F(LocalContentTest, RequestsAreAnsweredOnlyWithFilesInsideTheRoot) {
    namespace fs = std::filesystem;
    const std::string book = dir.sub("book");
    auto doc = web::LocalContent::document(fileUrl(book + "/index.html"), "");
    ASSERT_TRUE(doc);
    doc->placeAt("r1.localhost", 4321);
    std::string base = "http://r1.localhost:4321";
    fs::create_directories(dir.sub("elsewhere/sub"));
    base::Files::writeAtomic(dir.sub("elsewhere/sub/inner.bin"), "outside");
    base::Files::writeAtomic(dir.sub("elsewhere/index.html"), "outside");
    auto makeBook = [&] {
        fs::remove_all(book);
        fs::remove_all(dir.sub("book-was"));
        fs::create_directories(book + "/css");
        fs::create_directories(book + "/sub/deeper");
        base::Files::writeAtomic(book + "/index.html", "<p>");
        base::Files::writeAtomic(book + "/css/a b.css", "p{}");
        base::Files::writeAtomic(book + "/sub/inner.bin", "inner");
        base::Files::writeAtomic(book + "/sub/deeper/far.bin", "far");
        fs::create_symlink(dir.sub("secret.txt"), book + "/link.txt");
        fs::create_symlink(book + "/index.html", book + "/inner-link.html");
    };
    struct Case {
        std::string url;
        std::string file;                      // empty: refused at once
        std::function<void()> meanwhile = {};  // after the check, before the open
        std::string served = {};               // empty: the open is refused
    };
    const std::vector<Case> cases = {
        {base + "/index.html", "index.html", {}, "<p>"},
        {base + "/css/a%20b.css", "css/a b.css", {}, "p{}"},
        {base + "/css/../index.html", "index.html", {}, "<p>"},
        {base + "/sub/deeper/far.bin", "sub/deeper/far.bin", {}, "far"},
        {base + "/inner-link.html", "index.html", {}, "<p>"},   // a link within: its file
        {base + "/../secret.txt", ""},
        {base + "/%2e%2e/secret.txt", ""},
        {base + "/link.txt", ""},              // a link leading out
        {base + "/css", ""},                   // a folder
        {base + "/missing.html", ""},
        {"http://r1.localhost:8080/index.html", ""},   // another port
        {"http://r1.localhost/index.html", ""},
        {"http://other.localhost:4321/index.html", ""},
        {"http://example.org/index.html", ""},
        {"file://" + book + "/index.html", ""},
        // The file swapped for a link leading out.
        {base + "/sub/inner.bin", "sub/inner.bin",
         [&] {
             fs::remove(book + "/sub/inner.bin");
             fs::create_symlink(dir.sub("secret.txt"), book + "/sub/inner.bin");
         }},
        // A folder on its path swapped for a link to a folder outside.
        {base + "/sub/inner.bin", "sub/inner.bin",
         [&] {
             fs::rename(book + "/sub", book + "/sub-was");
             fs::create_directory_symlink(dir.sub("elsewhere/sub"), book + "/sub");
         }},
        {base + "/sub/deeper/far.bin", "sub/deeper/far.bin",
         [&] {
             fs::rename(book + "/sub", book + "/sub-was");
             fs::create_directory_symlink(book + "/sub-was", book + "/sub");   // even to one inside
         }},
        // The root itself swapped for a link.
        {base + "/index.html", "index.html",
         [&] {
             fs::rename(book, dir.sub("book-was"));
             fs::create_directory_symlink(dir.sub("elsewhere"), book);
         }},
        // The file swapped for a folder.
        {base + "/index.html", "index.html",
         [&] {
             fs::remove(book + "/index.html");
             fs::create_directory(book + "/index.html");
         }},
    };
    for (bool walk : {false, true}) {
        web::LocalContent::setWalkComponents(walk);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url + (walk ? " (walked)" : " (openat2)"));
            makeBook();
            auto file = web::LocalContent::fileFor(*doc, c.url);
            if (c.file.empty()) {
                EXPECT_FALSE(file);
                continue;
            }
            ASSERT_TRUE(file);
            EXPECT_EQ(*file, doc->root + "/" + c.file);
            if (c.meanwhile) c.meanwhile();
            auto opened = web::LocalContent::openFile(doc->root, *file);
            if (c.served.empty()) {
                EXPECT_FALSE(opened);
                if (opened) ::close(opened->fd);
                continue;
            }
            ASSERT_TRUE(opened);
            std::string bytes(opened->size + 1, '\0');
            bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(opened->fd, bytes.data(), bytes.size()), 0)));
            ::close(opened->fd);
            EXPECT_EQ(opened->size, c.served.size());
            EXPECT_EQ(bytes, c.served);
        }
    }
    web::LocalContent::setWalkComponents(false);
    // Files that are not the root's, asked for directly: outside it, on a
    // path that is not canonical, or in a sibling folder whose name extends
    // the root's (it must not map onto a file inside: "book/Y/a.txt").
    makeBook();
    fs::create_directories(book + "/Y");
    fs::create_directories(book + "XY");
    base::Files::writeAtomic(book + "/Y/a.txt", "inside");
    base::Files::writeAtomic(book + "XY/a.txt", "sibling");
    for (const std::string& file : {dir.sub("secret.txt"), book + "/sub/../index.html", book + "XY/a.txt",
                                    book + "/", book, std::string("index.html")}) {
        SCOPED_TRACE(file);
        auto opened = web::LocalContent::openFile(doc->root, file);
        EXPECT_FALSE(opened);
        if (opened) ::close(opened->fd);
    }
    auto inside = web::LocalContent::openFile(doc->root, book + "/Y/a.txt");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->size, 6u);
    ::close(inside->fd);
}

TEST(LocalContentTypes, ContentTypesFollowTheExtension) {
    EXPECT_EQ(web::LocalContent::mimeType("a/INDEX.HTML"), "text/html; charset=utf-8");
    EXPECT_EQ(web::LocalContent::mimeType("x.xhtml"), "application/xhtml+xml; charset=utf-8");
    EXPECT_EQ(web::LocalContent::mimeType("s.css"), "text/css; charset=utf-8");
    EXPECT_EQ(web::LocalContent::mimeType("p.png"), "image/png");
    EXPECT_EQ(web::LocalContent::mimeType("noextension"), "application/octet-stream");
}

TEST(Base64, RoundTripsEveryLengthAndRefusesBadText) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        auto text = web::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(web::base64Decode(text), bytes);
        bytes.push_back(static_cast<char>(i * 37 + 200));
    }
    EXPECT_EQ(web::base64Encode(reinterpret_cast<const std::uint8_t*>("Man"), 3), "TWFu");
    EXPECT_EQ(web::base64Decode("TWE="), "Ma");
    EXPECT_FALSE(web::base64Decode("TW!u"));
    EXPECT_FALSE(web::base64Decode("TWF"));
    EXPECT_FALSE(web::base64Decode("T==="));
}

} // namespace
