// The bookmark list and its popup: the stored record format and key, adding
// at the front, removing the first match, the empty row, the rows of either
// orientation, the header toggle kept in step with the stored list, the list
// surviving a reload of the defaults file, damaged stored values read as
// nothing, and the row view's stretched picture and highlighted term.
#include "PanelFixture.h"

#include "panel/CatalogueTableView.h"
#include "panel/CatalogueTableViewCell.h"
#include "panel/KXCollectionTableView.h"
#include "panel/KXCollectionTableViewCell.h"
#include "panel/KXIndesignSearchTableView.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace collection_table_view_test {

using namespace paneltest;

namespace {

// Used as the book id throughout. The storage key is "IndesignCollectionArray" directly followed
// by this id, so the space in it checks that an id with a space works as part of a key.
constexpr const char* kBook = "Sample Book";

// Writes a picture whose columns left of w / 2 have one colour and the rest the other; passing the
// same colour twice gives a plain picture. Colours are 0xAARRGGBB, and the row stride handed to
// the encoder is w * 4 bytes. The stream is a temporary, so the file is flushed and closed before
// the function returns and can be read at once.
void writePng(const std::string& path, int w, int h, std::uint32_t left, std::uint32_t right) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = x < w / 2 ? left : right;
    auto bytes = gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Turns the delegate callbacks into texts in the order they arrive, so one vector comparison
// checks which calls came, with what argument, in what order and how often.
class Recorder : public base::Object, public CollectionDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Recorder() = default;

public:
    std::vector<std::string> calls;
    void addCollection(bool collected) override { calls.push_back(collected ? "add 1" : "add 0"); }
    void collectionCellDidSelected(const std::string& pageId) override { calls.push_back("select " + pageId); }
};

// Builds a record whose paths follow from its ids: recordOf("h", "v") gets "/books/h.png" and
// "/books/v.png". The description stays unset. The title matters only where two records share
// their ids and must be told apart.
KXCollectionRecord recordOf(const std::string& hor, const std::string& ver, const std::string& title = "t") {
    KXCollectionRecord r;
    r.title = title;
    r.horId = hor;
    r.verId = ver;
    r.horPath = "/books/" + hor + ".png";
    r.verPath = "/books/" + ver + ".png";
    return r;
}

// Reduces a list to its landscape ids in stored order, so a comparison checks content and order
// together. Two bookmarks of the same page look alike here; tell them apart by title.
std::vector<std::string> horIds(const KXCollectionList& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.horId);
    return out;
}

class CollectionTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Keeps the object of each "PageIsCollected" notification, so tests can check the number
        // of posts as well as their values. It is registered before the popup is made, so nothing
        // posted while the popup is set up goes unseen.
        base::NotificationCenter::defaultCenter().addObserver({}, "PageIsCollected", {},
                                                              [this](const base::Notification& n) {
                                                                  posted.push_back(n.object);
                                                              });
        // The popup starts without a size and invisible, and is shown only once it has its
        // delegate, parent, orientation and frame.
        popup = KXCollectionTableView::create({});
        popup->setAlpha(0);
        delegate = base::make<Recorder>();
        popup->setCollectionDelegate(delegate);
        content().addSubview(popup);
        popup->setIsVerOritaiton(true);
        // Places the popup against the right edge of a portrait screen 768 wide: 768 - 323 = 445.
        // Its top is at 44 and 44 + 980 = 1024, so it ends at the bottom edge.
        popup->setFrame({768 - 323, 44, 323, 980});
        popup->setAlpha(1);
    }
    void TearDown() override {
        // The popup leaves the view tree and is released before the base fixture takes down what
        // it stands on.
        popup->removeFromSuperview();
        popup.reset();
        delegate.reset();
        PanelTest::TearDown();
    }
    // The panel's steps before showing the popup, for a page without twin.
    void showPage(const std::string& id, std::optional<std::string> desc = std::string("about ") + "it") {
        // Both orientations get the same id, so either one finds the bookmark. The header toggle
        // is not touched: after showing a second page a test sets it with setCollectBtnState or
        // refreshCollectBtnState, or the state of the page before decides what the next toggle()
        // does.
        popup->setCurHorPageId(id);
        popup->setCurVerPageId(id);
        popup->setCurHorImgPath("/books/" + id + ".png");
        popup->setCurVerImgPath("/books/" + id + ".png");
        popup->setCurPageTitle("Title " + id);
        popup->setCurPageDesc(desc);
        // The list must be loaded before the table reloads, because the rows are made from
        // collectionArr. Running the loop then lets the work queued by the reload finish before a
        // test reads the rows.
        popup->getLocationList(kBook);
        popup->reloadData();
        loop().runUntilIdle();
    }
    // Lays the table out first, because a row view exists only after layout. The result is null
    // when the table has no such row or its view is of another type, which is why callers assert
    // it before using it.
    base::Strong<KXCollectionTableViewCell> row(int r) {
        popup->tableView->layoutIfNeeded();
        return std::dynamic_pointer_cast<KXCollectionTableViewCell>(popup->tableView->cellForRowAtIndexPath({0, r}));
    }
    // Spells the key out by hand instead of asking storageKey(), so a change of the key, which
    // would orphan the lists users have already stored, fails here. The value is null as long as
    // nothing was stored for the book.
    base::Value stored() { return base::UserDefaults::standard().get(std::string("IndesignCollectionArray") + kBook); }
    // Acts on the current page in the direction the button shows: unselected adds a bookmark,
    // selected removes one. It also flips the button, so two calls in a row add and then remove
    // the same page.
    void toggle() {
        popup->collectionBtnClicked();
        loop().runUntilIdle();
    }
    // Taps the middle of a row of the table.
    void tapRow(int r) {
        // The row's rectangle is known only after layout and is in the table's own coordinates,
        // which scroll with it. Converting its middle with no target view gives the point that
        // tap() expects, so the touch goes through real hit testing rather than straight to the
        // table's handler.
        popup->tableView->layoutIfNeeded();
        gfx::Rect rect = popup->tableView->rectForRowAtIndexPath({0, r});
        gfx::Point p = popup->tableView->convertPointTo({rect.origin.x + rect.size.width / 2,
                                                         rect.origin.y + rect.size.height / 2},
                                                        nullptr);
        tap(p);
    }

    base::Strong<KXCollectionTableView> popup;
    base::Strong<Recorder> delegate;
    std::vector<base::Value> posted;
};

} // namespace

TEST_F(CollectionTest, PartsSitWhereTheLayoutPutsThem) {
    // Background, table, then the header above the table.
    ASSERT_EQ(popup->subviews().size(), 3u);
    EXPECT_EQ(popup->subviews()[0].get(), popup->bgImgView.get());
    EXPECT_EQ(popup->subviews()[1].get(), popup->tableView.get());
    EXPECT_EQ(popup->subviews()[2].get(), popup->headerView.get());
    EXPECT_EQ(popup->headBgImgView->superview(), popup->headerView.get());
    EXPECT_EQ(popup->collectionBtn->superview(), popup->headerView.get());
    EXPECT_EQ(popup->collectionBtn->frame(), (gfx::Rect{3, 4.5f, 30, 25}));
    EXPECT_FALSE(popup->collectionBtn->isSelected());
    EXPECT_EQ(popup->tableView->separatorStyle, ui::TableViewSeparatorStyle::SingleLine);
    const float grey = 112.0f / 255.0f;
    EXPECT_EQ(popup->tableView->separatorColor, (gfx::Color{grey, grey, grey, 1}));
    EXPECT_EQ(popup->tableView->backgroundColor(), gfx::Color::clear());

    struct Case {
        gfx::Rect frame;
        gfx::Rect header, table;
    };
    // The header starts 4 points in from the left and is 33 high; the table takes the rest below
    // it. For 323 by 980 that gives a width of 323 - 4 = 319 and a table height of 980 - 33 = 947;
    // for 200 by 100 it gives 196 and 67. The background covers the whole popup, the 4 point strip
    // included.
    for (const Case& c : {Case{{445, 44, 323, 980}, {4, 0, 319, 33}, {4, 33, 319, 947}},
                          Case{{701, 0, 323, 724}, {4, 0, 319, 33}, {4, 33, 319, 691}},
                          Case{{0, 0, 200, 100}, {4, 0, 196, 33}, {4, 33, 196, 67}}}) {
        popup->setFrame(c.frame);
        EXPECT_EQ(popup->frame(), c.frame);
        EXPECT_EQ(popup->headerView->frame(), c.header);
        EXPECT_EQ(popup->headBgImgView->frame(), (gfx::Rect{0, 0, c.header.size.width, 33}));
        EXPECT_EQ(popup->tableView->frame(), c.table);
        EXPECT_EQ(popup->bgImgView->frame(), (gfx::Rect{0, 0, c.frame.size.width, c.frame.size.height}));
    }
}

TEST_F(CollectionTest, PopupsWearTheirNamedPictures) {
    auto fresh = KXCollectionTableView::create({});
    // Checks that the picture really loads before handing it back. Without this a misspelt or
    // absent file would give null on both sides of a comparison, and the test would pass.
    auto named = [](const char* name) {
        auto image = gfx::Image::named(name);
        EXPECT_TRUE(image) << name;
        return image;
    };
    EXPECT_EQ(fresh->bgImgView->image(), named("Indesign_Colle_BgImg.png"));
    EXPECT_EQ(fresh->headBgImgView->image(), named("Indesign_Colle_HeadBgImg.png"));
    // Before the first layout the pictures lie at their own size.
    const gfx::Size own = named("Indesign_Colle_BgImg.png")->size();
    EXPECT_EQ(fresh->bgImgView->frame(), (gfx::Rect{0, 0, own.width, own.height}));
    EXPECT_EQ(fresh->collectionBtn->imageForState(ui::ControlStateNormal), named("Indesign_CollectionBtnUp.png"));
    EXPECT_EQ(fresh->collectionBtn->imageForState(ui::ControlStateSelected), named("Indesign_CollectionBtnDown.png"));

    auto catalogue = CatalogueTableView::create({});
    EXPECT_EQ(catalogue->bgImgView->image(), named("Indesign_Cata_BgImg.png"));
    auto cell = CatalogueTableViewCell::create(ui::TableViewCellStyle::Default, "CatalogueCell");
    EXPECT_EQ(cell->collectImg->image(), named("Indesign_Cata_CollectImg.png"));
    EXPECT_TRUE(cell->collectImg->isHidden());

    auto search = KXIndesignSearchTableView::create({});
    EXPECT_EQ(search->bgImgView->image(), named("Indesign_Colle_BgImg.png"));
    EXPECT_EQ(search->headBgImgView->image(), named("Indesign_Colle_HeadBgImg.png"));
}

TEST_F(CollectionTest, MissingPicturesShowNothing) {
    testsupport::TempDir empty;
    // Pointing the resources at an empty folder is not enough by itself: pictures loaded earlier
    // could still come from the cache, so the cache is cleared too, before any view is made.
    base::Files::setResourcesRoot(empty.path());
    gfx::Image::clearCaches();
    auto collection = KXCollectionTableView::create({});
    auto catalogue = CatalogueTableView::create({});
    auto search = KXIndesignSearchTableView::create({});
    EXPECT_FALSE(collection->bgImgView->image());
    EXPECT_FALSE(collection->collectionBtn->imageForState(ui::ControlStateSelected));
    EXPECT_FALSE(catalogue->bgImgView->image());
    EXPECT_FALSE(search->headBgImgView->image());
    content().addSubview(collection);
    content().addSubview(catalogue);
    content().addSubview(search);
    collection->setFrame({445, 44, 323, 980});
    catalogue->setFrame({0, 44, 323, 980});
    search->setFrame({445, 44, 323, 980});
    loop().runUntilIdle();
    // Layout must not depend on the picture's size: a background without a picture is still
    // stretched over the whole popup.
    EXPECT_EQ(collection->bgImgView->frame(), (gfx::Rect{0, 0, 323, 980}));
    EXPECT_EQ(catalogue->bgImgView->frame(), (gfx::Rect{0, 0, 323, 980}));
    EXPECT_EQ(search->bgImgView->frame(), (gfx::Rect{0, 0, 323, 980}));
    collection->removeFromSuperview();
    catalogue->removeFromSuperview();
    search->removeFromSuperview();
}

TEST_F(CollectionTest, RowViewPartsAndRowHeight) {
    showPage("p1");
    auto cell = row(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "CollectionTableViewCell");
    EXPECT_EQ(cell->selectionStyle, ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->backgroundColor(), gfx::Color::clear());
    // The picture runs from 10 to 85, so a height of 95 leaves the same 10 points below it as
    // above. Changing the row height or the picture size alone breaks this balance.
    EXPECT_EQ(cell->frame().size.height, 95);
    EXPECT_EQ(cell->titleImg->frame(), (gfx::Rect{10, 10, 75, 75}));
    EXPECT_EQ(cell->titleLab->frame(), (gfx::Rect{100, 30, 200, 15}));
    EXPECT_EQ(cell->descLab->frame(), (gfx::Rect{100, 50, 175, 15}));
    EXPECT_EQ(cell->titleLab->font(), gfx::Font::system(15));
    EXPECT_EQ(cell->descLab->font(), gfx::Font::system(10));
    for (auto* label : {cell->titleLab.get(), cell->descLab.get()}) {
        EXPECT_EQ(label->textColor(), gfx::Color::white());
        EXPECT_EQ(label->backgroundColor(), gfx::Color::clear());
        EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
    }
}

TEST_F(CollectionTest, NothingStoredShowsOneEmptyRowAndChoosingItDoesNothing) {
    showPage("p1");
    // An empty book gives a list that exists but has no entries. The table still reports one row,
    // so the row count is not the number of bookmarks and must not be used as one.
    ASSERT_TRUE(popup->collectionArr);
    EXPECT_TRUE(popup->collectionArr->empty());
    EXPECT_EQ(popup->bookId, kBook);
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 1);
    auto cell = row(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLab->text(), "");
    EXPECT_EQ(cell->descLab->text(), "");
    tapRow(0);
    EXPECT_TRUE(delegate->calls.empty());
    // Showing and tapping only read: the key is still absent, unlike the empty array that is
    // stored after the last bookmark is removed.
    EXPECT_TRUE(stored().isNull());
}

TEST_F(CollectionTest, FirstBookmarkIsStoredInTheRecordFormatAndPostsYes) {
    showPage("p1");
    toggle();
    EXPECT_TRUE(popup->collectionBtn->isSelected());
    const base::Value list = stored();
    ASSERT_EQ(list.kind(), base::Value::Kind::Array);
    ASSERT_EQ(list.size(), 1u);
    const base::Value& r = list.at(0);
    // keys() is compared as an ordered list, so the order of writing is part of the format, with
    // the optional "desc" last.
    EXPECT_EQ(r.keys(), (std::vector<std::string>{"title", "horId", "verId", "horPath", "verPath", "desc"}));
    EXPECT_EQ(r.get("title"), base::Value("Title p1"));
    EXPECT_EQ(r.get("horId"), base::Value("p1"));
    EXPECT_EQ(r.get("verId"), base::Value("p1"));
    EXPECT_EQ(r.get("horPath"), base::Value("/books/p1.png"));
    EXPECT_EQ(r.get("verPath"), base::Value("/books/p1.png"));
    EXPECT_EQ(r.get("desc"), base::Value("about it"));
    // The table shows the bookmark in place of the empty row.
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(row(0)->titleLab->text(), "Title p1");
    EXPECT_EQ(row(0)->descLab->text(), "about it");
    EXPECT_EQ(posted, (std::vector<base::Value>{base::Value(true)}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"add 1"}));
    // The action is also reported as an event that names the page, and the fixture collects it in
    // events.
    EXPECT_NE(std::find(events.begin(), events.end(), "panel bookmark add p1"), events.end());
}

TEST_F(CollectionTest, NewBookmarksGoToTheTopAndRemovingTheLastShowsTheEmptyRow) {
    showPage("p1");
    toggle();
    showPage("p2");
    popup->setCollectBtnState(false);
    toggle();
    // The stored list and the popup's own copy are checked separately, because the table draws
    // from the copy: if only one were updated, the screen and the file would disagree.
    EXPECT_EQ(horIds(KXCollectionTableView::storedList(kBook)), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_EQ(horIds(*popup->collectionArr), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 2);
    loop().runFor(1);
    EXPECT_EQ(row(0)->titleLab->text(), "Title p2");
    EXPECT_EQ(row(1)->titleLab->text(), "Title p1");

    // Remove p2, then p1: the table ends with the empty row and NO is posted.
    toggle();
    // Adding p2 left the button selected and p2 is still the current page, so this toggle removes
    // it without the state being set first.
    EXPECT_EQ(horIds(KXCollectionTableView::storedList(kBook)), (std::vector<std::string>{"p1"}));
    showPage("p1");
    popup->setCollectBtnState(true);
    toggle();
    loop().runFor(1);
    EXPECT_TRUE(KXCollectionTableView::storedList(kBook).empty());
    // Removing the last bookmark stores an empty array; the key itself stays.
    EXPECT_EQ(stored().kind(), base::Value::Kind::Array);
    EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(row(0)->titleLab->text(), "");
    // The posted value tells whether the book still has any bookmark, not whether one was added.
    // The lists after the four steps are p1, then p2 p1, then p1, then empty, so removing p2 still
    // posts true and only the last step posts false. The delegate, in contrast, is told the
    // direction of each change.
    EXPECT_EQ(posted, (std::vector<base::Value>{base::Value(true), base::Value(true), base::Value(true),
                                                base::Value(false)}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"add 1", "add 1", "add 0", "add 0"}));
    EXPECT_NE(std::find(events.begin(), events.end(), "panel bookmark remove p2"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "panel bookmark remove p1"), events.end());
}

TEST_F(CollectionTest, RemovingTakesOnlyTheFirstMatchByEitherId) {
    struct Case {
        const char* name;
        std::string curHor, curVer;
        std::vector<std::string> left;   // horIds left, newest first
    };
    // Stored: a twice-bookmarked page, a twin pair, an unrelated page.
    const KXCollectionList start{recordOf("a", "a", "newest a"), recordOf("h", "v"), recordOf("a", "a", "older a"),
                                 recordOf("z", "z")};
    // One matching id is enough, and the search stops at the first hit from the front. With a,
    // h/v, a, z stored, current ids "h" and "other" remove the second record and leave a, a, z,
    // while "a" and "a" remove only the front one and leave h, a, z.
    for (const Case& c : {Case{"duplicate: newest goes", "a", "a", {"h", "a", "z"}},
                          Case{"landscape id matches", "h", "other", {"a", "a", "z"}},
                          Case{"portrait id matches", "other", "v", {"a", "a", "z"}},
                          Case{"no match: nothing goes", "q", "q", {"a", "h", "a", "z"}}}) {
        SCOPED_TRACE(c.name);
        posted.clear();
        // The whole list is stored afresh for each case, since the case before took a record out.
        // The ids are set one by one instead of through showPage(), which would make both the
        // same.
        KXCollectionTableView::storeList(kBook, start);
        popup->setCurHorPageId(c.curHor);
        popup->setCurVerPageId(c.curVer);
        popup->getLocationList(kBook);
        popup->reloadData();
        // Selected means the next toggle removes. It has to be set again in each round because the
        // toggle before left the button unselected.
        popup->setCollectBtnState(true);
        toggle();
        const KXCollectionList now = KXCollectionTableView::storedList(kBook);
        EXPECT_EQ(horIds(now), c.left);
        EXPECT_EQ(horIds(*popup->collectionArr), c.left);
        EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), static_cast<int>(c.left.size()));
        // Stored and posted even when nothing matched.
        EXPECT_EQ(posted, (std::vector<base::Value>{base::Value(true)}));
    }
    // The older duplicate is the one kept.
    KXCollectionTableView::storeList(kBook, start);
    popup->setCurHorPageId("a");
    popup->setCurVerPageId("a");
    popup->getLocationList(kBook);
    popup->setCollectBtnState(true);
    toggle();
    // The ids alone cannot show which of the two "a" records went. After the removal the list is
    // h, a, z, so index 1 is the remaining "a", and its title shows that it is the older one.
    EXPECT_EQ(KXCollectionTableView::storedList(kBook)[1].title, "older a");
}

TEST_F(CollectionTest, ABookmarkWithoutDescriptionHasNoDescKey) {
    showPage("m1", std::nullopt);
    toggle();
    const base::Value list = stored();
    ASSERT_EQ(list.size(), 1u);
    // No description and an empty one are different values: the first writes no key at all, the
    // second writes "desc" with an empty text. Both look the same in the row, so only the stored
    // record shows the difference.
    EXPECT_FALSE(list.at(0).contains("desc"));
    EXPECT_EQ(list.at(0).keys().size(), 5u);
    EXPECT_EQ(row(0)->descLab->text(), "");
    // An empty description given is kept as a key.
    showPage("m2", std::string());
    popup->setCollectBtnState(false);
    toggle();
    // The newest bookmark is at the front, so index 0 is m2 here and m1 has moved to index 1.
    EXPECT_TRUE(stored().at(0).contains("desc"));
}

TEST_F(CollectionTest, RowsShowAndGoToTheVersionOfTheHeldOrientation) {
    testsupport::TempDir dir;
    const std::uint32_t red = 0xffff0000u, blue = 0xff0000ffu;
    // Each picture has a single colour, so one pixel of the row's image is enough to tell which of
    // the two files was loaded, however it was scaled.
    writePng(dir.sub("hor.png"), 40, 30, red, red);
    writePng(dir.sub("ver.png"), 30, 40, blue, blue);
    KXCollectionRecord twin;
    twin.title = "Twin";
    twin.horId = "h1";
    twin.verId = "v1";
    twin.horPath = dir.sub("hor.png");
    twin.verPath = dir.sub("ver.png");
    KXCollectionTableView::storeList(kBook, {twin});

    struct Case {
        bool portrait;
        std::uint32_t colour;
        const char* chosen;
    };
    for (const Case& c : {Case{true, blue, "select v1"}, Case{false, red, "select h1"}}) {
        SCOPED_TRACE(c.portrait ? "portrait" : "landscape");
        delegate->calls.clear();
        // The orientation is set before the list is loaded and the table reloaded, so that the new
        // rows take the picture of that orientation. A tap then passes the matching id: v1 in
        // portrait, h1 in landscape.
        popup->setIsVerOritaiton(c.portrait);
        popup->getLocationList(kBook);
        popup->reloadData();
        auto cell = row(0);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->titleImg->image());
        // The row's picture is 75 by 75, so 37, 37 is its centre, away from edges where scaling
        // could blend the colour.
        EXPECT_EQ(cell->titleImg->image()->pixelAt(37, 37), c.colour);
        tapRow(0);
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{c.chosen}));
    }
}

TEST_F(CollectionTest, TheListSurvivesAReloadOfTheDefaultsFile) {
    showPage("p1");
    toggle();
    showPage("p2", std::nullopt);
    popup->setCollectBtnState(false);
    toggle();
    // A copy, not a reference, so it still holds the list as it was before the store is reset.
    const KXCollectionList before = *popup->collectionArr;
    const std::string file = base::UserDefaults::standard().filePath();
    ASSERT_TRUE(std::filesystem::exists(file));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // Looks for the key as plain text in the file, which fixes the on-disk name independently of
    // the code that reads it back.
    EXPECT_NE(text.str().find("\"IndesignCollectionArraySample Book\""), std::string::npos);

    // A fresh start: the store reads the file again.
    base::UserDefaults::resetForTests(std::filesystem::path(file).parent_path().string());
    auto again = KXCollectionTableView::create({});
    again->getLocationList(kBook);
    ASSERT_TRUE(again->collectionArr);
    // Compares whole records, not just ids, so a field lost or changed by writing and reading
    // would show here. This includes the absent description of p2, which must not come back as an
    // empty text.
    EXPECT_EQ(*again->collectionArr, before);
    EXPECT_EQ(horIds(before), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_FALSE(before[0].desc);
    EXPECT_EQ(before[1].desc, std::optional<std::string>("about it"));
    // Another book's list is its own.
    again->getLocationList("Other Book");
    EXPECT_TRUE(again->collectionArr->empty());
}

// Two hosts on one book, each loaded before the other saved: each stores
// only its own addition or removal, made to the list as the file holds it
// then, so both hosts' bookmarks stay and a removal by either is kept.
TEST_F(CollectionTest, TwoHostsOnOneBookKeepEachOthersBookmarks) {
    KXCollectionTableView::storeList(kBook, {recordOf("p0", "p0")});
    const std::string folder = base::Files::deletingLastComponent(base::UserDefaults::standard().filePath());
    // A second store on the same folder with its own memory plays the other host within this one
    // process.
    auto other = base::UserDefaults::openForTests(folder);
    const std::string key = KXCollectionTableView::storageKey(kBook);
    // Besides checking the count, this read makes sure the other store has taken in the list with
    // only p0 before this host saves anything. That is the stale state the test needs.
    ASSERT_EQ(other->get(key).size(), 1u);
    // Opens another store on each call, so the answer comes from the file and not from what either
    // host remembers. Each entry is dereferenced without a check, which holds because only whole
    // records are stored here.
    auto fresh = [&folder, &key] {
        KXCollectionList list;
        const base::Value stored = base::UserDefaults::openForTests(folder)->get(key);
        for (const base::Value& v : stored.arrayItems()) list.push_back(*KXCollectionRecord::fromValue(v));
        return horIds(list);
    };

    showPage("p1");   // this host's popup loads the list
    KXCollectionTableView::storeAddition(kBook, recordOf("p2", "p2"), *other);
    popup->setCollectBtnState(false);
    toggle();   // this host bookmarks p1 after the other stored p2
    // The popup loaded only p0, then the other host made the file p2, p0. Writing the popup's own
    // list with p1 in front would give p1, p0 and lose p2; adding to the list as the file holds it
    // gives p1, p2, p0.
    EXPECT_EQ(fresh(), (std::vector<std::string>{"p1", "p2", "p0"}));

    showPage("p0");
    popup->setCollectBtnState(true);
    toggle();   // this host removes p0
    KXCollectionTableView::storeRemoval(kBook, recordOf("p2", "p2"), *other);
    // The other store last wrote p2, p0. Removing p2 from that memory would bring p0 back, though
    // this host has just removed it; taking p2 out of the file's current p1, p2 leaves p1.
    EXPECT_EQ(fresh(), (std::vector<std::string>{"p1"})) << "each removal is kept";

    // Many bookmarks added in turn by hosts that never reload in between.
    for (int i = 0; i < 40; ++i) {
        const std::string id = "q" + std::to_string(i);
        // Even numbers go through the other store and odd ones through the popup, so each save
        // follows one made by the other side. The popup never reloads in the loop, and its button
        // is reset in each odd round because adding leaves it selected.
        if (i % 2 == 0) {
            KXCollectionTableView::storeAddition(kBook, recordOf(id, id), *other);
        } else {
            popup->setCurHorPageId(id);
            popup->setCurVerPageId(id);
            popup->setCollectBtnState(false);
            toggle();
        }
    }
    const std::vector<std::string> all = fresh();
    // The 40 new bookmarks stand in front of p1, which was left from before: q39 is at index 0, q0
    // at index 39 and p1 at index 40.
    EXPECT_EQ(all.size(), 41u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(all[static_cast<std::size_t>(39 - i)], "q" + std::to_string(i)) << "newest first";
    popup->getLocationList(kBook);
    EXPECT_EQ(horIds(*popup->collectionArr), all) << "the popup reads what both stored";
}

// A bookmark added while another process holds the settings lock, through
// to the host quitting: the change is not lost but kept, and the next start
// shows it beside the other host's bookmark made meanwhile.
TEST_F(CollectionTest, ABookmarkAddedWhileTheSettingsAreLockedOutlivesTheQuit) {
    KXCollectionTableView::storeList(kBook, {recordOf("p0", "p0")});
    const std::string folder = base::Files::deletingLastComponent(base::UserDefaults::standard().filePath());
    // With no waiting, a save that finds the lock taken gives up at once instead of stalling the
    // test. The setters return the former waits, which are put back at the end because they would
    // otherwise carry over into later tests.
    const auto wait = base::UserDefaults::setLockWaitForTests(std::chrono::milliseconds(0));
    const auto quitWait = base::UserDefaults::setQuitLockWaitForTests(std::chrono::milliseconds(0));
    auto other = base::UserDefaults::openForTests(folder);
    ASSERT_EQ(other->get(KXCollectionTableView::storageKey(kBook)).size(), 1u);
    {
        // Another process in the middle of its save, for as long as this
        // host runs.
        const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // A flock lock belongs to the open file description, so one taken through this descriptor
        // also blocks other opens of the folder in the same process. LOCK_NB makes the test fail,
        // not hang, if something else already holds the lock.
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        showPage("p1");
        popup->setCollectBtnState(false);
        toggle();
        // Quits while the lock is still held, so the last save on the way out cannot get it
        // either. Releasing the lock first would test only an ordinary late save.
        ui::Application::shared().simulateTerminate();
        ::close(held);
    }
    // Runs only after the descriptor is closed and the lock is free; with the wait still at zero
    // it would not get the lock otherwise.
    KXCollectionTableView::storeAddition(kBook, recordOf("p2", "p2"), *other);
    base::UserDefaults::setLockWaitForTests(wait);
    base::UserDefaults::setQuitLockWaitForTests(quitWait);

    base::UserDefaults::resetForTests(folder);   // the next start
    auto again = KXCollectionTableView::create({});
    again->getLocationList(kBook);
    ASSERT_TRUE(again->collectionArr);
    // p1 was added during the lock and p2 after it, so newest first puts p2 on top. Both stand
    // above p0, which was stored before either.
    EXPECT_EQ(horIds(*again->collectionArr), (std::vector<std::string>{"p2", "p1", "p0"}));
}

TEST_F(CollectionTest, DamagedStoredValuesAreReadAsNothingAndTraced) {
    struct Case {
        const char* name;
        std::string json;                  // the stored value, as written in the file
        std::vector<std::string> kept;     // horIds read
    };
    // A whole record without the optional description. It serves both as a list of the wrong kind,
    // when stored bare, and as the one good entry among bad ones.
    const std::string good = R"({"title":"T","horId":"g","verId":"g","horPath":"/x.png","verPath":"/x.png"})";
    // Damage is dropped at the smallest level that fits. A value that is no array gives an empty
    // list; in an array, entries that are no dictionaries are skipped and the good one stays; in a
    // dictionary, a field that is no text reads as empty. So the last case still gives one record,
    // with "" as its horId because the stored one is an array.
    const std::vector<Case> cases{
        {"a text", R"("not a list")", {}},
        {"a number", "42", {}},
        {"a dictionary", good, {}},
        {"entries not dictionaries", "[1, \"two\", [3], null, " + good + "]", {"g"}},
        {"values not texts", R"([{"title":5,"horId":["h"],"verId":"v","horPath":true,"verPath":"/v.png"}])", {""}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.sub("defaults.json"), std::ios::trunc)
            << "{\n\"IndesignCollectionArray" << kBook << "\": " << c.json << "\n}\n";
        // The store must be reset after the file is written, or it would go on answering from the
        // values read in the round before.
        base::UserDefaults::resetForTests(dir.path());
        std::vector<std::string> traces;
        base::setTraceSink([&traces](const base::TraceRecord& r) { traces.push_back(r.message); });
        showPage("p1");
        // The sink refers to the local traces vector, so it is taken away before that goes out of
        // scope at the end of the round.
        base::setTraceSink({});
        ASSERT_TRUE(popup->collectionArr);
        EXPECT_EQ(horIds(*popup->collectionArr), c.kept);
        EXPECT_FALSE(traces.empty());
        EXPECT_EQ(popup->tableView->numberOfRowsInSection(0), c.kept.empty() ? 1 : static_cast<int>(c.kept.size()));
        for (int r = 0; r < popup->tableView->numberOfRowsInSection(0); ++r) EXPECT_TRUE(row(r));
        EXPECT_FALSE(KXCollectionTableView::isPageCollected(kBook, "p1"));
        // A bookmark added now writes a clean list.
        popup->setCollectBtnState(false);
        toggle();
        const base::Value list = stored();
        ASSERT_EQ(list.kind(), base::Value::Kind::Array);
        // The new bookmark joins what could be read: one entry after the three unusable values,
        // two after the cases that kept a record.
        EXPECT_EQ(list.size(), c.kept.size() + 1);
        for (const base::Value& entry : list.arrayItems()) {
            // The kept records are written again too, so a field that was a number or an array in
            // the file is now a text, and the damage does not survive the next save.
            for (const auto& [key, value] : entry.dictItems()) EXPECT_EQ(value.kind(), base::Value::Kind::String) << key;
        }
    }
}

TEST_F(CollectionTest, TheToggleFollowsTheStoredListOfTheShownPage) {
    // A stale toggle (the last page's state) is set from the stored list
    // before the popup opens, so a tap neither stores a duplicate nor
    // removes nothing.
    KXCollectionTableView::storeList(kBook, {recordOf("p1", "p1"), recordOf("h2", "v2")});
    showPage("p3");
    popup->setCollectBtnState(true);
    // Looks the current page up in the stored list, sets the button to match and returns the same
    // answer. Here the button says selected although p3 is not stored; left like that, the tap
    // would try to remove p3 and the page would never be bookmarked.
    EXPECT_FALSE(popup->refreshCollectBtnState());
    EXPECT_FALSE(popup->collectionBtn->isSelected());
    toggle();
    EXPECT_EQ(horIds(KXCollectionTableView::storedList(kBook)), (std::vector<std::string>{"p3", "p1", "h2"}));

    showPage("p1");
    popup->setCollectBtnState(false);
    EXPECT_TRUE(popup->refreshCollectBtnState());
    EXPECT_TRUE(popup->collectionBtn->isSelected());
    toggle();
    // The opposite stale state: p1 is stored but the button says it is not. Without the refresh
    // the tap would store p1 a second time instead of removing it.
    EXPECT_EQ(horIds(KXCollectionTableView::storedList(kBook)), (std::vector<std::string>{"p3", "h2"}));

    // Either id of a twin pair finds its bookmark.
    EXPECT_TRUE(KXCollectionTableView::isPageCollected(kBook, "h2"));
    EXPECT_TRUE(KXCollectionTableView::isPageCollected(kBook, "v2"));
    EXPECT_FALSE(KXCollectionTableView::isPageCollected(kBook, "p1"));
    EXPECT_FALSE(KXCollectionTableView::isPageCollected("Other Book", "h2"));
    // Setting the state stores and posts nothing.
    posted.clear();
    // Only a click changes the list. If setting the state also stored or posted, bringing the
    // button into step with the list would itself alter the list.
    popup->setCollectBtnState(true);
    EXPECT_TRUE(posted.empty());
}

TEST(CollectionCell, OccurrencesOfTheTermInUtf16Units) {
    using R = gfx::TextRange;
    struct Case {
        const char* text;
        const char* term;
        std::vector<R> ranges;
    };
    // Ranges are a start and a length. A search goes on after the end of a hit, so "aaa" holds
    // "aa" once and "aaaa" twice, at 0 and 2. Matching is by exact characters: case counts, and an
    // empty term finds nothing. The emoji text is split into two literals because "ab" would
    // otherwise be read as further hex digits of the escape before it.
    for (const Case& c : std::vector<Case>{
             {"abab", "ab", {R{0, 2}, R{2, 2}}},
             {"aaa", "aa", {R{0, 2}}},
             {"aaaa", "aa", {R{0, 2}, R{2, 2}}},
             {"abab", "", {}},
             {"", "ab", {}},
             {"", "", {}},
             {"APPLE pie", "apple", {}},
             {"Apple apple", "apple", {R{6, 5}}},
             {"ab", "abc", {}},
             {"中文ab中文", "中文", {R{0, 2}, R{4, 2}}},
             {"\xF0\x9F\x98\x80" "ab", "ab", {R{2, 2}}},
             {"é e\xCC\x81", "e", {R{2, 1}}},
         }) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.term);
        // Starts count UTF-16 units, not bytes or characters, as the text attributes need. The
        // emoji is four bytes and one character but two units, so "ab" after it starts at 2; each
        // Chinese character is one unit, so the second hit in that text starts at 4.
        EXPECT_EQ(KXCollectionTableViewCell::allSearchStringRangeInRange(c.text, c.term), c.ranges);
    }
}

TEST_F(CollectionTest, TheRowColoursTheTermInTitleAndDescription) {
    auto cell = KXCollectionTableViewCell::create(ui::TableViewCellStyle::Default, "CollectionTableViewCell");
    // No term: plain texts.
    cell->setCellContent({}, "abab", "xab");
    EXPECT_FALSE(cell->titleLab->attributedText());
    EXPECT_FALSE(cell->descLab->attributedText());
    // An empty term counts the same as none: the labels keep their plain text and get no
    // attributed one.
    cell->setSearchBarText(std::string());
    cell->setCellContent({}, "abab", "xab");
    EXPECT_FALSE(cell->titleLab->attributedText());

    cell->setSearchBarText(std::string("ab"));
    // The term is set before the content, because the coloured text is built when the content is
    // set. A term changed later needs the content set again, as is done further down for the
    // capitals.
    cell->setCellContent({}, "abab c", "xab");
    const auto& title = cell->titleLab->attributedText();
    const auto& desc = cell->descLab->attributedText();
    ASSERT_TRUE(title);
    ASSERT_TRUE(desc);
    EXPECT_EQ(title->text(), "abab c");
    EXPECT_EQ(desc->text(), "xab");
    const gfx::Color yellow{1, 1, 0, 1};
    // "abab c" has hits at 0 and 2, each two long, so positions 0 to 3 are yellow and the rest
    // white. In "xab" the one hit starts at 1 and reaches the end.
    for (std::size_t i = 0; i < title->length(); ++i) {
        EXPECT_EQ(title->attributesAt(i)->color, i < 4 ? yellow : gfx::Color::white()) << i;
        // The characters carry the font themselves, the uncoloured ones included. A run without it
        // could be drawn in another size than the plain label.
        EXPECT_EQ(title->attributesAt(i)->font, gfx::Font::system(15));
    }
    for (std::size_t i = 0; i < desc->length(); ++i) {
        EXPECT_EQ(desc->attributesAt(i)->color, i >= 1 ? yellow : gfx::Color::white()) << i;
        EXPECT_EQ(desc->attributesAt(i)->font, gfx::Font::system(10));
    }
    // A term in capitals colours nothing of the small letters.
    cell->setSearchBarText(std::string("AB"));
    cell->setCellContent({}, "abab", "");
    ASSERT_TRUE(cell->titleLab->attributedText());
    // The text is still an attributed one when the term is not found, with white in all its runs.
    for (const auto& run : cell->titleLab->attributedText()->runs()) EXPECT_EQ(run.attributes.color, gfx::Color::white());
}

// A highlighted row draws its title and description exactly where, and as
// large as, the plain row does: the same ink, pixel for pixel, on one line of
// the label's font (cut at the tail when too long); only the colour of the
// term's characters differs.
TEST(CollectionCell, HighlightedTextIsDrawnInTheLabelsFontAndPlaceOnlyRecoloured) {
    // The label drawn into a picture of its own bounds (what the screen
    // shows of it) at a scale-2 screen.
    auto drawn = [](ui::Label& label) {
        const gfx::Rect b = label.bounds();
        // The bitmap starts transparent, so any pixel with alpha above zero was drawn by the
        // label. The ink counts below depend on this.
        gfx::BitmapContext ctx(b.size, false, 2);
        label.draw(ctx, b);
        return ctx.image();
    };
    struct Case {
        const char* what;
        const char* title;
        const char* desc;
        const char* term;
    } cases[] = {
        {"short", "In the garden", "Two leaves and the star", "the"},
        {"term at both ends", "ab ab", "ab", "ab"},
        {"cut at the tail", "Things that follow the turn of every page in the book",
         "The cover of the sample book: a walk in the garden, with leaves", "the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cells get the same texts and differ only in the term, so a difference between their
        // drawings comes from the highlighting.
        auto plain = KXCollectionTableViewCell::create(ui::TableViewCellStyle::Default, "CollectionTableViewCell");
        auto marked = KXCollectionTableViewCell::create(ui::TableViewCellStyle::Default, "CollectionTableViewCell");
        plain->setCellContent({}, c.title, c.desc);
        marked->setSearchBarText(std::string(c.term));
        marked->setCellContent({}, c.title, c.desc);
        for (auto [a, b, size] : {std::tuple{plain->titleLab, marked->titleLab, 15.0f},
                                  std::tuple{plain->descLab, marked->descLab, 10.0f}}) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(b->attributedText());
            for (const auto& run : b->attributedText()->runs()) EXPECT_EQ(run.attributes.font, gfx::Font::system(size));
            auto one = drawn(*a);
            auto two = drawn(*b);
            ASSERT_TRUE(one && two);
            ASSERT_EQ(one->pixelSize(), two->pixelSize());
            const gfx::PixelSize n = one->pixelSize();
            // Ink rows and columns: the same extent, nothing cut off that the
            // plain text shows.
            int rowsOne = 0, rowsTwo = 0, lastOne = -1, lastTwo = -1, yellow = 0, alphaOff = 0;
            for (int y = 0; y < n.height; ++y) {
                bool inkOne = false, inkTwo = false;
                for (int x = 0; x < n.width; ++x) {
                    // Pixels are 0xAARRGGBB, so a shift by 24 leaves the alpha. Comparing only
                    // alpha ignores the intended change of colour and still catches a glyph that
                    // moved, grew or vanished.
                    const std::uint32_t p = one->pixelAt(x, y), q = two->pixelAt(x, y);
                    inkOne |= (p >> 24) > 0;
                    inkTwo |= (q >> 24) > 0;
                    if ((p >> 24) > 0) lastOne = std::max(lastOne, x);
                    if ((q >> 24) > 0) lastTwo = std::max(lastTwo, x);
                    const int da = std::abs(int(p >> 24) - int(q >> 24));
                    alphaOff = std::max(alphaOff, da);
                    // Opaque yellow: full red and green, no blue.
                    if ((q >> 24) == 0xff && (q & 0xff) == 0 && ((q >> 8) & 0xff) == 0xff) ++yellow;
                }
                rowsOne += inkOne;
                rowsTwo += inkTwo;
            }
            EXPECT_GT(rowsOne, int(size));  // at scale 2, a line is taller than the size in points
            // Text that wrapped onto a second line or came out in another size would cover a
            // different number of rows.
            EXPECT_EQ(rowsTwo, rowsOne);
            // Guards against an empty success: had no character been coloured, the two drawings
            // would agree perfectly.
            EXPECT_GT(yellow, 0);
            if (std::string(c.what) == "cut at the tail") {
                // One line cut to the label: the ink reaches near its right
                // edge, as the plain text's does, and no further.
                EXPECT_LT(lastTwo, n.width);
                // For the cut text only the right end of the ink is compared, within 24 pixels,
                // which is 12 points at scale 2. The pixel by pixel alpha check is left to the
                // texts that fit.
                EXPECT_NEAR(lastTwo, lastOne, 12 * 2);
            } else {
                EXPECT_EQ(lastTwo, lastOne);
                // A difference of up to 2 out of 255 is allowed for rounding at the blended edges
                // of the glyphs.
                EXPECT_LE(alphaOff, 2);
            }
        }
    }
}

TEST(CollectionCell, PictureIsAlwaysDrawnStretchedToTheRectangle) {
    testsupport::TempDir dir;
    const std::uint32_t red = 0xffff0000u, blue = 0xff0000ffu;
    writePng(dir.sub("wide.png"), 300, 20, red, blue);
    auto image = KXCollectionTableViewCell::imageWithPath(dir.sub("wide.png"), {0, 0, 75, 75});
    ASSERT_TRUE(image);
    // The source is 300 by 20, so it is squeezed to a quarter in width and stretched 3.75 times in
    // height.
    EXPECT_EQ(image->pixelSize(), (gfx::PixelSize{75, 75}));
    // The left half red and the right half blue, from top to bottom.
    EXPECT_EQ(image->pixelAt(5, 2), red);
    // Rows 2 and 72 tell stretching from fitting: a picture that kept its proportions would be 75
    // by 5 and leave both rows empty. The colours meet at 150 / 4 = 37.5, so columns 5 and 70 lie
    // well clear of the blended seam.
    EXPECT_EQ(image->pixelAt(5, 72), red);
    EXPECT_EQ(image->pixelAt(70, 2), blue);
    EXPECT_EQ(image->pixelAt(70, 72), blue);

    // A missing file, or no path, gives an empty picture of the size.
    for (const std::string& path : {dir.sub("missing.png"), std::string()}) {
        auto empty = KXCollectionTableViewCell::imageWithPath(path, {0, 0, 75, 75});
        // Failure gives a transparent picture of the full size, not null, so a row whose file is
        // gone keeps its layout.
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->pixelSize(), (gfx::PixelSize{75, 75}));
        EXPECT_EQ(empty->pixelAt(37, 37) >> 24, 0u);
    }
}

} // namespace collection_table_view_test
