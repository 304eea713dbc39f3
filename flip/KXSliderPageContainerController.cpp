/*
 * Moves the bound objects of a column's pages while the column scrolls. An update stores the
 * offset, stops early when the top page does not use slide bindings, the column is at rest or no
 * step is known, and then clamps the offset to the drag. From the place of the shown page it picks
 * a dispatch, which calls back into initFrame for start positions and resetFrame for progress.
 * Both share curOffsetY, so the order of store, clamp and dispatch matters.
 */
#include "flip/KXSliderPageContainerController.h"

#include "book/KXPageEntity.h"
#include "page/KXPageController.h"

#include "platform/ui/ScrollView.h"

base::Strong<KXPageController> KXSliderPageContainerController::pageAt(slidebinding::Place place) const {
    switch (place) {
    case slidebinding::First:
        return page1Controller.lock();
    case slidebinding::Middle:
        return page2Controller.lock();
    case slidebinding::Last:
        break;
    }
    return page3Controller.lock();
}

void KXSliderPageContainerController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    using namespace slidebinding;
    curOffsetY = scrollView->contentOffset().y;
    const float step = scrollSpace;

    auto top = page1Controller.lock();
    if (!top || !top->currentPageEntity || !top->currentPageEntity->isUseSlide) return;
    if (atRest(curOffsetY, step)) return;
    // A go-to scrolls the column without a drag start; before the first drag
    // there is no step and this update changes nothing.
    if (!usableStep(step)) return;

    // The clamped value goes back into the field because resetFrame reads it from there to work
    // out its ratio.
    curOffsetY = clampOffset(curOffsetY, beginDragY, step);

    auto current = curPageController.lock();
    // Middle is also the answer when there is no shown page or it matches neither end.
    Place place = Middle;
    if (current && current == top) {
        place = First;
    } else if (current && current == page3Controller.lock()) {
        place = Last;
    }
    Dispatch d = dispatchFor(place, curOffsetY, step);
    runDispatch(
        d, isInitPos,
        [this](Place at, bool isCurPage, bool isRight) { initFrame(pageAt(at), isCurPage, isRight); },
        [this](Place at, Code code) { resetFrame(pageAt(at), code); });
}

void KXSliderPageContainerController::initFrame(const base::Strong<KXPageController>& page, bool isCurPage,
                                                bool isRight) {
    using slidebinding::StartFrame;
    if (!page) return;
    StartFrame frame = StartFrame::Slide;
    // The shown page is tested first, so it gets Normal wherever it stands; for the others the
    // place decides, and just the middle one depends on isRight.
    if (isCurPage) {
        frame = StartFrame::Normal;
    } else if (page == page1Controller.lock()) {
        frame = StartFrame::Mirror;
    } else if (page == page2Controller.lock()) {
        frame = isRight ? StartFrame::Mirror : StartFrame::Slide;
    }
    slidebinding::applyStart(page->objects, frame);
}

void KXSliderPageContainerController::resetFrame(const base::Strong<KXPageController>& page, int posChange) {
    using namespace slidebinding;
    if (!page || posChange < 0 || posChange > 3) return;
    const float step = scrollSpace;
    if (!usableStep(step)) return;
    auto current = curPageController.lock();
    Place place = Middle;
    if (current && current == page1Controller.lock()) {
        place = First;
    } else if (current && current == page3Controller.lock()) {
        place = Last;
    }
    // The distance travelled is divided by one page step, so the bindings get a fraction of a
    // page, independent of the page height.
    const float r = travelled(place, curOffsetY, step) / step;
    applyProgress(page->objects, static_cast<Code>(posChange), r);
}
