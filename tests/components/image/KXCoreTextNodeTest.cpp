// A styled run of rich text: its creation style, what it reads from a
// "span" element (and from none: the paragraph break), and the colour rule
// of its "color" attribute.
#include "components/image/KXCoreTextNode.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kxcore_text_node_test {

// A parse failure is recorded as a test failure before nothing is returned. That matters because
// "decodeData" accepts an absent element as a paragraph break, so a malformed sample would
// otherwise be read as one.
std::optional<xml::Node> span(const std::string& xmlText) {
    auto doc = xml::Document::parse(xmlText);
    EXPECT_TRUE(doc) << xmlText;
    if (!doc) return std::nullopt;
    return doc->root();
}

// One step of an eight-bit channel is 1/255, about 0.0039, so a tolerance of 0.0001 forgives float
// rounding but still catches a channel that is off by one.
void expectColor(gfx::Color actual, gfx::Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

// The value of "ff8000": ff is 255 and gives 1, 80 is 128 and gives 128/255, 00 gives 0; alpha is
// always full.
const gfx::Color kOrange{1.0f, 128.0f / 255.0f, 0.0f, 1.0f};

TEST(KXCoreTextNode, StartsWhiteLeftAtTheDefaultSystemFont) {
    KXCoreTextNode node;
    EXPECT_EQ(node.alignment, KXCoreTextNode::kAlignLeft);
    EXPECT_FALSE(node.isUnderLine);
    // The text is absent at first, not empty. An empty span sets it to an empty string, so the two
    // states can be told apart.
    EXPECT_FALSE(node.text);
    EXPECT_EQ(node.color, gfx::Color::white());
    // A font of size 0 is drawn at the platform's default size.
    EXPECT_EQ(node.font, gfx::Font::system(0));
    // The family and the two traits are checked apart from the font's equality, so a failure shows
    // which part of the default differs.
    EXPECT_EQ(node.font.family(), gfx::Font::kSystemFamily);
    EXPECT_FALSE(node.font.isBold());
    EXPECT_FALSE(node.font.isItalic());
}

TEST(KXCoreTextNode, ReadsTheSpanAttributes) {
    // Every case states the whole outcome, so an attribute that spills over into another field is
    // caught too.
    struct Case {
        const char* name;
        std::string xml;
        std::string text;
        gfx::Font font;
        bool underline;
        gfx::Color color;
    };
    // Weight and style words are matched exactly: "Bold" with a capital stays plain. A size is
    // read from its leading number, so "22.5pt" gives 22.5 and "big" gives 0, the default size;
    // 1e30 is held at the maximum. A span without a colour turns black although the node was
    // created white, and the colour may come without its "#".
    const Case cases[] = {
        {"plain sized", R"(<span fontSize="18" color="#ff0000">Hello</span>)", "Hello", gfx::Font::system(18), false,
         gfx::Color::red()},
        {"bold", R"(<span fontSize="20" fontWeight="bold">B</span>)", "B", gfx::Font::boldSystem(20), false,
         gfx::Color::black()},
        {"italic", R"(<span fontSize="14" fontStyle="italic">I</span>)", "I", gfx::Font::italicSystem(14), false,
         gfx::Color::black()},
        {"bold wins over italic", R"(<span fontSize="14" fontWeight="bold" fontStyle="italic">BI</span>)", "BI",
         gfx::Font::boldSystem(14), false, gfx::Color::black()},
        {"words other than bold and italic", R"(<span fontSize="14" fontWeight="Bold" fontStyle="oblique">x</span>)",
         "x", gfx::Font::system(14), false, gfx::Color::black()},
        {"underline", R"(<span fontSize="12" textDecoration="underline" color="0000FF">u</span>)", "u",
         gfx::Font::system(12), true, gfx::Color::blue()},
        {"other decoration", R"(<span textDecoration="line-through">s</span>)", "s", gfx::Font::system(0), false,
         gfx::Color::black()},
        {"leading number of the size", R"(<span fontSize="22.5pt">n</span>)", "n", gfx::Font::system(22.5f), false,
         gfx::Color::black()},
        {"size without a number", R"(<span fontSize="big">n</span>)", "n", gfx::Font::system(0), false,
         gfx::Color::black()},
        {"size past any screen", R"(<span fontSize="1e30">n</span>)", "n",
         gfx::Font::system(KXCoreTextNode::kMaxFontSize), false, gfx::Color::black()},
        {"no attributes", "<span>plain</span>", "plain", gfx::Font::system(0), false, gfx::Color::black()},
        {"empty span", "<span/>", "", gfx::Font::system(0), false, gfx::Color::black()},
        {"Chinese text", R"(<span fontSize="16">中文字体</span>)", "中文字体", gfx::Font::system(16), false,
         gfx::Color::black()},
    };
    for (const auto& c : cases) {
        KXCoreTextNode node;
        // Set before decoding and different from the initial left, so the check at the end of the
        // loop can tell a kept alignment from a reset one.
        node.setAlignment(KXCoreTextNode::kAlignCenter);
        node.decodeData(span(c.xml));
        // Must be fatal, as the next line dereferences the optional text.
        ASSERT_TRUE(node.text) << c.name;
        EXPECT_EQ(*node.text, c.text) << c.name;
        EXPECT_EQ(node.font, c.font) << c.name;
        EXPECT_EQ(node.isUnderLine, c.underline) << c.name;
        expectColor(node.color, c.color, c.name);
        // The caller's alignment stays.
        EXPECT_EQ(node.alignment, KXCoreTextNode::kAlignCenter) << c.name;
    }
}

// Covers the other input of "decodeData": with no element the node gets fixed text, and its font,
// colour and underline stay as they were created.
TEST(KXCoreTextNode, NoElementMakesAParagraphBreakInTheCreationStyle) {
    KXCoreTextNode node;
    node.setAlignment(KXCoreTextNode::kAlignRight);
    node.decodeData(std::nullopt);
    ASSERT_TRUE(node.text);
    // A newline followed by twelve spaces, thirteen characters in all: the break also indents the
    // paragraph that follows it.
    EXPECT_EQ(*node.text, "\n" + std::string(12, ' '));
    EXPECT_EQ(*node.text, KXCoreTextNode::paragraphBreak());
    // A span without colour is black; the break keeps the creation white.
    EXPECT_EQ(node.color, gfx::Color::white());
    EXPECT_EQ(node.font, gfx::Font::system(0));
    EXPECT_FALSE(node.isUnderLine);
    EXPECT_EQ(node.alignment, KXCoreTextNode::kAlignRight);
}

TEST(KXCoreTextNode, ColourTexts) {
    // The text is optional because an absent attribute and an empty one are separate inputs, even
    // though both end as black.
    struct Case {
        std::optional<std::string> text;
        gfx::Color color;
    };
    // Blanks around the text, a "0x" in either case and a "#" after it are dropped, and exactly
    // six characters must remain. Pairs are then read one by one: in "1Z00G0" the pair "1Z" stops
    // after 1, and "G0" stops at once and gives 0. The length counts characters, not bytes: the
    // two Chinese characters take six bytes in UTF-8 but fill only the red pair, which reads as 0,
    // leaving ff for green.
    const Case cases[] = {
        {"#ff8000", kOrange},
        {"0Xff8000", kOrange},
        {"0xff8000", kOrange},
        {" \t FF8000 \n", kOrange},
        {"0X#ff8000", kOrange},
        {"#000000", gfx::Color::black()},
        {"#FFFFFF", gfx::Color::white()},
        {"#336699", gfx::Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
        // Too short, too long or absent: opaque black.
        {"#FFF", gfx::Color::black()},
        {"ABCDE", gfx::Color::black()},
        {"#ABCDEF0", gfx::Color::black()},
        {"", gfx::Color::black()},
        {std::nullopt, gfx::Color::black()},
        {"#FF80", gfx::Color::black()},
        // A pair counts its leading hexadecimal digits, none reading as 0.
        {"#1Z00G0", gfx::Color{1 / 255.0f, 0, 0, 1}},
        {"#GG8000", gfx::Color{0, 128 / 255.0f, 0, 1}},
        // Six characters that are not all ASCII count as six.
        {"中中ff00", gfx::Color{0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        // Puts the text in quotes so that blanks show in a failure message, and keeps an absent
        // text distinct from an empty one.
        const std::string what = c.text ? "\"" + *c.text + "\"" : std::string("absent");
        expectColor(KXCoreTextNode::hexStringToColor(c.text), c.color, what);
    }
}

} // namespace kxcore_text_node_test
