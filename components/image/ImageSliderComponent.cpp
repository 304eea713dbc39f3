#include "components/image/ImageSliderComponent.h"

#include "components/image/ImageSliderEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextIndex.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <climits>
#include <cmath>

namespace {

constexpr const char* kItemClick = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK";
constexpr const char* kItemChangeBegin = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN";
constexpr const char* kItemChangeComplete = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE";

// An upright description longer than this many characters is cut to
// kShownCharacters followed by "...".
constexpr std::size_t kLongestDescription = 17;
constexpr std::size_t kShownCharacters = 15;

int& sharedIndex() {
    static int index = 0;
    static const bool registered = [] {
        base::onTestReset("ImageSliderComponent.currentIndex", [] { index = 0; });
        return true;
    }();
    (void)registered;
    return index;
}

// Points to whole pixels at the screen's scale; 0 for a side without pixels.
int pixelsFor(float points) {
    const double pixels = double(points) * gfx::screenScale();
    return pixels >= 1 ? base::toIntSaturating(pixels) : 0;
}

// Items are made only around the one shown. A button of the full item size
// keeps a bitmap of that size once drawn, whether it shows a picture or not,
// so a button for every item of a long slider would cost memory for pixels
// nobody sees. An item has a button while it is within two items of the
// current one (what can show during a move, and take a tap), or while it
// holds a picture; an empty item farther away has none, which draws the
// same: nothing.
constexpr int kMadeAround = 2;

// Makes the button of item i when it has none: custom, no highlight change,
// tag i, a tap raising the item's click, in the strip at the item's place.
void makeItem(ImageSliderComponent& slider, int i, const base::Weak<ImageSliderComponent>& self) {
    if (i < 0 || std::size_t(i) >= slider.imageViews.size() || slider.imageViews[std::size_t(i)]) return;
    auto strip = slider.curScrollView();
    if (!strip) return;
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->adjustsImageWhenHighlighted = false;
    button->tag = i;
    button->addTarget(self,
                      [self](ui::Control& tapped) {
                          if (auto me = self.lock()) me->itemClicked(tapped);
                      },
                      ui::ControlEventTouchUpInside);
    const float w = slider.imageWidth, h = slider.imageHeight, at = float(i);
    button->setFrame(slider.isVertical ? gfx::Rect{0, h * at, w, h} : gfx::Rect{w * at, 0, w, h});
    strip->addSubview(button);
    slider.imageViews[std::size_t(i)] = std::move(button);
}

// Makes the items around `index` and lets go of the empty ones away from it.
void makeItemsAround(ImageSliderComponent& slider, int index, const base::Weak<ImageSliderComponent>& self) {
    const long long at = index;
    for (std::size_t j = 0; j < slider.imageViews.size(); ++j) {
        auto& button = slider.imageViews[j];
        const long long distance = (long long)j > at ? (long long)j - at : at - (long long)j;
        if (!button || distance <= kMadeAround || button->imageForState(ui::ControlStateNormal)) continue;
        button->removeFromSuperview();
        button.reset();
    }
    for (long long j = at - kMadeAround; j <= at + kMadeAround; ++j)
        if (j >= 0 && j < (long long)slider.imageViews.size()) makeItem(slider, int(j), self);
}

} // namespace

ImageSliderComponent::ImageSliderComponent() = default;
ImageSliderComponent::~ImageSliderComponent() = default;

int ImageSliderComponent::currentIndex() { return sharedIndex(); }
void ImageSliderComponent::setCurrentIndex(int value) { sharedIndex() = value; }

gfx::ImagePtr ImageSliderComponent::scaledImage(const gfx::ImagePtr& picture) const {
    if (!picture) return nullptr;
    // An object without pixels has nothing to draw into; one beyond the
    // picture limits is refused before anything is allocated.
    if (_pictureSize.width <= 0 || _pictureSize.height <= 0) return nullptr;
    if (!gfx::Image::sizeAllowed(_pictureSize.width, _pictureSize.height)) return nullptr;
    return picture->scaledTo(_pictureSize);
}

std::optional<std::string> ImageSliderComponent::picturePath(int index) const {
    if (!sliderEntity || index < 0 || std::size_t(index) >= imageArray.size()) return std::nullopt;
    const auto& name = imageArray[std::size_t(index)];
    const auto& root = sliderEntity->rootPath;
    if (sliderEntity->dataid.empty()) return base::Files::mediaPath(root, name);
    // The media folder inside the publication, then the picture inside it.
    auto folder = base::Files::mediaPath(root, sliderEntity->dataid);
    if (!folder) return std::nullopt;
    return base::Files::mediaPath(*folder, name);
}

void ImageSliderComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    sliderEntity = std::dynamic_pointer_cast<ImageSliderEntity>(entity);
    if (!sliderEntity) return;
    const ImageSliderEntity& e = *sliderEntity;
    const float W = e.width;
    const float H = e.height;
    float w = W;
    float h = H;
    if (e.isShowPageControl) {
        if (e.isVertical)
            w = W - kNaviRoom;
        else
            h = H - kNaviRoom;
    }
    entityPath = base::Files::appendComponent(e.rootPath, e.dataid);
    isVertical = e.isVertical;
    imageArray = e.images;
    imageCount = base::toIntSaturating(double(imageArray.size()));
    imageWidth = w;
    imageHeight = h;
    imageViews.clear();
    _pictureSize = gfx::PixelSize{pixelsFor(W), pixelsFor(H)};

    auto strip = ui::ScrollView::create(gfx::Rect{0, 0, w, h});
    strip->pagingEnabled = true;
    strip->bounces = false;
    strip->bouncesZoom = false;
    strip->showsHorizontalScrollIndicator = false;
    strip->showsVerticalScrollIndicator = false;
    const float n = float(imageCount);
    strip->setContentSize(isVertical ? gfx::Size{w, h * n} : gfx::Size{w * n, h});

    auto self = weakSelf<ImageSliderComponent>();
    auto root = ui::View::create(gfx::Rect{0, 0, w, h});
    root->addSubview(strip);
    _curScrollView = strip;
    // One slot per picture; the buttons of items 0 and 1 are made with
    // their pictures, the others as the strip comes near them.
    imageViews.assign(std::size_t(imageCount), nullptr);
    for (int i = 0; i < 2 && i < imageCount; ++i) setPageImage(i);
    makeItemsAround(*this, 0, self);
    strip->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    lastOffset = 0;
    setUicomponent(root);

    if (e.isShowPageControl) {
        auto label = ui::Label::create(gfx::Rect{0, h + kLabelGap, w, kLabelHeight});
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setBackgroundColor(gfx::Color::clear());
        label->setFont(gfx::Font::system(kLabelFontSize));
        root->addSubview(label);
        _textLabel = label;
        base::Strong<KXPageControl> dots;
        if (isVertical) {
            root->setFrame(gfx::Rect{0, 0, w + kNaviExtent, h});
            dots = KXPageControl::create(gfx::Rect{w + kDotsGap, 0, kDotsDepth, h}, imageCount, false);
            label->setNumberOfLines(0);
            label->setLineBreakMode(gfx::LineBreakMode::CharWrap);
        } else {
            root->setFrame(gfx::Rect{0, 0, w, h + kNaviExtent});
            dots = KXPageControl::create(gfx::Rect{0, h + kDotsGap, w, kDotsDepth}, imageCount, true);
            label->setNumberOfLines(1);
            label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        }
        dots->setDeleage(std::weak_ptr<KXPageControlDelegate>(self));
        _curPageControl = dots;
        setDotsIndex(0);
        root->addSubview(dots);
    }

    auto tap = ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    });
    root->addGestureRecognizer(tap);
}

void ImageSliderComponent::setDotsIndex(int index) {
    auto dots = curPageControl();
    if (!dots) return;
    const bool outer = _settingDots;
    _settingDots = true;
    dots->setCurIndex(index);
    _settingDots = outer;
}

void ImageSliderComponent::pageControlValueChange(int index) {
    auto strip = curScrollView();
    auto label = textLabel();
    // The dots of a slider without pictures name no item (their index may
    // be −1): the label stays empty and nothing moves.
    if (index < 0 || index >= imageCount) {
        if (label) label->setText("");
        return;
    }
    std::string text;
    if (sliderEntity && std::size_t(index) < imageArray.size()) {
        const auto& descriptions = sliderEntity->imageDesDic;
        auto it = descriptions.find(imageArray[std::size_t(index)]);
        if (it != descriptions.end()) text = it->second;
    }
    if (isVertical) {
        const gfx::TextIndex units(text);
        if (units.utf16Length() > kLongestDescription) text = text.substr(0, units.utf8Offset(kShownCharacters)) + "...";
        if (label) label->setText(text);
        if (strip) {
            const gfx::Rect f = strip->frame();
            strip->setContentOffset(gfx::Point{0, f.size.height * float(index)}, true);
            // A column one character wide beside the strip, vertically
            // centred.
            const gfx::Size needed = gfx::TextLayout::measure(text, gfx::Font::system(kLabelFontSize),
                                                              gfx::Size{kLabelHeight, f.size.height},
                                                              gfx::LineBreakMode::CharWrap);
            if (label)
                label->setFrame(gfx::Rect{f.size.width + kLabelGap, (f.size.height - needed.height) / 2,
                                          kLabelHeight, needed.height});
        }
    } else {
        if (label) label->setText(text);
        if (strip) strip->setContentOffset(gfx::Point{strip->frame().size.width * float(index), 0}, true);
    }
    arrangeImages(index);
    // Moves this component makes itself raise the event once, on their
    // own; only a reader's pick on the dots raises it here.
    if (!_settingDots) raiseItemEvent(kItemChangeComplete, index);
}

void ImageSliderComponent::setPageImage(int index) {
    if (index < 0 || std::size_t(index) >= imageArray.size() || std::size_t(index) >= imageViews.size()) return;
    makeItem(*this, index, weakSelf<ImageSliderComponent>());
    const auto& button = imageViews[std::size_t(index)];
    if (!button || button->imageForState(ui::ControlStateNormal)) return;
    auto path = picturePath(index);
    if (!path) return;
    button->setImage(scaledImage(gfx::Image::fromFileFitting(*path, _pictureSize)), ui::ControlStateNormal);
}

void ImageSliderComponent::arrangeImages(int index) {
    if (!sliderEntity) return;
    if (sliderEntity->fromUrl) {
        makeItemsAround(*this, index, weakSelf<ImageSliderComponent>());
        return;
    }
    const long long i = index;
    for (long long far : {i - 2, i + 2})
        if (far >= 0 && far < (long long)imageViews.size() && imageViews[std::size_t(far)])
            imageViews[std::size_t(far)]->setImage(nullptr, ui::ControlStateNormal);
    for (long long near : {i, i - 1, i + 1})
        if (near >= 0 && near < INT_MAX) setPageImage(int(near));
    makeItemsAround(*this, index, weakSelf<ImageSliderComponent>());
}

void ImageSliderComponent::itemClicked(const ui::View& button) { raiseItemEvent(kItemClick, button.tag); }

float ImageSliderComponent::offsetAlongAxis() const {
    auto strip = curScrollView();
    if (!strip) return 0;
    const gfx::Point o = strip->contentOffset();
    return isVertical ? o.y : o.x;
}

int ImageSliderComponent::itemAtOffset(float offset) const {
    const double size = isVertical ? imageHeight : imageWidth;
    // Items without size: every offset is the first item.
    if (!(size > 0)) return 0;
    return base::toIntSaturating(double(offset) / size + 0.1);
}

gfx::Point ImageSliderComponent::offsetOfItem(int index) const {
    auto strip = curScrollView();
    if (!strip) return {};
    const gfx::Size s = strip->frame().size;
    return isVertical ? gfx::Point{0, s.height * float(index)} : gfx::Point{s.width * float(index), 0};
}

void ImageSliderComponent::scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) {
    // No second swipe until this move has settled.
    if (scrollView) scrollView->setScrollEnabled(false);
    const float o = offsetAlongAxis();
    int target = itemAtOffset(o);
    if (lastOffset < o && target < INT_MAX) ++target;
    if (target == 0 && currentIndex() == 0) return;
    raiseItemEvent(kItemChangeBegin, target);
}

void ImageSliderComponent::scrollViewDidEndDecelerating(ui::ScrollView*) {
    // A behaviour may clean the page and release this component.
    const auto self = strongSelf<ImageSliderComponent>();
    const int index = itemAtOffset(offsetAlongAxis());
    setDotsIndex(index);
    setCurrentIndex(index);
    arrangeImages(index);
    lastOffset = offsetAlongAxis();
    // A behaviour that answers YES without leaving the page (a go-to to the
    // page shown) must not leave the strip still for the page's life: only
    // a page that is going keeps it still.
    if (raiseItemEvent(kItemChangeComplete, index) && pageLeft()) return;
    if (auto strip = curScrollView()) strip->setScrollEnabled(true);
}

bool ImageSliderComponent::pageLeft() const {
    auto owner = container();
    return !owner || owner->isCleaned;
}

void ImageSliderComponent::change(int index) {
    // A behaviour's value may name no picture: nothing moves.
    if (index < 0 || index >= imageCount) return;
    if (auto strip = curScrollView()) strip->setContentOffset(offsetOfItem(index), true);
    setCurrentIndex(index);
    arrangeImages(index);
    setDotsIndex(index);
    raiseItemEvent(kItemChangeComplete, index);
}

bool ImageSliderComponent::raiseItemEvent(const std::string& eventName, int index) {
    auto owner = container();
    if (!owner) return false;
    auto record = owner->entity;
    if (!record) return false;
    // The list is copied: a behaviour may clean the page and its records.
    const auto behaviors = record->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != eventName) continue;
        if (base::readInt(behavior->behaviorValue) != index) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return true;
    }
    return false;
}

void ImageSliderComponent::teardown() {
    if (auto strip = curScrollView()) strip->setDelegate({});
    if (auto dots = curPageControl()) dots->setDeleage({});
    if (uicomponent) uicomponent->removeFromSuperview();
    imageViews.clear();
    imageArray.clear();
    sliderEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
