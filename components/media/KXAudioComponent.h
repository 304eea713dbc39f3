#pragma once
// The component of a sound object. It shows either a 44 × 44 play symbol
// (a still picture while stopped, a frame animation while playing) or a
// control bar (play and pause pictures, a position slider and a time label),
// and plays its source through an item player.
//
// Timing, all on the main loop: a start makes a player and schedules the
// start step after the record's Delay (the first time, and again after a
// stop) or after 0 seconds (a restart); the start step plays and tells the
// container `onPlay`. A looping sound tells `onPlay` only on its first
// start and starts again at each end; a sound that does not loop tells
// `stop` and then `onPlayEnd` at its end. Resuming a paused sound that has
// a player tells `onPlay` at once. A tap plays a paused sound and pauses any
// other, and pausing a sound that has no player starts it again after its
// delay; its start step then shows the playing look.
//
// The length of the source is probed when a player is made; a source that
// cannot be read, or lasts at most 1.5 seconds, counts as 1.5 seconds (an
// online source is waited for 10 seconds at most). A local source is looked
// up only inside the publication folder.
#include "page/Component.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

#include <memory>
#include <optional>
#include <string>

class AudioEntity;
namespace layer { class Layer; }
namespace media { class ItemPlayer; class PlayerItem; }
namespace ui { class ImageView; class Label; class Slider; }

class KXAudioComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXAudioComponent();

public:
    ~KXAudioComponent() override;

    // The shortest length a sound counts with, in seconds.
    static constexpr double kMinDuration = 1.5;
    // How long an online source is waited for when its length is probed.
    static constexpr double kOnlineProbeTimeout = 10.0;
    // The progress timer's period.
    static constexpr double kProgressInterval = 0.01;
    // A slider released this close to the end ends the sound.
    static constexpr float kEndSlack = 0.05f;
    // The text of the time label before and after a run.
    static constexpr const char* kZeroTime = "00:00/00:00";

    // Keeps the record (an AudioEntity; any other record leaves the
    // component without a view) and builds the views of its mode.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    void play() override;
    void pause() override;
    void stop() override;
    // The page is being cleaned: a pending start step is cancelled.
    void clean() override;
    // On the book's launch page: the length plus the start delay.
    float startPageTime() override;

    // ---- own operations ----
    // The length of the source in seconds, never below 1.5.
    double playerDuration();
    // The address of the source: a file path inside the publication folder
    // (empty when the name is refused) or the online address as written.
    std::string musicUrl();
    // Makes the item and the player and schedules the start step.
    void P_initAudio();
    // The start step.
    void delayPlayAudio();
    // The end of the current item, or a slider released at the end.
    void itemDidFinishPlaying();
    // The sound cannot be played (a file that does not decode, an address
    // that does not answer): it ends at once, so that the page's play count
    // is released; a looping sound stops rather than failing again and again.
    void itemFailedToPlay();
    // A tap on the play symbol or the bar's picture.
    void didTapGesture();
    void btPlay();
    void btPause();
    void btStop();
    // One progress tick.
    void slideValueChange();
    void timeLabChange();
    // n below 10 as "0n", else "n".
    static std::string timeChange(int n);
    // The label text for a length T and a position C, in whole seconds.
    static std::string timeText(int total, int current);
    double playerCurrentTime() const;
    // Slider actions.
    void touchDown();
    void touchUp();
    void valueChanged();
    // Loads the play symbol's frame pictures and starts them.
    void loadStatus();
    static void pauseLayer(layer::Layer* layer);
    static void resumeLayer(layer::Layer* layer);

    // YES while the progress timer runs.
    bool isProgressRunning() const;
    // YES while a start step waits.
    bool isStartPending() const;

    // ---- fields ----
    std::string audiopath;
    base::Strong<media::ItemPlayer> player;
    base::Strong<ui::Slider> slider;
    base::Strong<ui::ImageView> playBtnView;
    base::Strong<ui::ImageView> stopBtnView;
    base::Strong<ui::ImageView> controlBarPlay;
    base::Strong<ui::ImageView> controlBarPause;
    base::Strong<base::Timer> valueChangeTimer;
    base::Strong<ui::Label> timeLab;
    bool playing = false;
    bool autoLoop = false;
    bool sliderMoveing = false;
    bool isFirstTime = true;
    bool isFirstPlay = true;
    bool isPaused = false;
    float musicTime = 0;
    base::Strong<media::PlayerItem> playerItem;
    std::shared_ptr<AudioEntity> entity;

protected:
    void teardown() override;

private:
    void P_initUI();
    void startProgress();
    void stopProgress();
    void setLabel(const std::string& text);
    // Drops the player and its item and ends the watch on the item's end.
    void dropPlayer();
    void report(bool end);
    std::string objectId() const;

    base::ObserverToken endObserver_;
    base::ObserverToken failObserver_;
    // The slider's release ended the sound: the touch-up of that release
    // leaves the next pass (of a looping sound) to its start step.
    bool releaseEnded_ = false;
    // The last length the probe gave (a readable source keeps its length).
    std::optional<double> probed_;
    std::string probedUrl_;
};
