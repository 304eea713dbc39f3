#pragma once
// The one browser process the web views share, driven over its DevTools pipe.
//
// It starts on first use: the headless shell is run with the pipe on its
// descriptors 3 and 4 and a private profile folder. The program is the
// browser's own executable, not a shell script that runs it, and it leads a
// process group of its own: the parent-death signal and the kills reach the
// browser, and a kill reaches its helper processes too. The profile folder is
// named after this process and marked as held by it (see sweepProfiles), so
// that the folders of hosts that were killed are removed at the next start.
// When this process runs as root the browser runs under a user id and a
// group id of its own, chosen at each start: ids that no account names and
// no running process has (nor another profile folder), so that no other
// process may read the browser's memory, where the origins' labels live.
// Its sandbox stays on, and its profile folder is that user's, mode 0700.
// When no such ids can be had it runs with its sandbox off, and says so in
// the trace.
//
// Messages are JSON texts ended by a NUL. A small watcher thread only waits
// for the pipe to become readable (or, while output waits, writable) and
// wakes the main run loop; the main loop reads, parses, dispatches and sends,
// so every answer and event reaches its view on the main thread. Writes never
// block: what the pipe does not take waits in order (see PipeOutput) and goes
// as soon as the pipe has room, at most kWriteBudget bytes a turn. The pipe
// carries commands, their answers and events only: the files of local pages
// come to the browser from a server of their own (see LocalServer), so no
// command of one view waits behind another view's files. A browser
// that dies, closes the pipe, sends a message beyond the size bound or leaves
// a command to the browser itself unanswered for kHangSeconds (a browser
// that stopped), or that keeps losing its helper processes before it has
// shown a page (see kHelpersLostWithoutPage), is killed with its helpers,
// which this process reaps, and forgotten; the browser counts as answering
// while it writes, or while it takes what is written at kProgressBytes or
// more within that time. A command to a page's session may wait on that
// page's document alone (a script that never ends, a dialog): when such
// commands wait kHangSeconds with nothing heard, the browser itself is asked
// a question it answers at once, and only that going unanswered ends it, so
// that one page's document never ends the pages of the others. When the
// browser is ended, every command in flight is answered with an error,
// every target hears it has gone, and the next use starts a new browser. A
// session that goes while the browser runs (detached, or its page closed or
// crashed) has its commands still awaiting an answer answered with an error
// at once: the browser answers them no more, so they count towards no hang.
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
    // The session's page went while the browser runs on (the page closed or
    // crashed, or its session ended).
    virtual void pageLost() { browserLost(); }
};

class Browser {
public:
    static constexpr double kHangSeconds = 15;
    // The time a command may stay unanswered (tests shorten it).
    static void setHangSeconds(double seconds);
    static constexpr std::size_t kMaxMessageBytes = 96u * 1024u * 1024u;
    static constexpr std::size_t kWriteBudget = 8u * 1024u * 1024u;
    static constexpr std::size_t kProgressBytes = 1024u * 1024u;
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

    // The font configuration the browser reads (its fontconfig file, in its
    // profile folder; the system's own configuration with these rules on
    // top). Chinese, Japanese and Korean text that a document's own faces
    // cannot show is set in the Noto CJK face of the element's language
    // (Japanese, Korean, Simplified Chinese, Traditional Chinese of Taiwan
    // or of Hong Kong and Macau), faces with vertical metrics, so that text
    // written vertically paints inside its boxes. A character the browser
    // looks up without a family (the fallback for what the element's faces
    // lack) gets the serif face, as the browser's standard family is serif;
    // a request naming the generic sans-serif or monospace family with a CJK
    // language gets that kind of face. In a document of another language or
    // of none, the Japanese serif face comes before the other faces that
    // hold those characters. Latin text keeps the faces the document names.
    static std::string fontConfiguration();
    static constexpr const char* kFontConfigurationName = "fonts.conf";

    // Profile folders are "bookloom-web-<pid>-<start>-XXXXXX" in the
    // temporary folder: the owner's process id and start time (clock ticks
    // after boot, 0 when unknown) and six random letters or digits.
    static std::string profilePrefix();
    // A profile folder's owner holds the marker of this name inside it
    // (see base::OwnerMarker) for as long as the folder is in use.
    static constexpr const char* kOwnerMarkerName = "bookloom.owner";
    // Removes, from the folder, the profile folders whose owner no longer
    // runs: only entries named by that pattern that are folders (never a
    // link, nor anything below one) of this user (as root: or of "nobody",
    // or of a user id that no account has, as the browser's own ids are),
    // whose marker nobody holds; a folder without a marker (one being made)
    // only when the process its name gives is gone or is another process of
    // the same id (its start time differs). The count removed.
    static std::size_t sweepProfiles(const std::string& folder);

    // The user and group ids a browser run as root gets (see the header
    // comment), and how they are drawn: by default at random, among ids that
    // no account names and no running process has. Tests set a draw of their
    // own (ids another host's profile already holds, for one); an empty
    // function puts back the default. The ids drawn are taken only when no
    // other profile folder and no process has them once the profile folder
    // is theirs; otherwise another draw is made, up to 8 in all.
    struct Ids {
        uid_t uid = 0;
        gid_t gid = 0;
    };
    using IdsDraw = std::function<std::optional<Ids>()>;
    static void setIdsDraw(IdsDraw draw);

    // Descriptors: the browser and each of its helper processes may open
    // as many files as this process's hard limit allows (the browser raises
    // its soft limit to it), and one that may open too few loses its
    // helpers as it starts them, or stops answering, saying nothing of why.
    // The fewest with which it shows a page at all (measured with the
    // headless shell 156: a page with one web object shows with a hard
    // limit of 104 and never with 103). A browser whose hard limit is below
    // this is never started: ensureRunning gives it up at once, saying why.
    static constexpr std::uint64_t kDescriptorsToShowAPage = 104;
    // The descriptors the browser needs to show a reader's pages (measured
    // likewise: the sample EPUB book reads at 108 and not at 104, the long
    // books of the benchmarks, counted, turned, jumped through and set at
    // another text size, at 120 and 112, the browser then holding up to 117
    // itself): below this, a browser given up is said to have had too few.
    static constexpr std::uint64_t kDescriptorsNeeded = 128;
    // Fewer descriptors free than this in this process, and the browser's
    // pipe, its profile or the server of local documents may fail for want
    // of one.
    static constexpr std::uint64_t kDescriptorsSpare = 16;
    // Why the web engine cannot run for want of file descriptors, in words
    // for a person (this process's limit, what the browser needs and how to
    // raise it), when the hard limit on open files is below
    // kDescriptorsNeeded or fewer than kDescriptorsSpare are free now; empty
    // otherwise.
    static std::string descriptorShortage();
    // The hard limit on open files is below kDescriptorsToShowAPage: the
    // browser cannot show a page however it is started.
    static bool descriptorsTooFewToStart();

    // A proxy address on this machine that refuses every connection: a port
    // this process keeps bound without listening on it, so that no other
    // program can take it. Pages given it as their proxy reach nothing
    // outside their view's request checks. Empty when no port could be had.
    static std::string refusingProxy();

    // Starts the browser when it is not running. False when it cannot run.
    // A browser that has started kStartsWithoutPage times in a row (or
    // failed to) without a page loading in it is given up for the rest of
    // the process: it cannot show pages, so starting it again would only
    // load, lose and load again the same pages. Why it was given up names
    // the descriptors when they fall short (see descriptorShortage), which
    // is what a person can mend. A browser that cannot show a page with the
    // descriptors this process may have (see descriptorsTooFewToStart) is
    // given up so at once, never started.
    bool ensureRunning();
    static constexpr int kStartsWithoutPage = 3;
    // A browser that has shown no page and has lost this many of its helper
    // processes (helpers that ended and that it never took back: they
    // failed as it started them) is ended, and counts as a start that
    // showed no page, however well it answers. Its helpers are reaped as it
    // is ended.
    static constexpr std::size_t kHelpersLostWithoutPage = 8;
    // A page has loaded in the browser: it works, and the count of starts
    // without a page begins anew.
    void pageLoaded();
    // A page has loaded in the browser that runs now.
    bool hasLoadedPage() const;
    // How long a command may stay unanswered now: the set time, doubled for
    // each browser in a row (since a page last loaded) that was ended for
    // not answering within it. Such a browser is not counted towards giving
    // up: a slow machine is not a broken browser (unless the descriptors fall
    // short, see descriptorShortage: then it is counted as any other).
    double hangSeconds() const;
    // Why the browser was given up; empty while it is not.
    const std::string& givenUp() const;
    // The running browser, counted from 1 at each start (0 before the
    // first): a page lost in one browser is told from one lost in another.
    unsigned instance() const;
    // Runs `then` once, on the main loop, when the browser that runs now
    // goes (on the next turn when none runs).
    void awaitLoss(std::function<void()> then);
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
