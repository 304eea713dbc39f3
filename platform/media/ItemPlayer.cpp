/*
 * Connects a PlayerItem that may still be loading to the Playback that sounds it. The player
 * attaches itself to the item, and itemReady builds the Playback; until then seek and rate
 * requests wait in pendingSeek_ and rate_, which itemReady applies in that order. Requests that
 * cannot be met go through failSoon, which posts on a later turn of the main loop, while a normal
 * end arrives through finished.
 */
#include "platform/media/ItemPlayer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/Playback.h"
#include "platform/media/PlayerItem.h"

#include <cmath>

namespace media {

namespace {
constexpr char kFailTag[] = "media.itemplayer.fail";
}

ItemPlayer::ItemPlayer(base::Strong<PlayerItem> item) : item_(std::move(item)) {}
ItemPlayer::~ItemPlayer() = default;

base::Strong<ItemPlayer> ItemPlayer::create(const base::Strong<PlayerItem>& item) {
    auto player = base::make<ItemPlayer>(item);
    if (item) {
        item->attach(player);
        // An item that loaded earlier is picked up here. A repeated call does no harm, because
        // itemReady returns once playback_ exists.
        if (item->status() == PlayerItem::Status::Ready) player->itemReady();
    }
    return player;
}

void ItemPlayer::teardown() {
    base::RunLoop::main().cancel(this, kFailTag);
    // The end callback given to Playback captures a bare this, so playback is shut down before the
    // object goes.
    if (playback_) playback_->shutdown();
    base::Object::teardown();
}

void ItemPlayer::itemReady() {
    if (playback_ || !item_ || isReleased()) return;
    Playback::Source source;
    source.url = item_->url();
    source.duration = item_->duration().value_or(0.0);
    source.decoder = item_->takeDecoder();
    source.fake = item_->fake_;
    playback_ = std::make_unique<Playback>(base::Weak<base::Object>(weakSelf<ItemPlayer>()), std::move(source),
                                           [this] { finished(); });
    playback_->rewindAtEnd = false;
    // The remembered position goes in before play(), so the sound starts there and not at 0.
    if (pendingSeek_ > 0) playback_->setCurrentTime(pendingSeek_);
    if (rate_ != 0 && !playback_->play()) failSoon();
}

void ItemPlayer::itemFailed() {
    // A paused player stays quiet; a later setRate finds the item Failed and reports it then.
    if (rate_ != 0 && !isReleased()) failSoon();
}

void ItemPlayer::failSoon() {
    auto weak = weakSelf<ItemPlayer>();
    // Replaces a notice still waiting, so several failed requests in one turn give one
    // notification.
    base::RunLoop::main().cancel(this, kFailTag);
    base::RunLoop::main().performAfter(
        0, weak,
        [weak] {
            auto me = weak.lock();
            if (!me || me->isReleased()) return;
            base::Strong<PlayerItem> item = me->item_;
            base::NotificationCenter::defaultCenter().post(media::PlayerItemFailedToPlayToEnd,
                                                           base::Value::object(base::Weak<base::Object>(item)));
        },
        kFailTag);
}

void ItemPlayer::play() { setRate(1.0f); }
void ItemPlayer::pause() { setRate(0.0f); }

void ItemPlayer::setRate(float rate) {
    if (std::isnan(rate) || isReleased()) return;
    // Any rate but 0 becomes 1, so 0.5 and -2 both play at normal speed.
    rate_ = rate == 0 ? 0.0f : 1.0f;
    // Pausing before the loop turns takes back a failure notice that has not been posted yet.
    if (rate_ == 0) base::RunLoop::main().cancel(this, kFailTag);
    if (rate_ != 0 && item_ && item_->status() == PlayerItem::Status::Failed) {
        failSoon();
        return;
    }
    if (!playback_) return;
    if (rate_ == 0)
        playback_->pause();
    else if (!playback_->play())
        failSoon();
}

void ItemPlayer::seek(double seconds) {
    if (std::isnan(seconds)) return;
    if (playback_) playback_->setCurrentTime(seconds);
    else pendingSeek_ = std::max(0.0, seconds);
}

double ItemPlayer::currentTime() const { return playback_ ? playback_->currentTime() : pendingSeek_; }

std::optional<double> ItemPlayer::duration() const {
    return item_ ? item_->duration() : std::nullopt;
}

void ItemPlayer::finished() {
    // Cleared before posting: a listener may call play() again, and a later reset would overwrite
    // its rate.
    rate_ = 0;
    base::Strong<PlayerItem> item = item_;
    base::NotificationCenter::defaultCenter().post(base::PlayerItemDidPlayToEnd,
                                                   base::Value::object(base::Weak<base::Object>(item)));
}

} // namespace media
