#pragma once
// Shows a picture as its layer's contents, placed by the content mode.
// Interaction is off by default. Made with an image, its frame is the
// image's size; made with none, its frame is zero.
//
// Frame animation: the animation images run as a discrete key-frame
// animation of "contents" on the view's layer, so pausing and resuming the
// layer freezes and continues them.
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <vector>

namespace ui {

class ImageView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ImageView();
    explicit ImageView(const gfx::Rect& frame);
    explicit ImageView(gfx::ImagePtr image);
    ImageView(gfx::ImagePtr image, gfx::ImagePtr highlightedImage);

public:
    static base::Strong<ImageView> create(const gfx::Rect& frame = {}) { return base::make<ImageView>(frame); }
    static base::Strong<ImageView> withImage(gfx::ImagePtr image) { return base::make<ImageView>(std::move(image)); }

    const gfx::ImagePtr& image() const { return image_; }
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(gfx::ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // What the layer shows now (the highlighted image while highlighted).
    gfx::ImagePtr shownImage() const;

    std::vector<gfx::ImagePtr> animationImages;
    // 0 means the number of frames × 1/30 s.
    double animationDuration = 0;
    // 0 means for ever.
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;

    static constexpr const char* kAnimationKey = "imageViewFrames";

private:
    void updateContents();
    gfx::ImagePtr image_;
    gfx::ImagePtr highlightedImage_;
    bool highlighted_ = false;
};

} // namespace ui
