#pragma once
// Slide bindings of a slider column's sub-pages.
//
// The vertical twin of KXSliderContainerController: the column names its
// three page controllers by place (top, middle, bottom: y = 0, h and 2h of
// its scroll view) and the shown one before every update, and at a drag
// start (not during a go-to) sets beginDragY, isInitPos NO and scrollSpace
// (the page height). The bound objects of the pages involved then move,
// resize and fade with the same rules along the column's content offset y:
// "left" reads "above" and "right" reads "below". The gate is the isUseSlide
// of the page shown at the top place.
#include "flip/KXSliderContainerController.h"

#include "platform/base/Object.h"

class KXPageController;
namespace ui { class ScrollView; }

class KXSliderPageContainerController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderPageContainerController() = default;

public:
    ~KXSliderPageContainerController() override = default;

    // ---- fields ----
    // The content offset y applied by the current update (after clamping).
    float curOffsetY = 0;
    // YES once the start frames of the current drag are applied.
    bool isInitPos = false;
    // One page step: the column's scroll view frame height, given at the
    // column's drag start; 0 until the first drag.
    float scrollSpace = 0;
    // The content offset y where the current drag began.
    float beginDragY = 0;
    // The page controllers at the top, middle and bottom place, and the shown
    // one (not owned).
    base::Weak<KXPageController> page1Controller;
    base::Weak<KXPageController> page2Controller;
    base::Weak<KXPageController> page3Controller;
    base::Weak<KXPageController> curPageController;

    void setScrollSpace(float value) { scrollSpace = value; }
    void setIsInitPos(bool value) { isInitPos = value; }
    void setBeginDragY(float value) { beginDragY = value; }
    void setPage1Controller(const base::Strong<KXPageController>& value) { page1Controller = value; }
    void setPage2Controller(const base::Strong<KXPageController>& value) { page2Controller = value; }
    void setPage3Controller(const base::Strong<KXPageController>& value) { page3Controller = value; }
    void setCurPageController(const base::Strong<KXPageController>& value) { curPageController = value; }

    // ---- operations ----
    // One update of the bindings for the scroll view's content offset y.
    void scrollViewDidScroll(ui::ScrollView* scrollView);
    // Start frames of a page's bound objects (see KXSliderContainerController;
    // `isRight` reads "the current page lies below").
    void initFrame(const base::Strong<KXPageController>& page, bool isCurPage, bool isRight);
    // Progress of a page's bound objects by position code (0 to 3).
    void resetFrame(const base::Strong<KXPageController>& page, int posChange);

private:
    base::Strong<KXPageController> pageAt(slidebinding::Place place) const;
};
