/*
 * Drives one film through a movie player in two queued steps: play makes the player if there is
 * none and queues delayPlayVideo, which starts the film and queues delayPlay, which uncovers it
 * and reports the start. The player answers through notifications, handled by stateChange,
 * playFinished and readyForPlay. The three prepare methods keep the play button and the flags in
 * step with both paths. A process-wide flag is taken when a player is made and given back on
 * pause, stop, finish and teardown. initWithEntity has to run first, since play does nothing
 * without a record.
 */
#include "components/media/VideoComponent.h"

#include "components/media/VideoEntity.h"
#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/gfx/Image.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {

constexpr char kStartTag[] = "video.start";
constexpr char kRevealTag[] = "video.reveal";

// The initializer runs once, on first use, and so registers the reset hook once. The hook calls
// existFlag again only when a reset happens; calling it during the initialization would re-enter
// the static.
bool& existFlag() {
    static bool flag = [] {
        base::onTestReset("components.VideoComponent.isExist", [] { existFlag() = false; });
        return false;
    }();
    return flag;
}

bool isOnlineVideoAddress(const std::string& text) {
    auto url = base::Url::parse(text);
    return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

} // namespace

bool VideoComponent::isExist() { return existFlag(); }
void VideoComponent::setIsExist(bool value) { existFlag() = value; }

VideoComponent::VideoComponent() = default;
VideoComponent::~VideoComponent() = default;

void VideoComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<VideoEntity>(record);
    isFirstTime = true;
    isFirstDelay = true;
    if (!entity) return;
    showControlBar = entity->showControlBar;

    const float w = entity->width, h = entity->height;
    auto view = ui::View::create({entity->x, entity->y, w, h});
    view->setUserInteractionEnabled(true);
    view->setBackgroundColor(gfx::Color{0, 0, 0, 0});
    // The file path below is worked out for an online film as well; address chooses between the
    // two by this flag.
    isOnlineVideo = entity->isOnlineVideo;
    // A name that leaves the publication folder names no film.
    filepath = base::Files::mediaPath(entity->rootPath, entity->dataid).value_or(std::string());
    // The component holds the view and the view holds the recognizer, so a strong capture would
    // form a cycle that keeps the component alive.
    auto weak = weakSelf<VideoComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->tapVideo();
    }));
    setUicomponent(view);

    videoCoverImg = ui::ImageView::create({0, 0, w, h});
    videoCoverImg->setUserInteractionEnabled(false);
    // The stock picture is used only when the record names no cover. A cover name that mediaPath
    // refuses leaves the image view empty.
    if (entity->coverName && !entity->coverName->empty()) {
        if (auto path = base::Files::mediaPath(entity->rootPath, *entity->coverName))
            videoCoverImg->setImage(gfx::Image::fromFile(*path));
    } else {
        videoCoverImg->setImage(gfx::Image::named("Video.png"));
    }
    view->addSubview(videoCoverImg);

    const gfx::Rect bounds = view->bounds();
    // Centres the button: in a 300 by 200 object it sits at (120, 70). In an object 40 wide x
    // becomes -10, so it overhangs both sides equally.
    videoPlayBtn = ui::Button::create(gfx::Rect{(bounds.size.width - kPlayButtonSize) / 2,
                                                (bounds.size.height - kPlayButtonSize) / 2, kPlayButtonSize,
                                                kPlayButtonSize});
    videoPlayBtn->setImage(gfx::Image::named("audio_play.png"), ui::ControlStateNormal);
    videoPlayBtn->addTarget(weak, [weak] {
        if (auto me = weak.lock()) me->playBtnClicked();
    }, ui::ControlEventTouchUpInside);
    view->addSubview(videoPlayBtn);
    // Visible only with a control bar and a film that does not start with its page.
    videoPlayBtn->setHidden(!(showControlBar && !entity->isPlayAudioOrVideoAtBegining));
}

std::string VideoComponent::address() const {
    if (!entity) return {};
    if (isOnlineVideo) return isOnlineVideoAddress(entity->dataid) ? entity->dataid : std::string();
    return filepath;
}

void VideoComponent::play() {
    if (!entity) return;
    // Set-up happens once. Later plays keep the player and go straight to the scheduling below, so
    // the observers are not added a second time.
    if (!player) {
        const std::string url = address();
        // Another film object plays: this one waits for a later play.
        if (isExist()) return;
        setIsExist(true);
        player = media::MoviePlayer::create(url);
        auto playerView = player->view();
        playerView->setFrame(uicomponent->bounds());
        uicomponent->addSubview(playerView);
        // The player's view was added last and covers everything. Raising the cover and then the
        // button restores the order film, cover, button.
        uicomponent->bringSubviewToFront(videoCoverImg.get());
        uicomponent->bringSubviewToFront(videoPlayBtn.get());

        // The film must start from delayPlayVideo, after the delay, and not as soon as it has
        // loaded.
        player->setShouldAutoplay(false);
        if (!showControlBar) {
            player->setControlStyle(media::MovieControlStyle::None);
            playerView->setUserInteractionEnabled(false);
        } else {
            player->setControlStyle(media::MovieControlStyle::Embedded);
        }
        player->setScalingMode(media::MovieScalingMode::Fill);

        auto weak = weakSelf<VideoComponent>();
        auto& center = base::NotificationCenter::defaultCenter();
        // Limits the three observers to this player's notifications; another film's finish or
        // state change does not arrive here.
        const base::Value sender = base::Value::object(base::Weak<base::Object>(player));
        center.addObserver(weak, base::MoviePlaybackDidFinish, sender, [weak](const base::Notification&) {
            if (auto me = weak.lock()) me->playFinished();
        });
        center.addObserver(weak, base::MoviePlaybackStateDidChange, sender, [weak](const base::Notification&) {
            if (auto me = weak.lock()) me->stateChange();
        });
        center.addObserver(weak, base::MovieReadyForDisplayDidChange, sender, [weak](const base::Notification&) {
            if (auto me = weak.lock()) me->readyForPlay();
        });
        if (entity->isAutoLoop) player->setRepeatMode(media::MovieRepeatMode::One);
    }
    // A delay that is NaN or infinite counts as 0, so the timer gets a usable number.
    const float delay = std::isfinite(entity->delayCount) ? entity->delayCount : 0.0f;
    auto weak = weakSelf<VideoComponent>();
    // With a Delay of 2 the first play waits 2 seconds. preparePlay then clears isFirstTime, so a
    // play after a pause waits 0, and prepareStop sets it again, so a play after a stop waits 2.
    base::RunLoop::main().performAfter(isFirstTime ? double(delay) : 0.0, weak, [weak] {
        if (auto me = weak.lock()) me->delayPlayVideo();
    }, kStartTag);
}

void VideoComponent::delayPlayVideo() {
    if (!player) return;
    if (player->failedToOpen()) {
        // The player answers with its error finish; a film that cannot be
        // opened is never revealed, so no start report follows its end.
        player->play();
        return;
    }
    preparePlay();
    player->play();
    // Only initWithEntity sets isFirstDelay, so a stop does not bring the longer wait back: the
    // first start reveals after 0.4 seconds, a start after a stop after 0.2.
    const double reveal = isFirstDelay ? kFirstRevealDelay : kRevealDelay;
    isFirstDelay = false;
    auto weak = weakSelf<VideoComponent>();
    base::RunLoop::main().performAfter(reveal, weak, [weak] {
        if (auto me = weak.lock()) me->delayPlay();
    }, kRevealTag);
}

void VideoComponent::delayPlay() {
    // The film turned out not to open while the reveal waited.
    if (player && player->failedToOpen()) return;
    if (player) player->view()->setHidden(false);
    if (videoCoverImg) videoCoverImg->setHidden(true);
    if (auto c = container()) c->onPlay();
}

void VideoComponent::pause() {
    preparePause();
    if (player) player->pause();
}

// The button and flags are reset even when no player was ever made; the music request and the
// player's stop need one.
void VideoComponent::stop() {
    prepareStop();
    if (!player) return;
    postBackgroundMusic();
    player->stop();
}

void VideoComponent::postBackgroundMusic() {
    auto record = containerEntity();
    if (!record) return;
    // A copy: an observer may change the page while we post.
    const auto behaviors = record->behaviors;
    for (const auto& b : behaviors) {
        if (b && b->eventName == "BEHAVIOR_ON_AUDIO_VIDEO_END" && b->functionName == "FUNCTION_PLAY_BACKGROUND_MUSIC")
            base::NotificationCenter::defaultCenter().post(kPlayBackgroundMusic);
    }
}

void VideoComponent::show() {
    if (player) player->view()->setHidden(false);
}

void VideoComponent::hide() {
    if (!player) return;
    if (!player->view()->isHidden()) player->view()->setHidden(true);
    if (uicomponent) uicomponent->setHidden(true);
}

void VideoComponent::clean() { base::RunLoop::main().cancel(this); }

float VideoComponent::playerDuration() const { return player ? float(player->duration()) : 0.0f; }

// A film of 12 seconds with a Delay of 2 gives 14; before a player exists the result is just the
// 2.
float VideoComponent::startPageTime() {
    if (!entity) return 0;
    const float delay = std::isfinite(entity->delayCount) ? entity->delayCount : 0.0f;
    return playerDuration() + delay;
}

void VideoComponent::playBtnClicked() { play(); }

void VideoComponent::tapVideo() {
    auto c = container();
    if (!c || !c->component) return;
    c->component->onTouchEndTouchUp();
    c->component->onTouch();
}

// Embedded controls let the reader pause or resume without going through play or pause here, so
// the button and flags follow the player's reported state too.
void VideoComponent::stateChange() {
    if (!player) return;
    switch (player->playbackState()) {
    case media::MoviePlaybackState::Playing:
        if (auto c = container()) c->onPlay();
        preparePlay();
        break;
    case media::MoviePlaybackState::Paused: preparePause(); break;
    case media::MoviePlaybackState::Stopped: prepareStop(); break;
    default: break;
    }
}

// A film that failed to open ends here as well, so its run is still closed with onPlayEnd unless
// it loops.
void VideoComponent::playFinished() {
    setIsExist(false);
    if (showControlBar && videoPlayBtn) videoPlayBtn->setHidden(false);
    if (entity && !entity->isAutoLoop) {
        if (auto c = container()) c->onPlayEnd();
    }
}

void VideoComponent::readyForPlay() {
    if (videoCoverImg) videoCoverImg->setHidden(true);
    if (uicomponent) uicomponent->setHidden(false);
}

void VideoComponent::preparePlay() {
    if (videoPlayBtn) videoPlayBtn->setHidden(true);
    isFirstTime = false;
}

void VideoComponent::preparePause() {
    if (showControlBar && videoPlayBtn) videoPlayBtn->setHidden(false);
    setIsExist(false);
}

// Differs from preparePause only in setting isFirstTime, which makes the next play wait for the
// record's delay again.
void VideoComponent::prepareStop() {
    if (showControlBar && videoPlayBtn) videoPlayBtn->setHidden(false);
    isFirstTime = true;
    setIsExist(false);
}

// Queued steps and observers go first, so that stopping the player below cannot call back into a
// component that is half taken down.
void VideoComponent::teardown() {
    base::RunLoop::main().cancel(this);
    base::NotificationCenter::defaultCenter().removeObserver(this);
    entity.reset();
    setIsExist(false);
    if (player) {
        player->stop();
        player->view()->removeFromSuperview();
        player.reset();
    }
    Component::teardown();
}
