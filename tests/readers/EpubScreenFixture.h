#pragma once
// The EPUB screen over the recording web view: a book written at test time
// whose chapters answer the pagination with page counts chosen by the test.
#include "platform/web/FakeWebView.h"
#include "readers/EPubViewController.h"
#include "tests/support/TempDir.h"

#include <map>
#include <string>
#include <vector>

namespace epubtest {

// The answer of the measure of a chapter (Chapter::kMeasureScript) laid out
// in the reader's layout of a window of width x height at a text size,
// with the extents given: its columns run across the window, or down it
// when `vertical`.
std::string measured(double across, double down, double width, double height, int textSize = 100,
                     bool vertical = false);

class ScreenFixture {
public:
    ScreenFixture();
    ~ScreenFixture();

    // A book of chapters "Text/cN.xhtml" with the given texts; returns its path.
    std::string writeBook(const std::vector<std::string>& chapterBodies, const std::string& name = "book.epub");
    // Opens the book in a new screen and runs the pagination to its end, each
    // chapter counting the given pages (chapters not listed count 1).
    base::Strong<EPubViewController> open(const std::string& path, const std::vector<int>& pages);
    // Turns the main loop until the screen's book is unpacked and read (on a
    // worker thread, in real time).
    static void waitForOpening(EPubViewController& screen);
    // Runs turns until the screen's pagination ends, answering each
    // chapter's scroll width from pagesPerChapter (a chapter of 0 pages is
    // one whose file fails to load), then, unless told to stop there, until
    // nothing more is due.
    void paginate(EPubViewController& screen, bool thenIdle = true);
    // The page views of the screen's paging view made so far (fakes).
    base::Strong<web::FakeWebView> webViewOf(ContentViewController& page);

    std::vector<int> pagesPerChapter;
    // The books written declare every chapter's scripts (an EPUB 3 package
    // whose chapters are "scripted"), so that their scripts run.
    bool scriptedChapters = true;
    testsupport::TempDir dir;
};

} // namespace epubtest
