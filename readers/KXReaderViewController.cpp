/*
 * Drives page display from three inputs: swipes, edge taps and page jumps from links or the page
 * bar, which all end in showDocumentPage. That method slides the window of page views, puts the
 * scroll offset on the right slot, then updates the document's page number, currentPage and the
 * bar. An edge tap only starts a scroll animation and leaves its target in the scroll view's tag;
 * the page changes when the animation ends. initWithReaderDocument must set the document before
 * the view loads, and the first pages appear only after viewDidAppear has posted showDocument.
 */
#include "readers/KXReaderViewController.h"

#include "readers/ReaderDocument.h"
#include "readers/ReaderThumbCache.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UrlOpener.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace {

// The right and bottom edges are outside, so touching rectangles never share a point. In a view
// 400 wide the centre spans 48 up to 352, and a tap at exactly 352 belongs to the right strip.
bool contains(const gfx::Rect& r, gfx::Point p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

// A rectangle narrower than 2 * dx gets a negative width, and contains() then accepts no point:
// width 90 inset by 48 gives -6.
gfx::Rect inset(const gfx::Rect& r, float dx, float dy) {
    return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
}

// The text starts with a scheme ("letters, digits, + - . then ':'").
bool hasScheme(const std::string& text) {
    // Only the text before the first colon is tested. "1a:b" fails on its leading digit and
    // "a/b:c" on the slash. The casts matter because the character tests are undefined for
    // negative char values.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

KXReaderViewController::~KXReaderViewController() = default;

// Builds the viewer in a fixed order: the document and its page number are set before view() is
// called, because loading the view runs viewDidLoad, which hands the document to the page bar.
base::Strong<KXReaderViewController> KXReaderViewController::initWithReaderDocument(
    const base::Strong<base::Object>& object, const gfx::Rect& frame, int index, bool isPDFBook) {
    auto doc = std::dynamic_pointer_cast<pdf::ReaderDocument>(object);
    if (!doc) return nullptr;
    auto viewer = base::make<KXReaderViewController>();
    viewer->isPDFBookType = isPDFBook;
    base::Weak<KXReaderViewController> weak = viewer;
    for (const char* name : {base::AppWillTerminate, base::AppWillResignActive}) {
        // The callback holds the viewer weakly, so being registered for notifications does not
        // keep it alive.
        base::NotificationCenter::defaultCenter().addObserver(viewer, name, {}, [weak](const base::Notification&) {
            if (auto self = weak.lock()) self->applicationWill();
        });
    }
    doc->refreshFileProperties();
    viewer->document = doc;
    doc->setPageNumber(index);
    pdf::ReaderThumbCache::markInUse(doc->guid());
    viewer->view()->setFrame(frame);
    return viewer;
}

void KXReaderViewController::applicationWill() {
    if (document) document->saveState();
}

// ---- rule A: the view ----

void KXReaderViewController::viewDidLoad() {
    base::Strong<ui::View> root = view();
    root->setBackgroundColor(gfx::Color::white());
    const gfx::Size size = root->bounds().size;
    const gfx::Rect scrollRect = isPDFBookType ? gfx::Rect{0, kStatusHeight, size.width, size.height}
                                               : gfx::Rect{0, 0, size.width, size.height};
    theScrollView = ui::ScrollView::create(scrollRect);
    theScrollView->pagingEnabled = true;
    theScrollView->scrollsToTop = false;
    theScrollView->delaysContentTouches = false;
    theScrollView->showsHorizontalScrollIndicator = false;
    theScrollView->showsVerticalScrollIndicator = false;
    theScrollView->setContentMode(ui::ContentMode::Redraw);
    // Component mode has a single page, so there is nothing to scroll to; zooming happens inside
    // the page view.
    theScrollView->setScrollEnabled(isPDFBookType);
    theScrollView->autoresizingMask = ui::FlexibleWidth | ui::FlexibleHeight;
    theScrollView->setBackgroundColor(gfx::Color::white());
    theScrollView->setUserInteractionEnabled(true);
    // Page frames are computed by showDocumentPage and updateScrollViewContentViews, so automatic
    // resizing must not move them as well.
    theScrollView->autoresizesSubviews = false;
    theScrollView->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(strongSelf<KXReaderViewController>()));
    root->addSubview(theScrollView);

    const gfx::Rect barRect{scrollRect.origin.x, scrollRect.origin.y + scrollRect.size.height - kPagebarHeight,
                            scrollRect.size.width, kPagebarHeight};
    // The bar is created in both modes but joins the view tree only in book mode.
    mainPagebar = pdf::ReaderMainPagebar::create(barRect, document);
    mainPagebar->setDelegate(std::static_pointer_cast<pdf::ReaderMainPagebarDelegate>(
        strongSelf<KXReaderViewController>()));
    if (isPDFBookType) root->addSubview(mainPagebar);

    const std::weak_ptr<ui::GestureRecognizerDelegate> asDelegate =
        std::static_pointer_cast<ui::GestureRecognizerDelegate>(strongSelf<KXReaderViewController>());
    base::Weak<KXReaderViewController> weak = weakSelf<KXReaderViewController>();
    singleTap_ = ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->handleSingleTap(r);
    });
    doubleTapOne_ = ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->handleDoubleTap(r);
    });
    doubleTapOne_->numberOfTapsRequired = 2;
    doubleTapTwo_ = ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->handleDoubleTap(r);
    });
    doubleTapTwo_->numberOfTapsRequired = 2;
    doubleTapTwo_->numberOfTouchesRequired = 2;
    // The single tap waits until a double tap is ruled out; otherwise the first tap of a zoom
    // would already follow a link or turn a page.
    singleTap_->requireToFail(doubleTapOne_);
    for (const auto& r : {singleTap_, doubleTapOne_, doubleTapTwo_}) {
        r->setDelegate(asDelegate);
        root->addGestureRecognizer(r);
    }
    contentViews.clear();
    // Counts as a hide, so a tap within kReshowGuard of loading does not bring up the bar.
    lastHideTime = base::RunLoop::main().now();
}

// ---- appearance ----

void KXReaderViewController::viewWillAppear(bool /*animated*/) {
    const gfx::Size now = view()->bounds().size;
    // A zero size means that no disappearance was recorded, or that a rotation has already laid
    // the pages out. Otherwise the pages are laid out again only if the size changed while the
    // view was away.
    if ((lastAppearSize.width != 0 || lastAppearSize.height != 0) &&
        (lastAppearSize.width != now.width || lastAppearSize.height != now.height))
        updateScrollViewContentViews();
    lastAppearSize = {};
}

void KXReaderViewController::viewDidAppear(bool /*animated*/) {
    if (!theScrollView) return;
    const gfx::Size content = theScrollView->contentSize();
    // showDocument sets the content size, so a nonzero one means the pages were shown before and a
    // later appearance must not start over.
    if (content.width != 0 || content.height != 0) return;
    base::Weak<KXReaderViewController> weak = weakSelf<KXReaderViewController>();
    base::RunLoop::main().performAfter(0, weakSelf<base::Object>(), [weak] {
        if (auto self = weak.lock()) self->showDocument();
    });
}

void KXReaderViewController::viewWillDisappear(bool /*animated*/) { lastAppearSize = view()->bounds().size; }

int KXReaderViewController::supportedInterfaceOrientations() { return 0x1E; }

void KXReaderViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/) {
    // Before showDocument has run there are no page views to lay out.
    if (!isVisible) return;
    updateScrollViewContentViews();
    // Forgets the old size so that the next viewWillAppear does not repeat this layout.
    lastAppearSize = {};
}

// ---- rules B to F ----

void KXReaderViewController::showDocument() {
    if (!document || !theScrollView) return;
    updateScrollViewContentSize();
    if (isPDFBookType) showDocumentPage(document->pageNumber());
    else showDocumentOnePage(document->pageNumber());
    document->setLastOpen(base::RunLoop::main().wallNow());
    isVisible = true;
}

// Creates a page view and enters it in contentViews under its page number, the key by which taps
// and later window moves find it. isHorizon follows the page view created last, which in book mode
// may be a neighbour of the current page.
base::Strong<pdf::ReaderContentView> KXReaderViewController::makeContentView(int page, const gfx::Rect& rect) {
    auto contentView = pdf::ReaderContentView::create(rect, document->fileURL(), page, document->password());
    isHorizon = contentView->isLandscape();
    theScrollView->addSubview(contentView);
    contentViews[page] = contentView;
    contentView->setTouchListener(
        std::static_pointer_cast<pdf::ReaderContentViewListener>(strongSelf<KXReaderViewController>()));
    return contentView;
}

void KXReaderViewController::showDocumentPage(int page) {
    if (!document || !theScrollView) return;
    const int count = document->pageCount();
    // Compares with currentPage, not with the document's number: on the first show the document
    // already holds the page while currentPage is still 0, so the pages do get built.
    if (page == currentPage || page < 1 || page > count) return;

    // Up to three pages are all kept. Beyond that the window is the page and its neighbours,
    // shifted inward at the ends: of 10 pages, page 5 gives 4 to 6, page 1 gives 1 to 3 and page
    // 10 gives 8 to 10.
    int first = 1, last = count;
    if (count > kPageWindow) {
        first = page - 1;
        last = page + 1;
        if (first < 1) {
            first = page;
            last = page + 2;
        } else if (last > count) {
            first = page - 2;
            last = page;
        }
    }

    std::set<int> newPages;
    // Starts as a copy of the present views and loses each page still wanted; what remains is
    // removed below. Being a copy, it can be walked while contentViews is erased from.
    std::map<int, base::Strong<pdf::ReaderContentView>> leftovers = contentViews;
    const gfx::Size slot = theScrollView->bounds().size;
    gfx::Rect rect{0, 0, slot.width, slot.height};
    for (int p = first; p <= last; ++p) {
        auto found = contentViews.find(p);
        if (found == contentViews.end()) {
            makeContentView(p, rect);
            newPages.insert(p);
        } else {
            // A kept view may land in another slot, and it returns unzoomed.
            found->second->setFrame(rect);
            found->second->zoomReset();
            leftovers.erase(p);
        }
        rect.origin.x += rect.size.width;
    }
    for (auto& [p, contentView] : leftovers) {
        contentView->removeFromSuperview();
        contentViews.erase(p);
    }

    // The page's slot within the window: first for page 1, last for the last page, otherwise the
    // middle. With two pages the last slot is the second, hence the separate case.
    gfx::Point offset{0, 0};
    if (count < kPageWindow) offset.x = page == 2 ? slot.width : 0;
    else offset.x = page == count ? 2 * slot.width : page == 1 ? 0 : slot.width;
    const gfx::Point present = theScrollView->contentOffset();
    // Moves without animation, so the reader sees no jump. With slots 400 wide, a swipe from page
    // 5 to 6 of 10 ends at 800; the window becomes 5 to 7, page 6 moves to 400 and the offset
    // follows it.
    if (present.x != offset.x || present.y != offset.y) theScrollView->setContentOffset(offset, false);

    if (document->pageNumber() != page) document->setPageNumber(page);

    const std::string guid = document->guid();
    // The current page asks for its images first, then the other new pages from the highest down.
    // A jump from 5 to 20 asks for 20, 21, 19.
    if (newPages.erase(page) != 0) contentViews[page]->showPageThumb(guid);
    for (auto it = newPages.rbegin(); it != newPages.rend(); ++it) contentViews[*it]->showPageThumb(guid);
    currentPage = page;
    // Every page turn (strips, swipes, links, the bar's own pick) passes
    // here, so the bar is told each time and never shows a page left behind.
    if (mainPagebar) mainPagebar->updatePagebar();
}

void KXReaderViewController::showDocumentOnePage(int page) {
    if (!document || !theScrollView) return;
    if (page < 1 || page > document->pageCount()) return;
    const gfx::Size size = theScrollView->bounds().size;
    auto contentView = makeContentView(page, {0, 0, size.width, size.height});
    contentView->showPageThumb(document->guid());
}

void KXReaderViewController::updateScrollViewContentSize() {
    if (!theScrollView || !document) return;
    const gfx::Size size = theScrollView->bounds().size;
    // The width covers the window, not the whole document: 10 pages in slots 400 wide give 1200.
    const int k = std::min(document->pageCount(), kPageWindow);
    if (isPDFBookType) theScrollView->setContentSize({size.width * float(k), size.height});
    else theScrollView->setContentSize(size);
}

// Fits the existing page views to a new size without changing the window. The map is ordered by
// page number, so the views line up from left to right, and the offset goes to the document's
// current page.
void KXReaderViewController::updateScrollViewContentViews() {
    if (!theScrollView || !document) return;
    updateScrollViewContentSize();
    const gfx::Size size = theScrollView->bounds().size;
    gfx::Point target{0, 0};
    float x = 0;
    for (auto& [p, contentView] : contentViews) {
        const gfx::Rect frame{x, 0, size.width, size.height};
        contentView->setFrame(frame);
        if (p == document->pageNumber()) target = frame.origin;
        x += size.width;
    }
    const gfx::Point present = theScrollView->contentOffset();
    if (present.x != target.x || present.y != target.y) theScrollView->setContentOffset(target, false);
}

// ---- rules G and H: scrolling and the strips ----

void KXReaderViewController::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    if (scrollView != theScrollView.get()) return;
    const float x = theScrollView->contentOffset().x;
    for (auto& [p, contentView] : contentViews) {
        // Slots start at whole multiples of the view width, where paging comes to rest, so an
        // exact comparison finds the page.
        if (contentView->frame().origin.x == x) {
            showDocumentPage(p);
            // Must leave the loop here: showDocumentPage may have erased entries of the map being
            // walked.
            return;
        }
    }
}

void KXReaderViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) {
    if (scrollView != theScrollView.get()) return;
    const int page = theScrollView->tag;
    // Cleared before the page is shown, since a nonzero tag blocks further strip taps. An
    // animation that no strip started leaves 0 here, which showDocumentPage rejects.
    theScrollView->tag = 0;
    showDocumentPage(page);
}

void KXReaderViewController::incrementPageNumber() {
    // A nonzero tag means a turn is still animating. The document's page number has not changed
    // yet, so a second tap would aim at the same page while moving the offset one slot too far.
    if (!theScrollView || !document || theScrollView->tag != 0) return;
    const int page = document->pageNumber();
    const int count = document->pageCount();
    if (count <= 1 || page == count) return;
    const gfx::Point offset = theScrollView->contentOffset();
    // Stored before the animation starts, because its end reads the target from here.
    theScrollView->tag = page + 1;
    theScrollView->setContentOffset({offset.x + theScrollView->bounds().size.width, offset.y}, true);
}

void KXReaderViewController::decrementPageNumber() {
    // The same tag guards both directions, so a turn back cannot interrupt a turn forward.
    if (!theScrollView || !document || theScrollView->tag != 0) return;
    const int page = document->pageNumber();
    const int count = document->pageCount();
    if (count <= 1 || page == 1) return;
    const gfx::Point offset = theScrollView->contentOffset();
    theScrollView->tag = page - 1;
    theScrollView->setContentOffset({offset.x - theScrollView->bounds().size.width, offset.y}, true);
}

// ---- rules I to K: taps and touches ----

base::Strong<pdf::ReaderContentView> KXReaderViewController::currentContentView() const {
    if (!document) return nullptr;
    auto found = contentViews.find(document->pageNumber());
    return found == contentViews.end() ? nullptr : found->second;
}

std::string KXReaderViewController::linkAddress(const std::string& uri) {
    if (!hasScheme(uri) && uri.rfind("www", 0) == 0) return "http://" + uri;
    return uri;
}

void KXReaderViewController::runStrips(gfx::Point point, const gfx::Rect& bounds) {
    if (!isPDFBookType) return;
    const gfx::Rect right{bounds.origin.x + bounds.size.width - kTapAreaSize, bounds.origin.y, kTapAreaSize,
                          bounds.size.height};
    const gfx::Rect left{bounds.origin.x, bounds.origin.y, kTapAreaSize, bounds.size.height};
    // The right strip is tried first and wins where the strips overlap: in a view 80 wide, a tap
    // at 40 lies in both and turns forward. A point in the top or bottom margin between the strips
    // does nothing.
    if (contains(right, point)) incrementPageNumber();
    else if (contains(left, point)) decrementPageNumber();
}

void KXReaderViewController::handleSingleTap(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureState::Recognized || !recognizer.view()) return;
    ui::View* tapped = recognizer.view();
    const gfx::Rect bounds = tapped->bounds();
    const gfx::Point point = recognizer.locationInView(tapped);
    // The centre keeps its full height here, so links near the top and bottom edges still respond;
    // the double tap also cuts off those margins.
    const gfx::Rect centre = inset(bounds, kTapAreaSize, 0);
    if (!contains(centre, point)) {
        runStrips(point, bounds);
        return;
    }
    if (auto contentView = currentContentView()) {
        const pdf::ReaderLink link = contentView->linkAt(contentView->convertPointFrom(point, tapped));
        if (link.kind == pdf::ReaderLink::Kind::Url) {
            // Only web and mail addresses reach the desktop; the opener
            // refuses every other scheme.
            ui::UrlOpener::shared().open(linkAddress(link.url));
            return;
        }
        if (link.kind == pdf::ReaderLink::Kind::Page) {
            showDocumentPage(link.page);
            return;
        }
    }
    // The touch that begins a tap may just have hidden the bar through contentViewTouchesBegan. If
    // the tap is recognized 0.3 seconds later, the 0.75 second guard keeps that same tap from
    // showing it again.
    if (mainPagebar && base::RunLoop::main().now() - lastHideTime > kReshowGuard && mainPagebar->isPagebarHidden())
        mainPagebar->showPagebar();
}

void KXReaderViewController::handleDoubleTap(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureState::Recognized || !recognizer.view()) return;
    ui::View* tapped = recognizer.view();
    const gfx::Rect bounds = tapped->bounds();
    const gfx::Point point = recognizer.locationInView(tapped);
    if (!contains(inset(bounds, kTapAreaSize, kTapAreaSize), point)) {
        runStrips(point, bounds);
        return;
    }
    auto contentView = currentContentView();
    if (!contentView) return;
    // Both double taps share this handler, so the recognizer's identity decides: two fingers zoom
    // out, one finger zooms in.
    if (&recognizer == doubleTapTwo_.get()) contentView->zoomOut();
    else contentView->zoomIn();
}

bool KXReaderViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* /*recognizer*/,
                                                                 ui::Touch* touch) {
    // Every page view is a scroll view; the page bar is not, so its touches
    // reach no tap recognizer.
    auto touched = touch ? touch->view() : nullptr;
    // A missing touch or view gives a null pointer here, and the touch is refused.
    return dynamic_cast<ui::ScrollView*>(touched.get()) != nullptr;
}

void KXReaderViewController::pagebarGotoPage(pdf::ReaderMainPagebar* /*pagebar*/, int page) {
    showDocumentPage(page);
}

void KXReaderViewController::contentViewTouchesBegan(pdf::ReaderContentView* contentView,
                                                     const ui::TouchSet& touches) {
    if (!mainPagebar || mainPagebar->isPagebarHidden() || !contentView) return;
    // A single touch hides the bar only in the middle area, so turning pages at the edges leaves
    // it up. Several touches at once hide it wherever they land.
    if (touches.size() == 1) {
        const gfx::Rect middle = inset(contentView->bounds(), kTapAreaSize, kTapAreaSize);
        if (!contains(middle, touches.front()->location(contentView))) return;
    }
    mainPagebar->hidePagebar();
    lastHideTime = base::RunLoop::main().now();
}

// ---- lifecycle ----

void KXReaderViewController::teardown() {
    // Observers and tap targets are detached before the members are dropped, so no event reaches a
    // viewer half taken down. Nothing is saved here; that happens in applicationWill.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    if (theScrollView) theScrollView->removeFromSuperview();
    for (auto& r : {singleTap_, doubleTapOne_, doubleTapTwo_})
        if (r) r->removeTarget(this);
    singleTap_.reset();
    doubleTapOne_.reset();
    doubleTapTwo_.reset();
    contentViews.clear();
    mainPagebar.reset();
    theScrollView.reset();
    document.reset();
    ui::ViewController::teardown();
}
