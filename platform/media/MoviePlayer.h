#pragma once
// The movie player: one film shown in its own view, with its sound.
//
//   auto player = media::MoviePlayer::create(pathOrUrl);
//   parent->addSubview(player->view());
//   player->setScalingMode(media::MovieScalingMode::Fill);
//   player->play();
//
// Time: the film's position follows the run loop's clock while it plays
// (exactly, on the virtual clock); pictures decoded on a worker thread are
// shown at their times by a frame observer, and the sound goes through the
// process's audio output, moved back in step when it drifts from the
// picture.
//
// Notifications (name, the player as object), always posted on a later
// turn of the main loop, never inside the call that caused them:
//   MoviePlaybackStateDidChange    at every change of playbackState();
//   MovieReadyForDisplayDidChange  once, when the first picture shows (the
//                                  first picture shows at the first play);
//   MoviePlaybackDidFinish         "reason" 0 at a natural end, posted after
//                                  the state change to Stopped; "reason" 1
//                                  when play() finds that the film cannot be
//                                  opened. With repeat mode One the film
//                                  loops and never finishes.
// stop() posts the state change only, never a finish: a stop is not an end.
// After a natural end or a stop the position is back at 0.
//
// A film that cannot be opened (missing, not a film, too large a picture,
// truncated before its first picture) shows nothing; the reason goes to the
// trace. Main thread only.
#include "platform/base/Object.h"
#include "platform/gfx/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base { class RunLoop; }
namespace ui {
class View;
}

namespace media {

enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlStyle : int { None = 0, Embedded = 1, Fullscreen = 2 };
enum class MovieRepeatMode : int { None = 0, One = 1 };
enum class MoviePlaybackState : int {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5,
};
// "reason" of MoviePlaybackDidFinish.
enum class MovieFinishReason : int { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

class MovieView;
struct MoviePipeline;

class MoviePlayer : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit MoviePlayer(std::string url);

public:
    // From a path, a file:// address or an http(s) address. Never fails: a
    // film that cannot be opened gives a player that shows nothing. While
    // FakeMovie is installed the player is a stand-in (see FakeMovie.h).
    static base::Strong<MoviePlayer> create(const std::string& pathOrUrl);
    ~MoviePlayer() override;

    const std::string& url() const { return url_; }
    // The view that shows the film, with the control bar when the style is
    // Embedded. Made with the player; its frame is zero until placed.
    base::Strong<ui::View> view() const;

    void play();
    void pause();
    void stop();
    MoviePlaybackState playbackState() const { return state_; }
    bool readyForDisplay() const { return readyForDisplay_; }
    // Seconds; 0 until known (and for a film whose container does not say,
    // until it has ended once).
    double duration() const { return duration_; }
    double currentPlaybackTime() const;
    // Moves the position (clamped to the film); playing goes on from there.
    void setCurrentPlaybackTime(double seconds);

    MovieScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(MovieScalingMode mode);
    MovieControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(MovieControlStyle style);
    bool shouldAutoplay() const { return shouldAutoplay_; }
    // When YES the film starts by itself as soon as it has been opened.
    void setShouldAutoplay(bool autoplay);
    MovieRepeatMode repeatMode() const { return repeatMode_; }
    void setRepeatMode(MovieRepeatMode mode);

    // The film has been opened (or failed to open); a stand-in opens at once.
    bool isLoaded() const { return loaded_; }
    bool failedToOpen() const { return failed_; }
    // The picture shown now; none before the first one.
    gfx::ImagePtr currentImage() const;
    // Pictures decoded and waiting to be shown (bounded).
    std::size_t queuedFrames() const;
    // Where the film's sound is, in seconds; none for a film without sound
    // (or one not opened yet).
    std::optional<double> soundTime() const;
    // Maximum pictures waiting, and their maximum bytes (at least one picture).
    static constexpr std::size_t kMaxQueuedFrames = 6;
    static constexpr std::size_t kMaxQueuedBytes = 48u * 1024u * 1024u;

    // Films are opened and decoded on threads of their own, in real time,
    // so a run on the virtual clock waits for them: this moves the loop's
    // clock to `t` a frame at a time, and after each frame waits for work
    // handed to worker threads (a film being opened) and for the first
    // picture of each film opened since (a few seconds of real time at
    // most for each), so that a film opens, shows and ends at the same
    // point of the timeline in every run, as within a frame on the real
    // clock. A jump straight to t would pass a film's whole run before the
    // film was even open. Nothing when t is not later than now.
    static void runClockWithFilms(base::RunLoop& loop, double t);
    // The longest wait for one film's first picture, in seconds.
    static constexpr int kFirstPictureWait = 5;

protected:
    void teardown() override;

private:
    friend class MovieView;
    struct Opened;
    void startOpening();
    void opened(std::unique_ptr<Opened> result);
    void openFailed(const std::string& why);
    void setState(MoviePlaybackState state);
    void postState();
    void postFinish(MovieFinishReason reason);
    void scheduleEnd();
    void reachedEnd();
    void decoderEnded();
    void frameTick();
    void showFrame(const gfx::ImagePtr& image);
    void seekPipeline(double seconds);
    void startSound(double at);
    void syncSound();
    void stopSound(bool keep);
    void updateControls();
    void updateFrameObserver();

    // Waits for the first picture of every film opened whose first picture
    // has not shown or been waited for yet.
    static void waitForFirstPictures();

    std::string url_;
    // Its first picture was waited for (runClockWithFilms).
    bool firstPictureWaited_ = false;
    bool fake_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    bool playRequested_ = false;   // play() came while the film was opening
    bool shownOnce_ = false;       // play() has been called at least once
    MoviePlaybackState state_ = MoviePlaybackState::Stopped;
    bool readyForDisplay_ = false;
    double duration_ = 0;
    bool durationStated_ = false;  // the container said how long the film is
    double position_ = 0;          // while not playing; and the pass start
    double clockStart_ = 0;        // run loop time at which position_ was current
    MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
    MovieControlStyle controlStyle_ = MovieControlStyle::Embedded;
    bool shouldAutoplay_ = true;
    MovieRepeatMode repeatMode_ = MovieRepeatMode::None;
    base::Strong<MovieView> view_;
    std::shared_ptr<MoviePipeline> pipeline_;
    std::uint64_t frameToken_ = 0;
    struct Sound;
    std::unique_ptr<Sound> sound_;
};

} // namespace media
