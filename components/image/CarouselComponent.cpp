/*
 * Keeps two lists in step, `imgs` with the paths and `imageViews` with the views, and answers the
 * carousel view's questions from them. `initWithEntity` fills both and creates the carousel;
 * `loadImages` later replaces the pictures from a worker; `play`, reached from `beginView`, makes
 * this object the data source and delegate. From then on the carousel asks for counts, views and
 * widths and reports taps, which swap pictures in paired mode before the behaviours run. An index
 * means the same picture in both lists, so neither may skip an entry.
 */
#include "components/image/CarouselComponent.h"

#include "components/image/CarouselEntity.h"
#include "components/image/FolderPicture.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Worker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

gfx::ImagePtr decode(const std::string& path) {
    // An empty path names a picture outside the publication folder.
    return path.empty() ? nullptr : gfx::Image::fromFile(path);
}

} // namespace

CarouselComponent::CarouselComponent() = default;
CarouselComponent::~CarouselComponent() = default;

void CarouselComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    carouselEntity = std::dynamic_pointer_cast<CarouselEntity>(entity);
    if (!carouselEntity) return;
    const CarouselEntity& e = *carouselEntity;
    itemCount = base::toIntSaturating(double(e.images.size()));
    imgs.clear();
    imageViews.clear();
    for (const auto& name : e.images) {
        // A name without a usable path still adds an empty path and a view without a picture;
        // skipping it would shift the later pictures against the indexes that behaviours use.
        std::string path = folderpicture::path(e.rootPath, e.dataid, name).value_or(std::string());
        auto image = decode(path);
        gfx::Rect frame{};
        if (image) frame.size = image->size();
        auto view = ui::ImageView::create(frame);
        view->setImage(image);
        imgs.push_back(std::move(path));
        imageViews.push_back(std::move(view));
    }
    loadImages(imgs);

    carousel = ui::CarouselView::create(gfx::Rect{0, 0, e.width, e.height});
    carousel->setType(ui::CarouselType::Rotary);
    carousel->setClipsToBounds(true);
    setUicomponent(carousel);
    auto self = weakSelf<CarouselComponent>();
    carousel->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void CarouselComponent::loadImages(const std::vector<std::string>& paths) {
    // Decoding happens off the main thread; the views change on it. The
    // component is held weakly: once it has gone its views are not touched.
    auto self = weakSelf<CarouselComponent>();
    // The worker gets its own copy of the paths and reads no member, so `teardown` may clear
    // `imgs` while it is decoding.
    base::Worker::run([self, paths] {
        auto images = std::make_shared<std::vector<gfx::ImagePtr>>();
        images->reserve(paths.size());
        for (const auto& path : paths) images->push_back(decode(path));
        base::RunLoop::main().postFromAnyThread([self, images] {
            auto me = self.lock();
            if (!me) return;
            // Bounded by both lists, as `imageViews` may have been emptied since the paths were
            // handed over.
            for (std::size_t i = 0; i < images->size() && i < me->imageViews.size(); ++i) {
                const auto& view = me->imageViews[i];
                if (!view) continue;
                view->setContentMode(ui::ContentMode::ScaleAspectFit);
                view->setImage((*images)[i]);
            }
        });
    });
}

void CarouselComponent::beginView() {
    Component::beginView();
    play();
}

void CarouselComponent::play() {
    // `beginView` calls this after the base start, which may already have done so; the flag keeps
    // a second call from connecting again.
    if (!carousel || connected_) return;
    connected_ = true;
    auto self = weakSelf<CarouselComponent>();
    carousel->setDataSource(std::weak_ptr<ui::CarouselDataSource>(self));
    carousel->setDelegate(std::weak_ptr<ui::CarouselDelegate>(self));
    // The timed spin; without an interval (nothing gives one) it stays still.
    if (timerInterval >= 1 && itemCount >= 2 && carouselEntity) {
        const CarouselEntity& e = *carouselEntity;
        double length = 0;
        if (!isVertical && e.cheight > 0)
            length = double(e.cwidth) / e.cheight * e.height * itemCount - e.width;
        else if (isVertical && e.cwidth > 0)
            length = double(e.cheight) / e.cwidth * e.width * itemCount - e.height;
        playDuration = std::isfinite(length) ? length * timerInterval / 1000.0 : 0;
        if (playDuration > 0) carousel->scrollToItemAtIndex(itemCount - 1, playDuration);
    }
}

// Six pictures on an object turned by 90 make three items; five leave it unpaired and show five.
// An empty list counts as even and still gives 0 items.
bool CarouselComponent::isPaired() const {
    auto record = containerEntity();
    if (!record) return false;
    return base::toIntSaturating(record->rotation) == 90 && imgs.size() % 2 == 0;
}

int CarouselComponent::numberOfItemsInCarousel(ui::CarouselView*) {
    const int n = base::toIntSaturating(double(imgs.size()));
    return isPaired() ? n / 2 : n;
}

int CarouselComponent::numberOfVisibleItemsInCarousel(ui::CarouselView*) {
    return base::toIntSaturating(double(imgs.size()));
}

float CarouselComponent::objectHeight() const {
    auto record = containerEntity();
    return record ? record->height : 0;
}

// Gives a size only when both sides are finite and above 0, so callers may divide by the height.
// It is measured from the picture the first view holds at the moment.
std::optional<gfx::Size> CarouselComponent::firstPictureSize() const {
    if (imageViews.empty() || !imageViews[0] || !imageViews[0]->image()) return std::nullopt;
    const gfx::Size size = imageViews[0]->image()->size();
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return std::nullopt;
    return size;
}

base::Strong<ui::View> CarouselComponent::carouselViewForItemAtIndex(ui::CarouselView*, int index,
                                                                     const base::Strong<ui::View>& reusingView) {
    // If either size is 0, both are replaced by the object's own, and in the record itself, so the
    // change outlasts this call.
    if (carouselEntity && (carouselEntity->cwidth == 0 || carouselEntity->cheight == 0)) {
        carouselEntity->cwidth = carouselEntity->width;
        carouselEntity->cheight = carouselEntity->height;
    }
    if (reusingView) return reusingView;
    if (index < 0 || std::size_t(index) >= imageViews.size()) return nullptr;
    const auto& view = imageViews[std::size_t(index)];
    const float h = objectHeight();
    // For an object 300 high and a first picture of 800 by 600, the frame becomes 400 by 300
    // whatever the item's own picture is; a first picture no higher than 300 leaves the frame
    // alone.
    if (auto first = firstPictureSize(); first && view && first->height > h) {
        const float w = h * first->width / first->height;
        if (std::isfinite(w)) view->setFrame(gfx::Rect{0, 0, w, h});
    }
    return view;
}

// Unlike the frames above, the width is scaled up as well as down: a first picture of 200 by 100
// in an object 300 high gives 600.
float CarouselComponent::carouselItemWidth(ui::CarouselView*) {
    const float h = objectHeight();
    auto first = firstPictureSize();
    if (!first) return h;
    const float w = h * first->width / first->height;
    return std::isfinite(w) ? w : h;
}

bool CarouselComponent::carouselShouldWrap(ui::CarouselView* view) {
    return view && view->type() == ui::CarouselType::Rotary;
}

void CarouselComponent::carouselDidSelectItemAtIndex(ui::CarouselView*, int index) {
    // With six pictures, a tap on item 1 puts pictures 0, 1 and 2 back into their views and then
    // picture 4 (1 + 3) into view 1. Restoring comes first because it covers the tapped view too
    // and would otherwise wipe out the new picture.
    if (isPaired()) {
        const std::size_t half = imgs.size() / 2;
        for (std::size_t k = 0; k < half && k < imageViews.size(); ++k)
            if (imageViews[k]) imageViews[k]->setImage(decode(imgs[k]));
        if (index >= 0 && std::size_t(index) < half && std::size_t(index) < imageViews.size() &&
            imageViews[std::size_t(index)])
            imageViews[std::size_t(index)]->setImage(decode(imgs[std::size_t(index) + half]));
    }
    auto owner = container();
    if (!owner || !owner->entity) return;
    // A copy: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != kItemClick) continue;
        if (base::readInt(behavior->behaviorValue) != index) continue;
        // True means the page has changed, so the remaining behaviours of the old page must not
        // run.
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

void CarouselComponent::teardown() {
    imageViews.clear();
    imgs.clear();
    if (carousel) {
        // Detached before `reloadData`, so the reload cannot come back to this object for items
        // while it is being emptied.
        carousel->setDelegate({});
        carousel->setDataSource({});
        carousel->reloadData();
        carousel->removeFromSuperview();
    }
    carousel.reset();
    connected_ = false;
    carouselEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
