/*
 * Builds an empty scroll view from the record and, as a separate step, stacks the pictures in it.
 * initWithEntity makes the view and raises the record's start flag; play then does the decoding
 * and the layout. Play reaches the view through a weak reference and does nothing once the view or
 * the record is gone.
 */
#include "components/image/ScrollImageComponent.h"

#include "components/image/ScrollImageEntity.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

// Points to whole pixels at the screen's scale, rounded up; 0 for a side
// without pixels.
int scrollImagePixelsFor(float points) {
    // Rounding up keeps a partly covered pixel: 33.4 points at a scale of 2 are 66.8 pixels and
    // give 67. The test below is false for a NaN as well, which therefore gives 0.
    const double pixels = std::ceil(double(points) * gfx::screenScale());
    return pixels >= 1 ? base::toIntSaturating(pixels) : 0;
}

} // namespace

ScrollImageComponent::ScrollImageComponent() = default;
ScrollImageComponent::~ScrollImageComponent() = default;

void ScrollImageComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    scrollEntity = std::dynamic_pointer_cast<ScrollImageEntity>(entity);
    if (!scrollEntity) return;
    // The page start fills the column.
    scrollEntity->isPlayAudioOrVideoAtBegining = true;
    rootPath = scrollEntity->rootPath;
    auto column = ui::ScrollView::create(gfx::Rect{0, 0, scrollEntity->width, scrollEntity->height});
    column->setBackgroundColor(gfx::Color::clear());
    _scrollView = column;
    setUicomponent(column);
    auto self = weakSelf<ScrollImageComponent>();
    // The closure lives with the view, so it holds the component weakly; a tap that arrives after
    // the component has gone does nothing.
    column->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void ScrollImageComponent::play() {
    auto column = scrollView();
    if (!column || !scrollEntity) return;
    const ScrollImageEntity& e = *scrollEntity;
    const float w = e.itemWidth;
    const float h = e.itemHeight;
    // Pictures are decoded no larger than the slot they fill; a slot without
    // pixels shows nothing and decodes nothing.
    const gfx::PixelSize bound{scrollImagePixelsFor(w), scrollImagePixelsFor(h)};
    const bool drawable = bound.width > 0 && bound.height > 0;
    for (std::size_t i = 0; i < e.images.size(); ++i) {
        gfx::ImagePtr picture;
        if (drawable) {
            if (auto path = base::Files::mediaPath(rootPath, e.images[i]))
                picture = gfx::Image::fromFileFitting(*path, bound);
        }
        // The view is added even when there is no picture, so picture i keeps its place at i × h:
        // with h = 120 the third one starts at 240.
        auto view = ui::ImageView::create(gfx::Rect{0, float(i) * h, w, h});
        view->setContentMode(ui::ContentMode::ScaleToFill);
        view->setImage(picture);
        column->addSubview(view);
    }
    column->setContentSize(gfx::Size{e.width, h * float(e.images.size())});
}

void ScrollImageComponent::teardown() {
    if (uicomponent) uicomponent->removeFromSuperview();
    rootPath.clear();
    scrollEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
