#pragma once
// A marker file that tells every process "a live process uses this": the
// file stays locked for as long as its OwnerMarker lives. The lock goes with
// the process, also when it is killed, so a marker that nobody holds belongs
// to a process that has ended, and what it marks may be swept.
//
// The marker holds the owner's process id, for a person looking at the
// folder; ownership itself is the lock, so a reused process id never makes a
// dead owner look alive.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class OwnerMarker {
public:
    // Makes the marker at path, locked, replacing one that nobody holds.
    // Claiming is atomic: of several processes claiming one marker at once,
    // at most one gets it. None when a live owner holds it, when something
    // other than a regular file (a link, a folder) is at path, or when it
    // cannot be made.
    static std::unique_ptr<OwnerMarker> claim(const std::string& path);
    // True when a live process (this one included) holds the marker at path.
    // A missing file, a link or anything but a regular file is held by nobody.
    static bool isHeld(const std::string& path);
    // Runs remove (which takes away what the marker at path marks) while
    // holding that marker, when no live process holds it; the marker goes
    // afterwards. Holding it first is what makes this safe: a process
    // claiming the marker meanwhile either finds it held (and takes
    // another) or holds it already, and then nothing is removed. Answers
    // whether remove ran.
    static bool removeUnowned(const std::string& path, const std::function<void()>& remove);

    // claim() makes its marker under a temporary name beside path: "." +
    // the marker's name + ".claim-" + six letters or digits. The marker's
    // name for such a name, none for any other.
    static std::optional<std::string> claimedMarkerName(std::string_view name);
    // Removes the temporary at path of a claim cut short (its process killed
    // mid-way), when it is one: a regular file of this user, old enough that
    // no claim can be starting on it, and not held by a live claimer (see
    // Files::removeLeftover). Answers whether it went.
    static bool removeStaleClaim(const std::string& path);

    // Removes the marker (when it is still this one's) and lets go of it.
    ~OwnerMarker();
    OwnerMarker(const OwnerMarker&) = delete;
    OwnerMarker& operator=(const OwnerMarker&) = delete;

    const std::string& path() const { return path_; }

    // Test seams: called by isHeld when it found the marker at path held by
    // nobody, just before it answers; and by a take-over of a marker nobody
    // held, after opening that marker and before locking it. Cleared with
    // nullptr.
    static void setAfterUnheldLookHookForTests(std::function<void(const std::string& path)> hook);
    static void setBeforeTakeOverLockHookForTests(std::function<void(const std::string& path)> hook);

private:
    OwnerMarker(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

} // namespace base
