#pragma once
// An endless column of pictures: a scroll view holding one button per
// picture, top to bottom, each as wide as the column and as tall as its
// picture's proportions demand (whole points are kept for the running
// totals), followed by copies of the first pictures that together are
// taller than the column. Item i and its copy have the tag i; a press tells
// the loop delegate the item's tag.
//
// After each layout the offset wraps: past the end of the content it moves
// back by one pass through the series, above the top it goes to the start
// of the copies, which show the same pictures. A column whose series is not
// taller than the column cannot be covered by its copies and does not wrap.
//
// A missing, unreadable or empty picture (or one named outside the
// publication folder) gives an item of height 0 that keeps its tag and
// place.
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

class RootSliderScrollView;

class RootSliderScrollViewDelegate {
public:
    virtual ~RootSliderScrollViewDelegate() = default;
    virtual void clickedAtIndex(int index, RootSliderScrollView& loopSliderScrollView) {
        (void)index;
        (void)loopSliderScrollView;
    }
};

class RootSliderScrollView : public ui::ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RootSliderScrollView();

public:
    ~RootSliderScrollView() override;

    static base::Strong<RootSliderScrollView> create(const gfx::Rect& frame);

    // No paging, no scroll indicators; not vertical, clickable, no content.
    void initWithFrame(const gfx::Rect& frame);
    // Builds the items of `names`, pictures of the folder `rootPath`/`dataid`,
    // and goes to the top.
    void initViewContent(const std::vector<std::string>& names, const std::string& rootPath,
                         const std::string& dataid);
    // Tells the loop delegate the pressed item's tag.
    void btnClicked(const ui::View& item);
    // Applies the wrap rule.
    void layoutSubviews() override;
    // YES when the series is taller than the column, so that the offset
    // wraps.
    bool wraps() const;

    void setLoopDelegate(const std::weak_ptr<RootSliderScrollViewDelegate>& value) { loopDelegate = value; }
    void setIsVertical(bool value) { isVertical = value; }
    void setIsCanClicked(bool value) { isCanClicked = value; }
    void setLoopContentHeight(int value) { loopContentHeight = value; }

    // ---- fields ----
    int lastHeight = 0;          // height of the copies after the series
    bool isVertical = false;     // stored; the column scrolls vertically
    bool isCanClicked = true;    // items built while NO take no touches
    std::weak_ptr<RootSliderScrollViewDelegate> loopDelegate;   // not owned
    int loopContentHeight = 0;   // height of one pass through the series

private:
    void addItem(const std::string& rootPath, const std::string& dataid, const std::string& name, int itemTag,
                 float top, float height);
};
