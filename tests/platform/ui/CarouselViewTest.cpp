// The carousel view: loading from its data source, the rotary and linear
// arrangements, spinning to an item on the run loop's clock (the short way
// round when it wraps, held inside the items when it does not), drags that
// settle on an item, and taps on items next to an owner's own tap.
#include "UiFixture.h"

#include "platform/gfx/Transform3D.h"
#include "platform/layer/Layer.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touches.h"

#include <cmath>
#include <numbers>

namespace carousel_view_test {

namespace {

class Source : public base::Object, public ui::CarouselDataSource, public ui::CarouselDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Source() = default;

public:
    int count = 4;
    int visible = -1;      // -1: every item
    float width = 100;
    bool wrap = true;
    int asked = 0;
    uitest::Log log;

    int numberOfItemsInCarousel(ui::CarouselView*) override { return count; }
    int numberOfVisibleItemsInCarousel(ui::CarouselView*) override { return visible < 0 ? count : visible; }
    base::Strong<ui::View> carouselViewForItemAtIndex(ui::CarouselView*, int index,
                                                      const base::Strong<ui::View>& reusing) override {
        ++asked;
        EXPECT_FALSE(reusing);
        auto v = ui::View::create(gfx::Rect{0, 0, 100, 80});
        v->tag = index;
        return v;
    }
    float carouselItemWidth(ui::CarouselView*) override { return width; }
    bool carouselShouldWrap(ui::CarouselView*) override { return wrap; }
    void carouselDidSelectItemAtIndex(ui::CarouselView*, int index) override {
        log.add("tap " + std::to_string(index));
    }
    void carouselDidEndScrollingAnimation(ui::CarouselView* c) override {
        log.add("end " + std::to_string(c->currentItemIndex()));
    }
};

class CarouselViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        source = base::make<Source>();
        carousel = ui::CarouselView::create(gfx::Rect{0, 0, 400, 200});
        carousel->setType(ui::CarouselType::Rotary);
        content().addSubview(carousel);
    }
    void connect() {
        carousel->setDataSource(std::weak_ptr<ui::CarouselDataSource>(source));
        carousel->setDelegate(std::weak_ptr<ui::CarouselDelegate>(source));
    }
    void run(double seconds) { loop().advance(seconds); }

    base::Strong<Source> source;
    base::Strong<ui::CarouselView> carousel;
};

} // namespace

TEST_F(CarouselViewTest, LoadsEveryItemFromItsDataSourceAndStandsThemAroundTheRing) {
    EXPECT_EQ(carousel->numberOfItems(), 0) << "no data source";
    connect();
    ASSERT_EQ(carousel->numberOfItems(), 4);
    EXPECT_EQ(source->asked, 4);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    // Four items of 100: a ring of radius 50 / tan(45°).
    EXPECT_NEAR(carousel->ringRadius(), 50, 1e-4);
    for (int i = 0; i < 4; ++i) {
        auto holder = carousel->itemHolderAtIndex(i);
        ASSERT_TRUE(holder);
        EXPECT_EQ(carousel->itemViewAtIndex(i)->tag, i);
        EXPECT_EQ(holder->bounds().size, (gfx::Size{100, 80}));
        EXPECT_EQ(holder->layer()->position(), (gfx::Point{200, 100})) << "centred";
        EXPECT_NEAR(holder->layer()->zPosition(), std::cos(i * std::numbers::pi / 2), 1e-5);
        // Where the middle of the item lands: out along the ring.
        const auto m = holder->layer()->transform().apply(gfx::Point{0, 0});
        if (i == 0 || i == 2) {
            ASSERT_TRUE(m);
            EXPECT_NEAR(m->x, 0, 1e-3);
        }
        if (i == 1) {
            ASSERT_TRUE(m);
            EXPECT_GT(m->x, 40);
        }
    }
    EXPECT_FALSE(carousel->itemViewAtIndex(4));
    EXPECT_FALSE(carousel->itemViewAtIndex(-1));

    // Fewer visible than items loads the visible ones; a count below 0 none.
    source->visible = 2;
    carousel->reloadData();
    EXPECT_EQ(carousel->numberOfItems(), 2);
    source->count = -3;
    carousel->reloadData();
    EXPECT_EQ(carousel->numberOfItems(), 0);
    EXPECT_EQ(carousel->currentItemIndex(), -1);

    // A linear carousel puts them an item width apart.
    source->count = 3;
    source->visible = -1;
    carousel->setType(ui::CarouselType::Linear);
    carousel->reloadData();
    carousel->setScrollOffset(1);
    EXPECT_EQ(carousel->itemHolderAtIndex(0)->layer()->transform(), gfx::Transform3D::translation(-100, 0, 0));
    EXPECT_EQ(carousel->itemHolderAtIndex(2)->layer()->transform(), gfx::Transform3D::translation(100, 0, 0));
}

TEST_F(CarouselViewTest, SpinsToAnItemOnTheClockTheShortWayRoundOrHeldInsideTheItems) {
    connect();
    carousel->scrollToItemAtIndex(3, 0.5);
    EXPECT_TRUE(carousel->isScrolling());
    run(0.25);
    EXPECT_LT(carousel->scrollOffset(), 0) << "backwards past the first item";
    EXPECT_GT(carousel->scrollOffset(), -1);
    run(0.5);
    EXPECT_FALSE(carousel->isScrolling());
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 3);
    EXPECT_EQ(source->log.joined(), "end 3");

    source->wrap = false;
    source->log.clear();
    carousel->scrollToItemAtIndex(9, 0);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 3);
    carousel->scrollToItemAtIndex(0, 0.5);
    run(0.25);
    EXPECT_GT(carousel->scrollOffset(), 0) << "forwards through the items";
    EXPECT_LT(carousel->scrollOffset(), 3);
    run(0.5);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 0);
    carousel->setScrollOffset(-2);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 0);
    carousel->setScrollOffset(std::nan(""));
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 0);
    EXPECT_EQ(source->log.joined(), "end 3 end 0");
}

TEST_F(CarouselViewTest, ADragSettlesOnTheNearestItem) {
    connect();
    source->wrap = false;
    carousel->setDelegate(std::weak_ptr<ui::CarouselDelegate>(source));
    // A slow drag of 1.3 items to the left.
    ui::Touches::drag(gfx::Point{300, 100}, gfx::Point{170, 100}, 3);
    run(1);
    EXPECT_EQ(carousel->currentItemIndex(), 1);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 1);
    // Past the last item a carousel that does not wrap stops at it.
    ui::Touches::drag(gfx::Point{390, 100}, gfx::Point{10, 100}, 3);
    run(1);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 3);
    EXPECT_EQ(source->log.joined(), "end 1 end 3");
}

TEST_F(CarouselViewTest, ATapOnAnItemTellsTheDelegateAndAnOwnersTapStillRuns) {
    connect();
    int owner = 0;
    auto token = base::make<base::Object>();
    carousel->addGestureRecognizer(ui::TapGestureRecognizer::create(token, [&owner] { ++owner; }));
    EXPECT_EQ(carousel->itemIndexAtPoint(gfx::Point{200, 100}), 0);
    ui::Touches::tap(gfx::Point{200, 100});
    run(0.5);
    EXPECT_EQ(source->log.joined(), "tap 0");
    EXPECT_EQ(owner, 1);
    // Above and below the items: the owner's tap only.
    ui::Touches::tap(gfx::Point{200, 10});
    run(0.5);
    EXPECT_EQ(source->log.joined(), "tap 0");
    EXPECT_EQ(owner, 2);
    // The item turned to the right is hit where it is drawn.
    carousel->setScrollOffset(0.5);
    const int right = carousel->itemIndexAtPoint(gfx::Point{260, 100});
    EXPECT_EQ(right, 1);
}

} // namespace carousel_view_test
