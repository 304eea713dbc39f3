#pragma once
// The one browser process the web views share, driven over its DevTools pipe.
//
// It starts on first use: the headless shell is run with the pipe on its
// descriptors 3 and 4 and a private profile folder. When this process runs as
// root the browser runs as the unprivileged user "nobody" (its sandbox stays
// on) with a profile folder that user owns; when there is no such user it
// runs with its sandbox off, and says so in the trace.
//
// Messages are JSON texts ended by a NUL. A small watcher thread only waits
// for the pipe to become readable and wakes the main run loop; the main loop
// reads, parses and dispatches, so every answer and event reaches its view on
// the main thread. Writes never block: what the pipe does not take waits in a
// buffer. A browser that dies, closes the pipe, sends a message beyond the
// size bound or leaves a command unanswered for kHangSeconds (a script that
// never ends, a browser that stopped) is killed and
// forgotten; every command in flight is answered with an error, every target
// hears it has gone, and the next use starts a new browser.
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

    static Browser& shared();
    // The program run as the browser (the headless shell on PATH, unless set).
    static void setProgram(std::string path);
    static std::string program();

    // Starts the browser when it is not running. False when it cannot run.
    bool ensureRunning();
    bool isRunning() const;
    pid_t processId() const;
    // Kills the browser process (a later use starts a new one).
    void shutdown();

    // An answer: the result, or none with the error message.
    using Reply = std::function<void(const std::optional<Json>& result, const std::string& error)>;
    // Sends a command, on a session when sessionId is not empty. The reply
    // comes on the main loop, later; when the browser is not running it
    // comes on the next turn with an error.
    void send(const std::string& method, Json params, const std::string& sessionId, Reply reply);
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
