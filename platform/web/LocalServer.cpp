#include "platform/web/LocalServer.h"

#include "platform/base/Trace.h"

#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <malloc.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace web {

namespace {

constexpr std::string_view kLocalSuffix = ".localhost";
// Connections at a time. The port can be reached by every program of this
// machine; those of other users are refused as they come (see onAccept), but
// another program of this process's user, or any where the kernel cannot
// tell the owner of a socket, is taken: the bound is high, so that the
// browser's still get in beside thousands held by such a program, and below
// it the server keeps none that asks nothing (the request time). It is
// lowered to half the descriptors this process may open (each connection
// may hold a file as well).
constexpr unsigned kMaxConnections = 8192;
// The descriptors this process may open are raised to this (or the
// system's bound, when lower) when fewer.
constexpr rlim_t kWantedDescriptors = 65536;
// A connection whose request has not been answered within the request time
// (LocalServer::kRequestSeconds), from its opening or from the end of its
// last answer, is closed, unless its answer is a file under way: a program
// holding connections open, sending its requests a byte at a time, or
// asking without ever reading the answers, holds them no longer. The
// browser sends a request whole as soon as it opens a connection, reads
// what it asked, and opens a new connection when a kept one was closed.
// Tests shorten the time.
std::atomic<double>& requestSeconds() {
    static std::atomic<double> seconds{LocalServer::kRequestSeconds};
    return seconds;
}
// How often the connections are looked at for that (a connection is closed
// at most this much after its time, or a quarter of the time when shorter).
constexpr auto kLookEvery = std::chrono::milliseconds(500);
// How long an answer being sent may wait for its reader to take more (a
// paused film's connection may stay unread a while).
constexpr unsigned kIdleSeconds = 600;
constexpr unsigned kThreads = 4;
// The bytes of a file read at a time to be sent.
constexpr std::size_t kBlockBytes = 256 * 1024;

// A file's bytes sent as the connection takes them, read from its
// descriptor (the response's, closed with it).
struct FileBody {
    int fd = -1;
    std::uint64_t first = 0, length = 0;

    // A file cut short while it is sent (it gives no more bytes before the
    // length promised) ends the answer with an error: the connection is then
    // closed, rather than left waiting for bytes that never come.
    static ssize_t read(void* self, std::uint64_t at, char* buffer, std::size_t most) {
        const FileBody& body = *static_cast<FileBody*>(self);
        if (at >= body.length) return MHD_CONTENT_READER_END_OF_STREAM;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(most, body.length - at));
        for (;;) {
            const ssize_t n = ::pread(body.fd, buffer, want, static_cast<off_t>(body.first + at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return MHD_CONTENT_READER_END_WITH_ERROR;
            return n;
        }
    }
    static void free(void* self) {
        auto* body = static_cast<FileBody*>(self);
        ::close(body->fd);
        delete body;
    }
};

std::int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The kernel's socket diagnostics (NETLINK_SOCK_DIAG), asked for one TCP
// socket at a time on a netlink socket of the calling thread, opened at its
// first asking and kept until the thread ends. The kernel answers while the
// question is sent, so nothing here waits.
class SocketDiagnostics {
public:
    struct Owner {
        uid_t uid = 0;
        // Held by a process: a socket closed already (ending, or in its time
        // wait) has no inode, and the kernel tells root as its owner.
        bool held = false;
    };
    ~SocketDiagnostics() {
        if (fd_ >= 0) ::close(fd_);
    }
    // 0 with the owner of the socket whose own address is `from` and whose
    // peer is `to` (a listening socket: `to` all zero), or the error (an
    // errno value) that stopped the asking: ENOENT when there is no such
    // socket, or when the kernel has no diagnostics of TCP.
    int ask(const sockaddr_in& from, const sockaddr_in& to, Owner& owner) {
        if (fd_ < 0) {
            fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
            if (fd_ < 0) return errno;
        }
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } question{};
        question.header.nlmsg_len = sizeof question;
        question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        question.header.nlmsg_flags = NLM_F_REQUEST;
        question.header.nlmsg_seq = ++sequence_;
        question.request.sdiag_family = AF_INET;
        question.request.sdiag_protocol = IPPROTO_TCP;
        question.request.idiag_states = ~0u;
        question.request.id.idiag_sport = from.sin_port;
        question.request.id.idiag_dport = to.sin_port;
        question.request.id.idiag_src[0] = from.sin_addr.s_addr;
        question.request.id.idiag_dst[0] = to.sin_addr.s_addr;
        question.request.id.idiag_cookie[0] = question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        ssize_t sent;
        do sent = ::sendto(fd_, &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
        while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(sizeof question)) return forget(sent < 0 ? errno : EIO);
        // The answer, past any left by an asking that gave up early.
        for (;;) {
            alignas(nlmsghdr) char answer[1024];
            const ssize_t got = ::recv(fd_, answer, sizeof answer, MSG_DONTWAIT);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return forget(errno);
            const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
            if (!NLMSG_OK(header, static_cast<std::size_t>(got))) return forget(EIO);
            if (header->nlmsg_seq != question.header.nlmsg_seq) continue;
            if (header->nlmsg_type == NLMSG_ERROR) {
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
                const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
                return error > 0 ? error : EIO;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return EIO;
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // (The socket asked for, not another. An IPv6 socket connected
            // to an IPv4 address is told with its addresses mapped.)
            auto same = [&](const __be32 (&told)[4], in_addr_t address) {
                if (found->idiag_family == AF_INET) return told[0] == address;
                return found->idiag_family == AF_INET6 && told[0] == 0 && told[1] == 0 &&
                       told[2] == htonl(0xffff) && told[3] == address;
            };
            if (found->id.idiag_sport != from.sin_port || found->id.idiag_dport != to.sin_port ||
                !same(found->id.idiag_src, from.sin_addr.s_addr) || !same(found->id.idiag_dst, to.sin_addr.s_addr))
                return ENOENT;
            owner.uid = static_cast<uid_t>(found->idiag_uid);
            owner.held = found->idiag_inode != 0;
            return 0;
        }
    }

private:
    // A socket that failed is opened anew at the next asking.
    int forget(int error) {
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    int fd_ = -1;
    std::uint32_t sequence_ = 0;
};

SocketDiagnostics& diagnostics() {
    thread_local SocketDiagnostics own;
    return own;
}

// The user of the browser's own ids (-1: none), kept apart from the server:
// the browser may tell it while this process ends, whatever goes first.
std::atomic<std::int64_t>& browserUser() {
    static std::atomic<std::int64_t> user{-1};
    return user;
}

sockaddr_in loopbackAt(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

std::string randomLabel() {
    unsigned char bytes[LocalServer::kLabelDigits / 2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string label;
    for (unsigned char byte : bytes) {
        label.push_back(digits[byte >> 4]);
        label.push_back(digits[byte & 15]);
    }
    return label;
}

// The one range of a Range header ("bytes=first-last", "bytes=first-" or
// "bytes=-suffix") within a file of `size` bytes, as [first, end). None
// when the header asks for no single byte range this server understands (it
// is then ignored and the whole file served); `unsatisfiable` when it asks
// for bytes past the end.
struct ByteRange {
    std::uint64_t first = 0, end = 0;
};
std::optional<ByteRange> rangeOf(std::string_view header, std::uint64_t size, bool& unsatisfiable) {
    unsatisfiable = false;
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit) return std::nullopt;
    header.remove_prefix(unit.size());
    auto trim = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    };
    header = trim(header);
    if (header.find(',') != std::string_view::npos) return std::nullopt;   // several ranges: the whole file
    const std::size_t dash = header.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
        if (text.empty() || text.size() > 19) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    };
    const std::string_view from = trim(header.substr(0, dash)), to = trim(header.substr(dash + 1));
    if (from.empty()) {
        auto suffix = number(to);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        return ByteRange{size - std::min(*suffix, size), size};
    }
    auto first = number(from);
    if (!first) return std::nullopt;
    std::optional<std::uint64_t> last;
    if (!to.empty()) {
        last = number(to);
        if (!last || *last < *first) return std::nullopt;
    }
    if (*first >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    return ByteRange{*first, last ? std::min(*last + 1, size) : size};
}

MHD_Result queueText(MHD_Connection* connection, unsigned status, const char* text,
                     std::initializer_list<std::pair<const char*, std::string>> headers = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(std::strlen(text), const_cast<char*>(text), MHD_RESPMEM_PERSISTENT);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    for (const auto& [name, value] : headers) MHD_add_response_header(response, name, value.c_str());
    MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

// One connection of the server, from its opening to its closing.
struct Connection {
    MHD_socket fd = MHD_INVALID_SOCKET;
    // Since when (steady clock ticks) the connection has waited for its
    // next request to be answered: from its opening or from its last
    // answer's end; 0 while a file is sent on it.
    std::atomic<std::int64_t> awaitingSince{0};
    // Shut down for taking too long (the server's closing follows).
    bool shut = false;
};

Connection* connectionOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

// The marker of a request whose answer has been decided on (its first call).
char requestSeen;

} // namespace

struct LocalServer::Impl {
    // Written on the main thread only; read by the server's threads. An
    // origin, once given out, never changes.
    mutable std::mutex mutex;
    std::map<std::string, std::string> rootOfLabel;
    std::map<std::string, std::string> labelOfRoot;

    std::atomic<std::uint64_t> answers{0}, ranged{0}, bytes{0}, furthestRange{0};

    // Set once the server runs (read by its threads).
    std::atomic<int> port{0};

    // Who is served (see onAccept): this process's user, set before the
    // server runs, and the browser's own user (browserUser()).
    uid_t ownUser = 0;
    enum class OwnerCheck { unknown, on, off };
    std::atomic<OwnerCheck> ownerCheck{OwnerCheck::unknown};
    std::atomic<std::uint64_t> refused{0};

    // The connections open, under their own mutex: added and removed by the
    // server's threads, looked at by the watcher.
    mutable std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;
    // The most open at once since memory was last given back.
    std::size_t peakOpen = 0;
    std::atomic<std::uint64_t> taken{0}, late{0}, trims{0};

    // The watcher of connections that ask nothing in time.
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool stopping = false;
    std::thread watcher;

    // Main thread only.
    MHD_Daemon* daemon = nullptr;
    bool failed = false;
    std::string failure;   // why it could not run

    ~Impl() {
        if (watcher.joinable()) {
            {
                std::lock_guard<std::mutex> lock(watchMutex);
                stopping = true;
            }
            watchWake.notify_all();
            watcher.join();
        }
        if (daemon) MHD_stop_daemon(daemon);
    }

    bool start();
    // Whether the kernel tells who owns a socket: asked for the server's
    // own listening socket.
    void probeOwners();
    // The root a Host header names, when it is one given out here.
    std::optional<std::string> rootForHost(const char* host) const;
    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method);

    // A connection is taken only when its other end is a socket of a user
    // served: this process's own, or the browser's own ids'. Any other is
    // closed by the server at once, unread (no memory is given it). Where
    // the kernel gives no socket diagnostics (see probeOwners), every
    // connection is taken.
    static MHD_Result onAccept(void* self, const sockaddr* address, socklen_t length) {
        Impl& d = *static_cast<Impl*>(self);
        const OwnerCheck check = d.ownerCheck.load();
        if (check == OwnerCheck::off) return MHD_YES;
        if (check == OwnerCheck::on && address && length >= static_cast<socklen_t>(sizeof(sockaddr_in)) &&
            address->sa_family == AF_INET) {
            sockaddr_in peer{};
            std::memcpy(&peer, address, sizeof peer);
            const std::optional<uid_t> owner = LocalServer::ownerOf(peer, loopbackAt(d.port.load()));
            if (owner && (*owner == d.ownUser || static_cast<std::int64_t>(*owner) == browserUser().load()))
                return MHD_YES;
        }
        ++d.refused;
        return MHD_NO;
    }

    // Decodes a path's escapes, except that a path holding an escaped NUL
    // (which would end it early, naming another file) is left as it came,
    // and so names no file.
    static std::size_t unescape(void* /*self*/, MHD_Connection* /*connection*/, char* text) {
        if (std::strstr(text, "%00")) return std::strlen(text);
        return MHD_http_unescape(text);
    }

    // A request is answered on the second call for it, once its header and
    // (absent) body are read, so that its connection is kept for the next
    // request; on the first call when it carries a body or is refused for its
    // method (the connection is then closed, its body unread).
    static MHD_Result onRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                                const char* /*version*/, const char* /*upload*/, std::size_t* uploadSize,
                                void** state) {
        if (!*state) {
            *state = &requestSeen;
            const std::string_view verb = method ? method : "";
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_CONTENT_LENGTH);
            const bool body = (length && std::string_view(length) != "0") ||
                              MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                          MHD_HTTP_HEADER_TRANSFER_ENCODING);
            if (body || (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD))
                return static_cast<Impl*>(self)->answer(connection, url, method);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0;   // answered already: the rest is dropped
            return MHD_YES;
        }
        return static_cast<Impl*>(self)->answer(connection, url, method);
    }

    // A connection's answer has ended: it awaits the next request.
    static void onCompleted(void* /*self*/, MHD_Connection* connection, void** /*state*/,
                            MHD_RequestTerminationCode /*why*/) {
        if (Connection* tracked = connectionOf(connection)) tracked->awaitingSince = nowTicks();
    }

    // Connections are counted from their opening (awaiting a request) to
    // their closing, which comes before their socket is closed: the watcher
    // shuts a socket down only under the mutex, while it is still theirs.
    static void onConnection(void* self, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        Impl& d = *static_cast<Impl*>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* tracked = new Connection;
            tracked->fd = info ? info->connect_fd : MHD_INVALID_SOCKET;
            tracked->awaitingSince = nowTicks();
            *socketContext = tracked;
            ++d.taken;
            std::lock_guard<std::mutex> lock(d.connectionsMutex);
            d.connections.insert(tracked);
            d.peakOpen = std::max(d.peakOpen, d.connections.size());
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *socketContext) {
            auto* tracked = static_cast<Connection*>(*socketContext);
            *socketContext = nullptr;
            {
                std::lock_guard<std::mutex> lock(d.connectionsMutex);
                d.connections.erase(tracked);
            }
            delete tracked;
        }
    }

    // Shuts down every connection that has waited too long for its request
    // to be answered; the server then sees it end and closes it. Gives the
    // memory of a burst of connections back once they have gone.
    void watch() {
        std::unique_lock<std::mutex> lock(watchMutex);
        for (;;) {
            const std::chrono::duration<double> time(requestSeconds().load());
            const auto every = std::min<std::chrono::steady_clock::duration>(
                kLookEvery, std::chrono::duration_cast<std::chrono::steady_clock::duration>(time / 4));
            if (watchWake.wait_for(lock, every, [&] { return stopping; })) return;
            const std::int64_t limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(time).count();
            const std::int64_t now = nowTicks();
            bool trim = false;
            {
                std::lock_guard<std::mutex> held(connectionsMutex);
                for (Connection* connection : connections) {
                    const std::int64_t since = connection->awaitingSince.load();
                    if (since == 0 || connection->shut || now - since < limit ||
                        connection->fd == MHD_INVALID_SOCKET)
                        continue;
                    ::shutdown(connection->fd, SHUT_RDWR);
                    connection->shut = true;
                    ++late;
                }
                if (peakOpen >= LocalServer::kBurstConnections && connections.size() <= LocalServer::kBurstConnections / 8) {
                    trim = true;
                    peakOpen = connections.size();
                }
            }
            if (trim) {
                ::malloc_trim(0);
                ++trims;
            }
        }
    }
};

const char* LocalServer::cacheRule(std::uint64_t fileBytes) {
    return fileBytes > kMostKeptBytes ? "no-store" : "private, max-age=31536000, immutable";
}

LocalServer& LocalServer::shared() {
    static LocalServer server;
    return server;
}

LocalServer::LocalServer() : impl_(std::make_unique<Impl>()) {}

LocalServer::~LocalServer() = default;

int LocalServer::port() const { return impl_->port; }

bool LocalServer::start() { return impl_->start(); }

const std::string& LocalServer::failure() const { return impl_->failure; }

LocalServer::Served LocalServer::served() const {
    const Impl& d = *impl_;
    return Served{d.answers.load(), d.ranged.load(), d.bytes.load(), d.furthestRange.load()};
}

LocalServer::Connections LocalServer::connections() const {
    const Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.connectionsMutex);
    return Connections{d.taken.load(), d.connections.size(), d.refused.load(), d.late.load(), d.trims.load()};
}

void LocalServer::serveUser(std::optional<uid_t> uid) { browserUser() = uid ? static_cast<std::int64_t>(*uid) : -1; }

bool LocalServer::checksOwners() const { return impl_->ownerCheck.load() == Impl::OwnerCheck::on; }

std::optional<uid_t> LocalServer::ownerOf(const sockaddr_in& from, const sockaddr_in& to) {
    // An asking that failed for a passing reason (the kernel short of
    // memory, say) is tried once more, so that no connection of the browser
    // is refused for it.
    SocketDiagnostics::Owner owner;
    int error = diagnostics().ask(from, to, owner);
    if (error != 0 && error != ENOENT) error = diagnostics().ask(from, to, owner);
    if (error != 0 || !owner.held) return std::nullopt;
    return owner.uid;
}

void LocalServer::setRequestSeconds(double seconds) { requestSeconds() = seconds; }

std::size_t LocalServer::origins() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->rootOfLabel.size();
}

bool LocalServer::Impl::start() {
    if (daemon) return true;
    if (failed) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // Room for many connections: epoll on a few threads, and descriptors
    // enough.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kWantedDescriptors &&
        files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min(files.rlim_max, kWantedDescriptors);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    const unsigned limit = static_cast<unsigned>(std::clamp<rlim_t>(
        files.rlim_cur == RLIM_INFINITY ? kMaxConnections : files.rlim_cur / 2, kThreads, kMaxConnections));
    ownUser = ::geteuid();
    errno = 0;
    daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD, 0, &Impl::onAccept, this, &Impl::onRequest, this,
                              MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
                              MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT, limit,
                              MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_NOTIFY_CONNECTION,
                              &Impl::onConnection, this, MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, this,
                              MHD_OPTION_UNESCAPE_CALLBACK, &Impl::unescape, this, MHD_OPTION_END);
    const MHD_DaemonInfo* info = daemon ? MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    if (!info || info->port == 0) {
        const int why = errno;
        failure = why != 0 ? std::strerror(why) : "no port on the loopback";
        TRACE("no web server for local documents: %s", failure.c_str());
        if (daemon) MHD_stop_daemon(daemon);
        daemon = nullptr;
        failed = true;
        return false;
    }
    port = info->port;
    probeOwners();
    watcher = std::thread([this] { watch(); });
    return true;
}

// Until this is known every connection is refused: none can be the
// browser's yet, as the port has not been given out.
void LocalServer::Impl::probeOwners() {
    SocketDiagnostics probe;
    SocketDiagnostics::Owner owner;
    const int error = probe.ask(loopbackAt(port.load()), sockaddr_in{}, owner);
    // No such diagnostics in this kernel, or none for this process: every
    // connection is served, as before there were any. A failure for want of
    // memory or descriptors passes: the owners are still asked for, and a
    // connection whose owner is not learnt is refused.
    const bool unavailable = error == EAFNOSUPPORT || error == EPROTONOSUPPORT || error == ENOENT ||
                             error == EOPNOTSUPP || error == EACCES || error == EPERM || error == EINVAL;
    if (unavailable) {
        TRACE("the web server for local documents cannot tell who connects to it (%s): it serves every"
              " connection of this machine's loopback",
              std::strerror(error));
        ownerCheck = OwnerCheck::off;
        return;
    }
    if (error == 0 && (owner.uid != ownUser || !owner.held))
        TRACE("the web server for local documents was told its own socket is user %u's", unsigned(owner.uid));
    ownerCheck = OwnerCheck::on;
}

bool LocalServer::place(LocalDocument& doc) {
    Impl& d = *impl_;
    if (doc.root.empty() || !d.start()) return false;
    std::string label;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (auto it = d.labelOfRoot.find(doc.root); it != d.labelOfRoot.end()) {
            label = it->second;
        } else {
            do label = randomLabel();
            while (!label.empty() && d.rootOfLabel.count(label) > 0);
            if (label.empty()) return false;
            d.rootOfLabel.emplace(label, doc.root);
            d.labelOfRoot.emplace(doc.root, label);
        }
    }
    doc.placeAt(label + std::string(kLocalSuffix), d.port.load());
    return true;
}

std::optional<std::string> LocalServer::Impl::rootForHost(const char* host) const {
    if (!host) return std::nullopt;
    std::string text = host;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string tail = std::string(kLocalSuffix) + ":" + std::to_string(port.load());
    if (text.size() != kLabelDigits + tail.size() || text.compare(kLabelDigits, tail.size(), tail) != 0)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = rootOfLabel.find(text.substr(0, kLabelDigits));
    if (it == rootOfLabel.end()) return std::nullopt;
    return it->second;
}

MHD_Result LocalServer::Impl::answer(MHD_Connection* connection, const char* url, const char* method) {
    // A request without a host name given out here ends its connection: it
    // comes from no page of the browser, and asking so again and again
    // holds no connection.
    auto root = rootForHost(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST));
    if (!root)
        return queueText(connection, MHD_HTTP_FORBIDDEN, "no such host\n", {{MHD_HTTP_HEADER_CONNECTION, "close"}});
    const std::string_view verb = method ? method : "";
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return queueText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n",
                         {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}});
    // (The path comes percent-decoded, its query apart.)
    auto file = LocalContent::fileAt(*root, url ? url : "");
    auto opened = file ? LocalContent::openFile(*root, *file) : std::nullopt;
    if (!opened) return queueText(connection, MHD_HTTP_NOT_FOUND, "no such file\n");
    const std::uint64_t size = opened->size;
    const char* asked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
    bool unsatisfiable = false;
    const auto range = asked ? rangeOf(asked, size, unsatisfiable) : std::nullopt;
    if (unsatisfiable) {
        ::close(opened->fd);
        return queueText(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, "no such range\n",
                         {{MHD_HTTP_HEADER_CONTENT_RANGE, "bytes */" + std::to_string(size)}});
    }
    const std::uint64_t first = range ? range->first : 0, end = range ? range->end : size;
    MHD_Response* response = nullptr;
    if (end > first) {
        // Read from the file as the connection takes it; the descriptor is
        // the response's, closed with it.
        auto* body = new FileBody{opened->fd, first, end - first};
        response = MHD_create_response_from_callback(end - first, kBlockBytes, &FileBody::read, body,
                                                     &FileBody::free);
        if (!response) FileBody::free(body);
    } else {
        ::close(opened->fd);
        response = MHD_create_response_from_buffer(0, const_cast<char*>(""), MHD_RESPMEM_PERSISTENT);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, LocalContent::mimeType(*file).c_str());
    MHD_add_response_header(response, "Content-Security-Policy", LocalContent::contentSecurityPolicy());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheRule(size));
    MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (range) {
        const std::string span = "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                                 std::to_string(size);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, span.c_str());
    }
    MHD_Result queued = MHD_queue_response(connection, range ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    if (queued == MHD_YES) {
        // A file on its way to a holder of its label may wait for its reader
        // as long as the server lets any answer wait (a paused film): the
        // request time passes it by until its end.
        if (end > first)
            if (Connection* tracked = connectionOf(connection)) tracked->awaitingSince = 0;
        ++answers;
        if (verb == MHD_HTTP_METHOD_GET) bytes += end - first;
        if (range) {
            ++ranged;
            for (std::uint64_t seen = furthestRange.load(); first > seen && !furthestRange.compare_exchange_weak(seen, first);) {
            }
        }
    }
    return queued;
}

} // namespace web
