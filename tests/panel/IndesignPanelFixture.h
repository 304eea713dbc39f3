#pragma once
// Helpers of the slider panel tests: a turner that keeps a reading position
// and records what the panel asks, a navigation view filled for a section of
// pages (each page a column of thumbnails: the page and its sub-pages), a
// folder of thumbnail pictures, and a resources folder in which every
// picture the panel names is a picture of its own, so that a test can tell
// which one a view shows.
#include "PanelFixture.h"

#include "panel/KXIndesignControlPanelViewController.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace paneltest {

class IndesignTurner : public FakeTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    IndesignTurner() = default;

public:
    int current = 0;
    std::vector<std::string> pages;

    int getCurrentPageIndex() const override { return current; }
    void setCurrentPageIndex(int index) override {
        calls.push_back("setCurrentPageIndex " + std::to_string(index));
        current = index;
    }
    std::vector<std::string> getSectionPages() const override { return pages; }
    bool returnToLastPage(bool animate) override {
        calls.push_back(std::string("returnToLastPage animate=") + (animate ? "1" : "0"));
        return true;
    }
};

// Writes a PNG of that size, one colour.
void writePicture(const std::string& path, int w, int h, std::uint32_t argb = 0xff3366ccu);

class IndesignPanelTest : public PanelTest {
protected:
    using Panel = KXIndesignControlPanelViewController;

    void SetUp() override;
    void TearDown() override;

    // A section of `count` pages "p0".."p<count-1>"; page i has subPages[i]
    // sub-pages "p<i>-<k>" (none when the list is shorter). Thumbnail files
    // "t<i>-<j>.png" exist in the book folder for every row.
    void makeSection(int count, const std::vector<int>& subPages = {});
    // Makes the panel as the book controller does: flags, link, view over
    // the page, then the layout in (0, 0, w, h); the bars' slide ends.
    void open(float w = 768, float h = 1024, bool hideBack = false, bool hideWeibo = false);
    // Runs the virtual clock on by that many seconds.
    void settle(double seconds = 1.0) { loop().advance(seconds); }
    void press(const base::Strong<ui::Button>& button) {
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    void post(const std::string& name, const base::Value& object = {});
    // Stores a bookmark list of the book naming these page ids (as both
    // ids), then the `portraitIds` as portrait ids of records whose
    // landscape id is another.
    void storeBookmarks(const std::vector<std::string>& pageIds, const std::vector<std::string>& portraitIds = {});
    static base::Value bookmarkRecord(const std::string& horId, const std::string& verId);
    // The picture of that name in the test's resources folder.
    static gfx::ImagePtr picture(const std::string& name) { return gfx::Image::named(name); }
    // Opens the mini view through a first slider move and lets its opening
    // animation end.
    void openMiniView();
    // Moves the page slider's thumb to the value as the reader's drag does:
    // the thumb goes there and the slider reports the move.
    void moveThumb(float value);
    // Columns whose thumbnails hold a picture.
    std::vector<int> columnsWithPictures() const;

    testsupport::TempDir folder;    // the book folder
    testsupport::TempDir resources; // the framework's pictures
    base::Strong<IndesignTurner> pager;
    base::Strong<KXNavView> nav;
    base::Strong<Panel> panel;
};

} // namespace paneltest
