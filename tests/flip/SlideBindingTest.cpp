// Slide bindings: bound objects of the pages involved in a slider drag move,
// resize and fade between their normal and slide geometry, horizontally for
// the turner's slots and vertically for a column's sub-pages.
#include "SliderFixture.h"

#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "flip/KXSliderContainerController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageContainerController.h"
#include "flip/KXSliderPageController.h"
#include "page/Component.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/layer/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Normal geometry of the bound object of every page, its slide geometry, and
// the mirror of the slide geometry about the normal position.
constexpr gfx::Rect kNormal{100, 50, 200, 100};
constexpr float kAlpha = 1.0f;
constexpr gfx::Rect kSlide{300, 150, 100, 40};
constexpr float kSlideAlpha = 0.2f;
constexpr gfx::Rect kMirror{-100, -50, 100, 40};
// Where objects stand and how opaque they are before any update.
constexpr gfx::Rect kUntouched{7, 7, 7, 7};
constexpr float kUntouchedAlpha = 0.5f;

// The page step of the horizontal tests (frame width of the slot scroll
// view) and of the vertical ones (frame height of a column).
constexpr float kStep = 768;
constexpr float kColumnStep = 1024;

base::Strong<KXContainer> makeObject(const std::string& id, bool useSlide = true, bool innerSlide = false) {
    auto e = std::make_shared<KXContainerEntity>();
    e->entityid = id;
    e->x = kNormal.origin.x;
    e->y = kNormal.origin.y;
    e->width = kNormal.size.width;
    e->height = kNormal.size.height;
    e->alpha = kAlpha;
    e->sliderX = kSlide.origin.x;
    e->sliderY = kSlide.origin.y;
    e->sliderWidth = kSlide.size.width;
    e->sliderHeight = kSlide.size.height;
    e->sliderAlpha = kSlideAlpha;
    e->isUseSlide = useSlide;
    e->isPageInnerSlide = innerSlide;
    auto component = base::make<Component>();
    component->setUicomponent(ui::View::create(kUntouched));
    component->uicomponent->setAlpha(kUntouchedAlpha);
    auto k = base::make<KXContainer>();
    k->setEntity(e);
    k->setComponent(component);
    return k;
}

// A page controller showing a page whose record says whether the page uses
// slide bindings, with one bound object.
base::Strong<KXContainer> fillPage(KXPageController& pc, const std::string& id, bool pageUsesSlide = true) {
    pc.currentPageEntity = std::make_shared<KXPageEntity>();
    pc.currentPageEntity->entityid = id;
    pc.currentPageEntity->isUseSlide = pageUsesSlide;
    auto k = makeObject(id + "-bound");
    pc.objects.push_back(k);
    return k;
}

gfx::Rect frameOf(const base::Strong<KXContainer>& k) { return k->view()->frame(); }
float opacityOf(const base::Strong<KXContainer>& k) { return k->view()->layer()->opacity(); }

float lerp(float a, float b, float r) { return a + r * (b - a); }

// The looks an object can have: its normal, mirror or slide geometry.
enum class Look { Normal, Mirror, Slide, Untouched };

gfx::Rect rectOf(Look look) {
    switch (look) {
    case Look::Normal: return kNormal;
    case Look::Mirror: return kMirror;
    case Look::Slide: return kSlide;
    case Look::Untouched: break;
    }
    return kUntouched;
}

float alphaOf(Look look) { return look == Look::Normal ? kAlpha : kSlideAlpha; }

// What one page's bound object shows after an update: on its way from one
// look to another at ratio r (opacity following), or only placed at its
// start frame for the drag (opacity untouched), or untouched.
struct Expect {
    Look from;
    Look to;
    float r;
    bool moved;   // a progress update ran on it (the opacity follows)
};

Expect travelling(Look from, Look to, float r) { return {from, to, r, true}; }
Expect startOnly(Look at) { return {at, at, 0, false}; }
Expect untouched() { return {Look::Untouched, Look::Untouched, 0, false}; }

void expectLook(const base::Strong<KXContainer>& k, const Expect& want, const std::string& where) {
    SCOPED_TRACE(where);
    const gfx::Rect a = rectOf(want.from);
    const gfx::Rect b = rectOf(want.to);
    const gfx::Rect got = frameOf(k);
    EXPECT_NEAR(got.origin.x, lerp(a.origin.x, b.origin.x, want.r), 1e-3);
    EXPECT_NEAR(got.origin.y, lerp(a.origin.y, b.origin.y, want.r), 1e-3);
    EXPECT_NEAR(got.size.width, lerp(a.size.width, b.size.width, want.r), 1e-3);
    EXPECT_NEAR(got.size.height, lerp(a.size.height, b.size.height, want.r), 1e-3);
    if (want.moved) {
        EXPECT_NEAR(opacityOf(k), lerp(alphaOf(want.from), alphaOf(want.to), want.r), 1e-4);
    } else {
        EXPECT_FLOAT_EQ(opacityOf(k), kUntouchedAlpha);
    }
}

// The turner's side: three slots side by side in a scroll view, each showing
// a page with one bound object, and the horizontal driver.
struct SlotStrip {
    base::Strong<ui::ScrollView> scroll = ui::ScrollView::create({0, 0, kStep, 1024});
    std::array<base::Strong<KXSliderPageController>, 3> slots{base::make<KXSliderPageController>(),
                                                              base::make<KXSliderPageController>(),
                                                              base::make<KXSliderPageController>()};
    std::array<base::Strong<KXContainer>, 3> bound;
    base::Strong<KXSliderContainerController> driver = base::make<KXSliderContainerController>();

    explicit SlotStrip(bool firstPageUsesSlide = true) {
        scroll->setContentSize({3 * kStep, 1024});
        const char* ids[3] = {"left", "middle", "right"};
        for (std::size_t i = 0; i < 3; ++i) {
            auto& slot = slots[i];
            bound[i] = fillPage(*slot->page1Controller, ids[i], i == 0 ? firstPageUsesSlide : true);
            slot->currentPageEntity = slot->page1Controller->currentPageEntity;
            slot->currentPageController = slot->page1Controller;
        }
    }
    // The reader begins to drag at `from` with the current slot at `place`.
    void beginDrag(slidebinding::Place place, float from) {
        current = place;
        scroll->setContentOffset({from, 0});
        driver->setBeginDragX(from);
        driver->setIsInitPos(false);
        driver->setScrollSpace(scroll->frame().size.width);
    }
    // One scroll step to `offset`, the slots named as the turner does.
    void scrollTo(float offset) {
        scroll->setContentOffset({offset, 0});
        driver->setPage1Controller(slots[0]);
        driver->setPage2Controller(slots[1]);
        driver->setPage3Controller(slots[2]);
        driver->setCurPageController(slots[static_cast<std::size_t>(current)]);
        driver->scrollViewDidScroll(scroll.get());
    }
    slidebinding::Place current = slidebinding::Middle;
};

struct ProgressCase {
    const char* name;
    slidebinding::Place current;
    float begin;
    float offset;
    std::array<Expect, 3> want;   // first, middle, last slot
};

TEST(SlideBindingTest, PagesMoveTheirBoundObjectsByTheDistanceTravelled) {
    using namespace slidebinding;
    const float r64 = 64.0f / kStep;
    const ProgressCase cases[] = {
        // The first page goes out to the left, the second comes in from the
        // right.
        {"first page, toward the second", First, 0, 192,
         {travelling(Look::Normal, Look::Mirror, 0.25f), travelling(Look::Slide, Look::Normal, 0.25f),
          untouched()}},
        // Pulled beyond its left edge, the first page and the one beside it
        // both follow the overscroll toward the slide geometry.
        {"first page, overscroll", First, 0, -96,
         {travelling(Look::Normal, Look::Slide, 0.125f), travelling(Look::Normal, Look::Slide, 0.125f),
          untouched()}},
        {"middle page, toward the next", Middle, kStep, 960,
         {startOnly(Look::Mirror), travelling(Look::Normal, Look::Mirror, 0.25f),
          travelling(Look::Slide, Look::Normal, 0.25f)}},
        {"middle page, toward the previous", Middle, kStep, 576,
         {travelling(Look::Mirror, Look::Normal, 0.25f), travelling(Look::Normal, Look::Slide, 0.25f),
          startOnly(Look::Slide)}},
        {"last page, toward the previous", Last, 2 * kStep, 1344,
         {untouched(), travelling(Look::Mirror, Look::Normal, 0.25f),
          travelling(Look::Normal, Look::Slide, 0.25f)}},
        // Beyond the last page only the last page moves; the middle page
        // waits at the mirror because the current page lies to its right.
        {"last page, overscroll", Last, 2 * kStep, 1600,
         {untouched(), startOnly(Look::Mirror), travelling(Look::Normal, Look::Mirror, r64)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlotStrip strip;
        strip.beginDrag(c.current, c.begin);
        strip.scrollTo(c.offset);
        EXPECT_TRUE(strip.driver->isInitPos);
        expectLook(strip.bound[0], c.want[0], "first slot");
        expectLook(strip.bound[1], c.want[1], "middle slot");
        expectLook(strip.bound[2], c.want[2], "last slot");
    }
}

TEST(SlideBindingTest, AnObjectComesFromItsSlidePositionOnTheRightAndFromTheMirrorOnTheLeft) {
    // x 100 with sliderX 300: from the right it starts near 300, from the
    // left near -100, and both arrive near 100 as the drag nears a page.
    SlotStrip toNext;
    toNext.beginDrag(slidebinding::Middle, kStep);
    toNext.scrollTo(kStep + 1);
    EXPECT_NEAR(frameOf(toNext.bound[2]).origin.x, 300, 0.3);
    toNext.scrollTo(2 * kStep - 1);
    EXPECT_NEAR(frameOf(toNext.bound[2]).origin.x, 100, 0.3);
    EXPECT_NEAR(frameOf(toNext.bound[1]).origin.x, -100, 0.3);

    SlotStrip toPrevious;
    toPrevious.beginDrag(slidebinding::Middle, kStep);
    toPrevious.scrollTo(kStep - 1);
    EXPECT_NEAR(frameOf(toPrevious.bound[0]).origin.x, -100, 0.3);
    toPrevious.scrollTo(1);
    EXPECT_NEAR(frameOf(toPrevious.bound[0]).origin.x, 100, 0.3);
    EXPECT_NEAR(frameOf(toPrevious.bound[1]).origin.x, 300, 0.3);
}

TEST(SlideBindingTest, AnOffsetMoreThanOneStepFromTheDragStartIsHeldJustInside) {
    struct Case {
        float offset;
        float applied;
    };
    const Case cases[] = {{1700, 1535.9f}, {-10, 0.1f}, {900, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        SlotStrip strip;
        strip.beginDrag(slidebinding::Middle, kStep);
        strip.scrollTo(c.offset);
        EXPECT_FLOAT_EQ(strip.driver->curOffsetX, c.applied);
        // The frames follow the held offset: at 1535.9 the next page has
        // almost arrived, at 0.1 the previous one.
        const float r = c.applied >= kStep ? (c.applied - kStep) / kStep : (kStep - c.applied) / kStep;
        const auto& incoming = c.applied >= kStep ? strip.bound[2] : strip.bound[0];
        const gfx::Rect from = c.applied >= kStep ? kSlide : kMirror;
        EXPECT_NEAR(frameOf(incoming).origin.x, lerp(from.origin.x, kNormal.origin.x, r), 1e-2);
    }
}

TEST(SlideBindingTest, OffsetsAtRestChangeNothing) {
    using namespace slidebinding;
    for (Place place : {First, Middle, Last}) {
        for (float offset : {0.0f, kStep, 2 * kStep}) {
            SCOPED_TRACE(testing::Message() << "place " << place << " offset " << offset);
            SlotStrip strip;
            strip.beginDrag(place, kStep);
            strip.scrollTo(offset);
            EXPECT_FALSE(strip.driver->isInitPos);
            for (const auto& k : strip.bound) expectLook(k, untouched(), "slot");
        }
    }
}

TEST(SlideBindingTest, StartFramesAreTakenOncePerDrag) {
    SlotStrip strip;
    strip.beginDrag(slidebinding::Middle, kStep);
    strip.scrollTo(900);
    expectLook(strip.bound[0], startOnly(Look::Mirror), "first slot after the first step");

    // Later steps of the same drag leave the start frames alone.
    strip.bound[0]->view()->setFrame(kUntouched);
    strip.scrollTo(1000);
    expectLook(strip.bound[0], untouched(), "first slot after a later step");

    // A new drag takes them again.
    strip.beginDrag(slidebinding::Middle, kStep);
    strip.scrollTo(1000);
    expectLook(strip.bound[0], startOnly(Look::Mirror), "first slot in the next drag");
}

TEST(SlideBindingTest, OnlyBoundObjectsOfPagesThatUseSlideBindingsMove) {
    // Beside the bound object, the middle page holds an object without a
    // binding and one bound to the scroll of its own page.
    SlotStrip strip;
    auto& objects = strip.slots[1]->page1Controller->objects;
    auto plain = makeObject("plain", false, false);
    auto inner = makeObject("inner", true, true);
    objects.push_back(plain);
    objects.push_back(inner);
    strip.beginDrag(slidebinding::Middle, kStep);
    strip.scrollTo(960);
    expectLook(strip.bound[1], travelling(Look::Normal, Look::Mirror, 0.25f), "bound object");
    expectLook(plain, untouched(), "object without a binding");
    expectLook(inner, untouched(), "object bound to its own page's scroll");

    // The gate is the page shown by the first slot: when it does not use
    // slide bindings, no page moves anything.
    SlotStrip gated(false);
    gated.beginDrag(slidebinding::Middle, kStep);
    gated.scrollTo(960);
    EXPECT_FALSE(gated.driver->isInitPos);
    for (const auto& k : gated.bound) expectLook(k, untouched(), "slot of a gated strip");
}

TEST(SlideBindingTest, AScrollBeforeAnyDragLeavesTheFramesFiniteAndUnchanged) {
    // A go-to scrolls the slots before the reader ever dragged: no step yet.
    SlotStrip strip;
    strip.current = slidebinding::Middle;
    strip.scrollTo(1000);
    EXPECT_FALSE(strip.driver->isInitPos);
    for (const auto& k : strip.bound) {
        const gfx::Rect f = frameOf(k);
        EXPECT_TRUE(std::isfinite(f.origin.x) && std::isfinite(f.size.width));
        expectLook(k, untouched(), "slot");
    }

    // The same for a column's sub-pages.
    auto driver = base::make<KXSliderPageContainerController>();
    std::array<base::Strong<KXPageController>, 3> pages{base::make<KXPageController>(),
                                                        base::make<KXPageController>(),
                                                        base::make<KXPageController>()};
    std::array<base::Strong<KXContainer>, 3> bound;
    for (std::size_t i = 0; i < 3; ++i) bound[i] = fillPage(*pages[i], "sub" + std::to_string(i));
    driver->setPage1Controller(pages[0]);
    driver->setPage2Controller(pages[1]);
    driver->setPage3Controller(pages[2]);
    driver->setCurPageController(pages[1]);
    auto column = ui::ScrollView::create({0, 0, kStep, kColumnStep});
    column->setContentOffset({0, 1300});
    driver->scrollViewDidScroll(column.get());
    EXPECT_FALSE(driver->isInitPos);
    for (const auto& k : bound) expectLook(k, untouched(), "sub-page");
}

// A column's side: three page controllers stacked in a vertical scroll view
// and the vertical driver.
struct PageColumn {
    base::Strong<ui::ScrollView> scroll = ui::ScrollView::create({0, 0, kStep, kColumnStep});
    std::array<base::Strong<KXPageController>, 3> pages{base::make<KXPageController>(),
                                                        base::make<KXPageController>(),
                                                        base::make<KXPageController>()};
    std::array<base::Strong<KXContainer>, 3> bound;
    base::Strong<KXSliderPageContainerController> driver = base::make<KXSliderPageContainerController>();
    std::size_t current = 1;

    explicit PageColumn(std::array<bool, 3> usesSlide = {true, true, true}) {
        scroll->setContentSize({kStep, 3 * kColumnStep});
        for (std::size_t i = 0; i < 3; ++i) bound[i] = fillPage(*pages[i], "sub" + std::to_string(i), usesSlide[i]);
    }
    void beginDrag(std::size_t shown, float from) {
        current = shown;
        scroll->setContentOffset({0, from});
        driver->setBeginDragY(from);
        driver->setIsInitPos(false);
        driver->setScrollSpace(scroll->frame().size.height);
    }
    void scrollTo(float offset) {
        scroll->setContentOffset({0, offset});
        driver->setPage1Controller(pages[0]);
        driver->setPage2Controller(pages[1]);
        driver->setPage3Controller(pages[2]);
        driver->setCurPageController(pages[current]);
        driver->scrollViewDidScroll(scroll.get());
    }
};

TEST(SlideBindingTest, SubPagesMoveTheirBoundObjectsAlongTheColumnsOffset) {
    struct Case {
        const char* name;
        std::size_t current;
        float begin;
        float offset;
        std::array<Expect, 3> want;   // top, middle, bottom page
    };
    const Case cases[] = {
        {"middle sub-page, toward the one below", 1, kColumnStep, 1280,
         {startOnly(Look::Mirror), travelling(Look::Normal, Look::Mirror, 0.25f),
          travelling(Look::Slide, Look::Normal, 0.25f)}},
        {"bottom sub-page, toward the one above", 2, 2 * kColumnStep, 1792,
         {untouched(), travelling(Look::Mirror, Look::Normal, 0.25f),
          travelling(Look::Normal, Look::Slide, 0.25f)}},
        {"top page, toward the one below", 0, 0, 512,
         {travelling(Look::Normal, Look::Mirror, 0.5f), travelling(Look::Slide, Look::Normal, 0.5f), untouched()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageColumn column;
        column.beginDrag(c.current, c.begin);
        column.scrollTo(c.offset);
        EXPECT_FLOAT_EQ(column.driver->curOffsetY, c.offset);
        expectLook(column.bound[0], c.want[0], "top page");
        expectLook(column.bound[1], c.want[1], "middle page");
        expectLook(column.bound[2], c.want[2], "bottom page");
    }
}

TEST(SlideBindingTest, TheColumnsGateIsThePageAtTheTop) {
    // Only the top page's record decides: pages below that use bindings do
    // not move while the top one does not, and the other way round they do.
    PageColumn gated({false, true, true});
    gated.beginDrag(1, kColumnStep);
    gated.scrollTo(1280);
    EXPECT_FALSE(gated.driver->isInitPos);
    for (const auto& k : gated.bound) expectLook(k, untouched(), "page of a gated column");

    PageColumn open({true, false, false});
    open.beginDrag(1, kColumnStep);
    open.scrollTo(1280);
    expectLook(open.bound[1], travelling(Look::Normal, Look::Mirror, 0.25f), "middle page");
    expectLook(open.bound[2], travelling(Look::Slide, Look::Normal, 0.25f), "bottom page");
}

} // namespace

#ifdef SAMPLE_BOOK_DIR
// The sample's page5 binds a balloon, a kite and a cloud to the page turn.
// Reached by go-tos after the reader dragged other pages, they stand at
// their own frames at their own opacity: what the ended drag began is not
// applied to the pages a go-to brings in.
TEST(SlideBindingTest, BoundObjectsOfAPageReachedByGoTosAfterADragStandAtTheirOwnFrames) {
    slidertest::SliderHarness h(std::string(SAMPLE_BOOK_DIR));
    h.open();
    ASSERT_EQ(h.currentMainId(), "page1");
    h.swipe(-slidertest::kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "page2");
    for (int i = 0; i < 3; ++i) {
        h.turner->nextPage();
        h.run(1.0);
    }
    ASSERT_EQ(h.currentMainId(), "page5");
    auto shown = h.current()->getCurrentPageController();
    ASSERT_TRUE(shown);
    for (const char* id : {"balloon", "kite", "cloud"}) {
        SCOPED_TRACE(id);
        auto k = shown->getContainerByID(id);
        ASSERT_TRUE(k && k->entity && k->view());
        const KXContainerEntity& e = *k->entity;
        EXPECT_EQ(k->view()->frame(), (gfx::Rect{e.x, e.y, e.width, e.height}));
        EXPECT_FLOAT_EQ(k->view()->layer()->opacity(), e.alpha);
    }
}
#endif
