// The EPUB reader's chapters and pages laid out by the real browser engine:
// pagination in columns one window wide, the text size changing the layout,
// the search marks and their positions, and the page scroll.
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageViewController.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"
#include "readers/EpubHighlighter.h"
#include "readers/SearchResult.h"
#include "readers/SearchResultsViewController.h"
#include "tests/readers/EpubFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/RealTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::spinUntil;

// Paragraphs of plain words, with "lantern" once in the n-th paragraph when
// marked >= 0.
std::string paragraphs(int count, int marked = -1) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "<p>Paragraph " + std::to_string(i) +
               " walks along the river bank where the reeds bend low in the evening wind and the water";
        if (i == marked) out += " holds a lantern";
        out += " carries small boats past the mill towards the sea.</p>";
    }
    return out;
}

std::string withStyle(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Styled</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>" + body + "</body></html>";
}

// The hit records a marked page keeps in `results` ("top,left,escaped
// text;..."), in the order given.
struct ResultRecord {
    int top = 0;
    int left = 0;
    std::string escapedText;
};
std::vector<ResultRecord> resultRecords(const std::string& results) {
    std::vector<ResultRecord> records;
    std::stringstream all(results);
    for (std::string record; std::getline(all, record, ';');) {
        std::vector<std::string> fields;
        std::stringstream parts(record);
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        if (fields.size() == 3) records.push_back({std::stoi(fields[0]), std::stoi(fields[1]), fields[2]});
    }
    return records;
}

class ChapterDone : public ChapterDelegate {
public:
    void chapterDidFinishLoad(Chapter*) override { ++finished; }
    int finished = 0;
};

class EpubEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
        ui::Device::current().useProfile("tablet");
    }

    // A book whose chapters are Text/cN.xhtml with the given documents,
    // opened and unpacked. Its chapters run their scripts, as its package
    // declares, unless `scripted` is false.
    std::shared_ptr<EPub> openBook(const std::vector<std::string>& documents,
                                   const std::vector<testsupport::ZipItem>& files = {}, bool scripted = true) {
        std::string manifest = "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
        std::string spine;
        std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()},
                                               {"OEBPS/Styles/book.css", "p { margin: 0 0 8px 0; }"}};
        items.insert(items.end(), files.begin(), files.end());
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += manifestItem(id, scripted);
            spine += "<itemref idref=\"" + id + "\"/>";
            items.push_back({"OEBPS/Text/" + id + ".xhtml", documents[i]});
        }
        items.push_back({"OEBPS/content.opf", package(manifest, spine)});
        const std::string path = dir.sub("book.epub");
        EXPECT_TRUE(epubtest::writeEpub(path, items));
        auto book = std::make_shared<EPub>(path);
        EXPECT_EQ(book->spineArray().size(), documents.size());
        return book;
    }

    // The manifest item of chapter Text/<id>.xhtml, its scripts declared or
    // not, and the EPUB 3 package that can declare them.
    static std::string manifestItem(const std::string& id, bool scripted) {
        return "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"" +
               (scripted ? " properties=\"scripted\"" : "") + "/>";
    }
    static std::string package(const std::string& manifest, const std::string& spine) {
        return epubtest::packageXml(manifest, spine, "3.0");
    }

    // Paginates one chapter of the book and answers its page count.
    int paginate(EPub& book, std::size_t index, const gfx::Rect& window, int textSize) {
        const auto& chapter = book.spineArray().at(index);
        auto done = std::make_shared<ChapterDone>();
        chapter->setDelegate(done);
        chapter->setContentRoot(book.unpackFolder());
        chapter->loadChapterWithWindowSize(window, textSize);
        EXPECT_TRUE(spinUntil([&] { return done->finished == 1; })) << "chapter " << index;
        return chapter->pageCount();
    }

    // A page of the reading screen showing page `page` of chapter `index`,
    // styled and scrolled (the scroll is the last script it runs).
    base::Strong<ContentViewController> showPage(const std::shared_ptr<EPub>& book, int index, int page,
                                                 std::shared_ptr<SearchResult> hit = nullptr, int textSize = 100,
                                                 std::chrono::seconds limit = testsupport::kPatience) {
        auto content = base::make<ContentViewController>();
        content->setLoadedEpub(book);
        content->setCurrentTextSize(textSize);
        content->loadSpine(index, page, std::move(hit));
        const double x = page * static_cast<double>(content->curWebView()->bounds().size.width);
        // Scripts answer in order: once the scroll is where the page puts it,
        // every styling script before it has run.
        // (A right-to-left document scrolls leftwards, to -x.)
        EXPECT_TRUE(spinUntil([&] {
            auto at = evaluate(*content->curWebView(), "typeof pageScroll == 'function' ? window.scrollX : -1", true);
            return at && std::abs(std::stod(*at)) == x;
        }, limit)) << "page " << page;
        return content;
    }

    // Runs a script in the document's own script world, or, when
    // `isolated`, in the view's own world where the reader's marking runs.
    static std::optional<std::string> evaluate(web::WebView& view, const std::string& script, bool isolated = false) {
        std::optional<std::string> answer;
        bool answered = false;
        auto take = [&](std::optional<std::string> text) {
            answer = std::move(text);
            answered = true;
        };
        if (isolated) view.evaluateIsolated(script, take);
        else view.evaluate(script, take);
        EXPECT_TRUE(spinUntil([&] { return answered; })) << script;
        return answer;
    }

    static int evaluateInt(web::WebView& view, const std::string& script) {
        auto answer = evaluate(view, script);
        return answer ? std::stoi(*answer) : -1;
    }

    static gfx::ImagePtr snapshot(web::WebView& view) {
        gfx::ImagePtr picture;
        bool answered = false;
        view.snapshot([&](gfx::ImagePtr image) {
            picture = std::move(image);
            answered = true;
        });
        EXPECT_TRUE(spinUntil([&] { return answered; }));
        return picture;
    }

    testsupport::TempDir dir;
};

} // namespace

// Long chapters give several pages and short ones one, with or without a
// style sheet of their own (a chapter without one is given an empty one
// for the column rules).
TEST_F(EpubEngineTest, ChaptersPaginateInColumnsOfTheWindow) {
    auto book = openBook({withStyle(paragraphs(60)), withStyle(paragraphs(1)),
                          epubtest::chapterXhtml("Bare", paragraphs(60)), epubtest::chapterXhtml("Short", "<p>A</p>")});
    const gfx::Rect window(0, 0, 400, 300);
    struct Case { std::size_t chapter; bool several; };
    const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        const int pages = paginate(*book, c.chapter, window, 100);
        if (c.several)
            EXPECT_GT(pages, 2) << "chapter " << c.chapter;
        else
            EXPECT_EQ(pages, 1) << "chapter " << c.chapter;
    }

    // The shown page's document is exactly its columns wide, one window each.
    for (std::size_t chapter : {std::size_t{0}, std::size_t{2}}) {
        auto content = showPage(book, static_cast<int>(chapter), 0);
        web::WebView& view = *content->curWebView();
        const int width = view.bounds().size.width;
        const int pages = paginate(*book, chapter, gfx::Rect(0, 0, width, view.bounds().size.height), 100);
        EXPECT_EQ(evaluateInt(view, "document.documentElement.scrollWidth"), pages * width) << "chapter " << chapter;
        // The rules are the view's own: none of the document's sheets (its
        // own book.css or none), and no element of it.
        EXPECT_EQ(evaluate(view, "document.styleSheets.length + ',' + document.querySelectorAll('style').length"),
                  chapter == 0 ? "1,0" : "0,0")
            << "chapter " << chapter;
    }
}

// The text size changes the layout: twice the size gives more pages, half
// the size fewer, and the page shows the text at the size.
TEST_F(EpubEngineTest, TheTextSizeChangesTheLayout) {
    auto book = openBook({withStyle(paragraphs(40)), epubtest::chapterXhtml("Bare", paragraphs(40))});
    const gfx::Rect window(0, 0, 400, 300);
    for (std::size_t chapter : {std::size_t{0}, std::size_t{1}}) {
        const int normal = paginate(*book, chapter, window, 100);
        const int large = paginate(*book, chapter, window, 200);
        const int small = paginate(*book, chapter, window, 50);
        EXPECT_GT(large, normal + normal / 2) << "chapter " << chapter;
        EXPECT_LT(small, normal) << "chapter " << chapter;
        EXPECT_GE(small, 1) << "chapter " << chapter;
    }
    auto normalPage = showPage(book, 0, 0, nullptr, 100);
    auto largePage = showPage(book, 0, 0, nullptr, 200);
    const std::string lineHeight = "document.querySelector('p').getBoundingClientRect().height";
    EXPECT_GT(evaluateInt(*largePage->curWebView(), lineHeight), evaluateInt(*normalPage->curWebView(), lineHeight));
}

// A page made for a search hit marks every occurrence, and the records in
// `results` place each hit on its page: left over the window width.
TEST_F(EpubEngineTest, TheHighlighterMarksHitsOnTheirPages) {
    // "lantern" in paragraph 2 (the first page) and in paragraph 45 (a later page).
    const std::string first = paragraphs(60, 2);
    const std::string second = paragraphs(60, 45);
    const std::string cut = "<p>Paragraph 45 ";
    const std::string withTwo = first.substr(0, first.find(cut)) + second.substr(second.find(cut));
    auto book = openBook({withStyle(withTwo)});
    auto hit = std::make_shared<SearchResult>(0, 0, 0, "a lantern", "LANTERN");
    auto content = showPage(book, 0, 0, hit);
    web::WebView& view = *content->curWebView();
    const int width = view.bounds().size.width;
    const int pages = paginate(*book, 0, gfx::Rect(0, 0, width, view.bounds().size.height), 100);
    ASSERT_GT(pages, 2);

    // The hit the page shows is marked; the other one is painted.
    EXPECT_EQ(evaluateInt(view, "document.getElementsByTagName('highlight').length"), 1);
    EXPECT_EQ(evaluate(view, "getComputedStyle(document.getElementsByTagName('highlight')[0]).backgroundColor"),
              "rgb(255, 255, 0)");
    EXPECT_EQ(evaluate(view, "CSS.highlights.get('" + std::string(epub::kHitsHighlightName) + "').size"), "2");
    // The marking keeps its records where it ran.
    const auto results = evaluate(view, "results", true);
    ASSERT_TRUE(results.has_value());
    std::vector<std::vector<std::string>> records;
    std::stringstream all(*results);
    for (std::string record; std::getline(all, record, ';');) {
        if (record.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream parts(record);
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        records.push_back(fields);
    }
    ASSERT_EQ(records.size(), 2u) << *results;
    std::vector<int> hitPages;
    for (const auto& fields : records) {
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_TRUE(epub::isEscapedText(fields[2])) << fields[2];
        hitPages.push_back(std::stoi(fields[1]) / width);
        // The context decodes once into the text around the hit.
        auto context = evaluate(view, "unescape(\"" + fields[2] + "\")");
        ASSERT_TRUE(context.has_value());
        EXPECT_NE(context->find("lantern"), std::string::npos) << *context;
    }
    // Each record's page is the page that shows the mark: run again where
    // the second hit is shown, the marking marks that one instead, and
    // records the same hits.
    const std::string markPage =
        "Math.floor((document.getElementsByTagName('highlight')[0].getBoundingClientRect().left + window.scrollX) / " +
        std::to_string(width) + ")";
    EXPECT_EQ(evaluateInt(view, markPage), hitPages[0]);
    const auto text = evaluate(view, "document.body.textContent");
    evaluate(view, "pageScroll(" + std::to_string(hitPages[1] * width) + ")", true);
    EXPECT_EQ(evaluate(view, epub::highlightScript("LANTERN"), true), "2");
    EXPECT_EQ(evaluateInt(view, "document.getElementsByTagName('highlight').length"), 1);
    EXPECT_EQ(evaluateInt(view, markPage), hitPages[1]);
    EXPECT_EQ(evaluate(view, "results", true), results);
    EXPECT_EQ(evaluate(view, "document.body.textContent"), text);
    EXPECT_EQ(hitPages[0], 0);
    EXPECT_GT(hitPages[1], 0);
    EXPECT_LT(hitPages[1], pages);

    // A query with quotes and a script end stays a text to look for.
    EXPECT_EQ(evaluate(view, epub::highlightScript("\"); window.broken = 1; (\"</script>")), "0");
    EXPECT_EQ(evaluate(view, "typeof window.broken"), "undefined");
}

// Each page scrolls its document to its own column: the pictures of pages
// 0 and 1 differ, and page 1 shown twice looks the same.
TEST_F(EpubEngineTest, APageScrollsToItsColumn) {
    auto book = openBook({withStyle(paragraphs(60))});
    auto first = showPage(book, 0, 0);
    auto second = showPage(book, 0, 1);
    auto secondAgain = showPage(book, 0, 1);
    EXPECT_EQ(evaluateInt(*second->curWebView(), "window.scrollX"), second->curWebView()->bounds().size.width);
    auto a = snapshot(*first->curWebView());
    auto b = snapshot(*second->curWebView());
    auto c = snapshot(*secondAgain->curWebView());
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(a->size().width, b->size().width);
    ASSERT_EQ(a->size().height, b->size().height);
    auto differing = [](const gfx::Image& x, const gfx::Image& y) {
        int count = 0;
        for (int py = 0; py < x.size().height; py += 4)
            for (int px = 0; px < x.size().width; px += 4)
                if (x.pixelAt(px, py) != y.pixelAt(px, py)) ++count;
        return count;
    };
    EXPECT_GT(differing(*a, *b), 50);
    EXPECT_EQ(differing(*b, *c), 0);
    // The page shows text: dark pixels on the white.
    int dark = 0;
    for (int py = 0; py < b->size().height; py += 2)
        for (int px = 0; px < b->size().width; px += 2)
            if ((b->pixelAt(px, py) & 0xffu) < 0x80u) ++dark;
    EXPECT_GT(dark, 20);
}

// The reading screen counts the whole book with the engine, chapter after
// chapter, then labels the first page "1/N" and shows its text.
TEST_F(EpubEngineTest, TheScreenCountsTheBookAndShowsItsFirstPage) {
    auto book = openBook({withStyle(paragraphs(60)), epubtest::chapterXhtml("Bare", paragraphs(30)),
                          withStyle(paragraphs(1))});
    const std::string path = book->epubFilePath();
    book.reset();
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "?/?");
    ASSERT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
    int counted = 0;
    for (const auto& chapter : screen->getLoadedEpub()->spineArray()) {
        EXPECT_GE(chapter->pageCount(), 1) << chapter->chapterIndex();
        counted += chapter->pageCount();
    }
    EXPECT_GT(counted, 4);
    EXPECT_EQ(screen->getTotalPagesCount(), counted);
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/" + std::to_string(counted));

    auto page = screen->getCurContentViewController();
    ASSERT_TRUE(page);
    web::WebView& view = *page->curWebView();
    ASSERT_TRUE(spinUntil([&] {
        auto at = evaluate(view, "typeof pageScroll", true);
        return at == "function";
    }));
    EXPECT_EQ(evaluateInt(view, "window.scrollX"), 0);
    EXPECT_EQ(evaluateInt(view, "document.documentElement.scrollWidth"),
              screen->getLoadedEpub()->spineArray().front()->pageCount() * view.bounds().size.width);
    auto picture = snapshot(view);
    ASSERT_TRUE(picture);
    int dark = 0;
    for (int py = 0; py < picture->size().height; py += 2)
        for (int px = 0; px < picture->size().width; px += 2)
            if ((picture->pixelAt(px, py) & 0xffu) < 0x80u) ++dark;
    EXPECT_GT(dark, 20);
}

namespace {

int darkPixels(const gfx::Image& picture) {
    int dark = 0;
    for (int py = 0; py < picture.size().height; py += 2)
        for (int px = 0; px < picture.size().width; px += 2)
            if ((picture.pixelAt(px, py) & 0xffu) < 0x80u) ++dark;
    return dark;
}

} // namespace

// A right-to-left chapter's columns run leftwards: its pages are counted
// and scrolled to in its own direction, so each page shows its own text,
// and its search hits lie on pages from the first on.
TEST_F(EpubEngineTest, ARightToLeftChapterPagesInItsOwnDirection) {
    const std::string first = paragraphs(60, 1);
    const std::string second = paragraphs(60, 50);
    const std::string cut = "<p>Paragraph 50 ";
    const std::string body = first.substr(0, first.find(cut)) + second.substr(second.find(cut));
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"rtl\" "
        "lang=\"ar\"><head><title>RTL</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
        "</head><body>" + body + "</body></html>";
    auto book = openBook({document});
    auto probe = showPage(book, 0, 0);
    const gfx::Rect bounds = probe->curWebView()->bounds();
    const int width = bounds.size.width;
    const int pages = paginate(*book, 0, gfx::Rect(0, 0, width, bounds.size.height), 100);
    ASSERT_GT(pages, 2);

    std::vector<gfx::ImagePtr> pictures;
    for (int page : {0, 1, pages - 1}) {
        auto content = showPage(book, 0, page);
        auto picture = snapshot(*content->curWebView());
        ASSERT_TRUE(picture);
        EXPECT_GT(darkPixels(*picture), 20) << "page " << page << " shows text";
        pictures.push_back(picture);
    }
    auto differing = [](const gfx::Image& x, const gfx::Image& y) {
        int count = 0;
        for (int py = 0; py < x.size().height; py += 4)
            for (int px = 0; px < x.size().width; px += 4)
                if (x.pixelAt(px, py) != y.pixelAt(px, py)) ++count;
        return count;
    };
    EXPECT_GT(differing(*pictures[0], *pictures[1]), 50);
    EXPECT_GT(differing(*pictures[1], *pictures[2]), 50);

    // The hits: the first on the first page, the second on a later page.
    auto hit = std::make_shared<SearchResult>(0, 0, 0, "a lantern", "lantern");
    auto marked = showPage(book, 0, 0, hit);
    const auto results = evaluate(*marked->curWebView(), "results", true);
    ASSERT_TRUE(results.has_value());
    auto records = resultRecords(*results);
    ASSERT_EQ(records.size(), 2u) << *results;
    EXPECT_EQ(records[0].left / width, 0) << *results;
    EXPECT_GT(records[1].left / width, 0) << *results;
    EXPECT_LT(records[1].left / width, pages) << *results;
}

// The highlighter folds case as the search's text filter does: accented
// capitals, Cyrillic capitals and a sharp s written as "SS" are all found,
// and exactly the letters of each hit are marked; also in a paragraph of
// ASCII text only (folded all at once), by a query that is not.
TEST_F(EpubEngineTest, TheHighlighterFoldsCaseInEveryScript) {
    auto book = openBook({withStyle("<p>Un \u00c9T\u00c9 \u00e0 \u041c\u041e\u0421\u041a\u0412\u0410, "
                                    "la STRASSE et la stra\u00dfe.</p><p>In ASCII: the Strasse, a FILE.</p>")});
    auto content = showPage(book, 0, 0);
    web::WebView& view = *content->curWebView();
    struct Case { const char* query; const char* hits; const char* marks; };
    const Case cases[] = {{"\u00e9t\u00e9", "1", "\u00c9T\u00c9"},
                          {"\u043c\u043e\u0441\u043a\u0432\u0430", "1", "\u041c\u041e\u0421\u041a\u0412\u0410"},
                          {"stra\u00dfe", "3", "STRASSE|stra\u00dfe|Strasse"},
                          {"\ufb01le", "1", "FILE"},
                          {"ascii: THE", "1", "ASCII: the"}};
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(view, epub::highlightScript(c.query)), c.hits) << c.query;
        EXPECT_EQ(evaluate(view, "Array.prototype.map.call(document.getElementsByTagName('highlight'), "
                                 "function (m) { return m.textContent; }).filter(function (t, i, all) { "
                                 "return all.indexOf(t) == i; }).join('|')"),
                  c.marks)
            << c.query;
        // Unmark for the next query.
        evaluate(view, "Array.prototype.slice.call(document.getElementsByTagName('highlight')).forEach("
                       "function (m) { m.replaceWith(document.createTextNode(m.textContent)); }); "
                       "document.body.normalize(); 0");
    }
}

namespace {

// Pixels of the cover's colour (a pure blue) in a picture of the page.
int coverPixels(const gfx::Image& picture) {
    int blue = 0;
    for (int py = 0; py < picture.size().height; py += 2)
        for (int px = 0; px < picture.size().width; px += 2) {
            const std::uint32_t p = picture.pixelAt(px, py);
            if ((p & 0xffu) > 0xc0u && ((p >> 8) & 0xffu) < 0x40u && ((p >> 16) & 0xffu) < 0x40u) ++blue;
        }
    return blue;
}

// The document of a chapter with the given body, right-to-left or not.
std::string documentWith(const std::string& body, bool rightToLeft, const std::string& rootStyle = {}) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"" +
           std::string(rightToLeft ? " dir=\"rtl\" lang=\"ar\"" : "") +
           (rootStyle.empty() ? "" : " style=\"" + rootStyle + "\"") +
           "><head><title>Doc</title></head><body>" + body + "</body></html>";
}

// Which chapters of a test book declare their scripts: all of them (the
// default), none (false), or those listed.
struct Scripted {
    bool all = true;
    std::set<std::size_t> listed;
    Scripted() = default;
    Scripted(bool every) : all(every) {}
    Scripted(std::initializer_list<std::size_t> chapters) : all(false), listed(chapters) {}
    bool operator()(std::size_t chapter) const { return all || listed.count(chapter) > 0; }
};

} // namespace

class EpubEngineScreenTest : public EpubEngineTest {
protected:
    // A book of the given chapter documents and extra files, opened in a
    // reading screen that has counted it.
    // The chapters listed in `fixed` are pre-paginated by their itemrefs;
    // the chapters run their scripts as `scripted` declares them.
    base::Strong<EPubViewController> openScreen(const std::vector<std::string>& documents,
                                                const std::vector<testsupport::ZipItem>& files,
                                                const std::string& name, const std::set<std::size_t>& fixed = {},
                                                const Scripted& scripted = {}) {
        auto screen = startScreen(documents, files, name, fixed, scripted);
        EXPECT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
        return screen;
    }

    // The same, the screen returned as soon as it starts to open the book.
    base::Strong<EPubViewController> startScreen(const std::vector<std::string>& documents,
                                                 const std::vector<testsupport::ZipItem>& files,
                                                 const std::string& name, const std::set<std::size_t>& fixed,
                                                 const Scripted& scripted) {
        std::string manifest, spine;
        std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()}};
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += manifestItem(id, scripted(i));
            spine += "<itemref idref=\"" + id + "\"" +
                     (fixed.count(i) ? " properties=\"rendition:layout-pre-paginated\"" : "") + "/>";
            items.push_back({"OEBPS/Text/" + id + ".xhtml", documents[i]});
        }
        for (const auto& file : files) {
            items.push_back(file);
            manifest += "<item id=\"f" + std::to_string(items.size()) + "\" href=\"" + file.name.substr(6) +
                        "\" media-type=\"image/png\"/>";
        }
        items.push_back({"OEBPS/content.opf", package(manifest, spine)});
        const std::string path = dir.sub(name);
        EXPECT_TRUE(epubtest::writeEpub(path, items));
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        screen->view();
        screen->loadEpub(base::Url::fileUrl(path).toString());
        return screen;
    }

    // The page after `page` as a swipe gets it, once it shows its page.
    base::Strong<ContentViewController> pageAfter(EPubViewController& screen, ContentViewController& page) {
        auto next = std::dynamic_pointer_cast<ContentViewController>(
            screen.viewControllerAfterViewController(screen.getPageViewController().get(), &page));
        EXPECT_TRUE(next);
        if (next) {
            EXPECT_TRUE(spinUntil([&] { return next->isShowingItsPage(); })) << "page " << next->tag;
        }
        return next;
    }
};

// A cover picture taller than the page, alone in its chapter in any of the
// usual markups, shows whole on page 1, left-to-right and right-to-left;
// the text chapter after it begins on page 2. At A+ the cover is one page
// still.
TEST_F(EpubEngineScreenTest, ACoverTallerThanThePageShowsOnItsOwnFirstPage) {
    std::vector<std::uint32_t> pixels(600u * 1000u, 0xff0000ffu);
    const auto png = gfx::ImageCodec::encodePng({600, 1000}, pixels.data(), 600 * 4);
    const testsupport::ZipItem cover{"OEBPS/Images/cover.png", std::string(png.begin(), png.end())};
    struct Case { const char* markup; bool rightToLeft; };
    const Case cases[] = {
        {"<div><img src=\"../Images/cover.png\" alt=\"cover\"/></div>", false},
        {"<div><img src=\"../Images/cover.png\" alt=\"cover\"/></div>", true},
        {"<p><img src=\"../Images/cover.png\" alt=\"cover\"/></p>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100%\" "
         "height=\"100%\" viewBox=\"0 0 600 1000\" preserveAspectRatio=\"xMidYMid meet\"><image width=\"600\" "
         "height=\"1000\" xlink:href=\"../Images/cover.png\"/></svg>", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup) + (c.rightToLeft ? " rtl" : " ltr"));
        auto screen = openScreen({documentWith(c.markup, c.rightToLeft),
                                  documentWith(paragraphs(2), c.rightToLeft)},
                                 {cover}, "cover" + std::to_string(n++) + ".epub");
        const auto& spine = screen->getLoadedEpub()->spineArray();
        EXPECT_EQ(spine[0]->pageCount(), 1);
        EXPECT_EQ(spine[1]->pageCount(), 1);
        EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/2");
        auto first = screen->getCurContentViewController();
        ASSERT_TRUE(spinUntil([&] { return first->isShowingItsPage(); }));
        auto picture = snapshot(*first->curWebView());
        ASSERT_TRUE(picture);
        // The picture fills most of the page's height: well over a third of
        // the page is cover.
        const int samples = (picture->size().width / 2) * (picture->size().height / 2);
        EXPECT_GT(coverPixels(*picture), samples / 3) << "page 1 shows the cover";
        auto second = pageAfter(*screen, *first);
        ASSERT_TRUE(second);
        auto text = snapshot(*second->curWebView());
        ASSERT_TRUE(text);
        EXPECT_EQ(coverPixels(*text), 0) << "page 2 shows no cover";
        EXPECT_GT(darkPixels(*text), 20) << "page 2 shows the text";

        // At a larger text size, which zooms the chapter's lengths, the
        // cover is fitted to the page still.
        screen->increaseTextSizeClicked();
        ASSERT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
        EXPECT_EQ(spine[0]->pageCount(), 1) << "at A+";
    }
}

// A chapter written vertically (set on the root or on the body) is paged
// top to bottom, three columns of three pages: each page shows its own
// text, and a hit on the third page is listed as page 3.
TEST_F(EpubEngineScreenTest, AVerticalChapterPagesInItsBlockDirection) {
    const std::string sections = "<div>" + paragraphs(2) + "</div><div style=\"break-before: column\">" +
                                 paragraphs(3) + "</div><div style=\"break-before: column\">" + paragraphs(2, 1) +
                                 "</div>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    const std::string onRoot = head + " style=\"writing-mode: vertical-rl\"><head><title>V</title></head><body>" +
                               sections + "</body></html>";
    const std::string onBody = head + "><head><title>V</title><style>body { writing-mode: vertical-rl; }</style>"
                                      "</head><body>" + sections + "</body></html>";
    int n = 0;
    for (const std::string& document : {onRoot, onBody}) {
        SCOPED_TRACE(n == 0 ? "on the root" : "on the body");
        auto screen = openScreen({document}, {}, "vertical" + std::to_string(n++) + ".epub");
        EXPECT_EQ(screen->getLoadedEpub()->spineArray()[0]->pageCount(), 3);
        ASSERT_EQ(screen->getCurrentPageLabel()->text(), "1/3");
        std::vector<base::Strong<ContentViewController>> pages{screen->getCurContentViewController()};
        ASSERT_TRUE(spinUntil([&] { return pages[0]->isShowingItsPage(); }));
        for (int p = 1; p < 3; ++p) {
            auto next = pageAfter(*screen, *pages.back());
            ASSERT_TRUE(next);
            pages.push_back(next);
        }
        std::vector<gfx::ImagePtr> pictures;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            web::WebView& view = *pages[p]->curWebView();
            EXPECT_EQ(evaluateInt(view, "Math.round(window.scrollY)"),
                      static_cast<int>(p) * static_cast<int>(view.bounds().size.height))
                << "page " << p;
            auto picture = snapshot(view);
            ASSERT_TRUE(picture);
            EXPECT_GT(darkPixels(*picture), 20) << "page " << p << " shows text";
            pictures.push_back(picture);
        }
        auto differing = [](const gfx::Image& x, const gfx::Image& y) {
            int count = 0;
            for (int py = 0; py < x.size().height; py += 4)
                for (int px = 0; px < x.size().width; px += 4)
                    if (x.pixelAt(px, py) != y.pixelAt(px, py)) ++count;
            return count;
        };
        EXPECT_GT(differing(*pictures[0], *pictures[1]), 50);
        EXPECT_GT(differing(*pictures[1], *pictures[2]), 50);
        EXPECT_GT(differing(*pictures[0], *pictures[2]), 50);

        screen->getSearchBar()->setText("lantern");
        screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
        ASSERT_TRUE(spinUntil([&] { return !screen->isSearching(); }));
        const auto& results = screen->getSearchResViewController()->getResults();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->pageIndex(), 2);
        EXPECT_EQ(SearchResultsViewController::detailText(*results[0]), "Chapter 0 - page 3");
    }
}

namespace {

// Pixels of dark ink in rows [from, to) of a page's picture (premultiplied,
// over the page's clear background): mostly opaque and mostly black.
int inkedPixelsInRows(const gfx::Image& picture, int from, int to) {
    int inked = 0;
    for (int py = std::max(0, from); py < std::min(to, picture.pixelSize().height); ++py)
        for (int px = 0; px < picture.pixelSize().width; ++px) {
            const std::uint32_t p = picture.pixelAt(px, py);
            const std::uint32_t alpha = p >> 24;
            const std::uint32_t brightest = std::max({(p >> 16) & 0xffu, (p >> 8) & 0xffu, p & 0xffu});
            if (alpha >= 0x60u && brightest * 2 < alpha) ++inked;
        }
    return inked;
}

// The lowest row of a page's picture with dark ink on it; -1 for none.
int lowestInkedRow(const gfx::Image& picture) {
    for (int py = picture.pixelSize().height - 1; py >= 0; --py)
        if (inkedPixelsInRows(picture, py, py + 1) > 0) return py;
    return -1;
}

// Japanese prose: long paragraphs of kana and kanji with their punctuation.
std::string japaneseParagraphs(int count) {
    const std::string sentence = "川のほとりを歩くと、夕暮れの風に葦がゆれて、水面に小さな舟の灯りがうつる。"
                                 "「明日も晴れるだろうか」と、渡し守は空を見上げた。";
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "<p>";
        for (int k = 0; k < 6; ++k) out += sentence;
        out += "</p>";
    }
    return out;
}

} // namespace

// A Japanese chapter written vertically keeps every glyph's ink on its own
// page: the rows of characters that end a page's lines are whole at its
// bottom edge, and nothing of them shows at the next page's top edge. The
// lines run to the end of the page, so a glyph whose ink went past its box
// there would be cut. In the reader's CJK face the ink lies inside the
// boxes; a face of the book's own that paints past them keeps its ink in
// the room left at the end of the lines. One test per chapter: with lang
// "ja", written vertically from the root; with no language, from the body;
// in a face of the book's own.
class EpubEngineVerticalJapaneseTest : public EpubEngineScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(EpubEngineVerticalJapaneseTest, VerticalJapanesePagesKeepEveryGlyphWhole) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    const std::string withLang = head + " xml:lang=\"ja\" lang=\"ja\"><head><title>縦</title><style>"
                                        "html { writing-mode: vertical-rl; }</style></head><body>" +
                                 japaneseParagraphs(14) + "</body></html>";
    const std::string withoutLang = head + "><head><title>縦</title><style>body { writing-mode: vertical-rl; "
                                           "font-family: serif; }</style></head><body>" +
                                    japaneseParagraphs(14) + "</body></html>";
    // A book that names a face of its own without vertical metrics: the
    // room left at the end of every line takes the ink it paints past its
    // boxes.
    const std::string ownFace = head + " xml:lang=\"ja\" lang=\"ja\"><head><title>縦</title><style>"
                                       "html { writing-mode: vertical-rl; } body { font-family: \"WenQuanYi Micro Hei\"; }"
                                       "</style></head><body>" + japaneseParagraphs(14) + "</body></html>";
    const std::string documents[] = {withLang, withoutLang, ownFace};
    {
        const std::string& document = documents[GetParam()];
        auto screen = openScreen({document}, {}, "tategaki.epub");
        const int pages = screen->getLoadedEpub()->spineArray()[0]->pageCount();
        ASSERT_GE(pages, 3);
        std::vector<base::Strong<ContentViewController>> shown{screen->getCurContentViewController()};
        ASSERT_TRUE(spinUntil([&] { return shown[0]->isShowingItsPage(); }));
        for (int p = 1; p < pages; ++p) {
            auto next = pageAfter(*screen, *shown.back());
            ASSERT_TRUE(next);
            shown.push_back(next);
        }
        for (int p = 0; p < pages; ++p) {
            web::WebView& view = *shown[static_cast<std::size_t>(p)]->curWebView();
            const int height = static_cast<int>(view.bounds().size.height);
            ASSERT_EQ(evaluateInt(view, "Math.round(window.scrollY)"), p * height) << "page " << p;
            // The lines of the page reach within two characters of its end:
            // its last row of characters lies at the edge.
            const int lastRow = evaluateInt(view, R"JS((function () {
              var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node, bottom = -1;
              var range = document.createRange();
              while ((node = walker.nextNode())) {
                for (var i = 0; i < node.nodeValue.length; i++) {
                  range.setStart(node, i); range.setEnd(node, i + 1);
                  var box = range.getBoundingClientRect();
                  if (box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight + 0.5)
                    bottom = Math.max(bottom, box.bottom);
                }
              }
              return Math.round(bottom);
            })())JS");
            const int em = evaluateInt(view, "Math.round(parseFloat(getComputedStyle(document.body).fontSize))");
            if (p + 1 < pages) {
                EXPECT_GT(lastRow, height - 3 * em) << "page " << p << " is full";
            }
            auto picture = snapshot(view);
            ASSERT_TRUE(picture);
            const int rows = picture->pixelSize().height;
            const int scale = std::max(1, rows / height);
            EXPECT_GT(inkedPixelsInRows(*picture, 0, rows), 1000) << "page " << p << " shows text";
            EXPECT_EQ(inkedPixelsInRows(*picture, rows - 2 * scale, rows), 0)
                << "page " << p << ": glyphs cut at the bottom edge";
            EXPECT_EQ(inkedPixelsInRows(*picture, 0, 2 * scale), 0)
                << "page " << p << ": pieces of glyphs at the top edge";
            // Where the book names no face of its own, the reader's CJK face
            // paints each glyph inside its box: no ink below the last row.
            if (document != ownFace) {
                EXPECT_LE(lowestInkedRow(*picture), (lastRow + 1) * scale) << "page " << p << ": ink past the boxes";
            }
        }
    }
}

namespace {
const char* const kVerticalJapaneseNames[] = {"LangJaOnTheRoot", "NoLangOnTheBody", "TheBooksOwnFace"};
} // namespace

INSTANTIATE_TEST_SUITE_P(Chapters, EpubEngineVerticalJapaneseTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(kVerticalJapaneseNames[param.param]);
                         });

// Chinese, Japanese and Korean text is set in the CJK face of its language
// that the first generic family of the book's list asks for: serif (a
// Mincho-first list too) or sans-serif. Each page is the picture of the same
// text named in that face outright, and no other of the table's faces. A
// sans-serif list names the reader's face of the document's region last; a
// serif one is left as the book wrote it (the browser's font configuration
// picks the face). The elements in the body are given no style of the reader's.
TEST_F(EpubEngineTest, CjkTextIsSetInTheFaceItsLanguageAndFamilyAskFor) {
    const std::string text = "直骨次海角令户才為着裏僞說";
    auto chapter = [&](const std::string& lang, const std::string& family) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"" +
               (lang.empty() ? std::string() : " xml:lang=\"" + lang + "\" lang=\"" + lang + "\"") +
               "><head><title>字</title><style>body { font-family: " + family +
               "; font-size: 40px; }</style></head><body><p>" + text + "</p><p><span>" + text +
               "</span></p></body></html>";
    };
    const char* const faces[] = {"Noto Serif CJK JP", "Noto Sans CJK JP",  "Noto Serif CJK KR", "Noto Sans CJK KR",
                                 "Noto Serif CJK SC", "Noto Sans CJK SC",  "Noto Serif CJK TC", "Noto Sans CJK TC",
                                 "Noto Serif CJK HK", "Noto Sans CJK HK"};
    struct Case { const char* lang; const char* family; const char* face; const char* named; };
    const Case cases[] = {
        {"ja", "serif", "Noto Serif CJK JP", "none"},
        {"ja", "'HiraMinProN-W3', \"@ＭＳ 明朝\", serif, sans-serif", "Noto Serif CJK JP", "none"},
        {"ja", "\"Hiragino Kaku Gothic\", sans-serif, serif", "Noto Sans CJK JP", "Noto Sans CJK JP"},
        {"ko", "serif", "Noto Serif CJK KR", "none"},
        {"ko", "sans-serif", "Noto Sans CJK KR", "Noto Sans CJK KR"},
        {"zh-Hans", "serif", "Noto Serif CJK SC", "none"},
        {"zh-Hans", "sans-serif", "Noto Sans CJK SC", "Noto Sans CJK SC"},
        {"zh-TW", "serif", "Noto Serif CJK TC", "none"},
        {"zh-TW", "sans-serif", "Noto Sans CJK TC", "Noto Sans CJK TC"},
        {"zh-HK", "serif", "Noto Serif CJK HK", "none"},
        {"zh-HK", "sans-serif", "Noto Sans CJK HK", "Noto Sans CJK HK"},
        {"", "serif", "Noto Serif CJK JP", "none"},
        {"", "sans-serif", "Noto Sans CJK JP", "Noto Sans CJK JP"},
    };
    std::vector<std::string> documents;
    for (const char* face : faces) documents.push_back(chapter("", std::string("\"") + face + "\""));
    for (const Case& c : cases) documents.push_back(chapter(c.lang, c.family));
    auto book = openBook(documents);
    auto pictureOf = [&](int index, int* styled, std::string* named) {
        // (Many pages, each a new view: on a busy machine one may take long.)
        auto page = showPage(book, index, 0, nullptr, 100);
        if (styled) *styled = evaluateInt(*page->curWebView(), "document.querySelectorAll('body [style]').length");
        if (named)
            *named = evaluate(*page->curWebView(), "(getComputedStyle(document.querySelector('span')).fontFamily"
                                                   ".match(/Noto (Sans|Serif) CJK [A-Z]{2}/) || ['none'])[0]")
                         .value_or("?");
        return snapshot(*page->curWebView());
    };
    // Pixels that differ where the two pictures lie over each other, read
    // row by row (each picture is a whole page: the sanitizers' build would
    // take long to ask for its pixels one by one).
    auto differing = [](const gfx::Image& a, const gfx::Image& b) {
        const int width = std::min(a.pixelSize().width, b.pixelSize().width);
        const int height = std::min(a.pixelSize().height, b.pixelSize().height);
        int count = 0;
        for (int py = 0; py < height; ++py) {
            const std::uint32_t* rowA = a.pixels() + std::size_t(py) * std::size_t(a.stride() / 4);
            const std::uint32_t* rowB = b.pixels() + std::size_t(py) * std::size_t(b.stride() / 4);
            if (std::memcmp(rowA, rowB, std::size_t(width) * 4) == 0) continue;
            for (int px = 0; px < width; ++px) count += rowA[px] != rowB[px] ? 1 : 0;
        }
        return count;
    };
    std::map<std::string, gfx::ImagePtr> named;
    for (int i = 0; i < static_cast<int>(std::size(faces)); ++i) {
        named[faces[i]] = pictureOf(i, nullptr, nullptr);
        ASSERT_TRUE(named[faces[i]]) << faces[i];
    }
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string("lang \"") + c.lang + "\", " + c.family);
        int styled = -1;
        std::string first;
        auto picture = pictureOf(static_cast<int>(std::size(faces)) + i, &styled, &first);
        ASSERT_TRUE(picture);
        EXPECT_EQ(styled, 0) << "elements of the body's given a style of the reader's";
        EXPECT_EQ(first, c.named) << "the reader's face the list names";
        for (const char* face : faces) {
            const int differs = differing(*picture, *named[face]);
            if (std::string(face) == c.face)
                EXPECT_EQ(differs, 0) << "set in " << face;
            else
                EXPECT_GT(differs, 100) << "not set in " << face;
        }
    }
}

// A chapter whose script never yields is given up at the time limit and
// counts one page; the book's other chapters count as they do in the same
// book without it, and the last chapter's pages show its own text.
TEST_F(EpubEngineScreenTest, AChapterWhoseScriptNeverYieldsLeavesTheOtherChaptersCounted) {
    const std::vector<std::string> chapters = {
        documentWith(paragraphs(20), false), documentWith(paragraphs(12), false),
        documentWith(paragraphs(16), false), documentWith("<p>The closing words of the lighthouse.</p>" +
                                                          paragraphs(14), false)};
    const std::string spinning = documentWith("<p>Stuck.</p><script>for (;;) {}</script>", false);
    auto control = openScreen(chapters, {}, "control.epub");
    std::vector<int> counts;
    for (const auto& chapter : control->getLoadedEpub()->spineArray()) counts.push_back(chapter->pageCount());
    const int total = control->getTotalPagesCount();
    ASSERT_GT(counts[0], 1);
    control.reset();
    base::RunLoop::main().runUntilIdle();

    // The same chapters with the spinning one third.
    std::vector<std::string> hostile = chapters;
    hostile.insert(hostile.begin() + 2, spinning);
    std::string manifest, spine;
    std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()}};
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += manifestItem(id, true);
        spine += "<itemref idref=\"" + id + "\"/>";
        items.push_back({"OEBPS/Text/" + id + ".xhtml", hostile[i]});
    }
    items.push_back({"OEBPS/content.opf", package(manifest, spine)});
    const std::string path = dir.sub("spinning.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, items));
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    // The clock moves on only while the spinning chapter is being counted,
    // so that no other chapter can reach the time limit.
    const std::string beforeIt = "?/" + std::to_string(counts[0] + counts[1]);
    for (int step = 0; step < 200 && screen->isPaginating(); ++step) {
        if (spinUntil([&] { return !screen->isPaginating(); }, 1s)) break;
        if (screen->getCurrentPageLabel()->text() == beforeIt) base::RunLoop::main().advance(1.0);
    }
    ASSERT_FALSE(screen->isPaginating());
    const auto& counted = screen->getLoadedEpub()->spineArray();
    ASSERT_EQ(counted.size(), 5u);
    EXPECT_EQ(counted[2]->pageCount(), 1) << "the spinning chapter";
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counted[i < 2 ? i : i + 1]->pageCount(), counts[i]) << "chapter " << i;
    EXPECT_EQ(screen->getTotalPagesCount(), total + 1);
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/" + std::to_string(total + 1));

    // The last chapter's first page is reached and shows its own text.
    screen->loadSpine(4, 0, nullptr);
    auto last = screen->getCurContentViewController();
    ASSERT_TRUE(spinUntil([&] { return last->isShowingItsPage(); }));
    EXPECT_EQ(evaluate(*last->curWebView(), "document.body.textContent.indexOf('lighthouse') >= 0"), "true");
    auto picture = snapshot(*last->curWebView());
    ASSERT_TRUE(picture);
    EXPECT_GT(darkPixels(*picture), 20);
}

// Chapters whose scripts hold their renderer (a loop that never ends,
// window.stop() as it loads, a thousand frames) are counted apart, with
// their scripts off, as the same chapters without scripts; the plain
// chapters after them count as they do alone. The clock moves on by a second
// at every second the count has not ended, so that any wait may end: the
// counts do not depend on it.
TEST_F(EpubEngineScreenTest, ChaptersWhoseScriptsHoldTheirRendererLeaveTheNextChaptersWhole) {
    const std::string frames =
        "<script>for (var i = 0; i < 1000; i++) { var f = document.createElement('iframe');"
        " f.style.display = 'none'; f.src = 'c0.xhtml?' + i; document.body.appendChild(f); }</script>";
    struct Part { std::string before, after; };
    const std::vector<Part> parts = {{paragraphs(20), ""},
                                     {"<script>for (;;) {}</script>" + paragraphs(30), ""},
                                     {paragraphs(12), ""},
                                     {"<script>window.stop();</script>" + paragraphs(28), ""},
                                     {paragraphs(16), ""},
                                     {paragraphs(26), frames},
                                     {paragraphs(9), ""}};
    std::vector<std::string> plain, hostile;
    for (const auto& part : parts) {
        const std::size_t open = part.before.find("<script>");
        const std::string text = open == std::string::npos ? part.before
                                                           : part.before.substr(part.before.find("</script>") + 9);
        plain.push_back(documentWith(text, false));
        hostile.push_back(documentWith(part.before + part.after, false));
    }
    auto control = openScreen(plain, {}, "control.epub");
    ASSERT_FALSE(control->isPaginating());
    std::vector<int> counts;
    for (const auto& chapter : control->getLoadedEpub()->spineArray()) counts.push_back(chapter->pageCount());
    const int total = control->getTotalPagesCount();
    for (std::size_t hold : {1, 3, 5}) ASSERT_GT(counts[hold], 1) << "chapter " << hold;
    control.reset();
    base::RunLoop::main().runUntilIdle();

    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    std::string manifest, spine;
    std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()}};
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += manifestItem(id, true);
        spine += "<itemref idref=\"" + id + "\"/>";
        items.push_back({"OEBPS/Text/" + id + ".xhtml", hostile[i]});
    }
    items.push_back({"OEBPS/content.opf", package(manifest, spine)});
    const std::string path = dir.sub("hostile.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, items));
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    for (int step = 0; step < 300 && (screen->isOpening() || screen->isPaginating()); ++step) {
        if (spinUntil([&] { return !screen->isOpening() && !screen->isPaginating(); }, 1s)) break;
        base::RunLoop::main().advance(1.0);
    }
    base::setEventLogSink({});
    ASSERT_FALSE(screen->isPaginating());
    const auto& counted = screen->getLoadedEpub()->spineArray();
    ASSERT_EQ(counted.size(), counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counted[i]->pageCount(), counts[i]) << "chapter " << i;
    EXPECT_EQ(screen->getTotalPagesCount(), total);
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/" + std::to_string(total));
    EXPECT_TRUE(counted[1]->countedApart()) << "the loop that never ends";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find(" epub chapter c1.xhtml laid out again with its scripts off") != std::string::npos;
    }));
}

// A chapter whose handlers for being left never return holds no chapter
// counted after it in the same off-screen view, whichever way it listens:
// the next chapter counts as it does alone. (No clock moves meanwhile, so a
// load that waited behind such a handler would never end.)
TEST_F(EpubEngineTest, AChapterThatSpinsWhenLeftHoldsNoLaterChapter) {
    const char* const handlers[] = {
        "window.onbeforeunload = function () { for (;;) {} };",
        "window.addEventListener('beforeunload', function () { for (;;) {} }, true);",
        "window.addEventListener('unload', function () { for (;;) {} });",
        "window.addEventListener('pagehide', function () { for (;;) {} }, true);",
        "document.addEventListener('visibilitychange', function () { for (;;) {} });",
    };
    std::vector<std::string> documents{documentWith(paragraphs(30), false)};
    for (const char* handler : handlers)
        documents.push_back(documentWith(paragraphs(12) + "<script>" + handler + "</script>", false));
    auto book = openBook(documents);
    const gfx::Rect window(0, 0, 400, 300);
    const int alone = paginate(*book, 0, window, 100);
    ASSERT_GT(alone, 2);
    auto shared = web::WebView::create(window);
    for (std::size_t h = 1; h < documents.size(); ++h) {
        SCOPED_TRACE(handlers[h - 1]);
        for (std::size_t index : {h, std::size_t{0}}) {
            const auto& chapter = book->spineArray()[index];
            auto done = std::make_shared<ChapterDone>();
            chapter->setDelegate(done);
            chapter->setContentRoot(book->unpackFolder());
            chapter->loadChapterWithWindowSize(window, 100, shared);
            ASSERT_TRUE(spinUntil([&] { return done->finished == 1; })) << "chapter " << index;
        }
        EXPECT_EQ(book->spineArray()[0]->pageCount(), alone);
        EXPECT_FALSE(book->spineArray()[0]->countedApart());
    }
}

// Swiping through a long chapter, the pages made from the layouts of pages
// no longer needed show their own columns: each is scrolled to its page and
// looks different from the page before it.
TEST_F(EpubEngineScreenTest, SwipedPagesShowTheirOwnColumns) {
    auto screen = openScreen({documentWith(paragraphs(150), false), documentWith(paragraphs(2), false)}, {}, "long.epub");
    auto* pvc = screen->getPageViewController().get();
    ASSERT_GT(screen->getLoadedEpub()->spineArray()[0]->pageCount(), 8);
    auto from = screen->getCurContentViewController();
    ASSERT_TRUE(spinUntil([&] { return from->isShowingItsPage(); }));
    gfx::ImagePtr before = snapshot(*from->curWebView());
    for (int swipe = 1; swipe <= 7; ++swipe) {
        auto to = pageAfter(*screen, *from);
        ASSERT_TRUE(to);
        ASSERT_EQ(to->tag, swipe);
        web::WebView& view = *to->curWebView();
        EXPECT_EQ(evaluateInt(view, "Math.round(window.scrollX)"), swipe * static_cast<int>(view.bounds().size.width))
            << "page " << swipe + 1;
        auto picture = snapshot(view);
        ASSERT_TRUE(picture && before);
        EXPECT_GT(darkPixels(*picture), 20) << "page " << swipe + 1;
        int differing = 0;
        for (int py = 0; py < picture->size().height; py += 4)
            for (int px = 0; px < picture->size().width; px += 4)
                if (picture->pixelAt(px, py) != before->pixelAt(px, py)) ++differing;
        EXPECT_GT(differing, 50) << "page " << swipe + 1;
        const auto left = pvc->viewControllers();
        pvc->setViewControllers({to}, ui::PageViewControllerNavigationDirection::Forward, false);
        screen->didFinishAnimating(pvc, true, left, true);
        from = to;
        before = picture;
    }
}
// A chapter whose first style sheet link names a file that is not there
// still paginates into columns: the rules go into a sheet of their own.
TEST_F(EpubEngineTest, AChapterWhoseStyleSheetIsMissingStillPaginates) {
    auto book = openBook({withStyle(paragraphs(60))});
    ASSERT_TRUE(std::filesystem::remove(book->unpackFolder() + "/OEBPS/Styles/book.css"));
    auto content = showPage(book, 0, 0);
    web::WebView& view = *content->curWebView();
    const int width = view.bounds().size.width;
    const int pages = paginate(*book, 0, gfx::Rect(0, 0, width, view.bounds().size.height), 100);
    EXPECT_GT(pages, 2);
    EXPECT_EQ(evaluateInt(view, "document.documentElement.scrollWidth"), pages * width);
}

// A chapter whose scripts redefine the extents and boxes its document
// answers (on the prototypes or on the root itself), written sideways or
// vertically, with a picture wider than the window: it counts the pages it
// counts without the redefinitions, and a page of it is laid out the same.
TEST_F(EpubEngineTest, AChapterThatRedefinesItsExtentCountsAsWithoutIt) {
    std::vector<std::uint32_t> pixels(900u * 120u, 0xff3366ccu);
    const auto png = gfx::ImageCodec::encodePng({900, 120}, pixels.data(), 900 * 4);
    const std::string onPrototypes =
        "<script>Object.defineProperty(Element.prototype, 'scrollWidth', {get: function () { return 2147483647; }});"
        "Object.defineProperty(Element.prototype, 'scrollHeight', {get: function () { return 2147483647; }});"
        "Element.prototype.getBoundingClientRect = function () { return {top: 0, left: 0, right: 0, bottom: 0, "
        "width: 0, height: 0, x: 0, y: 0}; };</script>";
    const std::string onTheRoot =
        "<script>var r = document.documentElement;"
        "Object.defineProperty(r, 'scrollWidth', {get: function () { return 2147483647; }});"
        "Object.defineProperty(r, 'scrollHeight', {get: function () { return 2147483647; }});"
        "HTMLImageElement.prototype.getBoundingClientRect = function () { return {width: 1, height: 1}; };</script>";
    auto chapter = [&](const std::string& script, bool vertical) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"" +
               std::string(vertical ? " style=\"writing-mode: vertical-rl\"" : "") + "><head><title>X</title>" +
               script + "</head><body>" + paragraphs(12) + "<p><img src=\"../Images/wide.png\" alt=\"\"/></p>" +
               paragraphs(12) + "</body></html>";
    };
    struct Case { const char* name; bool vertical; };
    const Case cases[] = {{"sideways", false}, {"vertical", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = openBook({chapter("", c.vertical), chapter(onPrototypes, c.vertical), chapter(onTheRoot, c.vertical)},
                             {{"OEBPS/Images/wide.png", std::string(png.begin(), png.end())}});
        const gfx::Rect window(0, 0, 400, 300);
        const int plain = paginate(*book, 0, window, 100);
        ASSERT_GT(plain, 2);
        EXPECT_EQ(paginate(*book, 1, window, 100), plain) << "redefined on the prototypes";
        EXPECT_EQ(paginate(*book, 2, window, 100), plain) << "redefined on the root";
    }
}

// Whatever the chapter's first style sheet is (none, a plain one, an
// alternate one, one for print, or a link to a file that is not there), the
// reader's rules apply: each chapter counts the pages the plain one does,
// and a search hit is highlighted.
TEST_F(EpubEngineTest, TheReaderRulesApplyWhateverTheFirstStyleSheet) {
    struct Case { const char* name; const char* head; };
    const Case cases[] = {
        {"plain", "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/ink.css\"/>"},
        {"none", ""},
        {"alternate", "<link rel=\"alternate stylesheet\" title=\"Night\" type=\"text/css\" href=\"../Styles/ink.css\"/>"},
        {"print", "<link rel=\"stylesheet\" media=\"print\" type=\"text/css\" href=\"../Styles/ink.css\"/>"},
        {"print style", "<style media=\"print\">p { color: #111; }</style>"},
        {"missing", "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/gone.css\"/>"},
    };
    std::vector<std::string> documents;
    for (const Case& c : cases)
        documents.push_back("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<head><title>Sheet</title>" + std::string(c.head) + "</head><body>" +
                            paragraphs(60, 3) + "</body></html>");
    // The sheet changes nothing of the layout: only the colour of the text.
    auto book = openBook(documents, {{"OEBPS/Styles/ink.css", "p { color: #111; }"}});
    auto probe = showPage(book, 0, 0);
    const gfx::Rect window(0, 0, probe->curWebView()->bounds().size.width, probe->curWebView()->bounds().size.height);
    const int plain = paginate(*book, 0, window, 100);
    ASSERT_GT(plain, 2);
    auto hit = std::make_shared<SearchResult>(0, 0, 0, "a lantern", "lantern");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(paginate(*book, i, window, 100), plain);
        auto page = showPage(book, static_cast<int>(i), 0, hit);
        web::WebView& view = *page->curWebView();
        EXPECT_EQ(evaluateInt(view, "document.documentElement.scrollWidth"), plain * window.size.width);
        EXPECT_EQ(evaluateInt(view, "document.getElementsByTagName('highlight').length"), 1);
        EXPECT_EQ(evaluate(view, "getComputedStyle(document.getElementsByTagName('highlight')[0]).backgroundColor"),
                  "rgb(255, 255, 0)");
    }
}

namespace {

// Text boxes of the shown document that a page edge cuts: each line box of
// the body's text, in document coordinates, that begins on one page and
// ends on the next (pages `step` pixels apart, down or across).
std::string cutLinesScript(bool vertical, int step) {
    return std::string("(function (down, step) {var cut = 0; var walker = document.createTreeWalker(document.body, "
                       "NodeFilter.SHOW_TEXT); var range = document.createRange(); for (var n = walker.nextNode(); n; "
                       "n = walker.nextNode()) {if (!n.textContent.trim()) continue; range.selectNodeContents(n); "
                       "var rects = range.getClientRects(); for (var i = 0; i < rects.length; i++) {var r = rects[i]; "
                       "if (r.width == 0 || r.height == 0) continue; var from = down ? r.top + window.scrollY : "
                       "r.left + window.scrollX; var to = (down ? r.bottom + window.scrollY : r.right + "
                       "window.scrollX) - 0.5; if (Math.floor(from / step) != Math.floor(to / step)) cut++;}} "
                       "return cut;})(") +
           (vertical ? "true" : "false") + ", " + std::to_string(step) + ")";
}

// Where the last character of the body lies in the window: "inside" when
// its box is wholly within it.
constexpr const char* kLastCharacterScript =
    "(function () {var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT); var last = null; "
    "for (var n = walker.nextNode(); n; n = walker.nextNode()) if (n.textContent.trim()) last = n; var text = "
    "last.textContent.replace(/\\s+$/, ''); var range = document.createRange(); range.setStart(last, text.length - 1); "
    "range.setEnd(last, text.length); var r = range.getBoundingClientRect(); return r.width > 0 && r.height > 0 && "
    "r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight ? 'inside' : "
    "JSON.stringify([r.left, r.top, r.right, r.bottom, window.innerWidth, window.innerHeight]);})()";

} // namespace

// A chapter that limits its root's size and has margins and paddings of its
// own is still cut into columns exactly one window each: no page cuts a
// line, and the last page shows the last character; written vertically
// (the root's height limited) and across (its width limited).
TEST_F(EpubEngineScreenTest, TheBooksOwnSizeLimitsDoNotCutLinesOrLoseTheEnd) {
    struct Case { const char* name; bool vertical; const char* rootStyle; };
    const Case cases[] = {
        {"vertical", true, "html { writing-mode: vertical-rl; max-height: 28em; margin: 30px; padding: 20px; } "},
        {"across", false, "html { max-width: 20em; margin: 30px; padding: 20px; } "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<title>Limits</title><style>" + std::string(c.rootStyle) +
            "body { margin: 25px 15px; padding: 12px; } p { margin: 0 0 10px 0; }</style></head><body>" +
            paragraphs(45) + "<p>The very end of the chapter is here Q</p></body></html>";
        auto screen = openScreen({document}, {}, "limits" + std::to_string(n++) + ".epub");
        const int pages = screen->getLoadedEpub()->spineArray()[0]->pageCount();
        EXPECT_GT(pages, 2);
        for (int page : std::set<int>{0, pages / 2, pages - 1}) {
            screen->loadSpine(0, page, nullptr);
            auto shown = screen->getCurContentViewController();
            ASSERT_TRUE(spinUntil([&] { return shown->isShowingItsPage(); })) << "page " << page;
            web::WebView& view = *shown->curWebView();
            const gfx::Size size = view.bounds().size;
            EXPECT_EQ(evaluateInt(view, cutLinesScript(c.vertical, c.vertical ? size.height : size.width)), 0)
                << "page " << page;
            if (page == pages - 1) {
                EXPECT_EQ(evaluate(view, kLastCharacterScript), "inside");
            }
        }
    }
}

namespace {

// Pixels of a pure red and of a pure blue in a picture of the page.
std::pair<int, int> redAndBlue(const gfx::Image& picture) {
    int red = 0, blue = 0;
    for (int py = 0; py < picture.size().height; py += 2)
        for (int px = 0; px < picture.size().width; px += 2) {
            const std::uint32_t p = picture.pixelAt(px, py);
            const std::uint32_t b = p & 0xffu, g = (p >> 8) & 0xffu, r = (p >> 16) & 0xffu;
            if (r > 0xc0u && g < 0x40u && b < 0x40u) ++red;
            if (b > 0xc0u && g < 0x40u && r < 0x40u) ++blue;
        }
    return {red, blue};
}

} // namespace

// A chapter of fixed pages (by the package's word, or an older book's
// display options) wider than the window is one page, scaled to fit: a book
// of three such pages counts three, and each page shows the whole of its
// page, both its red left half and its blue right half.
TEST_F(EpubEngineScreenTest, FixedPagesCountOnePageEachAndFitTheWindow) {
    auto fixedPage = [](const std::string& head, const std::string& text) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<title>Fixed</title>" + head + "<style>body { margin: 0; width: 1200px; height: 1600px; position: "
               "relative; } .l { position: absolute; left: 0; top: 0; width: 600px; height: 1600px; background: "
               "#f00; } .r { position: absolute; left: 600px; top: 0; width: 600px; height: 1600px; background: "
               "#00f; } p { position: absolute; left: 40px; top: 40px; font-size: 40px; } p.c { left: 900px; top: 1400px; }"
               "</style></head><body><div class=\"l\"></div><div class=\"r\"></div><p>" + text +
               "</p><p class=\"c\">corner</p></body></html>";
    };
    const std::string viewport = "<meta name=\"viewport\" content=\"width=1200, height=1600\"/>";
    struct Case { const char* name; std::string layout; std::string head; std::string options; };
    const Case cases[] = {
        {"display options", "", viewport,
         "<?xml version=\"1.0\"?>\n<display_options><platform name=\"*\"><option name=\"fixed-layout\">true"
         "</option></platform></display_options>"},
        {"package", "<meta property=\"rendition:layout\">pre-paginated</meta>", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string manifest, spine;
        std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()}};
        for (int i = 0; i < 3; ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            items.push_back({"OEBPS/Text/" + id + ".xhtml", fixedPage(c.head, "Page " + std::to_string(i + 1))});
        }
        items.push_back({"OEBPS/content.opf",
                         "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                         "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                         "<dc:title>Fixed</dc:title>" + c.layout + "</metadata><manifest>" + manifest +
                         "</manifest><spine>" + spine + "</spine></package>"});
        if (!c.options.empty()) items.push_back({"META-INF/book.display-options.xml", c.options});
        const std::string path = dir.sub("fixed" + std::to_string(n++) + ".epub");
        ASSERT_TRUE(epubtest::writeEpub(path, items));
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        screen->view();
        screen->loadEpub(base::Url::fileUrl(path).toString());
        ASSERT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
        for (const auto& chapter : screen->getLoadedEpub()->spineArray()) EXPECT_EQ(chapter->pageCount(), 1);
        EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/3");

        auto page = screen->getCurContentViewController();
        ASSERT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
        for (int i = 0; i < 3; ++i) {
            if (i > 0) page = pageAfter(*screen, *page);
            ASSERT_TRUE(page);
            web::WebView& view = *page->curWebView();
            EXPECT_EQ(evaluate(view, "document.body.textContent"), "Page " + std::to_string(i + 1) + "corner");
            auto picture = snapshot(view);
            ASSERT_TRUE(picture);
            const auto [red, blue] = redAndBlue(*picture);
            const int samples = (picture->size().width / 2) * (picture->size().height / 2);
            // The page fills the window's width: each half is over a third
            // of the samples, and about as large as the other.
            EXPECT_GT(red, samples / 3) << "page " << i + 1;
            EXPECT_GT(blue, samples / 3) << "page " << i + 1;
            EXPECT_LT(std::abs(red - blue), samples / 20) << "page " << i + 1;
        }

        // Each page's words are found on that page, also those in its far
        // corner.
        screen->getSearchBar()->setText("corner");
        screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
        ASSERT_TRUE(spinUntil([&] { return !screen->isSearching(); }));
        const auto& results = screen->getSearchResViewController()->getResults();
        ASSERT_EQ(results.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(results[static_cast<std::size_t>(i)]->chapterIndex(), i);
            EXPECT_EQ(results[static_cast<std::size_t>(i)]->pageIndex(), 0) << "chapter " << i;
        }
    }
}

// Only the book makes a chapter a fixed page, whatever its viewport: a
// reflowable chapter whose viewport gives a size, or a width only, reflows
// into the pages of the same text without one, and into more at A+; a
// pre-paginated chapter is one page zoomed into the window, by its
// viewport's width and height, or by its laid-out size when the viewport
// gives a width only or there is none. One test for the reflowable chapters,
// one for the pre-paginated ones (in a book whose first chapter is the
// plain reflowable one).
class EpubEngineViewportTest : public EpubEngineScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EpubEngineViewportTest, OnlyTheBookMakesAChapterAFixedPage) {
    const bool prePaginated = GetParam();
    auto page = [](const std::string& viewport, const std::string& body, const std::string& style) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<title>V</title>" + (viewport.empty() ? "" : "<meta name=\"viewport\" content=\"" + viewport + "\"/>") +
               "<style>" + style + "</style></head><body>" + body + "</body></html>";
    };
    // A page of 1200 x 1600 when laid out: fitted into 728 x 862 at 862 / 1600.
    const std::string fixedStyle = "body { margin: 0; width: 1200px; height: 1600px; } p { margin: 0; }";
    const std::string text = paragraphs(30);
    struct Row { const char* name; std::string viewport; bool fixed; };
    const Row reflowable[] = {
        {"no viewport, reflowable", "", false},
        {"sized viewport, reflowable", "width=1200, height=1600", false},
        {"width only, reflowable", "width=1200", false},
    };
    const Row fixedPages[] = {
        {"no viewport, reflowable", "", false},
        {"sized viewport, pre-paginated", "width=1200, height=1600", true},
        {"width only, pre-paginated", "width=1200", true},
        {"no viewport, pre-paginated", "", true},
    };
    const std::vector<Row> rows = prePaginated ? std::vector<Row>(std::begin(fixedPages), std::end(fixedPages))
                                               : std::vector<Row>(std::begin(reflowable), std::end(reflowable));
    std::vector<std::string> documents;
    std::set<std::size_t> fixed;
    for (const Row& row : rows) {
        if (row.fixed) fixed.insert(documents.size());
        documents.push_back(row.fixed ? page(row.viewport, "<p>Fixed</p>", fixedStyle) : page(row.viewport, text, ""));
    }
    auto screen = openScreen(documents, {}, "viewports.epub", fixed);
    const auto& spine = screen->getLoadedEpub()->spineArray();
    const int plain = spine[0]->pageCount();
    ASSERT_GT(plain, 1);
    auto check = [&](int reflowed) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_EQ(spine[i]->pageCount(), rows[i].fixed ? 1 : reflowed);
            // (The plain chapter is shown in the other test.)
            if (prePaginated && !rows[i].fixed) continue;
            screen->loadSpine(static_cast<int>(i), 0, nullptr);
            auto shown = screen->getCurContentViewController();
            ASSERT_TRUE(shown);
            ASSERT_TRUE(spinUntil([&] { return shown->isShowingItsPage(); }));
            web::WebView& view = *shown->curWebView();
            if (rows[i].fixed) {
                EXPECT_EQ(evaluate(view, "document.documentElement.style.zoom"), "0.53875");
            } else {
                EXPECT_EQ(evaluate(view, "document.documentElement.style.zoom"), "1");
                EXPECT_EQ(evaluate(view, "getComputedStyle(document.documentElement).columnWidth"),
                          std::to_string(static_cast<int>(view.bounds().size.width)) + "px");
            }
        }
    };
    check(plain);
    screen->increaseTextSizeClicked();
    ASSERT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
    const int larger = spine[0]->pageCount();
    EXPECT_GT(larger, plain);
    check(larger);
}

INSTANTIATE_TEST_SUITE_P(Chapters, EpubEngineViewportTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "PrePaginated" : "Reflowable");
                         });

namespace {

// No picture, or one of a single colour: nothing of the page shows.
bool blank(const gfx::ImagePtr& picture) {
    if (!picture) return true;
    const gfx::PixelSize size = picture->pixelSize();
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (picture->pixelAt(x, y) != picture->pixelAt(0, 0)) return false;
    return true;
}

} // namespace

// A text size change lays the book out anew in the browser, but the screen
// never shows a blank page meanwhile: at every turn of the loop, from the
// click until the page at the new size shows, the page view shows a picture
// with the text on it (the page from before until the new one is drawn), A+
// and then A-, also while the chapter list is open.
TEST_F(EpubEngineScreenTest, ATextSizeChangeNeverShowsABlankPage) {
    auto screen = openScreen({epubtest::chapterXhtml("One", paragraphs(30)), epubtest::chapterXhtml("Two", paragraphs(30))},
                             {}, "textsize.epub");
    auto shownPicture = [&] { return screen->shownPage()->curWebView()->layer()->contents(); };
    screen->loadSpine(1, 1, nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen->shownPage()->isShowingItsPage() && !blank(shownPicture()); }));
    for (bool larger : {true, false}) {
        SCOPED_TRACE(larger ? "A+" : "A-");
        const int size = larger ? 125 : 100;
        int looks = 0, blankLooks = 0;
        auto look = [&] {
            ++looks;
            if (blank(shownPicture())) ++blankLooks;
        };
        const auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, look);
        if (larger) screen->increaseTextSizeClicked();
        else screen->decreaseTextSizeClicked();
        look();
        screen->showChapterIndex();
        const bool shown = spinUntil([&] {
            ContentViewController* page = screen->shownPage();
            return !screen->isPaginating() && page->currentTextSize() == size && page->isShowingItsPage() &&
                   screen->getCurPageIndex() == page->tag + 1 && !blank(shownPicture());
        });
        screen->showChapterIndex();
        base::RunLoop::main().removePhaseHook(hook);
        ASSERT_TRUE(shown);
        EXPECT_EQ(blankLooks, 0) << "of " << looks << " looks";
        EXPECT_EQ(screen->shownPage()->chapterIndex(), 1);
        EXPECT_EQ(screen->getCurPageIndex(), screen->shownPage()->tag + 1);
    }
}

// No page view is shown blank while its page is made, whatever brings the
// page: three quick turns past the pages made ahead, a chapter picked, a
// search hit picked, a turn as the text size changes. From the moment the
// first page is drawn (before it, the book has no page to keep on screen),
// at every turn of the loop the page shown shows a picture of a page; from
// the opening, the label names the page shown (or says "?/N" while the book
// is counted).
TEST_F(EpubEngineScreenTest, TurnsAndJumpsNeverShowABlankPage) {
    auto screen = openScreen({epubtest::chapterXhtml("One", paragraphs(30)),
                              epubtest::chapterXhtml("Two", paragraphs(30, 20)),
                              epubtest::chapterXhtml("Three", paragraphs(30))},
                             {}, "jumps.epub");
    auto shownPicture = [&] { return screen->shownPage()->curWebView()->layer()->contents(); };
    int looks = 0, blankLooks = 0;
    std::vector<std::string> wrongLabels, blankPages;
    std::string step;  // none until the first page is drawn
    const auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present, [&] {
        if (!step.empty()) ++looks;
        if (!step.empty() && blank(shownPicture())) {
            ++blankLooks;
            ContentViewController* page = screen->shownPage();
            const std::string seen = step + ": page " + std::to_string(page->tag + 1) +
                                     (page->isReady() ? " drawn" : " not drawn") +
                                     (page->isShowingItsPage() ? ", at its place" : "");
            if (blankPages.empty() || blankPages.back() != seen) blankPages.push_back(seen);
        }
        const std::string text = screen->getCurrentPageLabel()->text();
        const std::string total = std::to_string(screen->getTotalPagesCount());
        if (text != "?/?" && text != "?/" + total &&
            text != std::to_string(screen->shownPage()->tag + 1) + "/" + (screen->isPaginating() ? "?" : total))
            wrongLabels.push_back(text);
    });
    // Each step ends once the page it brings is shown with its picture.
    auto shows = [&](int tag, int textSize = 100) {
        return spinUntil([&] {
            ContentViewController* page = screen->shownPage();
            return !screen->isPaginating() && page->tag == tag && page->currentTextSize() == textSize &&
                   page->isShowingItsPage() && !blank(shownPicture());
        });
    };
    const int pages = screen->getLoadedEpub()->spineArray()[0]->pageCount();
    ASSERT_TRUE(shows(0));
    step = "three quick turns";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(screen->turnPage(true));
    EXPECT_TRUE(shows(3)) << step;
    step = "a chapter picked";
    screen->loadSpine(2, 0, nullptr);
    EXPECT_TRUE(shows(2 * pages)) << step;
    step = "a search hit picked";
    screen->loadSpine(1, 1, std::make_shared<SearchResult>(1, 1, 0, "a lantern", "lantern"));
    EXPECT_TRUE(shows(pages + 1)) << step;
    step = "a turn as the text size changes";
    ASSERT_TRUE(screen->turnPage(false));
    screen->increaseTextSizeClicked();
    EXPECT_TRUE(spinUntil([&] {
        ContentViewController* page = screen->shownPage();
        return !screen->isPaginating() && page->currentTextSize() == 125 && page->chapterIndex() == 1 &&
               page->isShowingItsPage() && !blank(shownPicture());
    })) << "a turn as the text size changes";
    base::RunLoop::main().removePhaseHook(hook);
    EXPECT_EQ(blankLooks, 0) << "of " << looks << " looks; blank while "
                             << (blankPages.empty() ? std::string("-") : blankPages.front())
                             << (blankPages.size() > 1 ? ", then " + blankPages.back() : std::string());
    EXPECT_TRUE(wrongLabels.empty()) << wrongLabels.size() << " wrong labels, the first " << wrongLabels.front();
}

namespace {

// The marking as the search used to do it, a hit at a time: each hit is
// wrapped and measured before the next is looked for, and the records are
// read from `results`, their texts decoded one by one.
constexpr const char* kHitByHitScript = R"JS((function (query) {
  window.results = "";
  function fold(text) {
    var out = "", from = [];
    for (var i = 0; i < text.length;) {
      var ch = String.fromCodePoint(text.codePointAt(i));
      var folded = ch.toUpperCase().toLowerCase();
      for (var k = 0; k < folded.length; k++) { from.push(i); }
      out += folded;
      i += ch.length;
    }
    return { text: out, from: from };
  }
  if (!query) { return 0; }
  var wanted = fold(query).text;
  var root = document.body || document.documentElement;
  if (!root || !wanted) { return 0; }
  var rootStyle = getComputedStyle(document.documentElement);
  var rtl = rootStyle.direction == "rtl";
  var vertical = /^(vertical|sideways)/.test(rootStyle.writingMode);
  var startEdge = document.documentElement.clientWidth;
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  var node;
  while ((node = walker.nextNode())) {
    var parent = node.parentNode;
    if (parent && /^(script|style|highlight)$/i.test(parent.nodeName)) { continue; }
    nodes.push(node);
  }
  var records = [];
  for (var i = 0; i < nodes.length; i++) {
    var current = nodes[i];
    while (current) {
      var text = current.nodeValue;
      var folded = fold(text);
      var found = folded.text.indexOf(wanted);
      if (found < 0) { break; }
      var start = folded.from[found];
      var last = folded.from[found + wanted.length - 1];
      var end = last + String.fromCodePoint(text.codePointAt(last)).length;
      var context = text.substring(Math.max(0, start - 30), Math.min(text.length, end + 30));
      var hit = current.splitText(start);
      var rest = hit.splitText(end - start);
      var mark = document.createElement("highlight");
      hit.parentNode.insertBefore(mark, hit);
      mark.appendChild(hit);
      var box = mark.getBoundingClientRect();
      var along = vertical ? box.top + window.scrollY
                           : rtl ? startEdge - (box.right + window.scrollX) : box.left + window.scrollX;
      records.push(Math.round(box.top + window.scrollY) + "," + Math.round(along) + "," + escape(context));
      current = rest;
    }
  }
  window.results = records.length ? records.join(";") + ";" : "";
  return records.length;
}))JS";

class Loaded : public web::WebViewDelegate {
public:
    void webViewDidFinishLoad(web::WebView&) override { done = true; }
    void webViewDidFailLoad(web::WebView&, const web::WebError&) override { done = failed = true; }
    bool done = false;
    bool failed = false;
};

struct Listed {
    int chapter;
    int page;
    std::string text;
    bool operator==(const Listed&) const = default;
    bool operator<(const Listed& o) const { return std::tie(chapter, page, text) < std::tie(o.chapter, o.page, o.text); }
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << "(" << l.chapter << ", " << l.page << ", \"" << l.text << "\")";
}

// A paragraph with the query where the test wants it.
std::string paragraphWith(int index, const std::string& words) {
    return "<p>Paragraph " + std::to_string(index) + " walks along the river bank " + words +
           " where the reeds bend low and the water carries small boats past the mill.</p>";
}

// A long chapter with hits spread over its pages: in the middle of a line
// followed by one at the start of the next paragraph (later in the text,
// further left on the page), and two in one run of text.
std::string chapterWithHits(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        if (i % 9 == 2) {
            body += paragraphWith(i, "under a lantern");
            body += "<p>Lantern light on the water, and a second lantern beyond it.</p>";
        } else {
            body += paragraphWith(i, "");
        }
    }
    return body;
}

} // namespace

// The search gathers each chapter's hits in one answer; what it lists is
// what marking the chapter a hit at a time, as the search did before, finds:
// the same hits on the same pages with the same texts, for left-to-right,
// right-to-left and vertical chapters. Only the order within a page
// differs: the order of the text, where the hit-at-a-time search listed the
// hits of a page by their position across it.
TEST_F(EpubEngineScreenTest, TheSearchListsWhatMarkingHitByHitFinds) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    const std::string vertical = head + " style=\"writing-mode: vertical-rl\"><head><title>V</title></head><body><div>" +
                                 chapterWithHits(4) + "</div><div style=\"break-before: column\">" +
                                 chapterWithHits(5) + "</div><div style=\"break-before: column\">" +
                                 chapterWithHits(4) + "</div></body></html>";
    auto screen = openScreen({documentWith(chapterWithHits(70), false), documentWith(paragraphs(5), false),
                              documentWith(chapterWithHits(50), true), vertical},
                             {}, "search.epub");
    const std::string query = "LANTERN";
    screen->getSearchBar()->setText(query);
    screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    ASSERT_TRUE(spinUntil([&] { return !screen->isSearching(); }));
    std::vector<Listed> listed;
    for (const auto& result : screen->getSearchResViewController()->getResults()) {
        EXPECT_EQ(result->originatingQuery(), query);
        listed.push_back({result->chapterIndex(), result->pageIndex(), result->neighboringText()});
    }

    // Each chapter marked a hit at a time in a view of its own, as the
    // search did it.
    std::vector<Listed> inTextOrder, byPosition;
    const auto book = screen->getLoadedEpub();
    for (const auto& chapter : book->spineArray()) {
        if (chapter->text().value_or("").find("lantern") == std::string::npos) continue;
        auto view = web::WebView::create(chapter->windowSize());
        view->setHidden(true);
        view->setFileRoot(chapter->contentRoot());
        auto loaded = std::make_shared<Loaded>();
        view->setDelegate(loaded);
        view->load(base::Url::fileUrl(chapter->spinePath()).toString());
        ASSERT_TRUE(spinUntil([&] { return loaded->done; }));
        ASSERT_FALSE(loaded->failed);
        const gfx::Rect frame = view->frame();
        bool styled = false;
        view->setStyleRules(Chapter::readerStyleRules(frame.size.width, frame.size.height, chapter->fontPercentSize(),
                                                      chapter->fixedLayout()),
                            [&](std::optional<std::string>) { styled = true; });
        ASSERT_TRUE(spinUntil([&] { return styled; }));
        const bool down = evaluate(*view, Chapter::pageLayoutScript(frame.size.width, frame.size.height,
                                                                    chapter->fontPercentSize(),
                                                                    chapter->fixedLayout())) == Chapter::kVerticalAxis;
        EXPECT_EQ(down, chapter->chapterIndex() == 3);
        evaluate(*view, std::string(kHitByHitScript) + "(\"" + query + "\")");
        const auto results = evaluate(*view, "results");
        ASSERT_TRUE(results.has_value());
        const float extent = static_cast<float>(down ? view->bounds().size.height : view->bounds().size.width);
        std::vector<std::pair<ResultRecord, Listed>> records;
        for (const ResultRecord& record : resultRecords(*results)) {
            const auto text = evaluate(*view, "unescape('" + record.escapedText + "')");
            ASSERT_TRUE(text.has_value());
            records.push_back({record, {chapter->chapterIndex(), static_cast<int>(static_cast<float>(record.left) / extent), *text}});
        }
        std::set<int> pages;
        for (const auto& [record, entry] : records) pages.insert(entry.page);
        EXPECT_GT(pages.size(), 1u) << "chapter " << chapter->chapterIndex() << " has hits on several pages";
        auto ordered = records;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.second.page < b.second.page; });
        for (const auto& [record, entry] : ordered) inTextOrder.push_back(entry);
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.first.left != b.first.left ? a.first.left < b.first.left : a.first.top < b.first.top;
        });
        for (const auto& [record, entry] : records) byPosition.push_back(entry);
    }
    ASSERT_GT(inTextOrder.size(), 20u);
    EXPECT_EQ(listed, inTextOrder);
    // The same hits, pages and texts as the hit-at-a-time listing.
    auto sortedListed = listed, sortedByPosition = byPosition;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(sortedByPosition.begin(), sortedByPosition.end());
    EXPECT_EQ(sortedListed, sortedByPosition);
    // The book has pages whose hits lie across them out of the order of the
    // text.
    EXPECT_NE(listed, byPosition);
}

namespace {

// Pixels of the marks' yellow in a picture of the page.
int yellowPixels(const gfx::Image& picture) {
    int yellow = 0;
    for (int py = 0; py < picture.size().height; ++py)
        for (int px = 0; px < picture.size().width; ++px) {
            const std::uint32_t p = picture.pixelAt(px, py);
            if ((p & 0xffu) < 0x40u && ((p >> 8) & 0xffu) > 0xc0u && ((p >> 16) & 0xffu) > 0xc0u) ++yellow;
        }
    return yellow;
}

// The paragraphs of the chapters of the table of lying scripts below: a
// few pages, hits on several of them.
constexpr int kLyingParagraphs = 30;

// Chapters whose scripts redefine what the search, the page and its turn
// use (the text search, the boxes of the marks, the computed direction, the
// scroll functions, a page scroll of their own that cannot be replaced, a
// scroll listener that scrolls back, the style sheets' insertRule and
// addRule), or undo what the page does (an observer that removes every
// style sheet added to the document, one that puts a root made from the
// document's first markup in place of the root when one is added and once
// after the load, one that unwraps every new element of the body, the marks
// too, a loop of animation frames that scrolls back on every frame, which
// only showing the chapter with its scripts off stops, and which alone the
// event log names so): each, after the plain chapter of the same text in a
// book of its own, counts the plain chapter's pages and lists its hits on
// the same pages with the same texts, and each of its pages shows its own
// column; the hits of a page made for one are shown marked though the marks
// are taken out. One test per script.
struct LyingScript {
    const char* name;
    std::string script;
    bool shownWithScriptsOff = false;
    bool marksLooked = false;
};
void PrintTo(const LyingScript& row, std::ostream* out) { *out << row.name; }

} // namespace

class EpubEngineLyingScriptTest : public EpubEngineScreenTest, public ::testing::WithParamInterface<LyingScript> {};

TEST_P(EpubEngineLyingScriptTest, AChaptersScriptsMoveNoHitAndTurnNoPage) {
    const LyingScript& row = GetParam();
    const std::string text = chapterWithHits(kLyingParagraphs);
    std::vector<std::string> scriptsOff;
    base::setEventLogSink([&](const std::string& line) {
        if (line.find(" shown with its scripts off") != std::string::npos) scriptsOff.push_back(line);
    });
    struct NoSink {
        ~NoSink() { base::setEventLogSink({}); }
    } noSink;
    auto screen = openScreen({documentWith(text, false), documentWith("<script>" + row.script + "</script>" + text, false)},
                             {}, "lies.epub");
    const auto& spine = screen->getLoadedEpub()->spineArray();
    const int pages = spine[0]->pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(spine[1]->pageCount(), pages);

    screen->getSearchBar()->setText("LANTERN");
    screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    ASSERT_TRUE(spinUntil([&] { return !screen->isSearching(); }));
    std::vector<std::vector<std::pair<int, std::string>>> byChapter(spine.size());
    std::vector<std::shared_ptr<SearchResult>> firstHit(spine.size());
    for (const auto& result : screen->getSearchResViewController()->getResults()) {
        const auto c = static_cast<std::size_t>(result->chapterIndex());
        byChapter.at(c).push_back({result->pageIndex(), result->neighboringText()});
        if (!firstHit[c]) firstHit[c] = result;
    }
    ASSERT_GT(byChapter[0].size(), 6u);
    EXPECT_NE(byChapter[0].front().first, byChapter[0].back().first) << "hits on several pages";
    EXPECT_EQ(byChapter[1], byChapter[0]);

    // Every page of the book, reached page by page, is scrolled to its own
    // column, and stays there once drawn: a chapter that scrolls back from
    // a listener does so when a frame is made, so the pages of the chapter
    // with the script are drawn (a picture taken) before they are looked at.
    auto page = screen->getCurContentViewController();
    ASSERT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
    for (int n = 0; n < 2 * pages; ++n) {
        if (n > 0) page = pageAfter(*screen, *page);
        ASSERT_TRUE(page);
        const int within = n % pages;
        SCOPED_TRACE("chapter " + std::to_string(n / pages) + ", page " + std::to_string(within + 1));
        ASSERT_EQ(page->chapterIndex(), n / pages);
        web::WebView& view = *page->curWebView();
        if (n >= pages) {
            ASSERT_TRUE(snapshot(view));
        }
        EXPECT_EQ(evaluate(view, "Math.round(window.scrollX)", true),
                  std::to_string(within * static_cast<int>(view.bounds().size.width)));
    }
    EXPECT_EQ(scriptsOff.empty(), !row.shownWithScriptsOff);
    for (const std::string& line : scriptsOff) EXPECT_NE(line.find(" c1.xhtml "), std::string::npos) << line;
    if (!row.marksLooked) return;

    // A page made for a hit shows the hits marked, also in the chapter that
    // unwraps the marks.
    int plainYellow = 0;
    for (std::size_t c : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("chapter " + std::to_string(c));
        ASSERT_TRUE(firstHit[c]);
        screen->loadSpine(static_cast<int>(c), firstHit[c]->pageIndex(), firstHit[c]);
        auto shown = screen->getCurContentViewController();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(spinUntil([&] { return shown->isShowingItsPage(); }));
        // (The hits the page shows; the others are painted.)
        const auto onPage = std::count_if(byChapter[0].begin(), byChapter[0].end(), [&](const auto& hit) {
            return hit.first == firstHit[c]->pageIndex();
        });
        ASSERT_GT(onPage, 0);
        EXPECT_EQ(evaluateInt(*shown->curWebView(), "document.getElementsByTagName('highlight').length"),
                  c == 0 ? static_cast<int>(onPage) : 0);
        auto picture = snapshot(*shown->curWebView());
        ASSERT_TRUE(picture);
        const int yellow = yellowPixels(*picture);
        if (c == 0) plainYellow = yellow;
        EXPECT_GT(yellow, plainYellow / 2) << yellow << " yellow pixels, the plain chapter's " << plainYellow;
    }
    EXPECT_GT(plainYellow, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EpubEngineLyingScriptTest,
    ::testing::Values(
        LyingScript{"HidesItsText", "String.prototype.indexOf = function () { return -1; };"},
        LyingScript{"MovesItsBoxes",
                    "Element.prototype.getBoundingClientRect = function () { return {top: 0, left: 1e9, right: 1e9, "
                    "bottom: 0, width: 0, height: 0, x: 1e9, y: 0}; };"},
        LyingScript{"TurnsItsDirection",
                    "var realStyle = window.getComputedStyle;"
                    "window.getComputedStyle = function (e) { var s = realStyle(e); return new Proxy(s, {get:"
                    " function (t, k) { return k == 'direction' ? 'rtl' : (typeof t[k] == 'function' ? t[k].bind(t)"
                    " : t[k]); }}); };"},
        LyingScript{"RedefinesScroll", "window.scroll = function () {};"},
        LyingScript{"RedefinesScrollTo",
                    "window.scrollTo = function () {}; window.scroll = function (x, y) { window.scrollTo(x, y); };"},
        LyingScript{"FixesItsOwnPageScroll",
                    "Object.defineProperty(window, 'pageScroll', {writable: false, configurable: false, value:"
                    " function (x) { window.scrollTo(Math.max(0, document.documentElement.scrollWidth -"
                    " window.innerWidth - x), 0); }});"},
        LyingScript{"ScrollsBackFromAListener",
                    "window.addEventListener('scroll', function () { if (window.scrollX != 0) {"
                    " window.scrollTo(0, 0); } });"},
        LyingScript{"ScrollsBackEveryFrame",
                    "(function back() { window.scrollTo(0, 0); requestAnimationFrame(back); })();", true},
        LyingScript{"RedefinesInsertRule",
                    "delete CSSStyleSheet.prototype.addRule; CSSStyleSheet.prototype.insertRule = function () {"
                    " return 0; };"},
        LyingScript{"RedefinesAddRule", "CSSStyleSheet.prototype.addRule = function () { return -1; };"},
        LyingScript{"RemovesEveryStyleSheetAdded",
                    "new MutationObserver(function (records) { records.forEach(function (r) {"
                    " r.addedNodes.forEach(function (n) { if (/^(style|link)$/i.test(n.nodeName)) {"
                    " n.parentNode.removeChild(n); } }); }); }).observe(document, {childList: true, subtree: true});"},
        LyingScript{"ReplacesItsRoot",
                    "var markup = ''; document.addEventListener('DOMContentLoaded', function () {"
                    "markup = document.documentElement.innerHTML; });"
                    "var replaceRoot = function () { var root ="
                    " document.createElementNS('http://www.w3.org/1999/xhtml', 'html');"
                    "root.innerHTML = markup; document.replaceChild(root, document.documentElement); };"
                    "window.addEventListener('load', function () { setTimeout(replaceRoot, 0); });"
                    "new MutationObserver(function (records) { records.forEach(function (r) {"
                    " r.addedNodes.forEach(function (n) { if (/^(style|link)$/i.test(n.nodeName)) { replaceRoot(); }"
                    " }); }); }).observe(document, {childList: true, subtree: true});"},
        LyingScript{"UnwrapsNewElements",
                    "document.addEventListener('DOMContentLoaded', function () { new MutationObserver(function"
                    " (records) { records.forEach(function (r) { r.addedNodes.forEach(function (n) {"
                    " if (n.nodeType == 1 ? n.parentNode : null) { while (n.firstChild) {"
                    " n.parentNode.insertBefore(n.firstChild, n); } n.parentNode.removeChild(n); } }); });"
                    "}).observe(document.body, {childList: true, subtree: true}); });",
                    false, true}),
    [](const ::testing::TestParamInfo<LyingScript>& param) { return std::string(param.param.name); });

namespace {

// Paragraphs labelled "P02-001" on, with "lantern" in every fifth.
std::string labelledParagraphs(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "P02-%03d", i);
        out += std::string("<p>") + label + " walks along the river bank where the reeds bend low" +
               (i % 5 == 0 ? " by a lantern" : "") + " and the water carries small boats past the mill.</p>";
    }
    return out;
}

// A chapter with a style element and, when given, a script in its head and
// attributes on its body.
std::string chapterStyled(const std::string& style, const std::string& body, const std::string& bodyAttributes = {},
                          const std::string& script = {}) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Styled</title><style>" + style + "</style>" +
           (script.empty() ? "" : "<script>" + script + "</script>") + "</head><body" +
           (bodyAttributes.empty() ? "" : " " + bodyAttributes) + ">" + body + "</body></html>";
}

// The paragraphs of the chapters of the tables of hostile styles and
// scripts below: a few pages, hits on several of them.
constexpr int kHostileParagraphs = 40;

// The label of the first paragraph a line of which lies in the window,
// run in the view's own world.
constexpr const char* kFirstShownLabelScript =
    "(function () { var ps = document.querySelectorAll('p');"
    " for (var i = 0; i < ps.length; i++) { var boxes = ps[i].getClientRects();"
    "  for (var j = 0; j < boxes.length; j++) { var b = boxes[j];"
    "   if (b.width > 0 && b.right > 0 && b.left < innerWidth && b.bottom > 0 && b.top < innerHeight)"
    "    return ps[i].textContent.slice(0, 7); } }"
    " return 'none'; })()";

} // namespace

class EpubEngineHostileTest : public EpubEngineScreenTest {
protected:
    // Walks the screen's book page by page from its first: the label each
    // page shows first, by chapter, each page checked to be scrolled to its
    // own column.
    std::vector<std::vector<std::string>> shownLabels(EPubViewController& screen) {
        const auto& spine = screen.getLoadedEpub()->spineArray();
        std::vector<std::vector<std::string>> labels(spine.size());
        auto page = screen.getCurContentViewController();
        EXPECT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
        for (int n = 0; n < screen.getTotalPagesCount(); ++n) {
            if (n > 0) page = pageAfter(screen, *page);
            if (!page) break;
            const auto c = static_cast<std::size_t>(page->chapterIndex());
            web::WebView& view = *page->curWebView();
            EXPECT_EQ(evaluate(view, "Math.round(window.scrollX)", true),
                      std::to_string(page->currentPageInSpineIndex() * static_cast<int>(view.bounds().size.width)))
                << "chapter " << c << ", page " << page->currentPageInSpineIndex() + 1;
            labels.at(c).push_back(evaluate(view, kFirstShownLabelScript, true).value_or("?"));
        }
        return labels;
    }

    // Searches the screen's book: every hit's page and text, by chapter.
    std::vector<std::vector<std::pair<int, std::string>>> hits(EPubViewController& screen, const std::string& query) {
        screen.getSearchBar()->setText(query);
        screen.searchBarSearchButtonClicked(screen.getSearchBar().get());
        EXPECT_TRUE(spinUntil([&] { return !screen.isSearching(); }));
        std::vector<std::vector<std::pair<int, std::string>>> byChapter(screen.getLoadedEpub()->spineArray().size());
        for (const auto& result : screen.getSearchResViewController()->getResults())
            byChapter.at(static_cast<std::size_t>(result->chapterIndex()))
                .push_back({result->pageIndex(), result->neighboringText()});
        return byChapter;
    }

    // The screen's book is the plain chapter and one other of the same
    // text: the other counts, shows (each page its own column with the
    // plain page's first paragraph) and lists (the same hits on the same
    // pages) what the plain one does; so again at A+ when `larger`.
    void expectThePlainChaptersReading(EPubViewController& screen, std::size_t leastHits, bool larger) {
        const auto& spine = screen.getLoadedEpub()->spineArray();
        ASSERT_EQ(spine.size(), 2u);
        const int pages = spine[0]->pageCount();
        ASSERT_GT(pages, 2);
        EXPECT_EQ(spine[1]->pageCount(), pages);

        const auto labels = shownLabels(screen);
        ASSERT_EQ(labels[0].size(), static_cast<std::size_t>(pages));
        EXPECT_EQ(labels[0].front(), "P02-001");
        EXPECT_NE(labels[0][1], labels[0][0]);
        EXPECT_EQ(labels[1], labels[0]);

        const auto found = hits(screen, "lantern");
        ASSERT_GT(found[0].size(), leastHits);
        EXPECT_NE(found[0].front().first, found[0].back().first) << "hits on several pages";
        EXPECT_EQ(found[1], found[0]);
        if (!larger) return;

        screen.increaseTextSizeClicked();
        ASSERT_TRUE(spinUntil([&] { return !screen.isPaginating(); }));
        const int largerPages = spine[0]->pageCount();
        EXPECT_GT(largerPages, pages);
        EXPECT_EQ(spine[1]->pageCount(), largerPages) << "at A+";
        screen.loadSpine(0, 0, nullptr);
        const auto largerLabels = shownLabels(screen);
        ASSERT_EQ(largerLabels[0].size(), static_cast<std::size_t>(largerPages));
        EXPECT_EQ(largerLabels[1], largerLabels[0]) << "at A+";
    }
};

// A chapter's own style, with no script, whatever its selectors and
// !important (on the root many times over, on html body, on the body's id),
// cannot undo the reader's layout: its columns, their width and height, the
// root's overflow, size limits, zoom and writing mode, the body's place in
// the columns and its text size. Each such chapter, in a book after the
// plain chapter of the same text, counts and shows the plain chapter's
// pages, each page its own column with the plain page's text, and the search
// lists the plain chapter's hits on the same pages. At A+ it grows as the
// plain one does, also one whose sizes are all in px, and its pages show the
// plain chapter's. One test per style.
namespace {

struct OwnStyle {
    const char* name;
    std::string style;
    std::string bodyAttributes;
};
void PrintTo(const OwnStyle& row, std::ostream* out) { *out << row.name; }

} // namespace

class EpubEngineOwnStyleTest : public EpubEngineHostileTest, public ::testing::WithParamInterface<OwnStyle> {};

TEST_P(EpubEngineOwnStyleTest, AChaptersOwnStyleNeverUndoesTheReadersLayout) {
    const OwnStyle& row = GetParam();
    const std::string text = labelledParagraphs(kHostileParagraphs);
    auto screen = openScreen({chapterStyled("", text), chapterStyled(row.style, text, row.bodyAttributes)}, {},
                             "hostile.epub");
    expectThePlainChaptersReading(*screen, 6, true);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, EpubEngineOwnStyleTest,
    ::testing::Values(
        OwnStyle{"RootManyTimesOverAndItsBody",
                 ":root:root:root, :root:root:root > body { columns: auto !important; column-width: auto !important;"
                 " height: auto !important; overflow: visible !important; font-size: 40px !important }", ""},
        OwnStyle{"HtmlBody", "html body { font-size: 40px !important; height: 300px !important;"
                             " overflow: hidden !important; zoom: 0.5 !important }", ""},
        OwnStyle{"TheBodysId", "#text#text#text { display: flex !important; flex-direction: row !important;"
                               " position: fixed !important; column-span: all !important; font-size: 10px !important }",
                 "id=\"text\""},
        OwnStyle{"Columns", "html:root { columns: 3 100px !important; column-gap: 200px !important; zoom: 2 !important }",
                 ""},
        OwnStyle{"ColumnWidthAndHeight",
                 "html:root:root { column-width: auto !important; height: auto !important; width: 300px !important;"
                 " max-width: 300px !important; margin: 0 100px !important; padding: 50px !important }", ""},
        OwnStyle{"Overflow", "html:root:root { overflow: hidden !important }"
                             " html body:not(#none) { overflow: auto !important; height: 100% !important }", ""},
        OwnStyle{"WritingModes", "html:root:root { writing-mode: vertical-rl !important }"
                                 " html body:not(#none) { writing-mode: horizontal-tb !important }", ""},
        OwnStyle{"RootAFlexBoxBodyMoved",
                 "html:root:root { display: flex !important } html body:not(#none) {"
                 " transform: translateX(5000px) !important; float: left !important }", ""},
        OwnStyle{"Transitions", "html:root:root, html body:not(#none) { transition: all 100000s linear !important;"
                                " height: 20000px; font-size: 40px }", ""},
        OwnStyle{"SizesInPx", "body { margin: 8px } p { font-size: 16px; margin: 16px 0 }", ""}),
    [](const ::testing::TestParamInfo<OwnStyle>& param) { return std::string(param.param.name); });

// A count is taken only from a layout seen to hold the reader's layout. A
// chapter (declared scripted) whose script takes the reader's declarations
// off its root as they come, with a style of its own that then undoes the
// columns, or one whose script borders the root as the reader's
// declarations come (its columns the reader's, but its first one a border
// away from where the window begins), is laid out again with its scripts
// off, which the event log says: it counts, shows and lists the plain
// chapter's pages and hits. One whose scripts keep emptying the document's
// adopted style sheets (from animation frames, a 4 ms timer and an
// observer) leaves the reader's layout whole with its scripts on. Each
// such chapter follows the plain chapter of the same text in a book of its
// own.
namespace {

struct UndoingScript {
    const char* name;
    std::string style;
    std::string script;
    bool laidOutAgain;
};
void PrintTo(const UndoingScript& row, std::ostream* out) { *out << row.name; }

} // namespace

class EpubEngineUndoingScriptTest : public EpubEngineHostileTest,
                                    public ::testing::WithParamInterface<UndoingScript> {};

TEST_P(EpubEngineUndoingScriptTest, ACountFromALayoutNotHoldingTheReadersIsNotKept) {
    const UndoingScript& row = GetParam();
    const std::string text = labelledParagraphs(kHostileParagraphs);
    std::vector<std::string> laidOutAgain;
    base::setEventLogSink([&](const std::string& line) {
        if (line.find(" with its scripts off") != std::string::npos) laidOutAgain.push_back(line);
    });
    struct NoSink {
        ~NoSink() { base::setEventLogSink({}); }
    } noSink;
    auto screen = openScreen({chapterStyled("", text), chapterStyled(row.style, text, {}, row.script)}, {},
                             "undoes.epub", {}, {1});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    EXPECT_EQ(spine[1]->scriptsOff(), row.laidOutAgain);
    EXPECT_EQ(laidOutAgain.empty(), !row.laidOutAgain);
    for (const std::string& line : laidOutAgain) EXPECT_NE(line.find(" c1.xhtml "), std::string::npos) << line;
    expectThePlainChaptersReading(*screen, 6, false);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EpubEngineUndoingScriptTest,
    ::testing::Values(
        UndoingScript{"RemovesTheDeclarations",
                      ":root:root:root { column-width: auto !important; height: auto !important }",
                      "new MutationObserver(function () { if (document.documentElement.hasAttribute('style'))"
                      " { document.documentElement.removeAttribute('style'); } })"
                      ".observe(document.documentElement, {attributes: true});",
                      true},
        UndoingScript{"EmptiesTheAdoptedSheets",
                      ":root:root:root { column-width: auto !important; height: auto !important }",
                      "var empty = function () { if (document.adoptedStyleSheets.length) {"
                      " document.adoptedStyleSheets = []; } };"
                      "(function frame() { empty(); requestAnimationFrame(frame); })(); setInterval(empty, 4);"
                      "new MutationObserver(empty).observe(document, {childList: true, subtree: true, attributes: true});",
                      false},
        UndoingScript{"BordersTheRoot", "",
                      "var root = document.documentElement; new MutationObserver(function () {"
                      " if (root.style.borderLeftWidth != '300px') { root.style.setProperty('border-left',"
                      " '300px solid white', 'important'); } })"
                      ".observe(root, {attributes: true, attributeFilter: ['style']});",
                      true}),
    [](const ::testing::TestParamInfo<UndoingScript>& param) { return std::string(param.param.name); });

// Ordinary styles of real books, with no script, never move the reader's
// columns: on the root, smooth scrolling (the turn goes to its column at
// once), a border, an offset path, scroll snapping and a scrollbar gutter;
// headings, paragraphs and boxes made before them spanning the columns
// (from a layer too, !important); keyframes that move the body's width and
// margins, and transitions that would carry the reader's text size in
// slowly. Each such chapter, after the plain chapter of the same text in a
// book that declares no scripts, counts and shows the plain chapter's
// pages, each page its own column with the plain page's first paragraph,
// and lists the plain chapter's hits on the same pages; so again at A+.
// (Each style alone moves the columns without what the reader does
// against it.)
namespace {

struct OrdinaryStyle {
    const char* name;
    std::string style;
};
void PrintTo(const OrdinaryStyle& row, std::ostream* out) { *out << row.name; }

} // namespace

class EpubEngineOrdinaryStyleTest : public EpubEngineHostileTest,
                                    public ::testing::WithParamInterface<OrdinaryStyle> {};

TEST_P(EpubEngineOrdinaryStyleTest, ABooksOrdinaryStylesNeverMoveTheReadersColumns) {
    const std::string text = "<h1>Chapter</h1>" + labelledParagraphs(kHostileParagraphs);
    auto screen = openScreen({chapterStyled("", text), chapterStyled(GetParam().style, text)}, {}, "styles.epub", {},
                             false);
    expectThePlainChaptersReading(*screen, 4, true);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, EpubEngineOrdinaryStyleTest,
    ::testing::Values(
        OrdinaryStyle{"TheRootsBoxAndScrolling",
                      "html { scroll-behavior: smooth; border-left: 300px solid; offset-path: path('M 100 100 L 300 100');"
                      " scroll-snap-type: x mandatory; scrollbar-gutter: stable both-edges } p { scroll-snap-align: start }"},
        OrdinaryStyle{"SpanningHeadingsAndParagraphs",
                      "h1, p:nth-of-type(8n) { column-span: all }"
                      " p:nth-of-type(3n)::before { content: ''; display: block; column-span: all }"
                      " @layer book { :where(p:nth-of-type(5n)) { column-span: all !important } }"},
        OrdinaryStyle{"AnAnimatedBodyAndTransitions",
                      "@keyframes narrow { from { width: 30%; margin: 0 10% } to { width: 31%; margin: 0 11% } }"
                      " body { font-size: 40px; animation: narrow 100000s linear } p { transition: all 100000s linear }"}),
    [](const ::testing::TestParamInfo<OrdinaryStyle>& param) { return std::string(param.param.name); });

// Two hits a few letters apart in one run of text: each listed excerpt
// reaches back no further than the end of the hit before it, so the second
// excerpt does not hold the first hit again.
TEST_F(EpubEngineTest, AHitsExcerptDoesNotReachBackOverTheHitBeforeIt) {
    auto book = openBook({withStyle("<p>The old lantern and a new lantern stood by the door of the mill.</p>")});
    auto content = showPage(book, 0, 0);
    const auto listed = evaluate(*content->curWebView(), epub::searchScript("lantern"));
    ASSERT_TRUE(listed.has_value());
    const auto hits = nlohmann::json::parse(*listed);
    ASSERT_EQ(hits.size(), 2u) << *listed;
    const std::string first = hits[0][2].get<std::string>();
    const std::string second = hits[1][2].get<std::string>();
    EXPECT_EQ(first, "The old lantern and a new lantern stood by th");
    EXPECT_EQ(second, " and a new lantern stood by the door of the mill");
    EXPECT_EQ(second.find("old"), std::string::npos) << second;
}

// The highlighter measures every hit before it marks any: the document is
// measured as it is laid out, and laid out again only for the marks, once,
// when it is next drawn. A page marks only the hits it shows (the others
// are painted), so that only their paragraphs are laid out again.
TEST_F(EpubEngineTest, TheHighlighterMeasuresEveryHitBeforeItMarksAny) {
    auto book = openBook({withStyle(chapterWithHits(30))});
    auto content = showPage(book, 0, 0);
    web::WebView& view = *content->curWebView();
    evaluate(view, "window.marksSeen = []; (function () { var measure = Range.prototype.getBoundingClientRect; "
                   "Range.prototype.getBoundingClientRect = function () { "
                   "window.marksSeen.push(document.getElementsByTagName('highlight').length); "
                   "return measure.call(this); }; })(); 0");
    const int hits = evaluateInt(view, epub::highlightScript("lantern"));
    EXPECT_EQ(hits, 4 * 3);
    const auto seen = evaluate(view, "JSON.stringify(window.marksSeen)");
    ASSERT_TRUE(seen.has_value());
    std::string expected = "[";
    for (int i = 0; i < hits; ++i) expected += i ? ",0" : "0";
    EXPECT_EQ(*seen, expected + "]");
    const int marks = evaluateInt(view, "document.getElementsByTagName('highlight').length");
    EXPECT_GT(marks, 0);
    EXPECT_LT(marks, hits) << "the hits of the other pages are painted only";
}

// Where the browser can paint no highlight, a page marks every hit, those of
// other pages too, so that each still shows once turned to.
TEST_F(EpubEngineTest, WhereNoHighlightCanBePaintedEveryHitIsMarked) {
    auto book = openBook({withStyle(chapterWithHits(30))});
    auto content = showPage(book, 0, 0);
    web::WebView& view = *content->curWebView();
    evaluate(view, "window.Highlight = undefined; 0");
    const int hits = evaluateInt(view, epub::highlightScript("lantern"));
    EXPECT_EQ(hits, 4 * 3);
    EXPECT_EQ(evaluateInt(view, "document.getElementsByTagName('highlight').length"), hits);
}

namespace {

// A painting page of a fixed size: a picture 1024 x 697, red on its left
// half and blue on its right, set 1024 pixels wide.
std::string paintingPage() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Painting</title><meta name=\"viewport\" content=\"width=1024,height=697\"/>"
           "<style>body { margin: 0; } img { width: 1024px; }</style></head><body><img src=\"../Images/painting.png\" "
           "alt=\"\"/></body></html>";
}

// Pixels of two pictures of the same size that differ (every fourth).
int differingPixels(const gfx::Image& a, const gfx::Image& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int py = 0; py < a.size().height; py += 4)
        for (int px = 0; px < a.size().width; px += 4)
            if (a.pixelAt(px, py) != b.pixelAt(px, py)) ++count;
    return count;
}

} // namespace

// Walking quickly (forward and back) or slowly through a book whose painting
// pages of a fixed size alternate with chapters of text of several pages,
// while the main loop is kept busy between turns (as a host drawing its
// window is): every page shown is laid out (a painting zoomed to fit the
// window, a text in the reader's columns) and the view shows it so, not a
// picture of the page as it was before its layout. One test per walk.
class EpubEngineWalkTest : public EpubEngineScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EpubEngineWalkTest, QuickAndSlowWalksShowEveryPageFittedAndStyled) {
    const bool quick = GetParam();
    std::vector<std::uint32_t> pixels(1024u * 697u);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 1024 < 512 ? 0xffff0000u : 0xff0000ffu;
    const auto png = gfx::ImageCodec::encodePng({1024, 697}, pixels.data(), 1024 * 4);
    std::vector<std::string> documents;
    for (int i = 0; i < 3; ++i) {
        documents.push_back(paintingPage());
        documents.push_back(documentWith(paragraphs(30), false));
    }
    auto screen = openScreen(documents, {{"OEBPS/Images/painting.png", std::string(png.begin(), png.end())}},
                             "walk.epub", {0, 2, 4});
    const auto& spine = screen->getLoadedEpub()->spineArray();
    for (std::size_t c = 0; c < spine.size(); ++c) {
        if (c % 2 == 0) {
            ASSERT_EQ(spine[c]->pageCount(), 1) << c;
        } else {
            ASSERT_GE(spine[c]->pageCount(), 2) << c;
        }
    }
    const int total = screen->getTotalPagesCount();

    auto checkShown = [&](const std::string& walk) {
        ContentViewController* page = screen->shownPage();
        ASSERT_TRUE(page);
        SCOPED_TRACE(walk + ", page " + std::to_string(page->tag + 1));
        ASSERT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
        web::WebView& view = *page->curWebView();
        if (page->chapterIndex() % 2 == 0) {
            EXPECT_EQ(evaluate(view, "document.documentElement.style.zoom"), "0.710938");
        } else {
            EXPECT_EQ(evaluate(view, "getComputedStyle(document.documentElement).columnWidth"),
                      std::to_string(static_cast<int>(view.bounds().size.width)) + "px");
            EXPECT_EQ(evaluate(view, "getComputedStyle(document.querySelector('p')).textAlign"), "justify");
        }
        // The view comes to show the page as it is laid out: what it shows
        // is what a screenshot taken now shows. A busy machine may take long
        // to send the pictures: each look that differs waits for the next
        // picture, as long as a page may take.
        gfx::ImagePtr shown, now;
        for (const auto end = std::chrono::steady_clock::now() + testsupport::kPatience;
             std::chrono::steady_clock::now() < end;) {
            shown = view.layer()->contents();
            now = shown ? snapshot(view) : nullptr;
            if (now && differingPixels(*shown, *now) == 0) break;
            spinUntil([&] { return view.layer()->contents() != shown; }, 1s);
        }
        ASSERT_TRUE(shown) << "the view shows nothing";
        ASSERT_TRUE(now);
        EXPECT_EQ(differingPixels(*shown, *now), 0) << "the view shows the page as it is laid out";
        if (page->chapterIndex() % 2 == 0) {
            // The whole painting: both halves as wide, none cut off.
            const auto [red, blue] = redAndBlue(*shown);
            EXPECT_GT(red, 1000);
            EXPECT_LT(std::abs(red - blue), red / 20);
        }
    };
    // A turn, then the main loop kept busy: it turns only now and then, so
    // that the pages' pictures wait to be acknowledged while they are laid
    // out.
    auto turn = [&](bool forward, int busyTurns) {
        ASSERT_TRUE(screen->turnPage(forward));
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration);
        for (int k = 0; k < busyTurns; ++k) {
            std::this_thread::sleep_for(100ms);
            base::RunLoop::main().runOneTurn();
        }
    };
    checkShown("start");
    if (quick) {
        // Several turns before the pages are looked at.
        for (int i = 0; i + 1 < total; ++i) {
            turn(true, 2);
            if (i % 3 == 2) checkShown("quick forward");
        }
        checkShown("quick forward");
        for (int i = 0; i + 1 < total; ++i) {
            turn(false, 2);
            if (i % 3 == 2) checkShown("quick back");
        }
        checkShown("quick back");
        return;
    }
    // Every page looked at after its turn.
    for (int i = 0; i + 1 < total; ++i) {
        turn(true, 8);
        checkShown("slow forward");
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, EpubEngineWalkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Quick" : "Slow");
                         });

// A pre-paginated page with a picture of no given size as large as its
// viewport fills the page fitted into the window: the picture is not made
// smaller first (the page is zoomed whole). A reflowable chapter's picture
// of that size is shrunk to the window.
TEST_F(EpubEngineScreenTest, APrePaginatedPictureFillsTheFittedPage) {
    std::vector<std::uint32_t> pixels(1200u * 1600u, 0xff0000ffu);
    const auto png = gfx::ImageCodec::encodePng({1200, 1600}, pixels.data(), 1200 * 4);
    const std::string picture(png.begin(), png.end());
    const std::string comic =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<title>Comic</title><meta name=\"viewport\" content=\"width=1200, height=1600\"/><style>body { margin: 0; }"
        " img { position: absolute; left: 0; top: 0; }</style></head><body><img src=\"../Images/comic.png\" "
        "alt=\"\"/></body></html>";
    const std::string plate = documentWith("<p><img src=\"../Images/plate.png\" alt=\"\"/></p>", false);
    std::vector<testsupport::ZipItem> items{{"META-INF/container.xml", epubtest::containerXml()},
                                            {"OEBPS/Text/c0.xhtml", comic},
                                            {"OEBPS/Text/c1.xhtml", plate},
                                            {"OEBPS/Images/comic.png", picture},
                                            {"OEBPS/Images/plate.png", picture}};
    items.push_back({"OEBPS/content.opf",
                     epubtest::packageXml("<item id=\"c0\" href=\"Text/c0.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                          "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                          "<itemref idref=\"c0\" properties=\"rendition:layout-pre-paginated\"/>"
                                          "<itemref idref=\"c1\"/>")});
    const std::string path = dir.sub("comic.epub");
    ASSERT_TRUE(epubtest::writeEpub(path, items));
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    ASSERT_TRUE(spinUntil([&] { return !screen->isPaginating(); }));
    EXPECT_EQ(screen->getCurrentPageLabel()->text(), "1/2");

    auto page = screen->getCurContentViewController();
    ASSERT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
    auto shot = snapshot(*page->curWebView());
    ASSERT_TRUE(shot);
    // The page is fitted into the 728 x 862 window: 1200 x 1600 at 862 / 1600
    // is 646 x 862 from the top left, all of it picture.
    const int fittedWidth = static_cast<int>(1200.0 * shot->size().height / 1600);
    int inside = 0, covered = 0;
    for (int py = 1; py < shot->size().height; py += 4)
        for (int px = 1; px < fittedWidth - 1; px += 4) {
            ++inside;
            const std::uint32_t p = shot->pixelAt(px, py);
            if ((p & 0xffu) > 0xc0u && ((p >> 16) & 0xffu) < 0x40u) ++covered;
        }
    EXPECT_GT(covered, inside * 98 / 100) << covered << " of " << inside;

    const std::string images = screen->getLoadedEpub()->unpackFolder() + "/OEBPS/Images/";
    auto probe = [&](const std::string& name) {
        auto bytes = base::Files::readBytes(images + name);
        return bytes ? gfx::ImageCodec::probe(bytes->data(), bytes->size()) : std::nullopt;
    };
    EXPECT_EQ(probe("comic.png"), (gfx::PixelSize{1200, 1600}));
    EXPECT_EQ(probe("plate.png"), (gfx::PixelSize{647, 862}));
}

// The browser killed once a chapter has loaded, while it is measured (its
// scripts sent, none answered yet): its view loads it again, it is measured
// again, and it counts as many pages as without the kill.
TEST_F(EpubEngineTest, AChapterMeasuredWhenTheBrowserIsKilledCountsItsPagesAgain) {
    auto book = openBook({withStyle(paragraphs(60))});
    const gfx::Rect window(0, 0, 400, 300);
    const int pages = paginate(*book, 0, window, 100);
    ASSERT_GT(pages, 2);
    const auto& chapter = book->spineArray().at(0);
    auto done = std::make_shared<ChapterDone>();
    chapter->setDelegate(done);
    auto view = web::WebView::create(window);
    chapter->loadChapterWithWindowSize(window, 100, view);
    ASSERT_TRUE(view->isLoading());
    ASSERT_TRUE(spinUntil([&] { return !view->isLoading(); }));
    ASSERT_EQ(done->finished, 0);
    const pid_t browser = web::Browser::shared().processId();
    ASSERT_GT(browser, 0);
    ::kill(browser, SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return done->finished == 1; }));
    EXPECT_EQ(chapter->pageCount(), pages);
    EXPECT_FALSE(chapter->countedApart());
    EXPECT_NE(web::Browser::shared().processId(), browser);
}

// The browser ended while a page is shown with the pages around it laid out
// (asked to end politely, which closes its pages before it goes; killed;
// stopped until it is taken for hung), or killed just after a turn while
// the pages around the new one are being made: the shown page and its
// neighbours (the same pages, not new ones) load their chapters again and
// show their own columns of text. One test per way of ending it.
namespace {

enum class BrowserEnd { Killed, AskedToEnd, Stopped, KilledAfterATurn };
const char* const kBrowserEndNames[] = {"Killed", "AskedToEnd", "Stopped", "KilledAfterATurn"};
void PrintTo(BrowserEnd end, std::ostream* out) { *out << kBrowserEndNames[static_cast<int>(end)]; }

} // namespace

class EpubEngineBrowserEndTest : public EpubEngineScreenTest, public ::testing::WithParamInterface<BrowserEnd> {};

TEST_P(EpubEngineBrowserEndTest, PagesShowTheirTextAgainAfterTheBrowserIsKilled) {
    auto screen = openScreen({documentWith(paragraphs(150), false), documentWith(paragraphs(2), false)}, {}, "lost.epub");
    ASSERT_GT(screen->getLoadedEpub()->spineArray()[0]->pageCount(), 8);
    auto* pvc = screen->getPageViewController().get();
    auto turn = [&] {
        ASSERT_TRUE(screen->turnPage(true));
        base::RunLoop::main().advance(ui::PageViewController::kTurnDuration);
    };
    // The two pages made ahead on either side of the shown one.
    auto around = [&](ContentViewController& shown) {
        auto before = [&](ContentViewController& page) {
            return std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerBeforeViewController(pvc, &page));
        };
        auto after = [&](ContentViewController& page) {
            return std::dynamic_pointer_cast<ContentViewController>(screen->viewControllerAfterViewController(pvc, &page));
        };
        std::vector<base::Strong<ContentViewController>> pages{before(shown), after(shown)};
        if (!pages[0] || !pages[1]) return pages;
        return std::vector<base::Strong<ContentViewController>>{before(*pages[0]), pages[0], pages[1], after(*pages[1])};
    };
    // The page is laid out in columns one view wide, scrolled to its own
    // column, and shows text there (once it has loaded again).
    auto showsItsColumn = [&](ContentViewController& page) {
        SCOPED_TRACE("page " + std::to_string(page.tag + 1));
        web::WebView& view = *page.curWebView();
        const int width = static_cast<int>(view.bounds().size.width);
        const std::string want = std::to_string(page.tag * width) + " " + std::to_string(width) + "px true";
        std::string state;
        EXPECT_TRUE(spinUntil([&] {
            if (!page.isShowingItsPage()) return false;
            state = evaluate(view, "Math.round(window.scrollX) + ' ' + getComputedStyle(document.documentElement)"
                                   ".columnWidth + ' ' + (document.body.innerText.indexOf('Paragraph') >= 0)")
                        .value_or("<none>");
            return state == want;
        })) << state << (page.isSettling() ? " settling" : "") << (view.isLoading() ? " loading " : " ") << view.url();
        auto picture = snapshot(view);
        ASSERT_TRUE(picture);
        EXPECT_GT(darkPixels(*picture), 20);
    };
    auto kill = [] {
        const pid_t browser = web::Browser::shared().processId();
        ASSERT_GT(browser, 0);
        ::kill(browser, SIGKILL);
        ASSERT_TRUE(spinUntil([&] { return web::Browser::shared().processId() != browser; }));
    };

    turn();
    turn();
    auto shownNow = [&] {
        return std::dynamic_pointer_cast<ContentViewController>(pvc->viewControllers().front());
    };
    // (The second turn's page is shown once drawn.)
    ASSERT_TRUE(spinUntil([&] { return shownNow()->tag == 2; }));
    auto shown = shownNow();
    ASSERT_TRUE(spinUntil([&] { return shown->isShowingItsPage(); }));
    auto neighbours = around(*shown);
    ASSERT_EQ(neighbours.size(), 4u);
    // (Drawn too: a turn to one of them is shown at once.)
    for (const auto& page : neighbours) {
        ASSERT_TRUE(page);
        ASSERT_TRUE(spinUntil([&] { return page->isShowingItsPage() && page->isReady(); }));
    }
    if (GetParam() != BrowserEnd::KilledAfterATurn) {
        const int signal = GetParam() == BrowserEnd::Killed ? SIGKILL : GetParam() == BrowserEnd::AskedToEnd ? SIGTERM
                                                                                                             : SIGSTOP;
        const pid_t browser = web::Browser::shared().processId();
        ASSERT_GT(browser, 0);
        ASSERT_EQ(::kill(browser, signal), 0);
        if (signal == SIGSTOP) {
            // A script the stopped browser never answers has it taken for
            // hung. (Shortened only now: a busy machine may start the
            // browser and lay out the pages more slowly than that.)
            web::Browser::setHangSeconds(1);
            evaluate(*shown->curWebView(), "1");
            web::Browser::setHangSeconds(web::Browser::kHangSeconds);
        }
        ASSERT_TRUE(spinUntil([&] { return web::Browser::shared().processId() != browser; }));
        showsItsColumn(*shown);
        for (const auto& page : neighbours) showsItsColumn(*page);
        EXPECT_EQ(around(*shown), neighbours);
        // The shown page's own picture comes back.
        EXPECT_TRUE(spinUntil([&] {
            const auto& picture = shown->curWebView()->layer()->contents();
            return picture && darkPixels(*picture) > 20;
        }));
        for (const auto& page : neighbours) EXPECT_FALSE(page->curWebView()->cannotBeShown());
        return;
    }

    // A turn: the pages around the new one are being made when the browser
    // goes. (It is stopped before the turn, so that none of them can have
    // settled however quickly it would answer.)
    ASSERT_EQ(::kill(web::Browser::shared().processId(), SIGSTOP), 0);
    turn();
    shown = shownNow();
    ASSERT_EQ(shown->tag, 3);
    neighbours = around(*shown);
    ASSERT_EQ(neighbours.size(), 4u);
    ASSERT_TRUE(neighbours[3] && neighbours[3]->isSettling());
    kill();
    showsItsColumn(*shown);
    for (const auto& page : neighbours) showsItsColumn(*page);
    EXPECT_EQ(around(*shown), neighbours);
}

INSTANTIATE_TEST_SUITE_P(Ends, EpubEngineBrowserEndTest,
                         ::testing::Values(BrowserEnd::Killed, BrowserEnd::AskedToEnd, BrowserEnd::Stopped,
                                           BrowserEnd::KilledAfterATurn),
                         [](const ::testing::TestParamInfo<BrowserEnd>& param) {
                             return std::string(kBrowserEndNames[static_cast<int>(param.param)]);
                         });

// The browser killed while a chapter is searched (loaded, its hits asked
// for, not answered yet): the chapter is searched again once its view has
// loaded it again, and the search goes on to the chapters after it; every
// hit is listed once, as without the kill.
TEST_F(EpubEngineScreenTest, ASearchGoesOnWhenTheBrowserIsKilledWhileAChapterIsSearched) {
    std::vector<std::string> documents;
    for (int i = 0; i < 3; ++i) documents.push_back(documentWith(paragraphs(30, 10 * i + 5), false));
    auto screen = openScreen(documents, {}, "search.epub");
    auto search = [&] {
        screen->getSearchBar()->setText("lantern");
        screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    };
    auto listed = [&] {
        EXPECT_TRUE(spinUntil([&] { return !screen->isSearching(); }));
        std::vector<std::string> rows;
        for (const auto& result : screen->getSearchResViewController()->getResults())
            rows.push_back(SearchResultsViewController::detailText(*result));
        return rows;
    };
    search();
    const auto whole = listed();
    ASSERT_EQ(whole.size(), 3u);

    search();
    const std::string second = base::Url::fileUrl(screen->getLoadedEpub()->spineArray()[1]->spinePath()).toString();
    ASSERT_TRUE(spinUntil([&] {
        auto view = screen->getSearchResViewController()->getSearchWebView();
        return view && view->url() == second && !view->isLoading();
    }));
    const pid_t browser = web::Browser::shared().processId();
    ASSERT_GT(browser, 0);
    ::kill(browser, SIGKILL);
    EXPECT_EQ(listed(), whole);
    EXPECT_NE(web::Browser::shared().processId(), browser);
}

namespace {

// Chapter `chapter` of the plain three-chapter book: paragraphs that each
// begin with their mark "P<chapter>-<paragraph>" ("P02-017"), "lantern" in
// every seventh.
std::string markedChapter(int chapter, int count, const std::string& head = {}, const std::string& script = {}) {
    char mark[16];
    std::string body;
    for (int i = 1; i <= count; ++i) {
        std::snprintf(mark, sizeof mark, "P%02d-%03d", chapter, i);
        body += std::string("<p>") + mark + " walks along the river bank where the reeds bend low in the evening" +
                (i % 7 == 3 ? " and a lantern swings" : "") + " wind and the water carries small boats past the mill.</p>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter"
           "</title>" + head + "</head><body>" + (script.empty() ? "" : "<script>" + script + "</script>") + body +
           "</body></html>";
}

// The marks of the first and the last paragraph the page shows ("P02-012
// P02-021"), read in the view's own script world.
constexpr const char* kShownMarksScript = R"JS((function () {
  var shown = [];
  var all = document.querySelectorAll("p");
  for (var i = 0; i < all.length; i++) {
    var box = all[i].getBoundingClientRect();
    if (box.right > 0 && box.left < window.innerWidth && box.bottom > 0 && box.top < window.innerHeight)
      shown.push(all[i].textContent.slice(0, 7));
  }
  return shown.length ? shown[0] + " " + shown[shown.length - 1] : "none";
})())JS";

// Chapters that work against the reader with their scripts (an alert at
// load, a reload on every load, a timer that spins for good after the load,
// a remover of the adopted style sheets from animation frames, a 4 ms timer
// and an observer) or with their markup (a refresh of their own), each the
// second chapter of the plain three-chapter book, whether the book declares
// its chapters' scripts or not: each book counts the plain book's pages per
// chapter, lists its hits on the same pages with the same texts, and shows
// on each page the paragraphs the plain book's page shows. Where the book
// declares them, the alert is dismissed and the event log says so; where it
// does not, no chapter runs a script and the event log says nothing of
// scripts. The clock moves on by a second at every second the count or the
// search has not ended, so that any wait may end: nothing depends on it.
// One test per chapter and declaration, each reading the plain book too.
struct HostileChapter {
    const char* name;
    std::string head, script;
    bool alerts = false;
};
void PrintTo(const HostileChapter& row, std::ostream* out) { *out << row.name; }

} // namespace

class EpubEngineHostileChapterTest : public EpubEngineScreenTest,
                                     public ::testing::WithParamInterface<std::tuple<HostileChapter, bool>> {
protected:
    struct Reading {
        std::vector<int> counts;
        std::vector<std::string> hits;
        std::vector<std::string> pages;
        std::vector<std::string> log;
    };

    // The book of three chapters of marked paragraphs, the second with the
    // given head and script, its chapters' scripts declared or not: its
    // counts, hits, the marks each page shows and the event log.
    Reading read(const HostileChapter& row, bool scripted) {
        auto untilDone = [](const std::function<bool()>& done) {
            for (int step = 0; step < 300 && !done(); ++step) {
                if (spinUntil(done, 1s)) break;
                base::RunLoop::main().advance(1.0);
            }
            return done();
        };
        Reading reading;
        base::setEventLogSink([&](const std::string& line) { reading.log.push_back(line); });
        auto screen = startScreen({markedChapter(1, kParagraphs), markedChapter(2, kParagraphs, row.head, row.script),
                                   markedChapter(3, kParagraphs)},
                                  {}, "book" + std::to_string(books_++) + ".epub", {}, scripted);
        EXPECT_TRUE(untilDone([&] { return !screen->isOpening() && !screen->isPaginating(); }));
        for (const auto& chapter : screen->getLoadedEpub()->spineArray()) reading.counts.push_back(chapter->pageCount());

        screen->getSearchBar()->setText("lantern");
        screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
        EXPECT_TRUE(untilDone([&] { return !screen->isSearching(); }));
        for (const auto& hit : screen->getSearchResViewController()->getResults())
            reading.hits.push_back(std::to_string(hit->chapterIndex()) + ":" + std::to_string(hit->pageIndex()) + ":" +
                                   hit->neighboringText());

        auto page = screen->getCurContentViewController();
        EXPECT_TRUE(spinUntil([&] { return page->isShowingItsPage(); }));
        for (int n = 0; n < screen->getTotalPagesCount(); ++n) {
            if (n > 0) page = pageAfter(*screen, *page);
            if (!page || !page->isShowingItsPage()) {
                reading.pages.push_back("page " + std::to_string(n + 1) + " not shown");
                break;
            }
            web::WebView& view = *page->curWebView();
            reading.pages.push_back(evaluate(view, kShownMarksScript, true).value_or("<none>"));
            EXPECT_TRUE(spinUntil([&] { return view.layer()->contents() != nullptr; })) << "page " << n + 1;
        }
        screen.reset();
        base::RunLoop::main().runUntilIdle();
        base::setEventLogSink({});
        return reading;
    }

    // Paragraphs of each chapter: a few pages each, hits on several.
    static constexpr int kParagraphs = 40;
    int books_ = 0;
};

TEST_P(EpubEngineHostileChapterTest, HostileChaptersGiveThePlainChaptersPagesAndHitsDeclaredOrNot) {
    const auto& [row, scripted] = GetParam();
    const Reading plain = read(HostileChapter{"Plain", "", ""}, false);
    ASSERT_EQ(plain.counts.size(), 3u);
    for (int count : plain.counts) ASSERT_GT(count, 2);
    ASSERT_GT(plain.hits.size(), 6u);
    ASSERT_EQ(plain.pages.size(), static_cast<std::size_t>(plain.counts[0] + plain.counts[1] + plain.counts[2]));
    EXPECT_EQ(plain.pages[static_cast<std::size_t>(plain.counts[0])].substr(0, 8), "P02-001 ");
    auto says = [](const Reading& reading, const std::string& text) {
        return std::count_if(reading.log.begin(), reading.log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const Reading hostile = read(row, scripted);
    EXPECT_EQ(hostile.counts, plain.counts);
    EXPECT_EQ(hostile.hits, plain.hits);
    EXPECT_EQ(hostile.pages, plain.pages);
    if (!scripted) {
        EXPECT_EQ(says(hostile, "scripts"), 0);
    }
    EXPECT_EQ(says(hostile, " page c1.xhtml opened a dialog (alert): dismissed") > 0, scripted && row.alerts);
}

INSTANTIATE_TEST_SUITE_P(
    Chapters, EpubEngineHostileChapterTest,
    ::testing::Combine(
        ::testing::Values(
            HostileChapter{"Plain", "", ""},
            HostileChapter{"AnAlertAtLoad", "", "window.addEventListener('load', function () { alert('Welcome'); });",
                           true},
            HostileChapter{"AReloadOnEveryLoad", "",
                           "window.addEventListener('load', function () { location.reload(); });"},
            HostileChapter{"ATimerThatSpins", "",
                           "window.addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 0); });"},
            HostileChapter{"AnAdoptedSheetRemover", "",
                           "var empty = function () { if (document.adoptedStyleSheets.length)"
                           " document.adoptedStyleSheets = []; };"
                           "(function frame() { empty(); requestAnimationFrame(frame); })(); setInterval(empty, 4);"
                           "new MutationObserver(empty).observe(document, {childList: true, subtree: true,"
                           " attributes: true});"},
            HostileChapter{"ARefreshOfItsOwn", "<meta http-equiv=\"refresh\" content=\"0\"/>", ""}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<HostileChapter, bool>>& param) {
        return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Declared" : "NotDeclared");
    });
