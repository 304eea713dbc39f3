#pragma once
// File player: background music, page-turn and gallery sounds.
//
//   auto player = media::AudioPlayer::create(path);   // none when unreadable
//   player->delegate = someDelegate;                   // held weakly
//   player->setNumberOfLoops(-1);                      // for ever
//   player->play();
//
// The end of the last pass calls the delegate's didFinishPlaying on the main
// run loop, with the position back at 0. stop() pauses and lets the source
// go but keeps currentTime (callers rewind with setCurrentTime(0)). Main
// thread only.
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>

namespace media {

class AudioPlayer;
class Playback;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // After the last pass. Always `successfully` here: a sound whose
    // decoding fails part-way ends where its decoding stopped.
    virtual void didFinishPlaying(AudioPlayer& player, bool successfully) {
        (void)player;
        (void)successfully;
    }
};

class AudioPlayer : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit AudioPlayer(std::string url);

public:
    // From a path or a file:// address. None when the file is missing, is
    // not a sound, cannot be decoded, or lasts more than 12 hours.
    static base::Strong<AudioPlayer> create(const std::string& pathOrFileUrl);
    ~AudioPlayer() override;

    std::weak_ptr<AudioPlayerDelegate> delegate;

    bool prepareToPlay();
    // Starts or resumes; a no-op answering true while playing.
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);   // clamped to [0, duration]
    // Extra passes after the first; any negative number plays for ever.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);
    float volume() const;                  // 0 to 1
    void setVolume(float volume);

    const std::string& url() const { return url_; }

protected:
    void teardown() override;

private:
    void finished(bool successfully);

    std::string url_;
    std::unique_ptr<Playback> playback_;
};

// Seconds of a file or online sound without decoding it (the container's
// figure, or for local files the sum of its packets). An online source that
// has not answered within `timeoutSeconds` gives none. Blocks the caller.
std::optional<double> probeDuration(const std::string& url, double timeoutSeconds = 10.0);

} // namespace media
