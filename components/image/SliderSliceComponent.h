#pragma once
// The split-image columns: every picture of the series cut down its
// vertical middle, the left halves in one vertical paging column and the
// right halves in a second column beside it, running the other way.
// Dragging either column moves the other by the same distance in the
// opposite direction, so the halves of the current picture slide apart and
// those of the next close in from above and below.
//
// Each column holds count + 2 pages of the object's height: page 0 repeats
// page count and page count + 1 repeats page 1, so both ends wrap. Left
// page p shows picture p − 1 (page 0 the last, page count + 1 the first);
// right page p shows picture count − p (page 0 the first, page count + 1
// the last). Every page is an image view as wide as the whole object, at
// x = 0 in the left column and x = −width/2 in the right one, so each
// column shows its half. The two column offsets always add up to
// (count + 1) × height.
//
// Only the pictures around the current one are decoded (at most three per
// column); the others are dropped when the columns come to rest. While one
// column moves or has been tapped, the reader cannot scroll the other until
// a column comes to rest. A drag released on a page boundary, which comes
// to rest without decelerating, lets go of these locks as well.
//
// Pictures are files in the object's media folder inside the publication
// folder; a name that would leave it, or a missing file, leaves its page
// empty. An object of height 0 has empty columns.
#include "page/Component.h"

#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

class SliceEntity;
namespace ui { class ImageView; class View; }

class SliderSliceComponent : public Component, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SliderSliceComponent();

public:
    ~SliderSliceComponent() override;

    // Builds the columns and their pages, showing picture 0 (any other
    // record than a SliceEntity leaves the component without views).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // Loads the pictures around left page `index` and drops the others.
    void loadImgWithIndex(int index);
    void leftTapGesture();
    void rightTapGesture();

    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

    // The picture index left page `page` and right page `page` show; −1
    // for a page outside the column or a series without pictures.
    int leftPicture(int page) const;
    int rightPicture(int page) const;
    // The whole part of the left column's offset over its height; 0 for a
    // column without height.
    int leftPageIndex() const;

    // ---- fields ----
    base::Strong<ui::View> scrollBgView() const { return _scrollBgView.lock(); }
    base::Strong<ui::ScrollView> leftScrollView() const { return _leftScrollView.lock(); }
    base::Strong<ui::ScrollView> rightScrollView() const { return _rightScrollView.lock(); }
    std::vector<base::Strong<ui::ImageView>> leftArray;
    std::vector<base::Strong<ui::ImageView>> rightArray;
    float width = 0;
    float height = 0;
    bool isTouch = false;
    int count = 0;
    int lastIndex = -1;
    std::shared_ptr<SliceEntity> sliceEntity;   // owned

protected:
    void teardown() override;

private:
    void loadPage(ui::ImageView& view, int picture) const;
    void setInteraction(bool enabled);
    // Lets go of the locks when a column has come to rest.
    void cameToRest();

    base::Weak<ui::View> _scrollBgView;
    base::Weak<ui::ScrollView> _leftScrollView;
    base::Weak<ui::ScrollView> _rightScrollView;
    bool _mirroring = false;
};
