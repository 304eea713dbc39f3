/*
 * Opens a sound source and tells the attached players how it went. A fake source settles inside
 * create(), a local file does so through loaded(), and an online one reaches loaded() later from a
 * worker by way of the main loop. The status leaves Loading once and does not return to it.
 */
#include "platform/media/PlayerItem.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Worker.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/FakeAudio.h"
#include "platform/media/ItemPlayer.h"

#include <algorithm>

namespace media {

PlayerItem::PlayerItem(std::string url) : url_(std::move(url)) {}
PlayerItem::~PlayerItem() = default;

base::Strong<PlayerItem> PlayerItem::create(const std::string& url) {
    auto item = base::make<PlayerItem>(url);
    if (FakeAudio::isInstalled()) {
        item->fake_ = true;
        item->duration_ = FakeAudio::open(url);
        item->status_ = item->duration_ ? Status::Ready : Status::Failed;
        return item;
    }
    auto where = AudioDecoder::locate(url);
    if (!where) {
        item->status_ = Status::Failed;
    } else if (!where->online) {
        item->loaded(AudioDecoder::open(url));
    } else {
        // The network answers on a worker; the result comes back to the
        // main loop, where a released item drops it.
        struct Result {
            std::unique_ptr<AudioDecoder> decoder;
        };
        // Only a weak reference crosses to the worker, so a slow network does not keep a released
        // item alive.
        base::Weak<PlayerItem> weak = item;
        base::Worker::run([weak, url] {
            // The shared holder lets the move-only decoder travel inside copyable closures.
            auto result = std::make_shared<Result>();
            result->decoder = AudioDecoder::open(url, 10.0);
            base::RunLoop::main().postFromAnyThread([weak, result] {
                if (auto self = weak.lock()) self->loaded(std::move(result->decoder));
            });
        });
    }
    return item;
}

void PlayerItem::teardown() {
    players_.clear();
    decoder_.reset();
    base::Object::teardown();
}

void PlayerItem::loaded(std::unique_ptr<AudioDecoder> decoder) {
    if (status_ != Status::Loading) return;
    if (!decoder) {
        status_ = Status::Failed;
        // Iterates over a copy, because a player's reaction may attach to this item and change
        // players_.
        auto players = players_;
        for (const auto& weak : players)
            if (auto player = weak.lock()) player->itemFailed();
        return;
    }
    duration_ = decoder->duration();
    // Duration, decoder and status are all set before itemReady() runs, so a player can take the
    // decoder from within that call.
    decoder_ = std::move(decoder);
    status_ = Status::Ready;
    auto players = players_;
    for (const auto& weak : players)
        if (auto player = weak.lock()) player->itemReady();
}

void PlayerItem::attach(const base::Strong<ItemPlayer>& player) {
    // Expired entries are pruned at each attach, which keeps the list from growing as players come
    // and go.
    players_.erase(std::remove_if(players_.begin(), players_.end(), [](const auto& w) { return w.expired(); }),
                   players_.end());
    players_.push_back(player);
}

// Hands the opened decoder over once; later callers get null.
std::unique_ptr<AudioDecoder> PlayerItem::takeDecoder() { return std::move(decoder_); }

} // namespace media
