/*
 * Draws a two-page PDF through the writer's contexts, then reads the file back with Poppler to
 * check page count, sizes and text. The writer is finished and destroyed in an inner scope before
 * the file is opened. A second test covers outputs that cannot be written, reported by finish() or
 * isValid().
 */
#include "ImageFixtures.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/PdfWriter.h"

#include <gtest/gtest.h>

#include <poppler.h>

#include <fstream>
#include <iterator>

using namespace gfx;

TEST(PdfWriter, WritesOnePagePerContext) {
    std::string path = gfxtest::tempDir() + "/out.pdf";
    {
        PdfWriter writer(path);
        ASSERT_TRUE(writer.isValid());
        Context* page = writer.beginPage();
        ASSERT_TRUE(page);
        page->setFillColor(Color::red());
        page->fillRect(Rect(36, 36, 100, 100));
        page->drawImage(gfxtest::solid(8, 8, gfxtest::kBlue), Rect(200, 36, 50, 50));
        page->drawText("Hello 你好", Font::system(14), Point{36, 200});
        Context* second = writer.beginPage({300, 200});
        ASSERT_TRUE(second);
        second->fillRect(Rect(0, 0, 10, 10));
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(writer.pageCount(), 2);
        // A finished writer hands out no more pages, though pageCount() still answers.
        EXPECT_FALSE(writer.beginPage());
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");

    GError* error = nullptr;
    // Poppler opens a URI, and the conversion returns null for a relative path, so tempDir() has
    // to be absolute.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    ASSERT_TRUE(doc) << (error ? error->message : "");
    ASSERT_EQ(poppler_document_get_n_pages(doc), 2);
    double w = 0, h = 0;
    PopplerPage* p0 = poppler_document_get_page(doc, 0);
    poppler_page_get_size(p0, &w, &h);
    // A page begun without a size is 595 x 842 points, A4 in whole points.
    EXPECT_DOUBLE_EQ(w, 595);
    EXPECT_DOUBLE_EQ(h, 842);
    gchar* text = poppler_page_get_text(p0);
    EXPECT_NE(std::string(text).find("Hello"), std::string::npos);
    g_free(text);
    g_object_unref(p0);
    PopplerPage* p1 = poppler_document_get_page(doc, 1);
    poppler_page_get_size(p1, &w, &h);
    EXPECT_DOUBLE_EQ(w, 300);
    EXPECT_DOUBLE_EQ(h, 200);
    g_object_unref(p1);
    g_object_unref(doc);
}

TEST(PdfWriter, UnwritablePathFails) {
    PdfWriter writer(gfxtest::tempDir() + "/missing-folder/out.pdf");
    Context* page = writer.beginPage();
    // Either a context or null is accepted here; the failure must show by finish().
    if (page) page->fillRect(Rect(0, 0, 1, 1));
    EXPECT_FALSE(writer.finish());
    PdfWriter empty("");
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.beginPage());
}
