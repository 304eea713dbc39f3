/*
 * Shows photos as a horizontally paged strip in the page and lifts them to full screen and back.
 * The setup has two steps: the record gives the root view, the dots and an empty press view, and
 * the first container with a page view controller adds the strip, the bars and the sound icon. The
 * press view then reports its moves and pinches through the delegate hooks, which lay the photos
 * out again, fade the bars and backdrop, and start or stop the sound. `curIndex` picks the current
 * entry in the record's parallel lists and in the two view arrays.
 */
#include "components/image/PhotosResizeComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/PhotosResizeEntity.h"

#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Value.h"
#include "platform/gfx/Font.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace {

constexpr const char* kPageBeginDragging = "PageBeginDragging";
constexpr const char* kShareToWeibo = "ShareToWeibo";
constexpr const char* kPhotoFullscreenChange = "PhotoFullscreenChange";

// The trip through int leaves a whole number, so the frames made from the record carry no
// fractions.
float whole(float v) { return float(base::toIntSaturating(v)); }

// Guards frames worked out by scaling: an infinite or NaN side fails here, and the callers then
// use an empty rectangle.
bool finiteRect(const gfx::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

void postBeginDragging() { base::NotificationCenter::defaultCenter().post(kPageBeginDragging, base::Value()); }

} // namespace

PhotosResizeComponent::PhotosResizeComponent() = default;
PhotosResizeComponent::~PhotosResizeComponent() = default;

// The record's lists need not be as long as the photo list, so an index outside a list gives null.
// The pointer leads into the list itself and holds only until the list changes.
const std::string* PhotosResizeComponent::entryOf(const std::vector<std::string>& list, int index) {
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return &list[std::size_t(index)];
}

std::optional<std::string> PhotosResizeComponent::mediaFile(const std::string& name) const {
    if (!entity) return std::nullopt;
    return folderpicture::path(entity->rootPath, entity->dataid, name);
}

// A photo without an entry in the list counts as not zoomed.
bool PhotosResizeComponent::isZoomed(int index) const {
    if (!entity) return false;
    const std::string* flag = entryOf(entity->zoomArr, index);
    return flag && base::platformBool(*flag);
}

base::Strong<ui::View> PhotosResizeComponent::rootView() const { return _root.lock(); }

bool PhotosResizeComponent::isFullscreen() const {
    auto press = pressView();
    return press && press->isFullscreen();
}

// ---- creation and layout -----------------------------------------------

void PhotosResizeComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    // With a record of another kind `entity` stays null, and setContainer then builds nothing.
    entity = std::dynamic_pointer_cast<PhotosResizeEntity>(record);
    if (!entity) return;
    const PhotosResizeEntity& e = *entity;
    imgArray.clear();
    imgBgArray.clear();
    curIndex = 0;
    isLoad = false;
    progress = 0;
    // The list of pictures sets the number of photos; titles, sizes and sounds are looked up by
    // the same index and may be missing.
    count = base::toIntSaturating(double(e.imageSourceArray.size()));
    showImgRectArr = e.showImgRectArr;
    imgOriSizeArr = e.imgOriSizeArr;
    imgSourceArray = e.imageSourceArray;
    // When the dots are wanted, the photos give up a stretch at the bottom of the object, and the
    // dots are placed in it.
    const float photoHeight = e.isShowControllerPoint ? e.height - kDotsRoom : e.height;
    originalRect = gfx::Rect{whole(e.x), whole(e.y), whole(e.width), whole(photoHeight)};
    const float W0 = originalRect.size.width;
    const float H0 = originalRect.size.height;
    const float width = whole(e.width);
    const float height = whole(e.height);

    auto self = weakSelf<PhotosResizeComponent>();
    auto root = ui::View::create(gfx::Rect{whole(e.x), whole(e.y), width, height});
    _componentView = root;
    root->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->tap();
    }));
    panGesture = ui::PanGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->panGestureRecognizer();
    });
    // A single photo gets no pan recognizer in the page; the move to full screen lends it to the
    // strip and the move back takes it away.
    if (count > 1) root->addGestureRecognizer(panGesture);

    auto dots = KXPageControl::create(gfx::Rect{0, height - kDotsRoom, width, kDotsHeight}, count, true);
    root->addSubview(dots);
    dots->setDeleage(std::weak_ptr<KXPageControlDelegate>(self));
    dots->setCurIndex(0);
    dots->setUserInteractionEnabled(false);
    // The dots are made even when they stay hidden, so later code can set their index without
    // asking whether they are wanted.
    dots->setHidden(count < 2 || !e.isShowControllerPoint);
    _curPageControl = dots;

    auto press = ui::PinchFullscreenView::create(gfx::Rect{0, 0, W0, H0});
    // Stays hidden until setViewContent has filled it with the strip.
    press->setHidden(true);
    press->setBackgroundColor(gfx::Color::clear());
    press->setDelegate(std::weak_ptr<ui::PinchFullscreenViewDelegate>(self));
    root->addSubview(press);
    _pressView = press;

    setUicomponent(root);
    // A second tap recognizer on the same view: the first one calls tap(), this one
    // onTapGesture().
    root->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void PhotosResizeComponent::setContainer(const base::Strong<KXContainer>& owner) {
    Component::setContainer(owner);
    // The content is built once. `isLoad` is set only after a page view controller was found, so a
    // call that comes too early can be repeated later; a null owner stops here too.
    if (!owner || isLoad || !entity) return;
    auto page = owner->pageController.lock();
    auto pvc = page ? page->pageViewController : nullptr;
    if (!pvc) return;
    isLoad = true;
    auto pageView = pvc->view();
    _root = pageView;
    const gfx::Rect f = pageView->frame();
    // The page view's size at this moment is the full-screen size that all later layouts use.
    scrWidth = f.size.width;
    scrHeight = f.size.height;
    setViewContent();
}

// Places the whole picture so that its shown rectangle S fills the photo area; the clipping frame
// around it hides the rest. Only the width sets the scale. With an area 300 wide, S = {50, 20,
// 150, 100} and a picture of 400 by 300, k is 2 and the frame is {-100, -40, 800, 600}.
gfx::Rect PhotosResizeComponent::originalImageFrame(int index) const {
    const std::string* rectText = entryOf(showImgRectArr, index);
    const std::string* sizeText = entryOf(imgOriSizeArr, index);
    const gfx::Rect S = rectText ? PhotosResizeEntity::rectFromString(*rectText) : gfx::Rect{};
    const gfx::Size O = sizeText ? PhotosResizeEntity::sizeFromString(*sizeText) : gfx::Size{};
    // A shown rectangle without width gives no scale: the picture keeps its
    // own size.
    float k = S.size.width != 0 ? originalRect.size.width / S.size.width : 1.0f;
    if (!std::isfinite(k)) k = 1;
    const gfx::Rect r{-S.origin.x * k, -S.origin.y * k, O.width * k, O.height * k};
    return finiteRect(r) ? r : gfx::Rect{};
}

void PhotosResizeComponent::setViewContent() {
    auto press = pressView();
    auto root = rootView();
    auto view = componentView();
    if (!press || !root || !view) return;
    auto self = weakSelf<PhotosResizeComponent>();
    const float W0 = originalRect.size.width;
    const float H0 = originalRect.size.height;
    const float W = scrWidth;
    const float H = scrHeight;

    if (auto container = this->container()) {
        auto page = container->pageController.lock();
        if (page && page->pageViewController) press->setRootViewController(page->pageViewController);
    }

    auto strip = ui::ScrollView::create(gfx::Rect{0, 0, W0, H0});
    strip->showsHorizontalScrollIndicator = false;
    strip->showsVerticalScrollIndicator = false;
    strip->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    strip->pagingEnabled = true;
    strip->setBackgroundColor(gfx::Color::white());
    // The strip follows size changes of the press view, and the photo frames, with the same mask,
    // follow the strip.
    strip->autoresizingMask = ui::FlexibleWidth | ui::FlexibleHeight;
    _curScrollView = strip;

    for (int i = 0; i < count; ++i) {
        // Each photo has a frame one page wide: with W0 = 300 the third one starts at 600.
        // Clipping cuts the larger picture inside it down to its shown part.
        auto frame = ui::View::create(gfx::Rect{float(i) * W0, 0, W0, H0});
        frame->autoresizingMask = ui::FlexibleWidth | ui::FlexibleHeight;
        frame->setClipsToBounds(true);
        auto image = ui::ImageView::create(originalImageFrame(i));
        image->setContentMode(ui::ContentMode::ScaleToFill);
        // Only the first picture is loaded here; the others come with setImage when the page
        // begins.
        if (i == 0)
            if (const std::string* name = entryOf(imgSourceArray, 0))
                image->setImage(folderpicture::load(entity->rootPath, entity->dataid, *name));
        frame->addSubview(image);
        strip->addSubview(frame);
        // Image and frame are stored together, so one index fits both arrays.
        imgArray.push_back(std::move(image));
        imgBgArray.push_back(std::move(frame));
    }
    strip->setContentSize(gfx::Size{float(count) * W0, H0});
    // Without photos the array is empty and nothing is brought forward.
    if (const auto* front = curIndex >= 0 && std::size_t(curIndex) < imgBgArray.size()
                                ? imgBgArray[std::size_t(curIndex)].get()
                                : nullptr)
        strip->bringSubviewToFront(front);
    press->addSubview(strip);

    // The backdrop, the bars and the description go into the page view, not the component's own
    // view, so they can cover the whole page. They start hidden.
    auto backdrop = ui::View::create(gfx::Rect{0, 0, W, H});
    backdrop->setBackgroundColor(gfx::Color::black());
    backdrop->setHidden(true);
    root->addSubview(backdrop);
    _blackBgView = backdrop;

    auto bar = ui::View::create(gfx::Rect{0, 0, W, kBarHeight});
    auto barTap = ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->tap();
    });
    // The delegate keeps touches on the close and share buttons away from this recognizer;
    // otherwise pressing a button could also count as a tap on the bar.
    barTap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    bar->addGestureRecognizer(barTap);
    root->addSubview(bar);
    bar->setBackgroundColor(gfx::Color::black());
    bar->setHidden(true);
    _topBarView = bar;

    // The combined state is listed besides its two parts, so a selected button that is held down
    // shows the pressed picture too.
    const unsigned pressedStates[] = {ui::ControlStateSelected, ui::ControlStateHighlighted,
                                      ui::ControlStateHighlighted | ui::ControlStateSelected};
    auto close = ui::Button::create(ui::ButtonType::Custom);
    // Both buttons are placed from the right edge. In a bar 320 wide, close covers 265 to 297 and
    // share 220 to 256.
    close->setFrame(gfx::Rect{bar->frame().size.width - 55, 6, 32, 32});
    close->setImage(gfx::Image::named("ResizePhotosCloseUp.png"), ui::ControlStateNormal);
    for (unsigned state : pressedStates) close->setImage(gfx::Image::named("ResizePhotosCloseDown.png"), state);
    bar->addSubview(close);
    close->addTarget(self, [self] {
        if (auto me = self.lock()) me->closeBtnClicked();
    }, ui::ControlEventTouchUpInside);

    auto share = ui::Button::create(ui::ButtonType::Custom);
    share->setFrame(gfx::Rect{close->frame().origin.x - 45, 4, 36, 36});
    share->setImage(gfx::Image::named("ResizePhotosShareUp.png"), ui::ControlStateNormal);
    for (unsigned state : pressedStates) share->setImage(gfx::Image::named("ResizePhotosShareDown.png"), state);
    bar->addSubview(share);
    share->addTarget(self, [self] {
        if (auto me = self.lock()) me->shareBtnClicked();
    }, ui::ControlEventTouchUpInside);

    auto title = ui::Label::create(gfx::Rect{0, 0, W, kBarHeight});
    // The label spans the whole bar and lies above the buttons, so its background must be clear
    // for them to show.
    title->setBackgroundColor(gfx::Color::clear());
    title->setFont(gfx::Font::system(16));
    title->setTextAlignment(gfx::TextAlignment::Center);
    // A missing title leaves the label empty; each change of photo sets this text and the
    // description anew.
    if (const std::string* text = entity ? entryOf(entity->titleArr, curIndex) : nullptr) title->setText(*text);
    title->setTextColor(gfx::Color::white());
    bar->addSubview(title);
    _titleLab = title;

    auto description = ui::Label::create(gfx::Rect{0, H - kBarHeight, W, kBarHeight});
    description->setBackgroundColor(gfx::Color::black());
    description->setFont(gfx::Font::system(14));
    description->setTextAlignment(gfx::TextAlignment::Center);
    if (const std::string* text = entity ? entryOf(entity->decArr, curIndex) : nullptr) description->setText(*text);
    description->setTextColor(gfx::Color::white());
    description->setHidden(true);
    root->addSubview(description);
    _decLab = description;

    audioImg = ui::ImageView::create();
    audioImg->setImage(gfx::Image::named("ResizePhotosAudioUp.png"));
    view->addSubview(audioImg);
    // The size must be set before checkShowAudio, which reads it from the frame and changes only
    // the place.
    audioImg->setFrame(gfx::Rect{0, 0, kIconSide, kIconSide});
    // Hidden first: checkShowAudio shows the icon only when the current photo has a sound.
    audioImg->setHidden(true);
    checkShowAudio();

    press->setHidden(false);
}

// ---- page start and stop -------------------------------------------------

void PhotosResizeComponent::beginView() { setImage(); }

// Loads every photo, the first one included, into its image view; an index without a name clears
// the picture.
void PhotosResizeComponent::setImage() {
    if (!entity) return;
    for (std::size_t i = 0; i < imgArray.size(); ++i) {
        const std::string* name = entryOf(imgSourceArray, int(i));
        imgArray[i]->setImage(name ? folderpicture::load(entity->rootPath, entity->dataid, *name) : nullptr);
    }
}

void PhotosResizeComponent::stop() {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
}

// ---- buttons ---------------------------------------------------------------

void PhotosResizeComponent::closeBtnClicked() {
    // Only asks the press view to go back; the layout, the bars and the sound are put right in the
    // hooks for that move.
    if (auto press = pressView()) press->moveBack(true);
}

void PhotosResizeComponent::shareBtnClicked() {
    const std::string* name = entryOf(imgSourceArray, curIndex);
    if (!name) return;
    base::Value request;
    // A name that leads to no file is still posted, with an empty path.
    request.set("path", mediaFile(*name).value_or(std::string()));
    request.set("content", kShareContent);
    request.set("type", kShareType);
    base::NotificationCenter::defaultCenter().post(kShareToWeibo, request);
}

// A null touch, or one without a view, is accepted: the cast of a null pointer gives null.
bool PhotosResizeComponent::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer*, ui::Touch* touch) {
    auto touched = touch ? touch->view() : nullptr;
    return !dynamic_cast<ui::Button*>(touched.get());
}

// ---- sound -----------------------------------------------------------------

void PhotosResizeComponent::checkShowAudio() {
    // In the page this only shows the icon; in full screen it also plays the sound from the start,
    // with a progress ring on the icon. A photo without a sound returns early and leaves the icon
    // as it stands, so a caller that changes the photo must hide it first.
    const std::string* sound = entity ? entryOf(entity->audioSourceArr, curIndex) : nullptr;
    if (!sound || sound->empty() || !audioImg) return;
    const gfx::Size icon = audioImg->frame().size;
    if (!isFullscreen()) {
        auto view = componentView();
        // The icon is one view that moves between the component's view and the page view, so it is
        // taken out of one parent before it enters the other.
        audioImg->removeFromSuperview();
        if (view) view->addSubview(audioImg);
        // Bottom left corner of the photo area, above the room kept for the dots.
        audioImg->setFrame(gfx::Rect{kIconMargin, originalRect.size.height - kIconMargin - icon.height, icon.width,
                                     icon.height});
    } else {
        auto root = rootView();
        audioImg->removeFromSuperview();
        if (root) root->addSubview(audioImg);
        audioImg->setFrame(gfx::Rect{kFullscreenIcon, icon});
        // Ends an earlier run first, so a repeated call cannot leave two players or two timers
        // going.
        stopAudio();
        auto file = mediaFile(*sound);
        audioPlayer = file ? media::AudioPlayer::create(*file) : nullptr;
        if (audioPlayer) audioPlayer->play();
        // A sound that cannot be opened counts 0 seconds: the ring goes at
        // the first tick.
        const double seconds = audioPlayer ? audioPlayer->duration() : 0.0;
        // A NaN length would make `progress >= duration` false at every tick, and the timer would
        // never end; such a length counts as 0.
        duration = std::isfinite(seconds) ? float(seconds) : 0.0f;
        // The ring is a subview of the icon and therefore moves and hides with it.
        HUD = ui::ProgressIndicator::create(audioImg.get());
        audioImg->addSubview(HUD);
        HUD->setMode(ui::ProgressIndicator::Mode::Determinate);
        HUD->show(true);
        auto self = weakSelf<PhotosResizeComponent>();
        timer = base::Timer::schedule(kProgressTick, true, self, [self](base::Timer&) {
            if (auto me = self.lock()) me->myProgressTask();
        });
    }
    audioImg->setHidden(false);
}

// Counts the elapsed seconds by adding up ticks; the player's own position is not asked. After 3
// seconds of a sound of 12 the ring is a quarter full.
void PhotosResizeComponent::myProgressTask() {
    progress += float(kProgressTick);
    // A length of 0 shows a full ring instead of dividing by zero.
    if (HUD) HUD->setProgress(duration > 0 ? progress / duration : 1.0f);
    if (progress >= duration) {
        // The run ends with the timer and the ring; the player is kept until stopAudio releases
        // it.
        if (timer) timer->invalidate();
        timer.reset();
        if (HUD) HUD->hide(true);
        progress = 0;
    }
}

// Each part is checked and released on its own, so the method may be called again or when nothing
// plays.
void PhotosResizeComponent::stopAudio() {
    if (timer) {
        timer->invalidate();
        timer.reset();
        progress = 0;
    }
    if (audioPlayer) {
        audioPlayer->stop();
        audioPlayer.reset();
    }
    if (HUD) {
        // The ring must be taken off by hand, because the icon it sits on lives on and would keep
        // it.
        HUD->removeFromSuperview();
        HUD->hide(false);
        HUD.reset();
    }
}

// The icon is hidden but kept, so checkShowAudio can show it again.
void PhotosResizeComponent::hideAudio() {
    stopAudio();
    if (audioImg) audioImg->setHidden(true);
}

// ---- to full screen and back ----------------------------------------------

void PhotosResizeComponent::postFullscreenChange(bool lifted) {
    // Only a change is posted: repeated calls with the same value are silent, and teardown can ask
    // for `false` without knowing whether the photo is lifted.
    if (_liftAnnounced == lifted) return;
    _liftAnnounced = lifted;
    base::NotificationCenter::defaultCenter().post(kPhotoFullscreenChange, base::Value(lifted));
}

void PhotosResizeComponent::pinchViewWillMoveToFullscreen(ui::PinchFullscreenView* view) {
    // Tells pinchViewEndPinch that a move has begun, so it leaves the restoring to the hooks of
    // that move.
    _movedSincePinch = true;
    postFullscreenChange(true);
    // Touches stay off during the move. They come back in pinchViewDidMoveToFullscreen or, for a
    // zoomed photo, when its zoom ends.
    if (view) view->setUserInteractionEnabled(false);
    auto strip = curScrollView();
    // In the page the strip is white; here it must let what lies behind it show around the photos.
    if (strip) strip->setBackgroundColor(gfx::Color::clear());
    viewChangeToFullscreen();
    if (count <= 1 && strip && panGesture) strip->addGestureRecognizer(panGesture);
}

void PhotosResizeComponent::viewChangeToFullscreen() {
    postBeginDragging();
    auto strip = curScrollView();
    if (!strip) return;
    const float W = scrWidth;
    const float H = scrHeight;
    // The content is widened before the strip scrolls, so the target offset lies inside it. Going
    // from pages of 300 to pages of 1000 with three photos, the content grows from 900 to 3000 and
    // the photo at index 2 moves from offset 600 to 2000.
    strip->setContentSize(gfx::Size{W * float(count), strip->frame().size.height});
    auto self = weakSelf<PhotosResizeComponent>();
    const float at = float(curIndex);
    ui::View::animate(
        kStripMove, 0, ui::AnimationOptionLayoutSubviews,
        [self, W, at] {
            if (auto me = self.lock())
                if (auto s = me->curScrollView()) s->setContentOffset(gfx::Point{W * at, 0});
        },
        [self, W, H](bool) {
            auto me = self.lock();
            auto s = me ? me->curScrollView() : nullptr;
            if (!s) return;
            const gfx::Rect f = s->frame();
            // Sets the exact final size at the end, whatever size the strip had reached by
            // following the press view.
            s->setFrame(gfx::Rect{f.origin.x, f.origin.y, W, H});
        });
    // All photos are laid out, not just the current one, so that the neighbours already stand at
    // the new page width when the reader swipes.
    ui::View::animate(kPhotosToFullscreen, 0, ui::AnimationOptionLayoutSubviews, [self] {
        auto me = self.lock();
        if (!me) return;
        for (int i = 0; i < me->count; ++i) me->setFullscreenImgRect(i);
    });
}

void PhotosResizeComponent::setFullscreenImgRect(int index) {
    if (index < 0 || std::size_t(index) >= imgArray.size() || std::size_t(index) >= imgBgArray.size()) return;
    const float W = scrWidth;
    const float H = scrHeight;
    auto& frame = imgBgArray[std::size_t(index)];
    gfx::Rect f = frame->frame();
    f.origin.x = W * float(index);
    frame->setFrame(f);
    const std::string* sizeText = entryOf(imgOriSizeArr, index);
    // A missing size reads as 0 by 0. Its ratio is NaN, the comparison below is false, and the
    // photo becomes an empty rectangle in the middle of the screen.
    const gfx::Size O = sizeText ? PhotosResizeEntity::sizeFromString(*sizeText) : gfx::Size{};
    const float w = O.width;
    const float h = O.height;
    gfx::Rect r;
    // Fits the photo to the screen and centres it, shrinking but never enlarging. The ratios tell
    // which side is the tight one. On a screen of 1000 by 700, a photo of 2000 by 1000 is limited
    // by its width and gets {0, 100, 1000, 500}, while one of 400 by 300 keeps its size at {300,
    // 200, 400, 300}.
    if (W / H > w / h) {
        if (h > H)
            r = gfx::Rect{(W - w / h * H) / 2, 0, w / h * H, H};
        else
            r = gfx::Rect{(W - w) / 2, (H - h) / 2, w, h};
    } else {
        if (w > W)
            r = gfx::Rect{0, (H - h / w * W) / 2, W, h / w * W};
        else
            r = gfx::Rect{(W - w) / 2, (H - h) / 2, w, h};
    }
    imgArray[std::size_t(index)]->setFrame(finiteRect(r) ? r : gfx::Rect{});
}

void PhotosResizeComponent::bringBarsToFront() {
    if (auto root = rootView()) {
        if (auto bar = topBarView()) root->bringSubviewToFront(bar.get());
        if (auto description = decLab()) root->bringSubviewToFront(description.get());
    }
}

void PhotosResizeComponent::pinchViewDidMoveToFullscreen(ui::PinchFullscreenView* view) {
    // In full screen this adds the icon on top of the page view, so the bars are raised after it.
    checkShowAudio();
    bringBarsToFront();
    // A zoomed photo keeps touches off for now: zoomCurImg turns them on at its end and shows the
    // backdrop then.
    if (isZoomed(curIndex)) {
        zoomCurImg(true);
    } else {
        if (view) view->setUserInteractionEnabled(true);
        showBgView();
    }
}

void PhotosResizeComponent::pinchViewWillMoveToOriginal(ui::PinchFullscreenView* view) {
    _movedSincePinch = true;
    postFullscreenChange(false);
    if (view) view->setUserInteractionEnabled(false);
    viewChangeToOriginal();
    // Takes back the recognizer that the move to full screen lent to the strip.
    if (count <= 1 && panGesture)
        if (auto strip = curScrollView()) strip->removeGestureRecognizer(panGesture.get());
}

void PhotosResizeComponent::viewChangeToOriginal() {
    // A way back through the close button has no pinch before it, so the bars, the backdrop and
    // the sound are cleared here as well.
    beginPinch();
    auto strip = curScrollView();
    if (!strip) return;
    const float W0 = originalRect.size.width;
    const float H0 = originalRect.size.height;
    // The page's measures again: with W0 = 300 the photo at index 2 scrolls back to offset 600,
    // and the strip's frame is set to the page size at the end.
    strip->setContentSize(gfx::Size{float(count) * W0, H0});
    auto self = weakSelf<PhotosResizeComponent>();
    const float at = float(curIndex);
    ui::View::animate(
        kStripMove, 0, ui::AnimationOptionLayoutSubviews,
        [self, W0, at] {
            if (auto me = self.lock())
                if (auto s = me->curScrollView()) s->setContentOffset(gfx::Point{W0 * at, 0});
        },
        [self, W0, H0](bool) {
            auto me = self.lock();
            auto s = me ? me->curScrollView() : nullptr;
            if (!s) return;
            const gfx::Rect f = s->frame();
            s->setFrame(gfx::Rect{f.origin.x, f.origin.y, W0, H0});
        });
    ui::View::animate(kPhotosToOriginal, 0, ui::AnimationOptionLayoutSubviews, [self] {
        auto me = self.lock();
        if (!me) return;
        for (int i = 0; i < me->count; ++i) me->setOriginalImgRect(i);
    });
}

void PhotosResizeComponent::setOriginalImgRect(int index) {
    if (index < 0 || std::size_t(index) >= imgArray.size() || std::size_t(index) >= imgBgArray.size()) return;
    auto& frame = imgBgArray[std::size_t(index)];
    gfx::Rect f = frame->frame();
    f.origin.x = originalRect.size.width * float(index);
    frame->setFrame(f);
    // The frame is worked out anew from the record, which also undoes a zoom.
    imgArray[std::size_t(index)]->setFrame(originalImageFrame(index));
}

void PhotosResizeComponent::pinchViewDidMoveToOriginal(ui::PinchFullscreenView* view) {
    // Back in the page, this shows the icon in its corner without playing.
    checkShowAudio();
    if (auto strip = curScrollView()) strip->setBackgroundColor(gfx::Color::white());
    if (view) view->setUserInteractionEnabled(true);
}

// ---- bars, backdrop and zoom ---------------------------------------------

void PhotosResizeComponent::showBgView() {
    auto backdrop = blackBgView();
    if (!backdrop) return;
    // Made transparent before it is unhidden, so the backdrop fades in and does not flash up.
    backdrop->setAlpha(0);
    backdrop->setHidden(false);
    auto self = weakSelf<PhotosResizeComponent>();
    ui::View::animate(
        kFade,
        [self] {
            if (auto me = self.lock())
                if (auto b = me->blackBgView()) b->setAlpha(1);
        },
        [self](bool finished) {
            // The bars follow the backdrop only while the photo stays lifted:
            // a way back begun during the fade (an Esc, a closing pinch) has
            // taken the backdrop away, and bars shown now would stay over the
            // page.
            auto me = self.lock();
            if (me && finished && me->isFullscreen()) me->showBarView();
        });
}

void PhotosResizeComponent::showBarView() {
    auto bar = topBarView();
    auto description = decLab();
    for (const base::Strong<ui::View>& v : {base::Strong<ui::View>(bar), base::Strong<ui::View>(description)}) {
        if (!v) continue;
        v->setAlpha(0);
        v->setHidden(false);
    }
    // The views themselves are captured, so this fade does not need the component to stay alive.
    ui::View::animate(kFade, [bar, description] {
        if (bar) bar->setAlpha(1);
        if (description) description->setAlpha(1);
    });
}

void PhotosResizeComponent::hideBarView() {
    auto bar = topBarView();
    auto description = decLab();
    // The bars count as shown until the fade ends: only then are they hidden, and until then their
    // alpha of 0 is what tells a tap that they are going.
    ui::View::animate(
        kFade,
        [bar, description] {
            if (bar) bar->setAlpha(0);
            if (description) description->setAlpha(0);
        },
        [bar, description](bool finished) {
            // A newer fade of the bars decides instead.
            if (!finished) return;
            if (bar) bar->setHidden(true);
            if (description) description->setHidden(true);
        });
}

void PhotosResizeComponent::hideBarAndBgView() {
    auto backdrop = blackBgView();
    auto bar = topBarView();
    auto description = decLab();
    // The bars may show without the backdrop (a tap shows them alone): they
    // go too, or they would stay over the page.
    const bool anyShown = (backdrop && !backdrop->isHidden()) || (bar && !bar->isHidden()) ||
                          (description && !description->isHidden());
    // With nothing on show no fade is started.
    if (!anyShown) return;
    ui::View::animate(
        kFade,
        [bar, description, backdrop] {
            if (bar) bar->setAlpha(0);
            if (description) description->setAlpha(0);
            if (backdrop) backdrop->setAlpha(0);
        },
        [bar, description, backdrop](bool finished) {
            if (!finished) return;   // shown again meanwhile
            if (backdrop) backdrop->setHidden(true);
            if (bar) bar->setHidden(true);
            if (description) description->setHidden(true);
        });
}

void PhotosResizeComponent::pinchViewDidReceiveTap(ui::PinchFullscreenView*) {
    // In the page a tap has no bars to switch.
    if (!isFullscreen()) return;
    auto bar = topBarView();
    if (!bar) return;
    // Bars fading out count as hidden: a tap meanwhile brings them back.
    if (bar->isHidden() || bar->alpha() == 0)
        showBarView();
    else
        hideBarView();
}

// Shared by the start of a pinch and every way back to the page: both need the photo alone,
// without bars, backdrop or sound.
void PhotosResizeComponent::beginPinch() {
    hideBarAndBgView();
    hideAudio();
}

void PhotosResizeComponent::pinchViewBeginPinch(ui::PinchFullscreenView*) {
    // Cleared at the start of each pinch and set by both `WillMove` hooks; pinchViewEndPinch reads
    // it to tell a pinch that led to a move from one that changed nothing.
    _movedSincePinch = false;
    beginPinch();
}

void PhotosResizeComponent::pinchViewEndPinch(ui::PinchFullscreenView*) {
    endPinch();
    // A move the pinch started has begun by now; its hooks show what its
    // end needs.
    if (!_movedSincePinch) restoreAfterPinch();
}

void PhotosResizeComponent::restoreAfterPinch() {
    auto press = pressView();
    // A move that was already running ends with its own hooks.
    if (!press || press->isMoving()) return;
    // Brings back what beginPinch took away. In the page that is just the icon; in full screen the
    // sound starts again from the beginning, and the bars follow when the backdrop has faded in.
    checkShowAudio();
    if (!press->isFullscreen()) return;
    bringBarsToFront();
    showBgView();
}

void PhotosResizeComponent::zoomCurImg(bool showBackground) {
    if (curIndex < 0 || std::size_t(curIndex) >= imgArray.size()) return;
    auto press = pressView();
    auto bar = topBarView();
    // Neither the photo nor the bar takes touches while the zoom runs; the end of the animation
    // turns both on again.
    if (press) press->setUserInteractionEnabled(false);
    if (bar) bar->setUserInteractionEnabled(false);
    auto image = imgArray[std::size_t(curIndex)];
    const gfx::Rect f = image->frame();
    // Doubles the size around the same centre: {100, 50, 400, 300} becomes {-100, -100, 800, 600},
    // with the centre still at (300, 200).
    const gfx::Rect grown{f.origin.x - f.size.width / 2, f.origin.y - f.size.height / 2, f.size.width * 2,
                          f.size.height * 2};
    auto self = weakSelf<PhotosResizeComponent>();
    ui::View::animate(
        kZoom, 0, ui::AnimationOptionAllowUserInteraction, [image, grown] { image->setFrame(grown); },
        [self, showBackground](bool) {
            auto me = self.lock();
            if (!me) return;
            if (auto p = me->pressView()) p->setUserInteractionEnabled(true);
            if (auto b = me->topBarView()) b->setUserInteractionEnabled(true);
            // A photo that went back into the page meanwhile gets no backdrop.
            if (showBackground && me->isFullscreen()) me->showBgView();
            postBeginDragging();
        });
}

// ---- photo change ------------------------------------------------------------

void PhotosResizeComponent::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    auto strip = curScrollView();
    // Called without a scroll view, it reads the gallery's own strip.
    ui::ScrollView* s = scrollView ? scrollView : strip.get();
    if (!s) return;
    const float width = s->frame().size.width;
    const int offset = base::toIntSaturating(s->contentOffset().x);
    // The strip's current width is the page width, so this works in the page and in full screen
    // alike: offset 600 at width 300 is photo 2. A strip without width counts as photo 0.
    const int n = width > 0 ? base::toIntSaturating(double(offset) / double(width)) : 0;
    // A swipe that falls back to the same photo changes nothing, so its sound plays on.
    if (n == curIndex) return;
    const bool full = isFullscreen();
    // The photo being left returns to its fitted size while `curIndex` still names it. Without
    // this, coming back would double the already doubled frame.
    if (full && isZoomed(curIndex)) setFullscreenImgRect(curIndex);
    curIndex = n;
    // The backdrop is already up during a swipe in full screen, so the zoom need not show it.
    if (full && isZoomed(n)) zoomCurImg(false);
    if (n >= 0 && std::size_t(n) < imgBgArray.size()) s->bringSubviewToFront(imgBgArray[std::size_t(n)].get());
    if (auto dots = curPageControl()) dots->setCurIndex(n);
    if (entity) {
        const std::string* title = entryOf(entity->titleArr, n);
        const std::string* text = entryOf(entity->decArr, n);
        // A photo without a title or description empties the label, or the text of the photo
        // before would remain.
        if (auto label = titleLab()) label->setText(title ? *title : std::string());
        if (auto label = decLab()) label->setText(text ? *text : std::string());
    }
    // The old sound and icon go first, because checkShowAudio leaves them alone when the new photo
    // has no sound.
    hideAudio();
    checkShowAudio();
}

// ---- teardown --------------------------------------------------------------

void PhotosResizeComponent::teardown() {
    // A gallery that goes while lifted gives the panel back.
    postFullscreenChange(false);
    stopAudio();
    // The delegates are cut before the views are taken apart, so these three views have nobody to
    // report to meanwhile.
    if (auto press = pressView()) press->setDelegate({});
    if (auto strip = curScrollView()) strip->setDelegate({});
    if (auto dots = curPageControl()) dots->setDeleage({});
    // In full screen the icon sits in the page view, where removing the component's root view
    // would not reach it.
    if (audioImg) audioImg->removeFromSuperview();
    audioImg.reset();
    panGesture.reset();
    // The backdrop and bars are children of the page view, so each is removed by itself; the strip
    // and the press view are treated the same way.
    for (auto view : {base::Strong<ui::View>(blackBgView()), base::Strong<ui::View>(topBarView()),
                      base::Strong<ui::View>(decLab()), base::Strong<ui::View>(curScrollView()),
                      base::Strong<ui::View>(pressView())})
        if (view) view->removeFromSuperview();
    showImgRectArr.clear();
    imgOriSizeArr.clear();
    imgSourceArray.clear();
    imgArray.clear();
    imgBgArray.clear();
    // From here on the methods that check `entity` do nothing or answer as if the lists were
    // empty.
    entity.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
