/*
 * Moves, resizes and fades slide-bound page objects while a column of three page slots scrolls, so
 * that objects of the page being left drift out as those of its neighbour drift in. A scroll step
 * starts in scrollViewDidScroll, which stores and clamps the offset; dispatchFor then picks start
 * frames and directions for the slots, and initFrame and resetFrame apply them to the page each
 * slot shows. The steps share curOffsetX, beginDragX and scrollSpace, so the last two must be set
 * before scrolling has an effect. Frames are computed from the entities, not from the views'
 * present frames, so rounding does not build up from step to step.
 */
#include "flip/KXSliderContainerController.h"

#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "flip/KXSliderPageController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cmath>
#include <type_traits>

namespace slidebinding {

// Offsets 0, step and 2 * step are the rest places of the three slots, so comparing the offset
// with the current slot's place tells which neighbour is coming in. With step 1024 and Middle
// current, offset 1280 sends Middle left and brings Last in from the right; offset 768 sends
// Middle right and brings First in from the left.
Dispatch dispatchFor(Place current, float offset, float step) {
    Dispatch d;
    auto start = [&d](Place place, bool isCurPage, bool isRight) {
        d.starts[static_cast<std::size_t>(d.startCount++)] = {place, isCurPage, isRight};
    };
    auto update = [&d](Place place, Code code) {
        d.updates[static_cast<std::size_t>(d.updateCount++)] = {place, code};
    };
    switch (current) {
    case First:
        start(First, true, false);
        start(Middle, false, false);
        if (offset < 0) {
            update(First, LeavingToRight);
            update(Middle, LeavingToRight);
        } else {
            update(First, LeavingToLeft);
            update(Middle, ComingFromRight);
        }
        break;
    case Last:
        // Here isRight is true because Middle lies left of the current page, so initFrame must
        // start it from the mirrored frame.
        start(Middle, false, true);
        start(Last, true, false);
        if (offset < 2 * step) {
            update(Last, LeavingToRight);
            update(Middle, ComingFromLeft);
        } else {
            // Past the last slot no neighbour comes in, so this is the one case with a single
            // update.
            update(Last, LeavingToLeft);
        }
        break;
    case Middle:
        start(First, false, false);
        start(Middle, true, false);
        start(Last, false, false);
        if (offset < step) {
            update(Middle, LeavingToRight);
            update(First, ComingFromLeft);
        } else {
            update(Middle, LeavingToLeft);
            update(Last, ComingFromRight);
        }
        break;
    }
    return d;
}

// The integer part must not be zero, since travelled takes a remainder by it: a step of 0.5 is
// refused just like 0.
bool usableStep(float step) {
    return std::isfinite(step) && base::toIntSaturating(step) != 0;
}

// Holds a scroll to just under one step from where it began. From 1024 with step 1024, offset 2100
// becomes 2047.9. Stopping at exactly 2048 would make the remainder in travelled 0, and the
// objects would jump back to their starting places.
float clampOffset(float offset, float beginDrag, float step) {
    if (std::fabs(beginDrag - offset) > step) {
        return beginDrag <= offset ? beginDrag + step - 0.1f : beginDrag - step + 0.1f;
    }
    return offset;
}

bool atRest(float offset, float step) {
    return offset == 0 || offset == step || offset == 2 * step;
}

// Gives the distance scrolled away from the current slot's rest place, which resetFrame divides by
// the step. With step 1024, offset 1280 on Middle gives 256, offset 768 on Middle gives 1024 - 768
// = 256, and offset 1792 on Last gives 1024 - 768 = 256: a ratio of 0.25 each time.
float travelled(Place current, float offset, float step) {
    // The remainder of the integer parts plus the offset's fraction: for
    // whole-point steps, the offset modulo the step.
    auto remainder = [&] {
        int whole = base::toIntSaturating(offset);
        int stepWhole = base::toIntSaturating(step);
        return static_cast<float>(whole % stepWhole) + (offset - std::trunc(offset));
    };
    switch (current) {
    case First:
        return std::fabs(offset);
    case Last:
        return offset >= 2 * step ? offset - 2 * step : step - remainder();
    case Middle:
        break;
    }
    return offset <= step ? step - offset : remainder();
}

bool isBound(const KXContainer& container) {
    return container.entity && container.entity->isUseSlide && !container.entity->isPageInnerSlide;
}

// Mirror reflects the slider position through the object's own position: x 100 and sliderX 300
// give -100. Opacity is left as it was; applyProgress sets it.
void applyStart(const std::vector<base::Strong<KXContainer>>& objects, StartFrame frame) {
    for (const auto& k : objects) {
        if (!k || !isBound(*k)) continue;
        auto view = k->view();
        if (!view) continue;
        const KXContainerEntity& e = *k->entity;
        switch (frame) {
        case StartFrame::Normal:
            view->setFrame({e.x, e.y, e.width, e.height});
            break;
        case StartFrame::Mirror:
            view->setFrame({2 * e.x - e.sliderX, 2 * e.y - e.sliderY, e.sliderWidth, e.sliderHeight});
            break;
        case StartFrame::Slide:
            view->setFrame({e.sliderX, e.sliderY, e.sliderWidth, e.sliderHeight});
            break;
        }
    }
}

// At r = 0 a coming object has its slider size and alpha and a leaving one its own; at r = 1 these
// are swapped. With x 100, sliderX 300 and r 0.25, the x is 250 coming from the right, 50 leaving
// to the left, -50 coming from the left and 150 leaving to the right.
void applyProgress(const std::vector<base::Strong<KXContainer>>& objects, Code code, float r) {
    for (const auto& k : objects) {
        if (!k || !isBound(*k)) continue;
        auto view = k->view();
        if (!view) continue;
        const KXContainerEntity& e = *k->entity;
        const float dX = e.x - e.sliderX;
        const float dY = e.y - e.sliderY;
        const float dW = e.width - e.sliderWidth;
        const float dH = e.height - e.sliderHeight;
        const float dA = e.alpha - e.sliderAlpha;
        gfx::Rect frame;
        float opacity = 0;
        switch (code) {
        case ComingFromRight:
            frame = {e.sliderX + r * dX, e.sliderY + r * dY, e.sliderWidth + r * dW, e.sliderHeight + r * dH};
            opacity = e.sliderAlpha + r * dA;
            break;
        case LeavingToLeft:
            frame = {e.x + r * dX, e.y + r * dY, e.width - r * dW, e.height - r * dH};
            opacity = e.alpha - r * dA;
            break;
        case ComingFromLeft:
            frame = {(2 * e.x - e.sliderX) - r * dX, (2 * e.y - e.sliderY) - r * dY, e.sliderWidth + r * dW,
                     e.sliderHeight + r * dH};
            opacity = e.sliderAlpha + r * dA;
            break;
        case LeavingToRight:
            frame = {e.x - r * dX, e.y - r * dY, e.width - r * dW, e.height - r * dH};
            opacity = e.alpha - r * dA;
            break;
        }
        view->setFrame(frame);
        view->layer()->setOpacity(opacity);
    }
}

} // namespace slidebinding

namespace {

// A link of the slot column, owning or not.
template <class Link> auto lockLink(const Link& link) {
    // A weak link is locked, so the caller holds the object while using it; an expired one gives
    // null, which callers must test.
    if constexpr (requires { link.lock(); }) {
        return link.lock();
    } else {
        return link;
    }
}

} // namespace

// ---- KXSliderContainerController ----

base::Strong<KXPageController> KXSliderContainerController::shownPage(
    const base::Strong<KXSliderPageController>& slot) {
    if (!slot) return nullptr;
    return lockLink(slot->currentPageController);
}

base::Strong<KXSliderPageController> KXSliderContainerController::slotAt(slidebinding::Place place) const {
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

void KXSliderContainerController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    using namespace slidebinding;
    // Stored before the early returns, so the offset stays current even when no object moves.
    curOffsetX = scrollView->contentOffset().x;
    const float step = scrollSpace;

    auto first = page1Controller.lock();
    auto firstPage = first ? lockLink(first->currentPageEntity) : nullptr;
    // The first slot's page decides for the whole column whether objects slide.
    if (!firstPage || !firstPage->isUseSlide) return;
    if (atRest(curOffsetX, step)) return;
    // No drag has given a step yet (a go-to before the first drag): the
    // ratio has no value, so this step changes nothing.
    if (!usableStep(step)) return;

    // The clamped value must be written back before the dispatch, because resetFrame reads
    // curOffsetX rather than taking an offset.
    curOffsetX = clampOffset(curOffsetX, beginDragX, step);

    auto current = curPageController.lock();
    Place place = Middle;
    // Testing current first keeps an empty link from matching an empty slot; with no current page
    // the place stays Middle.
    if (current && current == first) {
        place = First;
    } else if (current && current == page3Controller.lock()) {
        place = Last;
    }
    Dispatch d = dispatchFor(place, curOffsetX, step);
    runDispatch(
        d, isInitPos,
        [this](Place at, bool isCurPage, bool isRight) { initFrame(slotAt(at), isCurPage, isRight); },
        [this](Place at, Code code) { resetFrame(slotAt(at), code); });
}

// The first slot lies left of the others, so when not current it starts mirrored. The last starts
// at its slider frame, and the middle one goes by isRight.
void KXSliderContainerController::initFrame(const base::Strong<KXSliderPageController>& slot, bool isCurPage,
                                            bool isRight) {
    using slidebinding::StartFrame;
    auto page = shownPage(slot);
    if (!page) return;
    StartFrame frame = StartFrame::Slide;
    if (isCurPage) {
        frame = StartFrame::Normal;
    } else if (slot == page1Controller.lock()) {
        frame = StartFrame::Mirror;
    } else if (slot == page2Controller.lock()) {
        frame = isRight ? StartFrame::Mirror : StartFrame::Slide;
    }
    slidebinding::applyStart(page->objects, frame);
}

void KXSliderContainerController::resetFrame(const base::Strong<KXSliderPageController>& slot, int posChange) {
    using namespace slidebinding;
    // Codes outside 0 to 3 are dropped before the cast to Code below.
    if (posChange < 0 || posChange > 3) return;
    auto page = shownPage(slot);
    if (!page) return;
    const float step = scrollSpace;
    // Checked here too, since the division and the remainder in travelled need a usable step even
    // when the call does not come from scrollViewDidScroll.
    if (!usableStep(step)) return;
    auto current = curPageController.lock();
    Place place = Middle;
    if (current && current == page1Controller.lock()) {
        place = First;
    } else if (current && current == page3Controller.lock()) {
        place = Last;
    }
    const float r = travelled(place, curOffsetX, step) / step;
    applyProgress(page->objects, static_cast<Code>(posChange), r);
}

// Must run before the scroll it prepares: clampOffset measures from beginDragX, and without a
// usable scrollSpace the scroll steps change nothing.
void KXSliderContainerController::beginGoto(float offsetX, float step) {
    beginDragX = offsetX;
    scrollSpace = step;
    isInitPos = false;
}

// Scroll steps stop short of the rest offsets, where scrollViewDidScroll returns early, so objects
// can be left slightly off. This puts them exactly in place and, unlike the Normal start frame,
// restores their alpha as well.
void KXSliderContainerController::standAtOwnFrames(const base::Strong<KXSliderPageController>& slot) {
    auto page = shownPage(slot);
    if (!page) return;
    for (const auto& k : page->objects) {
        if (!k || !slidebinding::isBound(*k)) continue;
        auto view = k->view();
        if (!view) continue;
        const KXContainerEntity& e = *k->entity;
        view->setFrame({e.x, e.y, e.width, e.height});
        view->layer()->setOpacity(e.alpha);
    }
}
