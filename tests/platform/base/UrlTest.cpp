/*
 * Checks URL parsing, file URLs and percent coding, including the way back from parts to text.
 * Accessors give decoded parts, while toString encodes them again.
 */
#include "platform/base/Url.h"

#include <gtest/gtest.h>

using namespace base;

TEST(Url, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        const char* scheme;
        const char* host;
        const char* path;
        const char* query;
    };
    // The scheme is lowercased but the host keeps its case, and the fragment "top" stays out of
    // the query. Rejected are texts without a scheme, a scheme that starts with a digit, a blank
    // in the host and a port above 65535.
    const Case cases[] = {
        {"http://www.example.org/a%20b/c?x=1#top", true, "http", "www.example.org", "/a b/c", "x=1"},
        {"HTTPS://Host:8080", true, "https", "Host", "", ""},
        {"mailto:someone@example.org", true, "mailto", "", "someone@example.org", ""},
        {"file:///tmp/%E4%B8%AD.epub", true, "file", "", "/tmp/\xE4\xB8\xAD.epub", ""},
        {"www.example.org", false, "", "", "", ""},
        {"/just/a/path", false, "", "", "", ""},
        {"1http://x", false, "", "", "", ""},
        {"http://a b", false, "", "", "", ""},
        {"http://host:99999/", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_EQ(url.has_value(), c.ok);
        if (!url) continue;
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
    }
    EXPECT_EQ(Url::parse("HTTPS://Host:8080")->port(), 8080);
    EXPECT_EQ(Url::parse("http://www.example.org/a%20b/c?x=1#top")->toString(),
              "http://www.example.org/a%20b/c?x=1#top");
}

TEST(Url, FileUrlsAndPercentCoding) {
    // The # belongs to the file name, so it must be written as %23; left bare, it would start a
    // fragment when the text is parsed again.
    Url url = Url::fileUrl("/books/my book/\xE4\xB8\xAD#1.html");
    EXPECT_EQ(url.toString(), "file:///books/my%20book/%E4%B8%AD%231.html");
    EXPECT_EQ(url.path(), "/books/my book/\xE4\xB8\xAD#1.html");
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_EQ(Url::parse(url.toString())->path(), url.path());

    // The second argument names characters to leave as they are, here the slash.
    EXPECT_EQ(Url::percentEncode("a b/c~", "/"), "a%20b/c~");
    EXPECT_EQ(Url::percentDecode("%41%2f%zz%4"), "A/%zz%4");   // invalid escapes are kept
    EXPECT_EQ(Url::percentDecode("..%2F..%2Fetc"), "../../etc");
}
