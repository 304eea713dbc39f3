// The rolling-text record: what each element of its "Data" element sets
// (one table), the shared static size it reads and writes, and the rich
// runs it reads from the markup of its text.
#include "RollingTextFixture.h"

#include "platform/base/UserDefaults.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <functional>

namespace rolling_text_entity_test {

using namespace texttest;

// Wraps the data in a 200 by 100 rolling text with the id "t" and sends it through the same
// decoder a page uses. A failed decode or a record of another class gives a null pointer.
// EXPECT_TRUE only reports that, so a caller that may get null has to assert before it reads a
// field.
std::shared_ptr<RollingTextEntity> record(const std::string& data) {
    auto r = std::dynamic_pointer_cast<RollingTextEntity>(
        imagetest::decodeRecord(rollingText("t", gfx::Rect{0, 0, 200, 100}, data)));
    EXPECT_TRUE(r) << data;
    return r;
}

// Looks the key up anew at each call, so a check sees what the latest decode left there. A null
// value means that no size is stored.
base::Value stored() { return base::UserDefaults::standard().get("SStaticFontSize"); }

// The fields of the record that the table checks.
struct Fields {
    // These defaults repeat the creation values checked in StartsWithItsCreationValues, so a case
    // sets only what its XML changes. A new default in the entity has to be repeated here, or the
    // cases that leave that field alone fail.
    bool enableNote = false;
    bool borderVisible = false;
    bool isStatic = false;
    bool isNewTextStyle = false;
    // The optional fields keep a missing element apart from an empty one: no TextContent leaves
    // the text unset, while an empty TextContent gives "".
    std::optional<std::string> text;
    std::optional<std::string> fontFamily;
    std::optional<std::string> textColor;
    std::optional<std::string> backColor;
    std::string textAlign = "left";
    float backAlpha = 0;
    float fontSize = 16;
    std::optional<std::string> borderColor;
    // Compared with the size of textNodeArray, which counts paragraph breaks as well as spans.
    std::size_t runs = 0;
};

// Builds the record without decoding, so these values come from the class itself and not from the
// reader.
TEST(RollingTextEntity, StartsWithItsCreationValues) {
    RollingTextEntity e;
    EXPECT_FALSE(e.enableNote);
    EXPECT_FALSE(e.borderVisible);
    EXPECT_FALSE(e.isStatic);
    EXPECT_FALSE(e.isNewTextStyle);
    EXPECT_FALSE(e.text);
    EXPECT_FALSE(e.fontFamily);
    EXPECT_FALSE(e.textColor);
    EXPECT_FALSE(e.backColor);
    EXPECT_EQ(e.textAlign, "left");
    EXPECT_EQ(e.backAlpha, 0);
    EXPECT_EQ(e.fontSize, 16);
    EXPECT_TRUE(e.textNodeArray.empty());
    EXPECT_FALSE(e.borderColor);
}

// Decodes each case and compares every member of Fields, so a case also proves that its elements
// leave the other fields alone.
TEST(RollingTextEntity, ReadsItsDataElement) {
    struct Case {
        const char* name;
        std::string data;
        // Receives a Fields with the default values and changes it into what the record should
        // hold.
        std::function<void(Fields&)> expect;
    };
    // The CDATA section makes the tags plain characters of TextContent instead of child elements.
    // The record's text is therefore the markup without the CDATA wrapper.
    const std::string markup = "<![CDATA[<TextFlow><p><span>a</span></p></TextFlow>]]>";
    // A Version that reads as the number 0 selects the rich format: "0", " 00", "new" and an empty
    // element do, 2 does not, and without the element the text stays plain. Of the text only an at
    // sign in first place is dropped, and only one: "@Hello @there" becomes "Hello @there", while
    // " x@y" begins with a space and is kept whole.
    const Case cases[] = {
        {"nothing", "", [](Fields&) {}},
        {"version 0 is rich", "<Version>0</Version>", [](Fields& f) { f.isNewTextStyle = true; }},
        {"version without digits is rich", "<Version>new</Version>", [](Fields& f) { f.isNewTextStyle = true; }},
        {"empty version is rich", "<Version/>", [](Fields& f) { f.isNewTextStyle = true; }},
        {"version 2 is plain", "<Version>2</Version>", [](Fields&) {}},
        {"version 00 is rich", "<Version> 00</Version>", [](Fields& f) { f.isNewTextStyle = true; }},
        {"at sign dropped", "<TextContent>@Hello @there</TextContent>",
         [](Fields& f) { f.text = "Hello @there"; }},
        {"only an at sign", "<TextContent>@</TextContent>", [](Fields& f) { f.text = ""; }},
        {"text kept", "<TextContent> x@y</TextContent>", [](Fields& f) { f.text = " x@y"; }},
        {"empty text", "<TextContent/>", [](Fields& f) { f.text = ""; }},
        {"border yes", "<borderVisible>true</borderVisible><borderColor>1;2;3</borderColor>",
         [](Fields& f) {
             // The flag is read leniently: "true" sets it, and so does " +007", where a space, a
             // sign and zeros come before a digit other than zero. "false" and "0" leave it off.
             f.borderVisible = true;
             f.borderColor = "1;2;3";
         }},
        {"border platform reading", "<borderVisible> +007</borderVisible>", [](Fields& f) { f.borderVisible = true; }},
        {"border no", "<borderVisible>false</borderVisible>", [](Fields&) {}},
        {"border zero", "<borderVisible>0</borderVisible>", [](Fields&) {}},
        {"comment", "<ViewTextCommentIsShow>YES</ViewTextCommentIsShow>", [](Fields& f) { f.enableNote = true; }},
        {"comment empty", "<ViewTextCommentIsShow/>", [](Fields&) {}},
        {"comment no", "<ViewTextCommentIsShow>no</ViewTextCommentIsShow>", [](Fields&) {}},
        {"layout format",
         "<defaultTextLayoutFormat><fontFamily>DejaVu Sans</fontFamily><fontSize>22.5</fontSize>"
         "<color>255;128;0</color><textAlign>center</textAlign></defaultTextLayoutFormat>",
         [](Fields& f) {
             f.fontFamily = "DejaVu Sans";
             // 22.5 has an exact binary form, so the plain equality check on floats below holds. A
             // size without digits reads as 0 and does not fall back to 16.
             f.fontSize = 22.5f;
             f.textColor = "255;128;0";
             f.textAlign = "center";
         }},
        {"layout format partly", "<defaultTextLayoutFormat><textAlign>right</textAlign></defaultTextLayoutFormat>",
         [](Fields& f) { f.textAlign = "right"; }},
        {"font size without number", "<defaultTextLayoutFormat><fontSize>big</fontSize></defaultTextLayoutFormat>",
         [](Fields& f) { f.fontSize = 0; }},
        {"background", "<bgcolor>255;0;0</bgcolor><bgalhpa>0.5</bgalhpa>",
         [](Fields& f) {
             f.backColor = "255;0;0";
             // The reader has to look for the element exactly as it is spelled in this case. With
             // the spelling of the next case the alpha stays 0.
             f.backAlpha = 0.5f;
         }},
        {"correctly spelled alpha is not read", "<bgcolor>1;1;1</bgcolor><bgalpha>1</bgalpha>",
         [](Fields& f) { f.backColor = "1;1;1"; }},
        {"not static", "<IsStaticText>false</IsStaticText>", [](Fields&) {}},
        {"runs in the plain format too", "<TextContent>" + markup + "</TextContent>",
         [](Fields& f) {
             f.text = "<TextFlow><p><span>a</span></p></TextFlow>";
             // One span gives one run, and the end of its paragraph adds a break: 2. The runs are
             // read although no Version is given.
             f.runs = 2;
         }},
        {"runs of the rich format", "<Version>0</Version><TextContent>" + markup + "</TextContent>",
         [](Fields& f) {
             f.isNewTextStyle = true;
             f.text = "<TextFlow><p><span>a</span></p></TextFlow>";
             f.runs = 2;
         }},
    };
    for (const auto& c : cases) {
        auto e = record(c.data);
        // Ends the whole test on a null record, because the checks below dereference it; the
        // remaining cases are then not run.
        ASSERT_TRUE(e) << c.name;
        Fields want;
        c.expect(want);
        EXPECT_EQ(e->enableNote, want.enableNote) << c.name;
        EXPECT_EQ(e->borderVisible, want.borderVisible) << c.name;
        EXPECT_EQ(e->isStatic, want.isStatic) << c.name;
        EXPECT_EQ(e->isNewTextStyle, want.isNewTextStyle) << c.name;
        EXPECT_EQ(e->text, want.text) << c.name;
        EXPECT_EQ(e->fontFamily, want.fontFamily) << c.name;
        EXPECT_EQ(e->textColor, want.textColor) << c.name;
        EXPECT_EQ(e->backColor, want.backColor) << c.name;
        EXPECT_EQ(e->textAlign, want.textAlign) << c.name;
        EXPECT_EQ(e->backAlpha, want.backAlpha) << c.name;
        EXPECT_EQ(e->fontSize, want.fontSize) << c.name;
        EXPECT_EQ(e->borderColor, want.borderColor) << c.name;
        EXPECT_EQ(e->textNodeArray.size(), want.runs) << c.name;
        // Only a static text touches the shared size.
        EXPECT_TRUE(stored().isNull()) << c.name;
    }
}

// The steps share one stored value and depend on their order: the first record must find no size
// stored, and each later one meets what the earlier ones left.
TEST(RollingTextEntity, TheFirstStaticTextSetsTheSharedSizeAndLaterOnesTakeIt) {
    auto first = record(plainData("one", 18, "<IsStaticText>true</IsStaticText>"));
    EXPECT_TRUE(first->isStatic);
    EXPECT_EQ(first->fontSize, 18);
    EXPECT_EQ(stored(), base::Value(18));

    // Authored with 30, but the stored 18 wins and is not overwritten. "1" marks a text as static
    // just as "true" does.
    auto second = record(plainData("two", 30, "<IsStaticText>1</IsStaticText>"));
    EXPECT_EQ(second->fontSize, 18);
    EXPECT_EQ(stored(), base::Value(18));

    // A text that is not static keeps its own size and stores nothing.
    auto plain = record(plainData("three", 40));
    EXPECT_EQ(plain->fontSize, 40);
    EXPECT_EQ(stored(), base::Value(18));

    // A fractional authored size is stored cut to an integer.
    base::UserDefaults::standard().remove("SStaticFontSize");
    // With the key removed, this text is again the first static one. It keeps its own 21.9 while
    // 21 is stored, cut and not rounded to 22, so a later static text would get 21.
    auto fractional = record(plainData("four", 21.9f, "<IsStaticText>true</IsStaticText>"));
    EXPECT_EQ(fractional->fontSize, 21.9f);
    EXPECT_EQ(stored(), base::Value(21));
    // Saved at once.
    EXPECT_EQ(base::UserDefaults::standard().snapshot().get("SStaticFontSize"), base::Value(21));
}

TEST(RollingTextEntity, OnlyANumberStoredUnderTheSharedKeyIsASize) {
    struct Case {
        const char* name;
        base::Value value;
        float size;   // the static text's size
        // What the key holds after decoding: a number stays as it was, and anything else is
        // replaced by the authored size.
        base::Value after;
    };
    // The stored real 19.7 gives the text 19 but stays 19.7 in the store. The text "24" and the
    // flag true are not converted to numbers, so the authored 14 is used and stored.
    const Case cases[] = {
        {"integer", base::Value(22), 22, base::Value(22)},
        {"real", base::Value(19.7), 19, base::Value(19.7)},
        {"text", base::Value("24"), 14, base::Value(14)},
        {"list", base::Value(base::Value::Array{base::Value(1)}), 14, base::Value(14)},
        {"flag", base::Value(true), 14, base::Value(14)},
    };
    for (const auto& c : cases) {
        // Overwrites what the previous case left, which keeps the cases independent of each other.
        base::UserDefaults::standard().set("SStaticFontSize", c.value);
        auto e = record(plainData("x", 14, "<IsStaticText>true</IsStaticText>"));
        EXPECT_EQ(e->fontSize, c.size) << c.name;
        EXPECT_EQ(stored(), c.after) << c.name;
    }
}

TEST(RollingTextEntity, ReadsOneRunPerSpanAndABreakAfterEachParagraph) {
    // The white space between the elements, the "b" element and the span under "div" must give no
    // runs; only spans inside a "p" count.
    const std::string markup = R"(<TextFlow>
        <p textAlign="right"><span fontSize="20">R1</span><span color="#ff0000">R2</span></p>
        <p textAlign="center"><span>C</span></p>
        <p textAlign="justify"><span>J</span></p>
        <p textAlign="left"><span>L</span></p>
        <p textAlign="middle"><span>U</span></p>
        <p><span>N</span><b>not a span</b></p>
        <p/>
        <div><span>outside a paragraph</span></div>
      </TextFlow>)";
    const auto runs = RollingTextEntity::readRuns(markup);
    struct Want {
        std::string text;
        std::uint8_t alignment;
    };
    const std::string br = KXCoreTextNode::paragraphBreak();
    // Seven spans and seven paragraph breaks make 14 runs. Alignment 0 stands for left, for the
    // unknown "middle" and for a missing attribute. A break has 0 even after a right-aligned
    // paragraph, so it does not take over its paragraph's alignment.
    const Want want[] = {
        {"R1", KXCoreTextNode::kAlignRight}, {"R2", KXCoreTextNode::kAlignRight}, {br, 0},
        {"C", KXCoreTextNode::kAlignCenter}, {br, 0},
        {"J", KXCoreTextNode::kAlignJustified}, {br, 0},
        {"L", 0}, {br, 0},
        {"U", 0}, {br, 0},
        {"N", 0}, {br, 0},
        {br, 0},   // an empty paragraph still ends with a break
    };
    // Must stop the test on a difference, since the loop uses one index for both lists.
    ASSERT_EQ(runs.size(), std::size(want));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i] && runs[i]->text) << i;
        EXPECT_EQ(*runs[i]->text, want[i].text) << i;
        EXPECT_EQ(runs[i]->alignment, want[i].alignment) << i;
    }
    EXPECT_EQ(runs[0]->font, gfx::Font::system(20));
    EXPECT_EQ(runs[1]->color, gfx::Color::red());
    // The breaks keep the creation white.
    EXPECT_EQ(runs[2]->color, gfx::Color::white());

    // Not markup with a root element: no runs.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("plain words"),
          std::optional<std::string>("<p><span>unclosed</p>")})
        EXPECT_TRUE(RollingTextEntity::readRuns(text).empty()) << text.value_or("(none)");

    // A declared entity is not expanded: no file's text enters the runs.
    const auto guarded = RollingTextEntity::readRuns(
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"injected\">]>"
        "<r><p><span>[&x;&y;]</span></p></r>");
    // The one span and its paragraph's break. The assertion has to come before the access to the
    // first run.
    ASSERT_EQ(guarded.size(), 2u);
    // Only the literal brackets remain, so neither the external entity x nor the internal entity y
    // has left any text.
    EXPECT_EQ(*guarded[0]->text, "[]");
}

} // namespace rolling_text_entity_test
