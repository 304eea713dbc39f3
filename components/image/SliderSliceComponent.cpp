/*
 * Shows each picture split down the middle over two paging columns that move in opposite
 * directions, so the halves meet when they come to rest. Each column has count + 2 pages; the
 * first and the last repeat a picture from the other end, and scrollViewDidScroll jumps from a
 * repeat to its real page, which makes the series endless. The same method mirrors the moving
 * column onto its partner. isTouch and the scroll flags let one column lead until cameToRest loads
 * the pictures around the new page and unlocks both.
 */
#include "components/image/SliderSliceComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/SliceEntity.h"

#include "platform/base/TextReaders.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <cmath>

SliderSliceComponent::SliderSliceComponent() = default;
SliderSliceComponent::~SliderSliceComponent() = default;

// The left column runs forwards between its two repeats: with three pictures, pages 0 to 4 show
// pictures 2, 0, 1, 2, 0. A page outside the column gives -1, which loadPage ignores.
int SliderSliceComponent::leftPicture(int page) const {
    if (count <= 0 || page < 0 || page > count + 1) return -1;
    if (page == 0) return count - 1;
    if (page == count + 1) return 0;
    return page - 1;
}

// The right column runs backwards: with three pictures, pages 0 to 4 show pictures 0, 2, 1, 0, 2.
// Left page p and right page count + 1 - p therefore hold the same picture, and the mirroring of
// the offsets depends on this.
int SliderSliceComponent::rightPicture(int page) const {
    if (count <= 0 || page < 0 || page > count + 1) return -1;
    if (page == 0) return 0;
    if (page == count + 1) return count - 1;
    return count - page;
}

int SliderSliceComponent::leftPageIndex() const {
    auto left = leftScrollView();
    if (!left) return 0;
    const double h = left->frame().size.height;
    // The test is written so that a NaN height is turned away along with 0, before the division.
    // With a height of 300, an offset of 599 is still page 1 and 600 is page 2.
    if (!(h > 0)) return 0;
    return base::toIntSaturating(std::floor(double(left->contentOffset().y) / h));
}

void SliderSliceComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    leftArray.clear();
    rightArray.clear();
    sliceEntity = std::dynamic_pointer_cast<SliceEntity>(entity);
    if (!sliceEntity) return;
    count = base::toIntSaturating(double(sliceEntity->imagePathArr.size()));
    // Whole sizes keep the page offsets whole as well, which lets the exact comparisons in
    // scrollViewDidScroll find the first and the last page.
    width = std::trunc(sliceEntity->width);
    height = std::trunc(sliceEntity->height);
    if (!std::isfinite(width)) width = 0;
    if (!std::isfinite(height)) height = 0;
    lastIndex = -1;

    auto background = ui::View::create(gfx::Rect{0, 0, width, height});
    _scrollBgView = background;
    // The page uses the view as soon as it exists; it holds the columns.
    setUicomponent(background);

    auto self = weakSelf<SliderSliceComponent>();
    auto column = [&](gfx::Rect frame, std::function<void()> tapped) {
        auto sv = ui::ScrollView::create(frame);
        sv->pagingEnabled = true;
        sv->showsHorizontalScrollIndicator = false;
        sv->showsVerticalScrollIndicator = false;
        sv->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
        sv->addGestureRecognizer(ui::TapGestureRecognizer::create(self, std::move(tapped)));
        return sv;
    };
    auto left = column(gfx::Rect{0, 0, width / 2, height}, [self] {
        if (auto me = self.lock()) me->leftTapGesture();
    });
    auto right = column(gfx::Rect{width / 2, 0, width / 2, height}, [self] {
        if (auto me = self.lock()) me->rightTapGesture();
    });
    _leftScrollView = left;
    _rightScrollView = right;
    // The views hold the columns; the component keeps them while it builds.
    const float pages = float(count) + 2;
    left->setContentSize(gfx::Size{width / 2, pages * height});
    right->setContentSize(gfx::Size{width / 2, pages * height});
    // Left page 1 and right page count both show picture 0. The two offsets add up to (count + 1)
    // × height, the sum that the mirroring keeps.
    left->setContentOffset(gfx::Point{0, height});
    right->setContentOffset(gfx::Point{0, float(count) * height});
    background->addSubview(left);
    background->addSubview(right);

    for (int p = 0; p < count + 2; ++p) {
        const float y = float(p) * height;
        auto l = ui::ImageView::create(gfx::Rect{0, y, width, height});
        left->addSubview(l);
        leftArray.push_back(std::move(l));
        // Each image view is as wide as the whole object, twice the width of its column. Shifted
        // left by half, it shows its right half here: at a width of 600 it spans -300 to 300 in a
        // column 300 wide.
        auto r = ui::ImageView::create(gfx::Rect{-width / 2, y, width, height});
        right->addSubview(r);
        rightArray.push_back(std::move(r));
    }
    // No page has the index -1, so the load that follows cannot be skipped as a repeat.
    lastIndex = -1;
    loadImgWithIndex(1);

    background->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void SliderSliceComponent::loadPage(ui::ImageView& view, int picture) const {
    // A view that already has its picture keeps it, so pages that stay in the window are not
    // decoded again when it moves.
    if (view.image() || !sliceEntity || picture < 0 || picture >= count) return;
    view.setImage(folderpicture::loadFitting(sliceEntity->rootPath, sliceEntity->dataid,
                                             sliceEntity->imagePathArr[std::size_t(picture)],
                                             folderpicture::slotPixels(width, height)));
}

// Keeps pictures only in three pages of each column, the current one and its neighbours, and
// empties the rest. The index is a left page; the matching right page is count + 1 - index. With
// five pictures and index 2, left pages 1 to 3 and right pages 3 to 5 are loaded.
void SliderSliceComponent::loadImgWithIndex(int index) {
    if (index == lastIndex) return;
    lastIndex = index;
    // A repeat page needs no load of its own: it was filled as a neighbour of the page beside it,
    // and the jump away from it loads the window around the real page.
    if (index == 0 || index == count + 1) return;
    const long long a = index;
    const long long n = count;
    auto wanted = [](long long p, long long from) { return p >= from && p <= from + 2; };
    for (std::size_t p = 0; p < leftArray.size(); ++p) {
        auto& view = *leftArray[p];
        if (wanted((long long)p, a - 1))
            loadPage(view, leftPicture(int(p)));
        else
            view.setImage(nullptr);
    }
    for (std::size_t p = 0; p < rightArray.size(); ++p) {
        auto& view = *rightArray[p];
        if (wanted((long long)p, n - a))
            loadPage(view, rightPicture(int(p)));
        else
            view.setImage(nullptr);
    }
}

void SliderSliceComponent::scrollViewDidScroll(ui::ScrollView* scrollView) {
    auto left = leftScrollView();
    auto right = rightScrollView();
    if (!scrollView || !left || !right) return;
    const float y = scrollView->contentOffset().y;
    const float end = (float(count) + 1) * height;
    // Both jumps land on a page with the same picture, so they cannot be seen. With three pictures
    // and a height of 400, offset 0 goes to 1200 and offset 1600 goes to 400.
    if (y == 0) {
        scrollView->setContentOffset(gfx::Point{0, float(count) * height});
        loadImgWithIndex(leftPageIndex());
    } else if (y == end) {
        scrollView->setContentOffset(gfx::Point{0, height});
        loadImgWithIndex(leftPageIndex());
    }
    // The partner's report of the offset set here is not mirrored back: in
    // floating point end − (end − y) need not be y again, and setting the
    // moving column would stop its motion.
    if (_mirroring) return;
    _mirroring = true;
    // The offsets always add up to end: with end at 1600, a left column at 500 puts the right one
    // at 1100. The offset is read again instead of using y, because a jump above may have changed
    // it.
    if (scrollView == left.get())
        right->setContentOffset(gfx::Point{0, end - left->contentOffset().y});
    else if (scrollView == right.get())
        left->setContentOffset(gfx::Point{0, end - right->contentOffset().y});
    _mirroring = false;
}

void SliderSliceComponent::setInteraction(bool enabled) {
    for (const auto& sv : {leftScrollView(), rightScrollView()})
        if (sv) sv->setUserInteractionEnabled(enabled);
}

void SliderSliceComponent::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    auto left = leftScrollView();
    auto right = rightScrollView();
    if (!scrollView || !left || !right) return;
    // The first column dragged takes the lead, and its partner cannot be scrolled by hand until
    // cameToRest; it still follows, as its offset is set from code.
    if (!isTouch) {
        isTouch = true;
        (scrollView == left.get() ? right : left)->setScrollEnabled(false);
    }
    const float y = scrollView->contentOffset().y;
    if (y <= 0 || y >= (float(count) + 1) * height) setInteraction(false);
}

void SliderSliceComponent::scrollViewDidEndDragging(ui::ScrollView*, bool willDecelerate) {
    // When a deceleration follows, its end calls cameToRest instead, so the pictures are not
    // reloaded for a position that is still changing.
    if (!willDecelerate) cameToRest();
}

void SliderSliceComponent::scrollViewWillBeginDecelerating(ui::ScrollView*) { setInteraction(false); }

void SliderSliceComponent::scrollViewDidEndDecelerating(ui::ScrollView*) { cameToRest(); }

// Releases everything the drag and the deceleration locked: the lead, the touches and the
// scrolling of both columns. Both ways of coming to rest must pass through here, or the columns
// would stay locked.
void SliderSliceComponent::cameToRest() {
    isTouch = false;
    loadImgWithIndex(leftPageIndex());
    setInteraction(true);
    for (const auto& sv : {leftScrollView(), rightScrollView()})
        if (sv) sv->setScrollEnabled(true);
}

void SliderSliceComponent::leftTapGesture() {
    if (isTouch) return;
    isTouch = true;
    if (auto right = rightScrollView()) right->setScrollEnabled(false);
}

void SliderSliceComponent::rightTapGesture() {
    if (isTouch) return;
    isTouch = true;
    if (auto left = leftScrollView()) left->setScrollEnabled(false);
}

void SliderSliceComponent::teardown() {
    // The delegates go first, so that no scroll report arrives while the image views and the
    // record are being released.
    for (const auto& sv : {leftScrollView(), rightScrollView()})
        if (sv) sv->setDelegate({});
    leftArray.clear();
    rightArray.clear();
    sliceEntity.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
