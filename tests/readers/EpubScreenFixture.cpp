/*
 * Runs an EPubViewController against fake web views, so tests choose how many pages each chapter
 * has. A test writes a book, then opens it, which stores the page counts and drives the main run
 * loop until pagination ends. While it runs, the fake views' measuring script is answered with
 * sizes worked out from those counts. Opening is waited for in real time, pagination in run loop
 * turns.
 */
#include "tests/readers/EpubScreenFixture.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "readers/Chapter.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "tests/readers/EpubFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace epubtest {

// Builds the JSON text that stands in for the measuring script's result. Only columnWidth depends
// on the writing direction: it is the page height for vertical text and the page width otherwise.
std::string measured(double across, double down, double width, double height, int textSize, bool vertical) {
    return nlohmann::json{{"across", across},
                          {"down", down},
                          {"width", width},
                          {"height", height},
                          {"columnWidth", vertical ? height : width},
                          {"left", 0},
                          {"top", 0},
                          {"right", width},
                          {"bottom", height},
                          {"fontSize", Chapter::kBaseFontSize},
                          {"zoom", Chapter::textZoomFor(textSize)}}
        .dump();
}

ScreenFixture::ScreenFixture() { web::FakeWebView::install(); }

// Runs what is still queued on the shared main loop before the fixture's members are destroyed, so
// it does not spill into the next test.
ScreenFixture::~ScreenFixture() { base::RunLoop::main().runUntilIdle(); }

std::string ScreenFixture::writeBook(const std::vector<std::string>& chapterBodies, const std::string& name) {
    std::string manifest, spine;
    std::vector<std::pair<std::string, std::string>> nav;
    std::vector<testsupport::ZipItem> items;
    // Ids count from 0 and labels from 1: the first chapter is "c0", stored at OEBPS/Text/c0.xhtml
    // and labelled "Chapter 1". The href leaves out OEBPS/ because manifest and NCX paths are
    // relative to their own documents, which sit in that folder.
    for (std::size_t i = 0; i < chapterBodies.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        const std::string href = "Text/" + id + ".xhtml";
        manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"" +
                    (scriptedChapters ? " properties=\"scripted\"" : "") + "/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav.emplace_back(href, "Chapter " + std::to_string(i + 1));
        items.push_back({"OEBPS/" + href, chapterXhtml(id, chapterBodies[i])});
    }
    manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    items.push_back({"META-INF/container.xml", containerXml()});
    // The properties attribute on manifest items belongs to EPUB 3, so scripted chapters also
    // raise the package version.
    items.push_back({"OEBPS/content.opf", packageXml(manifest, spine, scriptedChapters ? "3.0" : "2.0")});
    items.push_back({"OEBPS/toc.ncx", ncxXml(nav)});
    const std::string path = dir.sub(name);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(writeEpub(path, items));
    return path;
}

base::Strong<EPubViewController> ScreenFixture::open(const std::string& path, const std::vector<int>& pages) {
    // Stored before loading because paginate reads the counts from this member.
    pagesPerChapter = pages;
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->view();
    screen->loadEpub(base::Url::fileUrl(path).toString());
    paginate(*screen);
    return screen;
}

void ScreenFixture::waitForOpening(EPubViewController& screen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screen.isOpening() && std::chrono::steady_clock::now() < end) {
        // The short sleep gives other threads time to work between turns without spinning; the
        // deadline keeps a stuck opening from hanging the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        base::RunLoop::main().runOneTurn();
    }
    ASSERT_FALSE(screen.isOpening());
}

void ScreenFixture::paginate(EPubViewController& screen, bool thenIdle) {
    waitForOpening(screen);
    auto book = screen.getLoadedEpub();
    // A laid-out chapter counts at least one page: one that counts none is
    // one whose file fails to load.
    for (const auto& chapter : book->spineArray()) {
        const std::size_t i = static_cast<std::size_t>(chapter->chapterIndex());
        if (i < pagesPerChapter.size() && pagesPerChapter[i] == 0)
            web::FakeWebView::failUrl(base::Url::fileUrl(chapter->spinePath()).toString());
    }
    const gfx::Size window = ContentViewController::webViewFrame().size;
    // The turn limit ends a pagination that never finishes, and the assertion below then reports
    // it.
    for (int turn = 0; turn < 10000 && screen.isPaginating(); ++turn) {
        for (const auto& view : web::FakeWebView::views()) {
            // Only hidden views that have loaded something are matched to a chapter, by their
            // latest URL.
            if (!view->isHidden() || view->loads().empty()) continue;
            for (const auto& chapter : book->spineArray()) {
                if (base::Url::fileUrl(chapter->spinePath()).toString() != view->loads().back()) continue;
                const std::size_t i = static_cast<std::size_t>(chapter->chapterIndex());
                // Chapters beyond the end of the list get one page. With counts {3} and a window
                // 320 wide, chapter 0 measures 960 across and chapter 1 measures 320.
                const int pages = i < pagesPerChapter.size() ? pagesPerChapter[i] : 1;
                // Set again before each turn, as the answer has to follow the chapter loaded last
                // and the current text size.
                web::FakeWebView::setAnswer(Chapter::kMeasureScript,
                                            measured(pages * window.width, window.height, window.width,
                                                     window.height, screen.getCurrentTextSize()));
            }
        }
        base::RunLoop::main().runOneTurn();
    }
    ASSERT_FALSE(screen.isPaginating());
    // Passing false leaves later work queued, so a test can look at the screen just after
    // pagination.
    if (thenIdle) base::RunLoop::main().runUntilIdle();
}

// Gives null when the page's current web view is not a fake one.
base::Strong<web::FakeWebView> ScreenFixture::webViewOf(ContentViewController& page) {
    return std::dynamic_pointer_cast<web::FakeWebView>(page.curWebView());
}

} // namespace epubtest
