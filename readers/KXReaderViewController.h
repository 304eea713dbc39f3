#pragma once
// The PDF viewer: shows the pages of one PDF file.
//
// Book mode (`isPDFBook` YES, a book whose type is "PDF"): a paging scroll
// view holding at most three page views (the window around the current
// page), tap strips along the left and right edges that turn pages, double
// taps that zoom, links, and a page bar along the bottom. Component mode (a
// PDF page object): one fixed page at the object's frame, zoom and links
// only. Page numbers count from 1.
//
// The document model is shared with whoever opened it; the viewer keeps it
// and asks it to save its state when the application resigns active or
// terminates.
#include "readers/ReaderContentView.h"
#include "readers/ReaderMainPagebar.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <memory>

namespace pdf { class ReaderDocument; }
namespace ui { class TapGestureRecognizer; }

class KXReaderViewController : public ui::ViewController,
                               public ui::ScrollViewDelegate,
                               public ui::GestureRecognizerDelegate,
                               public pdf::ReaderMainPagebarDelegate,
                               public pdf::ReaderContentViewListener {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXReaderViewController() = default;

public:
    ~KXReaderViewController() override;

    // Width of the tap strips and of the margins around the centre and zoom
    // areas; height of the page bar; top of the scroll view in book mode.
    static constexpr float kTapAreaSize = 48;
    static constexpr float kPagebarHeight = 48;
    static constexpr float kStatusHeight = 20;
    // Most page views alive in book mode.
    static constexpr int kPageWindow = 3;
    // A tap shows the page bar only when it was hidden longer ago.
    static constexpr double kReshowGuard = 0.75;

    // The viewer of the document (a pdf::ReaderDocument; anything else, or
    // none, gives none), showing page `index` first, in book or component
    // mode. Its view is loaded and given `frame`.
    static base::Strong<KXReaderViewController> initWithReaderDocument(const base::Strong<base::Object>& document,
                                                                       const gfx::Rect& frame, int index,
                                                                       bool isPDFBook);

    // ---- fields ----
    base::Strong<ui::ScrollView> theScrollView;
    base::Strong<pdf::ReaderMainPagebar> mainPagebar;
    std::map<int, base::Strong<pdf::ReaderContentView>> contentViews;
    gfx::Size lastAppearSize;
    double lastHideTime = 0;
    bool isVisible = false;
    bool isPDFBookType = false;
    bool isHorizon = false;
    int currentPage = 0;
    base::Strong<pdf::ReaderDocument> document;

    // ---- accessors ----
    int getCurrentPage() const { return currentPage; }
    bool getIsHorizon() const { return isHorizon; }
    const base::Strong<pdf::ReaderDocument>& getDocument() const { return document; }
    // The recognizers of rule A (tests look at them).
    const base::Strong<ui::TapGestureRecognizer>& singleTapRecognizer() const { return singleTap_; }
    const base::Strong<ui::TapGestureRecognizer>& doubleTapRecognizer() const { return doubleTapOne_; }

    // ---- operations ----
    // Saves the document's state.
    void applicationWill();
    // The first show: content size, the document's current page, the time
    // of last opening.
    void showDocument();
    void showDocumentPage(int page);
    void showDocumentOnePage(int page);
    void updateScrollViewContentSize();
    void updateScrollViewContentViews();
    void incrementPageNumber();
    void decrementPageNumber();
    void handleSingleTap(ui::GestureRecognizer& recognizer);
    void handleDoubleTap(ui::GestureRecognizer& recognizer);

    // A link address as it is handed to the desktop: one written without a
    // scheme and starting with "www" gets "http://" in front.
    static std::string linkAddress(const std::string& uri);

    // ---- ViewController ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int supportedInterfaceOrientations() override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;

    // ---- delegates ----
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;
    void pagebarGotoPage(pdf::ReaderMainPagebar* pagebar, int page) override;
    void contentViewTouchesBegan(pdf::ReaderContentView* view, const ui::TouchSet& touches) override;

protected:
    void teardown() override;

private:
    // The page view of the document's current page number.
    base::Strong<pdf::ReaderContentView> currentContentView() const;
    base::Strong<pdf::ReaderContentView> makeContentView(int page, const gfx::Rect& rect);
    // Runs the edge strips for a point outside the centre (book mode).
    void runStrips(gfx::Point point, const gfx::Rect& bounds);

    base::Strong<ui::TapGestureRecognizer> singleTap_;
    base::Strong<ui::TapGestureRecognizer> doubleTapOne_;
    base::Strong<ui::TapGestureRecognizer> doubleTapTwo_;
};
