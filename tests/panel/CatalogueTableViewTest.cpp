// The catalogue popup: its layout, one row per snapshot with the picture's
// proportions kept, texts of shorter lists left empty, pictures only from
// inside the book folder, the bookmark mark on pages of the handed list, and
// the chosen row's index reaching the delegate.
#include "PanelFixture.h"

#include "panel/CatalogueTableView.h"
#include "panel/CatalogueTableViewCell.h"

#include "platform/gfx/ImageCodec.h"
#include "platform/ui/Label.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>

namespace catalogue_table_view_test {

using namespace paneltest;

namespace {

// Writes a w by h picture in one colour; the tests tell pictures apart by size, not by content.
// The last encoder argument is the length of a pixel row in bytes, four per pixel, so 480 for a
// width of 120. The stream is a temporary, so the file is flushed and closed before the function
// returns and can be loaded straight away.
void writePng(const std::string& path, int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xff336699u);
    auto bytes = gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Keeps the chosen indexes in order of arrival, so a test can check both which rows were sent and
// how often. The constructor is protected; instances come from base::make.
class Recorder : public base::Object, public CatalogueDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Recorder() = default;

public:
    std::vector<int> rows;
    void catalogueCellDidSelected(int row) override { rows.push_back(row); }
};

// Puts the popup into the content view so that it can be laid out and tapped. At 600 points high
// it has room for six rows of 95 (570), so the five rows of the longest list used here all lie
// within it.
class CatalogueTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        popup = CatalogueTableView::create({});
        delegate = base::make<Recorder>();
        popup->setCatalogueDelegate(delegate);
        content().addSubview(popup);
        popup->setFrame({0, 44, 323, 600});
        writePng(dir.sub("s1.png"), 120, 60);
        writePng(dir.sub("s2.png"), 60, 120);
        writePng(dir.sub("s3.png"), 10, 10);
    }
    // The popup leaves its parent and both references are dropped while the base fixture is still
    // set up; the base teardown has to come last.
    void TearDown() override {
        popup->removeFromSuperview();
        popup.reset();
        delegate.reset();
        PanelTest::TearDown();
    }
    // Hands over the folder and all three lists before the single reload, so rows are never built
    // from a mix of old and new lists. The bookmark list is not touched: a test that needs it must
    // set it before calling this.
    void fill(std::vector<std::string> snaps, std::vector<std::string> titles, std::vector<std::string> descs) {
        popup->setRootPathStr(dir.path());
        popup->setSnapshotsArray(std::move(snaps));
        popup->setTitleArray(std::move(titles));
        popup->setDescArray(std::move(descs));
        popup->reloadData();
        popup->tableView->layoutIfNeeded();
    }
    // Lays the table out first, so that cells exist after a reload. The result is null when there
    // is no cell at that row or it has another type, so check it before use where that can happen.
    base::Strong<CatalogueTableViewCell> row(int r) {
        popup->tableView->layoutIfNeeded();
        return std::dynamic_pointer_cast<CatalogueTableViewCell>(popup->tableView->cellForRowAtIndexPath({0, r}));
    }

    testsupport::TempDir dir;
    base::Strong<CatalogueTableView> popup;
    base::Strong<Recorder> delegate;
};

} // namespace

TEST_F(CatalogueTest, LayoutLeavesTheBackgroundFourPointsWiderThanTheTable) {
    ASSERT_EQ(popup->subviews().size(), 2u);
    EXPECT_EQ(popup->subviews()[0].get(), popup->bgImgView.get());
    EXPECT_EQ(popup->subviews()[1].get(), popup->tableView.get());
    EXPECT_EQ(popup->tableView->frame(), (gfx::Rect{0, 0, 319, 600}));
    EXPECT_EQ(popup->bgImgView->frame(), (gfx::Rect{0, 0, 323, 600}));
    // A second frame with another height and origin shows that the layout follows the popup: the
    // width is still 323 - 4 = 319, and the children stay at 0, 0 because their frames are in the
    // popup's own coordinates.
    popup->setFrame({0, 0, 323, 980});
    EXPECT_EQ(popup->tableView->frame(), (gfx::Rect{0, 0, 319, 980}));
    EXPECT_EQ(popup->bgImgView->frame(), (gfx::Rect{0, 0, 323, 980}));
    const float grey = 112.0f / 255.0f;
    EXPECT_EQ(popup->tableView->separatorColor, (gfx::Color{grey, grey, grey, 1}));
    EXPECT_EQ(popup->tableView->separatorStyle, ui::TableViewSeparatorStyle::SingleLine);
    EXPECT_EQ(popup->tableView->backgroundColor(), gfx::Color::clear());
}

TEST_F(CatalogueTest, RowsFollowTheSnapshotListAndShorterListsGiveEmptyTexts) {
    // A title and a description without a snapshot make no row.
    fill({}, {"t"}, {"d"});
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 0);

    fill({"s1.png", "s2.png", "s3.png"}, {"One", "Two"}, {"first"});
    ASSERT_EQ(popup->tableView->numberOfRowsInSection(0), 3);
    struct Case {
        int row;
        const char* title;
        const char* desc;
    };
    // Row 1 is within the two titles but past the single description; row 2 is past the end of
    // both lists.
    for (const Case& c : {Case{0, "One", "first"}, Case{1, "Two", ""}, Case{2, "", ""}}) {
        auto cell = row(c.row);
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->titleLab->text(), c.title);
        EXPECT_EQ(cell->descLab->text(), c.desc);
        EXPECT_EQ(cell->frame().size.height, 95);
        EXPECT_EQ(cell->reuseIdentifier(), "CatalogueCell");
        EXPECT_EQ(cell->selectionStyle, ui::TableViewCellSelectionStyle::None);
    }
    auto cell = row(0);
    EXPECT_EQ(cell->backgroundColor(), gfx::Color::clear());
    // The picture's square leaves 10 points above and below in the row: 95 - 2 * 10 = 75. The
    // texts end at 100 + 175 = 275, 10 points short of the mark at 285.
    EXPECT_EQ(cell->titleImg->frame(), (gfx::Rect{10, 10, 75, 75}));
    EXPECT_EQ(cell->collectImg->frame(), (gfx::Rect{285, 14, 14, 14}));
    EXPECT_EQ(cell->titleLab->frame(), (gfx::Rect{100, 30, 175, 15}));
    EXPECT_EQ(cell->descLab->frame(), (gfx::Rect{100, 50, 175, 15}));
    EXPECT_EQ(cell->titleLab->font(), gfx::Font::system(15));
    EXPECT_EQ(cell->descLab->font(), gfx::Font::system(10));
    EXPECT_EQ(cell->titleLab->textColor(), gfx::Color::white());
    EXPECT_EQ(cell->descLab->textColor(), gfx::Color::white());
    // The snapshot as it is, fitted into the view with its proportions.
    EXPECT_EQ(cell->titleImg->contentMode(), ui::ContentMode::ScaleAspectFit);
    ASSERT_TRUE(cell->titleImg->image());
    // The image keeps the pixel size of its file; only drawing scales it. In the 75 by 75 view,
    // 120 by 60 is shown as 75 by 37.5.
    EXPECT_EQ(cell->titleImg->image()->pixelSize(), (gfx::PixelSize{120, 60}));
    EXPECT_EQ(row(1)->titleImg->image()->pixelSize(), (gfx::PixelSize{60, 120}));
}

TEST_F(CatalogueTest, PicturesComeOnlyFromInsideTheBookFolder) {
    testsupport::TempDir outside;
    // This file really exists, so the absolute path in row 2 gives no picture because of where it
    // points, not because nothing is there.
    writePng(outside.sub("secret.png"), 8, 8);
    fill({"missing.png", "../" + std::filesystem::path(outside.path()).filename().string() + "/secret.png",
          outside.sub("secret.png"), "", "s1.png"},
         {}, {});
    for (int r = 0; r < 4; ++r) {
        auto cell = row(r);
        ASSERT_TRUE(cell) << r;
        EXPECT_FALSE(cell->titleImg->image()) << r;
    }
    // The last row shows that loading works in this same list, so the four empty rows before it
    // mean something.
    EXPECT_TRUE(row(4)->titleImg->image());
    // Without a book folder (the panel clears it at each layout) nothing loads.
    popup->setRootPathStr({});
    popup->reloadData();
    EXPECT_FALSE(row(4)->titleImg->image());
}

TEST_F(CatalogueTest, BookmarkedPagesCarryTheMark) {
    // A record marks a page when either of its paths is that page's picture: the first matches row
    // 0 by horPath, the second row 2 by verPath. Their other paths name a file that is not in the
    // catalogue.
    auto list = std::make_shared<KXCollectionList>();
    KXCollectionRecord landscape;
    landscape.horId = "h1";
    landscape.verId = "v1";
    landscape.horPath = dir.sub("s1.png");
    landscape.verPath = dir.sub("other.png");
    KXCollectionRecord portrait;
    portrait.horId = "h9";
    portrait.verId = "v3";
    portrait.horPath = dir.sub("other.png");
    portrait.verPath = dir.sub("s3.png");
    *list = {landscape, portrait};
    popup->setCollectionArr(list);
    fill({"s1.png", "s2.png", "s3.png"}, {}, {});
    EXPECT_TRUE(popup->isRowCollected(0));
    EXPECT_FALSE(popup->isRowCollected(1));
    EXPECT_TRUE(popup->isRowCollected(2));
    // Indexes just past either end of the three rows answer false.
    EXPECT_FALSE(popup->isRowCollected(3));
    EXPECT_FALSE(popup->isRowCollected(-1));
    EXPECT_FALSE(row(0)->collectImg->isHidden());
    EXPECT_TRUE(row(1)->collectImg->isHidden());
    EXPECT_FALSE(row(2)->collectImg->isHidden());

    // The list is not the catalogue's: once its owner lets it go, no marks.
    list.reset();
    popup->reloadData();
    EXPECT_TRUE(row(0)->collectImg->isHidden());
    EXPECT_TRUE(row(2)->collectImg->isHidden());
}

TEST_F(CatalogueTest, ChoosingARowSendsItsIndex) {
    fill({"s1.png", "s2.png", "s3.png"}, {"a", "b", "c"}, {});
    // Going from row 2 back to row 0 tells the row's index apart from a count of taps. Each tap
    // lands 40 points below the row's top, for row 2 at 2 * 95 + 40 = 230 in the table.
    for (int r : {2, 0}) {
        gfx::Rect rect = popup->tableView->rectForRowAtIndexPath({0, r});
        tap(popup->tableView->convertPointTo({rect.origin.x + 150, rect.origin.y + 40}, nullptr));
    }
    EXPECT_EQ(delegate->rows, (std::vector<int>{2, 0}));
    // Below the last row nothing is chosen.
    tap(popup->tableView->convertPointTo({150, 3 * 95 + 40}, nullptr));
    // The tap at 3 * 95 + 40 = 325 is still inside the 600 point table, where a fourth row would
    // be, and the count stays at two.
    EXPECT_EQ(delegate->rows.size(), 2u);
}

} // namespace catalogue_table_view_test
