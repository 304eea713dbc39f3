#pragma once
// Page dots: a row (or column) of picture dots that shows which of n items
// is current and lets the reader pick one. A tap on a dot makes its item
// current; a tap anywhere else in the control steps one item back (left or
// top half) or forward (right or bottom half), never past the ends.
//
// Subviews, back to front: the back area and the forward area (invisible
// buttons), then one dot per item. A dot is a custom button tagged with its
// item number, showing "PageControlUnSelectedImg.png" and, when selected,
// "PageControlSelectedImg.png" (a picture missing from the resources shows
// nothing); pressing it does not darken it.
//
// Geometry, W × H the control's size and n the count: dots are 12 points
// square with 8 points between them, centred along the control and 6 points
// in from its top (row) or left (column) edge; the back area is the left
// (top) half, the forward area the right (bottom) half.
//
// The delegate is told the current (clamped) index on every setCurIndex,
// also when the index did not change and when the delegate itself set it.
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui { class Button; }

class KXPageControlDelegate {
public:
    virtual ~KXPageControlDelegate() = default;
    // The current item was set to this index.
    virtual void pageControlValueChange(int index) { (void)index; }
};

class KXPageControl : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXPageControl();

public:
    ~KXPageControl() override;

    // A control built by initWithFrame.
    static base::Strong<KXPageControl> create(const gfx::Rect& frame, int pageCount, bool isHorizon);

    // Builds the two areas and the dots for this frame and count (a row when
    // `isHorizon`, a column otherwise), then makes item 0 current. A count
    // below 1 gives no dots and the current index −1.
    void initWithFrame(const gfx::Rect& frame, int pageCount, bool isHorizon);

    // Makes checkIndex(index) current, selects its dot and deselects the
    // others, then tells the delegate the clamped index.
    void setCurIndex(int index);
    // index ≥ count gives count − 1, a negative index 0, otherwise index.
    int checkIndex(int index) const;

    // ---- actions of the areas and dots (touch up inside) ----
    void leftAreaClicked();
    void rightAreaClicked();
    void pageControlValueChange(const ui::View& dot);

    // ---- fields ----
    int curIndex = 0;
    int count = 0;
    std::shared_ptr<KXPageControlDelegate> deleage() const { return _deleage.lock(); }
    void setDeleage(const std::weak_ptr<KXPageControlDelegate>& value) { _deleage = value; }

    bool isHorizon() const { return _isHorizon; }
    // The back and forward areas, and the dots in item order (each also in
    // the subviews).
    const base::Strong<ui::Button>& leftArea() const { return _leftArea; }
    const base::Strong<ui::Button>& rightArea() const { return _rightArea; }
    const std::vector<base::Strong<ui::Button>>& dots() const { return _dots; }

    // Dot size and the gap between dots, and the inset from the edge.
    static constexpr float kDotSize = 12;
    static constexpr float kDotPitch = 20;
    static constexpr float kDotInset = 6;

protected:
    void teardown() override;

private:
    std::weak_ptr<KXPageControlDelegate> _deleage;   // not owned
    bool _isHorizon = true;
    base::Strong<ui::Button> _leftArea;
    base::Strong<ui::Button> _rightArea;
    std::vector<base::Strong<ui::Button>> _dots;
};
