/*
 * Shows pages side by side in a paging scroll view, building only those within kPreload of
 * current_ and keeping removed ones for reuse by identifier. A jump by code and a drag that comes
 * to rest both set current_, then load pages, then tell the delegate, while layoutPages derives
 * every frame and the offset from current_, count_ and the gap. Data source and delegate calls may
 * reload or tear down the pager, so its state is checked again after them. The controller at the
 * end hosts such a pager and acts as its data source and delegate.
 */
#include "platform/ui/PagingView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

// ---- PageView ----

PageView::PageView(std::string reuseIdentifier, const gfx::Rect& frame)
    : View(frame), reuseIdentifier_(std::move(reuseIdentifier)) {}

PageView::~PageView() = default;

// ---- PagingView ----

PagingView::PagingView(const gfx::Rect& frame) : View(frame) {}

PagingView::~PagingView() = default;

base::Strong<PagingView> PagingView::create(const gfx::Rect& frame) {
    // The scroll view is set up after the object is made, because the delegate link needs a weak
    // reference to a view that is already owned.
    auto view = base::make<PagingView>(frame);
    view->setClipsToBounds(true);
    view->scroll_ = ScrollView::create(gfx::Rect{0, 0, frame.size.width, frame.size.height});
    view->scroll_->pagingEnabled = true;
    view->scroll_->showsHorizontalScrollIndicator = false;
    view->scroll_->showsVerticalScrollIndicator = false;
    view->scroll_->setDelegate(std::weak_ptr<ScrollViewDelegate>(view->weakSelf<PagingView>()));
    view->addSubview(view->scroll_);
    view->layoutPages();
    return view;
}

void PagingView::teardown() {
    if (scroll_) scroll_->setDelegate({});
    for (auto& [index, page] : pages_) page->removeFromSuperview();
    pages_.clear();
    reusable_.clear();
    // An empty scroll_ also marks the pager as torn down: the layout, loading and moving code
    // tests it.
    scroll_.reset();
    View::teardown();
}

void PagingView::setGapBetweenPages(float gap) {
    // A negative, infinite or NaN gap counts as 0, which keeps the page positions finite.
    gap_ = std::isfinite(gap) && gap > 0 ? gap : 0;
    layoutPages();
}

float PagingView::pageStride() const { return bounds().size.width + gap_; }

gfx::Rect PagingView::frameOfPage(int index) const {
    const gfx::Size size = bounds().size;
    return gfx::Rect{float(index) * pageStride(), 0, size.width, size.height};
}

void PagingView::boundsSizeDidChange(gfx::Size oldSize) {
    View::boundsSizeDidChange(oldSize);
    layoutPages();
}

// Sizes the scroll view and its content for the pages and puts every built
// page and the offset back in place for the current page.
void PagingView::layoutPages() {
    if (!scroll_) return;
    const gfx::Size size = bounds().size;
    // The scroll view is wider than the pager by the gap, so one paging step, its own width,
    // equals the stride. With pages 320 wide and a gap of 20 it is 340 wide, and page 2 starts at
    // 680; the extra 20 is clipped at the right.
    scroll_->setFrame(gfx::Rect{0, 0, size.width + gap_, size.height});
    scroll_->setContentSize(gfx::Size{float(count_) * pageStride(), size.height});
    for (auto& [index, page] : pages_) page->setFrame(frameOfPage(index));
    // A new width or gap changes the stride, so the old offset would fall between pages.
    scroll_->setContentOffset(gfx::Point{float(current_) * pageStride(), 0});
}

base::Strong<PageView> PagingView::dequeueReusablePageWithIdentifier(const std::string& identifier) {
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty()) return nullptr;
    // Moved out of the queue, so the same page is not handed out twice.
    auto page = std::move(it->second.back());
    it->second.pop_back();
    return page;
}

base::Strong<PageView> PagingView::pageViewAtIndex(int index) const {
    auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

std::vector<int> PagingView::loadedPageIndexes() const {
    std::vector<int> out;
    for (const auto& [index, page] : pages_) out.push_back(index);
    return out;
}

void PagingView::recycle(const base::Strong<PageView>& page) {
    page->removeFromSuperview();
    // Without an identifier no dequeue could ask for the page by kind, so it is let go, as are
    // pages beyond kMaxReusable.
    if (page->reuseIdentifier().empty()) return;
    auto& queue = reusable_[page->reuseIdentifier()];
    if (queue.size() < kMaxReusable) queue.push_back(page);
}

// Takes out the pages beyond kPreload of the current one, then asks for the
// missing ones in range: the current page first, then the others upwards.
void PagingView::loadPages() {
    const int first = std::max(0, current_ - kPreload);
    // With no pages last is -1, so every built page is taken out and none is asked for.
    const int last = std::min(count_ - 1, current_ + kPreload);
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it->first < first || it->first > last) {
            // Held here because erasing drops the map's reference before recycle needs the page.
            auto page = it->second;
            it = pages_.erase(it);
            recycle(page);
        } else {
            ++it;
        }
    }
    // Listed before any is asked for, since a callback may change current_ during the loop. With
    // current_ 4 and a range of 2 to 6 the order is 4, 2, 3, 5, 6.
    std::vector<int> wanted;
    if (current_ >= first && current_ <= last) wanted.push_back(current_);
    for (int i = first; i <= last; ++i)
        if (i != current_) wanted.push_back(i);
    for (int index : wanted) {
        if (pages_.count(index)) continue;
        auto source = dataSource();
        if (!source) return;
        auto page = source->pagingViewPageAtIndex(this, index);
        // The data source may have reloaded or moved the pager meanwhile.
        if (!page || !scroll_ || index >= count_ || pages_.count(index)) continue;
        page->setFrame(frameOfPage(index));
        // Entered before the delegate is told, so a nested loadPages finds it and does not ask for
        // it again.
        pages_[index] = page;
        if (auto d = delegate()) d->pagingViewWillDisplayPage(this, page.get(), index);
        // The delegate call above may have torn the pager down.
        if (scroll_) scroll_->addSubview(page);
    }
}

void PagingView::notifyBegan() {
    if (auto d = delegate()) d->pagingViewWillBeginPaging(this);
}

void PagingView::notifyScrolled() {
    if (auto d = delegate()) d->pagingViewDidScrollToPage(this, current_);
}

void PagingView::setCurrentPageIndex(int index, bool animated) {
    if (index < 0 || index >= count_ || !scroll_) return;
    auto keep = strongSelf<PagingView>();
    notifyBegan();
    // The delegate may have reloaded with fewer pages in notifyBegan, so the index is tested
    // again.
    if (!scroll_ || index >= count_) return;
    current_ = index;
    scroll_->setContentOffset(gfx::Point{float(index) * pageStride(), 0}, animated);
    // Loading and the report to the delegate do not wait for an animated scroll to arrive.
    loadPages();
    notifyScrolled();
}

void PagingView::reloadData() {
    auto keep = strongSelf<PagingView>();
    for (auto& [index, page] : pages_) page->removeFromSuperview();
    pages_.clear();
    reusable_.clear();
    auto source = dataSource();
    count_ = source ? std::max(0, source->numberOfPagesInPagingView(this)) : 0;
    // Keeps the page if it still exists: 7 of a table cut to 5 pages becomes 4. The inner max
    // keeps the upper bound at 0 when there are none, as clamp needs bounds in order.
    current_ = std::clamp(current_, 0, std::max(0, count_ - 1));
    layoutPages();
    if (count_ == 0) return;
    notifyBegan();
    loadPages();
    notifyScrolled();
}

// A drag came to rest: the page under the offset becomes the current one.
void PagingView::settle() {
    if (!scroll_ || count_ == 0) return;
    const float stride = pageStride();
    const float at = stride > 0 ? scroll_->contentOffset().x / stride : 0;
    // Rounds to the nearest page: with a stride of 340, an offset of 500 (1.47) gives page 1 and
    // 520 (1.53) gives page 2. Offsets pulled past either end are clamped, and a value that is not
    // finite keeps the current page, as it cannot be rounded to an index.
    const int index = std::isfinite(at) ? std::clamp(int(std::lround(at)), 0, count_ - 1) : current_;
    auto keep = strongSelf<PagingView>();
    current_ = index;
    loadPages();
    notifyScrolled();
}

void PagingView::scrollViewWillBeginDragging(ScrollView*) { notifyBegan(); }

void PagingView::scrollViewDidEndDragging(ScrollView*, bool willDecelerate) {
    // When the scroll view goes on decelerating, settling is left to the call at its end, where
    // the offset is final.
    if (!willDecelerate) settle();
}

void PagingView::scrollViewDidEndDecelerating(ScrollView*) { settle(); }

// ---- PagingViewController ----

PagingViewController::PagingViewController() = default;
PagingViewController::~PagingViewController() = default;

void PagingViewController::loadView() {
    ViewController::loadView();
    auto holder = view();
    pagingView_ = PagingView::create(gfx::Rect{gfx::Point{}, holder->bounds().size});
    pagingView_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    // The pager is given weak references only, as the controller owns it and strong ones would
    // form a cycle.
    auto self = weakSelf<PagingViewController>();
    pagingView_->setDataSource(std::weak_ptr<PagingViewDataSource>(self));
    pagingView_->setDelegate(std::weak_ptr<PagingViewDelegate>(self));
    holder->addSubview(pagingView_);
}

base::Strong<PagingView> PagingViewController::pagingView() {
    // Called for its effect: loading the view makes pagingView_.
    view();
    return pagingView_;
}

int PagingViewController::numberOfPagesInPagingView(PagingView*) { return 0; }

// A null page is skipped by loadPages, leaving its place empty.
base::Strong<PageView> PagingViewController::pagingViewPageAtIndex(PagingView*, int) { return nullptr; }

void PagingViewController::teardown() {
    // Tests the field rather than calling pagingView(), which would load the view during teardown.
    if (pagingView_) {
        pagingView_->setDataSource({});
        pagingView_->setDelegate({});
        pagingView_->removeFromSuperview();
    }
    pagingView_.reset();
    ViewController::teardown();
}

} // namespace ui
