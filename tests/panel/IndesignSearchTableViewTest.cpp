// The slider panel's page search: the header and its search bar, pages of
// the held orientation only, exact (case-sensitive) matches in the title or
// the description, the no-results row, the term coloured in the results, a
// new search back at the top, and a chosen result reaching the delegate.
#include "PanelFixture.h"

#include "panel/KXCollectionTableViewCell.h"
#include "panel/KXIndesignSearchTableView.h"

#include "book/KXPageEntity.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ui/Label.h"
#include "tests/support/TempDir.h"

#include <fstream>

namespace indesign_search_table_view_test {

using namespace paneltest;

namespace {

// Only the id, the orientation and the title are required. The description and the snapshot name
// default to empty strings, so a page made without them can match a search by its title alone.
std::shared_ptr<KXPageEntity> pageOf(const std::string& id, bool portrait, const std::string& title,
                                     const std::string& description = {}, const std::string& snapshot = {}) {
    auto p = std::make_shared<KXPageEntity>();
    p->entityid = id;
    p->isVerticalPageType = portrait;
    p->title = title;
    p->description = description;
    p->cacheImageID = snapshot;
    return p;
}

// Keeps the order of the pages, so comparing with the returned list checks the order of the
// results as well as which pages were found.
std::vector<std::string> ids(const std::vector<std::shared_ptr<KXPageEntity>>& pages) {
    std::vector<std::string> out;
    for (const auto& p : pages) out.push_back(p->entityid);
    return out;
}

// Stands in for the owner of the search panel. The constructor is protected, so the fixture gets
// its instance through base::make.
class Recorder : public base::Object, public SearchDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Recorder() = default;

public:
    std::vector<std::string> chosen;
    // Ids are appended in the order of the calls and repeats are kept, which lets a test check the
    // sequence of choices.
    void searchCellDidSelected(const std::string& pageId) override { chosen.push_back(pageId); }
};

class SearchPopupTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        popup = KXIndesignSearchTableView::create({});
        // The fixture holds its own strong reference, so the chosen ids can still be read after
        // the taps.
        delegate = base::make<Recorder>();
        popup->setSearchDelegate(delegate);
        content().addSubview(popup);
        popup->setIsVerOritaiton(true);
        // A strip along the right-hand side: x runs from 445 to 768 and y from 44 to 1024.
        popup->setFrame({768 - 323, 44, 323, 980});
    }
    // The popup leaves the view tree before its references go, and the base fixture, which
    // provides content(), is torn down last.
    void TearDown() override {
        popup->removeFromSuperview();
        popup.reset();
        delegate.reset();
        PanelTest::TearDown();
    }
    // Types the term and presses search as a user would, then drains the loop so that work queued
    // by the search is finished before a test looks at the results.
    void find(const std::string& text) {
        popup->curSearchBar->setText(text);
        popup->curSearchBar->pressSearch();
        loop().runUntilIdle();
    }
    // The table is laid out first so that cells exist for the current results. The cast gives null
    // when there is no cell or it has another type, so callers assert the result before using it.
    base::Strong<KXCollectionTableViewCell> row(int r) {
        popup->tableView->layoutIfNeeded();
        return std::dynamic_pointer_cast<KXCollectionTableViewCell>(popup->tableView->cellForRowAtIndexPath({0, r}));
    }
    // Taps 150 points right of and 40 points below the row's top left corner, converted from the
    // table's coordinates to the screen's. The row must be scrolled into view for the tap to land
    // on it.
    void tapRow(int r) {
        popup->tableView->layoutIfNeeded();
        gfx::Rect rect = popup->tableView->rectForRowAtIndexPath({0, r});
        tap(popup->tableView->convertPointTo({rect.origin.x + 150, rect.origin.y + 40}, nullptr));
    }

    base::Strong<KXIndesignSearchTableView> popup;
    base::Strong<Recorder> delegate;
};

} // namespace

TEST_F(SearchPopupTest, HeaderBackgroundReachesOverTheTable) {
    // The order matters: later subviews are drawn above earlier ones, so the header must come
    // after the table for its background to show over the table's top edge.
    ASSERT_EQ(popup->subviews().size(), 3u);
    EXPECT_EQ(popup->subviews()[0].get(), popup->bgImgView.get());
    EXPECT_EQ(popup->subviews()[1].get(), popup->tableView.get());
    EXPECT_EQ(popup->subviews()[2].get(), popup->headerView.get());
    EXPECT_EQ(popup->headBgImgView->superview(), popup->headerView.get());
    EXPECT_EQ(popup->curSearchBar->superview(), popup->headerView.get());
    EXPECT_EQ(popup->curSearchBar->placeholder(), "Search...");
    EXPECT_FALSE(popup->curSearchBar->showsCancelButton);
    // The cast picks the delegate interface's part of the popup, whose address may differ from
    // that of the popup object itself.
    EXPECT_EQ(popup->curSearchBar->delegate().get(), static_cast<ui::SearchBarDelegate*>(popup.get()));
    const float grey = 112.0f / 255.0f;
    EXPECT_EQ(popup->tableView->separatorColor, (gfx::Color{grey, grey, grey, 1}));

    // Before any layout the bar lies across the 500-point header.
    auto fresh = KXIndesignSearchTableView::create({});
    EXPECT_EQ(fresh->curSearchBar->frame(), (gfx::Rect{0, 2, 500, 40}));
    EXPECT_EQ(fresh->headerView->frame(), (gfx::Rect{0, 0, 500, 44}));

    // Two widths show that the layout follows the frame. At 323 the header is 319 wide, and the
    // 303-point bar starting at 8 leaves 8 points free on its right.
    for (float w : {323.0f, 400.0f}) {
        const float h = 980;
        popup->setFrame({768 - w, 44, w, h});
        EXPECT_EQ(popup->headerView->frame(), (gfx::Rect{4, 0, w - 4, 33}));
        // The background is 44 high in a header of 33, so its last 11 points lie over the table,
        // which starts at 33.
        EXPECT_EQ(popup->headBgImgView->frame(), (gfx::Rect{0, 0, w - 4, 44}));
        EXPECT_EQ(popup->tableView->frame(), (gfx::Rect{4, 33, w - 4, h - 33}));
        EXPECT_EQ(popup->bgImgView->frame(), (gfx::Rect{0, 0, w, h}));
        EXPECT_EQ(popup->curSearchBar->frame(), (gfx::Rect{8, 2, w - 20, 40}));
    }
}

TEST_F(SearchPopupTest, OnlyPagesOfTheHeldOrientationMatchingExactly) {
    // The set holds a match by title only (v1), by description only (v3) and by both (v4, which
    // must be listed once), the same title in the other orientation (h1), other letter cases (v2,
    // h2) and a page with no text (v5).
    popup->setAllPageEntityArr({
        pageOf("v1", true, "Apple Pie"),
        pageOf("h1", false, "Apple Pie"),
        pageOf("v2", true, "apple pie"),
        pageOf("v3", true, "Pears", "an Apple a day"),
        pageOf("v4", true, "Apple", "Apple again"),
        pageOf("h2", false, "APPLE"),
        pageOf("v5", true, "", ""),
    });
    struct Case {
        bool portrait;
        const char* term;
        std::vector<std::string> found;
    };
    for (const Case& c : std::vector<Case>{
             {true, "Apple", {"v1", "v3", "v4"}},
             {false, "Apple", {"h1"}},
             {true, "apple", {"v2"}},
             {false, "APPLE", {"h2"}},
             {true, "APPLE", {}},
             {true, "Pie", {"v1"}},
             {true, "day", {"v3"}},
             {true, "Cherry", {}},
         }) {
        SCOPED_TRACE(std::string(c.portrait ? "portrait " : "landscape ") + c.term);
        // The orientation is set before the search because the search filters by it: "APPLE" finds
        // h2 in landscape and nothing in portrait.
        popup->setIsVerOritaiton(c.portrait);
        find(c.term);
        EXPECT_EQ(ids(popup->showPageEntity), c.found);
        EXPECT_EQ(popup->searchBarText, std::optional<std::string>(c.term));
        // An empty result still has one row, the one saying that nothing was found.
        EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), c.found.empty() ? 1 : static_cast<int>(c.found.size()));
        const std::string logged = "panel search " + std::string(c.term) + " results=" + std::to_string(c.found.size());
        // The log grows over all the cases. Each pair of term and result count occurs in one case
        // only, so exactly one matching line is expected.
        EXPECT_EQ(std::count(events.begin(), events.end(), logged), 1) << logged;
    }
}

TEST_F(SearchPopupTest, EmptyTermShowsTheNoResultsRow) {
    // An empty string is contained in every text, so a bare substring test would list both pages
    // for the empty term. The expected result is none.
    popup->setAllPageEntityArr({pageOf("v1", true, "Apple"), pageOf("v2", true, "")});
    find("Apple");
    ASSERT_EQ(popup->showPageEntity.size(), 1u);
    find("");
    EXPECT_TRUE(popup->showPageEntity.empty());
    // The term stays the last one that reached a page.
    EXPECT_EQ(popup->searchBarText, std::optional<std::string>("Apple"));
    ASSERT_EQ(popup->tableView->numberOfRowsInSection(0), 1);
    auto cell = row(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLab->text(), "\x20\x20\x20\xE6\x9A\x82\xE6\x97\xA0\xE6\x90\x9C\xE5\xAF\xBB\xE7\xBB\x93\xE6\x9E\x9C");
    EXPECT_EQ(cell->descLab->text(), "");
    // The two spaces after "search" are the places before and after the empty term.
    EXPECT_NE(std::find(events.begin(), events.end(), "panel search  results=0"), events.end());

    // A term that meets no page of the held orientation leaves the term.
    popup->setAllPageEntityArr({pageOf("h1", false, "Banana")});
    find("Banana");
    EXPECT_TRUE(popup->showPageEntity.empty());
    // "Cherry" in the test above matched nothing either, yet it became the term, because there
    // were portrait pages to compare with.
    EXPECT_EQ(popup->searchBarText, std::optional<std::string>("Apple"));

    // The search takes the keyboard away.
    popup->curSearchBar->becomeFirstResponder();
    find("x");
    EXPECT_FALSE(popup->curSearchBar->isFirstResponder());
}

TEST_F(SearchPopupTest, ResultRowsColourTheTermAndShowTheSnapshot) {
    testsupport::TempDir dir;
    std::vector<std::uint32_t> pixels(16 * 16, 0xff336699u);
    auto bytes = gfx::ImageCodec::encodePng({16, 16}, pixels.data(), 16 * 4);
    // The temporary stream closes at the end of this statement, so the picture is completely on
    // disk before the search loads it.
    std::ofstream(dir.sub("snap.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    popup->setRootPath(dir.path());
    popup->setAllPageEntityArr({pageOf("v1", true, "Pears", "an Apple a day", "snap.png"),
                                pageOf("v2", true, "Apple", "", "../snap.png")});
    find("Apple");
    ASSERT_EQ(popup->tableView->numberOfRowsInSection(0), 2);
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->searchBarText, std::optional<std::string>("Apple"));
    EXPECT_EQ(first->titleLab->text(), "Pears");
    EXPECT_EQ(first->descLab->text(), "an Apple a day");
    ASSERT_TRUE(first->descLab->attributedText());
    const auto& desc = *first->descLab->attributedText();
    // "an " fills positions 0 to 2, so "Apple" covers 3 to 7. Those five characters are yellow and
    // the rest stay white.
    for (std::size_t i = 0; i < desc.length(); ++i)
        EXPECT_EQ(desc.attributesAt(i)->color, (i >= 3 && i < 8) ? gfx::Color(1, 1, 0, 1) : gfx::Color::white()) << i;
    ASSERT_TRUE(first->titleLab->attributedText());
    // "Pears" does not contain the term, so no run of the title may be coloured.
    for (const auto& run : first->titleLab->attributedText()->runs()) EXPECT_EQ(run.attributes.color, gfx::Color::white());
    // The snapshot drawn into the row: opaque where the file's colour is.
    ASSERT_TRUE(first->titleImg->image());
    // Position 37 lies beyond the 16 x 16 file, so the picture must have been scaled up for the
    // row.
    EXPECT_EQ(first->titleImg->image()->pixelAt(37, 37), 0xff336699u);
    // A snapshot named outside the book folder shows an empty picture.
    auto second = row(1);
    ASSERT_TRUE(second && second->titleImg->image());
    // The top byte is the alpha, so zero means a transparent pixel: the image exists but shows
    // nothing here.
    EXPECT_EQ(second->titleImg->image()->pixelAt(37, 37) >> 24, 0u);
}

TEST_F(SearchPopupTest, ANewSearchStartsAtTheTopAndReloadDataEmptiesTheResults) {
    std::vector<std::shared_ptr<KXPageEntity>> pages;
    for (int i = 0; i < 30; ++i) pages.push_back(pageOf("v" + std::to_string(i), true, "Page " + std::to_string(i)));
    popup->setAllPageEntityArr(pages);
    find("Page");
    ASSERT_EQ(popup->showPageEntity.size(), 30u);
    popup->tableView->setContentOffset({0, 600});
    // Confirms that the table really scrolled. Otherwise the zero offset after the next search
    // would prove nothing.
    EXPECT_EQ(popup->tableView->contentOffset(), (gfx::Point{0, 600}));
    find("Page 1");
    // "Page 1" itself and "Page 10" to "Page 19" contain the term, which makes 11.
    EXPECT_EQ(popup->showPageEntity.size(), 11u);
    EXPECT_EQ(popup->tableView->contentOffset(), (gfx::Point{0, 0}));

    // This clears the results and not the pages: the table falls back to the no-results row, while
    // all 30 pages stay available for the next search.
    popup->reloadData();
    EXPECT_TRUE(popup->showPageEntity.empty());
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(popup->allPageEntityArr.size(), 30u);
}

TEST_F(SearchPopupTest, ChoosingAResultSendsItsPageId) {
    popup->setAllPageEntityArr({pageOf("v1", true, "Apple"), pageOf("v2", true, "Apple tart")});
    find("Cherry");
    tapRow(0);   // the no-results row
    EXPECT_TRUE(delegate->chosen.empty());
    find("Apple");
    // The lower row is tapped first, so the expected ids come in reverse order. The second tap
    // also shows that a choice leaves the results in place.
    tapRow(1);
    tapRow(0);
    EXPECT_EQ(delegate->chosen, (std::vector<std::string>{"v2", "v1"}));
}

} // namespace indesign_search_table_view_test
