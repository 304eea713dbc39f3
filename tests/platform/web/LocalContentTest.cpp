// Local documents as the browser engine sees them: the host standing for a
// folder, the files a request may be answered with, and the base64 of the
// bodies and pictures on the pipe.
#include "platform/base/Files.h"
#include "platform/base/Url.h"
#include "platform/web/LocalContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST_F(LocalContentTest, ADocumentGetsAnAddressOnItsFolderHostAndNeverAFileAddress) {
    auto doc = web::LocalContent::document(fileUrl(dir.sub("book/index.html")) + "#part2", "");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root, std::filesystem::weakly_canonical(dir.sub("book")).native());
    EXPECT_EQ(doc->address, "http://" + doc->host + "/index.html#part2");
    EXPECT_TRUE(web::LocalContent::isLocalAddress(doc->address));
    EXPECT_FALSE(web::LocalContent::isLocalAddress("http://example.org/index.html"));

    // A wider root keeps the sub-folder in the address; another root gets
    // another host.
    auto wide = web::LocalContent::document(fileUrl(dir.sub("book/css/a b.css")), dir.path());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->address, "http://" + wide->host + "/book/css/a%20b.css");
    EXPECT_NE(wide->host, doc->host);

    // Outside its root, or not a file address: no document.
    EXPECT_FALSE(web::LocalContent::document(fileUrl(dir.sub("secret.txt")), dir.sub("book")));
    EXPECT_FALSE(web::LocalContent::document(fileUrl(dir.sub("book/link.txt")), ""));
    EXPECT_FALSE(web::LocalContent::document("http://example.org/index.html", ""));
}

TEST_F(LocalContentTest, RequestsAreAnsweredOnlyWithFilesInsideTheRoot) {
    auto doc = web::LocalContent::document(fileUrl(dir.sub("book/index.html")), "");
    ASSERT_TRUE(doc);
    std::string base = "http://" + doc->host;
    struct Case {
        std::string url;
        std::string file;   // empty: refused
    };
    const Case cases[] = {
        {base + "/index.html", "index.html"},
        {base + "/css/a%20b.css", "css/a b.css"},
        {base + "/css/../index.html", "index.html"},
        {base + "/../secret.txt", ""},
        {base + "/%2e%2e/secret.txt", ""},
        {base + "/link.txt", ""},              // a link leading out
        {base + "/css", ""},                   // a folder
        {base + "/missing.html", ""},
        {base + ":8080/index.html", ""},       // another port
        {"http://other.bookloom.invalid/index.html", ""},
        {"http://example.org/index.html", ""},
        {"file://" + dir.sub("book/index.html"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto file = web::LocalContent::fileFor(*doc, c.url);
        if (c.file.empty()) {
            EXPECT_FALSE(file);
        } else {
            ASSERT_TRUE(file);
            EXPECT_EQ(*file, doc->root + "/" + c.file);
        }
    }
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
