// The drawer menu: its record's readings, the factory rows of both module
// ids, the edge chosen from the book's orientation with the handle's and
// the menu's layout, opening by the handle and closing by "PageViewTap" on
// the virtual clock, the menu buttons' behaviours matched by value, and
// missing pictures.
#include "ImageFixture.h"

#include "components/image/DrawerComponent.h"
#include "components/image/DrawerEntity.h"
#include "components/image/KXCustomSegmentedControl.h"

#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "page/ComponentCreator.h"

#include "platform/layer/Layer.h"
#include "platform/layer/LayerState.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace drawer_component_test {

using namespace imagetest;

constexpr const char* kBottom = "moduleuicomponent.drawer::KXVerBottomUIComponent";
constexpr const char* kRight = "moduleuicomponent.drawer::KXHorRightUIComponent";

// An empty name leaves its element out, which lets a row describe a renderer with just one of its
// two pictures.
std::string renderer(const std::string& up, const std::string& down) {
    std::string s = "<renderer>";
    if (!up.empty()) s += "<mouseUpSourceID>" + up + "</mouseUpSourceID>";
    if (!down.empty()) s += "<mouseDownSourceID>" + down + "</mouseDownSourceID>";
    return s + "</renderer>";
}

// The renderers fill ModuleData in order, and the order matters, since the first one becomes the
// handle. container takes the behaviour list. The folder is fixed to drawer, where DrawerPage
// writes its pictures.
std::string drawerObject(const std::string& id, gfx::Rect frame, const std::string& module,
                         const std::string& renderers, const std::string& container = "") {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>drawer</LocalSourceID><ModuleID>" << module << "</ModuleID><ModuleData>" << renderers
      << "</ModuleData></Data></Component></Container>";
    return s.str();
}

// The handle and three menu buttons.
std::string fourRenderers() {
    return renderer("h.png", "hs.png") + renderer("b0.png", "b0s.png") + renderer("b1.png", "b1s.png") +
           renderer("b2.png", "b2s.png");
}

std::string behaviors(const std::string& list) { return "<Behaviors>" + list + "</Behaviors>"; }

// The one value serves twice: it is what the turner records after goto, and it is what the drawer
// compares with the index of the tapped button. So "goto 2" in a list of calls means that the
// behaviour for index 2 ran.
std::string itemClick(const std::string& value) {
    return behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", value);
}

// A page in a book of the given orientation, with the drawer's pictures:
// the handle 20 × 20 at rest, 40 × 60 pressed.
struct DrawerPage : ImagePage {
    std::shared_ptr<KXBookEntity> book = std::make_shared<KXBookEntity>();

    DrawerPage() {
        // The drawer reads the book when it first plays, so the book is attached before any page
        // is loaded or begun. Tests may still change its flags until they call open.
        pc->setBookEntity(book);
        picture("drawer/h.png", 20, 20);
        picture("drawer/hs.png", 40, 60);
        for (int k = 0; k < 3; ++k) {
            // Every button picture has its own width: 10, 11 and 12 at rest, 20, 21 and 22
            // pressed. A width is therefore enough to name the picture a button was given.
            picture("drawer/b" + std::to_string(k) + ".png", 10 + k, 10);
            picture("drawer/b" + std::to_string(k) + "s.png", 20 + k, 10);
        }
    }
    DrawerComponent& drawer(const std::string& id) const {
        auto k = object(id);
        EXPECT_TRUE(k && k->component) << id;
        auto* d = dynamic_cast<DrawerComponent*>(k->component.get());
        EXPECT_TRUE(d) << id;
        return *d;
    }
    // Loads the page and begins it.
    void open(const std::vector<std::string>& objects, bool portraitPage = false) {
        load(objects);
        // The page entity has to be there before its orientation can be set, so this follows load;
        // it comes before beginView because the first play picks the edge from it.
        if (pc->currentPageEntity) pc->currentPageEntity->isVerticalPageType = portraitPage;
        pc->beginView();
        run(0.05);
    }
};

// The centre of a view in window points.
gfx::Point centreOnScreen(const ui::View& view) {
    // Starts from the middle of the view in its own coordinates, then adds the frame origins of
    // the views above it, stopping before the topmost one. For the handle at (130, 140), 40 × 60,
    // in an object at (100, 100) this gives 20 + 130 + 100 = 250 and 30 + 140 + 100 = 270.
    // Transforms are not taken into account.
    gfx::Point p{view.frame().size.width / 2, view.frame().size.height / 2};
    for (const ui::View* v = &view; v; v = v->superview()) {
        p.x += v->frame().origin.x;
        p.y += v->frame().origin.y;
        if (!v->superview() || !v->superview()->superview()) break;
    }
    return p;
}

TEST(DrawerEntity, TheFirstRendererIsTheHandleAndEachFurtherOneAButton) {
    struct Row {
        std::string renderers;
        std::string btnPic, btnSelPic;
        std::vector<std::string> pics, selPics;
        int segCount;
    };
    // In the fourth row three renderers follow the handle, but one has no rest picture and another
    // no pressed one. Both lists close up, so b1s.png ends at index 0 beside b0.png, and the count
    // is 2, the length of the lists, and not 3.
    const Row rows[] = {
        {"", "", "", {}, {}, 0},
        {renderer("h.png", "hs.png"), "h.png", "hs.png", {}, {}, 0},
        {fourRenderers(), "h.png", "hs.png", {"b0.png", "b1.png", "b2.png"}, {"b0s.png", "b1s.png", "b2s.png"}, 3},
        // Each list grows only by the elements present.
        {renderer("h.png", "") + renderer("b0.png", "") + renderer("", "b1s.png") + renderer("b2.png", "b2s.png"),
         "h.png", "", {"b0.png", "b2.png"}, {"b1s.png", "b2s.png"}, 2},
        // Other elements between the renderers are not buttons.
        {renderer("h.png", "hs.png") + "<note>x</note>" + renderer("b0.png", "b0s.png"), "h.png", "hs.png",
         {"b0.png"}, {"b0s.png"}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.renderers);
        auto record = decodeRecord(drawerObject("d", gfx::Rect{0, 0, 300, 200}, kBottom, r.renderers));
        auto e = std::dynamic_pointer_cast<DrawerEntity>(record);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->btnPic, r.btnPic);
        EXPECT_EQ(e->btnSelPic, r.btnSelPic);
        EXPECT_EQ(e->segBtnPics, r.pics);
        EXPECT_EQ(e->segBtnSelPics, r.selPics);
        EXPECT_EQ(e->segCount, r.segCount);
    }
    // A new record starts at 4; decoding replaces that even when there are no renderers, as the 0
    // in the first row shows.
    EXPECT_EQ(DrawerEntity().segCount, 4) << "before decoding";
}

TEST(DrawerComponent, IsMadeByTheFactoriesForBothModuleIds) {
    // Both ids lead to the same record and component types; the id has no part in choosing the
    // edge.
    for (const char* module : {kBottom, kRight}) {
        SCOPED_TRACE(module);
        auto record = decodeRecord(drawerObject("d", gfx::Rect{0, 0, 300, 200}, module, fourRenderers()));
        ASSERT_TRUE(record);
        EXPECT_EQ(typeid(*record), typeid(DrawerEntity));
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(DrawerComponent));
        ASSERT_TRUE(component->uicomponent);
        EXPECT_TRUE(component->uicomponent->subviews().empty()) << "built at the first play";
    }
}

TEST(DrawerComponent, APortraitBookPutsItAtTheBottomWithARowOfButtons) {
    DrawerPage page;
    page.book->isVerticalMode = true;
    // The right-edge module id: the book decides the edge.
    page.open({drawerObject("d", gfx::Rect{100, 100, 300, 200}, kRight, fourRenderers())});
    auto& d = page.drawer("d");
    EXPECT_TRUE(d.isVerticalMode);
    ASSERT_TRUE(d.showMenuBtn && d.menuView);
    // Centred across the width, (300 - 40) / 2 = 130, and resting on the lower edge, 200 - 60 =
    // 140. The size comes from the pressed picture, 40 × 60, not from the 20 × 20 one shown at
    // rest.
    EXPECT_EQ(d.showMenuBtn->frame(), (gfx::Rect{130, 140, 40, 60})) << "the pressed picture's size, centred";
    EXPECT_EQ(d.menuView->frame(), (gfx::Rect{0, 200, 300, 200})) << "closed: below the area";
    EXPECT_TRUE(d.menuView->isHidden());
    EXPECT_FALSE(d.menuShowed);
    EXPECT_FALSE(d.menuView->isVertical);
    ASSERT_EQ(d.menuView->buttonArray.size(), 3u);
    // The menu is as large as the object, and its width is shared out evenly: 300 / 3 = 100 for
    // each button, at the full height.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(d.menuView->buttonArray[std::size_t(k)]->frame(), (gfx::Rect{k * 100.0f, 0, 100, 200}));
    // The second picture of a button is set for the highlighted state, so it shows under a finger
    // and not as a lasting selection.
    EXPECT_EQ(d.menuView->selState, unsigned(ui::ControlStateHighlighted));
    EXPECT_EQ(d.menuView->hasNoSelectedStates, 1);
    auto& b1 = *d.menuView->buttonArray[1];
    EXPECT_EQ(b1.backgroundImageForState(ui::ControlStateNormal)->pixelSize().width, 11);
    EXPECT_EQ(b1.backgroundImageForState(ui::ControlStateHighlighted)->pixelSize().width, 21);
    auto& root = *page.view("d");
    ASSERT_EQ(root.subviews().size(), 2u);
    EXPECT_EQ(root.subviews()[0].get(), d.menuView.get());
    EXPECT_EQ(root.subviews()[1].get(), d.showMenuBtn.get()) << "the handle above the menu";
}

TEST(DrawerComponent, ALandscapeBookPutsItAtTheRightWithAColumn) {
    DrawerPage page;
    // The book keeps its default flags, which means the right edge. The height of 301 doesn't
    // divide by three, which brings out how the sizes are rounded.
    page.open({drawerObject("d", gfx::Rect{100, 100, 300, 301}, kBottom, fourRenderers())});
    auto& d = page.drawer("d");
    EXPECT_FALSE(d.isVerticalMode);
    // The handle sits against the right edge, 300 - 40 = 260, and is centred in height without
    // rounding: (301 - 60) / 2 = 120.5.
    EXPECT_EQ(d.showMenuBtn->frame(), (gfx::Rect{260, 120.5f, 40, 60}));
    EXPECT_EQ(d.menuView->frame(), (gfx::Rect{300, 0, 300, 301})) << "closed: right of the area";
    EXPECT_TRUE(d.menuView->isVertical);
    // 301 / 3 is about 100.33, but the buttons take whole points: 100 each, starting at 0, 100 and
    // 200, with one point left over at the bottom.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(d.menuView->buttonArray[std::size_t(k)]->frame(), (gfx::Rect{0, k * 100.0f, 300, 100}));
}

TEST(DrawerComponent, ABookWithBothVersionsFollowsTheFirstPageItPlaysOn) {
    for (bool portrait : {true, false}) {
        SCOPED_TRACE(portrait);
        DrawerPage page;
        page.book->isVerHorMode = true;
        // Set to the opposite of the page's orientation, so that a drawer which read this flag
        // instead of the page would land on the wrong edge.
        page.book->isVerticalMode = !portrait;   // not consulted for such a book
        page.open({drawerObject("d", gfx::Rect{0, 0, 300, 200}, kBottom, fourRenderers())}, portrait);
        auto& d = page.drawer("d");
        EXPECT_EQ(d.isVerticalMode, portrait);
        // The frame is copied because stop takes the handle out of the view, and the next play has
        // to put one in the same place.
        const gfx::Rect handle = d.showMenuBtn->frame();
        // Played again on a page of the other orientation: the side stays.
        page.pc->currentPageEntity->isVerticalPageType = !portrait;
        // stop removes both the menu and the handle, and play brings both back. The edge chosen at
        // the first play is kept, although the page now has the other orientation.
        d.stop();
        EXPECT_TRUE(page.view("d")->subviews().empty());
        d.play();
        EXPECT_EQ(d.isVerticalMode, portrait);
        EXPECT_EQ(d.showMenuBtn->frame(), handle);
        EXPECT_EQ(page.view("d")->subviews().size(), 2u);
    }
}

TEST(DrawerComponent, TheHandleOpensTheMenuAndAPageTapClosesIt) {
    DrawerPage page;
    page.book->isVerticalMode = true;
    page.open({drawerObject("d", gfx::Rect{100, 100, 300, 200}, kBottom, fourRenderers())});
    auto& d = page.drawer("d");
    // Shared pointers to the menu and the handle, so the checks follow the same two views through
    // opening and closing.
    auto menu = d.menuView;
    auto handle = d.showMenuBtn;

    // Nothing to close yet.
    base::NotificationCenter::defaultCenter().post("PageViewTap");
    EXPECT_FALSE(d.menuShowed);
    EXPECT_TRUE(menu->isHidden());

    ui::Touches::tap(centreOnScreen(*handle));
    EXPECT_TRUE(d.menuShowed);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(handle->isHidden());
    // The frame takes its final value as soon as the menu opens; the movement is visible in the
    // layer's presentation state alone, which the next checks read.
    EXPECT_EQ(menu->frame(), (gfx::Rect{0, 0, 300, 200}));
    // The menu slides up from below over 0.5 s.
    page.run(0.25);
    // position is the layer's centre: 200 + 100 = 300 when closed and 100 when open. Halfway
    // through the slide it must lie strictly between the two.
    auto half = menu->layer()->presentation();
    ASSERT_TRUE(half);
    EXPECT_GT(half->position.y, 100.0f);
    EXPECT_LT(half->position.y, 300.0f);
    // 0.25 + 0.3 = 0.55 s in total, just past the end of the slide.
    page.run(0.3);
    EXPECT_FLOAT_EQ(menu->layer()->presentation()->position.y, 100.0f);

    d.showMenu(true);   // already open: nothing
    EXPECT_TRUE(handle->isHidden());

    // A page tap slides it back down; then it hides and the handle shows.
    base::NotificationCenter::defaultCenter().post("PageViewTap");
    EXPECT_FALSE(d.menuShowed);
    // As with opening, the frame is already at the closed place while the menu is still sliding.
    // Hiding the menu and showing the handle wait for the end of the animation.
    EXPECT_EQ(menu->frame(), (gfx::Rect{0, 200, 300, 200}));
    page.run(0.25);
    EXPECT_FALSE(menu->isHidden()) << "still sliding";
    EXPECT_TRUE(handle->isHidden());
    page.run(0.3);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(handle->isHidden());

    // Opened again while it still slides away: it stays open.
    ui::Touches::tap(centreOnScreen(*handle));
    base::NotificationCenter::defaultCenter().post("PageViewTap");
    // After 0.1 s the closing slide is still under way. The full second that follows takes in the
    // moment it would have finished, so its ending must not hide the menu that has been opened
    // again.
    page.run(0.1);
    d.showMenu(true);
    page.run(1.0);
    EXPECT_TRUE(d.menuShowed);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(handle->isHidden());
}

TEST(DrawerComponent, AMenuButtonRunsTheItemBehavioursWhoseValueNamesIt) {
    DrawerPage page;
    page.book->isVerticalMode = true;
    // A value is read by its leading number, so "2;more" names index 2 like "2" does, and "abc"
    // reads as 0. The last behaviour has a fitting value but belongs to a plain click, which must
    // not answer a menu button.
    const std::string list = behaviors(itemClick("2;more") + itemClick("2") + itemClick("abc") + itemClick("1") +
                                       behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "2"));
    page.open({drawerObject("d", gfx::Rect{0, 100, 300, 200}, kBottom, fourRenderers(), list)});
    auto& d = page.drawer("d");
    d.showMenu(true);
    // Longer than the 0.5 s slide, so the buttons are in their final places when the touches
    // arrive.
    page.run(0.6);

    // The third button: x 200 … 300.
    ui::Touches::tap(gfx::Point{250, 200});
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto 2;more", "goto 2"}))
        << "both values naming index 2; not the plain click";
    EXPECT_TRUE(d.menuShowed) << "a menu button leaves the menu open";
    // The same button again reports again.
    ui::Touches::tap(gfx::Point{250, 200});
    EXPECT_EQ(page.turner->count("goto 2"), 2);
    // A value without a number names the first button.
    page.turner->calls.clear();
    ui::Touches::tap(gfx::Point{50, 200});
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto abc"}));
    // A tap on a menu button must not count as a tap on the page, because that would close the
    // menu.
    EXPECT_EQ(page.pageViewTaps(), 0);
    // The buttons keep no selection, which fits a second tap on the same button reporting again.
    for (auto& b : d.menuView->buttonArray) EXPECT_FALSE(b->isSelected());
}

TEST(DrawerComponent, MissingPicturesLeaveAnInertButtonOrAHandleOfNoSize) {
    DrawerPage page;
    page.book->isVerticalMode = true;
    const std::string click = behaviors(itemClick("0") + itemClick("1") + itemClick("2"));
    page.open({
        // No pressed handle picture; button 1's picture is missing; only the
        // first button names a pressed picture.
        drawerObject("d", gfx::Rect{0, 0, 300, 200}, kBottom,
                     renderer("h.png", "gone.png") + renderer("b0.png", "b0s.png") + renderer("none.png", "") +
                         renderer("../drawer/b2.png", ""),
                     click),
        // No menu buttons at all.
        drawerObject("empty", gfx::Rect{0, 400, 300, 200}, kBottom, renderer("h.png", "hs.png")),
    });
    auto& d = page.drawer("d");
    // With no pressed picture the handle's size is 0 × 0, and the usual placing gives (300 - 0) /
    // 2 = 150 and 200 - 0 = 200: a point on the lower edge.
    EXPECT_EQ(d.showMenuBtn->frame().size, (gfx::Size{0, 0}));
    EXPECT_FLOAT_EQ(d.showMenuBtn->frame().origin.x, 150);
    EXPECT_FLOAT_EQ(d.showMenuBtn->frame().origin.y, 200);
    // Three rest pictures are named but just one pressed one, so the second list is shorter than
    // the number of buttons and has to be read with care for its end. The third name would lead
    // back to a picture that exists, and is still refused for leaving the folder.
    ASSERT_EQ(d.menuView->buttonArray.size(), 3u);
    EXPECT_TRUE(d.menuView->buttonArray[0]->backgroundImageForState(ui::ControlStateHighlighted));
    EXPECT_FALSE(d.menuView->buttonArray[1]->backgroundImageForState(ui::ControlStateNormal));
    EXPECT_FALSE(d.menuView->buttonArray[2]->backgroundImageForState(ui::ControlStateNormal))
        << "a name that leaves the object's folder gives no picture";
    // The handle has no area to tap here, so the menu is opened by calling the method.
    d.showMenu(true);
    page.run(0.6);
    // There are behaviours for indexes 0, 1 and 2, so the empty list of calls comes from the
    // buttons having no picture, not from a lack of something to run.
    ui::Touches::tap(gfx::Point{150, 100});   // button 1: inert
    ui::Touches::tap(gfx::Point{250, 100});   // button 2: inert
    EXPECT_TRUE(page.turner->calls.empty());
    ui::Touches::tap(gfx::Point{50, 100});
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto 0"}));

    // A record with no menu buttons still gets a menu with one button, without a picture, so the
    // layout doesn't have to divide by a count of 0.
    auto& empty = page.drawer("empty");
    ASSERT_EQ(empty.menuView->buttonArray.size(), 1u) << "one inert button";
    EXPECT_FALSE(empty.menuView->buttonArray[0]->backgroundImageForState(ui::ControlStateNormal));
}

TEST(DrawerComponent, AfterThePageIsCleanedAPageTapReachesNothing) {
    // Declared outside the block so that it can still be asked after the page is gone; being weak,
    // it doesn't itself keep the drawer alive.
    base::Weak<DrawerComponent> weak;
    {
        DrawerPage page;
        page.open({drawerObject("d", gfx::Rect{0, 0, 300, 200}, kBottom, fourRenderers(),
                                behaviors(itemClick("0")))});
        auto& d = page.drawer("d");
        d.showMenu(true);
        page.run(0.6);
        // The book has its default flags, so the menu is a column at the right edge: each button
        // is 200 / 3 = 66 points high, and y 50 falls in the first.
        ui::Touches::tap(gfx::Point{50, 50});   // keeps the drawer for 0.3 s
        EXPECT_EQ(page.turner->count("goto 0"), 1);
        weak = std::static_pointer_cast<DrawerComponent>(page.object("d")->component);
        page.pc->clean();
        EXPECT_FALSE(weak.expired()) << "held by the tap for a moment";
        // 0.4 s is longer than the 0.3 s for which the tap holds the drawer, so nothing should own
        // it when the block ends.
        page.run(0.4);
    }
    EXPECT_TRUE(weak.expired());
    // There is no value to compare afterwards: an observer still registered would be called on a
    // destroyed drawer, so the post itself is the check.
    base::NotificationCenter::defaultCenter().post("PageViewTap");
}

TEST(DrawerComponent, WithoutAPageOrBookItPlaysAtTheRightEdge) {
    // Decoded and created without a page, so the component has no container, and no book to ask
    // for an orientation or folder to find its pictures in.
    auto record = decodeRecord(drawerObject("d", gfx::Rect{0, 0, 300, 200}, kBottom, fourRenderers()));
    auto component = ComponentCreator::createComponent(record);
    auto* d = dynamic_cast<DrawerComponent*>(component.get());
    ASSERT_TRUE(d);
    d->beginView();
    EXPECT_FALSE(d->isVerticalMode);
    ASSERT_TRUE(d->menuView);
    EXPECT_EQ(d->menuView->frame(), (gfx::Rect{300, 0, 300, 200}));
    EXPECT_TRUE(d->showMenuBtn->frame().size == (gfx::Size{0, 0})) << "its pictures are not found either";
    d->showMenu(true);
    // Called directly with the menu as its sender. Finding the behaviours needs the container, so
    // the call has to end quietly without one and leave the menu open.
    d->segAction(*d->menuView);   // no container: nothing runs
    EXPECT_TRUE(d->menuShowed);
}

} // namespace drawer_component_test
