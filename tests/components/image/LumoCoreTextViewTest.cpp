// The rich-text view on the project's fixed fonts: the processed text and
// the attributed string built from the runs, the height it fits to, the
// character under a point counted in UTF-16 units, the paragraph
// alignments, underline and colour as drawn, the hit test with its
// delegate, and a drawn view against its golden picture.
#include "components/image/KXCoreTextNode.h"
#include "components/image/LumoCoreTextView.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Touches.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Node = LumoCoreTextView::Node;

Node run(const std::string& text, float size = 20, gfx::Color color = gfx::Color::black(),
         std::uint8_t alignment = KXCoreTextNode::kAlignLeft, bool underline = false, bool bold = false) {
    auto node = std::make_shared<KXCoreTextNode>();
    node->text = text;
    node->font = bold ? gfx::Font::boldSystem(size) : gfx::Font::system(size);
    node->color = color;
    node->alignment = alignment;
    node->isUnderLine = underline;
    return node;
}

Node paragraphBreak() {
    auto node = std::make_shared<KXCoreTextNode>();
    node->decodeData(std::nullopt);
    return node;
}

base::Strong<LumoCoreTextView> viewOf(std::vector<Node> nodes, float width = 300) {
    auto view = LumoCoreTextView::create(gfx::Rect{0, 0, width, 0});
    view->setNodeArray(std::move(nodes));
    view->fitToSuggestedHeight();
    return view;
}

// The view drawn at one pixel a point on a transparent bitmap.
gfx::ImagePtr drawn(LumoCoreTextView& view) {
    const gfx::Rect b = view.bounds();
    gfx::BitmapContext ctx(b.size, false, 1);
    view.draw(ctx, gfx::Rect{0, 0, b.size.width, b.size.height});
    return ctx.image();
}

int alphaOf(std::uint32_t p) { return int(p >> 24); }
int redOf(std::uint32_t p) { return int((p >> 16) & 0xff); }
int greenOf(std::uint32_t p) { return int((p >> 8) & 0xff); }
int blueOf(std::uint32_t p) { return int(p & 0xff); }

// Columns with ink in one row.
int inkInRow(const gfx::Image& image, int y) {
    int n = 0;
    for (int x = 0; x < image.pixelSize().width; ++x) n += alphaOf(image.pixelAt(x, y)) > 100;
    return n;
}

} // namespace

TEST(LumoCoreTextView, StartsClearWithAStaleLayoutAndTakesTouches) {
    auto view = LumoCoreTextView::create(gfx::Rect{10, 20, 200, 50});
    EXPECT_EQ(view->frame(), (gfx::Rect{10, 20, 200, 50}));
    EXPECT_EQ(view->backgroundColor(), gfx::Color::clear());
    EXPECT_EQ(view->contentMode(), ui::ContentMode::Redraw);
    EXPECT_TRUE(view->userInteractionEnabled());
    EXPECT_FALSE(view->isLayoutUpToDate());
    EXPECT_FALSE(view->getProcessedString());
    EXPECT_TRUE(view->getURLs().empty());
    EXPECT_FALSE(view->framesetter);
}

TEST(LumoCoreTextView, ProcessedTextAndRunStylesFollowTheRunsInOrder) {
    auto red = run("Red", 18, gfx::Color::red(), KXCoreTextNode::kAlignRight, true);
    auto empty = run("", 30, gfx::Color::green());
    auto blue = run("中文", 24, gfx::Color::blue(), KXCoreTextNode::kAlignCenter);
    auto absent = std::make_shared<KXCoreTextNode>();   // no text: counts as empty
    auto view = viewOf({red, empty, blue, absent, paragraphBreak()});

    const std::string expected = "Red中文\n" + std::string(12, ' ');
    ASSERT_TRUE(view->getProcessedString());
    EXPECT_EQ(*view->getProcessedString(), expected);
    EXPECT_TRUE(view->isLayoutUpToDate());

    // Offsets in UTF-16 units: the empty run adds nothing, so the Chinese
    // run starts at 3 and takes 2 units.
    const gfx::AttributedString& s = view->getAttributedString();
    EXPECT_EQ(s.length(), 3u + 2u + 13u);
    const auto* a0 = s.attributesAt(0);
    const auto* a3 = s.attributesAt(3);
    const auto* a5 = s.attributesAt(5);
    ASSERT_TRUE(a0 && a3 && a5);
    EXPECT_EQ(a0->color, gfx::Color::red());
    EXPECT_TRUE(a0->underline);
    EXPECT_EQ(a0->alignment, gfx::RunAlignment::Right);
    EXPECT_EQ(a0->font, gfx::Font::system(18));
    EXPECT_EQ(a3->color, gfx::Color::blue());
    EXPECT_FALSE(a3->underline);
    EXPECT_EQ(a3->alignment, gfx::RunAlignment::Center);
    EXPECT_EQ(a3->font, gfx::Font::system(24));
    // The paragraph break keeps the creation white and the default font.
    EXPECT_EQ(a5->color, gfx::Color::white());
    EXPECT_EQ(a5->font, gfx::Font::system(0));

    // Two paragraphs of one span each: span, break, span, break.
    auto two = viewOf({run("First"), paragraphBreak(), run("Second"), paragraphBreak()});
    EXPECT_EQ(*two->getProcessedString(), "First\n" + std::string(12, ' ') + "Second\n" + std::string(12, ' '));
}

TEST(LumoCoreTextView, NewRunsOrAShapeMakeTheLayoutStaleUntilTheNextMeasurement) {
    auto view = viewOf({run("One")});
    EXPECT_EQ(*view->getProcessedString(), "One");
    view->setNodeArray({run("Two"), run("Three")});
    EXPECT_FALSE(view->isLayoutUpToDate());
    EXPECT_EQ(*view->getProcessedString(), "One");   // not rebuilt before it is needed
    view->suggestedSizeConstrainedToSize(gfx::Size{300, 1000});
    EXPECT_EQ(*view->getProcessedString(), "TwoThree");
    EXPECT_TRUE(view->isLayoutUpToDate());

    view->setPath(gfx::Rect{0, 0, 50, 50});
    EXPECT_FALSE(view->isLayoutUpToDate());
    // Shadows only redraw.
    view->suggestedSizeConstrainedToSize(gfx::Size{300, 1000});
    view->setShadowColor(gfx::Color::black());
    view->setShadowOffset(gfx::Size{1, 1});
    EXPECT_TRUE(view->isLayoutUpToDate());
}

TEST(LumoCoreTextView, FitsItsHeightToTheRunsAtItsWidth) {
    // No runs: zero, and a 0-high view.
    auto none = LumoCoreTextView::create(gfx::Rect{5, 6, 300, 40});
    EXPECT_EQ(none->suggestedSizeConstrainedToSize(gfx::Size{300, 1000}), (gfx::Size{0, 0}));
    none->fitToSuggestedHeight();
    EXPECT_EQ(none->frame(), (gfx::Rect{5, 6, 300, 0}));

    const float line20 = gfx::Font::system(20).lineHeight();
    const float line12 = gfx::Font::system(12).lineHeight();

    // One line of 20 points: the height of one such line.
    auto one = viewOf({run("Hello", 20)});
    EXPECT_NEAR(one->frame().size.height, std::ceil(line20), 1.0f);
    EXPECT_EQ(one->frame().size.width, 300);
    // A paragraph break adds a line of blanks in the default font.
    auto paragraph = viewOf({run("Hello", 20), paragraphBreak()});
    EXPECT_NEAR(paragraph->frame().size.height, std::ceil(line20 + line12), 1.0f);

    // A long run wraps into whole lines; a narrower view needs more of them.
    const std::string words = "The quick brown fox jumps over the lazy dog again and again";
    auto wide = viewOf({run(words, 20)}, 300);
    auto narrow = viewOf({run(words, 20)}, 150);
    const int wideLines = int(std::lround(wide->frame().size.height / line20));
    const int narrowLines = int(std::lround(narrow->frame().size.height / line20));
    EXPECT_GE(wideLines, 2);
    EXPECT_GT(narrowLines, wideLines);
    EXPECT_NEAR(narrow->frame().size.height, narrowLines * line20, 1.0f);

    // A height limit keeps whole lines only; sides are whole points.
    const gfx::Size limited = narrow->suggestedSizeConstrainedToSize(gfx::Size{150, line20 * 2 + 1});
    EXPECT_NEAR(limited.height, std::ceil(2 * line20), 1.0f);
    EXPECT_EQ(limited.width, std::ceil(limited.width));
    EXPECT_LE(limited.width, 150);

    // Chinese text is laid out in the CJK face and wraps between characters.
    auto chinese = viewOf({run("中文字体测试中文字体测试中文字体测试中文字体测试", 20)}, 100);
    EXPECT_GE(chinese->frame().size.height, 3 * line20 - 1);
}

TEST(LumoCoreTextView, CharacterIndexAtAPointCountsUtf16Units) {
    // "中文ab😀c": the emoji takes two units, so "c" is at 6.
    const gfx::Font font = gfx::Font::system(20);
    auto view = viewOf({run("中文ab\xF0\x9F\x98\x80" "c", 20)}, 400);
    ASSERT_GT(view->frame().size.height, 0);
    const float y = view->frame().size.height / 2;
    auto xAfter = [&](const std::string& prefix) { return gfx::TextLayout::measure(prefix, font).width; };
    struct Case {
        float x;
        std::size_t index;
    };
    const Case cases[] = {
        {2, 0},
        {xAfter("中") + 2, 1},
        {xAfter("中文") + 2, 2},
        {xAfter("中文a") + 2, 3},
        {xAfter("中文ab") + 3, 4},
        {xAfter("中文ab\xF0\x9F\x98\x80") + 2, 6},
    };
    for (const auto& c : cases) {
        auto index = view->characterIndexAtPoint(gfx::Point{c.x, y});
        ASSERT_TRUE(index) << c.x;
        EXPECT_EQ(*index, c.index) << c.x;
    }
    // Below the last line there is no character.
    EXPECT_FALSE(view->characterIndexAtPoint(gfx::Point{5, view->frame().size.height + 5}));

    // On the second paragraph the index goes on past the break.
    auto two = viewOf({run("ab", 20), paragraphBreak(), run("cd", 20)}, 400);
    const float secondLine = two->frame().size.height - 5;
    // The break's blanks are in the default 12-point font.
    const float blanks = gfx::TextLayout::measure(std::string(12, ' '), gfx::Font::system(12)).width;
    auto index = two->characterIndexAtPoint(gfx::Point{blanks + 2, secondLine});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 2u + 13u);
}

TEST(LumoCoreTextView, HitTestAnswersTheAddressOfTheRangeUnderThePoint) {
    const gfx::Font font = gfx::Font::system(20);
    auto view = viewOf({run("中文abcd", 20)}, 400);
    const float y = view->frame().size.height / 2;
    const float atB = gfx::TextLayout::measure("中文a", font).width + 2;

    // Nothing to find: an empty map, never none.
    EXPECT_EQ(view->dataForPoint(gfx::Point{atB, y}), base::Value::dict({}));

    view->setURLs({{"{0, 3}", "http://first"}, {"{3, 2}", "http://second"}});
    // "{0, 3}" holds index 0 to 2; "b" at index 3 is in the second range.
    base::Value data = view->dataForPoint(gfx::Point{atB, y});
    EXPECT_EQ(data.get(LumoCoreTextDataURL), base::Value("http://second"));
    data = view->dataForPoint(gfx::Point{2, y});
    EXPECT_EQ(data.get(LumoCoreTextDataURL), base::Value("http://first"));
    // Past the end of the typed width, or outside the lines: nothing.
    EXPECT_EQ(view->dataForPoint(gfx::Point{390, y}).size(), 0u);
    EXPECT_EQ(view->dataForPoint(gfx::Point{5, -3}).size(), 0u);
    // No run is named a link: no link keys.
    EXPECT_FALSE(view->dataForPoint(gfx::Point{2, y}).contains(LumoCoreTextDataFrame));
}

namespace {

class Listener : public LumoCoreTextViewDelegate {
public:
    bool received = true;   // answers the first operation
    bool touched = true;
    std::vector<std::string> calls;
    base::Value last;
    bool respondsToReceivedTouchOnData() const override { return received; }
    bool respondsToTouchedData() const override { return touched; }
    void coreTextViewReceivedTouchOnData(LumoCoreTextView&, const base::Value& data) override {
        calls.push_back("received");
        last = data;
    }
    void touchedDataInCoreTextView(const base::Value& data, LumoCoreTextView&) override {
        calls.push_back("touched");
        last = data;
    }
};

} // namespace

TEST(LumoCoreTextView, EndedTouchesGoToTheDelegateThroughTheHitTest) {
    auto window = ui::Window::create();
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto view = LumoCoreTextView::create(gfx::Rect{100, 200, 300, 0});
    view->setNodeArray({run("Link text here", 20)});
    view->fitToSuggestedHeight();
    view->setURLs({{"{0, 4}", "http://link"}});
    root->view()->addSubview(view);
    base::RunLoop::main().runUntilIdle();

    // No delegate: nothing to tell, and nothing breaks.
    ui::Touches::tap(gfx::Point{105, 210});

    auto listener = std::make_shared<Listener>();
    view->setDelegate(listener);
    ui::Touches::tap(gfx::Point{105, 210});
    ASSERT_EQ(listener->calls, std::vector<std::string>{"received"});
    EXPECT_EQ(listener->last.get(LumoCoreTextDataURL), base::Value("http://link"));

    // Only the second operation: it gets the data.
    listener->received = false;
    ui::Touches::tap(gfx::Point{395, 210});
    ASSERT_EQ(listener->calls.size(), 2u);
    EXPECT_EQ(listener->calls[1], "touched");
    EXPECT_EQ(listener->last.size(), 0u);

    // Neither: not asked.
    listener->touched = false;
    ui::Touches::tap(gfx::Point{105, 210});
    EXPECT_EQ(listener->calls.size(), 2u);
    view->removeFromSuperview();
}

TEST(LumoCoreTextView, ParagraphsTakeTheAlignmentOfTheirFirstRun) {
    const float width = 400;
    struct Case {
        std::uint8_t alignment;
        const char* name;
    };
    for (const Case c : {Case{KXCoreTextNode::kAlignLeft, "left"}, Case{KXCoreTextNode::kAlignRight, "right"},
                         Case{KXCoreTextNode::kAlignCenter, "centre"}}) {
        auto view = viewOf({run("Short", 20, gfx::Color::black(), c.alignment)}, width);
        auto lines = view->framesetter->lines(view->bounds());
        ASSERT_EQ(lines.size(), 1u) << c.name;
        const float free = width - lines[0].width;
        const float expected = c.alignment == KXCoreTextNode::kAlignLeft    ? 0
                               : c.alignment == KXCoreTextNode::kAlignRight ? free
                                                                            : free / 2;
        EXPECT_NEAR(lines[0].origin.x, expected, 1.0f) << c.name;
    }

    // Justified: every wrapped line but the last fills the width.
    const std::string words = "Justified text spreads its words so that each full line meets both edges of the box";
    auto justified = viewOf({run(words, 20, gfx::Color::black(), KXCoreTextNode::kAlignJustified)}, 300);
    auto left = viewOf({run(words, 20)}, 300);
    auto jl = justified->framesetter->lines(justified->bounds());
    auto ll = left->framesetter->lines(left->bounds());
    ASSERT_GE(jl.size(), 3u);
    ASSERT_EQ(jl.size(), ll.size());
    const auto leftImage = drawn(*left);
    const auto justifiedImage = drawn(*justified);
    ASSERT_TRUE(leftImage && justifiedImage);
    const gfx::Image& leftPicture = *leftImage;
    const gfx::Image& justifiedPicture = *justifiedImage;
    // The ink of the first line reaches further right when justified.
    auto rightmostInk = [](const gfx::Image& image, int y0, int y1) {
        int right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.pixelSize().width; ++x)
                if (alphaOf(image.pixelAt(x, y)) > 100) right = std::max(right, x);
        return right;
    };
    const int lineBottom = int(jl[0].ascent + jl[0].descent);
    EXPECT_GT(rightmostInk(justifiedPicture, 0, lineBottom), 290);
    EXPECT_LT(rightmostInk(leftPicture, 0, lineBottom), rightmostInk(justifiedPicture, 0, lineBottom));

    // The blanks of the break run open the next paragraph, which still
    // keeps the alignment of its own run.
    auto two = viewOf({run("Right", 20, gfx::Color::black(), KXCoreTextNode::kAlignRight), paragraphBreak(),
                       run("Next", 20, gfx::Color::black(), KXCoreTextNode::kAlignRight)},
                      width);
    auto tl = two->framesetter->lines(two->bounds());
    ASSERT_EQ(tl.size(), 2u);
    EXPECT_GT(tl[0].origin.x, width / 2);
    EXPECT_NEAR(tl[1].origin.x + tl[1].width, width, 1.0f);
}

// Paragraphs as the rolling text builds them: each paragraph's spans, then
// a left-aligned break run of a newline and blanks. Every paragraph after
// the first is drawn in its own alignment, not in the break's.
TEST(LumoCoreTextView, AParagraphAfterABreakIsDrawnInItsOwnAlignment) {
    const float width = 400;
    const std::string words = "Words enough to wrap: a paragraph that runs over two lines of the box at this size";
    struct Case {
        const char* name;
        std::uint8_t alignment;
    } const cases[] = {
        {"right", KXCoreTextNode::kAlignRight},
        {"centre", KXCoreTextNode::kAlignCenter},
        {"justified", KXCoreTextNode::kAlignJustified},
    };
    // The leftmost and rightmost ink in rows [y0, y1).
    auto inkSpan = [](const gfx::Image& image, int y0, int y1) {
        int left = image.pixelSize().width, right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.pixelSize().width; ++x)
                if (alphaOf(image.pixelAt(x, y)) > 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = viewOf({run("Left first", 20), paragraphBreak(),
                            run(words, 20, gfx::Color::black(), c.alignment), paragraphBreak()},
                           width);
        // The first paragraph's line, the second's (two or more), and the
        // blanks after the last break.
        const auto lines = view->framesetter->lines(view->bounds());
        ASSERT_GE(lines.size(), 4u);
        const auto picture = drawn(*view);
        ASSERT_TRUE(picture);
        // Rows of a line, from its baseline measured up from the bottom.
        auto rows = [&](const gfx::TextLine& line) {
            const float baseline = view->bounds().size.height - line.origin.y;
            return std::make_pair(int(std::ceil(baseline - line.ascent)), int(baseline + line.descent));
        };
        const auto [top0, bottom0] = rows(lines[0]);
        EXPECT_LT(inkSpan(*picture, top0, bottom0).first, 5);
        // The first line of the second paragraph, and its last.
        const auto [top1, bottom1] = rows(lines[1]);
        const auto [top2, bottom2] = rows(lines[lines.size() - 2]);
        const auto first = inkSpan(*picture, top1, bottom1);
        const auto last = inkSpan(*picture, top2, bottom2);
        ASSERT_GE(first.second, 0);
        ASSERT_GE(last.second, 0);
        const int freeRight = int(width) - 1 - last.second;
        switch (c.alignment) {
        case KXCoreTextNode::kAlignRight:
            EXPECT_GT(first.second, width - 4);
            EXPECT_GT(last.second, width - 4);
            break;
        case KXCoreTextNode::kAlignCenter:
            EXPECT_GT(freeRight, 20);
            // The blanks that open the paragraph count in its first line,
            // not in its last: the last is centred on its ink.
            EXPECT_NEAR(last.first, freeRight, 3);
            break;
        default:  // justified: the first line meets both edges, the last does not
            EXPECT_GT(first.second, width - 4);
            EXPECT_GT(freeRight, 20);
            break;
        }
    }
}

TEST(LumoCoreTextView, DrawsRunsInTheirColourWithTheirUnderline) {
    auto red = viewOf({run("MMMM", 30, gfx::Color::red())}, 120);
    auto underlined = viewOf({run("MMMM", 30, gfx::Color::blue(), KXCoreTextNode::kAlignLeft, true)}, 120);
    auto plain = viewOf({run("MMMM", 30, gfx::Color::blue())}, 120);
    ASSERT_EQ(red->frame().size.height, plain->frame().size.height);

    // Every inked pixel of the red run is red.
    const auto redPicture = drawn(*red);
    int inked = 0;
    for (int y = 0; y < redPicture->pixelSize().height; ++y)
        for (int x = 0; x < redPicture->pixelSize().width; ++x) {
            const std::uint32_t p = redPicture->pixelAt(x, y);
            if (alphaOf(p) < 200) continue;
            ++inked;
            EXPECT_GT(redOf(p), 200);
            EXPECT_LT(greenOf(p) + blueOf(p), 60);
        }
    EXPECT_GT(inked, 100);

    // The underline is a row below the baseline inked across the run that
    // the plain run leaves empty there.
    const auto u = drawn(*underlined);
    const auto p = drawn(*plain);
    auto lines = plain->framesetter->lines(plain->bounds());
    ASSERT_EQ(lines.size(), 1u);
    const int baseline = int(plain->frame().size.height - lines[0].origin.y);
    const int runWidth = int(lines[0].width);
    int underlineRows = 0;
    for (int y = baseline; y < u->pixelSize().height; ++y) {
        if (inkInRow(*u, y) > runWidth * 8 / 10 && inkInRow(*p, y) == 0) ++underlineRows;
    }
    EXPECT_GE(underlineRows, 1);
}

TEST(LumoCoreTextView, ShapesThatHoldNoTextDrawNothing) {
    auto view = viewOf({run("Text", 20)});
    view->setPath(gfx::Rect{0, 0, 0, 40});
    const auto picture = drawn(*view);
    ASSERT_TRUE(picture);
    int inked = 0;
    for (int y = 0; y < picture->pixelSize().height; ++y) inked += inkInRow(*picture, y);
    EXPECT_EQ(inked, 0);
    EXPECT_FALSE(view->characterIndexAtPoint(gfx::Point{2, 5}));
    EXPECT_EQ(view->dataForPoint(gfx::Point{2, 5}).size(), 0u);
}

namespace {

const std::string kGolden = std::string(BOOKLOOM_SOURCE_DIR) + "/tests/components/image/golden/rich_text.png";

struct Difference {
    double mean = 0;          // mean channel difference
    double farFraction = 0;   // pixels with a channel off by more than 8
};

Difference compare(const gfx::Image& a, const gfx::Image& b) {
    Difference d;
    const int w = a.pixelSize().width, h = a.pixelSize().height;
    long long total = 0, far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            int worst = 0;
            for (int shift : {24, 16, 8, 0}) {
                const int diff = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                total += diff;
                worst = std::max(worst, diff);
            }
            far += worst > 8;
        }
    d.mean = double(total) / (4.0 * w * h);
    d.farFraction = double(far) / (double(w) * h);
    return d;
}

} // namespace

// Set BOOKLOOM_UPDATE_GOLDENS=1 to write the current drawing as the new
// golden (then look at it).
TEST(LumoCoreTextView, DrawsARichPageAsItsGoldenPicture) {
    std::vector<Node> runs = {
        run("Rich text", 28, gfx::Color{0.1f, 0.2f, 0.6f, 1}, KXCoreTextNode::kAlignCenter, false, true),
        paragraphBreak(),
        run("Left in red, ", 18, gfx::Color::red()),
        run("underlined blue", 18, gfx::Color::blue(), KXCoreTextNode::kAlignLeft, true),
        run(" and plain black text that wraps onto a second line.", 18),
        paragraphBreak(),
        run("中文字体：富文本视图", 22, gfx::Color{0.8f, 0.3f, 0.0f, 1}, KXCoreTextNode::kAlignRight),
        paragraphBreak(),
    };
    auto view = viewOf(runs, 320);
    view->setBackgroundColor(gfx::Color::white());
    const auto picture = drawn(*view);
    ASSERT_TRUE(picture);
    if (std::getenv("BOOKLOOM_UPDATE_GOLDENS")) {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        const auto png = picture->encodePng();
        std::ofstream(kGolden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return;
    }
    const auto golden = gfx::Image::fromFile(kGolden);
    ASSERT_TRUE(golden) << "missing " << kGolden;
    ASSERT_EQ(golden->pixelSize(), picture->pixelSize());
    const Difference d = compare(*picture, *golden);
    EXPECT_LE(d.mean, 0.5);
    EXPECT_LE(d.farFraction, 0.002);

    // The golden is a real drawing: red, blue, orange-ish and dark ink.
    int red = 0, blue = 0, orange = 0;
    for (int y = 0; y < golden->pixelSize().height; ++y)
        for (int x = 0; x < golden->pixelSize().width; ++x) {
            const std::uint32_t p = golden->pixelAt(x, y);
            red += redOf(p) > 200 && greenOf(p) < 60 && blueOf(p) < 60;
            blue += blueOf(p) > 200 && redOf(p) < 60 && greenOf(p) < 60;
            orange += redOf(p) > 170 && greenOf(p) > 50 && greenOf(p) < 120 && blueOf(p) < 50;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_GT(orange, 50);
}
