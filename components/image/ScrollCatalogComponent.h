#pragma once
// The catalogue columns: three endless picture columns side by side (left,
// middle, right; tags 1, 2 and 3), each a third of the object wide.
//
// When the page starts, each column stands one point short of its bottom
// end and glides to its top over 1.2 s: the left one after 0.2 s, the
// middle after 0.5 s, the right after 0.8 s. Dragging a column moves the
// other two with it at their own rates (parallax):
//
//   dragged   left    middle  right
//   left      -       × 2.0   × 1.6
//   middle    × 1.6   -       × 1.3
//   right     × 1.5   × 1.9   -
//
// each moved column wrapping by its own loop height and cut to whole
// points. The dragged column keeps leading while it decelerates, until
// another is dragged; the first report of a drag stops the others.
//
// Pressing a picture runs every behaviour of the object whose event value
// reads as that picture's catalogue index (whatever its event name), until
// one changes the page. A tap elsewhere runs the object's tap behaviours.
#include "components/image/RootSliderScrollView.h"

#include "page/Component.h"

#include "platform/ui/ScrollView.h"

#include <memory>

class ScrollCatalogEntity;

class ScrollCatalogComponent : public Component,
                               public ui::ScrollViewDelegate,
                               public RootSliderScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ScrollCatalogComponent();

public:
    ~ScrollCatalogComponent() override;

    static constexpr double kIntroDuration = 1.2;
    static constexpr double kLeftDelay = 0.2;
    static constexpr double kCenterDelay = 0.5;
    static constexpr double kRightDelay = 0.8;

    // Builds the three columns (any other record than a ScrollCatalogEntity
    // leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start, then the intro.
    void beginView() override;
    void leftDelayAnimation();
    void centerDelayAnimation();
    void rightDelayAnimation();

    void clickedAtIndex(int index, RootSliderScrollView& loopSliderScrollView) override;
    // Ends the column's own scrolling (a deceleration in progress).
    void killScroll(RootSliderScrollView& column);

    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

    // ---- fields ----
    bool beginDrag = false;
    int curScrollIndex = 0;
    float lastTop = 0;
    base::Strong<RootSliderScrollView> leftScrollView;
    base::Strong<RootSliderScrollView> centerScrollView;
    base::Strong<RootSliderScrollView> rightScrollView;
    std::shared_ptr<ScrollCatalogEntity> entity;   // owned

protected:
    void teardown() override;

private:
    void glideToTop(const base::Strong<RootSliderScrollView>& column);
    // Moves `column` by `delta` × `factor` as a follower of the dragged one.
    void follow(RootSliderScrollView& column, float delta, float factor);
};
