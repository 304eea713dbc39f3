#pragma once
// A carousel: a row of item views that the reader spins by dragging, the
// current item in front.
//
// Arrangements:
//   - Rotary: the items stand evenly spaced around a horizontal ring facing
//     the viewer, the current one in front; the ring is just wide enough for
//     items of the item width to stand side by side (radius
//     max(w / 2, w / 2 / tan(π / n)) for n items). Each item is placed by
//     its layer's 3D transform (turned about the ring's upright axis and
//     seen from an eye kEyeDistance points in front), so the compositor
//     draws the ring in perspective; items nearer the eye draw over those
//     behind.
//   - Linear: the items side by side, one item width apart.
//
// Each item view sits in an item holder centred in the carousel; the item
// view keeps its own frame inside the holder. The data source answers the
// number of items and their views; the delegate the item width (0: the
// first item view's width), whether the ring wraps, and hears of taps on
// items and of the end of scroll animations. Both links are non-owning.
// Setting the data source loads the items (reloadData); setting the
// delegate lays them out again. Every item stays loaded, so no view is
// offered for reuse.
//
// A drag moves the ring by one item per item width and, when released,
// settles on the nearest item (coasting a little with the release speed)
// over kSettleDuration seconds on the run loop's clock. The drag
// recogniser claims drags that start inside the carousel. A tap on an item
// tells the delegate; the carousel's tap recogniser recognises together with
// any other tap recogniser added to it, so an owner's own tap still runs.
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace base { class Timer; }

namespace ui {

class CarouselView;
class PanGestureRecognizer;
class TapGestureRecognizer;

enum class CarouselType : int { Linear = 0, Rotary = 1 };

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItemsInCarousel(CarouselView* carousel) = 0;
    // The view of item `index`; `reusingView` is a view offered for reuse
    // (none here).
    virtual base::Strong<View> carouselViewForItemAtIndex(CarouselView* carousel, int index,
                                                          const base::Strong<View>& reusingView) = 0;
    virtual int numberOfVisibleItemsInCarousel(CarouselView* carousel) { return numberOfItemsInCarousel(carousel); }
};

class CarouselDelegate {
public:
    virtual ~CarouselDelegate() = default;
    virtual float carouselItemWidth(CarouselView* /*carousel*/) { return 0; }
    virtual bool carouselShouldWrap(CarouselView* /*carousel*/) { return false; }
    virtual void carouselDidSelectItemAtIndex(CarouselView* /*carousel*/, int /*index*/) {}
    virtual void carouselDidEndScrollingAnimation(CarouselView* /*carousel*/) {}
};

class CarouselView : public View, public GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit CarouselView(const gfx::Rect& frame);

public:
    ~CarouselView() override;
    static base::Strong<CarouselView> create(const gfx::Rect& frame);

    static constexpr double kEyeDistance = 500;
    static constexpr double kSettleDuration = 0.25;
    static constexpr double kCoastTime = 0.25;
    static constexpr double kFrameInterval = 1.0 / 60;

    CarouselType type() const { return type_; }
    void setType(CarouselType type);

    std::shared_ptr<CarouselDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<CarouselDelegate> delegate() const { return delegate_.lock(); }
    void setDataSource(const std::weak_ptr<CarouselDataSource>& dataSource);
    void setDelegate(const std::weak_ptr<CarouselDelegate>& delegate);

    // Asks the data source for every item again (none without one).
    void reloadData();
    int numberOfItems() const { return int(items_.size()); }
    // The view of item `index`, or none outside the items.
    base::Strong<View> itemViewAtIndex(int index) const;
    // The item holder of `index` (carries the item's 3D transform), or none.
    base::Strong<View> itemHolderAtIndex(int index) const;
    // The width one item takes in the arrangement.
    float itemWidth() const { return itemWidth_; }
    float ringRadius() const;

    // The ring's position in items: item i is in front at offset i.
    double scrollOffset() const { return offset_; }
    void setScrollOffset(double offset);
    // The item in front (-1 without items).
    int currentItemIndex() const;
    // Spins to item `index` over `duration` seconds (at once for 0 or less),
    // the short way round when wrapping; the delegate hears the end.
    void scrollToItemAtIndex(int index, double duration);
    bool isScrolling() const { return timer_ != nullptr; }

    // The item drawn in front at a point of the carousel, or -1.
    int itemIndexAtPoint(gfx::Point point) const;

    const base::Strong<PanGestureRecognizer>& panRecognizer() const { return pan_; }
    const base::Strong<TapGestureRecognizer>& tapRecognizer() const { return tap_; }

    void layoutSubviews() override;

    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer* recognizer,
                                                        GestureRecognizer* other) override;

private:
    struct Item {
        base::Strong<View> holder;
        base::Strong<View> view;
    };
    bool wraps() const;
    // The angle (rotary) or place (linear) of item i for the current offset.
    double relativeOffset(int index) const;
    double normalised(double offset) const;
    void layoutItems();
    void onPan();
    void onTap();
    void stopScrolling();

    CarouselType type_ = CarouselType::Linear;
    std::weak_ptr<CarouselDataSource> dataSource_;
    std::weak_ptr<CarouselDelegate> delegate_;
    std::vector<Item> items_;
    float itemWidth_ = 0;
    double offset_ = 0;
    double panStart_ = 0;
    double scrollFrom_ = 0;
    double scrollTo_ = 0;
    double scrollStart_ = 0;
    double scrollDuration_ = 0;
    base::Strong<PanGestureRecognizer> pan_;
    base::Strong<TapGestureRecognizer> tap_;
    base::Strong<base::Timer> timer_;
};

} // namespace ui
