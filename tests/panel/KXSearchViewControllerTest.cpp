// The page search: matches ignore letter case, an empty text finds nothing,
// results lie in a two-column grid, a new search replaces the old results,
// a result turns to its page and closes the search, and the basic panel
// reads the section's page headers once, at its first search.
#include "PanelFixture.h"

#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXSearchViewController.h"

#include "book/KXPageEntity.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ui/ModalContentView.h"
#include "tests/support/TempDir.h"
#include "tools/bookpack/PagePack.h"

#include <fstream>

namespace kx_search_view_controller_test {

using namespace paneltest;

namespace {

// Only the id, the description and the snapshot name are filled in. Without a snapshot argument
// cacheImageID stays an empty string.
std::shared_ptr<KXPageEntity> pageOf(const std::string& id, const std::string& description,
                                     const std::string& snapshot = {}) {
    auto p = std::make_shared<KXPageEntity>();
    p->entityid = id;
    p->description = description;
    p->cacheImageID = snapshot;
    return p;
}

// Writes a valid picture of one colour. The row stride is given in bytes at four per pixel, so a
// 40 by 30 picture has 1200 pixels and a stride of 160.
void writePng(const std::string& path, int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xff336699u);
    auto bytes = gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Keeps the order of the pages, so comparing its result checks the order of the matches as well as
// which were found.
std::vector<std::string> ids(const std::vector<std::shared_ptr<KXPageEntity>>& pages) {
    std::vector<std::string> out;
    for (const auto& p : pages) out.push_back(p->entityid);
    return out;
}

class SearchTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        search = KXSearchViewController::create();
    }
    void TearDown() override {
        // The controller is released while the base fixture is still up; the base teardown comes
        // after it.
        search.reset();
        PanelTest::TearDown();
    }
    // Goes through the search bar as a reader would, so the search also depends on the controller
    // being the bar's delegate.
    void find(const std::string& text) {
        search->searchBar()->setText(text);
        search->searchBar()->pressSearch();
    }
    base::Strong<KXSearchViewController> search;
};

} // namespace

TEST_F(SearchTest, ViewIsWhiteWithABarWithoutBackgroundOrCancelButton) {
    auto v = search->view();
    EXPECT_EQ(v->backgroundColor(), gfx::Color::fromWhite(1));
    auto bar = search->searchBar();
    EXPECT_EQ(bar->superview(), v.get());
    EXPECT_EQ(bar->frame(), (gfx::Rect{0, 10, 500, 40}));
    EXPECT_EQ(bar->placeholder(), "Search...");
    EXPECT_FALSE(bar->showsCancelButton);
    // The cast compares pointers of the same base type; a base part need not lie at the same
    // address as the whole object.
    EXPECT_EQ(bar->delegate().get(), static_cast<ui::SearchBarDelegate*>(search.get()));
    EXPECT_TRUE(search->showPageEntity.empty());
}

TEST_F(SearchTest, MatchesIgnoreLetterCase) {
    // The accented, Greek and Cyrillic descriptions take several bytes per letter in UTF-8, so
    // folding only the ASCII letters would fail their cases.
    search->setAllPageEntityArr({pageOf("p1", "A Big Cat"), pageOf("p2", "the dog"), pageOf("p3", "small CAT here"),
                                 pageOf("p4", ""), pageOf("p5", "Été à Paris"), pageOf("p6", "ΑΘΗΝΑ"),
                                 pageOf("p7", "ЯБЛОКО И ЁЖ"), pageOf("p8", "моя земля")});
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // The text is matched as one piece: "cAt HeRe" finds p3 but not p1, which has only the cat.
    // "the" finds p2 alone, since in "CAT here" a space parts the t from the h.
    const Case cases[] = {
        {"cat", {"p1", "p3"}},
        {"CAT", {"p1", "p3"}},
        {"cAt HeRe", {"p3"}},
        {"été", {"p5"}},
        {"ÉTÉ À", {"p5"}},
        {"αθηνα", {"p6"}},
        // The Cyrillic capitals from А to Я, and Ё before them.
        {"яблоко и ёж", {"p7"}},
        {"МОЯ ЗЕМЛЯ", {"p8"}},
        {"bird", {}},
        {"the", {"p2"}},
    };
    // One controller runs every case, so "bird" must also clear the result left by the search
    // before it.
    for (const auto& c : cases) {
        find(c.text);
        EXPECT_EQ(ids(search->showPageEntity), c.found) << c.text;
        EXPECT_EQ(search->resultButtons().size(), c.found.size()) << c.text;
    }
}

TEST_F(SearchTest, EmptyTextClearsEarlierResultsAndFindsNothing) {
    // p2 has an empty description, so neither an empty text found inside every description nor one
    // equal to a description may count as a match.
    search->setAllPageEntityArr({pageOf("p1", "cat"), pageOf("p2", "")});
    find("cat");
    ASSERT_EQ(search->showPageEntity.size(), 1u);
    // One result is on show, so the count less its button is the number of subviews without
    // results.
    const std::size_t bare = search->view()->subviews().size() - 1;
    find("");
    EXPECT_TRUE(search->showPageEntity.empty());
    EXPECT_TRUE(search->resultButtons().empty());
    EXPECT_EQ(search->view()->subviews().size(), bare);
}

TEST_F(SearchTest, ResultsLieInTwoColumnsAndANewSearchStartsAfresh) {
    testsupport::TempDir dir;
    const std::string folder = dir.sub("book");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/s1.png") << "not a picture";
    writePng(folder + "/real.png", 40, 30);
    // A readable picture beside the book folder: if it gives no image, its place is the reason and
    // not its content.
    writePng(dir.sub("escape.png"), 40, 30);
    search->setRootPath(folder);
    std::vector<std::shared_ptr<KXPageEntity>> pages;
    // Seven matches fill three rows and leave one alone in the fourth.
    for (int i = 1; i <= 7; ++i) pages.push_back(pageOf("p" + std::to_string(i), "match", "s1.png"));
    pages.push_back(pageOf("p8", "other", "../escape.png"));
    // "another" contains "other", so one search finds both p8 and p9, while "match" finds neither.
    pages.push_back(pageOf("p9", "another", "real.png"));
    search->setAllPageEntityArr(pages);
    const std::size_t bare = search->view()->subviews().size();

    find("match");
    // Places step by 150 points across and down: match i, from 0, lies at x = 100 + 150 * (i % 2)
    // and y = 100 + 150 * (i / 2). The seventh, i = 6, gives {100, 550}.
    const gfx::Point places[] = {{100, 100}, {250, 100}, {100, 250}, {250, 250}, {100, 400}, {250, 400}, {100, 550}};
    ASSERT_EQ(search->resultButtons().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& b = search->resultButtons()[i];
        EXPECT_EQ(b->frame(), (gfx::Rect{places[i], {100, 100}})) << "match " << i + 1;
        EXPECT_FALSE(b->adjustsImageWhenHighlighted);
        EXPECT_EQ(b->superview(), search->view().get());
        EXPECT_EQ(b->imageForState(ui::ControlStateNormal), nullptr) << "an unreadable snapshot: no picture";
    }
    EXPECT_EQ(search->view()->subviews().size(), bare + 7);

    find("OTHER");
    EXPECT_EQ(ids(search->showPageEntity), (std::vector<std::string>{"p8", "p9"}));
    ASSERT_EQ(search->resultButtons().size(), 2u);
    // The grid starts again at its first place instead of going on after the seven earlier
    // buttons.
    EXPECT_EQ(search->resultButtons()[0]->frame(), (gfx::Rect{100, 100, 100, 100}));
    EXPECT_EQ(search->view()->subviews().size(), bare + 2) << "earlier results are gone";
    EXPECT_EQ(search->resultButtons()[0]->imageForState(ui::ControlStateNormal), nullptr)
        << "a snapshot outside the book folder is not read";
    auto shown = search->resultButtons()[1]->imageForState(ui::ControlStateNormal);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), (gfx::Size{40, 30}));

    // A result tapped with no book controller, or a place past the list,
    // turns no page.
    search->btnClicked(0);
    // Two results are on show, so place 0 exists and place 5 does not.
    search->btnClicked(5);
    EXPECT_TRUE(turner->calls.empty());
}

TEST_F(SearchTest, PanelSearchReadsTheSectionOnceAndAResultTurnsToItsPage) {
    // A book folder with a page pack of three pages; the section lists a
    // fourth page the pack lacks, and an empty entry.
    testsupport::TempDir dir;
    // The id serves as the pack entry's name, the page's own ID and the stem of its snapshot name.
    auto source = [](const std::string& id, const std::string& description) {
        return bookpack::PageSource{id, "<Page><ID>" + id + "</ID><Description>" + description +
                                            "</Description><SnapID>" + id + ".png</SnapID></Page>"};
    };
    auto pack = bookpack::PagePack::build({source("a", "Red fox"), source("b", "grey wolf"), source("c", "FOX den")});
    ASSERT_TRUE(pack);
    // The pack must be completely on disk before the first search reads it; the temporary stream
    // closes here.
    std::ofstream(dir.sub("book.dat"), std::ios::binary) << *pack;

    auto nav = KXNavView::create();
    nav->rootpath = dir.path();
    nav->allPageIdArr = {{"a", "a-sub"}, {"missing"}, {}, {"b"}, {"c"}};
    turner->navView = nav;
    // The tap at {630, 920} further down is the centre of this button: 600 + 30 and 900 + 20. Move
    // both together.
    book->entity->searchBtn = record(600, 900, 60, 40);

    auto panel = KXBasicControlPanelViewController::create();
    panel->setBookController(book);
    book->panel = panel;
    // Taps are sent to the screen, so the panel's view has to hang in the content to receive them.
    content().addSubview(panel->view());
    panel->setup({0, 0, 768, 1024});
    ASSERT_NE(panel->searchViewController, nullptr);
    auto view = panel->searchViewController;
    EXPECT_EQ(view->view()->frame(), (gfx::Rect{0, 0, 500, 500}));
    // A rotation keeps the search view.
    panel->setOrientation(3);
    panel->setup({0, 0, 1024, 768});
    EXPECT_EQ(panel->searchViewController, view);
    panel->setup({0, 0, 768, 1024});
    loop().runUntilIdle();

    tap({630, 920});
    EXPECT_EQ(events.back(), "panel button search");
    // Five section entries give three pages: "missing" and the empty entry are skipped, and the
    // order of the section is kept.
    EXPECT_EQ(ids(panel->allPageEntityArr), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(view->allPageEntityArr), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(view->rootPath, dir.path());
    auto modal = panel->popupContentView();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(view->view()->superview(), modal.get());
    // Runs just past the fade, so the popup has settled before the result is tapped.
    loop().advance(ui::ModalContentView::kFadeDuration + 0.1);

    view->searchBar()->setText("fox");
    view->searchBar()->pressSearch();
    EXPECT_EQ(ids(view->showPageEntity), (std::vector<std::string>{"a", "c"}));
    // The second result, tapped on the screen: the view is centred.
    const gfx::Rect second = view->resultButtons()[1]->convertRectTo(view->resultButtons()[1]->bounds(), nullptr);
    tap({second.midX(), second.midY()});
    // Place 1 counts within the matches a and c, so it turns to c; in the full list it would be b.
    EXPECT_EQ(turner->calls, std::vector<std::string>{"goto c animate=1"});
    loop().advance(ui::ModalContentView::kFadeDuration + 0.1);
    // Checked only after the fade time has passed.
    EXPECT_EQ(modal->superview(), nullptr);
    EXPECT_EQ(panel->popupViewController(), nullptr);
    EXPECT_EQ(page->began, 0);

    // The list is not read again, even when the section changed.
    nav->allPageIdArr = {{"b"}};
    // The section now lists b alone, so a second reading would show up as a shorter list.
    tap({630, 920});
    EXPECT_EQ(ids(view->allPageEntityArr), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(panel->popupViewController(), view);

    panel->view()->removeFromSuperview();
}

} // namespace kx_search_view_controller_test
