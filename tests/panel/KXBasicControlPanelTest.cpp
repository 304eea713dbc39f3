// The basic panel: built-in pictures, the layout from the book's button
// records, the page refresh, the host's and the book's flags, the actions on
// the page turner and the book controller, and locking around page turns.
#include "PanelFixture.h"

#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXSearchViewController.h"

#include "platform/gfx/ImageCodec.h"
#include "tests/support/TempDir.h"

#include <fstream>

namespace kx_basic_control_panel_test {

using namespace paneltest;

namespace {

using Panel = KXBasicControlPanelViewController;
using ButtonField = base::Strong<ui::Button> Panel::*;
using RecordField = std::shared_ptr<KXButtonEntity> KXBookEntity::*;

// The buttons placed from a record, with their landscape and portrait
// records (music and search have one record for both).
struct Placed {
    const char* name;
    // These are pointers to members, not to objects. Tests build a new panel or a new book entity
    // for many cases, and the same table is applied to whichever is current.
    ButtonField button;
    RecordField landscape;
    RecordField portrait;
};
// The exit button is not in this table because no record places it. Loops over the table pass it
// by, and tests check it separately.
const Placed kPlaced[] = {
    {"thumbnails", &Panel::btnOpenBookSnapshots, &KXBookEntity::snapBtn, &KXBookEntity::vsnapBtn},
    {"home", &Panel::btnHome, &KXBookEntity::homeBtn, &KXBookEntity::vhomeBtn},
    {"next", &Panel::btnNext, &KXBookEntity::rightBtn, &KXBookEntity::vrightBtn},
    {"previous", &Panel::btnPre, &KXBookEntity::leftBtn, &KXBookEntity::vleftBtn},
    {"music", &Panel::btnBgMusic, &KXBookEntity::bgMusicBtn, &KXBookEntity::bgMusicBtn},
    {"search", &Panel::btnSearch, &KXBookEntity::searchBtn, &KXBookEntity::searchBtn},
};

// The page buttons, by name.
const std::pair<const char*, ButtonField> kPageButtons[] = {
    {"next", &Panel::btnNext},     {"previous", &Panel::btnPre},   {"home", &Panel::btnHome},
    {"thumbnails", &Panel::btnOpenBookSnapshots}, {"music", &Panel::btnBgMusic}, {"search", &Panel::btnSearch},
};

// Writes an opaque picture of a single colour. The files differ only in size, and that is how the
// tests tell which one was loaded. The row stride is w * 4 bytes, one 32-bit value per pixel.
void writePng(const std::string& path, int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xff3366ccu);
    auto bytes = gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class BasicPanelTest : public PanelTest {
protected:
    void TearDown() override {
        // A test may have released the panel already, hence the null check. Asking whether the
        // view is loaded avoids creating one just to remove it.
        if (panel && panel->isViewLoaded()) panel->view()->removeFromSuperview();
        panel.reset();
        PanelTest::TearDown();
    }

    // Every placed button gets a record at a place of its own, in one row
    // along the bottom, 60 x 40 book units each.
    void giveEveryRecord() {
        // The records start at x 10, 110 and so on up to 510, so neighbours are 40 units apart and
        // a tap on one centre cannot hit another button. Call this before open(), whose layout
        // reads the records. Landscape records are enough because no rotation is reported.
        float x = 10;
        for (const auto& p : kPlaced) {
            (*book->entity).*(p.landscape) = record(x, 900, 60, 40);
            x += 100;
        }
    }
    // The frame is in the panel view's coordinates. They equal the screen's only while the panel's
    // view sits at the origin, as open() places it.
    gfx::Point centreOf(ButtonField b) const {
        const gfx::Rect f = ((*panel).*b)->frame();
        return {f.midX(), f.midY()};
    }

    // Makes the panel as the book controller does: flags, link, view over
    // the page, then the layout in the whole screen.
    void open(const std::function<void(Panel&)>& flags = {}) {
        panel = Panel::create();
        // The caller's flags are set before the panel is linked, its view requested and its layout
        // run, so all of these steps already see them.
        if (flags) flags(*panel);
        panel->setBookController(book);
        book->panel = panel;
        content().addSubview(panel->view());
        panel->setup({0, 0, 768, 1024});
        // The turner can outlive a panel, since several tests open one panel after another. The
        // weak reference keeps this callback from holding a released panel alive, and a late
        // report then does nothing.
        turner->onMusicChanged = [p = base::Weak<Panel>(panel)](bool off) {
            // The music button is marked selected from the turner's report, with selected meaning
            // that the music is off.
            if (auto s = p.lock()) s->btnBgMusic->setSelected(off);
        };
        loop().runUntilIdle();
    }
    // Both conditions count, because the panel can either hide a button in place or take it out of
    // the view.
    bool shown(ButtonField b) const {
        const auto& button = (*panel).*b;
        return button->superview() == panel->view().get() && !button->isHidden();
    }

    base::Strong<Panel> panel;
};

} // namespace

TEST_F(BasicPanelTest, BuiltInPicturesAreFoundAndSizeTheButtons) {
    // The book has no button records here, so no picture of its own can replace the built-in ones.
    open();
    struct Case {
        const char* name;
        ButtonField button;
        const char* normal;
        bool background;
    };
    const Case cases[] = {
        {"thumbnails", &Panel::btnOpenBookSnapshots, "ops.png", true},
        {"home", &Panel::btnHome, "home.png", true},
        {"next", &Panel::btnNext, "next.png", false},
        {"previous", &Panel::btnPre, "pre.png", false},
        {"exit", &Panel::btnExit, "exit.png", false},
        {"music", &Panel::btnBgMusic, "bg_audio_hg.png", false},
        {"search", &Panel::btnSearch, "search_page.png", false},
    };
    for (const auto& c : cases) {
        const auto& b = (*panel).*(c.button);
        auto expected = gfx::Image::named(c.normal);
        // Without this check a missing picture would compare equal to a button that has no image,
        // and the test would pass.
        ASSERT_NE(expected, nullptr) << c.name;
        // Thumbnails and home carry their picture as the background image, the other buttons as
        // the foreground image, so each has to be read from its own place.
        auto got = c.background ? b->backgroundImageForState(ui::ControlStateNormal)
                                : b->imageForState(ui::ControlStateNormal);
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(b->buttonType(), ui::ButtonType::Custom) << c.name;
    }
    // The exit button keeps its picture's size (no record places it).
    auto exit = gfx::Image::named("exit.png");
    EXPECT_EQ(panel->btnExit->frame().size, exit->size());
    // Music off shows the other picture.
    EXPECT_EQ(panel->btnBgMusic->imageForState(ui::ControlStateSelected), gfx::Image::named("bg_audio.png"));
}

TEST_F(BasicPanelTest, RecordsArePlacedInBookUnitsTimesTheScaleFactors) {
    // Every button gets the same record, so one expected rectangle serves them all.
    for (const auto& p : kPlaced) (*book->entity).*(p.landscape) = record(10, 20, 40, 30);
    open([](Panel& p) {
        p.setSx(2.0f);
        p.setSy(1.5f);
    });
    for (const auto& p : kPlaced) {
        const auto& b = (*panel).*(p.button);
        // The position uses each factor for its own axis: 10 * 2 = 20 and 20 * 1.5 = 30. The size
        // uses the smaller factor both ways, 40 * 1.5 = 60 and 30 * 1.5 = 45, which keeps the
        // button's proportions.
        EXPECT_EQ(b->frame(), (gfx::Rect{20, 30, 60, 45})) << p.name << ": size by the smaller factor";
        EXPECT_FLOAT_EQ(b->layer()->opacity(), 1.0f) << p.name;
    }
    // The panel view takes the layout rectangle.
    panel->setup({44, 0, 480, 320});
    EXPECT_EQ(panel->view()->frame(), (gfx::Rect{44, 0, 480, 320}));
}

TEST_F(BasicPanelTest, ExitSitsAtTheTopCentreOfTheLayoutRectangle) {
    open();
    const gfx::Size size = panel->btnExit->frame().size;
    // A button of zero width would be centred trivially, so the picture's size must be there
    // first.
    ASSERT_GT(size.width, 0);
    for (gfx::Rect r : {gfx::Rect{0, 0, 1024, 768}, gfx::Rect{0, 0, 768, 1024}, gfx::Rect{44, 0, 480, 320}}) {
        // The same panel is laid out repeatedly. The size read before the loop must survive each
        // layout; only x follows the rectangle, for instance to a centre of 512 at a width of 1024
        // and 384 at 768.
        panel->setup(r);
        EXPECT_EQ(panel->btnExit->frame(), (gfx::Rect{r.midX() - size.width / 2, 0, size.width, size.height}));
    }
}

TEST_F(BasicPanelTest, PortraitRecordsOnlyAfterARotationToPortraitInAPortraitAndLandscapeBook) {
    struct Case {
        const char* what;
        bool verHor;
        int orientation;   // 0: none reported
        bool portrait;
    };
    const Case cases[] = {
        {"no rotation reported yet", true, 0, false},
        {"portrait", true, 1, true},
        {"portrait upside down", true, 2, true},
        {"landscape", true, 3, false},
        {"landscape other way", true, 4, false},
        {"landscape-only book held in portrait", false, 1, false},
    };
    for (const auto& c : cases) {
        // A new entity for each case, so no record or mode carries over from the previous one.
        book->entity = std::make_shared<KXBookEntity>();
        book->entity->isVerHorMode = c.verHor;
        for (const auto& p : kPlaced) {
            (*book->entity).*(p.landscape) = record(10, 20, 40, 30);
            // Music and search use one record for both orientations. Without this condition their
            // landscape rectangle would be overwritten by the portrait one.
            if (p.portrait != p.landscape) (*book->entity).*(p.portrait) = record(100, 200, 20, 10);
        }
        open();
        EXPECT_EQ(panel->orientation, -1) << "until a rotation is reported";
        // With 0 the setter is not called, so the panel keeps -1 and must use the landscape
        // records.
        if (c.orientation) panel->setOrientation(c.orientation);
        // The first layout, in open(), ran before the orientation was known, so the layout is
        // repeated to let the choice of records take effect.
        panel->setup({0, 0, 768, 1024});
        for (const auto& p : kPlaced) {
            // Portrait is expected for orientations 1 and 2, and only when the book has both
            // modes. A button with a shared record keeps its one rectangle in any case.
            const bool usesPortrait = c.portrait && p.portrait != p.landscape;
            const gfx::Rect expected = usesPortrait ? gfx::Rect{100, 200, 20, 10} : gfx::Rect{10, 20, 40, 30};
            EXPECT_EQ(((*panel).*(p.button))->frame(), expected) << c.what << ", " << p.name;
        }
        // The next case opens another panel. Removing this view keeps old panels from piling up in
        // the content view.
        panel->view()->removeFromSuperview();
    }
}

TEST_F(BasicPanelTest, MissingRecordsGiveZeroFramesAndNoOpacityWhileExitStaysCentred) {
    // A book without Button records, and a document book laid out before
    // the book controller links itself: the same result.
    for (bool linked : {true, false}) {
        // Built by hand instead of through open(), which would link the book controller in both
        // rounds.
        panel = Panel::create();
        if (linked) panel->setBookController(book);
        content().addSubview(panel->view());
        panel->setup({0, 0, 768, 1024});
        for (const auto& p : kPlaced) {
            const auto& b = (*panel).*(p.button);
            EXPECT_EQ(b->frame(), gfx::Rect{}) << p.name;
            // With neither size nor opacity, a button without a record is invisible and takes up
            // no place on the page.
            EXPECT_FLOAT_EQ(b->layer()->opacity(), 0.0f) << p.name;
        }
        EXPECT_FLOAT_EQ(panel->btnExit->frame().midX(), 384);
        EXPECT_EQ(panel->btnExit->frame().origin.y, 0);
        EXPECT_EQ(panel->searchViewController, nullptr) << "no search record, no search view";
        panel->view()->removeFromSuperview();
    }
}

TEST_F(BasicPanelTest, InvisibleRecordIsTransparentYetKeepsThePageFromItsPlace) {
    // The last argument makes the record invisible; the other tests leave it at its default.
    book->entity->homeBtn = record(100, 100, 100, 100, false);
    open();
    EXPECT_EQ(panel->btnHome->frame(), (gfx::Rect{100, 100, 100, 100}));
    EXPECT_FLOAT_EQ(panel->btnHome->layer()->opacity(), 0.0f);
    tap({150, 150});
    // Opacity does not affect touches. The transparent button still covers (100, 100) to (200,
    // 200) and keeps the tap from the page.
    EXPECT_EQ(page->began, 0);
    // The touch is kept from the page and the home action does not run either.
    EXPECT_TRUE(turner->calls.empty());
}

TEST_F(BasicPanelTest, OwnPicturesComeFromTheBookFolderOnly) {
    testsupport::TempDir dir;
    const std::string folder = dir.sub("book");
    // Creates the book folder and its img folder in one call; the pictures written next need both.
    std::filesystem::create_directories(folder + "/img");
    writePng(folder + "/img/home.png", 30, 20);
    writePng(folder + "/img/home_hg.png", 32, 22);
    // This picture lies beside the book folder, not in it. Because the file really exists, a name
    // leading to it can fail only by being refused.
    writePng(dir.sub("outside.png"), 50, 50);
    book->rootPath = folder;
    // The book has both modes, so the portrait home record comes into use once the panel is
    // rotated.
    book->entity->isVerHorMode = true;
    auto home = record(0, 0, 30, 20);
    // This flag makes the panel use the picture names of the record in place of the built-in
    // pictures.
    home->isUserDef = true;
    home->btnImg = "img/home.png";
    home->btnHighlightImg = "img/home_hg.png";
    book->entity->homeBtn = home;
    // The portrait record brings other names; its own flag is not read.
    auto vhome = record(0, 0, 30, 20);
    vhome->btnImg = "img/home_hg.png";
    vhome->btnHighlightImg = "../outside.png";
    book->entity->vhomeBtn = vhome;
    auto next = record(0, 0, 30, 20);
    next->isUserDef = true;
    next->btnImg = dir.sub("outside.png");   // absolute: refused
    next->btnHighlightImg = "img/home_hg.png";
    book->entity->rightBtn = next;
    open();

    // Looks the button up again at each call, so it serves both before and after the rotation.
    auto bg = [&](unsigned state) { return panel->btnHome->backgroundImageForState(state); };
    ASSERT_NE(bg(ui::ControlStateNormal), nullptr);
    EXPECT_EQ(bg(ui::ControlStateNormal)->size(), (gfx::Size{30, 20}));
    // 32 x 22 is the size of home_hg.png alone, so the highlighted state has its own file and not
    // the normal picture.
    EXPECT_EQ(bg(ui::ControlStateHighlighted)->size(), (gfx::Size{32, 22}));
    // Next: the refused normal name leaves no normal image at all (the
    // built-in one is replaced), the highlighted one loads.
    EXPECT_EQ(panel->btnNext->imageForState(ui::ControlStateNormal), nullptr);
    EXPECT_EQ(panel->btnNext->imageForState(ui::ControlStateHighlighted)->size(), (gfx::Size{32, 22}));

    // Rotated to portrait: the portrait record's names, under the
    // landscape record's flag; "../outside.png" gives nothing, so the
    // highlighted state falls back to the normal picture.
    panel->setOrientation(1);
    panel->setup({0, 0, 768, 1024});
    // After the rotation the normal picture is home_hg.png, the name in the portrait record, so
    // the size changes from 30 x 20 to 32 x 22.
    EXPECT_EQ(bg(ui::ControlStateNormal)->size(), (gfx::Size{32, 22}));
    EXPECT_EQ(bg(ui::ControlStateHighlighted), bg(ui::ControlStateNormal));
}

TEST_F(BasicPanelTest, PageRefreshShowsTheButtonsThePageAllows) {
    giveEveryRecord();
    struct Case {
        const char* what;
        // The index counts from 0: in a section of three pages, 0 is the first and 2 the last.
        int index, count;
        bool nav, slider;
        std::vector<std::string> hidden;     // page buttons hidden
        // Kept apart from the hidden list because the two act differently on touches: a hidden
        // button still in the view blocks the page, one taken out of it does not.
        std::vector<std::string> outOfView;  // page buttons out of the view
    };
    const Case cases[] = {
        {"first page", 0, 3, true, false, {"previous"}, {}},
        {"middle page", 1, 3, true, false, {}, {}},
        {"last page", 2, 3, true, false, {"next"}, {}},
        {"one-page section", 0, 1, true, false, {"previous", "next"}, {}},
        {"page without navigation", 1, 3, false, false,
         {"next", "previous", "home", "thumbnails", "music", "search"},
         {"next", "previous", "home", "thumbnails", "music", "search"}},
        {"slider turner", 1, 3, true, true, {"next", "previous"}, {"next", "previous"}},
        {"slider turner, page without navigation", 1, 3, false, true,
         {"next", "previous", "home", "thumbnails", "music", "search"},
         {"next", "previous", "home", "thumbnails", "music", "search"}},
    };
    for (const auto& c : cases) {
        // Set before the refresh, since the result depends on it: with a slider turner, next and
        // previous are hidden and removed even on a middle page.
        turner->slider = c.slider;
        open();
        panel->refreshPanel(c.index, c.count, c.nav);
        for (const auto& [name, field] : kPageButtons) {
            const auto& b = (*panel).*field;
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), name) != c.hidden.end();
            const bool out = std::find(c.outOfView.begin(), c.outOfView.end(), name) != c.outOfView.end();
            EXPECT_EQ(b->isHidden(), hidden) << c.what << ": " << name;
            // Both lists are checked for every button, so a button that is hidden but wrongly
            // removed, or the other way round, is caught.
            EXPECT_EQ(b->superview() == panel->view().get(), !out) << c.what << ": " << name;
        }
        EXPECT_TRUE(shown(&Panel::btnExit)) << c.what << ": exit stays";
        // The refresh line must be the last one logged, with the navigation flag written as 1 or
        // 0.
        EXPECT_EQ(events.back(), "panel refresh index=" + std::to_string(c.index) + " count=" +
                                     std::to_string(c.count) + " nav=" + (c.nav ? "1" : "0"));
        panel->view()->removeFromSuperview();
    }
}

TEST_F(BasicPanelTest, PageWithoutNavigationPassesTouchesAndTheNextPageBringsTheButtonsBack) {
    giveEveryRecord();
    open();
    panel->refreshPanel(1, 3, false);
    for (const auto& [name, field] : kPageButtons) {
        // The page's count keeps growing through the loop, so each tap is measured against the
        // value just before it.
        const int before = page->began;
        // A button taken out of the view keeps its frame, so its former centre can still be worked
        // out and tapped.
        tap(centreOf(field));
        EXPECT_EQ(page->began, before + 1) << name << "'s place reaches the page";
    }
    EXPECT_TRUE(turner->calls.empty());

    panel->refreshPanel(1, 3, true);
    // The refresh has to undo both steps, putting the buttons back into the view and unhiding
    // them, which is what shown() checks.
    for (const auto& [name, field] : kPageButtons) EXPECT_TRUE(shown(field)) << name;
    tap(centreOf(&Panel::btnHome));
    tap(centreOf(&Panel::btnSearch));   // the search button joins the view too
    // Only home goes through the turner. The search tap leaves no call there and is seen in the
    // log instead.
    EXPECT_EQ(turner->calls, (std::vector<std::string>{"homePage"}));
    EXPECT_EQ(events.back(), "panel button search");
}

TEST_F(BasicPanelTest, FlagsKeepButtonsOutForGood) {
    giveEveryRecord();
    struct Case {
        const char* what;
        // Gets both the panel and the book entity, because some of the flags belong to one and
        // some to the other.
        std::function<void(Panel&, KXBookEntity&)> set;
        std::vector<std::string> out;   // page buttons never in the view
        bool exitOut;
    };
    const Case cases[] = {
        {"host hides the exit button", [](Panel& p, KXBookEntity&) { p.setIsHideBackBtn(true); }, {}, true},
        {"book without navigation view", [](Panel&, KXBookEntity& e) { e.isLoadNavi = false; }, {"thumbnails"},
         false},
        {"document book", [](Panel& p, KXBookEntity&) { p.setIsPDFType(true); },
         {"thumbnails", "home", "next", "previous", "search"}, false},
        {"EPUB book", [](Panel& p, KXBookEntity&) {
             p.setIsPDFType(true);
             p.setIsHideBackBtn(true);
         },
         {"thumbnails", "home", "next", "previous", "search"}, true},
    };
    for (const auto& c : cases) {
        // The entity is shared by all the cases, and the navigation view case clears this flag, so
        // it is set again each time.
        book->entity->isLoadNavi = true;
        open([&](Panel& p) { c.set(p, *book->entity); });
        // Also after a page without navigation and one with it.
        for (bool nav : {true, false, true}) {
            panel->refreshPanel(1, 3, nav);
            for (const auto& [name, field] : kPageButtons) {
                const bool out = std::find(c.out.begin(), c.out.end(), name) != c.out.end();
                // On a page without navigation every page button is out, whatever the flags say.
                // On the others only the listed ones are, so for a document book just the music
                // button stays.
                if (out || !nav)
                    EXPECT_NE(((*panel).*field)->superview(), panel->view().get()) << c.what << ": " << name;
                else
                    EXPECT_EQ(((*panel).*field)->superview(), panel->view().get()) << c.what << ": " << name;
            }
            // The exit button depends on the host's flag alone and not on the page's navigation.
            EXPECT_EQ(shown(&Panel::btnExit), !c.exitOut) << c.what;
        }
        panel->view()->removeFromSuperview();
    }
}

TEST_F(BasicPanelTest, ButtonsCallTheTurnerAndTheBookController) {
    giveEveryRecord();
    open();
    // On the middle page of three, both next and previous are visible and can be tapped.
    panel->refreshPanel(1, 3, true);
    struct Case {
        ButtonField button;
        const char* call;    // on the turner
        const char* logged;
    };
    const Case cases[] = {
        {&Panel::btnOpenBookSnapshots, "onNav", "panel button snapshots"},
        {&Panel::btnHome, "homePage", "panel button home"},
        {&Panel::btnNext, "nextPage", "panel button next"},
        {&Panel::btnPre, "prePage", "panel button previous"},
    };
    for (const auto& c : cases) {
        // Cleared for each button, so the comparison shows that one tap makes exactly one call and
        // no other.
        turner->calls.clear();
        tap(centreOf(c.button));
        EXPECT_EQ(turner->calls, std::vector<std::string>{c.call});
        EXPECT_EQ(events.back(), c.logged);
        EXPECT_EQ(page->began, 0);
    }
    tap(centreOf(&Panel::btnExit));
    EXPECT_EQ(book->closes, 1);
    EXPECT_EQ(events.back(), "panel button exit");

    // Without a book controller the actions do nothing.
    turner->calls.clear();
    // Cuts only the panel's link to the book controller. The turner and the book stay alive in the
    // fixture and can show that nothing reached them.
    panel->bookController.reset();
    for (const auto& c : cases) tap(centreOf(c.button));
    tap(centreOf(&Panel::btnExit));
    tap(centreOf(&Panel::btnBgMusic));
    EXPECT_TRUE(turner->calls.empty());
    // Still the one close from the earlier tap on exit.
    EXPECT_EQ(book->closes, 1);
}

TEST_F(BasicPanelTest, ExitThatReleasesThePanelReturnsSafely) {
    open();
    // This runs in the middle of the button's tap. The view, the fixture's reference and the
    // book's link to the panel all go while the exit action is still on the call stack, so the
    // action must be able to return after its panel is gone.
    book->onClose = [this] {
        panel->view()->removeFromSuperview();
        panel.reset();
        book->panel.reset();
    };
    tap(centreOf(&Panel::btnExit));
    EXPECT_EQ(book->closes, 1);
    EXPECT_EQ(panel, nullptr);
    // The place at the top centre where the exit button sat now belongs to the page.
    tap({384, 20});
    EXPECT_EQ(page->began, 1) << "the panel has gone from the screen";
}

TEST_F(BasicPanelTest, MusicButtonPausesAndResumesThroughTheTurner) {
    giveEveryRecord();
    open();
    EXPECT_FALSE(panel->btnBgMusic->isSelected()) << "music playing";
    tap(centreOf(&Panel::btnBgMusic));
    // The tap asks the turner to pause, and the turner reports the change through the callback set
    // in open(). That report is what the selected state follows.
    EXPECT_EQ(turner->calls, std::vector<std::string>{"pauseBackgroundMusic"});
    EXPECT_TRUE(panel->btnBgMusic->isSelected());
    EXPECT_EQ(panel->btnBgMusic->currentImage(), gfx::Image::named("bg_audio.png"));
    tap(centreOf(&Panel::btnBgMusic));
    // The calls are not cleared in between. The second tap finds the music off and asks for it to
    // be played, so the list shows both in order.
    EXPECT_EQ(turner->calls, (std::vector<std::string>{"pauseBackgroundMusic", "playBackgroundMusic"}));
    EXPECT_FALSE(panel->btnBgMusic->isSelected());
    EXPECT_EQ(panel->btnBgMusic->currentImage(), gfx::Image::named("bg_audio_hg.png"));
    EXPECT_EQ(events.back(), "panel button music");
}

TEST_F(BasicPanelTest, DisableLocksEveryButtonUntilEnable) {
    giveEveryRecord();
    open();
    panel->refreshPanel(1, 3, true);
    panel->disable();
    EXPECT_EQ(events.back(), "panel disable");
    // All seven buttons, including exit, which the table of page buttons leaves out.
    const ButtonField all[] = {&Panel::btnSearch, &Panel::btnBgMusic, &Panel::btnHome, &Panel::btnNext,
                               &Panel::btnExit, &Panel::btnOpenBookSnapshots, &Panel::btnPre};
    for (auto f : all) EXPECT_FALSE(((*panel).*f)->isEnabled());
    tap(centreOf(&Panel::btnNext));
    tap(centreOf(&Panel::btnExit));
    EXPECT_TRUE(turner->calls.empty());
    EXPECT_EQ(book->closes, 0);
    // Locking differs from a page without navigation, where the buttons leave the view and the
    // page gets the touches. During a page turn a tap on a locked button must go nowhere.
    EXPECT_EQ(page->began, 0) << "a locked button still keeps its touches from the page";
    panel->enable();
    EXPECT_EQ(events.back(), "panel enable");
    for (auto f : all) EXPECT_TRUE(((*panel).*f)->isEnabled());
    // Tapping again shows that the button acts once more; the lock left no other trace, and the
    // earlier taps were dropped, not queued.
    tap(centreOf(&Panel::btnNext));
    EXPECT_EQ(turner->calls, std::vector<std::string>{"nextPage"});
}

} // namespace kx_basic_control_panel_test
