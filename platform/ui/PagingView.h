#pragma once
// A horizontally paging view whose pages are views made on demand and
// reused.
//
// - Page i sits at x = i × (W + gap), where W is the paging view's width and
//   gap the space between pages; the inner scroll view is W + gap wide, so
//   a page at rest fills the paging view exactly. The paging view clips to
//   its bounds, so the gap never shows outside it.
// - The data source answers the number of pages and the page view of an
//   index. It may take a recycled page back with
//   dequeueReusablePageWithIdentifier.
// - Preloading: whenever the current page changes, the pages within
//   kPreload pages on either side are built (the current page first, then
//   the others in ascending order) and every page outside that range is
//   taken out and kept for reuse under its identifier (a page without an
//   identifier is dropped).
// - Delegate notices: "paging began" when a drag starts or before the code
//   sets a page; "scrolled to a page" when a drag came to rest (even on the
//   page it started from) or right after the code has set a page, while an
//   animated scroll may still run; "will display" as a page view is put in.
// - reloadData drops every page view (and the reuse queue), asks for the
//   page count again, builds the pages around the current page (kept inside
//   the new count) and sends both notices.
// Both links are non-owning.
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class PagingView;

// A page of a paging view. beginView and stopView do nothing here; page
// kinds that start and stop work when they come and go override them.
class PageView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PageView(std::string reuseIdentifier, const gfx::Rect& frame = {});

public:
    ~PageView() override;
    static base::Strong<PageView> create(const std::string& reuseIdentifier) {
        return base::make<PageView>(reuseIdentifier);
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // The page became the current page.
    virtual void beginView() {}
    // The page is being left.
    virtual void stopView() {}

private:
    std::string reuseIdentifier_;
};

class PagingViewDataSource {
public:
    virtual ~PagingViewDataSource() = default;
    virtual int numberOfPagesInPagingView(PagingView* pagingView) = 0;
    virtual base::Strong<PageView> pagingViewPageAtIndex(PagingView* pagingView, int index) = 0;
};

class PagingViewDelegate {
public:
    virtual ~PagingViewDelegate() = default;
    virtual void pagingViewWillBeginPaging(PagingView* /*pagingView*/) {}
    virtual void pagingViewDidScrollToPage(PagingView* /*pagingView*/, int /*index*/) {}
    virtual void pagingViewWillDisplayPage(PagingView* /*pagingView*/, PageView* /*page*/, int /*index*/) {}
};

class PagingView : public View, public ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PagingView(const gfx::Rect& frame);

public:
    ~PagingView() override;
    static base::Strong<PagingView> create(const gfx::Rect& frame = {});

    // Pages built on either side of the current page.
    static constexpr int kPreload = 2;
    // Recycled page views kept per identifier.
    static constexpr std::size_t kMaxReusable = 8;

    std::shared_ptr<PagingViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<PagingViewDelegate> delegate() const { return delegate_.lock(); }
    // Setting the links loads nothing: call reloadData.
    void setDataSource(const std::weak_ptr<PagingViewDataSource>& dataSource) { dataSource_ = dataSource; }
    void setDelegate(const std::weak_ptr<PagingViewDelegate>& delegate) { delegate_ = delegate; }

    float gapBetweenPages() const { return gap_; }
    // A gap that is not finite or below 0 counts as 0.
    void setGapBetweenPages(float gap);

    // A recycled page view made with this identifier, or none.
    base::Strong<PageView> dequeueReusablePageWithIdentifier(const std::string& identifier);

    int numberOfPages() const { return count_; }
    int currentPageIndex() const { return current_; }
    base::Strong<PageView> currentPageView() const { return pageViewAtIndex(current_); }
    // The built page view of an index, or none.
    base::Strong<PageView> pageViewAtIndex(int index) const;
    // The indexes of the built pages, ascending.
    std::vector<int> loadedPageIndexes() const;

    // Sends "paging began", moves to the page, builds the pages around it
    // and sends "scrolled to a page". An index outside the pages does
    // nothing.
    void setCurrentPageIndex(int index, bool animated);
    void reloadData();

    const base::Strong<ScrollView>& scrollView() const { return scroll_; }

    // ---- the inner scroll view's notices ----
    void scrollViewWillBeginDragging(ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override;

protected:
    void boundsSizeDidChange(gfx::Size oldSize) override;
    void teardown() override;

private:
    float pageStride() const;
    gfx::Rect frameOfPage(int index) const;
    void layoutPages();
    void loadPages();
    void recycle(const base::Strong<PageView>& page);
    void settle();
    void notifyBegan();
    void notifyScrolled();

    std::weak_ptr<PagingViewDataSource> dataSource_;
    std::weak_ptr<PagingViewDelegate> delegate_;
    base::Strong<ScrollView> scroll_;
    float gap_ = 0;
    int count_ = 0;
    int current_ = 0;
    std::map<int, base::Strong<PageView>> pages_;
    std::map<std::string, std::vector<base::Strong<PageView>>> reusable_;
};

// A controller whose view holds one paging view that fills it, with the
// controller as its data source and delegate. Subclasses answer the data
// source questions.
class PagingViewController : public ViewController,
                             public PagingViewDataSource,
                             public PagingViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PagingViewController();

public:
    ~PagingViewController() override;

    // Makes the controller's view and the paging view.
    void loadView() override;
    // The paging view (loads the view first).
    base::Strong<PagingView> pagingView();

    int numberOfPagesInPagingView(PagingView* pagingView) override;
    base::Strong<PageView> pagingViewPageAtIndex(PagingView* pagingView, int index) override;

protected:
    void teardown() override;

private:
    base::Strong<PagingView> pagingView_;
};

} // namespace ui
