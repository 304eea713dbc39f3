#include "platform/gfx/AttributedString.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/FontSystem.h"
#include "platform/gfx/TextFrame.h"
#include "platform/gfx/TextIndex.h"
#include "platform/gfx/TextLayout.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cmath>

using namespace gfx;

namespace {

const char* kLong = "The quick brown fox jumps over the lazy dog and keeps running far away";

int inkPixels(const ImagePtr& image) {
    int n = 0;
    for (int y = 0; y < image->pixelSize().height; ++y)
        for (int x = 0; x < image->pixelSize().width; ++x) n += (image->pixelAt(x, y) >> 24) > 0;
    return n;
}

// Glyphs Pango could not find in any admitted font.
int unknownGlyphs(const std::string& text, const Font& font) {
    PangoLayout* layout = FontSystem::newLayout(text, font);
    int n = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return n;
}

float oneLine(const Font& font) { return TextLayout::measure("Ag", font).height; }

} // namespace

TEST(Font, FamiliesSizesAndMetrics) {
    EXPECT_EQ(Font::system(0).pointSize(), 12);
    EXPECT_EQ(Font::system(-3).pointSize(), 12);
    EXPECT_EQ(Font::boldSystem(NAN).pointSize(), 12);
    EXPECT_EQ(Font::system(17).family(), "DejaVu Sans");
    EXPECT_TRUE(Font::boldSystem(12).isBold());
    EXPECT_TRUE(Font::italicSystem(12).isItalic());

    auto named = Font::named("dejavu SANS", 20);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->family(), "DejaVu Sans");
    EXPECT_EQ(named->pointSize(), 20);
    EXPECT_TRUE(Font::named("WenQuanYi Micro Hei", 12));
    // Only the admitted families exist, whatever the machine has.
    EXPECT_FALSE(Font::named("Helvetica", 12));
    EXPECT_FALSE(Font::named("DejaVu Serif", 12));
    EXPECT_FALSE(Font::named("", 12));

    Font f = Font::system(12);
    EXPECT_GT(f.ascender(), 9);
    EXPECT_LT(f.ascender(), 12);
    EXPECT_LT(f.descender(), 0);
    EXPECT_GE(f.lineHeight(), f.ascender() - f.descender() - 0.01f);
    // Bold and the sheared italic are wider than the regular face.
    float regular = TextLayout::measure("Wide words", f).width;
    EXPECT_GT(TextLayout::measure("Wide words", Font::boldSystem(12)).width, regular);
}

TEST(TextLayout, MeasureRoundsUpAndWraps) {
    Font f = Font::system(12);
    Size one = TextLayout::measure("Hello", f);
    EXPECT_GT(one.width, 20);
    EXPECT_EQ(one.width, std::ceil(one.width));
    EXPECT_EQ(one.height, std::ceil(f.lineHeight() - 1e-3f));
    EXPECT_EQ(TextLayout::measure("", f), Size{});
    // A width or height of 0 is unbounded.
    EXPECT_EQ(TextLayout::measure("Hello", f, {0, 0}), one);

    Size unwrapped = TextLayout::measure(kLong, f);
    Size wrapped = TextLayout::measure(kLong, f, {100, 5000});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 3 * one.height - 1);
    EXPECT_EQ(unwrapped.height, one.height);
    // Explicit line breaks.
    EXPECT_NEAR(TextLayout::measure("a\nb\nc", f).height, 3 * 13.97, 1.5);
}

TEST(TextLayout, HeightCoversOnlyWholeLines) {
    Font f = Font::system(12);
    Size all = TextLayout::measure(kLong, f, {100, 5000});
    const float line = oneLine(f);
    int lines = int(std::lround(all.height / (f.lineHeight())));
    ASSERT_GE(lines, 4);
    struct Case {
        float height;
        int lines;
    } cases[] = {{f.lineHeight() * 2.5f, 2}, {f.lineHeight() * 2.0f + 0.01f, 2}, {f.lineHeight() * 0.5f, 0},
                 {5000, lines}};
    for (const auto& c : cases) {
        Size s = TextLayout::measure(kLong, f, {100, c.height});
        if (c.lines == 0) {
            EXPECT_EQ(s, Size{}) << c.height;
        } else {
            EXPECT_EQ(s.height, std::ceil(c.lines * f.lineHeight() - 1e-3f)) << c.height;
            EXPECT_LE(s.height, std::ceil(c.height)) << c.height;
        }
    }
    EXPECT_GT(line, 0);
}

TEST(TextLayout, BreakModesAndTruncation) {
    Font f = Font::system(12);
    // Character wrap fills the line; word wrap moves the whole word down.
    const float width = TextLayout::measure("aaaa b", f).width + 1;
    Size word = TextLayout::measure("aaaa bbbbbbbb", f, {width, 1000}, LineBreakMode::WordWrap);
    Size chars = TextLayout::measure("aaaa bbbbbbbb", f, {width, 1000}, LineBreakMode::CharWrap);
    EXPECT_LT(word.width, chars.width);
    // One character a line in a column 15 wide.
    Size column = TextLayout::measure("ABC", Font::system(15), {15, 1000}, LineBreakMode::CharWrap);
    EXPECT_NEAR(column.height, 3 * Font::system(15).lineHeight(), 1.5);

    // Truncation keeps to the lines that fit and to the width.
    for (LineBreakMode m : {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
        Size s = TextLayout::measure(kLong, f, {120, f.lineHeight() * 1.5f}, m);
        EXPECT_EQ(s.height, std::ceil(f.lineHeight() - 1e-3f)) << int(m);
        EXPECT_LE(s.width, 120) << int(m);
        EXPECT_GT(s.width, 60) << int(m);
    }
    // Drawn truncated text stays inside its rectangle.
    BitmapContext ctx({200, 40}, false, 1);
    ctx.setFillColor(Color::black());
    ctx.drawText(kLong, f, Rect(0, 0, 120, 20), LineBreakMode::TruncateTail, TextAlignment::Left);
    auto out = ctx.image();
    EXPECT_GT(inkPixels(out), 50);
    for (int y = 0; y < 40; ++y)
        for (int x = 121; x < 200; ++x) ASSERT_EQ(out->pixelAt(x, y), 0u) << x << "," << y;
}

// A long text is laid out only as far as it shows, from a beginning of it
// that wraps to two lines more than fit. A beginning cut inside a word puts
// that word's first piece on its last line, where the whole word would not
// go: here the piece, in the taller fallback font, makes its line too tall
// to fit, while the whole text's line is all plain and fits. What shows is
// still the whole text's lines.
TEST(TextLayout, ABeginningCutInsideAWordShowsTheWholeTextsLines) {
    const Font f = Font::system(12);
    const float width = 400;
    // Plain paragraphs up to byte 4092, the last a short line with room to
    // spare; then a word of sixty CJK characters held together by word
    // joiners, too wide for a line; then 100 KB more of plain words.
    const std::string paragraph = "A plain line of the text, in a few words.\n";
    std::string plain;
    while (plain.size() + paragraph.size() + 2 <= 4092) plain += paragraph;
    plain += std::string(4092 - plain.size() - 1, 'x') + " ";
    std::string word;
    for (int i = 0; i < 60; ++i) word += "\xE4\xB8\xAD\xE2\x81\xA0";  // U+4E2D U+2060
    std::string text = plain + word;
    while (text.size() < 100000) text += " and the text goes on";
    ASSERT_EQ(text.find("\xE4\xB8\xAD"), 4092u);

    // The height of the plain lines: the whole text's lines that fit it.
    const Size shown = TextLayout::measure(plain, f, {width, 0});
    ASSERT_GT(TextLayout::measure(word, f).width, width);
    ASSERT_GT(TextLayout::measure(plain + "\xE4\xB8\xAD", f, {width, 0}).height, shown.height);
    for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::Clip}) {
        SCOPED_TRACE(int(mode));
        EXPECT_EQ(TextLayout::measure(text, f, {width, shown.height}, mode), shown);
        auto picture = [&](const std::string& t) {
            BitmapContext ctx({width, shown.height}, false, 1);
            ctx.setFillColor(Color::black());
            ctx.drawText(t, f, Rect(0, 0, width, shown.height), mode, TextAlignment::Left);
            return ctx.image();
        };
        const ImagePtr whole = picture(text), plainOnly = picture(plain);
        int differing = 0;
        for (int y = 0; y < whole->pixelSize().height; ++y)
            for (int x = 0; x < whole->pixelSize().width; ++x)
                differing += whole->pixelAt(x, y) != plainOnly->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inkPixels(plainOnly), 5000);
    }
}

TEST(TextLayout, ChineseUsesTheFallbackFont) {
    Font f = Font::system(12);
    for (const char* text : {"分享到新浪微博", "   暂无搜寻结果", "確定"}) {
        Size s = TextLayout::measure(text, f);
        EXPECT_GT(s.width, 20) << text;
        EXPECT_GT(s.height, 10) << text;
        EXPECT_EQ(unknownGlyphs(text, f), 0) << text;
    }
    BitmapContext ctx({100, 20}, false, 1);
    ctx.setFillColor(Color::black());
    ctx.drawText("確定", f, Point{0, 0});
    EXPECT_GT(inkPixels(ctx.image()), 30);
}

TEST(TextLayout, AlignmentPlacesTheLine) {
    Font f = Font::system(12);
    auto firstInkColumn = [&](TextAlignment a) {
        BitmapContext ctx({200, 20}, false, 1);
        ctx.setFillColor(Color::black());
        ctx.drawText("Hi", f, Rect(0, 0, 200, 20), LineBreakMode::WordWrap, a);
        auto image = ctx.image();
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 20; ++y)
                if (image->pixelAt(x, y) >> 24) return x;
        return -1;
    };
    int left = firstInkColumn(TextAlignment::Left), centre = firstInkColumn(TextAlignment::Center),
        right = firstInkColumn(TextAlignment::Right), natural = firstInkColumn(TextAlignment::Natural);
    EXPECT_LT(left, 5);
    EXPECT_NEAR(centre, 100 - TextLayout::measure("Hi", f).width / 2, 3);
    EXPECT_GT(right, 180);
    EXPECT_EQ(natural, left);
}

TEST(TextIndex, MapsUtf16AndUtf8) {
    // "a", U+1F600 (a surrogate pair, 4 bytes), "中" (3 bytes), "b".
    TextIndex index("a\xF0\x9F\x98\x80\xE4\xB8\xAD" "b");
    EXPECT_EQ(index.utf16Length(), 5u);
    EXPECT_EQ(index.utf8Length(), 9u);
    struct Case {
        std::size_t u16, u8;
    } toBytes[] = {{0, 0}, {1, 1}, {2, 1} /* inside the pair */, {3, 5}, {4, 8}, {5, 9}, {99, 9}};
    for (const auto& c : toBytes) EXPECT_EQ(index.utf8Offset(c.u16), c.u8) << c.u16;
    struct Back {
        std::size_t u8, u16;
    } toUnits[] = {{0, 0}, {1, 1}, {3, 1} /* inside the sequence */, {5, 3}, {6, 3}, {8, 4}, {9, 5}};
    for (const auto& c : toUnits) EXPECT_EQ(index.utf16Offset(c.u8), c.u16) << c.u8;
    // A stray byte counts as one unit.
    EXPECT_EQ(TextIndex("a\xFF" "b").utf16Length(), 3u);
    EXPECT_EQ(TextIndex("").utf16Length(), 0u);
}

TEST(AttributedString, RunsSplitByUtf16Ranges) {
    TextAttributes plain;
    TextAttributes red;
    red.color = Color::red();
    red.name = "hot";
    AttributedString s("x\xF0\x9F\x98\x80yz", plain);
    EXPECT_EQ(s.length(), 5u);
    s.setAttributes({1, 3}, red);
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[0].range, (TextRange{0, 1}));
    EXPECT_EQ(s.runs()[1].range, (TextRange{1, 3}));
    EXPECT_EQ(s.runs()[2].range, (TextRange{4, 1}));
    EXPECT_EQ(s.attributesAt(2)->name, "hot");
    s.append("!", plain);
    EXPECT_EQ(s.runs().back().range, (TextRange{5, 1}));
    s.setAttributes({4, 100}, red);  // clipped to the text
    EXPECT_EQ(s.runs().back().range, (TextRange{4, 2}));
}

TEST(TextFrame, ParagraphsKeepTheirAlignmentAndLinesReportGeometry) {
    TextAttributes right;
    right.alignment = RunAlignment::Right;  // 1 in the run numbering
    right.name = "first";
    TextAttributes centre;
    centre.alignment = RunAlignment::Center;  // 2
    centre.font = Font::boldSystem(16);
    centre.name = "second";
    AttributedString text("Right\n", right);
    text.append("Centre", centre);
    TextFrame frame(text);
    const Rect rect(10, 20, 200, 100);
    auto lines = frame.lines(rect);
    ASSERT_EQ(lines.size(), 2u);

    Font f12 = Font::system(12);
    EXPECT_NEAR(lines[0].origin.x + lines[0].width, 200, 0.5);
    EXPECT_NEAR(lines[1].origin.x, (200 - lines[1].width) / 2, 0.5);
    // Baselines measured upward from the frame's bottom edge.
    EXPECT_NEAR(lines[0].origin.y, 100 - lines[0].ascent, 0.01);
    EXPECT_NEAR(lines[0].ascent, f12.ascender(), 0.5);
    EXPECT_GT(lines[1].ascent, lines[0].ascent);
    EXPECT_LT(lines[1].origin.y, lines[0].origin.y - lines[0].descent);
    EXPECT_EQ(lines[0].range, (TextRange{0, 6}));  // with its line break
    EXPECT_EQ(lines[1].range, (TextRange{6, 6}));
    ASSERT_FALSE(lines[1].runs.empty());
    EXPECT_EQ(lines[1].runs[0].name, "second");
    EXPECT_NEAR(lines[1].runs[0].width, lines[1].width, 0.01);

    // Hit test in view coordinates.
    float firstBaseline = rect.origin.y + (100 - lines[0].origin.y);
    auto hit = frame.indexAtPoint({rect.origin.x + lines[0].origin.x + 1, firstBaseline - 3}, rect);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, 0u);
    auto last = frame.indexAtPoint({rect.origin.x + 199, firstBaseline - 3}, rect);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, 4u);  // the final "t"
    EXPECT_FALSE(frame.indexAtPoint({50, rect.origin.y + 95}, rect));

    // Only whole lines: a frame one line high shows one.
    EXPECT_EQ(frame.lines(Rect(0, 0, 200, lines[0].ascent + lines[0].descent + 1)).size(), 1u);
    Size suggested = frame.suggestedSize({200, 0});
    EXPECT_EQ(suggested.height, std::ceil(suggested.height));
    EXPECT_GT(suggested.height, 30);
    EXPECT_LE(suggested.width, 200);
}

// A paragraph is aligned as its first character that is not blank: blanks
// carried over from the run before (a paragraph break and its indent) do
// not count, while words carried over do.
TEST(TextFrame, AParagraphIsAlignedAsItsFirstCharacterThatIsNotBlank) {
    TextAttributes left, right, centre;
    right.alignment = RunAlignment::Right;
    centre.alignment = RunAlignment::Center;
    struct Case {
        const char* name;
        std::string first;
        TextAttributes firstAttributes;
        std::string second;
        TextAttributes secondAttributes;
        RunAlignment expected;  // of the second paragraph
    } const cases[] = {
        {"blanks carried over", "First\n            ", left, "Second", right, RunAlignment::Right},
        {"a tab and a no-break space carried over", "First\n\t\xC2\xA0", left, "Second", centre, RunAlignment::Center},
        {"words carried over", "First\nSecond", centre, " goes on", left, RunAlignment::Center},
        {"nothing carried over", "First\n", centre, "Second", right, RunAlignment::Right},
    };
    const float width = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributedString text(c.first, c.firstAttributes);
        text.append(c.second, c.secondAttributes);
        TextFrame frame(text);
        const auto lines = frame.lines(Rect(0, 0, width, 100));
        ASSERT_EQ(lines.size(), 2u);
        const float free = width - lines[1].width;
        const float expected = c.expected == RunAlignment::Right ? free : c.expected == RunAlignment::Center ? free / 2 : 0;
        EXPECT_NEAR(lines[1].origin.x, expected, 0.5f);
        EXPECT_GT(free, 100);
    }
}

TEST(TextFrame, Utf16RangesAndDrawing) {
    TextAttributes a;
    a.color = Color::blue();
    a.underline = true;
    AttributedString text("\xF0\x9F\x98\x80 中文 ok", a);
    TextFrame frame(text);
    auto lines = frame.lines(Rect(0, 0, 300, 50));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].range, (TextRange{0, text.length()}));
    EXPECT_EQ(text.length(), 8u);
    std::size_t covered = 0;
    for (const auto& r : lines[0].runs) covered += r.range.length;
    EXPECT_EQ(covered, 8u);

    BitmapContext ctx({300, 50}, false, 1);
    frame.draw(ctx, Rect(0, 0, 300, 50));
    auto image = ctx.image();
    int blue = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint32_t p = image->pixelAt(x, y);
            if ((p >> 24) > 200 && (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 40) ++blue;
        }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(TextFrame(AttributedString()).suggestedSize({100, 100}), Size{});
}
