// Controls: button states and tracking, sliders, labels, image views,
// search bars, activity indicators and toolbars.
#include "UiFixture.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/FontSystem.h"
#include "platform/gfx/TextIndex.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Touches.h"

#include <cmath>
#include <cstdio>

namespace controls_test {

using namespace uitest;

namespace {
gfx::ImagePtr solid(float w, float h, gfx::Color c) {
    gfx::BitmapContext ctx({w, h}, false, 1);
    ctx.setFillColor(c);
    ctx.fillRect({0, 0, w, h});
    return ctx.image();
}

// A label 300 × 80 drawn at twice the scale: its picture, its text
// rectangle, and the longest text handed to one layout meanwhile.
struct LabelShown {
    gfx::ImagePtr picture;
    gfx::Rect rect;
    std::size_t handed = 0;
};

LabelShown shownLabel(const std::string& text, int lines, gfx::LineBreakMode mode, gfx::TextAlignment alignment) {
    auto l = ui::Label::create({0, 0, 300, 80});
    l->setNumberOfLines(lines);
    l->setLineBreakMode(mode);
    l->setTextAlignment(alignment);
    l->setText(text);
    gfx::FontSystem::resetLongestLayoutText();
    gfx::BitmapContext ctx({300, 80}, false, 2);
    l->draw(ctx, l->bounds());
    LabelShown shown;
    shown.rect = l->textRect();
    shown.handed = gfx::FontSystem::longestLayoutText();
    shown.picture = ctx.image();
    return shown;
}

// Pixels that differ between two pictures of one size.
int differingPixels(const gfx::Image& a, const gfx::Image& b) {
    int differing = 0;
    for (int y = 0; y < a.pixelSize().height; ++y)
        for (int x = 0; x < a.pixelSize().width; ++x) differing += a.pixelAt(x, y) != b.pixelAt(x, y);
    return differing;
}

int inkedPixels(const gfx::Image& image) {
    int inked = 0;
    for (int y = 0; y < image.pixelSize().height; ++y)
        for (int x = 0; x < image.pixelSize().width; ++x) inked += image.pixelAt(x, y) != 0;
    return inked;
}

struct LabelCase {
    const char* name;
    int lines;
    gfx::LineBreakMode mode;
    gfx::TextAlignment alignment;
};

// Expects a label to show `text` exactly as it shows `alike` (the same
// text rectangle and pixels, more than `ink` of them inked), while no
// layout is handed more than `most` bytes of `text`.
void expectShownAlike(const std::string& text, const std::string& alike, const LabelCase& c, std::size_t most,
                      int ink) {
    const LabelShown shown = shownLabel(text, c.lines, c.mode, c.alignment);
    const LabelShown shownAlike = shownLabel(alike, c.lines, c.mode, c.alignment);
    EXPECT_EQ(shown.rect, shownAlike.rect);
    ASSERT_EQ(shown.picture->pixelSize(), shownAlike.picture->pixelSize());
    EXPECT_EQ(differingPixels(*shown.picture, *shownAlike.picture), 0);
    EXPECT_GT(inkedPixels(*shownAlike.picture), ink);
    EXPECT_LE(shown.handed, most) << "of " << text.size() << " bytes";
}

// A text of at least `units` UTF-16 units made of `piece` again and again.
std::string repeated(const std::string& piece, std::size_t units) {
    const std::size_t each = gfx::TextIndex(piece).utf16Length();
    std::string out;
    for (std::size_t n = 0; n < units; n += each) out += piece;
    return out;
}
} // namespace

class Controls : public UiTest {
protected:
    base::Strong<base::Object> target = base::make<base::Object>();
};

TEST_F(Controls, ButtonStateLookupFallsBackToNormal) {
    auto b = ui::Button::create();
    auto n = solid(4, 4, gfx::Color::red()), s = solid(4, 4, gfx::Color::green()), sh = solid(4, 4, gfx::Color::blue());
    b->setImage(n, ui::ControlStateNormal);
    b->setImage(s, ui::ControlStateSelected);
    b->setTitle("off", ui::ControlStateNormal);
    EXPECT_EQ(ui::ControlStateSelected | ui::ControlStateHighlighted, 5u);
    struct Case {
        bool selected, highlighted, enabled;
        gfx::ImagePtr expect;
    } cases[] = {
        {false, false, true, n},
        {true, false, true, s},
        {false, true, true, n},    // no highlighted picture: the normal one
        {true, true, true, n},     // 5 not set: the normal pictures
        {false, false, false, n},  // disabled
    };
    for (auto& c : cases) {
        b->setSelected(c.selected);
        b->setHighlighted(c.highlighted);
        b->setEnabled(c.enabled);
        EXPECT_EQ(b->currentImage(), c.expect);
        EXPECT_EQ(b->currentTitle(), "off");
    }
    b->setImage(sh, ui::ControlStateSelected | ui::ControlStateHighlighted);
    b->setEnabled(true);
    b->setSelected(true);
    b->setHighlighted(true);
    EXPECT_EQ(b->state(), 5u);
    EXPECT_EQ(b->currentImage(), sh);
    // Never sized from its pictures.
    EXPECT_EQ(b->frame().size, (gfx::Size{0, 0}));
}

namespace {
// Disabled: no tracking, and the touch goes no further.
struct Under : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using ui::View::View;
    Under() = default;

public:
    int touches = 0;
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { ++touches; }
};
} // namespace

TEST_F(Controls, ButtonTrackingSendsItsEvents) {
    auto b = ui::Button::create(gfx::Rect{100, 100, 100, 50});
    content().addSubview(b);
    Log log;
    b->addTarget(target, [&] { log.add("down"); }, ui::ControlEventTouchDown);
    b->addTarget(target, [&] { log.add("upInside"); }, ui::ControlEventTouchUpInside);
    b->addTarget(target, [&] { log.add("upOutside"); }, ui::ControlEventTouchUpOutside);
    b->addTarget(target, [&] { log.add("cancel"); }, ui::ControlEventTouchCancel);

    ui::Touches::down(1, {150, 120});
    loop().advance(0);
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(log.joined(), "down");
    // 60 points outside the bounds still counts as inside.
    ui::Touches::move(1, {260, 120});
    loop().advance(0);
    EXPECT_TRUE(b->isHighlighted());
    ui::Touches::move(1, {280, 120});
    loop().advance(0);
    EXPECT_FALSE(b->isHighlighted());
    ui::Touches::up(1);
    loop().advance(0);
    EXPECT_EQ(log.joined(), "down upOutside");

    log.clear();
    ui::Touches::tap({150, 120});
    EXPECT_EQ(log.joined(), "down upInside");
    log.clear();
    ui::Touches::down(1, {150, 120});
    ui::Touches::cancel(1);
    loop().advance(0);
    EXPECT_EQ(log.joined(), "down cancel");
    EXPECT_FALSE(b->isHighlighted());

    auto under = base::make<Under>(gfx::Rect{0, 0, 400, 400});
    content().insertSubview(under, 0);
    b->removeFromSuperview();
    under->addSubview(b);
    b->setEnabled(false);
    log.clear();
    ui::Touches::tap({150, 120});
    EXPECT_EQ(log.joined(), "");
    EXPECT_EQ(under->touches, 0);
}

TEST_F(Controls, SliderKeepsItsValueInRange) {
    // The order of 6.204: maximum, then minimum, then value.
    struct Case {
        float max, min, value;
        float expectMin, expectMax, expectValue;
    } cases[] = {
        {10, 2, 5, 2, 10, 5},
        {0, 0, 5, 0, 0, 0},        // an empty maximum gives 0
        {10, 20, 5, 20, 20, 20},   // a minimum above the maximum raises it
        {-5, 0, 3, 0, 0, 0},       // a maximum below the minimum lowers it, then the minimum rises
        {1, 0, -3, 0, 1, 0},
    };
    for (auto& c : cases) {
        auto s = ui::Slider::create(gfx::Rect{0, 0, 200, 30});
        s->setMaximumValue(c.max);
        s->setMinimumValue(c.min);
        s->setValue(c.value);
        EXPECT_EQ(s->minimumValue(), c.expectMin);
        EXPECT_EQ(s->maximumValue(), c.expectMax);
        EXPECT_EQ(s->value(), c.expectValue);
    }
    // Not continuous: one value change, on release.
    auto s = ui::Slider::create(gfx::Rect{100, 100, 300, 30});
    s->continuous = false;
    content().addSubview(s);
    int changes = 0;
    s->addTarget(target, [&] { ++changes; }, ui::ControlEventValueChanged);
    gfx::Rect t = s->convertRectTo(s->thumbRect(), nullptr);
    ui::Touches::drag({t.midX(), t.midY()}, {t.midX() + 100, t.midY()}, 0.2, 10);
    EXPECT_EQ(changes, 1);
    EXPECT_GT(s->value(), 0.3f);
    // Inside a block the thumb moves with it.
    ui::View::animate(0.2, [&] { s->setValue(1); });
    EXPECT_EQ(s->value(), 1);
    EXPECT_FALSE(s->subviews().back()->layer()->animationKeys().empty());
}

TEST_F(Controls, LabelsImageViewsAndIndicators) {
    auto l = ui::Label::create();
    EXPECT_FALSE(l->userInteractionEnabled());
    EXPECT_EQ(l->font(), gfx::Font::system(17));
    EXPECT_EQ(l->numberOfLines(), 1);
    EXPECT_EQ(l->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
    l->setText("Hello");
    l->sizeToFit();
    EXPECT_GT(l->frame().size.width, 20);
    EXPECT_GT(l->frame().size.height, 10);
    // Shrinks to fit its width, never below the minimum.
    l->setFrame({0, 0, 30, 30});
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(10);
    EXPECT_LT(l->fittedFont().pointSize(), 17);
    EXPECT_GE(l->fittedFont().pointSize(), 10);

    auto img = solid(30, 20, gfx::Color::red());
    auto iv = ui::ImageView::withImage(img);
    EXPECT_EQ(iv->frame(), (gfx::Rect{0, 0, 30, 20}));
    EXPECT_FALSE(iv->userInteractionEnabled());
    EXPECT_EQ(ui::ImageView::create()->frame(), gfx::Rect{});
    auto hi = solid(30, 20, gfx::Color::blue());
    iv->setHighlightedImage(hi);
    iv->setHighlighted(true);
    EXPECT_EQ(iv->layer()->contents(), hi);
    iv->setHighlighted(false);
    EXPECT_EQ(iv->layer()->contents(), img);
    // Frame animation: a discrete key-frame animation of "contents",
    // 1/30 s a frame by default, for ever by default.
    iv->animationImages = {img, hi, img};
    iv->startAnimating();
    EXPECT_TRUE(iv->isAnimating());
    auto anim = std::dynamic_pointer_cast<const layer::KeyframeAnimation>(
        iv->layer()->animationForKey(ui::ImageView::kAnimationKey));
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->keyPath, "contents");
    EXPECT_DOUBLE_EQ(anim->duration, 0.1);
    EXPECT_TRUE(std::isinf(anim->repeatCount));
    iv->stopAnimating();
    EXPECT_FALSE(iv->isAnimating());

    struct Size {
        ui::ActivityIndicatorStyle style;
        gfx::Size size;
    } sizes[] = {{ui::ActivityIndicatorStyle::WhiteLarge, {37, 37}},
                 {ui::ActivityIndicatorStyle::White, {20, 20}},
                 {ui::ActivityIndicatorStyle::Gray, {20, 20}}};
    for (auto& c : sizes) {
        auto a = ui::ActivityIndicator::create(c.style);
        EXPECT_EQ(a->frame().size, c.size);
        EXPECT_TRUE(a->isHidden());
        a->startAnimating();
        EXPECT_TRUE(a->isAnimating());
        EXPECT_FALSE(a->isHidden());
        a->stopAnimating();
        EXPECT_TRUE(a->isHidden());
    }
}

TEST_F(Controls, ToolbarItemsLieFromTheLeftWithTheirSpacingAndFlexibleSpacesShareWhatIsLeft) {
    // Each item (a width of its own, 0 for a flexible space, a fixed space
    // being an item with a width and nothing to show) in a bar 44 high:
    // its frame as "x+width", and the width the items take with their
    // spacing (before, between and after them), which a reader puts its
    // search field after.
    struct Case {
        const char* name;
        float barWidth, spacing;
        std::vector<float> items;   // 0: a flexible space; below 0: a fixed space that wide
        std::vector<std::string> frames;
        float itemsWidth;
    };
    const Case cases[] = {
        {"a flexible space between two items", 400, 10, {60, 0, 80}, {"10+60", "80+220", "310+80"}, 180},
        {"two flexible spaces share what is left, a fixed space among the items", 500, 8, {0, 50, -30, 70, 0},
         {"8+151", "167+50", "225+30", "263+70", "341+151"}, 198},
        {"no spacing", 300, 0, {100, 0, 100}, {"0+100", "100+100", "200+100"}, 200},
        {"items wider than the bar: a flexible space takes nothing", 150, 10, {90, 0, 60},
         {"10+90", "110+0", "120+60"}, 190},
        {"fixed spaces and items, nothing flexible", 400, 6, {-20, 40, -20}, {"6+20", "32+40", "78+20"}, 104},
    };
    for (const Case& c : cases) {
        auto bar = ui::Toolbar::create({0, 0, c.barWidth, 44});
        bar->setItemSpacing(c.spacing);
        std::vector<base::Strong<ui::BarButtonItem>> items;
        for (float w : c.items) {
            auto item = w == 0 ? ui::BarButtonItem::flexibleSpace()
                               : ui::BarButtonItem::withTitle(w > 0 ? "Item" : "", target, [] {});
            item->width = std::fabs(w);
            items.push_back(item);
        }
        bar->setItems(items);
        bar->layoutIfNeeded();
        std::vector<std::string> frames;
        for (const auto& item : items) {
            const gfx::Rect f = item->view()->frame();
            EXPECT_EQ(f.origin.y, 0) << c.name;
            EXPECT_EQ(f.size.height, 44) << c.name;
            char frame[64];
            std::snprintf(frame, sizeof frame, "%g+%g", double(f.origin.x), double(f.size.width));
            frames.push_back(frame);
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(bar->itemsWidth(), c.itemsWidth) << c.name;
    }
}

TEST_F(Controls, SearchBarAndTextViewTakeTypedText) {
    struct D : ui::SearchBarDelegate {
        Log log;
        void searchBarTextDidChange(ui::SearchBar*, const std::string& t) override { log.add("change:" + t); }
        void searchBarSearchButtonClicked(ui::SearchBar* s) override { log.add("search:" + s->text()); }
        void searchBarCancelButtonClicked(ui::SearchBar*) override { log.add("cancel"); }
    };
    auto d = std::make_shared<D>();
    auto bar = ui::SearchBar::create({0, 0, 320, 44});
    bar->setDelegate(d);
    content().addSubview(bar);
    // Its first subview is its background, and it can go.
    ASSERT_FALSE(bar->subviews().empty());
    EXPECT_TRUE(dynamic_cast<ui::ImageView*>(bar->subviews().front().get()));
    bar->subviews().front()->removeFromSuperview();

    ui::Touches::tap({100, 20});
    EXPECT_TRUE(bar->isFirstResponder());
    bar->typeText("ab");
    bar->deleteBackward();
    bar->pressSearch();
    bar->pressCancel();
    EXPECT_EQ(d->log.joined(), "change:ab change:a search:a cancel");
    bar->setText("set by code");
    EXPECT_EQ(d->log.lines.size(), 4u);

    auto tv = ui::TextView::create({0, 100, 300, 200});
    content().addSubview(tv);
    ui::Touches::tap({50, 150});
    EXPECT_TRUE(tv->isFirstResponder());
    EXPECT_FALSE(bar->isFirstResponder());
    ui::Responder::firstResponder()->insertText("你好");
    ui::Responder::firstResponder()->deleteBackward();
    EXPECT_EQ(tv->text(), "你");
}

// A label lays out only what can show: with a text of 100,000 characters it
// draws and measures exactly as with the text's first few thousand, and no
// layout is handed more than a few lines' worth of it.
TEST_F(Controls, ALongTextIsLaidOutOnlyAsFarAsItShows) {
    std::string text;
    while (text.size() < 300000) text += "A long title, mêlée 中文 and more words that wrap ";
    const gfx::TextIndex units(text);
    const std::string huge = text.substr(0, units.utf8Offset(100000));
    const std::string beginning = text.substr(0, units.utf8Offset(2000));
    const LabelCase cases[] = {
        {"one line, tail cut", 1, gfx::LineBreakMode::TruncateTail, gfx::TextAlignment::Left},
        {"one line, clipped", 1, gfx::LineBreakMode::WordWrap, gfx::TextAlignment::Center},
        {"three lines, tail cut", 3, gfx::LineBreakMode::TruncateTail, gfx::TextAlignment::Justified},
        {"any lines in the height, by characters", 0, gfx::LineBreakMode::CharWrap, gfx::TextAlignment::Right},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectShownAlike(huge, beginning, c, 16u * 1024u, 500);
    }
}

// A cut at the head or in the middle shows the end of the text as well as
// its beginning: a label or button title of 100,000 characters draws and
// measures exactly as a text of 3,000 with the same beginning and the same
// end, and no layout is handed more than a few lines' worth of it.
TEST_F(Controls, ATextCutAtItsHeadOrMiddleShowsItsEndsAndIsLaidOutOnlyAsFarAsTheyShow) {
    const std::string piece = "A long chapter title, mêlée 中文 and more words that wrap ";
    const std::string ending = "and here, at last, is the very end of it";
    const std::string huge = repeated(piece, 100000) + ending;
    // Short enough to be laid out whole.
    const std::string same = repeated(piece, 3000) + ending;
    ASSERT_LT(same.size(), 4096u);
    const LabelCase cases[] = {
        {"one line, middle cut", 1, gfx::LineBreakMode::TruncateMiddle, gfx::TextAlignment::Center},
        {"one line, head cut", 1, gfx::LineBreakMode::TruncateHead, gfx::TextAlignment::Left},
        {"two lines, middle cut", 2, gfx::LineBreakMode::TruncateMiddle, gfx::TextAlignment::Left},
        {"three lines, head cut", 3, gfx::LineBreakMode::TruncateHead, gfx::TextAlignment::Right},
        {"any lines in the height, middle cut", 0, gfx::LineBreakMode::TruncateMiddle, gfx::TextAlignment::Justified},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectShownAlike(huge, same, c, 16u * 1024u, 500);
        // The end shows: with another ending the label looks otherwise.
        const LabelShown sameShown = shownLabel(same, c.lines, c.mode, c.alignment);
        const LabelShown otherEnd = shownLabel(same + " (not)", c.lines, c.mode, c.alignment);
        EXPECT_GT(differingPixels(*otherEnd.picture, *sameShown.picture), 0);
    }

    // A button's title is cut in the middle the same way.
    auto titled = [](const std::string& title, std::size_t& handed) {
        auto b = ui::Button::create({0, 0, 240, 44});
        b->setTitle(title, ui::ControlStateNormal);
        b->setTitleColor(gfx::Color::black(), ui::ControlStateNormal);
        gfx::FontSystem::resetLongestLayoutText();
        gfx::BitmapContext ctx({240, 44}, false, 2);
        b->draw(ctx, b->bounds());
        handed = gfx::FontSystem::longestLayoutText();
        return ctx.image();
    };
    std::size_t longHanded = 0, sameHanded = 0;
    const gfx::ImagePtr longTitle = titled(huge, longHanded);
    const gfx::ImagePtr sameTitle = titled(same, sameHanded);
    EXPECT_EQ(differingPixels(*longTitle, *sameTitle), 0);
    EXPECT_GT(inkedPixels(*sameTitle), 500);
    EXPECT_LE(longHanded, 16u * 1024u);
}

// A letter under a hundred thousand marks, joiners or variation selectors
// is laid out with only the first few tens of them: the label draws and
// measures as with a thousand, and no layout is handed more than a few
// kilobytes.
TEST_F(Controls, ALetterUnderCountlessMarksIsLaidOutWithAFewOfThem) {
    struct Joining {
        const char* name;
        std::string piece;
    } const joinings[] = {
        {"accents", "\xCC\x81"},                                        // U+0301
        {"joiners and selectors", "\xE2\x80\x8D\xEF\xB8\x8F"},     // U+200D U+FE0F
        {"marks of three kinds", "\xCC\x81\xCC\xA7\xE2\x83\x9D"},  // U+0301 U+0327 U+20DD
    };
    const LabelCase cases[] = {
        {"one line, tail cut", 1, gfx::LineBreakMode::TruncateTail, gfx::TextAlignment::Left},
        {"two lines, middle cut", 2, gfx::LineBreakMode::TruncateMiddle, gfx::TextAlignment::Center},
        {"any lines in the height, wrapped", 0, gfx::LineBreakMode::WordWrap, gfx::TextAlignment::Left},
    };
    for (const Joining& j : joinings) {
        SCOPED_TRACE(j.name);
        const std::string many = repeated(j.piece, 100000);
        const std::string some = repeated(j.piece, 1000);
        for (const LabelCase& c : cases) {
            SCOPED_TRACE(c.name);
            expectShownAlike("Title e" + many + " after the marks", "Title e" + some + " after the marks", c,
                             4u * 1024u, 300);
        }
    }
}

} // namespace controls_test
