/*
 * Plays one sound, from a publication file or an online address, and draws its control: a bar with
 * slider and time, or a single symbol. play makes a player through P_initAudio, which schedules
 * delayPlayAudio; that later step really starts the sound and reports the start. Notifications of
 * the player item lead to itemDidFinishPlaying or itemFailedToPlay, which loop, or stop and report
 * the end. isPaused and playing steer taps and the slider, isFirstTime decides on the delay, and
 * isFirstPlay on the start report of a looping sound and the symbol's animation.
 */
#include "components/media/KXAudioComponent.h"

#include "components/media/AudioEntity.h"

#include "page/KXContainer.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/media/ItemPlayer.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SourceDuration.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The pending start is scheduled and cancelled under this one name, so P_initAudio, stop and clean
// must all use it.
constexpr const char* kStartStep = "delayPlayAudio";
constexpr float kSymbolSide = 44;

bool isOnlineAddress(const std::string& text) {
    // A search from position 0 backwards can match only at the very start, so an address further
    // inside the text does not count.
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Seconds as whole seconds, cut toward zero; 0 for what is not a number.
int wholeSeconds(double seconds) { return std::isfinite(seconds) ? base::toIntSaturating(seconds) : 0; }

} // namespace

KXAudioComponent::KXAudioComponent() = default;
KXAudioComponent::~KXAudioComponent() = default;

void KXAudioComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<AudioEntity>(record);
    sliderMoveing = false;
    isFirstTime = true;
    isFirstPlay = true;
    playing = false;
    if (!entity) return;
    // A sound that does not begin with the page starts out as paused, so that the first tap goes
    // to play.
    isPaused = !entity->isPlayAudioOrVideoAtBegining;
    autoLoop = entity->isAutoLoop;
    P_initUI();
}

std::string KXAudioComponent::objectId() const { return entity ? entity->entityid : std::string(); }

// ---- views ----

void KXAudioComponent::P_initUI() {
    auto weak = weakSelf<KXAudioComponent>();
    auto tappable = [&weak](const base::Strong<ui::ImageView>& view) {
        view->setUserInteractionEnabled(true);
        view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
            if (auto me = weak.lock()) me->didTapGesture();
        }));
    };
    if (entity->isControlBarShow) {
        const float w = entity->width;
        const float h = entity->height;
        auto bar = ui::View::create({0, 0, w, h});
        bar->layer()->setCornerRadius(8);
        bar->setBackgroundColor(gfx::Color{0.333f, 0.333f, 0.333f, 1});
        setUicomponent(bar);

        const gfx::Rect button{5, h / 2 - 15, 30, 30};
        controlBarPause = ui::ImageView::withImage(gfx::Image::named("controlBarPause"));
        controlBarPause->setFrame(button);
        controlBarPause->autoresizingMask = ui::FlexibleLeftMargin;
        controlBarPause->setHidden(true);
        tappable(controlBarPause);
        bar->addSubview(controlBarPause);
        controlBarPlay = ui::ImageView::withImage(gfx::Image::named("controlBarPlay"));
        controlBarPlay->setFrame(button);
        controlBarPlay->autoresizingMask = ui::FlexibleLeftMargin;
        tappable(controlBarPlay);
        bar->addSubview(controlBarPlay);

        timeLab = ui::Label::create();
        timeLab->setFont(gfx::Font::system(12));
        // The label is measured with the zero time before the slider is laid out, since the slider
        // takes the width that is left. With a bar 300 wide and a text 60 wide, the slider runs
        // from 35 for 190 points and the label from 230 to 290.
        timeLab->setText(kZeroTime);
        const gfx::Size text = timeLab->sizeThatFits({10000, 10000});

        slider = ui::Slider::create({35, h / 2 - 15, w - 35 - 5 - 10 - text.width, 30});
        slider->autoresizingMask = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin;
        slider->setMinimumValue(0);
        slider->setValue(0);
        slider->continuous = false;
        slider->setThumbImage(gfx::Image::named("progressDot.png"), ui::ControlStateNormal);
        slider->setMinimumTrackTintColor(gfx::Color{1, 1, 1, 1});
        slider->addTarget(weak, [weak] { if (auto me = weak.lock()) me->touchDown(); }, ui::ControlEventTouchDown);
        slider->addTarget(weak, [weak] { if (auto me = weak.lock()) me->valueChanged(); },
                          ui::ControlEventValueChanged);
        slider->addTarget(weak, [weak] { if (auto me = weak.lock()) me->touchUp(); },
                          ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
        bar->addSubview(slider);

        const gfx::Rect track = slider->frame();
        timeLab->setFrame({track.origin.x + track.size.width + 5, h / 2 - text.height / 2, text.width, text.height});
        timeLab->setTextAlignment(gfx::TextAlignment::Right);
        timeLab->autoresizingMask = ui::FlexibleRightMargin;
        timeLab->setTextColor(gfx::Color{1, 1, 1, 1});
        timeLab->setBackgroundColor(gfx::Color::clear());
        bar->addSubview(timeLab);
        return;
    }
    auto symbol = ui::View::create({0, 0, kSymbolSide, kSymbolSide});
    setUicomponent(symbol);
    // Both pictures have the same frame; btPlay and btPause show one and hide the other.
    // playBtnView is the one seen while the sound plays, and it carries the animation.
    playBtnView = ui::ImageView::withImage(gfx::Image::named("jz_ (1).png"));
    playBtnView->setFrame({0, 0, kSymbolSide, kSymbolSide});
    tappable(playBtnView);
    symbol->addSubview(playBtnView);
    stopBtnView = ui::ImageView::withImage(gfx::Image::named("audioPlay.png"));
    stopBtnView->setFrame({0, 0, kSymbolSide, kSymbolSide});
    tappable(stopBtnView);
    symbol->addSubview(stopBtnView);
}

void KXAudioComponent::btPlay() {
    // Only one set of views exists, chosen by isControlBarShow in P_initUI, so each pair is tested
    // before use.
    if (playBtnView && stopBtnView) {
        playBtnView->setHidden(false);
        stopBtnView->setHidden(true);
    }
    if (controlBarPause && controlBarPlay) {
        controlBarPause->setHidden(false);
        controlBarPlay->setHidden(true);
    }
}

void KXAudioComponent::btPause() {
    if (playBtnView && stopBtnView) {
        playBtnView->setHidden(true);
        stopBtnView->setHidden(false);
    }
    if (controlBarPause && controlBarPlay) {
        controlBarPause->setHidden(true);
        controlBarPlay->setHidden(false);
    }
}

void KXAudioComponent::btStop() {
    btPause();
    setLabel(timeChange(0) + ":" + timeChange(0) + "/" + timeChange(0) + ":" + timeChange(0));
}

void KXAudioComponent::setLabel(const std::string& text) {
    if (timeLab) timeLab->setText(text);
}

// ---- source ----

std::string KXAudioComponent::musicUrl() {
    if (!entity) return {};
    std::string url;
    if (!entity->isOnlineSource) {
        // A name that leaves the publication folder is no source at all.
        audiopath = base::Files::mediaPath(entity->rootPath, entity->dataid).value_or(std::string());
        url = audiopath;
    } else {
        // An online record with another kind of address gives an empty text, the same answer as a
        // refused file name.
        url = isOnlineAddress(entity->dataid) ? entity->dataid : std::string();
    }
    TRACE("url:%s", url.c_str());
    return url;
}

double KXAudioComponent::playerDuration() {
    const std::string url = musicUrl();
    if (url.empty()) return kMinDuration;
    // The answer is kept together with its address, so startPageTime and each new player of a loop
    // need not read the source again.
    if (!probed_ || probedUrl_ != url) {
        probed_ = media::sourceDuration(url, kOnlineProbeTimeout);
        probedUrl_ = url;
    }
    // A copy, because the reset below empties the stored answer while the result is still needed.
    const std::optional<double> seconds = probed_;
    // Only a source that was read keeps its answer for the next player.
    if (!seconds) probed_.reset();
    // An unread, infinite or very short duration becomes kMinDuration, so callers never get less
    // than that.
    if (!seconds || !std::isfinite(*seconds) || *seconds <= kMinDuration) return kMinDuration;
    return *seconds;
}

float KXAudioComponent::startPageTime() {
    if (!entity) return 0;
    const float delay = std::isfinite(entity->delayCount) ? entity->delayCount : 0.0f;
    // A sound of 12.5 seconds with a delay of 2 takes 14.5 seconds of the page's time.
    return float(playerDuration()) + delay;
}

double KXAudioComponent::playerCurrentTime() const { return player ? player->currentTime() : 0.0; }

// ---- player ----

void KXAudioComponent::P_initAudio() {
    if (!entity) return;
    // The old player and its observers go first; otherwise each round of a loop would add another
    // pair of observers.
    dropPlayer();
    playerItem = media::PlayerItem::create(musicUrl());
    auto weak = weakSelf<KXAudioComponent>();
    // The observers hold the item weakly, so they do not keep it alive after dropPlayer has let it
    // go.
    base::Weak<media::PlayerItem> item = playerItem;
    endObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        weak, base::PlayerItemDidPlayToEnd, base::Value::object(base::Weak<base::Object>(playerItem)),
        [weak, item](const base::Notification&) {
            auto me = weak.lock();
            // Only the end of the item now playing counts.
            if (me && me->playerItem && me->playerItem == item.lock()) me->itemDidFinishPlaying();
        });
    failObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        weak, media::PlayerItemFailedToPlayToEnd, base::Value::object(base::Weak<base::Object>(playerItem)),
        [weak, item](const base::Notification&) {
            auto me = weak.lock();
            if (me && me->playerItem && me->playerItem == item.lock()) me->itemFailedToPlay();
        });
    player = media::ItemPlayer::create(playerItem);

    float delay = 0;
    // The delay counts only until the start step clears isFirstTime. With a delay of 3, the first
    // start waits 3 seconds and the rounds of a loop follow without a wait; after stop the delay
    // applies again.
    if (isFirstTime && std::isfinite(entity->delayCount) && entity->delayCount > 0) delay = entity->delayCount;
    base::RunLoop::main().cancel(this, kStartStep);
    base::RunLoop::main().performAfter(
        delay, weak, [weak] { if (auto me = weak.lock()) me->delayPlayAudio(); }, kStartStep);

    // Set here, ahead of the start step, because loadStatus uses it as the length of the symbol's
    // animation.
    musicTime = float(playerDuration());
    if (slider) slider->setMaximumValue(musicTime);
}

void KXAudioComponent::dropPlayer() {
    // The observers are removed before the player is halted, so that nothing from the old item is
    // handled during the change.
    base::NotificationCenter::defaultCenter().removeObserver(endObserver_);
    base::NotificationCenter::defaultCenter().removeObserver(failObserver_);
    endObserver_ = {};
    failObserver_ = {};
    if (player) player->setRate(0);
    player.reset();
    playerItem.reset();
}

void KXAudioComponent::report(bool end) {
    auto holder = container();
    // The event is logged even when there is no container to tell.
    base::logEvent("media", "audio " + objectId() + (end ? " end" : " start"));
    if (!holder) return;
    if (end)
        holder->onPlayEnd();
    else
        holder->onPlay();
}

void KXAudioComponent::play() {
    if (!entity) return;
    // A report may clean the page and release this component.
    const auto self = strongSelf<KXAudioComponent>();
    btPlay();
    // A paused sound with a player goes on at once and reports its start here. Without a player a
    // new one is made, and the report is left to delayPlayAudio, so a start is not told twice. A
    // sound already playing returns below before its label is reset.
    if (isPaused) {
        if (player) {
            player->play();
            if (playBtnView) resumeLayer(playBtnView->layer().get());
            report(false);
        } else {
            P_initAudio();
        }
    } else {
        if (!player)
            P_initAudio();
        else if (playing)
            return;
    }
    setLabel(kZeroTime);
    isPaused = false;
    playing = true;
    startProgress();
}

void KXAudioComponent::delayPlayAudio() {
    if (!entity || !player) return;
    const auto self = strongSelf<KXAudioComponent>();
    // From here on a new round begins without the delay, until stop sets the flag again.
    isFirstTime = false;
    player->play();
    // A looping sound reports only its first round: isFirstPlay is cleared below, and
    // itemDidFinishPlaying keeps it clear while the loop goes on.
    if (!autoLoop || isFirstPlay) report(false);
    setLabel(kZeroTime);
    if (isFirstPlay) {
        loadStatus();
        isFirstPlay = false;
        // A tap that started an ended sound again went through pause, which
        // froze the symbol and showed the paused look: the sound now plays,
        // and shows so.
        if (playBtnView && playBtnView->layer()->speed() == 0) resumeLayer(playBtnView->layer().get());
    } else if (playBtnView) {
        resumeLayer(playBtnView->layer().get());
    }
    btPlay();
    isPaused = false;
    playing = true;
    startProgress();
}

void KXAudioComponent::pause() {
    if (!entity) return;
    // These two run even when the sound is already paused, so the progress timer and the look
    // agree with the state in any case.
    stopProgress();
    btPause();
    if (isPaused) return;
    // After an end there is no player and isPaused is false, so a tap arrives here and not in
    // play. Making the player schedules the start step, which plays the sound and clears isPaused
    // again.
    if (!player)
        P_initAudio();
    else
        player->pause();
    isPaused = true;
    if (playBtnView) pauseLayer(playBtnView->layer().get());
}

void KXAudioComponent::stop() {
    // The pending start must be cancelled, or it would still run after the stop.
    base::RunLoop::main().cancel(this, kStartStep);
    btStop();
    stopProgress();
    // With isFirstTime and isFirstPlay set again, the next start waits for the delay, reports
    // itself and loads the symbol's animation as the first one did.
    isFirstTime = true;
    isPaused = false;
    playing = false;
    if (slider) slider->setValue(0);
    dropPlayer();
    if (playBtnView) playBtnView->stopAnimating();
    isFirstPlay = true;
    setLabel(kZeroTime);
}

// Only a start still waiting is cancelled; a sound already playing goes on.
void KXAudioComponent::clean() { base::RunLoop::main().cancel(this, kStartStep); }

void KXAudioComponent::itemDidFinishPlaying() {
    if (!entity) return;
    const auto self = strongSelf<KXAudioComponent>();
    if (playBtnView && playBtnView->isAnimating()) playBtnView->stopAnimating();
    // False for a looping sound, so that its next round neither reports a start nor loads the
    // animation again; true for a sound that plays once.
    isFirstPlay = !autoLoop;
    isPaused = false;
    playing = false;
    btStop();
    // Needed before the call of play below, which makes a new player only when there is none.
    dropPlayer();
    if (slider) slider->setValue(0);
    if (entity->isAutoLoop) {
        play();
    } else {
        // The state is put back before the report, so that a behaviour answering the end finds a
        // stopped sound it can start again.
        stop();
        report(true);
    }
    // For a loop this ends the timer that play has just made; delayPlayAudio makes a new one when
    // the next round really starts.
    stopProgress();
    setLabel(kZeroTime);
}

void KXAudioComponent::itemFailedToPlay() {
    if (!entity) return;
    const auto self = strongSelf<KXAudioComponent>();
    base::logEvent("media", "audio " + objectId() + " cannot be played");
    stop();
    // A looping sound that fails is not tried again and sends no end report, just as its finished
    // rounds send none.
    if (!autoLoop) report(true);
}

void KXAudioComponent::didTapGesture() {
    if (isPaused)
        play();
    else
        pause();
}

// ---- progress ----

void KXAudioComponent::startProgress() {
    // The old timer is ended first, because play and delayPlayAudio both come here for one start.
    stopProgress();
    auto weak = weakSelf<KXAudioComponent>();
    valueChangeTimer = base::Timer::schedule(kProgressInterval, true, weak, [weak](base::Timer&) {
        if (auto me = weak.lock()) me->slideValueChange();
    });
}

void KXAudioComponent::stopProgress() {
    if (valueChangeTimer) valueChangeTimer->invalidate();
    valueChangeTimer.reset();
}

bool KXAudioComponent::isProgressRunning() const { return valueChangeTimer && valueChangeTimer->isValid(); }

bool KXAudioComponent::isStartPending() const { return base::RunLoop::main().pendingCount(this) > 0; }

void KXAudioComponent::slideValueChange() {
    // While a finger holds the slider, a step of the timer must not pull the knob back to the
    // playing position.
    if (sliderMoveing) return;
    if (slider && musicTime > 0) {
        slider->setValue(float(playerCurrentTime()));
        timeLabChange();
    }
}

std::string KXAudioComponent::timeChange(int n) { return base::formatC(n < 10 ? "0%d" : "%d", n); }

std::string KXAudioComponent::timeText(int t, int c) {
    // The total t picks the layout for both times. A total of 45 at 7 gives "00:07/00:45", 125 at
    // 65 gives "01:05/02:05", and 3725 at 65 gives "00:01:05/01:02:05". Exactly 3600 still has no
    // hour part and reads "60:00".
    if (t < 60) return timeChange(0) + ":" + timeChange(c) + "/" + timeChange(0) + ":" + timeChange(t);
    if (t <= 3600)
        return timeChange(c / 60) + ":" + timeChange(c % 60) + "/" + timeChange(t / 60) + ":" + timeChange(t % 60);
    return timeChange(c / 3600) + ":" + timeChange((c % 3600) / 60) + ":" + timeChange(c % 60) + "/" +
           timeChange(t / 3600) + ":" + timeChange((t % 3600) / 60) + ":" + timeChange(t % 60);
}

void KXAudioComponent::timeLabChange() {
    setLabel(timeText(wholeSeconds(musicTime), wholeSeconds(playerCurrentTime())));
}

// ---- slider ----

void KXAudioComponent::touchDown() {
    sliderMoveing = true;
    releaseEnded_ = false;
    if (player && playing) {
        // The player is paused directly and not through pause(), so playing and isPaused keep
        // their values and touchUp can tell that the sound must go on.
        player->pause();
        btPause();
    }
    stopProgress();
}

void KXAudioComponent::valueChanged() {
    if (!slider) return;
    const float value = slider->value();
    // The position is taken in whole seconds.
    if (player) player->seek(double(wholeSeconds(value)));
    // A release within kEndSlack of the end counts as the end of the sound. stop comes first and
    // sets isFirstTime, so a loop started from here waits for its delay; the second call then
    // starts the loop or reports the end.
    if (std::fabs(value - musicTime) <= kEndSlack) {
        const auto self = strongSelf<KXAudioComponent>();
        stop();
        itemDidFinishPlaying();
        // The mark is read by touchUp, which therefore has to come after this call for the same
        // release.
        releaseEnded_ = true;
    }
}

void KXAudioComponent::touchUp() {
    sliderMoveing = false;
    // A release that ended the sound has nothing to resume: a looping sound
    // starts again after its delay, from its start step.
    const bool ended = std::exchange(releaseEnded_, false);
    if (player && playing && !ended) {
        player->play();
        btPlay();
        // The progress timer returns only when the player says it runs at normal speed.
        if (player->rate() == 1.0f) startProgress();
    }
}

// ---- play symbol ----

void KXAudioComponent::loadStatus() {
    std::vector<gfx::ImagePtr> frames;
    // Up to 60 pictures share the length of the sound: for 30 seconds each stays for half a
    // second. A picture that is not found is left out, and the others share its time.
    for (int i = 2; i <= 61; ++i) {
        auto image = gfx::Image::named(base::formatC("jz_  (%d).png", i));
        if (!image) {
            TRACE("Lost the Audio material");
            continue;
        }
        frames.push_back(std::move(image));
    }
    if (!playBtnView || frames.empty()) return;
    playBtnView->animationImages = std::move(frames);
    playBtnView->animationDuration = musicTime;
    playBtnView->animationRepeatCount = 0;
    playBtnView->startAnimating();
}

void KXAudioComponent::pauseLayer(layer::Layer* target) {
    if (!target) return;
    // The local time must be read before the speed becomes 0. Kept as the time offset, it holds
    // the animation at the picture it had reached.
    const double paused = target->localTime();
    target->setSpeed(0);
    target->setTimeOffset(paused);
}

void KXAudioComponent::resumeLayer(layer::Layer* target) {
    if (!target) return;
    const double paused = target->timeOffset();
    target->setSpeed(1);
    target->setTimeOffset(0);
    // Offset and begin time are both put back to 0 before the local time is read, or the old
    // values would be counted in. If the layer froze at 4 and the time now reads 10, the begin
    // time becomes 6 and the animation goes on from 4.
    target->setBeginTime(0);
    target->setBeginTime(target->localTime() - paused);
}

void KXAudioComponent::teardown() {
    // Pending calls and the timer go before the player and the record, so that no late step starts
    // the sound again. With the record gone, play and pause return at their first test.
    base::RunLoop::main().cancel(this);
    stopProgress();
    dropPlayer();
    entity.reset();
    Component::teardown();
}
