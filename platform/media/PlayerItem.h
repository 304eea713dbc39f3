#pragma once
// A sound to be played by an ItemPlayer: a file, or an http/https address.
// Making one never fails. A file is opened at once; an online source on a
// worker thread, with its duration none until it has answered. A source
// that cannot be read stays Failed: its players never play, and report the
// failure when asked to play (ItemPlayer).
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

class AudioDecoder;
class ItemPlayer;

class PlayerItem : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PlayerItem(std::string url);

public:
    enum class Status { Loading, Ready, Failed };

    static base::Strong<PlayerItem> create(const std::string& url);
    ~PlayerItem() override;

    const std::string& url() const { return url_; }
    Status status() const { return status_; }
    // None until known (and for ever when the source failed).
    std::optional<double> duration() const { return duration_; }

protected:
    void teardown() override;

private:
    friend class ItemPlayer;
    void loaded(std::unique_ptr<AudioDecoder> decoder);
    void attach(const base::Strong<ItemPlayer>& player);
    std::unique_ptr<AudioDecoder> takeDecoder();

    std::string url_;
    Status status_ = Status::Loading;
    std::optional<double> duration_;
    bool fake_ = false;
    std::unique_ptr<AudioDecoder> decoder_;
    std::vector<base::Weak<ItemPlayer>> players_;
};

} // namespace media
