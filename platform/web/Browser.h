#pragma once
// The one browser process the web views share, driven over its DevTools pipe.
//
// It starts on first use: the headless shell is run with the pipe on its
// descriptors 3 and 4 and a private profile folder. The program is the
// browser's own executable, not a shell script that runs it, and it leads a
// process group of its own: the parent-death signal and the kills reach the
// browser, and a kill reaches its helper processes too. The profile folder is
// named after this process and marked as held by it (see sweepProfiles), so
// that the folders of hosts that were killed are removed at the next start. When this process runs as
// root the browser runs as the unprivileged user "nobody" (its sandbox stays
// on) with a profile folder that user owns; when there is no such user it
// runs with its sandbox off, and says so in the trace.
//
// Messages are JSON texts ended by a NUL. A small watcher thread only waits
// for the pipe to become readable (or, while output waits, writable) and
// wakes the main run loop; the main loop reads, parses, dispatches and sends,
// so every answer and event reaches its view on the main thread. Writes never
// block: what the pipe does not take waits in order (see PipeOutput) and goes
// as soon as the pipe has room, at most kWriteBudget bytes a turn. A file
// sent to the browser (an answer to a page's request) is read and encoded as
// the pipe takes it, and at most kMaxFilesQueued files are sent and not yet
// answered at a time: what waits for the pipe, and what the browser has taken
// in but not yet handled (ahead of every other page's commands), stay small
// however much pages ask for. A browser
// that dies, closes the pipe, sends a message beyond the size bound or leaves
// a command unanswered for kHangSeconds (a script that never ends, a browser
// that stopped) is killed and forgotten; the browser counts as answering
// while it writes, or while it takes what is written at kProgressBytes or
// more within that time. Every command in flight is then answered with an
// error, every target hears it has gone, and the next use starts a new
// browser. A session that goes while the browser runs (detached, or its page
// closed or crashed) has its commands still awaiting an answer answered with
// an error at once: the browser answers them no more, so they count towards
// no hang.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace web {

using Json = nlohmann::json;

// What a session's owner hears from the browser.
class BrowserSessionListener {
public:
    virtual ~BrowserSessionListener() = default;
    virtual void browserEvent(const std::string& method, const Json& params) = 0;
    // The browser process went away (crash, hang, or shut down).
    virtual void browserLost() = 0;
};

class Browser {
public:
    static constexpr double kHangSeconds = 15;
    // The time a command may stay unanswered (tests shorten it).
    static void setHangSeconds(double seconds);
    static constexpr std::size_t kMaxMessageBytes = 96u * 1024u * 1024u;
    static constexpr std::size_t kWriteBudget = 8u * 1024u * 1024u;
    static constexpr std::size_t kProgressBytes = 1024u * 1024u;
    static constexpr std::size_t kMaxFilesQueued = 2;
    // The send buffer asked for the pipe, and a smaller one (tests make
    // room come after a few kilobytes whatever the host's socket limits).
    static constexpr std::size_t kSendBufferBytes = 1024u * 1024u;
    static void setSendBufferBytes(std::size_t bytes);

    static Browser& shared();
    // The program run as the browser (the headless shell on PATH, unless set).
    static void setProgram(std::string path);
    static std::string program();
    // The executable a program stands for: a shell script that runs an
    // executable of the same name by its absolute path stands for that
    // executable; any other program for itself.
    static std::string executableFor(const std::string& program);

    // Profile folders are "bookloom-web-<pid>-<start>-XXXXXX" in the
    // temporary folder: the owner's process id and start time (clock ticks
    // after boot, 0 when unknown) and six random letters or digits.
    static std::string profilePrefix();
    // A profile folder's owner holds the marker of this name inside it
    // (see base::OwnerMarker) for as long as the folder is in use.
    static constexpr const char* kOwnerMarkerName = "bookloom.owner";
    // Removes, from the folder, the profile folders whose owner no longer
    // runs: only entries named by that pattern that are folders (never a
    // link, nor anything below one) of this user (as root: or of "nobody"),
    // whose marker nobody holds; a folder without a marker (one being made)
    // only when the process its name gives is gone or is another process of
    // the same id (its start time differs). The count removed.
    static std::size_t sweepProfiles(const std::string& folder);

    // A proxy address on this machine that refuses every connection: a port
    // this process keeps bound without listening on it, so that no other
    // program can take it. Pages given it as their proxy reach nothing
    // outside their view's request checks. Empty when no port could be had.
    static std::string refusingProxy();

    // Starts the browser when it is not running. False when it cannot run.
    bool ensureRunning();
    bool isRunning() const;
    pid_t processId() const;
    // Kills the browser process (a later use starts a new one).
    void shutdown();

    // An answer: the result, or none with the error message.
    using Reply = std::function<void(const std::optional<Json>& result, const std::string& error)>;
    // Sends a command, on a session when sessionId is not empty. The reply
    // comes on the main loop, later; when the browser is not running (and
    // cannot be started, or the command is a session's: a session is the
    // browser's that made it) it comes on the next turn with an error.
    void send(const std::string& method, Json params, const std::string& sessionId, Reply reply);
    // Sends a command whose last parameter, `field`, holds the first `size`
    // bytes of an open file as base64 text (fewer when the file ends
    // sooner). The descriptor is taken; the file is read a piece at a time
    // as the pipe takes the message, and closed once read.
    void sendFile(const std::string& method, Json params, const std::string& sessionId, const std::string& field,
                  int fd, std::size_t size, Reply reply);
    // A session is busy while a command of it waits for its answer, while
    // its page loads (from its navigation until its load event, also while
    // it waits for its own files), and for kBusySeconds (on the main loop's
    // clock) after it last sent a command or heard an answer or event: the
    // steps of a page's load (making its page, its navigation, its scripts)
    // follow one another closely. The traffic of its files (their requests
    // and answers) and of its pictures (the screencast) does not count: a
    // page that has loaded and only waits for its files is not busy.
    static constexpr double kBusySeconds = 0.5;
    // The longest a session's files are held for others that stay busy,
    // counted from when none of its files is in flight any more.
    static constexpr double kMaxFileHoldSeconds = 5;

    // Runs work once fewer than kMaxFilesQueued files sent wait for their
    // answer (at once when no work waits), on the main loop. What sends files waits
    // here, so that the files queued stay bounded. Each session's work waits
    // in a queue of its own, in the order asked (`first`: before the rest of
    // its queue), and the queues take turns: a freed place goes to the queue
    // whose work last had one longest ago, so a page that asks for many
    // large files holds up no other page. The browser handles its messages
    // one after the other, and a large file's takes it seconds: so the
    // queues of busy sessions go first, and while any session (or a command
    // of none: a page being made) is busy, the work of sessions that are not
    // waits (at most kMaxFileHoldSeconds at a time), so that each step of
    // another page's load waits at most for the files already sent. Work
    // that has not run when its session is forgotten or the browser goes is
    // dropped; a forgotten session is busy no more.
    void whenFileRoom(const std::string& sessionId, std::function<void()> work, bool first = false);
    // The files sent whose answer has not come yet.
    std::size_t filesQueued() const;
    // The work waiting for a place, in every queue.
    std::size_t filesWaiting() const;
    // Events of a session go to its listener (held weakly).
    void listen(const std::string& sessionId, const std::weak_ptr<BrowserSessionListener>& listener);
    void forget(const std::string& sessionId);

    // Reads what the pipe holds and dispatches it (main thread).
    void drain();

    ~Browser();

private:
    Browser();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace web
