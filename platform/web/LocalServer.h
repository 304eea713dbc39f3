#pragma once
// The web server on this machine's loopback that serves local documents to
// the browser engine.
//
// Each local folder (a publication, an unpacked book, an HTML5 folder) gets
// an origin of its own: a host name of 32 random hexadecimal digits under
// "localhost" (which the engine resolves to the loopback itself) and the
// server's port. Other users of this machine cannot guess it, and the pages
// of two folders cannot read each other's storage. The server listens on
// 127.0.0.1 only, answers GET and HEAD only, and only for the host names it
// gave out; every other request is refused. A file is opened beneath its
// folder, following no link (see LocalContent::openFile), and streamed from
// the file itself, whole or the one range asked for, however large; every
// answer carries the content security rule and the cache rule of local
// documents.
//
// The server serves only the browser it started. As it takes a connection
// it asks the kernel (its socket diagnostics) which user owns the socket at
// the other end, and closes it at once, unread, unless that is this
// process's own user (whose programs may read this process anyway, tests
// and a browser run without ids of its own among them) or the user the
// browser runs as now, under ids of its own (see serveUser). A socket whose
// owner cannot be learnt, or that no process holds any more, is refused too.
// So no program of another user holds a connection, however many it opens.
// Where the kernel gives no socket diagnostics at all (seen as the server
// starts), every local connection is served, as the trace says once.
//
// A connection is kept for the next request; one that sends no whole request
// within seconds (of its opening or of the end of its last answer) is
// closed, and so is one whose answer is not taken within those seconds,
// unless that answer is a file on its way (a paused film may keep its
// connection unread a while). A request without a host name given out here
// is answered and its connection closed. So no program of this machine
// keeps the browser out by holding connections open, asking with a wrong
// name now and then, or not reading its answers. An answer whose file gives
// fewer bytes than promised ends with its connection closed. The memory
// that a burst of connections took is given back to the system once they
// have gone.
//
// The server runs on threads of its own: the browser reads a folder's files
// as it reads any site, beside the commands of every view on its pipe. Those
// threads read only the origins given out, which never change once made,
// under a mutex.
#include "platform/web/LocalContent.h"

#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/types.h>

namespace web {

class LocalServer {
public:
    // How long a file may be kept by the page that was served it: for the
    // life of its view (a publication's files do not change while it is
    // open; the cache is the view's own, and every folder has its own host),
    // so that a book's fonts and pictures are sent once. A file larger than
    // kMostKeptBytes is not kept at all: the browser's cache of a view holds
    // no file that large anyway, and writing it there only to drop it again
    // keeps the browser's network process busy, which every other view's
    // requests wait for (a small page beside a page reading large files
    // took half as long again).
    static constexpr std::uint64_t kMostKeptBytes = 6 * 1024 * 1024;
    static const char* cacheRule(std::uint64_t fileBytes);

    static LocalServer& shared();
    // Starts the server when it does not run yet. False when it cannot run
    // (then it is not tried again in this process).
    bool start();
    // Why the server could not run; empty while it runs or was not tried.
    const std::string& failure() const;
    // Gives the document its host and address: the origin of its folder
    // (the same for every document of the folder), starting the server on
    // first use. False when the server cannot run.
    bool place(LocalDocument& doc);
    // The port the server listens on; 0 until it runs.
    int port() const;
    // The origins given out.
    std::size_t origins() const;
    // What the server has answered with files so far: the answers, those of
    // a range, the bytes of their bodies, and the furthest first byte of a
    // range answered.
    struct Served {
        std::uint64_t answers = 0;
        std::uint64_t ranged = 0;
        std::uint64_t bytes = 0;
        std::uint64_t furthestRange = 0;
    };
    Served served() const;
    // The connections the server has taken so far, and those open now; the
    // connections closed at their opening, their user not served; those
    // closed for sending no whole request, or not taking an answer, in time;
    // and the times memory was given back after a burst of connections.
    struct Connections {
        std::uint64_t opened = 0;
        std::size_t open = 0;
        std::uint64_t refused = 0;
        std::uint64_t late = 0;
        std::uint64_t trims = 0;
    };
    Connections connections() const;

    // A burst of connections: this many open at once. The memory they took
    // (the buffers of each connection and of each file's answer, up to some
    // 300 KiB, which the C library keeps once freed) is given back to the
    // system once no more than an eighth of them are open, and not again
    // before the next burst.
    static constexpr std::size_t kBurstConnections = 64;

    // The user whose connections are served beside those of this process's
    // own user: the browser's while it runs under ids of its own, none
    // otherwise. The browser sets it at each start (before its process
    // runs) and clears it when it stops, so that its earlier ids are served
    // no more. (Kept apart from the server, which need not run.)
    static void serveUser(std::optional<uid_t> uid);
    // Whether the server learns the owner of each connection (false until
    // it runs, and where the kernel gives no socket diagnostics).
    bool checksOwners() const;
    // The user owning the TCP socket of IPv4 address `from` connected to
    // `to`, as the kernel's socket diagnostics tell it; none when it cannot
    // be learnt or when no process holds that socket any more (the kernel
    // then tells root as its owner). Asked on a netlink socket of the calling
    // thread, kept for its next asking.
    static std::optional<uid_t> ownerOf(const sockaddr_in& from, const sockaddr_in& to);

    // How long a connection may take to send a whole request, or to take an
    // answer that is not a file (kRequestSeconds; tests shorten it).
    static constexpr double kRequestSeconds = 10;
    static void setRequestSeconds(double seconds);

    // The number of random hexadecimal digits of a host name.
    static constexpr std::size_t kLabelDigits = 32;

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer();

private:
    LocalServer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace web
