#pragma once
// The component of a paged image slider: the record's pictures side by side
// (or stacked, for the vertical variant) in a paging scroll view of one item
// size, one button per picture. Buttons are made only for the items within
// two of the current one and for those holding a picture: `imageViews` has
// one slot per picture, empty for the others, so a long slider costs only
// what is near the shown item.
//
// Layout, W × H the object's size: the items are W × H, or, with page dots,
// W × (H − 60) sideways and (W − 60) × H upright. With page dots a
// description label (system font 15, centred) sits 6 points under the strip
// (or, upright, in a one-character column 6 points right of it, vertically
// centred, the text cut to 15 characters and "..." past 17), and the dots
// 26 points under it (a 24-point row) or right of it (a 24-point column).
//
// Item events (each runs, in list order, the object's behaviours of that
// event whose event value reads as the item index, stopping at the first
// that changed the page):
//   - "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK": a picture tapped;
//   - "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN": a swipe released toward an
//     item (none for item 0 while the shared index is 0);
//   - "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE": the strip settled on an
//     item after a swipe, moved to it by `change`, or the reader picked it
//     on the page dots; once for each such move.
// A tap elsewhere on the object runs its ordinary tap behaviours.
//
// Load window: only the current item and its neighbours hold a picture;
// pictures two items from the current one are dropped at every settle or
// move. Items 0 and 1 are decoded at creation. A picture is drawn at the
// object's full pixel size. Pictures are files in the object's media folder
// inside the publication folder; a name that would leave that folder, or a
// missing file, leaves its button without a picture. A from-internet slider
// shows the pictures of its first two sources only and never moves its
// window.
//
// `change` with an index outside the pictures does nothing.
#include "components/image/KXPageControl.h"

#include "page/Component.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ImageSliderEntity;
namespace ui { class Button; class Label; }

class ImageSliderComponent : public Component, public ui::ScrollViewDelegate, public KXPageControlDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ImageSliderComponent();

public:
    ~ImageSliderComponent() override;

    // The picture redrawn at the object's size in pixels (record width and
    // height times the screen scale) at scale 1; none for none.
    gfx::ImagePtr scaledImage(const gfx::ImagePtr& picture) const;
    // Builds the strip, the items and, with page dots, the label and dots
    // (any other record than an ImageSliderEntity leaves it without views).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The page dots set item i: the label, the strip's position, the load
    // window; a pick by the reader also raises change-complete.
    void pageControlValueChange(int index) override;
    // Decodes the picture of item `index` into its button when it has none.
    void setPageImage(int index);
    // Moves the load window to item `index`.
    void arrangeImages(int index);
    // A picture tapped.
    void itemClicked(const ui::View& button);
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) override;
    // Moves the strip to item `index`.
    void change(int index) override;

    // The item index on which any image slider of the process last settled,
    // or to which one was last moved by `change`; 0 at start.
    static int currentIndex();
    static void setCurrentIndex(int value);

    // ---- fields ----
    int imageCount = 0;
    float imageWidth = 0;
    float imageHeight = 0;
    // The paging strip (held by the root view).
    base::Strong<ui::ScrollView> curScrollView() const { return _curScrollView.lock(); }
    base::Strong<ui::ScrollView> sView() const { return curScrollView(); }
    // The description label and the page dots (held by the root view); none
    // without page dots.
    base::Strong<ui::Label> textLabel() const { return _textLabel.lock(); }
    base::Strong<KXPageControl> curPageControl() const { return _curPageControl.lock(); }
    std::vector<base::Strong<ui::Button>> imageViews;
    float lastOffset = 0;
    bool isVertical = false;
    std::shared_ptr<ImageSliderEntity> sliderEntity;   // owned; also `ime`
    std::string entityPath;                            // the record's media folder
    std::vector<std::string> imageArray;

    const std::shared_ptr<ImageSliderEntity>& ime() const { return sliderEntity; }
    void setIsVertical(bool value) { isVertical = value; }
    void setSliderEntity(const std::shared_ptr<ImageSliderEntity>& value) { sliderEntity = value; }
    void setIme(const std::shared_ptr<ImageSliderEntity>& value) { sliderEntity = value; }
    void setEntityPath(const std::string& value) { entityPath = value; }
    void setImageArray(const std::vector<std::string>& value) { imageArray = value; }

    // Room for the label and the dots, and their places.
    static constexpr float kNaviRoom = 60;
    static constexpr float kNaviExtent = 80;
    static constexpr float kLabelGap = 6;
    static constexpr float kLabelHeight = 15;
    static constexpr float kDotsGap = 26;
    static constexpr float kDotsDepth = 24;
    static constexpr float kLabelFontSize = 15;

protected:
    void teardown() override;

private:
    // The file of item `index`, or none (outside the list, or a name that
    // would leave the publication folder).
    std::optional<std::string> picturePath(int index) const;
    // The item at the strip's offset along its paging axis.
    int itemAtOffset(float offset) const;
    float offsetAlongAxis() const;
    gfx::Point offsetOfItem(int index) const;
    // Sets the dots' index from this component (not a reader's pick).
    void setDotsIndex(int index);
    // Raises an item event; YES when a behaviour changed the page.
    bool raiseItemEvent(const std::string& eventName, int index);
    // The page of this slider was cleaned (or the slider has no container).
    bool pageLeft() const;

    base::Weak<ui::ScrollView> _curScrollView;
    base::Weak<ui::Label> _textLabel;
    base::Weak<KXPageControl> _curPageControl;
    gfx::PixelSize _pictureSize{0, 0};
    bool _settingDots = false;
};
