// The selectable image list: its record read from the page (one table), the
// factories, the stacked items and the content that lets the last reach the
// top, selection by a press and by a behaviour's change, the behaviours each
// runs, a record without items, and pictures from the publication folder
// only.
#include "ImageFixture.h"

#include "components/image/VerSliderSelectComponent.h"
#include "components/image/VerSliderSelectEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ver_slider_select_component_test {

using namespace imagetest;

// The class name in listObject is the general template one, so this ID is what leads the factories
// to the record and component tested here.
const char* const kModule = "moduleuicomponent.photo.multipleleaf::KXVerSlideImageSelectUIComponent";

// The default frame has fractions on purpose: the view keeps 200.6 × 150.9 while the content is
// measured from 200 × 150, and the stacking test tells the two apart. The two texts go into the
// XML as they are, without escaping.
struct List {
    gfx::Rect frame{0, 0, 200.6f, 150.9f};
    std::string moduleData;
    std::string behaviors;
};

// The stream writes floats in their short form, 100 as "100" and 50.5f as "50.5", and the record
// test compares exactly those texts.
std::string item(const std::string& id, float w, float h, const std::string& normal, const std::string& selected) {
    std::ostringstream o;
    o << "<Images><ID>" << id << "</ID><ItemWidth>" << w << "</ItemWidth><ItemHeight>" << h
      << "</ItemHeight><SourceID>" << normal << "</SourceID><SelectedSourceID>" << selected
      << "</SelectedSourceID></Images>";
    return o.str();
}

// Items i = 0..n-1 of 200 × (40 + 10 i) with pictures n<i>.png and s<i>.png.
std::string items(int n) {
    std::string out = "<RenderImages>";
    // Heights grow by 10, so each item has its own size and a wrong index shows up as a wrong
    // offset. The tops are 0, 40, 90, 150 and 220, and five items end at 300.
    for (int i = 0; i < n; ++i)
        out += item(std::to_string(i), 200, 40.0f + 10 * i, "n" + std::to_string(i) + ".png",
                    "s" + std::to_string(i) + ".png");
    return out + "</RenderImages>";
}

std::string listObject(const List& l) {
    std::ostringstream o;
    o << "<Container><ID>l</ID><X>" << l.frame.origin.x << "</X><Y>" << l.frame.origin.y << "</Y><Width>"
      << l.frame.size.width << "</Width><Height>" << l.frame.size.height << "</Height>";
    // Without behaviours the element is left out altogether, not written empty.
    if (!l.behaviors.empty()) o << "<Behaviors>" << l.behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>list</LocalSourceID><ModuleID>" << kModule << "</ModuleID><ModuleData>" << l.moduleData
      << "</ModuleData></Data></Component></Container>";
    return o.str();
}

// A page with one list object, "l". Call open first, since the other helpers look the object up on
// the loaded page. The pictures go into "list/", the folder that listObject names as
// LocalSourceID.
struct ListPage : ImagePage {
    void open(const List& l, int pictures = 5) {
        // The default of five covers items(4) and items(5). Tests that write their own pictures,
        // or need none, pass 0.
        for (int i = 0; i < pictures; ++i) {
            picture("list/n" + std::to_string(i) + ".png", 20, 10);
            picture("list/s" + std::to_string(i) + ".png", 20, 10);
        }
        load({listObject(l)});
        pc->beginView();
        settle();
    }
    // Work queued on the main loop is drained first, then a second passes for anything that takes
    // time, so a test starts from a list at rest.
    void settle() {
        base::RunLoop::main().runUntilIdle();
        run(1);
    }
    // The ASSERT forms need a function returning void, so this one, which returns a reference,
    // checks with EXPECT.
    VerSliderSelectComponent& list() {
        auto k = object("l");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<VerSliderSelectComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    base::Strong<ui::Button> button(int i) {
        auto& c = list();
        // The view is tested first because a record without items has none. An index outside the
        // subviews gives null, as does a subview that is not a button.
        if (!c.scrollView || i < 0 || std::size_t(i) >= c.scrollView->subviews().size()) return nullptr;
        return std::dynamic_pointer_cast<ui::Button>(c.scrollView->subviews()[std::size_t(i)]);
    }
    // The tags of the selected items.
    std::vector<int> selected() {
        // All selected tags are gathered, not just the first, so a comparison with {2} also proves
        // that the item selected before was cleared. The list must have a view.
        std::vector<int> out;
        for (const auto& v : list().scrollView->subviews())
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->isSelected()) out.push_back(b->tag);
        return out;
    }
    float offset() { return list().scrollView->contentOffset().y; }
};

TEST(VerSliderSelectEntity, ReadsOneItemPerImagesElementWithItsTextsAsWritten) {
    using Item = VerSliderSelectEntity::Item;
    // sx is the page factor, passed to the decoder for both axes.
    struct Row {
        const char* name;
        std::string moduleData;
        float sx;
        std::vector<Item> items;
    };
    // The first row decodes with a factor of 2 and still expects "100" and "50.5". A missing child
    // keeps its key with an empty text, and Images elements outside RenderImages are not read.
    const Row rows[] = {
        {"items in order, sizes as written whatever the page factors",
         "<RenderImages>" + item("a", 100, 40, "n.png", "s.png") + item("b", 50.5f, 7, "m.png", "t.png") +
             "</RenderImages>",
         2,
         {Item{{"ID", "a"}, {"ItemWidth", "100"}, {"ItemHeight", "40"}, {"SourceID", "n.png"},
               {"SelectedSourceID", "s.png"}},
          Item{{"ID", "b"}, {"ItemWidth", "50.5"}, {"ItemHeight", "7"}, {"SourceID", "m.png"},
               {"SelectedSourceID", "t.png"}}}},
        {"missing children read as empty text", "<RenderImages><Images><ID>x</ID></Images></RenderImages>", 1,
         {Item{{"ID", "x"}, {"ItemWidth", ""}, {"ItemHeight", ""}, {"SourceID", ""}, {"SelectedSourceID", ""}}}},
        {"no RenderImages: no items", item("a", 1, 1, "n", "s"), 1, {}},
        {"nothing: no items", "", 1, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        List l;
        l.moduleData = r.moduleData;
        auto doc = xml::Document::parse(listObject(l));
        ASSERT_TRUE(doc);
        // The decoder is called directly because the page factors have to be given here.
        auto record =
            std::dynamic_pointer_cast<VerSliderSelectEntity>(KXContainerDecoder::decode(doc->root(), r.sx, r.sx));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->itemArray, r.items);
    }
}

TEST(VerSliderSelectComponent, IsMadeByTheFactoriesFromItsModuleId) {
    List l;
    l.moduleData = items(2);
    auto record = decodeRecord(listObject(l));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(VerSliderSelectEntity));
    // No page is loaded: the scroll view must be there as soon as the component is created. typeid
    // compares the exact class, so a subclass would fail.
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(VerSliderSelectComponent));
    EXPECT_TRUE(dynamic_cast<ui::ScrollView*>(component->uicomponent.get()));
}

TEST(VerSliderSelectComponent, ItemsStackWithoutGapsAndTheLastCanScrollToTheTopWithItemZeroSelected) {
    ListPage page;
    List l;
    l.moduleData = items(4);
    page.open(l);
    auto& c = page.list();
    ASSERT_TRUE(c.scrollView);
    EXPECT_EQ(c.uicomponent, c.scrollView);
    EXPECT_FALSE(c.scrollView->showsVerticalScrollIndicator);
    EXPECT_FALSE(c.scrollView->showsHorizontalScrollIndicator);
    // The container places and sizes the view as the object; the content
    // was measured from the size cut to whole points.
    EXPECT_EQ(c.scrollView->frame().size, (gfx::Size{200.6f, 150.9f}));
    ASSERT_EQ(c.scrollView->subviews().size(), 4u);
    // Each item begins where the one before ended: 0, 40, 90, 150.
    float y = 0;
    for (int i = 0; i < 4; ++i) {
        auto b = page.button(i);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->tag, i);
        EXPECT_EQ(b->buttonType(), ui::ButtonType::Custom);
        EXPECT_EQ(b->frame(), (gfx::Rect{0, y, 200, 40.0f + 10 * i})) << i;
        EXPECT_TRUE(b->backgroundImageForState(ui::ControlStateNormal));
        EXPECT_TRUE(b->backgroundImageForState(ui::ControlStateSelected));
        // The pictures differ, so the selected state has its own and is not falling back on the
        // normal one.
        EXPECT_NE(b->backgroundImageForState(ui::ControlStateNormal),
                  b->backgroundImageForState(ui::ControlStateSelected));
        // An item held down already shows its selected picture.
        EXPECT_EQ(b->backgroundImageForState(ui::ControlStateHighlighted),
                  b->backgroundImageForState(ui::ControlStateSelected));
        y += 40.0f + 10 * i;
    }
    // 40 + 50 + 60 + 70 items, the view's 150, less the last 70.
    EXPECT_EQ(c.scrollView->contentSize(), (gfx::Size{200, 220 + 150 - 70}));
    // Nothing has been pressed or changed yet: opening the page selects item 0 by itself.
    EXPECT_EQ(page.selected(), std::vector<int>{0});
    EXPECT_EQ(page.offset(), 0);
}

TEST(VerSliderSelectComponent, APressSelectsTheItemScrollsItToTheTopAndRunsItsClickBehaviours) {
    List l;
    // The values are compared as numbers, so "2" and "002" both mean item 2, while an empty value
    // reads as 0 and belongs to item 0. The last behaviour has the right value but another event,
    // and a press must not run it.
    l.moduleData = items(4);
    l.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "two", "2") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "zero-two", "002") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "empty", "") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "changed", "2");
    ListPage page;
    page.open(l);
    // Item 2 lies at 90..150: press it near its top.
    ui::Touches::tap(gfx::Point{100, 95});
    page.run(1);
    EXPECT_EQ(page.selected(), std::vector<int>{2});
    // Items 0 and 1 are 40 and 50 high, so item 2 at the top means an offset of 90.
    EXPECT_FLOAT_EQ(page.offset(), 90);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto two", "goto zero-two"}));

    // Again: the selected item now at the top runs its behaviours again.
    ui::Touches::tap(gfx::Point{100, 5});
    page.run(1);
    EXPECT_EQ(page.selected(), std::vector<int>{2});
    // The count covers both taps. With the list at 90, the tap at 5 falls on 95 in the content,
    // which is item 2 again.
    EXPECT_EQ(page.turner->count("goto two"), 2);

    // Item 0 runs the behaviour without a value.
    page.list().btnClicked(page.button(0).get());
    page.run(1);
    EXPECT_EQ(page.selected(), std::vector<int>{0});
    EXPECT_EQ(page.offset(), 0);
    EXPECT_EQ(page.turner->count("goto empty"), 1);
    // Item 2 was pressed twice and matches this behaviour's value, yet a press is not a change.
    EXPECT_EQ(page.turner->count("goto changed"), 0);

    // A behaviour that turns the page stops the rest.
    ListPage turning;
    // The turner now answers that the page was turned, which ends the run of behaviours after the
    // first.
    turning.turner->gotoAnswer = true;
    turning.open(l);
    turning.list().btnClicked(turning.button(2).get());
    // No time passes before this check, because the behaviours run inside btnClicked itself.
    // Without the turn "goto zero-two" would follow.
    EXPECT_EQ(turning.turner->calls, std::vector<std::string>{"goto two"});
}

TEST(VerSliderSelectComponent, AChangeSelectsByIndexScrollsAndRunsTheChangeBehaviours) {
    // The expected offset is the height of all items before the index: 3 gives 150, while 5 and
    // 20, past the end, both give the full 300. An index that is no item leaves nothing selected,
    // and -1 stays at 0.
    struct Row {
        int index;
        std::vector<int> selected;
        float offset;
    };
    // Five items of 40..80: 300 in all.
    const Row rows[] = {
        {0, {0}, 0},     {-1, {}, 0},      {3, {3}, 40 + 50 + 60},
        {5, {}, 300},    {20, {}, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        ListPage page;
        List l;
        l.moduleData = items(5);
        // Click and change behaviours carry the same index, so only the event can tell them apart.
        // "other" waits for 4, which no row uses.
        const std::string value = std::to_string(row.index);
        l.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "changed", value) +
                      behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked", value) +
                      behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "other", "4");
        page.open(l);
        page.list().change(row.index);
        page.run(1);
        EXPECT_EQ(page.selected(), row.selected);
        // The offset is not held to the items: 300 lies beyond the top of the last one, at 220.
        EXPECT_FLOAT_EQ(page.offset(), row.offset);
        // Row 0 shows one more rule: selecting item 0 while the page opens runs neither its click
        // nor its change behaviour, or there would be more than one call.
        EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto changed"});
    }
}

TEST(VerSliderSelectComponent, ARecordWithoutItemsHasNoViewYetAChangeRunsItsBehaviours) {
    ListPage page;
    List l;
    l.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "changed", "0");
    // The module data is empty, so there is no RenderImages element and no item.
    page.open(l, 0);
    auto& c = page.list();
    EXPECT_FALSE(c.scrollView);
    EXPECT_FALSE(c.uicomponent);
    // Both calls must get by without a view. -3 does not match the behaviour's value 0, so nothing
    // runs, and the empty log also shows that opening the page ran nothing.
    c.setItemSelected(2);
    c.change(-3);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{});
    c.change(0);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{"goto changed"});
}

TEST(VerSliderSelectComponent, PicturesComeFromTheObjectsFolderOnlyAndBadSizesTakeNoRoom) {
    ListPage page;
    page.picture("list/sub/a.png", 20, 10);
    page.picture("outside.png", 20, 10);
    List l;
    // Item 0 has a good normal picture and a selected one outside the folder. The height 1e39 is
    // beyond a float's range of about 3.4e38, and "nan" is no usable width.
    l.moduleData = "<RenderImages>" + item("0", 100, 30, "sub/a.png", "../outside.png") +
                   "<Images><ItemWidth>100</ItemWidth><ItemHeight>1e39</ItemHeight><SourceID>/etc/x.png</SourceID></Images>" +
                   "<Images><ItemWidth>nan</ItemWidth><ItemHeight>20</ItemHeight></Images></RenderImages>";
    page.open(l, 0);
    // Every item gets its button, even without a picture or with a size that cannot be used.
    auto b0 = page.button(0), b1 = page.button(1), b2 = page.button(2);
    ASSERT_TRUE(b0 && b1 && b2);
    EXPECT_TRUE(b0->backgroundImageForState(ui::ControlStateNormal));
    // A selected picture outside the folder: the selected state shows the
    // normal picture, as a state without its own picture does.
    EXPECT_EQ(b0->backgroundImageForState(ui::ControlStateSelected),
              b0->backgroundImageForState(ui::ControlStateNormal));
    EXPECT_FALSE(b1->backgroundImageForState(ui::ControlStateNormal));
    // Only the bad measure becomes 0: this item keeps its width of 100 and the next keeps its
    // height of 20. As this one takes no height, both begin at 30.
    EXPECT_EQ(b1->frame(), (gfx::Rect{0, 30, 100, 0}));
    EXPECT_EQ(b2->frame(), (gfx::Rect{0, 30, 0, 20}));
    // One infinite or NaN height would spread through the sum. Here the sum stays plain: 30 + 0 +
    // 20 for the items, plus the view's 150, less the last 20.
    EXPECT_TRUE(std::isfinite(page.list().scrollView->contentSize().height));
}

} // namespace ver_slider_select_component_test
