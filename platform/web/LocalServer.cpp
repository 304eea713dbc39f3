#include "platform/web/LocalServer.h"

#include "platform/base/Trace.h"

#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <sys/random.h>
#include <unistd.h>

namespace web {

namespace {

constexpr std::string_view kLocalSuffix = ".localhost";
// Connections at a time (a page asks for a few at a time per host; every
// view and origin has its own), and how long one may stay idle.
constexpr unsigned kMaxConnections = 512;
constexpr unsigned kIdleSeconds = 600;
constexpr unsigned kThreads = 4;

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

    // Main thread only.
    MHD_Daemon* daemon = nullptr;
    bool failed = false;

    bool start();
    // The root a Host header names, when it is one given out here.
    std::optional<std::string> rootForHost(const char* host) const;
    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method);

    // Decodes a path's escapes, except that a path holding an escaped NUL
    // (which would end it early, naming another file) is left as it came,
    // and so names no file.
    static std::size_t unescape(void* /*self*/, MHD_Connection* /*connection*/, char* text) {
        if (std::strstr(text, "%00")) return std::strlen(text);
        return MHD_http_unescape(text);
    }

    static MHD_Result onRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                                const char* /*version*/, const char* /*upload*/, std::size_t* /*uploadSize*/,
                                void** /*state*/) {
        return static_cast<Impl*>(self)->answer(connection, url, method);
    }
};

const char* LocalServer::cacheRule() { return "private, max-age=31536000, immutable"; }

LocalServer& LocalServer::shared() {
    static LocalServer server;
    return server;
}

LocalServer::LocalServer() : impl_(std::make_unique<Impl>()) {}

LocalServer::~LocalServer() {
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
}

int LocalServer::port() const { return impl_->port; }

bool LocalServer::start() { return impl_->start(); }

LocalServer::Served LocalServer::served() const {
    const Impl& d = *impl_;
    return Served{d.answers.load(), d.ranged.load(), d.bytes.load(), d.furthestRange.load()};
}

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
    daemon = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr, &Impl::onRequest, this,
                              MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
                              MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
                              MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_UNESCAPE_CALLBACK,
                              &Impl::unescape, this, MHD_OPTION_END);
    const MHD_DaemonInfo* info = daemon ? MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    if (!info || info->port == 0) {
        TRACE("no web server for local documents");
        if (daemon) MHD_stop_daemon(daemon);
        daemon = nullptr;
        failed = true;
        return false;
    }
    port = info->port;
    return true;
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
    const std::string_view verb = method ? method : "";
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return queueText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n",
                         {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}});
    auto root = rootForHost(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST));
    if (!root) return queueText(connection, MHD_HTTP_FORBIDDEN, "no such host\n");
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
        // Sent from the file itself as the connection takes it; the
        // descriptor is the response's, closed with it.
        response = MHD_create_response_from_fd_at_offset64(end - first, opened->fd, first);
        if (!response) ::close(opened->fd);
    } else {
        ::close(opened->fd);
        response = MHD_create_response_from_buffer(0, const_cast<char*>(""), MHD_RESPMEM_PERSISTENT);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, LocalContent::mimeType(*file).c_str());
    MHD_add_response_header(response, "Content-Security-Policy", LocalContent::contentSecurityPolicy());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheRule());
    MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (range) {
        const std::string span = "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                                 std::to_string(size);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, span.c_str());
    }
    MHD_Result queued = MHD_queue_response(connection, range ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    if (queued == MHD_YES) {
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
