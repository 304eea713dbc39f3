/*
 * Shows three picture columns side by side that move together at different speeds. When the page
 * begins, each column is set near its end and glides to the top after its own delay. During a
 * drag, the start of the drag records which column leads and where it stood; each later scroll
 * report from that column is turned into a distance, which follow applies to the other two. A
 * press goes from the column's tag and the item's tag to a number in the record, and from there to
 * the container's behaviours.
 */
#include "components/image/ScrollCatalogComponent.h"

#include "components/image/ScrollCatalogEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

// One column to move along and how far it goes for each point of the dragged one. Dragging column
// 1 by 10 points moves column 2 by 20 and column 3 by 16.
struct Follower {
    int tag;
    float factor;
};

// The columns a dragged column moves, left to right, with their rates.
const Follower* followersOf(int tag) {
    // Each table must hold exactly two entries, because scrollViewDidScroll reads two without a
    // count.
    static const Follower left[] = {{2, 2.0f}, {3, 1.6f}};
    static const Follower center[] = {{1, 1.6f}, {3, 1.3f}};
    static const Follower right[] = {{1, 1.5f}, {2, 1.9f}};
    switch (tag) {
    case 1: return left;
    case 2: return center;
    case 3: return right;
    default: return nullptr;
    }
}

} // namespace

ScrollCatalogComponent::ScrollCatalogComponent() = default;
ScrollCatalogComponent::~ScrollCatalogComponent() = default;

void ScrollCatalogComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<ScrollCatalogEntity>(record);
    // A record of another kind leaves the columns null, which the later methods check for.
    if (!entity) return;
    auto view = ui::View::create(gfx::Rect{entity->x, entity->y, entity->width, entity->height});
    const float w = entity->width / 3;
    const float h = entity->height;
    auto self = weakSelf<ScrollCatalogComponent>();
    // The tags 1, 2 and 3 given here are what clickedAtIndex, followersOf and scrollViewDidScroll
    // tell the columns apart by. The column holds the component weakly in both delegate roles, so
    // the two do not keep each other alive.
    auto makeColumn = [&](int tag, float x, const std::vector<std::string>& names) {
        auto column = RootSliderScrollView::create(gfx::Rect{x, 0, w, h});
        column->setLoopDelegate(std::weak_ptr<RootSliderScrollViewDelegate>(self));
        column->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
        column->tag = tag;
        column->setIsVertical(true);
        column->initViewContent(names, entity->rootPath, entity->dataid);
        return column;
    };
    leftScrollView = makeColumn(1, 0, entity->leftArray);
    centerScrollView = makeColumn(2, entity->width / 3, entity->centerArray);
    rightScrollView = makeColumn(3, 2 * entity->width / 3, entity->rightArray);
    view->addSubview(leftScrollView);
    view->addSubview(centerScrollView);
    view->addSubview(rightScrollView);
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    setUicomponent(view);
}

void ScrollCatalogComponent::beginView() {
    Component::beginView();
    for (const auto* column : {&leftScrollView, &rightScrollView, &centerScrollView}) {
        if (!*column) continue;
        auto& c = **column;
        // One point short of the furthest offset, which stays clear of the wrap limit: content of
        // 340 in a column of 100 starts at 239, and wrapping begins above 240.
        c.setContentOffset(gfx::Point{c.contentOffset().x, c.contentSize().height - c.bounds().size.height - 1});
    }
    auto self = weakSelf<ScrollCatalogComponent>();
    auto& loop = base::RunLoop::main();
    // The component is passed as the owner of each delayed call, which is what lets teardown
    // cancel them together.
    loop.performAfter(kLeftDelay, self, [self] {
        if (auto me = self.lock()) me->leftDelayAnimation();
    });
    loop.performAfter(kCenterDelay, self, [self] {
        if (auto me = self.lock()) me->centerDelayAnimation();
    });
    loop.performAfter(kRightDelay, self, [self] {
        if (auto me = self.lock()) me->rightDelayAnimation();
    });
}

void ScrollCatalogComponent::glideToTop(const base::Strong<RootSliderScrollView>& column) {
    if (!column) return;
    ui::View::animate(kIntroDuration, [column] {
        column->setContentOffset(gfx::Point{column->contentOffset().x, 0});
    });
}

void ScrollCatalogComponent::leftDelayAnimation() { glideToTop(leftScrollView); }
void ScrollCatalogComponent::centerDelayAnimation() { glideToTop(centerScrollView); }
void ScrollCatalogComponent::rightDelayAnimation() { glideToTop(rightScrollView); }

void ScrollCatalogComponent::clickedAtIndex(int index, RootSliderScrollView& loopSliderScrollView) {
    if (!entity) return;
    // A copy carries its original's tag, so both find the same entry.
    const auto& indexes = loopSliderScrollView.tag == 1   ? entity->leftIndexArray
                          : loopSliderScrollView.tag == 2 ? entity->centerIndexArray
                                                          : entity->rightIndexArray;
    if (index < 0 || std::size_t(index) >= indexes.size()) return;
    // With "5" at the pressed index, the behaviours whose value reads as 5 are tried in order
    // until one reports true. The number is read out before any of them runs, since the record may
    // be gone afterwards.
    const int value = base::readInt(indexes[std::size_t(index)]);
    auto owner = container();
    if (!owner || !owner->entity) return;
    // Keeps the component alive should a behaviour drop the page that owns it.
    auto keep = weakSelf<ScrollCatalogComponent>().lock();
    // The list is copied: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || base::readInt(behavior->behaviorValue) != value) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

// Makes two real changes of offset, although the column ends where it was. Used on the two other
// columns at the start of a drag, before they begin to follow.
void ScrollCatalogComponent::killScroll(RootSliderScrollView& column) {
    const gfx::Point at = column.contentOffset();
    column.setContentOffset(gfx::Point{at.x - 1, at.y - 1});
    column.setContentOffset(at);
}

void ScrollCatalogComponent::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    curScrollIndex = scrollView->tag;
    beginDrag = true;
    // The starting point for the first distance; without it the first report would be measured
    // from wherever some column last stood.
    lastTop = scrollView->contentOffset().y;
}

void ScrollCatalogComponent::follow(RootSliderScrollView& column, float delta, float factor) {
    const gfx::Point at = column.contentOffset();
    const float loopHeight = float(column.loopContentHeight);
    // With a series of 210, a column at 200 following 10 points at rate 2 reaches 220 and is put
    // at 10; one at 5 following -10 at 1.6 reaches -11 and is put at 199. One pass is added or
    // taken off at most.
    float n = at.y + delta * factor;
    if (column.wraps()) {
        if (n > loopHeight)
            n -= loopHeight;
        else if (n < 0)
            n += loopHeight;
    } else {
        // A column that does not wrap keeps to its own range.
        n = std::clamp(n, 0.0f, std::max(0.0f, column.contentSize().height - column.bounds().size.height));
    }
    column.setContentOffset(gfx::Point{at.x, std::trunc(n)});
}

void ScrollCatalogComponent::scrollViewDidScroll(ui::ScrollView* scrollView) {
    auto* c = dynamic_cast<RootSliderScrollView*>(scrollView);
    if (!c) return;
    auto keep = weakSelf<ScrollCatalogComponent>().lock();
    // Taken before the other columns are moved, because a report from one of them also writes
    // lastTop.
    float delta = c->contentOffset().y - lastTop;
    if (c->tag == curScrollIndex) {
        // Slot 0 is empty so that a tag serves directly as the index.
        RootSliderScrollView* byTag[] = {nullptr, leftScrollView.get(), centerScrollView.get(), rightScrollView.get()};
        // Done once per drag, on the first report of the dragged column.
        if (beginDrag) {
            beginDrag = false;
            for (int tag = 1; tag <= 3; ++tag)
                if (tag != c->tag && byTag[tag]) killScroll(*byTag[tag]);
        }
        const float y = c->contentOffset().y;
        // A jump longer than the column is read as a wrap, and one pass is put back. With a series
        // of 210, going from 238 to 31 looks like -207 but counts as 31 + 210 - 238 = 3; going
        // from 2 to 210 counts as 210 - 210 - 2 = -2.
        if (std::fabs(std::trunc(delta)) > c->bounds().size.height) {
            // The column wrapped since its last report.
            const float loopHeight = float(c->loopContentHeight);
            delta = lastTop <= y ? y - loopHeight - lastTop : y + loopHeight - lastTop;
        }
        if (const Follower* followers = followersOf(c->tag)) {
            for (int k = 0; k < 2; ++k)
                if (auto* o = byTag[followers[k].tag]) follow(*o, delta, followers[k].factor);
        }
    }
    // Written last and for whichever column reported, so the next distance starts from this
    // column's offset even if moving the followers changed lastTop.
    lastTop = c->contentOffset().y;
}

// The end of a drag leaves curScrollIndex as it is, so the others go on following while the
// released column coasts.
void ScrollCatalogComponent::scrollViewDidEndDragging(ui::ScrollView* /*scrollView*/, bool /*willDecelerate*/) {}
void ScrollCatalogComponent::scrollViewWillBeginDecelerating(ui::ScrollView* /*scrollView*/) {}
void ScrollCatalogComponent::scrollViewDidEndDecelerating(ui::ScrollView* /*scrollView*/) {}

void ScrollCatalogComponent::teardown() {
    // Pending glides are dropped first, then the columns lose their delegates before they are
    // released, so a column still held elsewhere no longer reports here. The base class is torn
    // down last, once the view is out of its parent.
    base::RunLoop::main().cancel(this);
    for (auto* column : {&leftScrollView, &centerScrollView, &rightScrollView}) {
        if (!*column) continue;
        (*column)->setDelegate({});
        (*column)->setLoopDelegate({});
        column->reset();
    }
    entity.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
