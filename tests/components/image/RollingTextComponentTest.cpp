// The rolling-text component on a page: the colour of its colour texts,
// the views of the plain and the rich format, the size changes from the
// slider and from a behaviour with the shared static size, its tap, its
// release, and the factory rows that make it.
#include "RollingTextFixture.h"

#include "components/image/LumoCoreTextView.h"

#include "page/ComponentCreator.h"
#include "page/KXContainer.h"
#include "page/KXContainerCreator.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextLayout.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace rolling_text_component_test {

using namespace texttest;
using imagetest::ImagePage;

// Long enough to wrap in the boxes used below, so heights depend on the font size and a wrong size
// shows up in the measured frame.
const std::string kWords = "The quick brown fox jumps over the lazy dog and keeps on running";

// The value all static texts share, null when nothing is stored. A test that expects null here
// relies on no earlier value being left under the key.
base::Value stored() { return base::UserDefaults::standard().get("SStaticFontSize"); }

// Works out the expected size with the platform's own text layout instead of fixed numbers, so the
// tests do not depend on font metrics. The width is the limit that matters; the height of 5000
// leaves ample room for the texts here. Measuring uses word wrap, although the label itself is set
// to CharWrap.
gfx::Size measured(const std::string& text, float size, float width) {
    return gfx::TextLayout::measure(text, gfx::Font::system(size), gfx::Size{width, 5000},
                                    gfx::LineBreakMode::WordWrap);
}

// Channels are compared with a small tolerance because they come from divisions such as 128 / 255.
// The checks are not fatal, so one bad colour reports all its wrong channels, with the case named
// by the last argument.
void expectColor(gfx::Color actual, gfx::Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

// Call it only for a component that has built its views: uicomponent must hold a ui::ScrollView. A
// comment text, for one, leaves uicomponent empty.
ui::ScrollView& scrollOf(RollingTextComponent& c) {
    auto* scroll = dynamic_cast<ui::ScrollView*>(c.uicomponent.get());
    EXPECT_TRUE(scroll);
    return *scroll;
}

TEST(RollingTextComponent, ColourTextsWithTheirAlpha) {
    // The text is optional because no text and an empty text differ: without text the colour is
    // clear whatever the alpha, while an empty text gives black that keeps its alpha.
    struct Case {
        std::optional<std::string> text;
        float alpha;
        gfx::Color color;
    };
    // An alpha from 0 up to the limit is used as it is, so 1.0005 is not cut down to 1; outside
    // that range it becomes 0, while the channels stay. The text must split into exactly three
    // parts: the closing semicolon of "255;0;0;" adds an empty fourth, which turns the colour
    // black. Spaces around a number are allowed and fractions count, so 10.5 becomes 10.5 / 255,
    // about 0.041.
    const Case cases[] = {
        {"255;0;0", 1, gfx::Color{1, 0, 0, 1}},
        {"255;0;0", 0.5f, gfx::Color{1, 0, 0, 0.5f}},
        {"255;0;0", 0, gfx::Color{1, 0, 0, 0}},         // no "bgalhpa": transparent
        {"255;0;0", 100, gfx::Color{1, 0, 0, 0}},       // above 1.001: transparent
        {"255;0;0", 1.0005f, gfx::Color{1, 0, 0, 1.0005f}},
        {"255;0;0", -1, gfx::Color{1, 0, 0, 0}},
        {"255;128;0", 1, gfx::Color{1, 128 / 255.0f, 0, 1}},
        {" 255; 128 ;0", 1, gfx::Color{1, 128 / 255.0f, 0, 1}},
        {"10.5;0;0", 1, gfx::Color{10.5f / 255, 0, 0, 1}},
        {"255;0", 1, gfx::Color{0, 0, 0, 1}},            // two parts: black
        {"255;0;0;", 0.7f, gfx::Color{0, 0, 0, 0.7f}},   // four parts
        {"red;green;blue", 1, gfx::Color{0, 0, 0, 1}},
        {"", 1, gfx::Color{0, 0, 0, 1}},
        {std::nullopt, 1, gfx::Color::clear()},          // no text: clear
        {std::nullopt, 0.5f, gfx::Color::clear()},
    };
    for (const auto& c : cases)
        expectColor(RollingTextComponent::getColorFromStr(c.text, c.alpha), c.color,
                    c.text.value_or("(none)") + " at " + std::to_string(c.alpha));
}

TEST(RollingTextComponent, PlainTextSitsInALabelAsTallAsItNeeds) {
    ImagePage page;
    page.load({rollingText("t", gfx::Rect{40, 50, 200, 60},
                           plainData(kWords, 18,
                                     "<borderVisible>true</borderVisible><borderColor>0;0;255</borderColor>"
                                     "<bgcolor>255;255;0</bgcolor><bgalhpa>0.5</bgalhpa>"))});
    RollingTextComponent& c = rolling(page, "t");
    ui::ScrollView& scroll = scrollOf(c);
    EXPECT_EQ(scroll.frame(), (gfx::Rect{40, 50, 200, 60}));
    auto label = c.label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), &scroll);
    const gfx::Size size = measured(kWords, 18, 200);
    EXPECT_GT(size.height, 60);   // longer than the box: it scrolls
    // The label takes the measured width, which can be less than the 200 of the box, since lines
    // break at words.
    EXPECT_EQ(label->frame(), (gfx::Rect{0, 0, size.width, size.height}));
    // The content width is that of the box, not of the label, so there is nothing to scroll
    // sideways; only the height follows the text.
    EXPECT_EQ(scroll.contentSize(), (gfx::Size{200, size.height}));
    EXPECT_EQ(label->text(), kWords);
    EXPECT_EQ(label->font(), gfx::Font::system(18));
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::CharWrap);
    EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Left);
    // The label takes no touches itself. Taps on the text must still reach the component, as the
    // behaviour test further down checks.
    EXPECT_FALSE(label->userInteractionEnabled());
    EXPECT_EQ(label->backgroundColor(), gfx::Color::clear());
    expectColor(label->textColor(), gfx::Color::black(), "text");
    EXPECT_EQ(scroll.layer()->borderWidth(), 1.0f);
    expectColor(scroll.layer()->borderColor(), gfx::Color::blue(), "border");
    expectColor(scroll.backgroundColor(), gfx::Color{1, 1, 0, 0.5f}, "background");
    EXPECT_FALSE(c.coreTextView);
    // The pointers are compared, not the contents: the component works on the page object's own
    // record and not on a copy.
    EXPECT_EQ(c.getRollingEntity().get(), page.object("t")->entity.get());
}

TEST(RollingTextComponent, PlainTextAlignmentColourAndFont) {
    struct Case {
        std::string more;
        gfx::TextAlignment alignment;
        gfx::Color color;
        gfx::Font font;
    };
    auto format = [](const std::string& inner) {
        return "<defaultTextLayoutFormat>" + inner + "</defaultTextLayoutFormat>";
    };
    // The first three formats give no size and expect 16, which is therefore the default.
    // "justify" has no counterpart here and falls back to Left.
    const Case cases[] = {
        {format("<textAlign>center</textAlign><color>255;0;0</color>"), gfx::TextAlignment::Center,
         gfx::Color::red(), gfx::Font::system(16)},
        {format("<textAlign>right</textAlign><color>0;0;255</color>"), gfx::TextAlignment::Right,
         gfx::Color::blue(), gfx::Font::system(16)},
        {format("<textAlign>justify</textAlign><color>0;255;0</color>"), gfx::TextAlignment::Left,
         gfx::Color::green(), gfx::Font::system(16)},
        // No colour: drawn in the clear colour.
        {format("<fontSize>20</fontSize>"), gfx::TextAlignment::Left, gfx::Color::clear(), gfx::Font::system(20)},
        {format("<fontFamily>WenQuanYi Micro Hei</fontFamily><fontSize>20</fontSize>"), gfx::TextAlignment::Left,
         gfx::Color::clear(), *gfx::Font::named("WenQuanYi Micro Hei", 20)},
        // A family the platform does not have: the system font.
        {format("<fontFamily>Helvetica</fontFamily><fontSize>20</fontSize>"), gfx::TextAlignment::Left,
         gfx::Color::clear(), gfx::Font::system(20)},
    };
    // A fresh page for each case, so no font or colour carries over from the case before. The text
    // mixes Chinese and Latin.
    for (const auto& c : cases) {
        ImagePage page;
        page.load({rollingText("t", gfx::Rect{0, 0, 300, 100}, "<TextContent>中文 text</TextContent>" + c.more)});
        auto label = rolling(page, "t").label();
        ASSERT_TRUE(label) << c.more;
        EXPECT_EQ(label->textAlignment(), c.alignment) << c.more;
        expectColor(label->textColor(), c.color, c.more);
        EXPECT_EQ(label->font(), c.font) << c.more;
        EXPECT_EQ(rolling(page, "t").currentFont(), c.font) << c.more;
    }
    // No text at all: an empty label of no size.
    ImagePage page;
    page.load({rollingText("t", gfx::Rect{0, 0, 300, 100}, "")});
    RollingTextComponent& c = rolling(page, "t");
    ASSERT_TRUE(c.label());
    EXPECT_EQ(c.label()->frame(), (gfx::Rect{0, 0, 0, 0}));
    // The width still comes from the box, although the label is 0 wide; only the height drops to
    // 0.
    EXPECT_EQ(scrollOf(c).contentSize(), (gfx::Size{300, 0}));
    // No border asked: none; no background: transparent.
    EXPECT_EQ(scrollOf(c).layer()->borderWidth(), 0.0f);
    EXPECT_TRUE(scrollOf(c).backgroundColor().isClear());
}

TEST(RollingTextComponent, RichTextSitsInATextViewFittedToItsRuns) {
    ImagePage page;
    const std::string markup =
        R"(<TextFlow><p textAlign="center"><span fontSize="24" color="#0000ff">标题 Title</span></p>)"
        R"(<p><span fontSize="16">)" + kWords + R"(</span></p></TextFlow>)";
    page.load({rollingText("t", gfx::Rect{10, 10, 250, 80}, richData(markup))});
    RollingTextComponent& c = rolling(page, "t");
    ui::ScrollView& scroll = scrollOf(c);
    // Fatal, because the reference taken below needs the view to exist. Rich and plain text
    // exclude each other: one fills coreTextView, the other label().
    ASSERT_TRUE(c.coreTextView);
    EXPECT_FALSE(c.label());
    LumoCoreTextView& view = *c.coreTextView;
    EXPECT_EQ(view.superview(), &scroll);
    EXPECT_EQ(view.autoresizingMask, unsigned(ui::FlexibleWidth | ui::FlexibleHeight));
    EXPECT_EQ(view.getNodeArray(), c.getRollingEntity()->textNodeArray);
    // Two paragraphs with one span each give four nodes: a text run and a paragraph break for
    // both. The processed string checked below is made of the same four pieces in the same order.
    EXPECT_EQ(view.getNodeArray().size(), 4u);
    EXPECT_EQ(view.frame().origin, (gfx::Point{0, 0}));
    EXPECT_EQ(view.frame().size.width, 250);
    // The 0 for the height does not cap the result: the fitted height comes out above the 80 of
    // the box, and this is what makes the text scroll.
    const float fitted = view.suggestedSizeConstrainedToSize(gfx::Size{250, 0}).height;
    EXPECT_GT(fitted, 80);
    EXPECT_EQ(view.frame().size.height, fitted);
    EXPECT_EQ(scroll.contentSize(), (gfx::Size{250, fitted}));
    EXPECT_EQ(*view.getProcessedString(),
              "标题 Title" + KXCoreTextNode::paragraphBreak() + kWords + KXCoreTextNode::paragraphBreak());

    // A size change leaves the rich text as it is.
    c.changeFontSize("40");
    // Sizes in rich text belong to the spans in the markup, here 24 and 16, so a single new size
    // is not applied: neither the view nor the box moves, unlike with plain text.
    EXPECT_EQ(view.frame().size.height, fitted);
    EXPECT_EQ(scroll.frame(), (gfx::Rect{10, 10, 250, 80}));
    EXPECT_EQ(scroll.contentSize(), (gfx::Size{250, fitted}));

    // Markup that does not parse gives no runs and an empty view.
    ImagePage broken;
    // Neither tag is closed, so the parse fails. The view is built all the same, which lets
    // callers use coreTextView for a rich text without asking whether its markup was good.
    broken.load({rollingText("t", gfx::Rect{0, 0, 250, 80}, richData("<TextFlow><p>"))});
    ASSERT_TRUE(rolling(broken, "t").coreTextView);
    EXPECT_TRUE(rolling(broken, "t").coreTextView->getNodeArray().empty());
    EXPECT_EQ(rolling(broken, "t").coreTextView->frame().size.height, 0);
}

// With no views, the new size can only be kept in the component. The notification is still
// observed, and handling it must not count on a label or a scroll view being there.
TEST(RollingTextComponent, ACommentTextBuildsNoViewAndFollowsSizesQuietly) {
    ImagePage page;
    page.load({rollingText("t", gfx::Rect{0, 0, 200, 50},
                           plainData("note", 14, "<ViewTextCommentIsShow>true</ViewTextCommentIsShow>"))});
    RollingTextComponent& c = rolling(page, "t");
    EXPECT_FALSE(c.uicomponent);
    EXPECT_FALSE(c.label());
    EXPECT_FALSE(c.commentTextView());
    base::NotificationCenter::defaultCenter().post("FontSizeChangeFromSlider", base::Value(20));
    EXPECT_EQ(c.currentFont(), gfx::Font::system(20));
}

TEST(RollingTextComponent, ASizeChangeMeasuresAPlainTextAgainAndNarrowsItsBox) {
    ImagePage page;
    page.load({rollingText("t", gfx::Rect{30, 40, 300, 100}, plainData(kWords, 14)),
               rollingText("short", gfx::Rect{0, 300, 300, 100}, plainData("Hi", 14))});
    RollingTextComponent& c = rolling(page, "t");
    c.changeFontSize("24");
    // The wrap limit is the box's authored width of 300, as the box has not been narrowed before
    // this first change.
    const gfx::Size t = measured(kWords, 24, 300);
    EXPECT_EQ(c.label()->font(), gfx::Font::system(24));
    EXPECT_EQ(c.label()->frame(), (gfx::Rect{0, 0, t.width, t.height}));
    // After a size change the content is as wide as the measured text. On loading it was as wide
    // as the box; the two agree again because the box narrows too.
    EXPECT_EQ(scrollOf(c).contentSize(), t);
    // The box keeps its place and height and narrows to the widest line.
    EXPECT_EQ(scrollOf(c).frame(), (gfx::Rect{30, 40, t.width, 100}));
    // Not static: nothing stored.
    EXPECT_TRUE(stored().isNull());

    RollingTextComponent& s = rolling(page, "short");
    s.changeFontSize("30");
    const gfx::Size hi = measured("Hi", 30, 300);
    // The text "Hi" shrinks the box from 300 to the width of two letters, while the height stays
    // at 100 even though one line needs less.
    EXPECT_EQ(scrollOf(s).frame(), (gfx::Rect{0, 300, hi.width, 100}));
    // The leading number of the text is the size.
    s.changeFontSize("12pt");
    EXPECT_EQ(s.label()->font(), gfx::Font::system(12));
}

TEST(RollingTextComponent, FollowsTheSliderNotification) {
    ImagePage page;
    page.load({rollingText("a", gfx::Rect{0, 0, 300, 100}, plainData(kWords, 14)),
               rollingText("b", gfx::Rect{0, 200, 300, 100}, plainData("Second", 14))});
    auto& center = base::NotificationCenter::defaultCenter();
    // One post reaches both components, with no target named: each of them observes the
    // notification for itself.
    center.post("FontSizeChangeFromSlider", base::Value(22));
    EXPECT_EQ(rolling(page, "a").label()->font(), gfx::Font::system(22));
    EXPECT_EQ(rolling(page, "b").label()->font(), gfx::Font::system(22));
    EXPECT_EQ(rolling(page, "a").label()->frame().size, measured(kWords, 22, 300));
    // A text object is read as a size too; no object changes nothing.
    center.post("FontSizeChangeFromSlider", base::Value("19"));
    EXPECT_EQ(rolling(page, "a").label()->font(), gfx::Font::system(19));
    center.post("FontSizeChangeFromSlider", base::Value());
    // A null value is ignored, so the 19 from the post before stays.
    EXPECT_EQ(rolling(page, "a").label()->font(), gfx::Font::system(19));
    // Whoever posts it.
    auto sender = base::make<base::Object>();
    center.post("FontSizeChangeFromSlider", base::Value::object(sender));
    // The posted object is neither a number nor a text, so it gives no size and the font stays at
    // 19. It must not be read as 0 or as the default size.
    EXPECT_EQ(rolling(page, "b").label()->font(), gfx::Font::system(19));

    // A released component no longer follows.
    const std::size_t observers = center.observerCount();
    page.pc->clean();
    // Work still waiting on the main loop runs first, so the observers are counted only once the
    // release has finished.
    base::RunLoop::main().runUntilIdle();
    // Each of the two components holds one observer, so the count falls by exactly 2. An observer
    // left behind would be called by the post below, after its component is gone.
    EXPECT_EQ(center.observerCount(), observers - 2);
    center.post("FontSizeChangeFromSlider", base::Value(30));
}

TEST(RollingTextComponent, StaticTextsShareTheReadersSizeAcrossPagesAndVisits) {
    ImagePage fixture;
    auto first = page("p1", {rollingText("s1", gfx::Rect{0, 0, 300, 100},
                                         plainData(kWords, 18, "<IsStaticText>true</IsStaticText>"))});
    // The first static text read stores its authored size.
    EXPECT_EQ(stored(), base::Value(18));
    // This page is read while 18 is stored, and that matters at the end of the test: the static s2
    // takes 18 into its record in place of the 30 in its data. The text n2 is not static and keeps
    // 30.
    auto second = page("p2", {rollingText("s2", gfx::Rect{0, 0, 300, 100},
                                          plainData(kWords, 30, "<IsStaticText>true</IsStaticText>")),
                              rollingText("n2", gfx::Rect{0, 200, 300, 100}, plainData(kWords, 30))});

    show(fixture, first);
    EXPECT_EQ(rolling(fixture, "s1").label()->font(), gfx::Font::system(18));
    // The reader picks 26 on the slider: stored at once.
    base::NotificationCenter::defaultCenter().post("FontSizeChangeFromSlider", base::Value(26));
    EXPECT_EQ(stored(), base::Value(26));
    EXPECT_EQ(base::UserDefaults::standard().snapshot().get("SStaticFontSize"), base::Value(26));

    // The next page: its static text takes the stored size, the other its own.
    show(fixture, second);
    // The size is looked up again when the page is shown. The record was read before the reader
    // chose 26, so relying on the value from that time would give 18.
    EXPECT_EQ(rolling(fixture, "s2").label()->font(), gfx::Font::system(26));
    EXPECT_EQ(rolling(fixture, "s2").label()->frame().size, measured(kWords, 26, 300));
    EXPECT_EQ(rolling(fixture, "n2").label()->font(), gfx::Font::system(30));

    // A behaviour's size change on a static text is stored as well.
    rolling(fixture, "s2").changeFontSize("21.8");
    // Stored as a whole number with the fraction cut off, not rounded: 21.8 becomes 21.
    EXPECT_EQ(stored(), base::Value(21));

    // Back to the first page, whose records were read before: shown as a
    // fresh page would be, at the shared size.
    show(fixture, first);
    // The record of s1 was read with 18 and last drawn at 26. Neither may win over the shared
    // size, which is now 21.
    EXPECT_EQ(rolling(fixture, "s1").label()->font(), gfx::Font::system(21));
    EXPECT_EQ(rolling(fixture, "s1").label()->frame().size, measured(kWords, 21, 300));

    // Once the book removed the shared size, the static text stores its
    // authored size again when it is shown.
    base::UserDefaults::standard().remove("SStaticFontSize");
    show(fixture, second);
    // With nothing stored, the size in the record counts. For s2 that is 18, taken over when its
    // page was read, and not the 30 in its data nor the 26 or 21 it was drawn at since. Showing it
    // puts the same 18 back into the store.
    EXPECT_EQ(rolling(fixture, "s2").label()->font(), gfx::Font::system(18));
    EXPECT_EQ(stored(), base::Value(18));
}

TEST(RollingTextComponent, ChangeSizeBehaviourAndTapsRunThroughTheContainer) {
    ImagePage page;
    page.picture("b.png", 10, 10);
    // The button names the text "t" as the target of its behaviour and passes the size as the text
    // "24", so the change has to find its way from one component to another through the page.
    page.load({rollingText("t", gfx::Rect{100, 100, 300, 200}, plainData(kWords, 14),
                           "<Behaviors>" + imagetest::behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p9") +
                               "</Behaviors>"),
               imagetest::imageObject("btn", gfx::Rect{500, 800, 100, 100}, "b.png", "",
                                      "<Behaviors>" +
                                          imagetest::behavior("BEHAVIOR_ON_CLICK", "FUNCTION_CHANGE_SIZE", "t", "24") +
                                          "</Behaviors>")});
    // The centre of the button, which covers 500 to 600 across and 800 to 900 down.
    ui::Touches::tap(gfx::Point{550, 850});
    RollingTextComponent& c = rolling(page, "t");
    EXPECT_EQ(c.label()->font(), gfx::Font::system(24));
    EXPECT_EQ(scrollOf(c).frame().size.width, measured(kWords, 24, 300).width);
    // A tap on the text runs its click behaviours.
    ui::Touches::tap(gfx::Point{110, 110});
    // The tap lies 10 points inside the corner of the text at (100, 100), so it still hits after
    // the size change has narrowed the box from the right.
    EXPECT_EQ(page.turner->count("goto p9"), 1);
}

TEST(RollingTextComponent, BothClassPathsMakeTheRecordAndTheComponent) {
    for (const std::string& className : {kRollingClass, kEnglishRollingClass}) {
        auto record = imagetest::decodeRecord(object(className, "t", gfx::Rect{0, 0, 100, 50}, plainData("x", 12)));
        ASSERT_TRUE(record) << className;
        // Comparing typeid asks for exactly this class; a cast would also let a derived class
        // pass.
        EXPECT_EQ(typeid(*record), typeid(RollingTextEntity)) << className;
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component) << className;
        EXPECT_EQ(typeid(*component), typeid(RollingTextComponent)) << className;
        // The component must hold the very record it was made from, since the two are compared as
        // pointers.
        EXPECT_EQ(component->containerEntity(), record);
    }
    EXPECT_TRUE(KXContainerCreator::isBuilt("RollingText", std::nullopt));
    EXPECT_EQ(typeid(*KXContainerCreator::createEntity("RollingText", std::nullopt)), typeid(RollingTextEntity));
    // Another record gets no views from this component.
    auto other = base::make<RollingTextComponent>();
    // A plain container record is not a rolling text, so the component finds no entity of its own
    // kind and stays empty.
    other->initWithEntity(std::make_shared<KXContainerEntity>());
    EXPECT_FALSE(other->uicomponent);
    EXPECT_FALSE(other->getRollingEntity());
    // There is neither an entity nor a label to work on; the call has to return without touching
    // either.
    other->changeFontSize("20");
}

TEST(RollingTextComponent, SizesThatAreNoNumberOrPastAnyScreenStayDrawable) {
    ImagePage page;
    page.load({rollingText("t", gfx::Rect{0, 0, 300, 100}, plainData(kWords, 14)),
               rollingText("huge", gfx::Rect{0, 200, 300, 100},
                           "<TextContent>x</TextContent><defaultTextLayoutFormat><fontSize>1e39</fontSize>"
                           "</defaultTextLayoutFormat>")});
    struct Case {
        const char* value;
        float drawnAt;
    };
    // What is not a positive number falls back to the default size. 1e39 lies beyond the largest
    // float, about 3.4e38, and would turn into infinity; 123456789 fits in a float but is far too
    // large to draw. Both are held at the maximum.
    const Case cases[] = {
        {"nan", gfx::Font::kDefaultSize},
        {"abc", gfx::Font::kDefaultSize},
        {"-5", gfx::Font::kDefaultSize},
        {"1e39", KXCoreTextNode::kMaxFontSize},
        {"123456789", KXCoreTextNode::kMaxFontSize},
    };
    RollingTextComponent& c = rolling(page, "t");
    // The same component goes through all the values in turn, so each change starts from the frame
    // the one before left. A size that is not finite would spoil the later cases as well.
    for (const auto& k : cases) {
        c.changeFontSize(k.value);
        EXPECT_EQ(c.label()->font().pointSize(), k.drawnAt) << k.value;
        const gfx::Rect f = scrollOf(c).frame();
        // The box takes its width from the measured text, so a bad font size would show up here
        // even if the label's font looked right.
        EXPECT_TRUE(std::isfinite(f.size.width) && std::isfinite(f.size.height)) << k.value;
        EXPECT_TRUE(std::isfinite(scrollOf(c).contentSize().height)) << k.value;
    }
    // An authored size past any screen is drawn at the largest size.
    EXPECT_EQ(rolling(page, "huge").label()->font().pointSize(), KXCoreTextNode::kMaxFontSize);
    // This size comes from the record and not from changeFontSize, so the limit has to hold when
    // the views are first built too.
    EXPECT_TRUE(std::isfinite(rolling(page, "huge").label()->frame().size.height));
}

} // namespace rolling_text_component_test
