#pragma once
// The inner state of the Browser, shared by the files that each do one of
// its jobs:
//   Browser.cpp             the shared browser, its starts and their bound
//                           (giving it up), and its loss;
//   BrowserProgram.cpp      which program is run as the browser;
//   BrowserProcess.cpp      the process: its arguments, environment, pipe,
//                           start under its own ids, and end;
//   BrowserProfile.cpp      the profile folders: their names, making,
//                           removal and the sweep of those left behind;
//   BrowserIds.cpp          the user and group ids of its own that a browser
//                           run as root gets;
//   BrowserDescriptors.cpp  whether this process has the descriptors the
//                           browser needs;
//   BrowserProxy.cpp        the refusing proxy its pages are given;
//   BrowserFonts.cpp        the font configuration it reads;
//   BrowserHelpers.cpp      its helper processes: those it lost, and their
//                           reaping as it is ended;
//   BrowserPipe.cpp         the pipe: commands out, answers and events in,
//                           the sessions of its pages;
//   BrowserWatch.cpp        the watcher thread and the hang rule.
// Only the browser's own files include this header.
#include "platform/base/OwnerMarker.h"
#include "platform/web/Browser.h"
#include "platform/web/PipeOutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace web {

// What more than one of those files uses.
namespace detail {

// Profile folders are named from this stem (see Browser::profilePrefix).
inline constexpr std::string_view kProfileStem = "bookloom-web-";

inline std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Removes a profile folder and everything in it (a link in its place is left
// alone); says in the trace when something stays.
void removeProfile(const std::string& path);

// True when an account has the user id. A look-up that fails counts as a
// yes: the id is not known to be free.
bool accountHasUser(uid_t uid);

// Gives the profile folder user and group ids of the browser's own (see
// BrowserIds.cpp). None when no such ids could be had, and the folder stays
// this process's.
std::optional<Browser::Ids> takeOwnIdentity(const std::string& profile);

} // namespace detail

struct Browser::Impl {
    // The running process (pid < 0: none).
    pid_t pid = -1;
    int fd = -1;
    int stopPipe[2] = {-1, -1};
    std::string profile;
    std::unique_ptr<base::OwnerMarker> profileOwner;   // held while the folder is in use
    std::thread watcher;

    // Shared with the watcher thread.
    std::mutex mutex;
    std::condition_variable wakeup;
    bool drainPosted = false;
    bool stopping = false;
    // Commands to the browser itself awaiting their answers (those watched
    // for a hang), and commands to its pages' sessions.
    std::atomic<int> pending{0};
    std::atomic<int> sessionPending{0};
    // The main loop is asked to send the browser a command of its own (see
    // watch), and one is on its way.
    std::atomic<bool> probeWanted{false};
    bool probing = false;
    std::atomic<std::int64_t> lastProgress{0};
    std::atomic<bool> hung{false};
    std::atomic<bool> exited{false};
    // The browser has lost kHelpersLostWithoutPage of its helpers before it
    // showed a page (see watch).
    std::atomic<bool> helpersLost{false};
    // Output waits for the pipe to take it: the watcher waits for room too.
    std::atomic<bool> wantsRoom{false};

    // Main thread only.
    std::string input;
    std::size_t inputScanned = 0;   // how much of input holds no message end
    PipeOutput output;
    std::size_t writtenSinceProgress = 0;
    bool broken = false;
    int nextId = 1;
    unsigned epoch = 0;
    struct Waiting {
        Reply reply;
        bool counted = false;   // watched for a hang
        std::string session;
        std::string target;        // the page a Target.attachToTarget joins
    };
    std::map<int, Waiting> replies;
    // The page each session was joined to, learnt from the answers to
    // Target.attachToTarget and from Target.attachedToTarget.
    std::map<std::string, std::string> sessionTargets;
    std::map<std::string, std::weak_ptr<BrowserSessionListener>> listeners;
    // Those waiting for the running browser to go.
    std::vector<std::function<void()>> lossAwaited;
    // Starts (or attempts) since a page last loaded, and why the browser
    // was given up (empty while it is not).
    int startsWithoutPage = 0;
    // Browsers in a row, since a page last loaded, that were ended for not
    // answering in time. How long an answer may take is no proof of a
    // broken browser (a busy machine is slow): such a start is not counted
    // towards giving up, and the next browser may take twice as long.
    std::atomic<int> hangsWithoutPage{0};
    std::atomic<bool> loadedPage{false};   // in the browser that runs now (the watcher reads it)
    std::string givenUp;
    std::string lastLoss;
    unsigned instance = 0;

    // The time a command may stay unanswered after `hangs` browsers in a row
    // were ended for not answering in time: twice as long after each.
    static double hangLimit(int hangs);

    bool start();
    // A profile folder of this process's for the browser to start with,
    // marked as held by it (the folders left behind by hosts that were
    // killed are swept away first, once). False when none could be made.
    bool makeProfile();
    void stop();
    void watch(int readFd, int stopFd, pid_t child);
    // Adds to `lost` the browser's helpers that have ended and that it has
    // not taken back (its children that are zombies); their count.
    static std::size_t noteLostHelpers(pid_t browser, std::set<pid_t>& lost);
    // Kills the browser's process group and waits for the browser, then
    // reaps every helper of its group: those orphaned as it ends come to
    // this process (a subreaper meanwhile) rather than to init, which may
    // never reap them.
    static void endGroup(pid_t browser);
    // The browser itself is asked a question it answers at once, when the
    // watcher wants it and none is on its way (see watch).
    void probeIfWanted();
    // The browser has gone, or was ended for not answering: counted towards
    // giving it up by the hang rule (see watch), and lost.
    void ended();
    void flush();
    void dispatch(const std::string& text, unsigned atEpoch);
    // The session has gone (detached, or its page closed or crashed): the
    // browser answers none of its commands any more, so each is answered
    // now with an error, and none is watched for a hang any longer.
    void endSession(const std::string& session, const std::string& reason);
    void lose(const std::string& reason);
};

} // namespace web
