/*
 * Shows one of two images through the layer's contents. Each setter ends in updateContents, which
 * picks the image and passes it on with its scale. Frame animation is separate: it adds a keyframe
 * animation to the layer under a fixed key, by which it is later found or removed.
 */
#include "platform/ui/ImageView.h"

#include "platform/layer/KeyframeAnimation.h"

#include <limits>

namespace ui {

ImageView::ImageView() : ImageView(gfx::Rect{}) {}

ImageView::ImageView(const gfx::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(gfx::ImagePtr image) : ImageView(gfx::Rect{}) {
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    setImage(std::move(image));
}

ImageView::ImageView(gfx::ImagePtr image, gfx::ImagePtr highlighted) : ImageView(std::move(image)) {
    setHighlightedImage(std::move(highlighted));
}

void ImageView::setImage(gfx::ImagePtr image) {
    image_ = std::move(image);
    updateContents();
}

void ImageView::setHighlightedImage(gfx::ImagePtr image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void ImageView::setHighlighted(bool h) {
    highlighted_ = h;
    updateContents();
}

gfx::ImagePtr ImageView::shownImage() const {
    // Highlighting without a highlighted image keeps showing the normal one.
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

void ImageView::updateContents() {
    auto img = shownImage();
    layer()->setContents(img);
    // With no image the contents are cleared and the layer keeps its previous scale.
    if (img) layer()->setContentsScale(img->scale());
}

void ImageView::startAnimating() {
    if (animationImages.empty()) return;
    std::size_t n = animationImages.size();
    layer::KeyframeAnimation anim("contents");
    anim.calculationMode = layer::CalculationMode::Discrete;
    for (std::size_t i = 0; i < n; ++i) {
        anim.values.emplace_back(animationImages[i]);
        // Four images start at 0, 0.25, 0.5 and 0.75 of the duration, so each is shown for a
        // quarter of it.
        anim.keyTimes.push_back(double(i) / double(n));
    }
    // Negative values count as unset too; 15 images then run for 0.5 s.
    anim.duration = animationDuration > 0 ? animationDuration : double(n) / 30.0;
    anim.repeatCount = animationRepeatCount > 0 ? float(animationRepeatCount)
                                                : std::numeric_limits<float>::infinity();
    layer()->addAnimation(anim, kAnimationKey);
}

void ImageView::stopAnimating() { layer()->removeAnimation(kAnimationKey); }

bool ImageView::isAnimating() const { return layer()->animationForKey(kAnimationKey) != nullptr; }

// The offered size is ignored; without an image the result is zero.
gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    auto img = shownImage();
    return img ? img->size() : gfx::Size{};
}

} // namespace ui
