#pragma once
// Slide bindings of the slider turner's pages.
//
// An object can be bound to the page turn: while the reader drags from one
// page to the next, the bound objects of the pages involved move, resize
// and fade between their normal geometry (the record's x, y, width, height
// and alpha) and their slide geometry (sliderX, sliderY, sliderWidth,
// sliderHeight and sliderAlpha), in proportion to how far the page has
// travelled. A page coming in from the right starts with its bound objects
// at the slide geometry and brings them home as it arrives; a page coming
// in from the left starts at the mirror of the slide geometry about the
// normal position; the page that leaves goes the opposite way.
//
// This driver follows the turner's horizontal scroll view of three slots.
// The turner, before every update, names the slots at the first, middle and
// last place and the current one, then calls scrollViewDidScroll; at a drag
// start it sets beginDragX, isInitPos NO and scrollSpace (one page step).
// The vertical driver of a column's sub-pages (KXSliderPageContainerController)
// runs the same rules along y; both share the helpers below.
//
// An object is bound when its record has isUseSlide YES and isPageInnerSlide
// NO; objects bound to the scroll of their own page are moved by the page
// view and left alone here. Updates allocate nothing and touch the bound
// objects of at most two pages.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class KXContainer;
class KXPageController;
class KXSliderPageController;
namespace ui { class ScrollView; }

namespace slidebinding {

// Where a page stands in the strip of three: the first, middle or last
// place (left to right, or top to bottom for the vertical driver).
enum Place : int { First = 0, Middle = 1, Last = 2 };

// Position codes of a progress update.
enum Code : int {
    ComingFromRight = 0,   // slide geometry at r = 0, normal at r = 1
    LeavingToLeft = 1,     // normal at r = 0, mirror at r = 1
    ComingFromLeft = 2,    // mirror at r = 0, normal at r = 1
    LeavingToRight = 3,    // normal at r = 0, slide geometry at r = 1
};

// Start frame of a drag: normal, mirror or slide geometry.
enum class StartFrame : int { Normal, Mirror, Slide };

// What one update does for the current place at this offset: the start
// frames taken once per drag, then the progress updates in order.
struct Dispatch {
    struct Start {
        Place place;
        bool isCurPage;
        bool isRight;
    };
    struct Update {
        Place place;
        Code code;
    };
    std::array<Start, 3> starts{};
    int startCount = 0;
    std::array<Update, 2> updates{};
    int updateCount = 0;
};

// The dispatch table: `current` is the place of the current page, `offset`
// the clamped offset and `step` the page step.
Dispatch dispatchFor(Place current, float offset, float step);

// Carries one update's dispatch out on a driver's slots: the start frames
// once per drag (while `isInitPos` is NO, which it then sets), then the
// progress updates. `start(place, isCurPage, isRight)` and
// `update(place, code)` reach the slot at that place.
template <class StartFn, class UpdateFn>
void runDispatch(const Dispatch& d, bool& isInitPos, StartFn&& start, UpdateFn&& update) {
    if (!isInitPos) {
        for (int i = 0; i < d.startCount; ++i) {
            const auto& s = d.starts[static_cast<std::size_t>(i)];
            start(s.place, s.isCurPage, s.isRight);
        }
        isInitPos = true;
    }
    for (int i = 0; i < d.updateCount; ++i) {
        const auto& u = d.updates[static_cast<std::size_t>(i)];
        update(u.place, u.code);
    }
}

// True when the step can measure progress: finite and at least one whole
// point (the remainder below divides by its integer part). A zero step (no
// drag has started yet) skips the update and leaves every frame as it is.
bool usableStep(float step);

// The offset of an update, held to less than one step from where the drag
// began.
float clampOffset(float offset, float beginDrag, float step);

// The offsets at rest (exactly 0, one step and two steps) change nothing.
bool atRest(float offset, float step);

// Distance the page has travelled for the current place: the remainder of
// the offset's integer part by the step's integer part plus the offset's
// fraction, taken as the table of the drivers says.
float travelled(Place current, float offset, float step);

// Is the object bound to the page turn (isUseSlide YES, isPageInnerSlide NO)?
bool isBound(const KXContainer& container);

// Puts the bound objects at their start frame (opacity untouched).
void applyStart(const std::vector<base::Strong<KXContainer>>& objects, StartFrame frame);

// Puts the bound objects at the frame and opacity of the code for ratio r.
void applyProgress(const std::vector<base::Strong<KXContainer>>& objects, Code code, float r);

} // namespace slidebinding

class KXSliderContainerController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderContainerController() = default;

public:
    ~KXSliderContainerController() override = default;

    // ---- fields ----
    // The content offset x applied by the current update (after clamping).
    float curOffsetX = 0;
    // YES once the start frames of the current drag are applied.
    bool isInitPos = false;
    // One page step: the scroll view's frame width, given at each drag
    // start; 0 until the first drag.
    float scrollSpace = 0;
    // The content offset x where the current drag began.
    float beginDragX = 0;
    // The slots at the first, middle and last place, and the current slot
    // (not owned).
    base::Weak<KXSliderPageController> page1Controller;
    base::Weak<KXSliderPageController> page2Controller;
    base::Weak<KXSliderPageController> page3Controller;
    base::Weak<KXSliderPageController> curPageController;

    void setScrollSpace(float value) { scrollSpace = value; }
    void setIsInitPos(bool value) { isInitPos = value; }
    void setBeginDragX(float value) { beginDragX = value; }
    void setPage1Controller(const base::Strong<KXSliderPageController>& value) { page1Controller = value; }
    void setPage2Controller(const base::Strong<KXSliderPageController>& value) { page2Controller = value; }
    void setPage3Controller(const base::Strong<KXSliderPageController>& value) { page3Controller = value; }
    void setCurPageController(const base::Strong<KXSliderPageController>& value) { curPageController = value; }

    // ---- operations ----
    // One update of the bindings for the scroll view's content offset x.
    void scrollViewDidScroll(ui::ScrollView* scrollView);
    // Start frames of a slot's bound objects for the current drag: normal
    // for the current slot; otherwise the mirror for the first slot, for
    // the middle slot the mirror when the current page lies to its right
    // and the slide geometry when not, and the slide geometry for the last.
    void initFrame(const base::Strong<KXSliderPageController>& slot, bool isCurPage, bool isRight);
    // Progress of a slot's bound objects by position code (0 to 3) at the
    // current offset.
    void resetFrame(const base::Strong<KXSliderPageController>& slot, int posChange);
    // A go-to scrolls from `offsetX` by one step: its updates start from
    // there, with start frames of their own, as a drag's would.
    void beginGoto(float offsetX, float step);
    // The bound objects of the page the slot shows at their own frame and
    // opacity (where a go-to lands them).
    void standAtOwnFrames(const base::Strong<KXSliderPageController>& slot);

private:
    // The page controller that the slot's column shows now (its main page
    // or a sub-page); none when the slot or its page has gone.
    static base::Strong<KXPageController> shownPage(const base::Strong<KXSliderPageController>& slot);
    base::Strong<KXSliderPageController> slotAt(slidebinding::Place place) const;
};
