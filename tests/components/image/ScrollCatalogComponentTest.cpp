// The catalogue columns on a shown page, on the virtual clock: the record's
// readings and factory rows, the endless columns (series, copies, whole
// point totals, pictures that are missing or named outside the publication
// folder), the wrap rule, the intro glides, the parallax of a drag, the
// linked wraps, stopping the others, and presses that run behaviours by the
// pressed picture's catalogue index.
#include "ImageFixture.h"

#include "components/image/RootSliderScrollView.h"
#include "components/image/ScrollCatalogComponent.h"
#include "components/image/ScrollCatalogEntity.h"

#include "page/ComponentCreator.h"

#include "platform/layer/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <typeinfo>

using namespace imagetest;

namespace {

// Goes into ModuleID under a general template ClassName; the entity test expects this pair to give
// a ScrollCatalogEntity and its component.
const char* const kModule = "moduleuicomponent.mousescroll::KXMouseCatalogVScrollUIComponent";

// One "Render" per picture: name and catalogue index.
struct Item {
    std::string source;
    // Kept as text because the record stores it unparsed: the entity test reads back "x" and an
    // empty index.
    std::string index;
};

// An empty list still writes the column element, only without children, which differs from leaving
// the column out.
std::string renders(const char* column, const std::vector<Item>& items) {
    std::string out = std::string("<") + column + ">";
    for (const auto& i : items)
        out += "<Render><SourceID>" + i.source + "</SourceID><SourceIndex>" + i.index + "</SourceIndex></Render>";
    return out + "</" + column + ">";
}

// Empty behaviours leave the Behaviors element out. With withModuleData false the ModuleData
// element itself is missing, not just empty.
std::string catalogueObject(gfx::Rect frame, const std::string& moduleData, const std::string& behaviors = "",
                            bool withModuleData = true) {
    std::ostringstream o;
    o << "<Container><ID>c</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>";
    if (!behaviors.empty()) o << "<Behaviors>" << behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>m</LocalSourceID><ModuleID>" << kModule << "</ModuleID>";
    if (withModuleData) o << "<ModuleData>" << moduleData << "</ModuleData>";
    o << "</Data></Component></Container>";
    return o.str();
}

// n items "<prefix>i.png" with the indexes first, first + 1, ...
std::vector<Item> series(const std::string& prefix, int n, int first) {
    // For example, series("c", 5, 10) runs from c0.png with the index "10" to c4.png with "14".
    std::vector<Item> out;
    for (int i = 0; i < n; ++i) out.push_back({prefix + std::to_string(i) + ".png", std::to_string(first + i)});
    return out;
}

// Items are the subviews that are buttons; skipping other views keeps the positions in the result
// equal to item numbers. The series comes first and its copies after it.
std::vector<gfx::Rect> itemFrames(const ui::View& column) {
    std::vector<gfx::Rect> out;
    for (const auto& v : column.subviews())
        if (dynamic_cast<ui::Button*>(v.get())) out.push_back(v->frame());
    return out;
}

// A copy carries the tag of the item it repeats, so five items with three copies read 0, 1, 2, 3,
// 4, 0, 1, 2.
std::vector<int> itemTags(const ui::View& column) {
    std::vector<int> out;
    for (const auto& v : column.subviews())
        if (dynamic_cast<ui::Button*>(v.get())) out.push_back(v->tag);
    return out;
}

struct CataloguePage : ImagePage {
    // An object 300 × 400 at (0, 0): columns 100 × 400. Pictures 100 × 150
    // give items 150 high; five of them a loop of 750, followed by three
    // copies (450), content 1200.
    void open(int left = 5, int center = 5, int right = 5, const std::string& behaviors = "") {
        // Makes six pictures for each column, so a count above 6 would ask for pictures that do
        // not exist.
        for (const char* p : {"l", "c", "r"})
            for (int i = 0; i < 6; ++i) picture(std::string("m/") + p + std::to_string(i) + ".png", 100, 150);
        // The indexes start at 0, 10 and 20, so an index also tells its column: item 3 of the
        // middle column has "13".
        load({catalogueObject(gfx::Rect{0, 0, 300, 400},
                              renders("LeftRender", series("l", left, 0)) +
                                  renders("MiddleRender", series("c", center, 10)) +
                                  renders("RightRender", series("r", right, 20)),
                              behaviors)});
    }
    // Looks the component up at each call, so a page has to be open first; the checks report a
    // missing one but do not stop the dereference.
    ScrollCatalogComponent& catalogue() {
        auto k = object("c");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<ScrollCatalogComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    RootSliderScrollView& left() { return *catalogue().leftScrollView; }
    RootSliderScrollView& center() { return *catalogue().centerScrollView; }
    RootSliderScrollView& right() { return *catalogue().rightScrollView; }
    std::vector<float> tops() { return {left().contentOffset().y, center().contentOffset().y, right().contentOffset().y}; }
    // Call this while no column is dragged or slowing down. The parallax tests need these three
    // offsets to stay exactly as set, without one column pulling the others along.
    void setTops(float l, float c, float r) {
        left().setContentOffset({0, l});
        center().setContentOffset({0, c});
        right().setContentOffset({0, r});
    }
    // The page started and the intro over: every column at its top.
    void settle() {
        // The intro test sees the last glide begin before 0.89 s, and a glide takes 1.2 s, so the
        // intro is over by 2.09 s. Running 2.5 s leaves some room.
        pc->beginView();
        run(2.5);
    }
};

using Tops = std::vector<float>;

} // namespace

TEST(ScrollCatalogEntity, ReadsItsThreeColumnsAndIsMadeByTheFactories) {
    struct Case {
        const char* name;
        std::string moduleData;
        bool withModuleData;
        // Names and indexes are parallel lists. A missing SourceID or SourceIndex is stored as
        // empty text, so that item n of one list still belongs to item n of the other.
        std::vector<std::string> left, center, right, leftIndex, centerIndex, rightIndex;
    };
    const Case cases[] = {
        {"three columns",
         renders("LeftRender", {{"a.png", "1"}, {"b.png", "2"}}) + renders("MiddleRender", {{"c.png", "3"}}) +
             renders("RightRender", {{"img/d.png", "x"}}),
         true, {"a.png", "b.png"}, {"c.png"}, {"img/d.png"}, {"1", "2"}, {"3"}, {"x"}},
        {"missing SourceID and SourceIndex read as empty text",
         "<LeftRender><Render><SourceIndex>4</SourceIndex></Render><Render><SourceID>e.png</SourceID></Render>"
         "</LeftRender>",
         true, {"", "e.png"}, {}, {}, {"4", ""}, {}, {}},
        {"a missing column element", renders("RightRender", {{"f.png", "9"}}), true, {}, {}, {"f.png"}, {}, {}, {"9"}},
        {"no ModuleData", "", false, {}, {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = decodeRecord(catalogueObject(gfx::Rect{0, 0, 300, 400}, c.moduleData, "", c.withModuleData));
        ASSERT_TRUE(record);
        // Compares the exact class, so a derived record would fail too, and the static_cast below
        // is valid.
        ASSERT_EQ(typeid(*record), typeid(ScrollCatalogEntity));
        const auto& e = static_cast<ScrollCatalogEntity&>(*record);
        EXPECT_EQ(e.leftArray, c.left);
        EXPECT_EQ(e.centerArray, c.center);
        EXPECT_EQ(e.rightArray, c.right);
        EXPECT_EQ(e.leftIndexArray, c.leftIndex);
        EXPECT_EQ(e.centerIndexArray, c.centerIndex);
        EXPECT_EQ(e.rightIndexArray, c.rightIndex);
        // The same record then goes to the component factory, which checks that both factories
        // agree on the module.
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(ScrollCatalogComponent));
    }
}

TEST(ScrollCatalogComponent, BuildsThreeEndlessColumns) {
    CataloguePage page;
    // Five, two and one items cover the three ways copying ends: the copies grow taller than the
    // column, the items run out, or a single item is not copied.
    page.open(5, 2, 1);
    auto& k = page.catalogue();
    auto view = page.view("c");
    ASSERT_TRUE(view);
    EXPECT_EQ(view.get(), k.uicomponent.get());
    ASSERT_EQ(view->subviews().size(), 3u);
    EXPECT_EQ(view->subviews()[0].get(), &page.left());
    EXPECT_EQ(view->subviews()[1].get(), &page.center());
    EXPECT_EQ(view->subviews()[2].get(), &page.right());
    // The object's width of 300 is split into three columns of 100, each with the full height of
    // 400.
    EXPECT_EQ(page.left().frame(), (gfx::Rect{0, 0, 100, 400}));
    EXPECT_EQ(page.center().frame(), (gfx::Rect{100, 0, 100, 400}));
    EXPECT_EQ(page.right().frame(), (gfx::Rect{200, 0, 100, 400}));
    for (auto* c : {&page.left(), &page.center(), &page.right()}) {
        EXPECT_TRUE(c->isVertical);
        EXPECT_FALSE(c->pagingEnabled);
        EXPECT_FALSE(c->showsVerticalScrollIndicator);
    }
    // The left tag is also the value curScrollIndex takes when the left column is dragged.
    EXPECT_EQ(page.left().tag, 1);
    EXPECT_EQ(page.center().tag, 2);
    EXPECT_EQ(page.right().tag, 3);

    // Five items: the series, then copies until they are taller than the
    // column (150, 300, 450 > 400).
    EXPECT_EQ(page.left().loopContentHeight, 750);
    // The height of the copies alone. The content is the loop plus the copies: 750 + 450 = 1200.
    EXPECT_EQ(page.left().lastHeight, 450);
    EXPECT_EQ(itemTags(page.left()), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2}));
    EXPECT_EQ(itemFrames(page.left())[5], (gfx::Rect{0, 750, 100, 150}));
    EXPECT_EQ(page.left().contentSize(), (gfx::Size{100, 1200}));
    // Two items: both copied, not enough to cover the column.
    EXPECT_EQ(itemTags(page.center()), (std::vector<int>{0, 1, 0, 1}));
    // The series of 300 and its copies of 300. The copies stay below the column's 400, but no
    // items are left to copy.
    EXPECT_EQ(page.center().contentSize(), (gfx::Size{100, 600}));
    // One item: no copies.
    EXPECT_EQ(itemTags(page.right()), (std::vector<int>{0}));
    EXPECT_EQ(page.right().lastHeight, 0);
    EXPECT_EQ(page.right().contentSize(), (gfx::Size{100, 150}));
}

TEST(RootSliderScrollView, KeepsWholePointTotalsAndEmptyItemsForMissingPictures) {
    ImagePage page;
    page.picture("m/a.png", 30, 10);      // 100 wide: 33.33 high
    page.picture("m/img/b.png", 30, 20);  // 66.67
    // A real picture one level above "m". Without it the empty item for "../a.png" could be
    // explained by a missing file.
    page.picture("a.png", 30, 10);
    auto column = RootSliderScrollView::create(gfx::Rect{0, 0, 100, 50});
    EXPECT_FALSE(column->isVertical);
    EXPECT_TRUE(column->isCanClicked);
    // Has to come before initViewContent, because the items take over the flag when they are
    // built; the loop below checks this on each button.
    column->setIsCanClicked(false);
    // The running total is cut after each item and not once at the end: 33.33 becomes 33, then
    // 99.67 becomes 99, then 132.33 becomes 132. Cutting only the final sum of 133.33 would give
    // 133 and put the copies one point lower.
    column->initViewContent({"a.png", "missing.png", "img/b.png", "../a.png", "/etc/a.png", "a.png"}, page.folder(),
                            "m");
    // 33.33 → 33, + 0, + 66.67 → 99, + 0, + 0, + 33.33 → 132.
    EXPECT_EQ(column->loopContentHeight, 132);
    const auto frames = itemFrames(*column);
    // Guards the indexes used below. The list is longer than six because the copies follow the
    // series.
    ASSERT_GE(frames.size(), 6u);
    EXPECT_FLOAT_EQ(frames[1].origin.y, 33);
    EXPECT_EQ(frames[1].size.height, 0) << "a missing picture keeps its place with no height";
    EXPECT_FLOAT_EQ(frames[2].origin.y, 33);
    EXPECT_FLOAT_EQ(frames[3].origin.y, 99);
    EXPECT_EQ(frames[3].size.height, 0) << "a name outside the publication folder gives no picture";
    EXPECT_EQ(frames[4].size.height, 0);
    // Copies: 33 → 33, 0 → 33, 66.67 → 99 > 50: three.
    EXPECT_EQ(itemTags(*column), (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
    // The copy of the missing picture adds no height but still counts as one of the three. The
    // content is 132 + 99 = 231 high.
    EXPECT_EQ(column->lastHeight, 99);
    EXPECT_EQ(column->contentSize(), (gfx::Size{100, 231}));
    for (const auto& v : column->subviews())
        if (dynamic_cast<ui::Button*>(v.get())) {
            EXPECT_FALSE(v->userInteractionEnabled()) << "built while not clickable";
            // A missing picture has no width to scale by, and a ratio taken from 0 would give a
            // height that is not a finite number.
            EXPECT_TRUE(std::isfinite(v->frame().size.height));
        }

    // Nothing but missing pictures: every item 0 high, copies of all of
    // them, and a column that never wraps.
    auto empty = RootSliderScrollView::create(gfx::Rect{0, 0, 100, 50});
    // The copies stay 0 high and cannot grow taller than the column, so copying has to end when
    // the items run out.
    empty->initViewContent({"x.png", "y.png"}, page.folder(), "m");
    EXPECT_EQ(empty->loopContentHeight, 0);
    EXPECT_EQ(itemTags(*empty), (std::vector<int>{0, 1, 0, 1}));
    // With a loop height of 0 there is no distance to jump by, so wrapping has to be off.
    EXPECT_FALSE(empty->wraps());
    empty->setContentOffset({0, 30});
    // Wrapping is done during layout, so the offset has to be checked after it and not just after
    // it was set.
    empty->layoutIfNeeded();
    EXPECT_EQ(empty->contentOffset().y, 30);
}

TEST(RootSliderScrollView, CopiesGoOnWhileTheyAreNoTallerThanTheColumn) {
    ImagePage page;
    page.picture("m/a.png", 30, 45);   // 100 wide: 150 high
    // The height is exactly two copies, which puts the stop rule on its boundary.
    auto column = RootSliderScrollView::create(gfx::Rect{0, 0, 100, 300});
    // If copying stopped as soon as the copies were as tall as the column, there would be two of
    // them, and the last offset would be 750 + 0 only by chance of other sizes; the rule asks for
    // strictly taller.
    column->initViewContent({"a.png", "a.png", "a.png"}, page.folder(), "m");
    // Copies 150, 300 (exactly the column, not taller), 450: three.
    EXPECT_EQ(itemTags(*column), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(column->lastHeight, 450);
    // The series of 450 and three copies of 450.
    EXPECT_EQ(column->contentSize(), (gfx::Size{100, 900}));
}

TEST(RootSliderScrollView, WrapsPastEitherEnd) {
    CataloguePage page;
    page.open();
    page.settle();
    auto& l = page.left();
    // Past the end of the content (1200 - 400): back by one pass.
    l.setContentOffset({0, 810});
    // The offset set above stays past the end until this layout, which does the wrap.
    l.layoutIfNeeded();
    // 810 - 750 = 60. The copies repeat the start of the series, so the same pictures stay in view
    // across the jump.
    EXPECT_EQ(l.contentOffset().y, 60);
    // Above the top: the start of the copies.
    l.setContentOffset({0, -5});
    l.layoutIfNeeded();
    // The jump goes to the start of the copies itself; the 5 points above the top are not carried
    // over, which would have given 745.
    EXPECT_EQ(l.contentOffset().y, 750);
    // Inside: unchanged.
    l.setContentOffset({0, 800});
    l.layoutIfNeeded();
    // 800 is the last regular offset, 1200 - 400, and does not count as past the end.
    EXPECT_EQ(l.contentOffset().y, 800);
}

TEST(RootSliderScrollView, ColumnsNotTallerThanTheirViewDoNotWrap) {
    CataloguePage page;
    // The middle column: two items (300) in a column 400 high; the right:
    // one item of 150.
    page.open(5, 2, 1);
    // Waits for the intro to finish, so that no glide mixes with the drags below.
    page.settle();
    for (auto* c : {&page.center(), &page.right()}) {
        SCOPED_TRACE(c->tag);
        EXPECT_FALSE(c->wraps());
        c->beginDrag({50, 200});
        c->dragBy({0, -30});
        // Read before the layout, so that a wrap done by the layout would show up as a difference.
        const float y = c->contentOffset().y;
        c->layoutIfNeeded();
        EXPECT_EQ(c->contentOffset().y, y) << "no wrap jump";
        c->endDrag({0, 0});
        // Gives a column that was pulled past its edge time to come back.
        page.run(0.5);
        const float rest = c->contentOffset().y;
        EXPECT_GE(rest, 0);
        // The upper limit is 600 - 400 = 200 for the middle column. For the right one 150 - 400 is
        // negative, so the limit is 0 and it has to rest at its top.
        EXPECT_LE(rest, std::max(0.0f, c->contentSize().height - 400));
        c->layoutIfNeeded();
        EXPECT_EQ(c->contentOffset().y, rest);
    }
}

// The picture is taller than the column but has no copy below it, so the usual jump to a matching
// place is not possible.
TEST(RootSliderScrollView, ASingleTallPictureComesBackToItsTop) {
    ImagePage page;
    page.picture("m/tall.png", 100, 600);
    page.load({catalogueObject(gfx::Rect{0, 0, 300, 400}, renders("LeftRender", {{"tall.png", "1"}}))});
    auto* k = dynamic_cast<ScrollCatalogComponent*>(page.object("c")->component.get());
    ASSERT_TRUE(k);
    page.pc->beginView();
    page.run(2.5);
    auto& l = *k->leftScrollView;
    EXPECT_EQ(l.lastHeight, 0);
    EXPECT_EQ(l.contentSize().height, 600);
    l.setContentOffset({0, 210});
    // 210 is 10 past the last offset, 600 - 400 = 200. Repeated layouts prove that the column
    // settles at 0 and does not jump back and forth between its ends.
    for (int i = 0; i < 5; ++i) l.layoutIfNeeded();
    EXPECT_EQ(l.contentOffset().y, 0);
}

TEST(ScrollCatalogComponent, IntroGlidesEachColumnToItsTopInTurn) {
    CataloguePage page;
    page.open();
    EXPECT_EQ(page.tops(), (Tops{0, 0, 0})) << "built at the top";
    page.pc->beginView();
    // One point short of the bottom end: 1200 - 400 - 1.
    EXPECT_EQ(page.tops(), (Tops{799, 799, 799}));
    // Setting the start offsets in code does not make any column the leading one.
    EXPECT_EQ(page.catalogue().curScrollIndex, 0);
    const double t0 = page.now();
    // Just before the first glide: at 0.19 s no column has moved yet.
    page.run(0.19);
    EXPECT_EQ(page.tops(), (Tops{799, 799, 799}));
    page.run(0.2);   // 0.39
    // The offset takes its final value when a glide begins, while the movement runs on as an
    // animation of the layer. That is why 0 is read here although the glide still has most of its
    // 1.2 s to go.
    EXPECT_EQ(page.tops(), (Tops{0, 799, 799})) << "the left column's glide does not move the others";
    auto glide = page.left().layer()->animationForKey("view.bounds");
    ASSERT_TRUE(glide);
    EXPECT_DOUBLE_EQ(glide->duration, 1.2);
    page.run(0.2);   // 0.59
    EXPECT_EQ(page.tops(), (Tops{0, 0, 799}));
    page.run(0.3);   // 0.89
    EXPECT_EQ(page.tops(), (Tops{0, 0, 0}));
    // Takes the time to 2.09 s, past the end of the last glide, to show that nothing moves the
    // columns afterwards.
    page.run(1.2);
    EXPECT_GE(page.now() - t0, 2.0);
    EXPECT_EQ(page.tops(), (Tops{0, 0, 0}));
    EXPECT_EQ(page.catalogue().curScrollIndex, 0);
}

// The leading column's movement is multiplied by a factor for each of the other two and added to
// their own offsets. The factors depend on which column leads.
TEST(ScrollCatalogComponent, DraggingAColumnMovesTheOthersWithParallax) {
    CataloguePage page;
    page.open();
    page.settle();
    // The left column: middle × 2.0, right × 1.6.
    page.left().beginDrag({50, 200});
    // A finger going up 10 raises the offset by 10, so the middle moves 20 and the right 16.
    page.left().dragBy({0, -10});
    EXPECT_EQ(page.tops(), (Tops{10, 20, 16}));
    EXPECT_EQ(page.catalogue().curScrollIndex, 1);
    page.left().dragBy({0, -3});
    // The right column goes from 16 by 3 × 1.6 to 20.8, and the new offset is cut to a whole
    // point.
    EXPECT_EQ(page.tops(), (Tops{13, 26, 20})) << "20.8 cut to 20";
    // Lifting with no speed leaves the column at rest, so it no longer leads when the offsets are
    // set anew below.
    page.left().endDrag({0, 0});

    // The middle column: left × 1.6, right × 1.3.
    page.setTops(100, 100, 100);
    page.center().beginDrag({150, 200});
    page.center().dragBy({0, -10});
    EXPECT_EQ(page.tops(), (Tops{116, 110, 113}));
    page.center().endDrag({0, 0});

    // The right column: left × 1.5, middle × 1.9; downwards too.
    page.setTops(100, 100, 100);
    page.right().beginDrag({250, 200});
    page.right().dragBy({0, 10});
    // The finger goes down, so the offsets fall: 100 - 15 = 85 on the left, 100 - 19 = 81 in the
    // middle and 100 - 10 = 90 on the right.
    EXPECT_EQ(page.tops(), (Tops{85, 81, 90}));
    page.right().endDrag({0, 0});
}

TEST(ScrollCatalogComponent, TheDraggedColumnLeadsAcrossItsWrapAndTheOthersWrapOnTheirOwn) {
    CataloguePage page;
    page.open();
    page.settle();
    page.setTops(790, 740, 10);
    auto& l = page.left();
    l.beginDrag({50, 200});
    l.dragBy({0, -20});
    // The middle goes past its loop end and comes round by 750.
    // Past its end (800) the left column moves half the finger's way: 805,
    // a movement of 15.
    EXPECT_EQ(page.tops(), (Tops{805, 20, 34}));
    // The left column wraps at layout: the jump moves nobody.
    l.layoutIfNeeded();
    // The left goes from 805 to 55. If this jump of -750 counted as a movement, the parallax would
    // throw the other two columns far off.
    EXPECT_EQ(page.tops(), (Tops{55, 20, 34}));
    l.dragBy({0, -10});
    // The movement is measured from the offset after the wrap: 10 on the left, so 20 in the middle
    // and 16 on the right.
    EXPECT_EQ(page.tops(), (Tops{65, 40, 50}));
    // Upwards past the others' tops: they wrap by their loop height.
    l.dragBy({0, 40});
    // The left falls by 40 to 25. The middle gets 40 - 80 = -40 and comes round to 710; the right
    // gets 50 - 64 = -14 and comes round to 736.
    EXPECT_EQ(page.tops(), (Tops{25, 710, 736}));
    l.endDrag({0, 0});
}

TEST(ScrollCatalogComponent, AFirstDragReportStopsTheOthersAndLinksWhileDecelerating) {
    CataloguePage page;
    page.open();
    page.settle();
    auto& l = page.left();
    auto& r = page.right();
    // The right column flung: it decelerates, leading the others.
    r.beginDrag({250, 300});
    // This drag alone puts the right column at 20 and the left at 30. The checks after the fling
    // ask for more than these values, so only the slowing down can satisfy them.
    r.dragBy({0, -20});
    r.endDrag({0, -1000});
    ASSERT_TRUE(r.isDecelerating());
    page.run(0.05);
    const Tops during = page.tops();
    EXPECT_GT(during[2], 20);
    EXPECT_GT(during[0], 30) << "the right column leads while it decelerates";
    // Dragging the left column stops the right one at once.
    l.beginDrag({50, 200});
    l.dragBy({0, -5});
    EXPECT_FALSE(r.isDecelerating());
    // Taken after the drag, because the left column's movement of 5 has itself moved the right
    // one. From here on the finger rests, so any change would come from the old fling.
    const float rightAfter = page.tops()[2];
    page.run(0.5);
    EXPECT_EQ(page.tops()[2], rightAfter) << "the right column no longer moves on its own";
    EXPECT_EQ(page.catalogue().curScrollIndex, 1);
    l.endDrag({0, 0});
}

TEST(ScrollCatalogComponent, PressingAPictureRunsTheBehavioursOfItsCatalogueIndex) {
    // The three different event names matter little here: the press picks behaviours by their
    // value. "3x" reads as 3 and runs after "3", "13" belongs to the middle column, and the empty
    // value must not run for any index pressed here.
    const std::string behaviors = behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "a", "3") +
                                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "b", "3x") +
                                  behavior("BEHAVIOR_ON_MOUSE_DOWN", "FUNCTION_GOTO_PAGE", "", "c", "13") +
                                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "d", "");
    for (bool pageChanges : {false, true}) {
        SCOPED_TRACE(pageChanges ? "the first changes the page" : "the page stays");
        CataloguePage page;
        // The turner's answer to a page change decides whether the remaining matching behaviours
        // still run: after a true answer "b" is left out.
        page.turner->gotoAnswer = pageChanges;
        page.open(5, 5, 5, behaviors);
        page.settle();
        auto& k = page.catalogue();
        // Left item 3 (index "3"): every behaviour whose value reads as 3.
        k.clickedAtIndex(3, page.left());
        const std::vector<std::string> expected =
            pageChanges ? std::vector<std::string>{"goto a"} : std::vector<std::string>{"goto a", "goto b"};
        EXPECT_EQ(page.turner->calls, expected);
        page.turner->calls.clear();
        // Middle item 3 has the index "13".
        k.clickedAtIndex(3, page.center());
        // The same position 3 now means another index because the column passed along selects the
        // index list.
        EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto c"}));
        page.turner->calls.clear();
        // An item past its list's indexes runs nothing.
        k.clickedAtIndex(7, page.right());
        // The right list has five indexes, so position 7 is beyond its end and must be ignored.
        EXPECT_TRUE(page.turner->calls.empty());
    }
}

TEST(ScrollCatalogComponent, TappingTheCopyOfTheFirstPictureReportsIndexZero) {
    // Index 0 has a behaviour of its own, so reading 0 as "nothing pressed" would fail here; the
    // one for index 1 catches a tap that lands on a neighbour.
    const std::string behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "zero", "0") +
                                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "one", "1");
    CataloguePage page;
    page.open(5, 5, 5, behaviors);
    page.settle();
    // The first picture at the top of the left column.
    ui::Touches::tap({50, 75});
    // Lets the page's clock run on so that the press is handled before the count is checked.
    page.run(0.1);
    EXPECT_EQ(page.turner->count("goto zero"), 1);
    page.turner->calls.clear();
    // Its copy at 750 in the content, shown from 50 to 200.
    page.left().setContentOffset({0, 700});
    // With the offset at 700, the copy at 750 begins 50 below the column's top, so a tap at 100
    // hits it. It carries the tag 0 and reports the first picture's index.
    ui::Touches::tap({50, 100});
    page.run(0.1);
    EXPECT_EQ(page.turner->count("goto zero"), 1);
    EXPECT_EQ(page.turner->count("goto one"), 0);
}

TEST(ScrollCatalogComponent, GoingBeforeTheIntroRunsNothingAfterwards) {
    ImagePage page;
    for (int i = 0; i < 5; ++i) page.picture("m/l" + std::to_string(i) + ".png", 100, 150);
    auto record = decodeRecord(catalogueObject(gfx::Rect{0, 0, 300, 400}, renders("LeftRender", series("l", 5, 0))));
    ASSERT_TRUE(record);
    // The record is not loaded through a page here, so the folder of its pictures has to be set by
    // hand before the component is created.
    record->rootPath = page.folder();
    auto component = ComponentCreator::createComponent(record);
    auto* k = dynamic_cast<ScrollCatalogComponent*>(component.get());
    ASSERT_TRUE(k);
    k->beginView();
    // Its own hold on the column lets the test look at the view after the component is gone.
    auto left = k->leftScrollView;
    // The start position of the intro, reached by beginView; the glides are still to come.
    ASSERT_EQ(left->contentOffset().y, 799);
    // Destroys the component while its intro steps are still waiting on the clock.
    component.reset();
    page.run(2.5);
    EXPECT_EQ(left->contentOffset().y, 799) << "no glide after the object went";
    // The column outlives the component, so the component has to take itself off as delegate, or
    // later scrolling would call an object that no longer exists.
    EXPECT_FALSE(left->delegate());
}
