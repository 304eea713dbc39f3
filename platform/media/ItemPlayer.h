#pragma once
// Plays one PlayerItem. rate() is 0 while paused and 1 while playing (also
// while the item is still loading, or failed). At the end of the item the
// rate becomes 0, the position stays at the end, and PlayerItemDidPlayToEnd
// is posted on the main thread with the item as its object. A request to
// play an item that cannot be played (it failed to load, at once or later,
// or its sound cannot be started) posts PlayerItemFailedToPlayToEnd instead,
// on a later turn of the main loop, never inside the call that asked to
// play. Main thread only.
#include "platform/base/Object.h"

#include <memory>
#include <optional>

namespace media {

// Posted instead of base::PlayerItemDidPlayToEnd when an item cannot be
// played; the object is the item.
inline constexpr char PlayerItemFailedToPlayToEnd[] = "PlayerItemFailedToPlayToEnd";

class Playback;
class PlayerItem;

class ItemPlayer : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit ItemPlayer(base::Strong<PlayerItem> item);

public:
    // A null item gives a player that never plays.
    static base::Strong<ItemPlayer> create(const base::Strong<PlayerItem>& item);
    ~ItemPlayer() override;

    const base::Strong<PlayerItem>& currentItem() const { return item_; }

    void play();
    void pause();
    float rate() const { return rate_; }
    // 0 pauses; any other rate plays at normal speed.
    void setRate(float rate);
    // Clamped to the item's duration once it is known.
    void seek(double seconds);
    double currentTime() const;
    std::optional<double> duration() const;

protected:
    void teardown() override;

private:
    friend class PlayerItem;
    void itemReady();
    void itemFailed();
    void finished();
    void failSoon();

    base::Strong<PlayerItem> item_;
    std::unique_ptr<Playback> playback_;
    float rate_ = 0;
    double pendingSeek_ = 0;
};

} // namespace media
