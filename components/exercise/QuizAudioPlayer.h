#pragma once
// The sound button of a quiz question: plays and stops one sound file and
// shows how far it has played on its round AudioButton.
//
//   playMusic(path): loads the sound and plays it from the start.
//   a tap: pauses a playing sound where it is, or plays a stopped one on
//          from where it stands.
//   stopPlayMusic(): stops, keeping the position.
// A sound that ends by itself goes back to its start with an empty ring.
// While it plays a 0.1-second timer sets the ring from the sound's time.
// A file that is not a sound leaves no player: a tap then plays nothing and
// starts no timer. Main thread only.
#include "platform/base/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/View.h"

#include <string>

class AudioButton;

class QuizAudioPlayer : public ui::View, public media::AudioPlayerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit QuizAudioPlayer(const gfx::Rect& frame);

public:
    ~QuizAudioPlayer() override;

    // A sound button of that frame, holding its AudioButton at (0, 0, 50, 50).
    static base::Strong<QuizAudioPlayer> initWithFrame(const gfx::Rect& frame);

    base::Strong<media::AudioPlayer> audioPlayer;
    base::Strong<base::Timer> processTimer;
    base::Strong<AudioButton> audioBtn;

    // Loads the sound at the path (a file path or file:// address) and plays
    // it from the start.
    void playMusic(const std::string& path);
    // The button's action: stop when playing, else play on.
    void onAudioBtn();
    // The ring follows the sound's time.
    void update();
    // Stops the sound where it is and ends the timer; shows "play.png".
    void stopPlayMusic();

    void didFinishPlaying(media::AudioPlayer& player, bool successfully) override;

protected:
    void teardown() override;

private:
    void startTimer();
    void endTimer();
    void showImage(const char* name);
};
