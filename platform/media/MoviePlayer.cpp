/*
 * Plays a film by timing decoded pictures against the main loop's clock. A worker opens the film,
 * a MoviePipeline thread decodes ahead into a bounded queue, and frameTick on the main thread
 * takes out what is due and pulls the sound along. While playing, the position is position_ plus
 * the loop time since clockStart_, so code that changes one must keep the other in step and
 * schedule the end again. A seek empties the queue and restarts decoding at the new place. Where
 * FakeMovie is installed there is neither pipeline nor sound, just the clock and the
 * notifications.
 */
#include "platform/media/MoviePlayer.h"

#include "platform/base/EventLog.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/Worker.h"
#include "platform/gfx/Context.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/FakeMovie.h"
#include "platform/media/FilmDecoder.h"
#include "platform/media/Playback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace media {

namespace {

// Marks the end timer, so that pause, stop and seek can cancel it without touching the player's
// other work on the loop.
constexpr char kEndTag[] = "movie.end";
// Height of the embedded control bar, and the width of its play button.
constexpr float kBarHeight = 32;
constexpr float kButtonWidth = 36;
// The sound is moved back to the picture's position when it drifts further.
constexpr double kMaxDrift = 0.2;

// The players alive now, for the clock that waits for their films (main
// thread only). A player leaves the list when it is let go.
std::vector<MoviePlayer*>& livePlayers() {
    // Plain pointers that own nothing: a player must be taken out before it dies, or the clock
    // would follow a dangling pointer.
    static std::vector<MoviePlayer*> players;
    return players;
}

void forget(MoviePlayer* player) {
    auto& players = livePlayers();
    players.erase(std::remove(players.begin(), players.end(), player), players.end());
}

ui::ContentMode contentModeFor(MovieScalingMode mode) {
    switch (mode) {
    case MovieScalingMode::None: return ui::ContentMode::Center;
    case MovieScalingMode::AspectFit: return ui::ContentMode::ScaleAspectFit;
    case MovieScalingMode::AspectFill: return ui::ContentMode::ScaleAspectFill;
    case MovieScalingMode::Fill: return ui::ContentMode::ScaleToFill;
    }
    // Reached just for a value outside the enumerators; it falls back to fitting the whole
    // picture.
    return ui::ContentMode::ScaleAspectFit;
}

} // namespace

// ---- the decoding thread ----

// Pictures decoded ahead on a thread of their own, in a bounded queue. The
// main thread takes them out by time and asks for seeks; the thread does
// every decoder call, so the decoder is used by one thread only.
struct MoviePipeline {
    // Guards the fields from queue to generation. The decoder is used without it, so a slow read
    // never holds up the main thread.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<FilmFrame> queue;
    // Sum of byteSize() over the queued pictures; whoever adds, takes or clears pictures must
    // change it under the same lock.
    std::size_t bytes = 0;
    bool stop = false;
    bool ended = false;
    std::optional<double> seekTo;
    // Goes up with each seek. The thread notes it before unlocking and compares afterwards, to
    // tell whether its result still belongs to the current position.
    std::uint64_t generation = 0;
    std::unique_ptr<FilmDecoder> decoder;
    std::thread thread;
    // Runs on the decoding thread when the film's pictures have run out.
    std::function<void()> onEnded;

    // The byte limit is tested before a picture is added, so the queue may pass it by one picture.
    // An empty queue ignores that limit; otherwise, a single picture above it could leave the film
    // stuck.
    bool hasRoom() const {
        return queue.size() < MoviePlayer::kMaxQueuedFrames &&
               (queue.empty() || bytes < MoviePlayer::kMaxQueuedBytes);
    }

    void run() {
        std::unique_lock<std::mutex> l(lock);
        while (true) {
            // Sleeps while the queue is full or the film has ended. Stop and seek get through in
            // both cases, which is how an ended film can be played again.
            wake.wait(l, [this] { return stop || seekTo || (!ended && hasRoom()); });
            if (stop) return;
            if (seekTo) {
                const double t = *seekTo;
                seekTo.reset();
                const std::uint64_t gen = generation;
                l.unlock();
                const bool ok = decoder->seek(t);
                l.lock();
                // A failed seek ends the film unless a newer seek came in while the lock was open;
                // that one still gets its try.
                if (!ok && gen == generation && !seekTo) ended = true;
                continue;
            }
            const std::uint64_t gen = generation;
            l.unlock();
            std::optional<FilmFrame> frame = decoder->next();
            l.lock();
            if (stop) return;
            if (gen != generation) continue;   // a seek came in meanwhile
            if (!frame) {
                ended = true;
                if (onEnded) {
                    // The callback runs unlocked, so it may do work that needs this lock. A seek
                    // may slip in here and clear ended; the wait at the top of the loop looks at
                    // the fields afresh.
                    l.unlock();
                    onEnded();
                    l.lock();
                }
                continue;
            }
            bytes += frame->image->byteSize();
            queue.push_back(std::move(*frame));
        }
    }

    // Called from the main thread and returns without waiting for the decoder. Seeks that come
    // faster than the thread serves them collapse into the last: after 10, 20 and 30 in quick
    // succession, 10 may be skipped and 30 is where decoding goes on.
    void seek(double seconds) {
        {
            std::lock_guard<std::mutex> l(lock);
            ++generation;
            queue.clear();
            bytes = 0;
            ended = false;
            seekTo = seconds;
        }
        wake.notify_all();
    }

    // Ends the thread and waits for it, so it must not be called on the decoding thread or with
    // the lock held. It has to run before the pipeline is destroyed, as destroying a joinable
    // std::thread terminates the program. A second call finds nothing to join.
    void shutdown() {
        {
            std::lock_guard<std::mutex> l(lock);
            stop = true;
        }
        // Makes a blocked read return; without it the join below could wait as long as the read
        // does.
        if (decoder) decoder->abort();
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
};

// ---- the view ----

// The embedded control bar: a play/pause button on the left and the
// position along a track. A tap on the button plays or pauses; a tap on the
// track moves to that place in the film.
class MovieControlBar : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MovieControlBar() = default;

public:
    // Weak, because the player holds the view and the view holds this bar; a strong link would
    // close a cycle.
    base::Weak<MoviePlayer> player;

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& ctx, const gfx::Rect& rect) override {
        (void)rect;
        const gfx::Rect b = bounds();
        ctx.setFillColor(gfx::Color(0, 0, 0, 0.55f));
        ctx.fillRect(b);
        auto p = player.lock();
        const bool playing = p && p->playbackState() == MoviePlaybackState::Playing;
        const float cy = b.size.height / 2;
        ctx.setFillColor(gfx::Color(1, 1, 1, 0.95f));
        if (playing) {
            ctx.fillRect(gfx::Rect{12, cy - 8, 4, 16});
            ctx.fillRect(gfx::Rect{20, cy - 8, 4, 16});
        } else {
            ctx.beginPath();
            ctx.moveTo(12, cy - 8);
            ctx.lineTo(26, cy);
            ctx.lineTo(12, cy + 8);
            ctx.closePath();
            ctx.fillPath();
        }
        const gfx::Rect track = trackRect();
        if (track.size.width <= 0) return;
        ctx.setFillColor(gfx::Color(1, 1, 1, 0.35f));
        ctx.fillRect(track);
        const double total = p ? p->duration() : 0;
        // With no known length the bar stays empty, which also avoids dividing by zero. At 30 s of
        // 120 s, a track 200 wide is filled for 50.
        const double done = total > 0 ? std::clamp(p->currentPlaybackTime() / total, 0.0, 1.0) : 0.0;
        ctx.setFillColor(gfx::Color(1, 1, 1, 0.95f));
        ctx.fillRect(gfx::Rect{track.origin.x, track.origin.y, float(track.size.width * done), track.size.height});
    }

    // Starts 4 past the button and stops 10 short of the right edge: a bar 320 wide has a track
    // from 40 to 310, 270 wide. Below a width of 50 the result is zero or negative, so callers
    // test the width before using it.
    gfx::Rect trackRect() const {
        const gfx::Rect b = bounds();
        return gfx::Rect{kButtonWidth + 4, b.size.height / 2 - 2, b.size.width - kButtonWidth - 14, 4};
    }

    void tapped(gfx::Point at) {
        auto p = player.lock();
        if (!p) return;
        if (at.x < kButtonWidth) {
            if (p->playbackState() == MoviePlaybackState::Playing) p->pause();
            else p->play();
            return;
        }
        const gfx::Rect track = trackRect();
        if (track.size.width <= 0 || p->duration() <= 0) return;
        // On a bar 320 wide, a tap at x = 175 gives (175 - 40) / 270 = 0.5, the middle of the
        // film. Taps in the gap beside the track are clamped to its nearer end.
        const double fraction = std::clamp(double(at.x - track.origin.x) / track.size.width, 0.0, 1.0);
        p->setCurrentPlaybackTime(fraction * p->duration());
    }
};

// The player's view: the picture over the whole view, the control bar along
// its bottom edge.
class MovieView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MovieView() {
        setBackgroundColor(gfx::Color(0, 0, 0, 1));
        setClipsToBounds(true);
        picture = ui::ImageView::create();
        bar = base::make<MovieControlBar>();
    }

public:
    base::Strong<ui::ImageView> picture;
    base::Strong<MovieControlBar> bar;

    void build() {
        addSubview(picture);
        addSubview(bar);
        base::Weak<MovieControlBar> weakBar = bar;
        // The handler holds the bar weakly and does nothing once the bar is gone.
        bar->addGestureRecognizer(ui::TapGestureRecognizer::create(bar, [weakBar](ui::GestureRecognizer& g) {
            if (auto b = weakBar.lock()) b->tapped(g.locationInView(b.get()));
        }));
        bar->setUserInteractionEnabled(true);
        setUserInteractionEnabled(true);
        setNeedsLayout();
    }

    void layoutSubviews() override {
        const gfx::Rect b = bounds();
        picture->setFrame(gfx::Rect{0, 0, b.size.width, b.size.height});
        // A view lower than the bar gives it all its height: at 20 high, the bar is 20 and covers
        // the picture.
        const float h = std::min(kBarHeight, b.size.height);
        bar->setFrame(gfx::Rect{0, b.size.height - h, b.size.width, h});
    }
};

// ---- the sound ----

struct MoviePlayer::Sound {
    std::unique_ptr<Playback> playback;
};

// What the opening worker found.
struct MoviePlayer::Opened {
    std::unique_ptr<FilmDecoder> film;
    std::unique_ptr<AudioDecoder> sound;
    // Filled in on the main thread before the worker starts, so the worker does not ask the audio
    // output itself.
    bool wantSound = false;
    FilmDecoder::Refusal why = FilmDecoder::Refusal::Unreadable;
};

// ---- the player ----

base::Strong<MoviePlayer> MoviePlayer::create(const std::string& pathOrUrl) {
    auto player = base::make<MoviePlayer>(pathOrUrl);
    player->view_->bar->player = player;
    // Starts after make has returned, since opening hands out weak references to the finished
    // player.
    player->startOpening();
    return player;
}

MoviePlayer::MoviePlayer(std::string url) : url_(std::move(url)) {
    view_ = base::make<MovieView>();
    view_->build();
    view_->picture->setContentMode(contentModeFor(scalingMode_));
    livePlayers().push_back(this);
}

// Teardown takes the player off the list as well; forgetting it twice changes nothing.
MoviePlayer::~MoviePlayer() { forget(this); }

void MoviePlayer::waitForFirstPictures() {
    // A copy: nothing here makes or ends a player, but the list is the
    // main thread's and is read only once.
    const std::vector<MoviePlayer*> players = livePlayers();
    for (MoviePlayer* player : players) {
        if (!player->isLoaded() || player->failedToOpen() || player->readyForDisplay() || player->firstPictureWaited_)
            continue;
        // Set before the wait, so a film that yields no picture delays the clock once and not at
        // each later step.
        player->firstPictureWaited_ = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFirstPictureWait);
        while (player->queuedFrames() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Moves the loop to t in steps that end on sixtieths of a second, giving the films' real threads a
// chance to deliver between steps. Loop time stands still while waitForFirstPictures sleeps in
// real time.
void MoviePlayer::runClockWithFilms(base::RunLoop& loop, double t) {
    constexpr double kFramesPerSecond = 60;
    // An infinite t would never be reached, and NaN has no place on the clock.
    if (!std::isfinite(t)) return;
    while (loop.now() < t) {
        // The next frame boundary after now: at 0.02 s, 0.02 * 60 = 1.2, so the step ends at 2/60
        // = 0.033 s. The small addition lets a time a rounding error below a boundary count as
        // being on it, which avoids a step of almost no length.
        const double frameEnd = (std::floor(loop.now() * kFramesPerSecond + 1e-6) + 1) / kFramesPerSecond;
        loop.runUntil(std::min(t, frameEnd));
        // Work handed to worker threads is waited for, and what it posted
        // back (a film opened) is taken in at once: a film's worker may
        // have finished just before this look, its answer still queued.
        if (loop.tasksInFlight() > 0 || !livePlayers().empty()) loop.runUntilIdle();
        waitForFirstPictures();
    }
}

base::Strong<ui::View> MoviePlayer::view() const { return view_; }

void MoviePlayer::startOpening() {
    if (FakeMovie::isInstalled()) {
        fake_ = true;
        loaded_ = true;
        if (auto seconds = FakeMovie::open(url_)) {
            duration_ = *seconds;
            durationStated_ = true;
        } else {
            failed_ = true;
            TRACE("movie: %s cannot be opened", base::logFileName(url_).c_str());
        }
        return;
    }
    // Opening reads the file (or waits for the network): a worker does it.
    auto result = std::make_shared<std::unique_ptr<Opened>>(std::make_unique<Opened>());
    (*result)->wantSound = !AudioOutput::shared().isSilent();
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    std::string url = url_;
    // The worker touches its copy of the address and the shared result, and passes the weak
    // reference on without locking it, so the player itself is used on the main thread alone. If
    // it has gone by then, the decoders are freed along with the result.
    base::Worker::run([weak, url, result] {
        Opened& o = **result;
        o.film = FilmDecoder::open(url, 10.0, &o.why);
        if (o.film && o.film->hasSound() && o.wantSound) o.sound = AudioDecoder::open(url, 10.0);
        base::RunLoop::main().postFromAnyThread([weak, result] {
            if (auto self = weak.lock()) self->opened(std::move(*result));
        });
    });
}

void MoviePlayer::opened(std::unique_ptr<Opened> result) {
    // An answer that comes after release, or a second one, is dropped.
    if (isReleased() || loaded_) return;
    loaded_ = true;
    if (!result || !result->film) {
        openFailed(FilmDecoder::describe(result ? result->why : FilmDecoder::Refusal::Unreadable));
        return;
    }
    duration_ = result->film->duration();
    // Remembers whether the length came from the container. decoderEnded fills in duration_ later
    // when it did not, and must leave a stated length alone.
    durationStated_ = duration_ > 0;
    // Read before the film is moved into the pipeline below.
    const bool hasSound = result->film->hasSound();

    pipeline_ = std::make_shared<MoviePipeline>();
    pipeline_->decoder = std::move(result->film);
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    // Runs on the decoding thread, so it just posts to the main loop. It is set before the thread
    // starts and therefore needs no lock.
    pipeline_->onEnded = [weak] {
        base::RunLoop::main().postFromAnyThread([weak] {
            if (auto self = weak.lock()) self->decoderEnded();
        });
    };
    // A plain pointer is enough because teardown joins the thread while pipeline_ still holds the
    // object. A shared pointer inside the thread's own closure would keep the pipeline alive for
    // as long as the thread runs.
    MoviePipeline* pipe = pipeline_.get();
    pipeline_->thread = std::thread([pipe] { pipe->run(); });

    if (hasSound) {
        sound_ = std::make_unique<Sound>();
        Playback::Source source;
        source.url = url_;
        source.duration = result->sound ? result->sound->duration() : duration_;
        source.decoder = std::move(result->sound);
        // The end callback is empty: the film ends by the picture clock, even when its sound is
        // shorter.
        sound_->playback = std::make_unique<Playback>(weak, std::move(source), [] {});
    }

    if (playRequested_ && state_ == MoviePlaybackState::Playing) {
        // play() came while the film was opening: it starts now.
        playRequested_ = false;
        // The clock starts now, so time spent opening does not count as played.
        clockStart_ = base::RunLoop::main().now();
        scheduleEnd();
        startSound(position_);
        // Needed here because the state was already Playing, so no setState call follows to add
        // the observer.
        updateFrameObserver();
    } else if (shouldAutoplay_ && state_ == MoviePlaybackState::Stopped) {
        play();
    }
}

void MoviePlayer::openFailed(const std::string& why) {
    failed_ = true;
    TRACE("movie: %s %s", base::logFileName(url_).c_str(), why.c_str());
    base::logEvent("movie", "failed " + base::logFileName(url_));
    // A film nobody has asked to play fails without a finish notification; a later play() posts
    // it.
    if (playRequested_ || state_ != MoviePlaybackState::Stopped) {
        playRequested_ = false;
        setState(MoviePlaybackState::Stopped);
        postFinish(MovieFinishReason::PlaybackError);
    }
}

void MoviePlayer::teardown() {
    forget(this);
    base::RunLoop::main().cancel(this);
    if (frameToken_) base::RunLoop::main().removeFrameObserver(frameToken_);
    frameToken_ = 0;
    // Waits for the decoding thread, so no decoder call is running once this returns.
    if (pipeline_) pipeline_->shutdown();
    if (sound_ && sound_->playback) sound_->playback->shutdown();
    if (view_) view_->removeFromSuperview();
    Object::teardown();
}

// With position_ 10, clockStart_ 100 and the loop at 103.5, the answer is 13.5. While a play
// request waits for the film to open, clockStart_ means nothing yet and is left out. A duration of
// 0 means unknown and sets no upper limit.
double MoviePlayer::currentPlaybackTime() const {
    double t = position_;
    if (state_ == MoviePlaybackState::Playing && loaded_ && !failed_ && !playRequested_)
        t = position_ + (base::RunLoop::main().now() - clockStart_);
    if (duration_ > 0) t = std::min(t, duration_);
    return std::max(0.0, t);
}

void MoviePlayer::play() {
    if (fake_) FakeMovie::record("play", url_, currentPlaybackTime());
    // From here on frameTick may show pictures; before the first play() it leaves the queue alone.
    shownOnce_ = true;
    if (failed_) {
        // Each attempt on a film that cannot be opened ends at once.
        postFinish(MovieFinishReason::PlaybackError);
        return;
    }
    if (state_ == MoviePlaybackState::Playing) return;
    if (!loaded_) {
        // The state reads Playing at once, but the clock and sound wait until opened() sees this
        // flag.
        playRequested_ = true;
        setState(MoviePlaybackState::Playing);
        return;
    }
    if (duration_ > 0 && position_ >= duration_) position_ = 0;
    // Set before scheduleEnd, which works out the time left from the current position.
    clockStart_ = base::RunLoop::main().now();
    setState(MoviePlaybackState::Playing);
    scheduleEnd();
    startSound(position_);
    if (fake_ && !readyForDisplay_) {
        // The stand-in's first picture shows as it starts.
        readyForDisplay_ = true;
        base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
        base::RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                base::NotificationCenter::defaultCenter().post(base::MovieReadyForDisplayDidChange,
                                                               base::Value::object(weak));
        });
    }
}

void MoviePlayer::pause() {
    if (fake_) FakeMovie::record("pause", url_, currentPlaybackTime());
    if (state_ != MoviePlaybackState::Playing) return;
    // Taken while the state is still Playing, since afterwards the time since clockStart_ is no
    // longer added.
    position_ = currentPlaybackTime();
    // Withdraws a play() still waiting for the film to open, so opened() does not start it.
    playRequested_ = false;
    base::RunLoop::main().cancel(this, kEndTag);
    if (sound_) sound_->playback->pause();
    setState(MoviePlaybackState::Paused);
}

void MoviePlayer::stop() {
    if (fake_) FakeMovie::record("stop", url_, currentPlaybackTime());
    playRequested_ = false;
    base::RunLoop::main().cancel(this, kEndTag);
    // Worked out before position_ is cleared. A film still at its beginning keeps its queued
    // pictures and is not decoded anew.
    const bool moved = position_ != 0 || state_ == MoviePlaybackState::Playing;
    position_ = 0;
    stopSound(false);
    if (moved) seekPipeline(0);
    setState(MoviePlaybackState::Stopped);
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (!std::isfinite(seconds) || !loaded_ || failed_) return;
    // In a film of 60 s, 75 becomes 60 and -3 becomes 0. With an unknown length just the lower
    // limit holds.
    seconds = std::max(0.0, duration_ > 0 ? std::min(seconds, duration_) : seconds);
    position_ = seconds;
    seekPipeline(seconds);
    if (state_ == MoviePlaybackState::Playing) {
        // Elapsed time counts from the new position; with the old start, the time already played
        // would be added again.
        clockStart_ = base::RunLoop::main().now();
        base::RunLoop::main().cancel(this, kEndTag);
        scheduleEnd();
        if (sound_) sound_->playback->setCurrentTime(seconds);
    } else if (sound_) {
        sound_->playback->setCurrentTime(seconds);
    }
    updateControls();
}

void MoviePlayer::setScalingMode(MovieScalingMode mode) {
    scalingMode_ = mode;
    view_->picture->setContentMode(contentModeFor(mode));
}

void MoviePlayer::setControlStyle(MovieControlStyle style) {
    controlStyle_ = style;
    updateControls();
}

void MoviePlayer::setShouldAutoplay(bool autoplay) { shouldAutoplay_ = autoplay; }

void MoviePlayer::setRepeatMode(MovieRepeatMode mode) { repeatMode_ = mode; }

gfx::ImagePtr MoviePlayer::currentImage() const { return view_->picture->image(); }

std::size_t MoviePlayer::queuedFrames() const {
    if (!pipeline_) return 0;
    std::lock_guard<std::mutex> l(pipeline_->lock);
    return pipeline_->queue.size();
}

void MoviePlayer::setState(MoviePlaybackState state) {
    // Setting the same state again logs and posts nothing.
    if (state == state_) return;
    state_ = state;
    if (state == MoviePlaybackState::Playing) base::logEvent("movie", "play " + base::logFileName(url_));
    else if (state == MoviePlaybackState::Paused) base::logEvent("movie", "pause " + base::logFileName(url_));
    else if (state == MoviePlaybackState::Stopped) base::logEvent("movie", "stop " + base::logFileName(url_));
    updateControls();
    updateFrameObserver();
    postState();
}

// Call this after changing the state, playRequested_, shownOnce_ or readyForDisplay_, as it
// decides from them. A frameToken_ of 0 means that no observer is installed.
void MoviePlayer::updateFrameObserver() {
    // Pictures are taken out at frame ticks only while the film plays, or
    // until the first picture of a started film has shown; a film that
    // waits costs the loop nothing.
    const bool needed = pipeline_ && !isReleased() &&
                        ((state_ == MoviePlaybackState::Playing && !playRequested_) || (shownOnce_ && !readyForDisplay_));
    if (needed && !frameToken_) {
        base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
        frameToken_ = base::RunLoop::main().addFrameObserver(weak, [weak](double) {
            if (auto self = weak.lock()) self->frameTick();
        });
    } else if (!needed && frameToken_) {
        base::RunLoop::main().removeFrameObserver(frameToken_);
        frameToken_ = 0;
    }
}

// Posted, so listeners run after the caller has finished its changes. The notification does not
// carry the state: after a quick pause and play, both notifications find the player Playing.
void MoviePlayer::postState() {
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    base::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            base::NotificationCenter::defaultCenter().post(base::MoviePlaybackStateDidChange, base::Value::object(weak));
    });
}

void MoviePlayer::postFinish(MovieFinishReason reason) {
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    base::RunLoop::main().post([weak, reason] {
        if (auto self = weak.lock())
            base::NotificationCenter::defaultCenter().post(
                base::MoviePlaybackDidFinish, base::Value::object(weak),
                base::Value::dict({{base::MoviePlaybackDidFinishReasonKey, base::Value(int(reason))}}));
    });
}

// Replaces the timer already set, so at most one end is pending. At 30 s in a film of 90 s it
// fires 60 s later. With an unknown length there is no timer until decoderEnded supplies one.
void MoviePlayer::scheduleEnd() {
    base::RunLoop::main().cancel(this, kEndTag);
    if (state_ != MoviePlaybackState::Playing || duration_ <= 0) return;
    const double left = duration_ - currentPlaybackTime();
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    base::RunLoop::main().performAfter(
        left, weak,
        [weak] {
            if (auto self = weak.lock()) self->reachedEnd();
        },
        kEndTag);
}

void MoviePlayer::reachedEnd() {
    if (state_ != MoviePlaybackState::Playing) return;
    if (repeatMode_ == MovieRepeatMode::One) {
        // The next pass starts where this one ended on the clock, so the
        // passes do not drift.
        clockStart_ = clockStart_ + (duration_ - position_);
        // Cleared after the clock start has used it. From position 4 of a 10 s film started at
        // 100, the next pass starts at 106; if the timer fires at 106.02, playback is already 0.02
        // s in.
        position_ = 0;
        seekPipeline(0);
        startSound(0);
        scheduleEnd();
        return;
    }
    position_ = 0;
    stopSound(false);
    // Refills the queue from the beginning, ready for another play().
    seekPipeline(0);
    setState(MoviePlaybackState::Stopped);
    postFinish(MovieFinishReason::PlaybackEnded);
}

void MoviePlayer::decoderEnded() {
    if (!pipeline_ || durationStated_) return;
    {
        std::lock_guard<std::mutex> l(pipeline_->lock);
        // A seek made after the thread reported the end has cleared this flag, and the report is
        // then out of date.
        if (!pipeline_->ended) return;
    }
    // A film whose container did not say how long it is ends after its last
    // picture.
    duration_ = std::max(duration_, currentPlaybackTime());
    if (state_ == MoviePlaybackState::Playing) {
        // What is still queued shows first.
        double lastQueued = 0;
        {
            std::lock_guard<std::mutex> l(pipeline_->lock);
            if (!pipeline_->queue.empty()) lastQueued = pipeline_->queue.back().time;
        }
        // With the clock at 41 s and the last queued picture at 42.5 s, the length becomes 42.5
        // and the end comes 1.5 s later.
        duration_ = std::max(duration_, lastQueued);
        // A length of 0 would count as unknown and scheduleEnd would set no timer, so the film
        // would stay Playing.
        if (duration_ <= 0) duration_ = 0.001;
        scheduleEnd();
    }
}

void MoviePlayer::frameTick() {
    if (!pipeline_ || !shownOnce_) return;
    const bool playing = state_ == MoviePlaybackState::Playing && !playRequested_;
    const double at = currentPlaybackTime();
    gfx::ImagePtr show;
    bool took = false;
    {
        // Pictures that are late are dropped in favour of the newest due one: at 1.00 s with 0.92,
        // 0.96, 1.00 and 1.04 queued, 1.00 is shown and 1.04 stays.
        std::lock_guard<std::mutex> l(pipeline_->lock);
        auto& q = pipeline_->queue;
        if (playing || !readyForDisplay_) {
            // The newest picture that is due; a first picture shows even
            // before its time, so the film is never blank once it has one.
            while (!q.empty() && (q.front().time <= at + 1e-6 || (!readyForDisplay_ && !show))) {
                show = q.front().image;
                // The smaller value is taken off, so the unsigned count cannot wrap below zero.
                pipeline_->bytes -= std::min(pipeline_->bytes, show->byteSize());
                q.pop_front();
                took = true;
            }
        }
    }
    // Room has been made, so the decoding thread may go on. This and the drawing happen after the
    // lock is released, to keep that thread from waiting on the view.
    if (took) pipeline_->wake.notify_all();
    if (show) showFrame(show);
    if (playing) {
        syncSound();
        if (controlStyle_ != MovieControlStyle::None) view_->bar->setNeedsDisplay();
    }
}

void MoviePlayer::showFrame(const gfx::ImagePtr& image) {
    view_->picture->setImage(image);
    if (readyForDisplay_) return;
    readyForDisplay_ = true;
    // A film that is not playing needed ticks just for its first picture, so the observer can go
    // now.
    updateFrameObserver();
    base::Weak<MoviePlayer> weak = weakSelf<MoviePlayer>();
    base::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            base::NotificationCenter::defaultCenter().post(base::MovieReadyForDisplayDidChange,
                                                           base::Value::object(weak));
    });
}

void MoviePlayer::seekPipeline(double seconds) {
    if (pipeline_) pipeline_->seek(seconds);
}

void MoviePlayer::startSound(double at) {
    if (!sound_) return;
    // The position is set first, so playing starts at the picture's place. Whether play() succeeds
    // is not looked at: the pictures run on without sound.
    sound_->playback->setCurrentTime(at);
    sound_->playback->play();
}

std::optional<double> MoviePlayer::soundTime() const {
    if (!sound_) return std::nullopt;
    return sound_->playback->currentTime();
}

void MoviePlayer::syncSound() {
    if (!sound_ || !sound_->playback->isPlaying()) return;
    const double picture = currentPlaybackTime();
    const double heard = sound_->playback->currentTime();
    // The sound follows the picture, not the reverse. With the picture at 10.0, sound at 10.15 is
    // left alone and sound at 10.25 is moved back. Past the end of a shorter sound track there is
    // nothing to move to.
    if (std::fabs(heard - picture) > kMaxDrift && picture < sound_->playback->duration())
        sound_->playback->setCurrentTime(picture);
}

void MoviePlayer::stopSound(bool keep) {
    if (!sound_) return;
    if (keep) sound_->playback->pause();
    else sound_->playback->stop();
}

void MoviePlayer::updateControls() {
    if (!view_) return;
    view_->bar->setHidden(controlStyle_ == MovieControlStyle::None);
    // Set along with hiding, so a bar that is not shown takes no taps.
    view_->bar->setUserInteractionEnabled(controlStyle_ != MovieControlStyle::None);
    view_->bar->setNeedsDisplay();
}

} // namespace media
