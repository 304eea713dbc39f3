#pragma once
// A view that shows one page view at a time and changes to another with a
// three-dimensional half-page flip.
//
// The screen is split at its vertical centre line; one half (the flap)
// swings about that line onto the other half, showing the old page on its
// front and the new page on its back, in 0.5 s for a whole travel. The view
// knows nothing about books: page views come from a data source by page
// number, and the end of every flip is reported back to it. A change asked
// while a flip runs first ends that flip at once (its layers go, and its
// end is not reported: the new change's end stands for both).
//
// A flip moves only layers holding two still pictures, taken once when the
// flip is built (at scale 1.0); the live page views are hidden meanwhile,
// so nothing is laid out or redrawn while the flap turns.
//
// Touch handling is left as it was: the flip neither takes nor refuses
// touches.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Animation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>

class FolioPageFlipper;

// What the flipper asks of its user.
class FolioPageFlipperDataSource {
public:
    virtual ~FolioPageFlipperDataSource() = default;
    // Page count; asked when the data source is set and at every setFrame.
    virtual int numberOfPagesForPageFlipper(FolioPageFlipper* flipper) = 0;
    // A new view for that page; the flipper takes it over. Asked when the
    // current page number changes.
    virtual base::Strong<ui::View> viewForPage(int page, FolioPageFlipper* flipper) = 0;
    // A flip animation has stopped.
    virtual void flipEnd() = 0;
};

// Renders a view into a picture at scale 1.0, fully opaque whatever its
// alpha (which is restored); none when no renderer is installed.
gfx::ImagePtr imageByRenderingView(ui::View& view);

class FolioPageFlipper : public ui::View, public layer::AnimationDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit FolioPageFlipper(const gfx::Rect& frame = {});

public:
    ~FolioPageFlipper() override;

    static base::Strong<FolioPageFlipper> create(const gfx::Rect& frame = {}) {
        return base::make<FolioPageFlipper>(frame);
    }

    // Seconds of a whole travel of the flap.
    static constexpr double kFlipDuration = 0.5;
    // Perspective entry of the flap's transforms.
    static constexpr float kPerspective = 0.0004f;
    // Layer key of the flap's transform animation.
    static constexpr char kFlipAnimationKey[] = "FLIP1";
    // Z position of the still halves behind the flap.
    static constexpr float kBackgroundZPosition = -300000.0f;

    // The kind of layer the flipper's flip layers keep their 3D placement
    // in. The platform gives every view a plain layer, so the flap itself
    // is a transform layer and carries the perspective.
    static layer::LayerKind layerClass() { return layer::LayerKind::Transform; }

    // ---- fields ----
    // The data source (not owned).
    std::weak_ptr<FolioPageFlipperDataSource> dataSource;
    // Number of the page shown.
    std::int32_t currentPage = 0;
    // Page count last reported by the data source.
    std::int32_t numberOfPages = 0;
    // The page view shown (the view tree keeps it).
    base::Weak<ui::View> currentView;
    // The page view being changed to; the flipper holds the view handed
    // over by the data source until the change ends.
    base::Weak<ui::View> thenewView;
    // The still left and right halves behind the flap, during a flip only.
    base::Strong<layer::Layer> backgroundAnimationLayer;
    // The flap, hinged at the centre line, during a flip only.
    base::Strong<layer::Layer> flipAnimationLayer;
    // 1 when the new page number is lower than the old one, else 0.
    std::int32_t flipDirection = 0;
    // Flap angles (radians, about the vertical axis): start, end, reached.
    float startFlipAngle = 0;
    float endFlipAngle = 0;
    float currentAngle = 0;
    // The clean-up makes `thenewView` current (YES) or drops it (NO).
    bool setNewViewOnCompletion = false;

    bool animating() const { return animating_; }

    // ---- operations ----
    // Takes both pictures and builds the flap and the still halves.
    void initFlip();
    // Removes the flip layers and ends the change.
    void cleanupFlip();
    // Moves the flap to a progress of its travel (0 start, 1 end); with
    // `animate`, over the matching part of 0.5 s.
    void setFlipProgress(float progress, bool setDelegate, bool animate);
    void animationDidStop(const layer::Animation& animation, bool finished) override;
    // Runs the whole travel.
    void flipPage();
    // Changes the page number and adds the new page's view; NO when the
    // number is the current one (the data source is then not asked).
    bool doSetCurrentPage(int page);
    // A flip's layers stand or its stop is awaited.
    bool flipUnderWay() const;
    // Ends a flip under way at once, without reporting its end: its pending
    // steps are dropped and its layers removed, and the view it changed to
    // becomes the one shown.
    void endFlip();
    // Change without a flip.
    void setCurrentPage(int page);
    // Change with a flip when `animated`: the flip starts on the next turn
    // of the run loop.
    void setCurrentPage(int page, bool animated);
    // Keeps the data source, reads its page count and shows page 1.
    void setDataSource(const std::weak_ptr<FolioPageFlipperDataSource>& source);
    // Sets the frame, reads the page count again and moves to the last page
    // when the current one lies beyond it.
    void setFrame(const gfx::Rect& frame);

protected:
    void teardown() override;

private:
    // Makes a layer show the side of a full-size picture that its gravity
    // names, cut to the layer's bounds.
    static void showHalf(layer::Layer& layer, const gfx::ImagePtr& image, layer::ContentsGravity gravity);

    bool animating_ = false;
    // The flap animation whose stop ends the flip under way.
    std::shared_ptr<const layer::Animation> awaitedStop_;
    // The view handed over by the data source, held until the change ends.
    base::Strong<ui::View> handedOver_;
};
