/*
 * Plays one sound at a time and keeps a round button in step with it. playMusic replaces the
 * player and a tap toggles it; both start a repeating timer whose ticks call update to copy the
 * play position into the button's ring. Stopping by tap or at the sound's end goes through
 * stopPlayMusic, which ends the timer and puts the play picture back.
 */
#include "components/exercise/QuizAudioPlayer.h"

#include "components/exercise/AudioButton.h"
#include "platform/gfx/Image.h"

#include <cmath>

namespace {

constexpr double kTick = 0.1;

} // namespace

QuizAudioPlayer::QuizAudioPlayer(const gfx::Rect& frame) : ui::View(frame) {}

QuizAudioPlayer::~QuizAudioPlayer() = default;

base::Strong<QuizAudioPlayer> QuizAudioPlayer::initWithFrame(const gfx::Rect& frame) {
    auto view = base::make<QuizAudioPlayer>(frame);
    view->audioBtn = AudioButton::initWithFrame({0, 0, 50, 50});
    view->audioBtn->setUserInteractionEnabled(true);
    view->addSubview(view->audioBtn);
    // The view owns the button and the button keeps this action, so a strong capture would hold
    // both alive for good.
    auto self = view->weakSelf<QuizAudioPlayer>();
    view->audioBtn->addTarget(self, [self]() {
        if (auto me = self.lock()) me->onAudioBtn();
    }, ui::ControlEventTouchUpInside);
    return view;
}

void QuizAudioPlayer::playMusic(const std::string& path) {
    audioBtn->setProgress(0);
    if (audioPlayer) {
        audioPlayer->stop();
        // Cut off before it is replaced, so that the old player no longer reports to this view.
        audioPlayer->delegate.reset();
    }
    endTimer();
    startTimer();
    audioPlayer = media::AudioPlayer::create(path);
    if (audioPlayer) {
        audioPlayer->delegate = weakSelf<QuizAudioPlayer>();
        audioPlayer->prepareToPlay();
        audioPlayer->play();
        processTimer->fire();
        showImage("stop.png");
    } else {
        // Nothing to play: no timer is left running and the button keeps
        // offering to play.
        endTimer();
        showImage("play.png");
    }
}

void QuizAudioPlayer::onAudioBtn() {
    if (!audioPlayer) {
        // A sound that failed to open: the tap plays nothing.
        stopPlayMusic();
        return;
    }
    if (audioPlayer->isPlaying()) {
        stopPlayMusic();
        return;
    }
    audioPlayer->play();
    // Ending first keeps a single timer: startTimer overwrites processTimer without invalidating
    // what it held.
    endTimer();
    startTimer();
    processTimer->fire();
    showImage("stop.png");
}

void QuizAudioPlayer::update() {
    float progress = 0;
    if (audioPlayer) {
        const double duration = audioPlayer->duration();
        const double time = audioPlayer->currentTime();
        // The ring takes a fraction: 3 s into a 12 s sound gives 0.25. A zero or non-finite
        // duration leaves 0, so no NaN reaches the button.
        if (duration > 0 && std::isfinite(duration) && std::isfinite(time)) progress = float(time / duration);
    }
    audioBtn->setProgress(progress);
    audioBtn->setNeedsLayout();
}

void QuizAudioPlayer::didFinishPlaying(media::AudioPlayer& player, bool /*successfully*/) {
    if (&player != audioPlayer.get()) return;
    // Stopping keeps the position, so the rewind is what makes the next tap start from the
    // beginning.
    player.setCurrentTime(0);
    audioBtn->setProgress(0);
    stopPlayMusic();
}

void QuizAudioPlayer::stopPlayMusic() {
    if (audioPlayer) audioPlayer->stop();
    endTimer();
    showImage("play.png");
}

void QuizAudioPlayer::startTimer() {
    auto self = weakSelf<QuizAudioPlayer>();
    processTimer = base::Timer::schedule(kTick, true, self, [self](base::Timer&) {
        if (auto me = self.lock()) me->update();
    });
}

void QuizAudioPlayer::endTimer() {
    if (processTimer) processTimer->invalidate();
    processTimer.reset();
}

void QuizAudioPlayer::showImage(const char* name) {
    audioBtn->setImage(gfx::Image::named(name));
    audioBtn->setNeedsLayout();
    audioBtn->setNeedsDisplay();
}

void QuizAudioPlayer::teardown() {
    // stopPlayMusic draws on the button through showImage, so it needs one; the timer is ended
    // separately for a view that has none.
    if (audioBtn) stopPlayMusic();
    endTimer();
    if (audioPlayer) audioPlayer->delegate.reset();
    if (audioBtn) audioBtn->removeFromSuperview();
    audioBtn.reset();
    audioPlayer.reset();
    ui::View::teardown();
}
