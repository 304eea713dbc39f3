#pragma once
// The component of a film object: the film plays in a movie player embedded
// at the object's place. Until the film shows, a cover picture fills the
// object, with a play button in its middle.
//
// Timing, all on the main loop: the first `play` makes the player (only one
// film object at a time may make one, through a process-wide flag) and
// schedules the start step after the record's Delay (again after a stop;
// after 0 seconds after a pause). The start step plays the film and
// schedules the reveal 0.4 seconds later the first time, 0.2 seconds later
// after that; the reveal shows the film and tells the container `onPlay`.
// The player entering its playing state tells `onPlay` too, so a start
// through `play` gives two reports (counted once by the container). The
// player's natural end tells `onPlayEnd` unless the film loops.
//
// `stop` raises no event of its own: it lets the book's background music
// play again (one "PlayBackgroundMusic" per behaviour of the object that
// asks for it at the film's end) and stops the player, which keeps it.
#include "page/Component.h"

#include "platform/base/NotificationCenter.h"

#include <memory>
#include <string>

class VideoEntity;
namespace media { class MoviePlayer; }
namespace ui { class Button; class ImageView; }

class VideoComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    VideoComponent();

public:
    ~VideoComponent() override;

    // The start step waits this long before the first reveal, and the other
    // reveals.
    static constexpr double kFirstRevealDelay = 0.4;
    static constexpr double kRevealDelay = 0.2;
    static constexpr float kPlayButtonSize = 60;
    static constexpr const char* kPlayBackgroundMusic = "PlayBackgroundMusic";

    // Keeps the record (a VideoEntity; any other record leaves the component
    // without a view) and builds the cover and the play button.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    void play() override;
    void pause() override;
    void stop() override;
    void show() override;
    void hide() override;
    // The page is being cleaned: the pending start and reveal are cancelled.
    void clean() override;
    // On the book's launch page: the film's length (0 until its player knows
    // it) plus the start delay.
    float startPageTime() override;

    // ---- own operations ----
    // The player's duration; 0 without a player or while it is not known.
    float playerDuration() const;
    void playBtnClicked();
    // A tap on the object: its mouse-up behaviours, then its click ones.
    void tapVideo();
    void delayPlayVideo();
    void delayPlay();
    void stateChange();
    void playFinished();
    void readyForPlay();
    void preparePlay();
    void preparePause();
    void prepareStop();

    // ---- fields ----
    base::Strong<media::MoviePlayer> player;
    bool showControlBar = true;
    bool isFirstTime = true;
    base::Strong<ui::ImageView> videoCoverImg;
    base::Strong<ui::Button> videoPlayBtn;
    bool isFirstDelay = true;
    bool isOnlineVideo = false;
    // The film's file inside the publication folder; empty for a name that
    // leaves it.
    std::string filepath;
    std::shared_ptr<VideoEntity> entity;

    // The flag shared by every film object: some film object has made its
    // player and has not paused, stopped, finished or gone since.
    static bool isExist();
    static void setIsExist(bool value);

protected:
    void teardown() override;

private:
    // The address the player opens: the file, or the online address.
    std::string address() const;
    void postBackgroundMusic();
};
