// The magazine panel's bookmark popup: what it is given for the page read
// (a page and its twin in the other orientation, pictures from inside the
// book folder only), opening below the bar and closing, the bookmark check
// on page changes and at each opening, a chosen bookmark, and the lists that
// are empty or too short.
#include "MagazinePanelTest.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

using namespace magazinetest;

namespace {

class MagazineBookmarkTest : public MagazineTest {
protected:
    void SetUp() override {
        MagazineTest::SetUp();
        writePack({
            {"L1", "l1.png", false, "P1", "One"},
            {"P1", "p1.png", true, "L1", "One upright"},
            {"L2", "l2.png", false, "", "Two"},
            {"L3", "", false, "", "No picture"},
            {"L4", "../x.png", false, "", "Outside"},
        });
    }

    // The book in the portrait screen, its section of four pages, the strip
    // down.
    void openBook() {
        open({0, 0, 768, 1024});
        makeStrip({{"L1", "L1-sub"}, {"L2"}, {"L3"}, {"L4"}}, {"l1.png", "l2.png", "", "../x.png"});
    }

    KXCollectionTableView& popup() { return *panel->collectionTableView; }
    bool popupShown() const { return panel->collectionTableView->superview() == panel->view().get(); }
    // The bookmark button shows the marked pictures.
    bool buttonMarked() const {
        auto& b = *panel->collectionButton;
        const bool marked = b.imageForState(ui::ControlStateNormal) == gfx::Image::named("Magazine_ShowCoSeleUp.png") &&
                            b.imageForState(ui::ControlStateSelected) ==
                                gfx::Image::named("Magazine_ShowCoSeleDown.png");
        const bool plain = b.imageForState(ui::ControlStateNormal) == gfx::Image::named("Magazine_ShowCoNorUp.png") &&
                           b.imageForState(ui::ControlStateSelected) ==
                               gfx::Image::named("Magazine_ShowCoNorDown.png");
        EXPECT_NE(marked, plain) << "one set of pictures or the other";
        return marked;
    }
    static KXCollectionRecord bookmark(const std::string& horId, const std::string& verId) {
        KXCollectionRecord r;
        r.title = "t";
        r.horId = horId;
        r.verId = verId;
        return r;
    }
    std::string file(const std::string& name) { return base::Files::appendComponent(dir.path(), name); }
    std::vector<std::string> storedIds() {
        std::vector<std::string> ids;
        for (const auto& r : KXCollectionTableView::storedList("Magazine")) ids.push_back(r.horId);
        return ids;
    }
};

TEST_F(MagazineBookmarkTest, OpeningGivesThePopupThePageAndItsTwinWhicheverOfTheTwoIsRead) {
    openBook();
    press(panel->collectionButton);
    ASSERT_TRUE(popupShown());
    EXPECT_TRUE(panel->collectionButton->isSelected());
    EXPECT_EQ(popup().curHorPageId, "L1");
    EXPECT_EQ(popup().curVerPageId, "P1");
    EXPECT_EQ(popup().curHorImgPath, file("l1.png"));
    EXPECT_EQ(popup().curVerImgPath, file("p1.png"));
    EXPECT_EQ(popup().curPageTitle, "One");
    EXPECT_FALSE(popup().curPageDesc) << "the magazine panel gives no description";
    EXPECT_EQ(popup().bookId, "Magazine");
    ASSERT_TRUE(popup().collectionArr);
    EXPECT_EQ(panel->curIndex, 0);
    EXPECT_EQ(panel->allCount, 4);

    // Below the bar, 44 points down, fading in.
    auto& order = panel->view()->subviews();
    const auto at = [&order](const ui::View* v) {
        return std::find_if(order.begin(), order.end(), [v](const auto& s) { return s.get() == v; }) - order.begin();
    };
    EXPECT_LT(at(panel->collectionTableView.get()), at(panel->controlPanel.get()));
    EXPECT_EQ(popup().frame(), (gfx::Rect{445, 44, 323, 790}));
    settle();
    EXPECT_FLOAT_EQ(popup().alpha(), 1);

    // Pressed again it fades out, moves up to 0 and leaves the view.
    press(panel->collectionButton);
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_EQ(popup().frame().origin.y, 0);
    EXPECT_TRUE(popupShown()) << "until the fade ends";
    settle();
    EXPECT_FALSE(popupShown());
    EXPECT_FLOAT_EQ(popup().alpha(), 0);

    // The portrait twin read: the same two pairs.
    strip->allPageIdArr = {{"P1"}};
    press(panel->collectionButton);
    EXPECT_EQ(popup().curHorPageId, "L1");
    EXPECT_EQ(popup().curVerPageId, "P1");
    EXPECT_EQ(popup().curHorImgPath, file("l1.png"));
    EXPECT_EQ(popup().curVerImgPath, file("p1.png"));
    EXPECT_EQ(popup().curPageTitle, "One upright");

    const std::vector<std::string> expected = {"panel button bookmark", "panel popup bookmark open",
                                               "panel button bookmark", "panel popup bookmark close",
                                               "panel button bookmark", "panel popup bookmark open"};
    std::vector<std::string> panelLines;
    for (const auto& line : events)
        if (line.rfind("panel ", 0) == 0) panelLines.push_back(line);
    EXPECT_EQ(panelLines, expected);
}

TEST_F(MagazineBookmarkTest, PagesWithoutAPictureOrWithOneOutsideTheBookGiveEmptyPaths) {
    openBook();
    for (int index : {2, 3}) {
        SCOPED_TRACE(index);
        mt->currentIndex = index;
        press(panel->collectionButton);
        ASSERT_TRUE(panel->collectionButton->isSelected());
        const std::string id = index == 2 ? "L3" : "L4";
        EXPECT_EQ(popup().curHorPageId, id);
        EXPECT_EQ(popup().curVerPageId, id);
        EXPECT_EQ(popup().curHorImgPath, "");
        EXPECT_EQ(popup().curVerImgPath, "");
        press(panel->collectionButton);
        settle();
    }
}

TEST_F(MagazineBookmarkTest, APageChangeChecksTheStoredBookmarksEitherIdMatching) {
    openBook();
    // Page two is stored under its portrait id only.
    KXCollectionTableView::storeList("Magazine", {bookmark("X", "L2"), bookmark("L9", "L9")});
    mt->currentIndex = 1;
    base::NotificationCenter::defaultCenter().post("PageChangeRefreshTag", base::Value("L2"));
    EXPECT_EQ(panel->curIndex, 1);
    EXPECT_TRUE(buttonMarked());
    EXPECT_TRUE(popup().collectionBtn->isSelected());

    mt->currentIndex = 2;
    base::NotificationCenter::defaultCenter().post("PageChangeRefreshTag", base::Value("L3"));
    EXPECT_EQ(panel->curIndex, 2);
    EXPECT_FALSE(buttonMarked());
    EXPECT_FALSE(popup().collectionBtn->isSelected());

    // Something else stored under the book's key reads as no bookmarks.
    base::UserDefaults::standard().set(KXCollectionTableView::storageKey("Magazine"), base::Value("L2"));
    mt->currentIndex = 1;
    base::NotificationCenter::defaultCenter().post("PageChangeRefreshTag", base::Value("L2"));
    EXPECT_FALSE(buttonMarked());

    // A current index past the section leaves everything as it was.
    KXCollectionTableView::storeList("Magazine", {bookmark("L2", "L2")});
    panel->checkIsColleciton(1);
    EXPECT_TRUE(buttonMarked());
    mt->currentIndex = 7;
    base::NotificationCenter::defaultCenter().post("PageChangeRefreshTag", base::Value("L9"));
    panel->checkIsColleciton(-1);
    EXPECT_EQ(panel->curIndex, 7);
    EXPECT_TRUE(buttonMarked());
    EXPECT_TRUE(popup().collectionBtn->isSelected());
}

TEST_F(MagazineBookmarkTest, UnderATurnerThatPostsNothingTheMarkFollowsThePanelRefreshOfEachPage) {
    // The hard flip posts no page change; like every turner it refreshes
    // its panel for each page it loads.
    openBook();
    mt->sectionPages = {"L1", "L2", "L3", "L4"};
    press(panel->collectionButton);
    press(popup().collectionBtn);
    press(panel->collectionButton);
    settle();
    ASSERT_TRUE(buttonMarked());

    mt->currentIndex = 1;
    panel->refreshPanel(1, 4, true);
    EXPECT_EQ(panel->curIndex, 1);
    EXPECT_FALSE(buttonMarked());
    EXPECT_FALSE(popup().collectionBtn->isSelected());
    mt->currentIndex = 0;
    panel->refreshPanel(0, 4, true);
    EXPECT_TRUE(buttonMarked());

    // Into another section: the refresh comes before the navigation view
    // lists the new section's pages; the turner's section list counts.
    mt->sectionPages = {"L9", "L1"};
    panel->refreshPanel(0, 2, true);
    EXPECT_FALSE(buttonMarked());
    panel->refreshPanel(1, 2, true);
    EXPECT_TRUE(buttonMarked());
    // An index outside the section leaves the mark as it was.
    panel->refreshPanel(5, 2, true);
    EXPECT_TRUE(buttonMarked());
}

TEST_F(MagazineBookmarkTest, OpeningThePopupShowsTheStoredStateOfThePageReadUnderATurnerThatPostsNothing) {
    // A turner that posts no page change (the hard flip): bookmark page
    // one, turn to page two, open the popup.
    openBook();
    press(panel->collectionButton);
    press(popup().collectionBtn);
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"L1"}));
    EXPECT_TRUE(buttonMarked());
    press(panel->collectionButton);
    settle();

    mt->currentIndex = 1;
    press(panel->collectionButton);
    EXPECT_FALSE(popup().collectionBtn->isSelected()) << "page two is not bookmarked";
    EXPECT_FALSE(buttonMarked());
    press(popup().collectionBtn);
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"L2", "L1"})) << "page two stored once, page one kept";
    EXPECT_TRUE(buttonMarked());

    // Back on page one the toggle removes its one bookmark.
    press(panel->collectionButton);
    settle();
    mt->currentIndex = 0;
    press(panel->collectionButton);
    EXPECT_TRUE(popup().collectionBtn->isSelected());
    press(popup().collectionBtn);
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"L2"}));
    EXPECT_FALSE(buttonMarked());
}

TEST_F(MagazineBookmarkTest, AChosenBookmarkClosesThePopupTurnsToItsPageAndMarksTheButton) {
    openBook();
    KXCollectionTableView::storeList("Magazine", {bookmark("L2", "L2")});
    press(panel->collectionButton);
    settle();
    mt->take();
    ASSERT_EQ(popup().tableView->numberOfRowsInSection(0), 1);
    popup().didSelectRowAtIndexPath(popup().tableView.get(), {0, 0});
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"goto L2 animate=1"}));
    EXPECT_EQ(panel->curIndex, 1);
    EXPECT_TRUE(buttonMarked());
    EXPECT_TRUE(popup().collectionBtn->isSelected());
    settle();
    EXPECT_FALSE(popupShown());
}

TEST_F(MagazineBookmarkTest, TheBarsMovesAndTapsCloseAnOpenPopup) {
    openBook();
    press(panel->popBtn);
    settle();
    // A tap inside the strip closes the popup and leaves the bar.
    press(panel->collectionButton);
    settle();
    ASSERT_TRUE(popupShown());
    const gfx::Rect band = strip->bgImg->frame();
    tap({40, strip->frame().origin.y + band.origin.y + band.size.height / 2});
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_TRUE(panel->isPoped);
    settle();
    EXPECT_FALSE(popupShown());

    // The strip going down folds the bar and closes the popup.
    press(panel->collectionButton);
    settle();
    press(strip->btnClose);
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_FALSE(panel->isPoped);
    settle();
    EXPECT_FALSE(popupShown());
}

TEST_F(MagazineBookmarkTest, WithoutPagesOnlyTheButtonChangesAndAnIndexPastTheSectionFillsNothing) {
    open({0, 0, 1024, 768});
    // No navigation view yet.
    press(panel->collectionButton);
    EXPECT_TRUE(panel->collectionButton->isSelected());
    EXPECT_FALSE(popupShown());
    press(panel->collectionButton);

    // A navigation view without pages.
    makeStrip({});
    press(panel->collectionButton);
    EXPECT_TRUE(panel->collectionButton->isSelected());
    EXPECT_FALSE(popupShown());
    press(panel->collectionButton);

    // The turner's index past the section: the popup opens and closes, and
    // is told nothing of a page.
    strip->allPageIdArr = {{"L1"}, {"L2"}};
    mt->currentIndex = 5;
    press(panel->collectionButton);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(popup().curHorPageId, "");
    EXPECT_FALSE(popup().collectionArr);
    press(panel->collectionButton);
    settle();
    EXPECT_FALSE(popupShown());
}

} // namespace
