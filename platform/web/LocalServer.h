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
// A connection is kept for the next request; one that sends no whole request
// within seconds (of its opening or of the end of its last answer) is
// closed, so that no program of this machine keeps the browser out by
// holding connections open. An answer whose file gives fewer bytes than
// promised ends with its connection closed.
//
// The server runs on threads of its own: the browser reads a folder's files
// as it reads any site, beside the commands of every view on its pipe. Those
// threads read only the origins given out, which never change once made,
// under a mutex.
#include "platform/web/LocalContent.h"

#include <cstdint>
#include <memory>
#include <string>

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
    // The connections the server has taken so far, and those open now.
    struct Connections {
        std::uint64_t opened = 0;
        std::size_t open = 0;
    };
    Connections connections() const;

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
