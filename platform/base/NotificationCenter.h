#pragma once
// Synchronous notifications on the main thread.
//
// Observers are held weakly and called in the order they were added. A post
// works on a snapshot: an observer added during a post is not called by it,
// and one removed (or gone) during it is skipped. Posting re-entrantly is
// allowed. Events from other threads go through postFromAnyThread first.
#include "platform/base/Object.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace base {

struct Notification {
    std::string name;
    Value object;     // the sender (object kind) or a payload value
    Value userInfo;   // a dict or null
};

class NotificationCenter;

// Handle of one observation; remove() is idempotent. Copies refer to the
// same observation. Dropping the token does not remove the observation.
class ObserverToken {
public:
    ObserverToken() = default;
    void remove();
    bool isActive() const;
    std::uint64_t id() const { return id_; }

private:
    friend class NotificationCenter;
    explicit ObserverToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An empty name matches every name; a null object matches every sender.
    // An object-kind filter matches by identity, another kind by equality.
    // An empty observer pointer means the observation lives until removed.
    ObserverToken addObserver(const Weak<Object>& observer, const std::string& name,
                              const Value& object, Callback callback);
    void removeObserver(const Object* observer);
    void removeObserver(const Object* observer, const std::string& name);
    void removeObserver(const ObserverToken& token);

    void post(const std::string& name, const Value& object = {}, const Value& userInfo = {});

    bool isActive(const ObserverToken& token) const;
    // Live observations (gone observers are not counted).
    std::size_t observerCount() const;
    void resetForTests();

private:
    NotificationCenter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Names posted by the platform.
inline constexpr char DeviceOrientationDidChange[] = "DeviceOrientationDidChange";
inline constexpr char AppDidBecomeActive[] = "AppDidBecomeActive";
inline constexpr char AppWillResignActive[] = "AppWillResignActive";
inline constexpr char AppDidEnterBackground[] = "AppDidEnterBackground";
inline constexpr char AppWillEnterForeground[] = "AppWillEnterForeground";
inline constexpr char AppWillTerminate[] = "AppWillTerminate";
inline constexpr char PlayerItemDidPlayToEnd[] = "PlayerItemDidPlayToEnd";
inline constexpr char MoviePlaybackStateDidChange[] = "MoviePlaybackStateDidChange";
inline constexpr char MovieReadyForDisplayDidChange[] = "MovieReadyForDisplayDidChange";
inline constexpr char MoviePlaybackDidFinish[] = "MoviePlaybackDidFinish";
inline constexpr char CaptureDidStartRunning[] = "CaptureDidStartRunning";
// User-info key of MoviePlaybackDidFinish: 0 ended, 1 error, 2 user exited.
inline constexpr char MoviePlaybackDidFinishReasonKey[] = "reason";

} // namespace base
