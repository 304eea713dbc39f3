#include "components/image/ImageComponent.h"

#include "components/image/ImageEntity.h"
#include "components/image/KXImage.h"
#include "components/image/KXScrollView.h"

#include "page/KXContainer.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float kZoomInnerMaximum = 4.0f;
constexpr float kZoomKeep = 1.05f;
constexpr float kPinchMaximum = 2.5f;

// The layer's "transform.scale" (1 when it cannot be read).
double layerScale(const ui::View& view) {
    auto value = view.layer()->valueForKeyPath("transform.scale");
    auto number = value ? value->number() : std::nullopt;
    return number && std::isfinite(*number) ? *number : 1.0;
}

// Points on the screen to whole pixels, rounded up; at least one pixel, so
// that an object of no size never asks for the whole picture.
gfx::PixelSize pixelsFor(double width, double height) {
    const double scale = gfx::screenScale();
    auto side = [scale](double points) {
        const double pixels = std::ceil(points * scale);
        return std::max(1, base::toIntSaturating(pixels));
    };
    return {side(width), side(height)};
}

} // namespace

ImageComponent::ImageComponent() = default;
ImageComponent::~ImageComponent() = default;

gfx::ImagePtr ImageComponent::loadPicture() const {
    if (imagePath.empty()) return nullptr;
    return gfx::Image::fromFileFitting(imagePath, _pictureBound);
}

void ImageComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    // The plain base set-up: the record reaches the base when the container
    // decoder links the component to its container.
    hidden = false;
    neeedCallStop = true;
    im = std::dynamic_pointer_cast<ImageEntity>(entity);
    if (!im) return;
    const ImageEntity& e = *im;
    const float w = e.width;
    const float h = e.height;

    base::Files::Presence presence = base::Files::Presence::Unknown;
    imagePath = base::Files::mediaPath(e.rootPath, e.dataid, presence).value_or(std::string());
    // The check of the name already saw whether the file is there; a missing
    // picture is not looked for a second time.
    const bool missing = presence == base::Files::Presence::Missing;

    // The pixels the picture is shown at decide the size it is decoded at.
    const bool longPicture = e.type && (*e.type == "text_hor_image" || *e.type == "text_ver_image");
    std::optional<gfx::PixelSize> source;   // a long picture is fitted by its file's size
    if (e.isZoomByUser) {
        const double zoom = e.isZoomInner ? kZoomInnerMaximum : kPinchMaximum;
        _pictureBound = pixelsFor(double(w) * zoom, double(h) * zoom);
    } else if (longPicture) {
        if (!imagePath.empty() && !missing) source = gfx::Image::pixelSizeOfFile(imagePath);
        if (source && source->isEmpty()) source.reset();
        if (source && *e.type == "text_hor_image")
            _pictureBound = pixelsFor(w, double(source->height) * w / source->width);
        else if (source)
            _pictureBound = pixelsFor(double(source->width) * h / source->height, h);
    } else {
        _pictureBound = pixelsFor(w, h);
    }
    // A hidden object holds no picture until it is first shown.
    const gfx::ImagePtr picture = e.isHideAtBegining || missing ? nullptr : loadPicture();

    auto self = strongSelf<ImageComponent>();
    auto image = KXImage::create(picture);
    image->setCom(self);
    image->setIsEnableMoveable(e.stroyTelling());
    image->isMoveScale = e.isMoveScale;

    base::Strong<KXScrollView> host;
    if (e.isZoomByUser || longPicture) {
        host = KXScrollView::create(gfx::Rect{0, 0, w, h});
        host->isMoveScale = e.isMoveScale;
    }
    const std::weak_ptr<ui::ScrollViewDelegate> delegate = weakSelf<ImageComponent>();

    if (e.isZoomByUser) {
        host->isEnableMoveable = e.stroyTelling();
        if (!e.isZoomInner) {
            auto weak = weakSelf<ImageComponent>();
            auto pinch = ui::PinchGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
                if (auto me = weak.lock()) me->pinGestureRecognizer(r);
            });
            host->addGestureRecognizer(pinch);
        } else {
            host->maximumZoomScale = kZoomInnerMaximum;
        }
        host->setCom(self);
        host->setDelegate(delegate);
        host->addSubview(image);
        _imv = image;
        image->setFrame(gfx::Rect{0, 0, float(base::toIntSaturating(w)), float(base::toIntSaturating(h))});
        setUicomponent(host);
    } else if (!longPicture) {
        _imv = image;
        setUicomponent(image);
    } else {
        host->setCom(self);
        host->setDelegate(delegate);
        host->addSubview(image);
        setUicomponent(host);
        _imv = image;
        const bool horizontal = *e.type == "text_hor_image";
        // The scroller bounces along its one axis only and never zooms.
        host->alwaysBounceVertical = horizontal;
        host->alwaysBounceHorizontal = !horizontal;
        const gfx::Rect hostFrame = host->frame();
        if (!source || (!picture && !e.isHideAtBegining)) {
            // Nothing to fit: an empty scroller whose content is its frame.
            image->setFrame(gfx::Rect{});
            host->setContentSize(hostFrame.size);
        } else if (horizontal) {
            // Fitted by the file's own size: the picture is decoded smaller.
            const float fw = hostFrame.size.width;
            const gfx::Size p{float(source->width), float(source->height)};
            image->setFrame(gfx::Rect{0, 0, fw, p.height * fw / p.width});
            host->setContentSize(gfx::Size{hostFrame.size.width, image->frame().size.height});
        } else {
            const float fh = hostFrame.size.height;
            const gfx::Size p{float(source->width), float(source->height)};
            image->setFrame(gfx::Rect{0, 0, p.width * fh / p.height, fh});
            host->setContentSize(gfx::Size{image->frame().size.width, hostFrame.size.height});
            host->setContentOffset(gfx::Point{image->frame().size.width - w, 0});
        }
    }
}

void ImageComponent::setImageSize() {
    auto image = imv();
    if (!image || !uicomponent) return;
    const gfx::Rect f = uicomponent->frame();
    image->setFrame(gfx::Rect{0, 0, f.size.width, f.size.height});
}

base::Strong<ui::View> ImageComponent::innerImageView() const { return imv(); }

base::Strong<ui::View> ImageComponent::wipeAnimationView() const {
    if (!im || !im->type) return nullptr;
    return imv();
}

void ImageComponent::fitZoomableImage() {
    if (im && im->isZoomByUser) setImageSize();
}

void ImageComponent::show() {
    auto image = imv();
    if (!image || image->image()) return;
    image->setImage(loadPicture());
}

void ImageComponent::hide() {
    if (auto image = imv()) image->setImage(nullptr);
}

base::Strong<ui::View> ImageComponent::viewForZoomingInScrollView(ui::ScrollView*) { return imv(); }

void ImageComponent::scrollViewDidEndZooming(ui::ScrollView* scrollView, ui::View*, float scale) {
    auto* host = dynamic_cast<KXScrollView*>(scrollView);
    if (!host) return;
    if (scale < kZoomKeep) {
        host->setZoomScale(1.0f, true);
        host->setScrollEnabled(false);
        host->isEnableMoveable = true;
    } else {
        linkSizeRate = scale;
        host->setScrollEnabled(true);
        host->isEnableMoveable = false;
    }
}

void ImageComponent::pinGestureRecognizer(ui::GestureRecognizer& recognizer) {
    auto* pinch = dynamic_cast<ui::PinchGestureRecognizer*>(&recognizer);
    auto root = uicomponent;
    if (!pinch || !root) return;
    if (pinch->state() == ui::GestureState::Began) lastScale = 1.0f;
    float factor = 1.0f - (lastScale - pinch->scale());
    const float current = float(layerScale(*root));
    if (current > 0) {
        // The object's total scale stays between 1 and 2.5; when both
        // limits bind, the lower one wins.
        factor = std::min(factor, kPinchMaximum / current);
        factor = std::max(factor, 1.0f / current);
    }
    root->setTransform(root->transform().scaled(factor, factor));
    if (auto owner = container()) owner->runLinkageContainerScale(factor, 1.0f);
    lastScale = pinch->scale();
    isbyUserScale = layerScale(*root) != 1.0;
}

void ImageComponent::teardown() {
    if (auto image = imv()) image->removeFromSuperview();
    if (uicomponent) uicomponent->removeFromSuperview();
    im.reset();
    uicomponent.reset();
    Component::teardown();
}
