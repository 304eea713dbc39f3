// The item player (end by notification, rate, seek, sources that fail) and
// the stand-in sounds used by the screens' tests.
#include "platform/media/ItemPlayer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/FakeAudio.h"
#include "platform/media/PlayerItem.h"

#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace item_player_test {

using media::ItemPlayer;
using media::PlayerItem;
using media::testing::writeSineWav;

base::RunLoop& loop() { return base::RunLoop::main(); }

// Records the times at which an item's end notification arrives.
struct EndWatcher : base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    EndWatcher() = default;

public:
    std::vector<double> times;
    // The end handler lets go of this player, which lets a test destroy a player from inside its
    // own end notification.
    base::Strong<ItemPlayer> dropOnEnd;
    static base::Strong<EndWatcher> watch(const base::Strong<PlayerItem>& item) {
        auto w = base::make<EndWatcher>();
        // The handler captures a plain pointer so that it does not itself keep the watcher alive.
        // The watcher is passed as the observer and the item, weakly, as the filter.
        EndWatcher* raw = w.get();
        base::NotificationCenter::defaultCenter().addObserver(
            w, base::PlayerItemDidPlayToEnd, base::Value::object(base::Weak<base::Object>(item)),
            [raw](const base::Notification&) {
                raw->times.push_back(loop().now());
                raw->dropOnEnd.reset();
            });
        return w;
    }
};

TEST(ItemPlayerTest, FileItemEndsWithItsNotification) {
    auto item = PlayerItem::create(writeSineWav("item.wav", 0.5));
    EXPECT_EQ(item->status(), PlayerItem::Status::Ready);
    ASSERT_TRUE(item->duration());
    EXPECT_DOUBLE_EQ(*item->duration(), 0.5);
    auto other = PlayerItem::create(writeSineWav("other.wav", 0.25));
    auto watcher = EndWatcher::watch(item);
    auto otherWatcher = EndWatcher::watch(other);

    auto player = ItemPlayer::create(item);
    EXPECT_EQ(player->currentItem(), item);
    EXPECT_EQ(player->rate(), 0.0f);
    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    // 0.2 s play, 1.0 s pass in the pause and the last 0.3 s play after it, so the end comes at
    // 0.2 + 1.0 + 0.3 = 1.5.
    loop().runFor(0.2);
    player->setRate(0.0f);    // paused for a second
    loop().runFor(1.0);
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    player->setRate(1.0f);
    loop().runFor(2.0);
    ASSERT_EQ(watcher->times.size(), 1u);
    EXPECT_DOUBLE_EQ(watcher->times[0], 1.5);
    EXPECT_TRUE(otherWatcher->times.empty());   // the filter is the item
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);   // stays at the end
}

TEST(ItemPlayerTest, SeekMovesTheEndAndTheObserverMayDropThePlayer) {
    auto item = PlayerItem::create(writeSineWav("two.wav", 2.0));
    auto watcher = EndWatcher::watch(item);
    watcher->dropOnEnd = ItemPlayer::create(item);
    // The watcher holds the only strong reference; this weak one shows whether dropping it inside
    // the end notification really destroyed the player.
    base::Weak<ItemPlayer> weak = watcher->dropOnEnd;
    watcher->dropOnEnd->play();
    loop().runFor(0.25);
    // The seek leaves 1.0 s of the 2.0 s to play from time 0.25, which moves the end from 2.0 to
    // 1.25.
    watcher->dropOnEnd->seek(1.0);
    EXPECT_DOUBLE_EQ(watcher->dropOnEnd->currentTime(), 1.0);
    loop().runFor(3.0);
    ASSERT_EQ(watcher->times.size(), 1u);
    EXPECT_DOUBLE_EQ(watcher->times[0], 1.25);
    EXPECT_TRUE(weak.expired());
}

TEST(ItemPlayerTest, UnreadableSourceNeverPlaysNorEnds) {
    for (std::string url : {media::testing::scratchDir() + "/none.mp3", std::string("ftp://example.org/a.mp3"),
                            std::string("")}) {
        auto item = PlayerItem::create(url);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status(), PlayerItem::Status::Failed) << url;
        auto watcher = EndWatcher::watch(item);
        auto player = ItemPlayer::create(item);
        player->seek(3.0);
        player->play();
        // The rate reports what was asked for, not whether anything plays: it reads 1 even for a
        // failed item.
        EXPECT_EQ(player->rate(), 1.0f);
        loop().runFor(10.0);
        EXPECT_TRUE(watcher->times.empty()) << url;
        EXPECT_FALSE(player->duration()) << url;
    }
    // A player without an item takes play() and simply has no duration.
    auto none = ItemPlayer::create(nullptr);
    none->play();
    loop().runFor(1.0);
    EXPECT_FALSE(none->duration());
}

TEST(FakeAudioTest, DurationsFromTableOrSidecarAndRecordedCalls) {
    media::FakeAudio::install();
    const std::string dir = media::testing::scratchDir();
    const std::string music = dir + "/music.mp3";          // no file at all
    const std::string click = dir + "/click.wav";
    // The sidecar's name is the whole sound path with .duration added, here click.wav.duration;
    // the test never writes click.wav itself.
    std::ofstream(click + ".duration") << "1.25\n";
    media::FakeAudio::setDuration(music, 3.0);

    EXPECT_FALSE(media::AudioPlayer::create(dir + "/missing.mp3"));
    auto player = media::AudioPlayer::create(music);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    player->play();
    loop().runFor(1.0);
    player->pause();
    player->setCurrentTime(0.0);
    loop().runFor(1.0);
    player->stop();
    player.reset();   // a release is not a call
    EXPECT_EQ(media::FakeAudio::ops(music), (std::vector<std::string>{"open", "play", "pause", "seek", "stop"}));
    const auto& calls = media::FakeAudio::calls();
    // The failed open of missing.mp3 is recorded too and takes index 0, so the calls for music run
    // from 1 (open) to 5 (stop).
    ASSERT_GE(calls.size(), 6u);
    EXPECT_DOUBLE_EQ(calls[2].time, 0.0);       // play
    EXPECT_DOUBLE_EQ(calls[3].time, 1.0);       // pause
    EXPECT_DOUBLE_EQ(calls[3].position, 1.0);
    EXPECT_DOUBLE_EQ(calls[5].time, 2.0);       // stop

    auto item = PlayerItem::create(click);
    ASSERT_EQ(item->status(), PlayerItem::Status::Ready);
    EXPECT_DOUBLE_EQ(*item->duration(), 1.25);
    auto watcher = EndWatcher::watch(item);
    auto itemPlayer = ItemPlayer::create(item);
    itemPlayer->play();
    loop().runFor(2.0);
    ASSERT_EQ(watcher->times.size(), 1u);
    // The clock already stood at 2.0 when this item started, and 2.0 + 1.25 = 3.25.
    EXPECT_DOUBLE_EQ(watcher->times[0], 3.25);
}

TEST(FakeAudioTest, ResetUninstallsIt) {
    EXPECT_FALSE(media::FakeAudio::isInstalled());
    EXPECT_TRUE(media::FakeAudio::calls().empty());
}

} // namespace item_player_test
