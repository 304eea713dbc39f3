#pragma once
// The carousel: the object's pictures standing around a ring that the
// reader spins by dragging, wrapping without end, the current picture in
// front. A tap on picture i runs, in list order, the object's behaviours of
// the event "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK" whose value reads as i,
// stopping at the first that changed the page.
//
// Every picture's view is made with the object, holding the picture decoded
// at its own size; a background task then decodes the pictures again and
// hands them to their views, set to fit their pictures, on the main thread.
// When the first picture is taller than the object, every item view is cut
// to the object's height with the first picture's proportions at the
// origin; the item width is always the first picture's width at the
// object's height (the object's height when there is no first picture
// or it has no size).
//
// Paired mode: an object turned by 90° with an even number of pictures
// shows half as many items; a tap on item i shows every first-half item's
// own picture again and item i the picture half the list further on.
//
// The carousel view connects at page start (`play`, once) and is
// disconnected and emptied when the component goes. Pictures are files in
// the object's folder inside the publication folder; a name leaving it, or
// a missing or unreadable file, gives an empty item.
#include "page/Component.h"

#include "platform/gfx/Image.h"
#include "platform/ui/CarouselView.h"

#include <memory>
#include <string>
#include <vector>

class CarouselEntity;

namespace ui { class ImageView; }

class CarouselComponent : public Component, public ui::CarouselDataSource, public ui::CarouselDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CarouselComponent();

public:
    ~CarouselComponent() override;

    static constexpr const char* kItemClick = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK";

    void loadImages(const std::vector<std::string>& paths);
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start, then `play` once more.
    void beginView() override;

    // ---- the carousel's questions ----
    int numberOfItemsInCarousel(ui::CarouselView* carousel) override;
    int numberOfVisibleItemsInCarousel(ui::CarouselView* carousel) override;
    base::Strong<ui::View> carouselViewForItemAtIndex(ui::CarouselView* carousel, int index,
                                                      const base::Strong<ui::View>& reusingView) override;
    float carouselItemWidth(ui::CarouselView* carousel) override;
    bool carouselShouldWrap(ui::CarouselView* carousel) override;
    void carouselDidSelectItemAtIndex(ui::CarouselView* carousel, int index) override;
    void carouselDidEndScrollingAnimation(ui::CarouselView*) override {}

    // Connects the carousel view: data source, then delegate. Once only.
    void play() override;

    // Paired mode: turned by 90° with an even number of pictures.
    bool isPaired() const;

    // ---- fields ----
    std::vector<std::string> imgs;
    int itemCount = 0;
    std::vector<base::Strong<ui::ImageView>> imageViews;
    base::Strong<ui::CarouselView> carousel;
    std::shared_ptr<CarouselEntity> carouselEntity;
    // The timed spin: milliseconds per point of travel. Nothing sets it, so
    // the carousel never spins by itself.
    int timerInterval = 0;
    double playDuration = 0;
    bool isVertical = false;

    const std::vector<std::string>& getImgs() const { return imgs; }
    void setImgs(const std::vector<std::string>& value) { imgs = value; }

protected:
    void teardown() override;

private:
    // The first picture's size (none when it has no picture or no size).
    std::optional<gfx::Size> firstPictureSize() const;
    float objectHeight() const;
    bool connected_ = false;
};
