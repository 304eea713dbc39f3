// The scroll-triggered column on a shown page: its record's readings and
// factory rows, the pictures stacked by their proportions, and the range
// events as the column's position enters and leaves the authored ranges
// (jumps over a range, resting on its ends, values that are no range, a
// behaviour that changes the page), with pictures that are missing or
// named outside the publication folder.
#include "ImageFixture.h"

#include "components/image/VerSliderInteractiveComponent.h"
#include "components/image/VerSliderInteractiveEntity.h"

#include "page/ComponentCreator.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace ver_slider_interactive_component_test {

using namespace imagetest;

const char* const kModule = "moduleuicomponent.mousescroll::KXMouseVerInteractScrollUIComponent";
const char* const kIn = "BEHAVIOR_ON_TEMPLATE_SLIDER_IN";
const char* const kOut = "BEHAVIOR_ON_TEMPLATE_SLIDER_OUT";

std::string columnObject(gfx::Rect frame, const std::string& moduleData, const std::string& behaviors = "",
                         bool withModuleData = true) {
    std::ostringstream o;
    o << "<Container><ID>v</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>";
    if (!behaviors.empty()) o << "<Behaviors>" << behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>m</LocalSourceID><ModuleID>" << kModule << "</ModuleID>";
    if (withModuleData) o << "<ModuleData>" << moduleData << "</ModuleData>";
    o << "</Data></Component></Container>";
    return o.str();
}

std::string sources(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<sourceID>p" + std::to_string(i) + ".png</sourceID>";
    return out;
}

// A range behaviour that goes to page `page` when it runs.
std::string ranged(const char* event, const std::string& page, const std::string& range) {
    return behavior(event, "FUNCTION_GOTO_PAGE", "", page, range);
}

struct ColumnPage : ImagePage {
    // Three pictures 100 × 200 in a column 200 × 300: content 1200 high.
    void open(const std::string& behaviors) {
        for (int i = 0; i < 3; ++i) picture("m/p" + std::to_string(i) + ".png", 100, 200);
        load({columnObject(gfx::Rect{0, 0, 200, 300}, sources(3), behaviors)});
    }
    VerSliderInteractiveComponent& column() {
        auto k = object("v");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<VerSliderInteractiveComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    void scrollTo(float y) { column().curScrollView()->setContentOffset(gfx::Point{0, y}); }
    // The pages gone to since the last call.
    std::vector<std::string> ran() {
        auto out = turner->calls;
        turner->calls.clear();
        return out;
    }
};

using Calls = std::vector<std::string>;

TEST(VerSliderInteractiveEntity, ReadsItsPicturesAndIsMadeByTheFactories) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> items;
    };
    const gfx::Rect f{0, 0, 200, 300};
    const Case cases[] = {
        {"two pictures", columnObject(f, sources(2)), {"p0.png", "p1.png"}},
        {"other children between", columnObject(f, "<sourceID>a.png</sourceID><x>b</x><sourceID>img/c.png</sourceID>"),
         {"a.png", "img/c.png"}},
        {"an empty sourceID", columnObject(f, "<sourceID/>"), {""}},
        {"no sourceID", columnObject(f, "<other>a.png</other>"), {}},
        {"no ModuleData", columnObject(f, "", "", false), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = decodeRecord(c.xml);
        ASSERT_TRUE(record);
        ASSERT_EQ(typeid(*record), typeid(VerSliderInteractiveEntity));
        EXPECT_EQ(static_cast<VerSliderInteractiveEntity&>(*record).itemArray, c.items);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(VerSliderInteractiveComponent));
        EXPECT_EQ(component->uicomponent != nullptr, !c.items.empty()) << "no pictures, no view";
    }
}

TEST(VerSliderInteractiveComponent, StacksThePicturesByTheirProportions) {
    ColumnPage page;
    page.picture("m/a.png", 100, 50);
    page.picture("m/img/b.png", 40, 80);
    page.picture("a.png", 100, 50);
    page.load({columnObject(gfx::Rect{10, 20, 200.9f, 300.6f},
                            "<sourceID>a.png</sourceID><sourceID>missing.png</sourceID>"
                            "<sourceID>img/b.png</sourceID><sourceID>../a.png</sourceID>"
                            "<sourceID>/etc/a.png</sourceID>")});
    auto& c = page.column();
    auto sv = c.curScrollView();
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv.get(), page.view("v").get());
    // The container places and sizes the view by the record afterwards.
    EXPECT_EQ(sv->frame(), (gfx::Rect{10, 20, 200.9f, 300.6f}));
    EXPECT_FALSE(sv->showsVerticalScrollIndicator);
    EXPECT_FALSE(sv->showsHorizontalScrollIndicator);
    std::vector<gfx::Rect> frames;
    std::vector<bool> shown;
    for (const auto& v : sv->subviews())
        if (auto* iv = dynamic_cast<ui::ImageView*>(v.get())) {
            frames.push_back(iv->frame());
            shown.push_back(iv->image() != nullptr);
        }
    // Width 200 (cut to whole points): 100 × 50 gives 100 high, 40 × 80 gives
    // 400; a missing picture, and pictures named outside the folder, take no
    // height and show nothing.
    EXPECT_EQ(frames, (std::vector<gfx::Rect>{
                          {0, 0, 200, 100}, {0, 100, 200, 0}, {0, 100, 200, 400}, {0, 500, 200, 0}, {0, 500, 200, 0}}));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(sv->contentSize(), (gfx::Size{200, 500}));
    EXPECT_EQ(c.lastOffset, -1);
}

TEST(VerSliderInteractiveComponent, RunsInWhenEnteringAndOutWhenLeavingARange) {
    ColumnPage page;
    page.open(ranged(kIn, "in", "100,300") + ranged(kOut, "out", "100,300"));
    page.scrollTo(50);
    EXPECT_EQ(page.ran(), Calls{});
    page.scrollTo(150);
    EXPECT_EQ(page.ran(), Calls{"goto in"});
    page.scrollTo(250);
    EXPECT_EQ(page.ran(), Calls{});
    page.scrollTo(350);
    EXPECT_EQ(page.ran(), Calls{"goto out"});
    page.scrollTo(400);
    EXPECT_EQ(page.ran(), Calls{});
    // Back in from below, and out over the top.
    page.scrollTo(299.7f);
    EXPECT_EQ(page.ran(), Calls{"goto in"}) << "299.7 counts as 299";
    page.scrollTo(20);
    EXPECT_EQ(page.ran(), Calls{"goto out"});
}

TEST(VerSliderInteractiveComponent, AJumpOverARangeRunsNothing) {
    ColumnPage page;
    page.open(ranged(kIn, "in", "100,300") + ranged(kOut, "out", "100,300"));
    page.scrollTo(50);
    page.scrollTo(350);
    EXPECT_EQ(page.ran(), Calls{});
    page.scrollTo(40);
    EXPECT_EQ(page.ran(), Calls{});
    EXPECT_EQ(page.column().lastOffset, 40);
}

TEST(VerSliderInteractiveComponent, TheFirstReportEntersRangesFromZeroAndBouncesCountAsZero) {
    ColumnPage page;
    page.open(ranged(kIn, "zero", "0,100") + ranged(kIn, "later", "10,100") + ranged(kOut, "zero-out", "0,100"));
    // The first report comes from -1: a bounce above the top is position 0.
    auto sv = page.column().curScrollView();
    sv->beginDrag({100, 100});
    sv->dragBy({0, 40});
    EXPECT_LT(sv->contentOffset().y, 0);
    EXPECT_EQ(page.ran(), (Calls{"goto zero"})) << "entered from -1; -1 was never inside";
    EXPECT_EQ(page.column().lastOffset, 0);
    // Still above the top: resting on the range's end, inside and outside
    // at once.
    sv->dragBy({0, 10});
    EXPECT_LT(sv->contentOffset().y, 0);
    EXPECT_EQ(page.ran(), (Calls{"goto zero", "goto zero-out"}));
    sv->endDrag({0, 0});
}

TEST(VerSliderInteractiveComponent, RestingOnAnEndRunsBothEveryReport) {
    ColumnPage page;
    page.open(ranged(kIn, "in", "100,300") + ranged(kOut, "out", "100,300"));
    page.scrollTo(50);
    page.scrollTo(100);
    EXPECT_EQ(page.ran(), Calls{"goto in"});
    // Moves of less than a point keep the position on 100.
    page.scrollTo(100.4f);
    EXPECT_EQ(page.ran(), (Calls{"goto in", "goto out"}));
    page.scrollTo(100.8f);
    EXPECT_EQ(page.ran(), (Calls{"goto in", "goto out"}));
}

TEST(VerSliderInteractiveComponent, OnlyValuesOfTwoPartsAreRanges) {
    struct Case { std::string value; bool runs; };
    const Case cases[] = {
        {"100,300", true}, {"100", false}, {"100,200,300", false}, {"", false}, {" 100x, 300.9px", true},
        {",300", true},    // the empty part reads as 0
        {"a,b", false},    // 0,0: the range [0, 0] is not entered from 50 to 150
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        ColumnPage page;
        page.open(ranged(kIn, "in", c.value));
        page.scrollTo(50);
        page.scrollTo(150);
        // ",300" is entered at the first report already (from -1 into [0, 300]).
        EXPECT_EQ(!page.ran().empty(), c.runs);
    }
}

TEST(VerSliderInteractiveComponent, ABehaviourThatChangesThePageEndsTheReport) {
    ColumnPage page;
    page.turner->gotoAnswer = true;
    page.open(ranged(kIn, "first", "100,300") + ranged(kIn, "second", "100,300") +
              behavior("BEHAVIOR_ON_MOUSE_DOWN", "FUNCTION_GOTO_PAGE", "", "other", "100,300"));
    page.scrollTo(50);
    page.scrollTo(150);
    EXPECT_EQ(page.ran(), Calls{"goto first"});
    EXPECT_EQ(page.column().lastOffset, 50) << "the position is not taken on";
    page.turner->gotoAnswer = false;
    page.scrollTo(160);
    EXPECT_EQ(page.ran(), (Calls{"goto first", "goto second"})) << "the range is still being entered from 50";
}

TEST(VerSliderInteractiveComponent, AColumnWithoutPicturesHasNoViewAndThePageLoads) {
    ColumnPage page;
    page.load({columnObject(gfx::Rect{0, 0, 200, 300}, "",
                            ranged(kIn, "in", "0,100"))});
    auto& c = page.column();
    EXPECT_FALSE(c.curScrollView());
    EXPECT_FALSE(c.uicomponent);
    page.run(0.5);
    EXPECT_EQ(page.ran(), Calls{});
}

} // namespace ver_slider_interactive_component_test
