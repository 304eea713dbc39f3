// The counter: its record read from page XML, the label and its colour
// rule, raising, lowering and resetting with their limits, the counter
// events, the book-wide shared count (with its reset when a book opens)
// and the factory rows.
#include "components/exercise/CounterComponent.h"
#include "components/exercise/CounterEntity.h"
#include "tests/components/exercise/CounterFixture.h"

#include "book/KXBookController.h"
#include "page/ComponentCreator.h"

#include "platform/base/Trace.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <typeinfo>

using namespace countertest;

namespace {

// The shared count belongs to the class and not to a page, so it outlives each test. It is unset
// before and after every test here, or a count left by one test would decide where the next global
// counter starts.
class Counter : public ::testing::Test {
protected:
    void SetUp() override { CounterComponent::resetGlobal(); }
    void TearDown() override { CounterComponent::resetGlobal(); }

    // The count events of a counter at these values, each marking its value.
    static std::string events(std::initializer_list<const char*> values) {
        // The value serves twice: as the event value to match and, after "at ", as the mark left
        // behind. With "9" the behaviour runs when the count becomes 9, and page.ran("at 9") then
        // finds one more mark.
        std::string s;
        for (const char* v : values) s += marker("BEHAVIOR_ON_COUNTER_NUMBER", std::string("at ") + v, v);
        return s;
    }

    // Built before SetUp runs, but it holds no counters until a test calls load, so the first
    // global counter of a test finds the count unset.
    ExercisePage page;
};

bool sameColor(gfx::Color a, gfx::Color b) {
    // Neighbouring channel values lie 1/255, about 0.004, apart, so this tolerance forgives
    // rounding but still tells them apart.
    auto near = [](float x, float y) { return std::abs(x - y) < 1e-4f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

} // namespace

TEST(CounterRecord, ReadsItsDataKeysWithTheSizeScaledVertically) {
    struct Case {
        const char* what;
        std::string data;
        float sy;
        bool isGlobal;
        int fontSize;
        std::string fontColor;
        int minValue, maxValue;
    };
    // In the second row 25 × 1.5 = 37.5 becomes 37. Numbers are read from their leading digits, so
    // " 7abc" gives 7 and "x9" gives 0. The colour text is kept with its blanks, since trimming is
    // left to colorWithHexString.
    const Case cases[] = {
        {"all keys", "<scope>global</scope><fontSize>20</fontSize><fontColor> 0xFF0000 </fontColor>"
                     "<minValue>-3</minValue><maxValue>12</maxValue>",
         1.0f, true, 20, " 0xFF0000 ", -3, 12},
        {"size scaled and cut toward zero", "<fontSize>25</fontSize>", 1.5f, false, 37, "", 0, 0},
        {"scope is exact text", "<scope>Global</scope>", 1.0f, false, 0, "", 0, 0},
        {"scope with blanks", "<scope> global</scope>", 1.0f, false, 0, "", 0, 0},
        {"leading numbers", "<minValue> 7abc</minValue><maxValue>x9</maxValue>", 1.0f, false, 0, "", 7, 0},
        {"nothing", "", 2.0f, false, 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the vertical scale varies; the horizontal one stays 1. The cast gives null for a
        // record of another class, which the next check catches before the fields are read.
        auto record = std::dynamic_pointer_cast<CounterEntity>(decodeRecord(counterObject("c", c.data), 1.0f, c.sy));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isGlobal, c.isGlobal);
        EXPECT_EQ(record->fontSize, c.fontSize);
        EXPECT_EQ(record->fontColor, c.fontColor);
        EXPECT_EQ(record->minValue, c.minValue);
        EXPECT_EQ(record->maxValue, c.maxValue);
    }
}

TEST(CounterColor, SixHexDigitsWithOptionalPrefixAndBlanksElseGrey) {
    const gfx::Color red = gfx::Color::fromRGBA(1, 0, 0, 1);
    const gfx::Color grey = gfx::Color::fromWhite(0.5f, 1);
    struct Case {
        const char* text;
        gfx::Color expected;
    };
    // The text is trimmed, loses one prefix and must then have six characters, read as three
    // pairs. "0x0xff00" leaves "0xff00", whose pairs 0x, ff and 00 give 0, 255 and 0, which is
    // green. "1G00ZZ" gives 1, 0 and 0. The last literal is written in two pieces because a
    // hexadecimal escape would otherwise take the zeros after it as more of its digits.
    const Case cases[] = {
        {"ff0000", red},
        {"FF0000", red},
        {"0xff0000", red},
        {"0XFF0000", red},
        {"  0xff0000\n", red},
        {"\t FF0000 \r\n", red},
        {"#ff0000", grey},
        {"#f00", grey},
        {"f00", grey},
        {"", grey},
        {"ff00000", grey},
        // Only one prefix goes; what is left reads as a pair that is no number.
        {"0x0xff00", gfx::Color::fromRGBA(0, 1, 0, 1)},
        {"336699", gfx::Color::fromRGBA(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1)},
        // Pairs that are not two hexadecimal digits read their leading
        // digits.
        {"1G00ZZ", gfx::Color::fromRGBA(1 / 255.0f, 0, 0, 1)},
        // Six characters (seven bytes): read, the first pair being no number.
        {"\xC3\xA9" "00000", gfx::Color::fromRGBA(0, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const gfx::Color got = CounterComponent::colorWithHexString(c.text);
        EXPECT_TRUE(sameColor(got, c.expected)) << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
}

TEST_F(Counter, LabelShowsTheStartingCountInTheRecordsFontAndColourAndFitsAfterATenthOfASecond) {
    // The minimum is also the starting count, hence "-4" below. The fixture gives each object a
    // width of 200, which the label keeps until it is fitted.
    page.load({counterObject("c", counterData(-4, 10, false, "0x00ff00"))});
    CounterComponent& c = page.counter("c");
    ASSERT_TRUE(c.display);
    EXPECT_EQ(c.uicomponent, c.display);
    EXPECT_EQ(page.text("c"), "-4");
    EXPECT_EQ(c.display->textAlignment(), gfx::TextAlignment::Left);
    EXPECT_FLOAT_EQ(c.display->font().pointSize(), 20.0f);
    EXPECT_TRUE(sameColor(c.display->textColor(), gfx::Color::fromRGBA(0, 1, 0, 1)));
    EXPECT_TRUE(sameColor(c.display->backgroundColor(), gfx::Color::clear()));
    EXPECT_FLOAT_EQ(c.display->frame().size.width, 200.0f) << "the page's frame until the fit";
    // The fit is delayed, so the loop has to run before the width changes. The result is compared
    // with the label's own sizeThatFits, which keeps font measurements out of the test.
    page.run(0.1);
    const gfx::Size fitted = c.display->sizeThatFits(c.display->bounds().size);
    EXPECT_FLOAT_EQ(c.display->frame().size.width, fitted.width);
    EXPECT_LT(c.display->frame().size.width, 200.0f);
}

TEST_F(Counter, PlusClampsToTheMaximumAndRunsTheEventsOfTheNewCount) {
    // The behaviour controller calls the counter for the three count
    // functions; here the reader's tap on another object runs them.
    const std::string plus5 = behavior("BEHAVIOR_ON_CLICK", "FUNCTION_COUNTER_PLUS", "c", "5");
    // The amount travels as the behaviour's value, so the tap on the button reaches the counter by
    // its ID, as an authored page would do it.
    page.load({counterObject("c", counterData(0, 10), events({"9", "10", "5"})),
               counterObject("button", counterData(0, 0), plus5)});
    CounterComponent& c = page.counter("c");
    c.addCount(9);
    EXPECT_EQ(page.text("c"), "9");
    EXPECT_EQ(page.ran("at 9"), 1);
    // 9 + 5 = 14 is cut to 10, and the events are matched against the 10. The mark for 5 must stay
    // absent, because 5 is the amount added and never a count reached.
    page.object("button")->component->onTapGesture();
    EXPECT_EQ(c.selfValue, 10);
    EXPECT_EQ(page.text("c"), "10");
    EXPECT_EQ(page.ran("at 10"), 1);
    EXPECT_EQ(page.ran("at 5"), 0);
    // The label is fitted at once after a change.
    EXPECT_FLOAT_EQ(c.display->frame().size.width, c.display->sizeThatFits(c.display->bounds().size).width);
}

TEST_F(Counter, CountFunctionsReachOnlyCounters) {
    // The three calls run in this order on one tap. Had the first reached the counter too, the
    // result would be 5 + 3 − 2 = 6 instead of 3.
    const std::string calls = behavior("BEHAVIOR_ON_CLICK", "FUNCTION_COUNTER_PLUS", "other", "3") +
                              behavior("BEHAVIOR_ON_CLICK", "FUNCTION_COUNTER_MINUS", "c", "2") +
                              behavior("BEHAVIOR_ON_CLICK", "FUNCTION_COUNTER_PLUS", "c", "many");
    page.load({counterObject("c", counterData(0, 10), ""),
               counterObject("button", counterData(0, 0), calls),
               "<Container><ID>other</ID><Component><ClassName>x</ClassName><Data/></Component></Container>"});
    page.counter("c").addCount(5);
    page.object("button")->component->onTapGesture();
    EXPECT_EQ(page.text("c"), "3") << "minus 2, then plus a value that is no number (0)";
}

TEST_F(Counter, LimitsBelongToTheDirection) {
    struct Step {
        const char* op;
        int amount;
        int expected;
    };
    struct Case {
        const char* what;
        int minValue, maxValue;
        std::vector<Step> steps;
    };
    // A raise checks just the maximum and a lowering just the minimum, even when the amount is
    // negative. With minimum 8 and maximum 3 the count starts at 8, adding 0 cuts it to 3,
    // subtracting 0 lifts it to 8, and adding 1 makes 9, cut to 3 again.
    const Case cases[] = {
        {"adding has no lower limit", 0, 10, {{"+", -3, -3}, {"+", 20, 10}}},
        {"subtracting has no upper limit", 0, 10, {{"-", -15, 15}, {"-", 30, 0}}},
        {"adding 0 keeps the count", 2, 10, {{"+", 0, 2}}},
        {"reset goes back to the minimum", 2, 10, {{"+", 5, 7}, {"r", 0, 2}}},
        {"minimum above maximum", 8, 3, {{"+", 0, 3}, {"-", 0, 8}, {"+", 1, 3}}},
        {"sums past the integer range saturate", 0, std::numeric_limits<int>::max(),
         {{"+", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
          {"+", 5, std::numeric_limits<int>::max()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again makes a new counter for each row, so no count carries over from the row
        // before.
        page.load({counterObject("c", counterData(c.minValue, c.maxValue))});
        CounterComponent& k = page.counter("c");
        EXPECT_EQ(k.selfValue, c.minValue);
        for (const auto& s : c.steps) {
            if (std::string_view(s.op) == "+") k.addCount(s.amount);
            if (std::string_view(s.op) == "-") k.delCount(s.amount);
            if (std::string_view(s.op) == "r") k.reset();
            EXPECT_EQ(k.selfValue, s.expected) << s.op << s.amount;
            EXPECT_EQ(page.text("c"), std::to_string(s.expected));
        }
    }
}

TEST_F(Counter, EventsRunInAuthoredOrderUntilOneChangesThePage) {
    // The click marker has a matching value but another event name, so it must not run when the
    // count reaches 3.
    page.load({counterObject("c", counterData(0, 10),
                             marker("BEHAVIOR_ON_COUNTER_NUMBER", "first", "3") +
                                 marker("BEHAVIOR_ON_CLICK", "click", "3") +
                                 marker("BEHAVIOR_ON_COUNTER_NUMBER", "second", "3") +
                                 marker("BEHAVIOR_ON_COUNTER_NUMBER", "zero", "none") +
                                 marker("BEHAVIOR_ON_COUNTER_NUMBER", "at 0", "0"))});
    CounterComponent& c = page.counter("c");
    // Adding 0 still runs the events of the unchanged count; an event value
    // that is no number matches 0.
    c.addCount(0);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"zero", "at 0"}));
    page.turner->calls.clear();
    c.addCount(3);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"first", "second"}));
    // A reset runs none, even at a count with events.
    page.turner->calls.clear();
    // Brings the count from 3 back to 0, which runs the events of 0. The list is emptied
    // afterwards so that whatever it holds later could come only from the reset.
    c.addCount(-3);
    page.turner->calls.clear();
    c.reset();
    EXPECT_TRUE(page.turner->calls.empty());
    // The first behaviour changes the page: the walk ends there.
    page.turner->gotoAnswer = true;
    // Subtracting −3 raises the count from 0 to 3, where both "first" and "second" match. The page
    // change reported by the first keeps the second from running, and the case also shows that a
    // lowering runs events.
    c.delCount(-3);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"first"}));
}

TEST_F(Counter, GlobalCountersShareOneCountClampedByTheCounterThatActs) {
    // The counters are made in list order, so the minimum of "a" sets the shared count and the 0
    // of "b" is not used.
    page.load({counterObject("a", counterData(2, 5, true), events({"5"})),
               counterObject("b", counterData(0, 20, true), events({"9"}))});
    CounterComponent& a = page.counter("a");
    CounterComponent& b = page.counter("b");
    EXPECT_EQ(CounterComponent::totalCount(), 2) << "the first global counter made sets it to its minimum";
    EXPECT_EQ(page.text("a"), "2");
    EXPECT_EQ(page.text("b"), "2") << "made while set: shows the shared count, not its own minimum";
    // 2 + 7 = 9 lies above the maximum of "a" but within that of "b", and the counter that acts
    // decides.
    b.addCount(7);
    EXPECT_EQ(CounterComponent::totalCount(), 9);
    EXPECT_EQ(page.ran("at 9"), 1);
    EXPECT_EQ(page.text("a"), "2") << "a change through another counter does not refresh the label";
    // 9 + 1 = 10 is cut to 5, so a raise can lower the shared count when another counter had taken
    // it past this one's maximum.
    a.addCount(1);
    EXPECT_EQ(CounterComponent::totalCount(), 5) << "clamped by a's maximum";
    EXPECT_EQ(page.ran("at 5"), 1);
    b.delCount(10);
    EXPECT_EQ(CounterComponent::totalCount(), 0) << "clamped by b's minimum";
    a.reset();
    EXPECT_EQ(CounterComponent::totalCount(), 2);
    EXPECT_EQ(a.selfValue, 0) << "a global counter keeps no count of its own";

    // Turning to another page keeps the shared count.
    b.addCount(4);
    page.load({counterObject("c", counterData(0, 10, true))});
    EXPECT_EQ(page.text("c"), "6");
    // A count that reaches exactly -1 reads as unset: the next global
    // counter made starts it at its own minimum.
    page.counter("c").delCount(0);
    // From 6, adding −7 gives −1. A raise has no lower limit, so it can go below the minimum of 0
    // and land on the very value that stands for unset.
    page.counter("c").addCount(-7);
    EXPECT_EQ(CounterComponent::totalCount(), -1);
    page.load({counterObject("d", counterData(3, 10, true))});
    EXPECT_EQ(CounterComponent::totalCount(), 3);
    EXPECT_EQ(page.text("d"), "3");
}

TEST_F(Counter, OwnCountsStartAtTheMinimumEachTimeThePageIsMade) {
    page.load({counterObject("c", counterData(1, 10))});
    page.counter("c").addCount(4);
    EXPECT_EQ(page.text("c"), "5");
    page.load({counterObject("c", counterData(1, 10))});
    EXPECT_EQ(page.text("c"), "1");
    EXPECT_EQ(CounterComponent::totalCount(), -1) << "own counters leave the shared count alone";
}

TEST_F(Counter, GlobalCountersTraceEachRaise) {
    std::vector<std::string> traces;
    // Other sources may trace as well, so only messages from the counter's own file are kept.
    base::setTraceSink([&](const base::TraceRecord& r) {
        if (r.file == "CounterComponent.cpp") traces.push_back(r.message);
    });
    page.load({counterObject("g", counterData(0, 10, true)), counterObject("own", counterData(0, 10))});
    page.counter("g").addCount(7);
    page.counter("g").addCount(7);
    // Guards the indexes up to 6 used below. The second raise shows the order of the messages: 14
    // is traced before the limit is applied and 10 after it.
    ASSERT_GE(traces.size(), 7u);
    EXPECT_EQ(traces[0], "beforeCount = 0");
    EXPECT_EQ(traces[1], "AfterCount = 7");
    EXPECT_EQ(traces[2], "final = 7");
    EXPECT_EQ(traces[4], "beforeCount = 7");
    EXPECT_EQ(traces[5], "AfterCount = 14");
    EXPECT_EQ(traces[6], "final = 10");
    traces.clear();
    page.counter("own").addCount(3);
    EXPECT_TRUE(traces.empty()) << "an own counter writes no trace";
    // The sink refers to the local list, which ends with this function, so an empty sink takes its
    // place.
    base::setTraceSink({});
}

TEST_F(Counter, OpeningABookUnsetsTheSharedCount) {
    page.load({counterObject("g", counterData(4, 10, true))});
    page.counter("g").addCount(2);
    ASSERT_EQ(CounterComponent::totalCount(), 6);

    const std::string folder = page.dir.path() + "/book";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the whole book is on disk
    // before it is loaded. One page in one section is enough to open it.
    std::ofstream(folder + "/book.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Book><BookInfo>"
                                           "<Name>Counting</Name><BookType>interact_book_hor</BookType>"
                                           "<BookNavType>threed_navigation_view</BookNavType>"
                                           "<BookWidth>1024</BookWidth><BookHeight>768</BookHeight></BookInfo>"
                                           "<Pages><Page><ID>p1</ID></Page></Pages><Sections><Section><Pages>"
                                           "<Page>p1</Page></Pages></Section></Sections></Book>\n";
    auto controller = base::make<KXBookController>();
    ASSERT_TRUE(controller->loadBookEntity(folder));
    const gfx::Size screen = ui::Screen::main().bounds().size;
    controller->setup({0, 0, screen.width, screen.height});
    EXPECT_EQ(CounterComponent::totalCount(), 6) << "only the opening resets it";
    controller->openBook();
    EXPECT_EQ(CounterComponent::totalCount(), -1);
    // The book is released and the loop emptied before the next page is loaded, so that work it
    // queued does not run in the middle of the last check.
    controller.reset();
    base::RunLoop::main().runUntilIdle();

    // The next global counter made starts afresh at its own minimum.
    page.load({counterObject("g", counterData(4, 10, true))});
    EXPECT_EQ(page.text("g"), "4");
}

TEST(CounterFactory, ClassNameMakesTheCounterRecordAndComponent) {
    auto record = decodeRecord(counterObject("c", counterData(0, 3)));
    ASSERT_TRUE(record);
    // Comparing typeid of the objects themselves demands the exact class; a cast would also accept
    // a class derived from it.
    EXPECT_EQ(typeid(*record), typeid(CounterEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(CounterComponent));
    EXPECT_EQ(component->containerEntity(), record);
}
