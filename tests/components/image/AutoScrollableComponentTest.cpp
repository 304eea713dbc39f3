// The auto-scrolling strip on a shown page, on the virtual clock: its
// record's readings and factory rows, the items laid out by their pictures'
// proportions, the speed made from the delay setting (the smallest for 0,
// negative and large settings), the movement each tick and the turn at
// both ends, swipes, item presses, stop, and pictures that are missing or
// named outside the publication folder.
#include "ImageFixture.h"

#include "components/image/AutoScrollableComponent.h"
#include "components/image/AutoScrollableEntity.h"

#include "page/ComponentCreator.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <typeinfo>

namespace auto_scrollable_component_test {

using namespace imagetest;

// The module name picks the direction: the Hor name gives a strip that moves sideways and the Ver
// name an upright one, both with the same record and component classes.
const char* const kHorizontal = "moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent";
const char* const kVertical = "moduleuicomponent.module.magazine::KXVerSlideshowImageUIComponent";

// Builds the text of one container with the ID "s", the name StripPage looks it up by. An empty
// behaviors string leaves out the whole element, and withModuleData set to false leaves out
// ModuleData itself, which is a different input from an empty one.
std::string stripObject(const char* module, gfx::Rect frame, const std::string& moduleData,
                        const std::string& behaviors = "", bool withModuleData = true) {
    std::ostringstream o;
    o << "<Container><ID>s</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>";
    if (!behaviors.empty()) o << "<Behaviors>" << behaviors << "</Behaviors>";
    // The source ID "m" is the folder under which the tests put their pictures, such as m/p0.png.
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>m</LocalSourceID><ModuleID>" << module << "</ModuleID>";
    if (withModuleData) o << "<ModuleData>" << moduleData << "</ModuleData>";
    o << "</Data></Component></Container>";
    return o.str();
}

// The names p0.png, p1.png and so on have to match the files that StripPage::open writes.
std::string sources(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<sourceID>p" + std::to_string(i) + ".png</sourceID>";
    return out;
}

std::string delay(const std::string& text) { return "<TimerDelay>" + text + "</TimerDelay>"; }

struct StripPage : ImagePage {
    // Pictures p0.png … of w × h pixels in the media folder.
    void open(const char* module, gfx::Rect frame, int pictures, const std::string& more = "",
              const std::string& behaviors = "", int w = 40, int h = 30) {
        // The pictures are written before load, since the items get their sizes from them while
        // the page is being built.
        for (int i = 0; i < pictures; ++i) picture("m/p" + std::to_string(i) + ".png", w, h);
        load({stripObject(module, frame, sources(pictures) + more, behaviors)});
    }
    // The strip is looked up by its ID at each call, so the helpers below work on the page as it
    // stands at that moment.
    AutoScrollableComponent& strip() {
        auto k = object("s");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<AutoScrollableComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    gfx::Point offset() { return strip().curScrollView()->contentOffset(); }
    // Keeps the buttons and skips other subviews, in the order in which the scroll view holds
    // them. The tests compare the frames by position, so this order matters.
    std::vector<gfx::Rect> items() {
        std::vector<gfx::Rect> out;
        for (const auto& v : strip().curScrollView()->subviews())
            if (dynamic_cast<ui::Button*>(v.get())) out.push_back(v->frame());
        return out;
    }
};

TEST(AutoScrollableEntity, ReadsItsPicturesAndDelayAndIsMadeByTheFactories) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> images;
        bool vertical;
        int timerDelay;
    };
    const gfx::Rect f{0, 0, 300, 100};
    // The delay is the leading whole number after blanks: " 12.7s" gives 12 and "fast" gives 0. A
    // negative value stays in the record as it is; the component evens it out when it makes the
    // speed. Without ModuleData the direction is still known, because it comes from the module
    // name.
    const Case cases[] = {
        {"sideways with a delay", stripObject(kHorizontal, f, sources(2) + delay("10")), {"p0.png", "p1.png"}, false,
         10},
        {"upright", stripObject(kVertical, f, sources(1) + delay("5")), {"p0.png"}, true, 5},
        {"no delay", stripObject(kHorizontal, f, sources(1)), {"p0.png"}, false, 0},
        {"a delay without a number", stripObject(kHorizontal, f, delay("fast")), {}, false, 0},
        {"a leading whole number", stripObject(kHorizontal, f, delay(" 12.7s")), {}, false, 12},
        {"a negative delay", stripObject(kHorizontal, f, delay("-4")), {}, false, -4},
        {"no ModuleData", stripObject(kVertical, f, "", "", false), {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = decodeRecord(c.xml);
        ASSERT_TRUE(record);
        // The exact type is asserted first, which is what makes the static_cast in the next
        // statement valid.
        ASSERT_EQ(typeid(*record), typeid(AutoScrollableEntity));
        const auto& e = static_cast<AutoScrollableEntity&>(*record);
        EXPECT_EQ(e.images, c.images);
        EXPECT_EQ(e.isVertical, c.vertical);
        EXPECT_EQ(e.timerDelay, c.timerDelay);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(AutoScrollableComponent));
        // Stopping drops the timer, so no movement goes on from a component that was made just for
        // this check.
        component->stop();
    }
}

TEST(AutoScrollableComponent, LaysItemsOutByTheirPicturesProportions) {
    {
        SCOPED_TRACE("sideways");
        StripPage page;
        page.picture("m/wide.png", 60, 30);
        page.picture("m/tall.png", 20, 40);
        // The container stands at (10, 20), but the item frames below start at (0, 0), as they are
        // relative to the scroll view.
        page.load({stripObject(kHorizontal, gfx::Rect{10, 20, 300, 100},
                               "<sourceID>wide.png</sourceID><sourceID>missing.png</sourceID>"
                               "<sourceID>tall.png</sourceID><sourceID>../wide.png</sourceID>")});
        auto sv = page.strip().curScrollView();
        EXPECT_EQ(sv.get(), page.view("s").get());
        EXPECT_FALSE(sv->isScrollEnabled()) << "the reader cannot drag the strip";
        EXPECT_FALSE(sv->showsHorizontalScrollIndicator);
        // A missing picture, or one outside the publication folder, keeps its
        // place with no width.
        EXPECT_EQ(page.items(), (std::vector<gfx::Rect>{
                                    {0, 0, 200, 100}, {200, 0, 0, 100}, {200, 0, 50, 100}, {250, 0, 0, 100}}));
        int tag = 0;
        for (const auto& v : sv->subviews())
            if (dynamic_cast<ui::Button*>(v.get())) {
                // The tag counts the items without a picture too, so it is the place in the list
                // of sources and not among the visible pictures.
                EXPECT_EQ(v->tag, tag++);
            }
        EXPECT_EQ(sv->contentSize(), (gfx::Size{250, 100}));
        // A proportion taken from a picture without a size would be zero divided by zero. One such
        // value would spread through the running x into the content size.
        EXPECT_TRUE(std::isfinite(sv->contentSize().width));
    }
    {
        SCOPED_TRACE("upright");
        StripPage page;
        page.open(kVertical, gfx::Rect{0, 0, 100, 300}, 2, "", "", 50, 75);
        // Upright items take the strip's width and get their height from the picture: 100 × 75 /
        // 50 = 150.
        EXPECT_EQ(page.items(), (std::vector<gfx::Rect>{{0, 0, 100, 150}, {0, 150, 100, 150}}));
        EXPECT_EQ(page.strip().curScrollView()->contentSize(), (gfx::Size{100, 300}));
    }
    {
        SCOPED_TRACE("no pictures");
        StripPage page;
        page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 0);
        EXPECT_TRUE(page.items().empty());
        page.run(1);
        // Without a delay setting the speed is 0.5, so an empty strip may stand one step away from
        // its start but must not drift further in the 100 ticks of this second.
        EXPECT_LE(std::abs(page.offset().x), 0.5f);
    }
}

TEST(AutoScrollableComponent, SpeedComesFromTheDelaySetting) {
    struct Case { const char* module; std::string more; float speed; };
    // The speed is 15 divided by the delay, with 0.5 as its lower limit: 10 gives 1.5, and 45
    // would give 0.33 and is raised. A negative delay would give a negative speed and 0 has no
    // quotient; both end at 0.5. The limit lies at 30, so 29 keeps its 0.517 while 31 with 0.484
    // is raised.
    const Case cases[] = {
        {kHorizontal, delay("10"), 1.5f}, {kHorizontal, delay("5"), 3.0f},  {kVertical, delay("5"), 3.0f},
        {kHorizontal, delay("30"), 0.5f}, {kHorizontal, delay("45"), 0.5f}, {kHorizontal, delay("-3"), 0.5f},
        {kHorizontal, delay("0"), 0.5f},  {kHorizontal, "", 0.5f},         {kHorizontal, delay("7"), float(15.0 / 7)},
        // Just above the smallest speed it stays; just below it is raised.
        {kHorizontal, delay("29"), float(15.0 / 29)}, {kHorizontal, delay("31"), 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more + (c.module == kVertical ? " upright" : " sideways"));
        StripPage page;
        page.open(c.module, gfx::Rect{0, 0, 100, 100}, 0, c.more);
        // Read before the clock has moved, so no turn at an end has changed the sign yet.
        EXPECT_FLOAT_EQ(page.strip().speed, c.speed);
        page.strip().stop();
    }
}

TEST(AutoScrollableComponent, MovesEachTickAndTurnsAtBothEnds) {
    // Four pictures 40 × 30 in a strip 100 high: items 133.3 wide, content
    // 533.3, a view of 300: the far end is at 233.3.
    StripPage page;
    page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 4, delay("10"));
    auto& s = page.strip();
    ASSERT_FLOAT_EQ(s.speed, 1.5f);
    ASSERT_TRUE(s.timer());
    EXPECT_DOUBLE_EQ(s.timer()->interval(), 0.01);
    const float far = 4 * 400.0f / 3 - 300;
    // One tick at a time.
    for (int k = 0; k < 5; ++k) {
        const float before = page.offset().x;
        // Calling the tick method directly leaves the clock out, so each pass is exactly one step.
        s.timerUpdate();
        EXPECT_FLOAT_EQ(page.offset().x - before, 1.5f);
    }
    // 150 points a second on the clock.
    const float x0 = page.offset().x;
    page.run(1.0);
    // 100 ticks of 1.5 make 150. The five steps before brought the strip to 7.5, so it ends near
    // 157.5, short of the far end, and no turn disturbs the sum. The tolerance allows for one tick
    // more or less.
    EXPECT_NEAR(page.offset().x - x0, 150, 1.5 + 1e-3);
    EXPECT_EQ(page.offset().y, 0);

    // Out to the far end and back to the start: never more than one step
    // past either end.
    float low = 1e9f, high = -1e9f;
    bool turnedBack = false;
    // From about 157 it takes some 51 ticks to the far end and some 156 back to the start, so 500
    // ticks hold both turns.
    for (int k = 0; k < 500; ++k) {
        page.run(0.01);
        const float x = page.offset().x;
        low = std::min(low, x);
        high = std::max(high, x);
        // The far end has to have been reached before a position at or below 0 counts, so this is
        // true just for a strip that went out and came back.
        if (high >= far && x <= 0) turnedBack = true;
    }
    EXPECT_GE(high, far);
    // The strip turns after it has passed an end, so it may overshoot by up to one step of 1.5;
    // the small extra is for float rounding.
    EXPECT_LE(high, far + 1.5f + 1e-3f);
    EXPECT_GE(low, -1.5f - 1e-3f);
    EXPECT_TRUE(turnedBack) << "the strip turned at the far end and came back to its start";
}

TEST(AutoScrollableComponent, AnUprightStripMovesThreeQuartersOfTheSpeed) {
    StripPage page;
    // Four items of 100 × 30 / 40 = 75 make 300 in a view of 200, so the far end is at 100 and the
    // three steps below stay well clear of a turn.
    page.open(kVertical, gfx::Rect{0, 0, 100, 200}, 4, delay("5"));
    auto& s = page.strip();
    for (int k = 0; k < 3; ++k) {
        const float before = page.offset().y;
        s.timerUpdate();
        // The delay of 5 gives a speed of 3, and three quarters of it is 2.25. The factor belongs
        // to the movement; the speed field itself stays at 3.
        EXPECT_FLOAT_EQ(page.offset().y - before, 2.25f);
        EXPECT_EQ(page.offset().x, 0);
    }
}

TEST(AutoScrollableComponent, AStripNoLongerThanItsViewShiftsByOneStepAtItsStart) {
    StripPage page;
    // One item is 133.3 wide in a view of 300, so there is no way to scroll. Both ends are met at
    // once, and the strip must swing between 0 and one step before it instead of drifting off.
    page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 1, delay("10"));
    for (int k = 0; k < 20; ++k) {
        page.strip().timerUpdate();
        const float x = page.offset().x;
        EXPECT_TRUE(x == 0 || x == -1.5f) << x;
    }
}

TEST(AutoScrollableComponent, SwipesSendItTowardsTheEndOrBackToTheStart) {
    StripPage page;
    page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 4, delay("10"));
    // 30 ticks of 1.5 bring the strip to about 45, between its ends, so a change of sign below
    // comes from a swipe and not from a turn.
    page.run(0.3);
    auto& s = page.strip();
    ASSERT_GT(s.speed, 0);
    ui::Touches::drag({250, 50}, {100, 50}, 0.1);   // to the left: already going there
    EXPECT_FLOAT_EQ(s.speed, 1.5f);
    ui::Touches::drag({100, 50}, {250, 50}, 0.1);   // to the right: back at once
    EXPECT_FLOAT_EQ(s.speed, -1.5f);
    ui::Touches::drag({100, 50}, {250, 50}, 0.1);
    // A swipe sets the direction instead of flipping it; a flip would send the strip forward again
    // here.
    EXPECT_FLOAT_EQ(s.speed, -1.5f) << "a second swipe the same way changes nothing";
    const float x = page.offset().x;
    page.run(0.1);
    EXPECT_LT(page.offset().x, x) << "moving towards the start";
    ui::Touches::drag({250, 50}, {100, 50}, 0.1);
    EXPECT_FLOAT_EQ(s.speed, 1.5f);

    // Upright: up sends it on, down back.
    StripPage upright;
    upright.open(kVertical, gfx::Rect{0, 0, 100, 150}, 4, delay("10"));
    upright.run(0.1);
    auto& u = upright.strip();
    ASSERT_GT(u.speed, 0);
    // The finger goes down from y = 20 to y = 140, which sends the strip back. The speed is still
    // 1.5 in size, since the three quarters apply just to the step.
    ui::Touches::drag({50, 20}, {50, 140}, 0.1);
    EXPECT_FLOAT_EQ(u.speed, -1.5f);
    ui::Touches::drag({50, 140}, {50, 20}, 0.1);
    EXPECT_FLOAT_EQ(u.speed, 1.5f);
}

TEST(AutoScrollableComponent, PressingAnItemRunsItsClickBehavioursUntilOneChangesThePage) {
    // The last argument names the item a behaviour belongs to, counted from 0. Items 2 and 3 are
    // pressed, so b2 answers to the first press, and a3 and c3 to the second. x3 has the right
    // item but another event, and d0 has no item value and must not run for these two.
    const std::string behaviors =
        behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "a3", "3") +
        behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "b2", "2") +
        behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN", "FUNCTION_GOTO_PAGE", "", "x3", "3") +
        behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "c3", "3abc") +
        behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "d0");
    for (bool pageChanges : {false, true}) {
        SCOPED_TRACE(pageChanges ? "the first changes the page" : "the page stays");
        StripPage page;
        // This is what the page turner answers to a request for a page. True means the page
        // changes, after which the remaining behaviours must not run.
        page.turner->gotoAnswer = pageChanges;
        // Items 100 wide in a strip 300 wide at (0, 0).
        page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 6, delay("10"), behaviors, 30, 30);
        page.run(0.05);
        page.strip().stop();
        const float x = page.offset().x;
        // Item 2 covers 200 to 300 of the content, so its middle is at 250; taking off the offset
        // gives the place on the screen.
        ui::Touches::tap({250 - x, 50});   // item 2's middle, wherever the strip stands
        page.run(0.1);
        EXPECT_EQ(page.turner->count("goto b2"), 1);
        page.turner->calls.clear();
        // With the strip moved on by 100, item 3 covers 200 to 300 on the screen and its middle is
        // at 250. The strip was stopped before, so no tick changes this offset.
        page.strip().curScrollView()->setContentOffset(gfx::Point{100, 0});
        ui::Touches::tap({250, 50});        // item 3
        page.run(0.1);
        EXPECT_EQ(page.turner->count("goto a3"), 1);
        EXPECT_EQ(page.turner->count("goto c3"), pageChanges ? 0 : 1) << "\"3abc\" reads as 3";
        EXPECT_EQ(page.turner->count("goto x3"), 0) << "other events do not run";
        EXPECT_EQ(page.turner->count("goto d0"), 0);
    }
}

TEST(AutoScrollableComponent, StopEndsTheMovementForGood) {
    StripPage page;
    page.open(kHorizontal, gfx::Rect{0, 0, 300, 100}, 4, delay("10"));
    // 20 ticks move the strip to about 30, so standing still after the stop can be told from
    // jumping back to the start.
    page.run(0.2);
    auto& s = page.strip();
    s.stop();
    EXPECT_FALSE(s.timer());
    const gfx::Point at = page.offset();
    page.run(1);
    EXPECT_EQ(page.offset(), at);
    // Playing goes through the container, the way a page would do it, and must not bring the
    // dropped timer back.
    page.object("s")->play();
    page.run(1);
    EXPECT_EQ(page.offset(), at) << "play does not restart the movement";
}

} // namespace auto_scrollable_component_test
