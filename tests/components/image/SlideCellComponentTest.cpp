// The grid strip: its record read from the page (one table), the row and
// column layouts of its cells, clicks and the behaviours they run, the
// pressed pictures of new and reused cells, and the strip after a stop.
#include "ImageFixture.h"

#include "components/image/SlideCell.h"
#include "components/image/SlideCellComponent.h"
#include "components/image/SlideCellEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/ui/Button.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Touches.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <sstream>

namespace slide_cell_component_test {

using namespace imagetest;

// The two ids lead to the same record and component classes; only isVirtical, set for the column
// id, tells them apart.
const char* const kRow = "moduleuicomponent.mousescroll::KXMouseHorScrollUIComponent";
const char* const kColumn = "moduleuicomponent.mousescroll::KXMouseVerScrollUIComponent";

// With these defaults the strip is 200 wide and its cells 100, so exactly two cells are in sight.
// The text in item goes straight into ModuleData, while renderers go inside its Data element.
struct Strip {
    const char* module = kRow;
    gfx::Rect frame{100, 100, 200, 80};
    std::string item = "<ItemWidth>100</ItemWidth>";
    std::string renderers;
    std::string behaviors;
};

// An empty name leaves its element out instead of writing an empty one. The record's two picture
// lists depend on this, since an absent element adds no entry.
std::string renderer(const std::string& up, const std::string& down = "") {
    std::string r = "<renderer>";
    if (!up.empty()) r += "<mouseUpSourceID>" + up + "</mouseUpSourceID>";
    if (!down.empty()) r += "<mouseDownSourceID>" + down + "</mouseDownSourceID>";
    return r + "</renderer>";
}

// The object's folder is always cells, so u0.png in a renderer means cells/u0.png in the
// publication. A Data element is written even when there are no renderers.
std::string stripObject(const Strip& s) {
    std::ostringstream o;
    o << "<Container><ID>s</ID><X>" << s.frame.origin.x << "</X><Y>" << s.frame.origin.y << "</Y><Width>"
      << s.frame.size.width << "</Width><Height>" << s.frame.size.height << "</Height>";
    if (!s.behaviors.empty()) o << "<Behaviors>" << s.behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>cells</LocalSourceID><ModuleID>" << s.module << "</ModuleID><ModuleData>" << s.item
      << "<Data>" << s.renderers << "</Data></ModuleData></Data></Component></Container>";
    return o.str();
}

struct StripPage : ImagePage {
    // The pictures are written first, so they exist when cells ask for them. Then the page is
    // loaded and started, and the loop is drained so that the grid has its cells before a test
    // looks at them. The count of pictures is independent of the number of renderers.
    void open(const Strip& s, int pictures = 6) {
        for (int i = 0; i < pictures; ++i) {
            picture("cells/u" + std::to_string(i) + ".png", 20, 10);
            picture("cells/d" + std::to_string(i) + ".png", 20, 10);
        }
        load({stripObject(s)});
        pc->beginView();
        base::RunLoop::main().runUntilIdle();
    }
    SlideCellComponent& strip() {
        auto k = object("s");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<SlideCellComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    // Asks the grid, which answers null for an item that has no cell on show. To have a cell made
    // for an item whether or not it is in sight, tests call the component's own
    // cellForItemAtIndex.
    base::Strong<SlideCell> cell(int i) {
        auto& c = strip();
        return std::dynamic_pointer_cast<SlideCell>(c.gridview->cellForItemAtIndex(i));
    }
};

// The first items get a pressed picture and the rest none: cells(3, 1) gives u0 with d0, then u1
// and u2 alone.
std::string cells(int n, int pressed) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += renderer("u" + std::to_string(i) + ".png", i < pressed ? "d" + std::to_string(i) + ".png" : "");
    return out;
}

TEST(SlideCellEntity, ReadsTheItemSizeWithThePageFactorsAndBothPictureListsIndependently) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string moduleData;
        float sx, sy;
        float width, height;
        V normal, pressed;
    };
    // The lists are filled separately and paired by position only. In the shifting row a.png has
    // no pressed picture, so B.png lands at index 0 beside a.png and C.png at index 1 beside
    // b.png. The first row scales both sizes: 100 * 2 = 200 and 40 * 0.5 = 20.
    const Row rows[] = {
        {"both sizes scaled", "<ItemWidth>100</ItemWidth><ItemHeight>40</ItemHeight>", 2, 0.5f, 200, 20, {}, {}},
        {"no sizes: 0", "", 2, 2, 0, 0, {}, {}},
        {"pairs in order", "<Data>" + renderer("a.png", "A.png") + renderer("b.png", "B.png") + "</Data>", 1, 1, 0,
         0, V{"a.png", "b.png"}, V{"A.png", "B.png"}},
        {"a renderer without a pressed picture shifts the pairing",
         "<Data>" + renderer("a.png") + renderer("b.png", "B.png") + renderer("", "C.png") + "</Data>", 1, 1, 0, 0,
         V{"a.png", "b.png"}, V{"B.png", "C.png"}},
        {"renderers outside Data are not read", renderer("a.png", "A.png"), 1, 1, 0, 0, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Strip s;
        // Rows that bring their own Data element are followed by the empty one from stripObject,
        // and the renderers in the first must still be read.
        s.item = r.moduleData;
        auto doc = xml::Document::parse(stripObject(s));
        ASSERT_TRUE(doc);
        auto record = std::dynamic_pointer_cast<SlideCellEntity>(KXContainerDecoder::decode(doc->root(), r.sx, r.sy));
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->isVirtical);
        EXPECT_FLOAT_EQ(record->cellWidth, r.width);
        EXPECT_FLOAT_EQ(record->cellHeight, r.height);
        EXPECT_EQ(record->normalImages, r.normal);
        EXPECT_EQ(record->selImages, r.pressed);
    }
}

TEST(SlideCellComponent, BothStripsAreMadeByTheFactoriesFromTheirModuleIds) {
    for (const char* module : {kRow, kColumn}) {
        SCOPED_TRACE(module);
        Strip s;
        s.module = module;
        auto record = decodeRecord(stripObject(s));
        ASSERT_TRUE(record);
        EXPECT_EQ(typeid(*record), typeid(SlideCellEntity));
        // This compares addresses, not text. It works because the loop takes its values from the
        // two constants themselves; a copy of the string would not match.
        EXPECT_EQ(std::static_pointer_cast<SlideCellEntity>(record)->isVirtical, module == kColumn);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(SlideCellComponent));
        EXPECT_TRUE(dynamic_cast<ui::GridView*>(component->uicomponent.get()));
    }
}

TEST(SlideCellComponent, ARowShowsCellsOfItemWidthAndFullHeightSideBySideAndScrollsSideways) {
    StripPage page;
    Strip s;
    s.renderers = cells(3, 3);
    page.open(s);
    auto& c = page.strip();
    auto grid = c.gridview;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->frame().size, (gfx::Size{200, 80}));
    EXPECT_FLOAT_EQ(c.cellWidth, 100);
    // No ItemHeight is authored: a row takes its cell height from the object, 80.
    EXPECT_FLOAT_EQ(c.cellHeight, 80);
    // -1 means that no item has been clicked yet; 0 would be the first item.
    EXPECT_EQ(c.curSelIndex, -1);
    EXPECT_EQ(grid->layoutStrategy(), ui::GridViewLayoutStrategy::Horizontal);
    EXPECT_EQ(grid->contentSize(), (gfx::Size{300, 80}));
    EXPECT_TRUE(grid->bounces);
    EXPECT_FALSE(grid->alwaysBounceVertical);
    EXPECT_TRUE(grid->clipsToBounds());
    EXPECT_FALSE(grid->showsHorizontalScrollIndicator);
    EXPECT_EQ(grid->style, ui::GridViewStyle::Push);
    EXPECT_FALSE(grid->editing);
    // Two cells in sight, no gap; the third waits.
    ASSERT_TRUE(page.cell(0) && page.cell(1));
    EXPECT_EQ(page.cell(0)->frame(), (gfx::Rect{0, 0, 100, 80}));
    EXPECT_EQ(page.cell(1)->frame(), (gfx::Rect{100, 0, 100, 80}));
    // The third cell begins at 200, just where the 200-wide view ends.
    EXPECT_FALSE(page.cell(2));
    EXPECT_EQ(page.cell(1)->backBtn()->frame(), (gfx::Rect{0, 0, 100, 80}));
    EXPECT_TRUE(page.cell(1)->backBtn()->backgroundImageForState(ui::ControlStateNormal));

    // A drag to the left brings the third in.
    ui::Touches::drag(gfx::Point{280, 140}, gfx::Point{150, 140}, 0.3);
    page.run(2);
    EXPECT_GT(grid->contentOffset().x, 0);
    ASSERT_TRUE(page.cell(2));
    EXPECT_EQ(page.cell(2)->frame(), (gfx::Rect{200, 0, 100, 80}));
    EXPECT_EQ(page.cell(2)->index, 2);
}

TEST(SlideCellComponent, AColumnShowsCellsAsWideAsTheObjectAndItemHeightHigh) {
    StripPage page;
    Strip s;
    s.module = kColumn;
    s.frame = gfx::Rect{0, 0, 150.7f, 100};
    s.item = "<ItemHeight>40</ItemHeight>";
    s.renderers = cells(4, 0);
    page.open(s);
    auto& c = page.strip();
    // The width is cut to a whole number, 150.7 to 150, not rounded to 151. The grid's content
    // keeps the full 150.7, so the two must not be expected to agree.
    EXPECT_FLOAT_EQ(c.cellWidth, 150);
    EXPECT_FLOAT_EQ(c.cellHeight, 40);
    EXPECT_EQ(c.gridview->layoutStrategy(), ui::GridViewLayoutStrategy::Vertical);
    EXPECT_FALSE(c.gridview->alwaysBounceHorizontal);
    EXPECT_EQ(c.gridview->contentSize(), (gfx::Size{150.7f, 160}));
    // Cells start at 0, 40 and 80 in a view 100 high, so the third is partly in sight and still
    // has a cell. The fourth would start at 120.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page.cell(i)) << i;
        EXPECT_EQ(page.cell(i)->frame(), (gfx::Rect{0, 40.0f * i, 150, 40}));
    }
    EXPECT_FALSE(page.cell(3)) << "below the sight";
}

TEST(SlideCellComponent, AClickRunsTheItemsClickBehavioursInOrderUntilOneChangesThePage) {
    Strip s;
    s.frame = gfx::Rect{0, 0, 300, 80};
    // The last argument is the item a behaviour belongs to, counted from 0. For item 2 only first
    // and second qualify: one belongs to another item, and tap has the right number but is an
    // ordinary click behaviour, not an item click.
    s.renderers = cells(3, 3);
    s.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "first", "2") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "one", "1") +
                  behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "tap", "2") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "second", "2");
    for (bool changes : {false, true}) {
        SCOPED_TRACE(changes);
        StripPage page;
        // The turner's answer to a page change. When it is true the run ends after first; when it
        // is false the next matching behaviour gets its turn. It has to be set before the tap.
        page.turner->gotoAnswer = changes;
        page.open(s);
        // Item 2 covers 200 to 300 across, so 250 is its middle.
        ui::Touches::tap(gfx::Point{250, 40});
        page.run(0.5);
        EXPECT_EQ(page.strip().curSelIndex, 2);
        const std::vector<std::string> expected =
            changes ? std::vector<std::string>{"goto first"} : std::vector<std::string>{"goto first", "goto second"};
        EXPECT_EQ(page.turner->calls, expected);
        // The clicked cell is not drawn differently and is not reloaded.
        EXPECT_FALSE(page.cell(2)->isSelected);
    }
}

TEST(SlideCellComponent, AHeldCellShowsItsPressedPicture) {
    StripPage page;
    Strip s;
    s.renderers = cells(2, 2);
    page.open(s);
    auto button = page.cell(0)->backBtn();
    auto normal = button->backgroundImageForState(ui::ControlStateNormal);
    auto pressed = button->backgroundImageForState(ui::ControlStateHighlighted);
    ASSERT_TRUE(normal && pressed);
    // Without two different pictures the checks during and after the touch would prove nothing.
    EXPECT_NE(normal, pressed);
    EXPECT_EQ(button->currentBackgroundImage(), normal);
    // The strip starts at 100, 100, so this is the point 50, 40 inside it, the middle of cell 0.
    // The touch stays down until the matching up with the same number.
    ui::Touches::down(1, gfx::Point{150, 140});
    page.run(0.1);
    EXPECT_EQ(button->currentBackgroundImage(), pressed);
    ui::Touches::up(1);
    page.run(0.1);
    EXPECT_EQ(button->currentBackgroundImage(), normal);
}

TEST(SlideCellComponent, AReusedCellPastThePressedPicturesKeepsTheOneItShowedAndANewCellHasNone) {
    StripPage page;
    Strip s;
    s.frame = gfx::Rect{0, 0, 100, 80};
    // The view is as wide as one cell, so a single cell is enough to fill it and its reuse is easy
    // to follow.
    s.renderers = cells(6, 1);   // only item 0 has a pressed picture
    page.open(s);
    auto& c = page.strip();
    auto first = page.cell(0);
    ASSERT_TRUE(first);
    const std::string pressed0 = first->imagePressed;
    EXPECT_EQ(pressed0, page.folder() + "/cells/d0.png");

    // Scrolled far: item 0's cell is reused for the item now in sight.
    c.gridview->setContentOffset(gfx::Point{400, 0});
    c.gridview->layoutIfNeeded();
    auto reused = page.cell(4);
    // The same cell object now serves another item, so whatever is not set again for the new item
    // stays from the old one. Index and normal picture are renewed; the pressed picture is not, as
    // the list has one entry and index 4 lies beyond it.
    ASSERT_EQ(reused, first);
    EXPECT_EQ(reused->index, 4);
    EXPECT_EQ(reused->imageNormal, page.folder() + "/cells/u4.png");
    EXPECT_EQ(reused->imagePressed, pressed0);

    // A new cell (the queue is empty now) for an item past the list has no
    // pressed picture.
    auto fresh = std::dynamic_pointer_cast<SlideCell>(c.cellForItemAtIndex(c.gridview.get(), 5));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->imagePressed, "");
    // Pressed, it shows what it shows unpressed.
    EXPECT_EQ(fresh->backBtn()->backgroundImageForState(ui::ControlStateHighlighted),
              fresh->backBtn()->backgroundImageForState(ui::ControlStateNormal));
    // The number of normal pictures is the limit: with six of them index 5 is the last valid one,
    // and 6 gives null.
    EXPECT_FALSE(c.cellForItemAtIndex(c.gridview.get(), 6)) << "no cell past the pictures";
}

TEST(SlideCellComponent, AfterAStopAReloadShowsNoItems) {
    StripPage page;
    Strip s;
    s.renderers = cells(3, 3);
    page.open(s);
    auto& c = page.strip();
    // Stopping marks the component clean and leaves the grid as it is. The cells on show remain
    // until the next reload, which then counts 0 items although the record still lists three.
    c.stop();
    EXPECT_TRUE(c.isClean);
    EXPECT_TRUE(page.cell(0)) << "nothing is reloaded by the stop itself";
    c.gridview->reloadData();
    EXPECT_EQ(c.gridview->numberOfItems(), 0);
    EXPECT_FALSE(page.cell(0));
}

TEST(SlideCellComponent, PicturesComeFromTheObjectsFolderOnlyAndMissingSizesGiveEmptyCells) {
    StripPage page;
    Strip s;
    s.item = "";   // no ItemWidth: cells without width
    // The parent step and the absolute path are turned down, and the cell holds an empty name for
    // each. The subfolder name is accepted and joined to the object's folder.
    s.renderers = renderer("../u0.png", "/etc/d0.png") + renderer("sub/u1.png");
    page.picture("cells/sub/u1.png", 20, 10);
    page.open(s, 1);
    auto& c = page.strip();
    EXPECT_FLOAT_EQ(c.cellWidth, 0);
    // 2 cells * 0 wide = 0, while the height still comes from the object.
    EXPECT_EQ(c.gridview->contentSize(), (gfx::Size{0, 80}));
    // The cells are requested from the component directly, so the test does not depend on whether
    // the grid shows cells without width.
    auto cell0 = std::dynamic_pointer_cast<SlideCell>(c.cellForItemAtIndex(c.gridview.get(), 0));
    ASSERT_TRUE(cell0);
    EXPECT_EQ(cell0->imageNormal, "");
    EXPECT_EQ(cell0->imagePressed, "");
    auto cell1 = std::dynamic_pointer_cast<SlideCell>(c.cellForItemAtIndex(c.gridview.get(), 1));
    ASSERT_TRUE(cell1);
    EXPECT_EQ(cell1->imageNormal, page.folder() + "/cells/sub/u1.png");
}

} // namespace slide_cell_component_test
