// The paged image slider on a shown page: its layout numbers with and
// without page dots, the item events of swipes, dot picks, taps and
// authored moves, the window of decoded pictures, and the slider's answers
// to pictures that are missing, outside the list or outside the
// publication folder.
#include "ImageFixture.h"

#include "components/image/ImageSliderComponent.h"
#include "components/image/ImageSliderEntity.h"
#include "components/image/KXPageControl.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace image_slider_component_test {

using namespace imagetest;

const char* const kHorizontal = "moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent";
const char* const kVertical = "moduleuicomponent.photo.multipleleaf::KXVerSliderImageUIComponent";
const char* const kInternet = "moduleuicomponent.photo.multipleleaf::KXHorSliderImageFromInternetUIComponent";

struct Slider {
    std::string id = "s";
    const char* module = kHorizontal;
    gfx::Rect frame{0, 0, 400, 300};
    int pictures = 5;        // p0.png … in the media folder
    bool dots = false;
    std::string media = "m";  // the object's media folder ("LocalSourceID")
    std::string extra;       // more "ModuleData" children
    std::string behaviors;   // "Behavior" elements
};

std::string sliderObject(const Slider& s) {
    std::ostringstream o;
    o << "<Container><ID>" << s.id << "</ID><X>" << s.frame.origin.x << "</X><Y>" << s.frame.origin.y
      << "</Y><Width>" << s.frame.size.width << "</Width><Height>" << s.frame.size.height << "</Height>";
    if (!s.behaviors.empty()) o << "<Behaviors>" << s.behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>" << s.media << "</LocalSourceID><ModuleID>" << s.module << "</ModuleID><ModuleData>";
    for (int i = 0; i < s.pictures; ++i) o << "<sourceID>p" << i << ".png</sourceID>";
    if (s.dots) o << "<IsShowNavi>true</IsShowNavi>";
    o << s.extra << "</ModuleData></Data></Component></Container>";
    return o.str();
}

// The three item events of item i, each recorded by the test turner as
// "goto <letter><i>": c (click), b (change begin), e (change complete).
std::string itemEvents(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        out += behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "c" + n, n);
        out += behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN", "FUNCTION_GOTO_PAGE", "", "b" + n, n);
        out += behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "e" + n, n);
    }
    return out;
}

struct SliderPage : ImagePage {
    void pictures(const std::string& folder, int n) {
        for (int i = 0; i < n; ++i) picture(folder + "/p" + std::to_string(i) + ".png", 40, 30);
    }
    ImageSliderComponent& slider(const std::string& id = "s") {
        auto k = object(id);
        EXPECT_TRUE(k && k->component) << id;
        auto* s = dynamic_cast<ImageSliderComponent*>(k->component.get());
        EXPECT_TRUE(s) << id;
        return *s;
    }
    // A swipe over the strip from `from` to `to` (page points), then the
    // time for the strip to settle.
    void swipe(gfx::Point from, gfx::Point to) {
        ui::Touches::drag(from, to, 0.1);
        run(0.5);
    }
    // The turner calls so far, cleared.
    std::vector<std::string> takeCalls() {
        auto out = turner->calls;
        turner->calls.clear();
        return out;
    }
};

// The items whose buttons hold a picture.
std::vector<int> loaded(const ImageSliderComponent& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.imageViews.size(); ++i)
        if (s.imageViews[i] && s.imageViews[i]->imageForState(ui::ControlStateNormal)) out.push_back(int(i));
    return out;
}

void expectRect(const gfx::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

using Calls = std::vector<std::string>;

TEST(ImageSliderComponent, SidewaysWithPageDotsLeavesSixtyPointsUnderTheStripForTheLabelAndDots) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.pictures = 3;
    s.dots = true;
    s.extra = "<SourceDes><Render><RenderID>p0.png</RenderID><RenderDes>The first picture of three, "
              "described at length</RenderDes></Render></SourceDes>";
    page.load({sliderObject(s)});
    auto& slider = page.slider();

    EXPECT_FLOAT_EQ(slider.imageWidth, 400);
    EXPECT_FLOAT_EQ(slider.imageHeight, 240);
    auto strip = slider.curScrollView();
    ASSERT_TRUE(strip);
    expectRect(strip->frame(), 0, 0, 400, 240);
    EXPECT_EQ(strip->contentSize(), (gfx::Size{1200, 240}));
    EXPECT_TRUE(strip->pagingEnabled);
    EXPECT_FALSE(strip->bounces);
    EXPECT_FALSE(strip->showsHorizontalScrollIndicator);
    EXPECT_FALSE(strip->showsVerticalScrollIndicator);
    EXPECT_TRUE(strip->clipsToBounds()) << "the neighbours stay out of sight";
    ASSERT_EQ(slider.imageViews.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        expectRect(slider.imageViews[i]->frame(), 400.0f * i, 0, 400, 240);
        EXPECT_EQ(slider.imageViews[i]->tag, i);
        EXPECT_EQ(slider.imageViews[i]->superview(), strip.get());
    }

    auto label = slider.textLabel();
    ASSERT_TRUE(label);
    expectRect(label->frame(), 0, 246, 400, 15);
    EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
    EXPECT_FLOAT_EQ(label->font().pointSize(), 15);
    // A sideways label shows the whole description, cut only by its width.
    EXPECT_EQ(label->text(), "The first picture of three, described at length");

    auto dots = slider.curPageControl();
    ASSERT_TRUE(dots);
    expectRect(dots->frame(), 0, 266, 400, 24);
    EXPECT_TRUE(dots->isHorizon());
    EXPECT_EQ(dots->count, 3);
    EXPECT_EQ(dots->curIndex, 0);
    // The container gives the root view the object's frame.
    expectRect(page.view("s")->frame(), 0, 0, 400, 300);
}

TEST(ImageSliderComponent, UprightWithPageDotsPutsTheDotsAndAOneCharacterLabelBesideTheStrip) {
    SliderPage page;
    page.pictures("m", 2);
    Slider s;
    s.module = kVertical;
    s.pictures = 2;
    s.dots = true;
    s.extra = "<SourceDes><Render><RenderID>p0.png</RenderID><RenderDes>abcdefghijklmnopqrst</RenderDes></Render>"
              "<Render><RenderID>p1.png</RenderID><RenderDes>seventeen chars!!</RenderDes></Render></SourceDes>";
    page.load({sliderObject(s)});
    auto& slider = page.slider();

    EXPECT_FLOAT_EQ(slider.imageWidth, 340);
    EXPECT_FLOAT_EQ(slider.imageHeight, 300);
    auto strip = slider.curScrollView();
    expectRect(strip->frame(), 0, 0, 340, 300);
    EXPECT_EQ(strip->contentSize(), (gfx::Size{340, 600}));
    expectRect(slider.imageViews[1]->frame(), 0, 300, 340, 300);
    auto dots = slider.curPageControl();
    expectRect(dots->frame(), 366, 0, 24, 300);
    EXPECT_FALSE(dots->isHorizon());

    // Twenty characters show as the first fifteen and "...", in a column one
    // character wide, 6 points right of the strip, centred on it.
    auto label = slider.textLabel();
    EXPECT_EQ(label->text(), "abcdefghijklmno...");
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::CharWrap);
    const gfx::Rect f = label->frame();
    EXPECT_FLOAT_EQ(f.origin.x, 346);
    EXPECT_FLOAT_EQ(f.size.width, 15);
    EXPECT_GT(f.size.height, 15 * 5) << "one character a line";
    EXPECT_LE(f.size.height, 300);
    EXPECT_FLOAT_EQ(f.origin.y, (300 - f.size.height) / 2);

    // Seventeen characters are not cut.
    dots->setCurIndex(1);
    EXPECT_EQ(label->text(), "seventeen chars!!");
}

TEST(ImageSliderComponent, WithoutPageDotsTheItemsAreTheObjectsSizeAndNoLabelOrDotsAreMade) {
    for (const char* module : {kHorizontal, kVertical}) {
        SCOPED_TRACE(module);
        SliderPage page;
        page.pictures("m", 2);
        Slider s;
        s.module = module;
        s.pictures = 2;
        page.load({sliderObject(s)});
        auto& slider = page.slider();
        EXPECT_FLOAT_EQ(slider.imageWidth, 400);
        EXPECT_FLOAT_EQ(slider.imageHeight, 300);
        EXPECT_FALSE(slider.textLabel());
        EXPECT_FALSE(slider.curPageControl());
        const bool vertical = module == std::string(kVertical);
        EXPECT_EQ(slider.curScrollView()->contentSize(), vertical ? (gfx::Size{400, 600}) : (gfx::Size{800, 300}));
        EXPECT_EQ(page.view("s")->subviews().size(), 1u);
    }
}

TEST(ImageSliderComponent, PicturesAreDrawnAtTheObjectsFullPixelSize) {
    SliderPage page;
    page.pictures("m", 2);
    Slider s;
    s.pictures = 2;
    s.dots = true;
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    auto picture = slider.imageViews[0]->imageForState(ui::ControlStateNormal);
    ASSERT_TRUE(picture);
    const float scale = gfx::screenScale();
    // The record's whole size, not the item's, whatever the file's size.
    EXPECT_EQ(picture->pixelSize(), (gfx::PixelSize{int(400 * scale), int(300 * scale)}));
    EXPECT_FLOAT_EQ(picture->scale(), 1);
    EXPECT_FALSE(slider.scaledImage(nullptr));
}

TEST(ImageSliderComponent, SwipesRaiseChangeBeginOnReleaseAndChangeCompleteOnceWhenTheStripStops) {
    for (bool dots : {false, true}) {
        SCOPED_TRACE(dots ? "with page dots" : "without page dots");
        SliderPage page;
        page.pictures("m", 5);
        Slider s;
        s.dots = dots;
        s.behaviors = itemEvents(5);
        page.load({sliderObject(s)});
        auto& slider = page.slider();
        const float w = slider.imageWidth;
        page.takeCalls();

        page.swipe({300, 100}, {100, 100});
        EXPECT_EQ(page.takeCalls(), (Calls{"goto b1", "goto e1"}));
        EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, w);
        EXPECT_EQ(ImageSliderComponent::currentIndex(), 1);
        page.swipe({300, 100}, {100, 100});
        page.takeCalls();

        // From item 2 to item 3: begin with 3 when the finger lifts, and
        // complete with 3 once when the strip stops; nothing of item 2.
        ui::Touches::drag({300, 100}, {100, 100}, 0.1);
        EXPECT_EQ(page.takeCalls(), (Calls{"goto b3"}));
        EXPECT_FALSE(slider.curScrollView()->isScrollEnabled()) << "no second swipe until the move settles";
        page.run(0.5);
        EXPECT_EQ(page.takeCalls(), (Calls{"goto e3"}));
        EXPECT_TRUE(slider.curScrollView()->isScrollEnabled());
        EXPECT_FLOAT_EQ(slider.lastOffset, 3 * w);
        if (dots) {
            EXPECT_EQ(slider.curPageControl()->curIndex, 3);
        }

        // Back to item 2.
        page.swipe({100, 100}, {300, 100});
        EXPECT_EQ(page.takeCalls(), (Calls{"goto b2", "goto e2"}));
        EXPECT_EQ(ImageSliderComponent::currentIndex(), 2);
    }
}

TEST(ImageSliderComponent, AnItemEventStopsAtTheFirstBehaviourThatChangesThePage) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.pictures = 3;
    s.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "first", "1") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "second", "1") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "one", " 1 ") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "other", "1x");
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    page.takeCalls();
    // While the page does not change, every matching behaviour runs; an
    // event value is read as an integer the platform's way.
    page.swipe({300, 100}, {100, 100});
    ui::Touches::tap({200, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto first", "goto second", "goto one", "goto other"}));
    EXPECT_TRUE(slider.curScrollView()->isScrollEnabled());

    // The first that answers YES ends the event. A go-to that answers YES
    // for the page shown leaves the page where it is: the strip takes the
    // next swipe.
    page.turner->gotoAnswer = true;
    slider.curScrollView()->setContentOffset({0, 0});
    page.swipe({300, 100}, {100, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto first"}));
    EXPECT_TRUE(slider.curScrollView()->isScrollEnabled());
    page.swipe({300, 100}, {100, 100});
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 2 * slider.imageWidth) << "the second swipe moved it";

    // A go-to that really leaves the page cleans it: the slider stops
    // there, with nothing left to turn on.
    auto strip = slider.curScrollView();
    page.turner->onGoto = [&page] { page.pc->clean(); };
    page.swipe({100, 100}, {300, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto first"}));
    EXPECT_FALSE(strip->isScrollEnabled());
}

TEST(ImageSliderComponent, UprightSlidersPageUpAndDown) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.module = kVertical;
    s.pictures = 3;
    s.behaviors = itemEvents(3);
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    page.takeCalls();
    page.swipe({200, 250}, {200, 50});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto b1", "goto e1"}));
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().y, 300);
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 0);
    // A sideways swipe does not move it.
    page.swipe({300, 150}, {100, 150});
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().y, 300);
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 0);
}

TEST(ImageSliderComponent, APickOnTheDotsMovesTheStripAndRaisesChangeCompleteOnceButSetsNoSharedIndex) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.pictures = 3;
    s.dots = true;
    s.behaviors = itemEvents(3);
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    page.takeCalls();

    // Three dots in a 400-point row: x0 = (400 − 52) / 2 = 174; the row lies
    // at 266 under the strip.
    ui::Touches::tap({194 + 6, 266 + 12});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto e1"}));
    EXPECT_EQ(slider.curPageControl()->curIndex, 1);
    page.run(0.5);
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 400);
    EXPECT_EQ(ImageSliderComponent::currentIndex(), 0);

    // Dragging the strip back to item 0 raises no change begin while the
    // shared index is 0, and completes item 0 once.
    page.swipe({10, 100}, {430, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto e0"}));
    EXPECT_EQ(slider.curPageControl()->curIndex, 0);

    // A tap on the forward half of the row beside the dots steps on.
    ui::Touches::tap({390, 266 + 12});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto e1"}));
}

TEST(ImageSliderComponent, ATapOnAPictureRaisesItsClickAndATapBesideThePicturesTheObjectsTap) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.pictures = 3;
    s.dots = true;
    s.behaviors = itemEvents(3) + behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "tap") +
                  behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "up");
    page.load({sliderObject(s)});
    page.takeCalls();

    ui::Touches::tap({200, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto c0"}));
    page.swipe({300, 100}, {100, 100});
    page.takeCalls();
    ui::Touches::tap({200, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto c1"}));
    // The label's strip under the pictures is the object's own.
    ui::Touches::tap({200, 253});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto tap", "goto up"}));
    EXPECT_EQ(page.pageViewTaps(), 0);
}

TEST(ImageSliderComponent, OnlyTheCurrentPictureAndItsNeighboursStayDecoded) {
    SliderPage page;
    page.pictures("m", 10);
    Slider s;
    s.pictures = 10;
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1}));
    for (int i = 1; i <= 5; ++i) page.swipe({300, 100}, {100, 100});
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 2000);
    EXPECT_EQ(loaded(slider), (std::vector<int>{4, 5, 6}));
}

TEST(ImageSliderComponent, AJumpThroughTheDotsDropsOnlyThePicturesTwoItemsAway) {
    SliderPage page;
    page.pictures("m", 10);
    Slider s;
    s.pictures = 10;
    s.dots = true;
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    // Ten dots in 400 points: x0 = (400 − 192) / 2 = 104; dot 5 at 204.
    ui::Touches::tap({204 + 6, 266 + 12});
    page.run(0.5);
    EXPECT_EQ(slider.curPageControl()->curIndex, 5);
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 2000);
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1, 4, 5, 6}));
}

TEST(ImageSliderComponent, AnAuthoredChangeMovesTheStripAndCompletesOnceAndAnIndexPastThePicturesDoesNothing) {
    SliderPage page;
    page.pictures("m", 5);
    page.picture("b.png", 10, 10);
    Slider s;
    s.dots = true;
    s.behaviors = itemEvents(5);
    const auto go = [](int value) {
        return "<Behaviors>" +
               behavior("BEHAVIOR_ON_CLICK", "FUNCTION_TEMPALTE_CHANGETO", "s", std::to_string(value)) +
               "</Behaviors>";
    };
    page.load({sliderObject(s), imageObject("to4", gfx::Rect{500, 0, 100, 100}, "b.png", "", go(4)),
               imageObject("to12", gfx::Rect{500, 200, 100, 100}, "b.png", "", go(12)),
               imageObject("toMinus", gfx::Rect{500, 400, 100, 100}, "b.png", "", go(-1))});
    auto& slider = page.slider();
    page.takeCalls();

    ui::Touches::tap({550, 50});
    page.run(0.5);
    EXPECT_EQ(page.takeCalls(), (Calls{"goto e4"}));
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 1600);
    EXPECT_EQ(slider.curPageControl()->curIndex, 4);
    EXPECT_EQ(ImageSliderComponent::currentIndex(), 4);
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1, 3, 4}));

    for (gfx::Point p : {gfx::Point{550, 250}, gfx::Point{550, 450}}) {
        ui::Touches::tap(p);
        page.run(0.5);
        EXPECT_TRUE(page.takeCalls().empty());
        EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 1600);
        EXPECT_EQ(slider.curPageControl()->curIndex, 4);
        EXPECT_EQ(ImageSliderComponent::currentIndex(), 4);
        EXPECT_EQ(slider.textLabel()->text(), "");
    }
}

TEST(ImageSliderComponent, TheSharedIndexIsOneForEverySliderOfTheProcess) {
    SliderPage page;
    page.pictures("m", 3);
    Slider a;
    a.pictures = 3;
    Slider b = a;
    b.id = "t";
    b.frame = gfx::Rect{0, 400, 400, 300};
    b.behaviors = itemEvents(3);
    page.load({sliderObject(a), sliderObject(b)});
    page.takeCalls();
    // A swipe back on the second slider, still on its first item: no change
    // begin while the shared index is 0 ...
    page.swipe({100, 500}, {300, 500});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto e0"}));
    // ... but one once the first slider has settled on item 1.
    page.swipe({300, 100}, {100, 100});
    EXPECT_EQ(ImageSliderComponent::currentIndex(), 1);
    page.swipe({100, 500}, {300, 500});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto b0", "goto e0"}));
    EXPECT_EQ(ImageSliderComponent::currentIndex(), 0);
}

TEST(ImageSliderComponent, ASliderWithDotsAndNoPicturesBuildsWithAnEmptyLabel) {
    SliderPage page;
    Slider s;
    s.pictures = 0;
    s.dots = true;
    s.extra = "<SourceDes><Render><RenderID></RenderID><RenderDes>orphan</RenderDes></Render></SourceDes>";
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    EXPECT_EQ(slider.imageCount, 0);
    EXPECT_TRUE(slider.imageViews.empty());
    ASSERT_TRUE(slider.textLabel());
    EXPECT_EQ(slider.textLabel()->text(), "");
    EXPECT_TRUE(slider.curPageControl()->dots().empty());
    // Taps on the empty row of dots read nothing either.
    ui::Touches::tap({390, 266 + 12});
    ui::Touches::tap({10, 266 + 12});
    EXPECT_EQ(slider.textLabel()->text(), "");
    slider.change(0);
    EXPECT_EQ(slider.curScrollView()->contentOffset(), (gfx::Point{0, 0}));
}

TEST(ImageSliderComponent, AFromInternetSliderShowsThePicturesOfItsFirstTwoSourcesOnly) {
    SliderPage page;
    page.pictures("m", 4);
    Slider s;
    s.module = kInternet;
    s.pictures = 0;
    s.extra = "<source><sourceID>p0.png</sourceID><sourceURL>http://example.invalid/0</sourceURL></source>"
              "<source><sourceID>p1.png</sourceID></source><source><sourceID>p2.png</sourceID></source>"
              "<source><sourceID>p3.png</sourceID></source>";
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    EXPECT_EQ(slider.imageCount, 4);
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1}));
    page.swipe({300, 100}, {100, 100});
    page.swipe({300, 100}, {100, 100});
    EXPECT_FLOAT_EQ(slider.curScrollView()->contentOffset().x, 800);
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1}));
}

TEST(ImageSliderComponent, PicturesAreReadFromTheObjectsFolderInsideThePublicationOnly) {
    {
        SliderPage page;
        page.picture("m/p0.png", 10, 10);
        page.picture("m/sub/p1.png", 10, 10);
        page.picture("outside.png", 10, 10);
        page.picture("m/p3.png", 10, 10);
        Slider s;
        s.pictures = 0;
        s.extra = "<sourceID>p0.png</sourceID><sourceID>sub/p1.png</sourceID><sourceID>../outside.png</sourceID>"
                  "<sourceID>" + page.folder() + "/m/p3.png</sourceID><sourceID></sourceID>";
        page.load({sliderObject(s)});
        auto& slider = page.slider();
        EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1})) << "a name with sub-folders is valid";
        // Items 2, 3 and 4 climb out, are absolute or empty: no file.
        slider.change(3);
        EXPECT_EQ(loaded(slider), (std::vector<int>{0}));
    }
    {
        // A media folder that climbs out of the publication names no pictures,
        // even one that comes back into it.
        SliderPage page;
        page.picture("m/p0.png", 10, 10);
        Slider s;
        s.pictures = 1;
        s.media = "../" + std::filesystem::path(page.folder()).filename().string() + "/m";
        page.load({sliderObject(s)});
        EXPECT_TRUE(loaded(page.slider()).empty());
    }
}

TEST(ImageSliderComponent, AMissingPictureIsLookedForAgainWhenTheWindowComesBack) {
    SliderPage page;
    page.pictures("m", 2);
    Slider s;
    s.pictures = 4;
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    EXPECT_EQ(loaded(slider), (std::vector<int>{0, 1}));
    slider.change(2);
    EXPECT_EQ(loaded(slider), (std::vector<int>{1})) << "item 2 and 3 are missing, item 0 two away";
    page.picture("m/p2.png", 10, 10);
    slider.change(1);
    slider.change(2);
    EXPECT_EQ(loaded(slider), (std::vector<int>{1, 2}));
}

TEST(ImageSliderComponent, ACleanedPageTakesTheSliderOutAndReleasesIt) {
    SliderPage page;
    page.pictures("m", 3);
    Slider s;
    s.pictures = 3;
    s.dots = true;
    page.load({sliderObject(s)});
    base::Weak<ui::ScrollView> strip = page.slider().curScrollView();
    base::Weak<KXPageControl> dots = page.slider().curPageControl();
    auto root = page.view("s");
    ASSERT_TRUE(root && root->superview());
    page.pc->clean();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(root->superview());
    root.reset();
    EXPECT_TRUE(strip.expired());
    EXPECT_TRUE(dots.expired());
}

// A slider of many items holds buttons (and their full-size bitmaps) only
// near the item shown, and for the items that keep a picture; swiping and
// jumping still show each item's own picture, and a tap on the shown item
// raises its click.
TEST(ImageSliderComponent, ManyItemsHoldViewsOnlyNearTheShownOne) {
    SliderPage page;
    constexpr int kItems = 3000;
    auto colour = [](int i) { return 0xff000000u | std::uint32_t(i * 40 % 256) << 16 | std::uint32_t(255 - i % 256); };
    for (int i : {0, 1, 2, 3, 4, 5, 1499, 1500, 1501})
        writePicture(page.folder() + "/m/p" + std::to_string(i) + ".png", 40, 30, colour(i));
    Slider s;
    s.pictures = kItems;
    s.behaviors = behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "c3", "3") +
                  behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CLICK", "FUNCTION_GOTO_PAGE", "", "c1500", "1500");
    page.load({sliderObject(s)});
    auto& slider = page.slider();
    ASSERT_EQ(slider.imageViews.size(), std::size_t(kItems));
    auto made = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < slider.imageViews.size(); ++i)
            if (slider.imageViews[i]) out.push_back(int(i));
        return out;
    };
    auto shows = [&](int item) {
        page.run(0.1);   // drawn
        const auto& button = slider.imageViews[std::size_t(item)];
        ASSERT_TRUE(button);
        const auto& pixels = button->layer()->drawnContents();
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->pixelAt(pixels->pixelSize().width / 2, pixels->pixelSize().height / 2), colour(item));
    };
    EXPECT_EQ(made(), (std::vector<int>{0, 1, 2}));
    shows(0);
    for (int shown = 1; shown <= 3; ++shown) {
        page.swipe({300, 100}, {100, 100});
        ASSERT_EQ(ImageSliderComponent::currentIndex(), shown);
        shows(shown);
    }
    EXPECT_EQ(made(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(loaded(slider), (std::vector<int>{2, 3, 4}));
    page.takeCalls();
    ui::Touches::tap({200, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto c3"}));

    // A jump keeps the pictures it leaves behind (and their buttons).
    slider.change(1500);
    page.run(0.5);
    EXPECT_EQ(made(), (std::vector<int>{2, 3, 4, 1498, 1499, 1500, 1501, 1502}));
    shows(1500);
    ui::Touches::tap({200, 100});
    EXPECT_EQ(page.takeCalls(), (Calls{"goto c1500"}));
    page.swipe({100, 100}, {300, 100});
    shows(1499);
    EXPECT_EQ(made(), (std::vector<int>{2, 3, 4, 1497, 1498, 1499, 1500, 1501}));
}

} // namespace image_slider_component_test
