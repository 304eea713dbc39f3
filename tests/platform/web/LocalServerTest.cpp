// The loopback server of local documents, asked as the browser asks it (and
// as anything else on this machine could): only its own host names, only
// GET and HEAD, only files inside their folder, whole or by range, however
// large; connections kept for the next request, and none kept by a program
// that holds them open without asking, asks with a wrong name or reads no
// answer; no connection of another user taken at all.
#include "platform/base/Files.h"
#include "platform/base/Url.h"
#include "platform/web/LocalContent.h"
#include "platform/web/LocalServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <chrono>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <linux/seccomp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// One answer of the server: its status, its headers (names in lower case),
// the start of its body, the count of its body's bytes and its last bytes.
struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;           // its first kKept bytes
    std::uint64_t bodyBytes = 0;
    std::string tail;           // its last kKept bytes
    static constexpr std::size_t kKept = 4096;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A new connection to the server, whose reads give up after `waitSeconds`
// without a byte (a bound that only ends a hung test); -1 when none. With
// `receiveBytes`, its receive buffer is made that small first.
int connectToServer(int waitSeconds = 30, int receiveBytes = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBytes > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(web::LocalServer::shared().port()));
    timeval wait{waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads an answer's status line and headers into it.
bool readHead(const std::string& head, Answer& answer) {
    if (std::sscanf(head.c_str(), "HTTP/1.%*d %d", &answer.status) != 1) return false;
    for (std::size_t from = head.find("\r\n"); from != std::string::npos;) {
        const std::size_t next = head.find("\r\n", from + 2);
        const std::string line = head.substr(from + 2, next == std::string::npos ? std::string::npos : next - from - 2);
        from = next;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return true;
}

// Sends the request text on a new connection to the server and reads the
// answer until the server closes the connection.
Answer ask(const std::string& request) {
    Answer answer;
    int fd = connectToServer();
    if (fd < 0) return answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return answer;
    }
    std::string head;
    std::vector<char> buffer(1 << 16);
    bool inBody = false;
    auto take = [&](const char* data, std::size_t size) {
        answer.bodyBytes += size;
        if (answer.body.size() < Answer::kKept)
            answer.body.append(data, std::min(size, Answer::kKept - answer.body.size()));
        answer.tail.append(data, size);
        if (answer.tail.size() > Answer::kKept) answer.tail.erase(0, answer.tail.size() - Answer::kKept);
    };
    for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
        if (inBody) {
            take(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        head.append(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        inBody = true;
        take(head.data() + end + 4, head.size() - end - 4);
        head.resize(end);
    }
    ::close(fd);
    if (inBody && !readHead(head, answer)) answer.status = 0;
    return answer;
}

// A connection kept for one request after another, as the browser keeps
// them: each answer is read to the length it tells.
struct Client {
    explicit Client(int connected = connectToServer()) : fd(connected) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    int fd;
    std::string pending;   // read past the last answer
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
    // The next answer, to a request of `method` (sent first when not
    // empty); status 0 when the connection ended before it was whole.
    Answer next(const std::string& request, const std::string& method = "GET") {
        Answer answer;
        if (fd < 0 || (!request.empty() && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                                               static_cast<ssize_t>(request.size())))
            return answer;
        auto fill = [&] {
            char buffer[1 << 14];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
            return n > 0;
        };
        std::size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return answer;
        Answer told;
        if (!readHead(pending.substr(0, end), told)) return answer;
        pending.erase(0, end + 4);
        const std::size_t length = method == "HEAD" ? 0 : std::stoul("0" + told.header("content-length"));
        while (pending.size() < length)
            if (!fill()) return answer;
        told.body = pending.substr(0, length);
        told.bodyBytes = length;
        pending.erase(0, length);
        return told;
    }
};

// True once the server has ended the connection (what it sent before is
// skipped); false when a read waited past the connection's bound.
bool endedByServer(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) continue;
        return n == 0 || errno == ECONNRESET;
    }
}

std::string request(const std::string& method, const std::string& host, const std::string& target,
                    const std::string& more = {}) {
    return method + " " + target + " HTTP/1.1\r\n" + (host.empty() ? "" : "Host: " + host + "\r\n") + more +
           "Connection: close\r\n\r\n";
}

// True when the connection ends (closed or reset by the server) with not a
// byte sent on it; false when a byte came, or a read waited past the
// connection's bound.
bool endedUnread(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// A user other than this process's, as sockets of its own are made.
struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<OtherUser> nobodyUser() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == ::geteuid()) return std::nullopt;
    return OtherUser{nobody->pw_uid, nobody->pw_gid};
}

// How a socket of the other user is made: an IPv4 one, or an IPv6 one
// reaching 127.0.0.1 by its mapped address.
enum class Family { ipv4, mappedIpv6 };

// Sockets made by a child process that takes the user's ids, each connected
// to the port of 127.0.0.1 and sent the text (when any), then handed to
// this process (the socket stays its maker's: the kernel tells that user as
// its owner). Made as root only.
std::vector<int> socketsOf(const OtherUser& user, int count, int port, const std::string& text = {},
                           Family family = Family::ipv4) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // System calls only: this process runs threads.
        ::close(pair[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(2);
        for (int i = 0; i < count; ++i) {
            int fd = -1;
            if (family == Family::ipv4) {
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in at{};
                at.sin_family = AF_INET;
                at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                at.sin_port = htons(static_cast<std::uint16_t>(port));
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) ::_exit(3);
            } else {
                fd = ::socket(AF_INET6, SOCK_STREAM, 0);
                sockaddr_in6 at{};
                at.sin6_family = AF_INET6;
                at.sin6_addr.s6_addr[10] = at.sin6_addr.s6_addr[11] = 0xff;
                at.sin6_addr.s6_addr[12] = 127;
                at.sin6_addr.s6_addr[15] = 1;
                at.sin6_port = htons(static_cast<std::uint16_t>(port));
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) ::_exit(3);
            }
            if (!text.empty()) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            char byte = 0;
            iovec part{&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* rights = CMSG_FIRSTHDR(&message);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
            if (::sendmsg(pair[1], &message, MSG_NOSIGNAL) != 1) ::_exit(4);
            ::close(fd);
        }
        ::_exit(0);
    }
    ::close(pair[1]);
    std::vector<int> sockets;
    while (child > 0 && static_cast<int>(sockets.size()) < count) {
        char byte;
        iovec part{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(pair[0], &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        const cmsghdr* rights = n == 1 ? CMSG_FIRSTHDR(&message) : nullptr;
        if (!rights || rights->cmsg_type != SCM_RIGHTS) break;
        int fd;
        std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockets.push_back(fd);
    }
    ::close(pair[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's child: " << status;
    return sockets;
}

struct LocalServerTest : ::testing::Test {
    void TearDown() override { web::LocalServer::setRequestSeconds(web::LocalServer::kRequestSeconds); }
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(dir.sub("book/css"));
        fs::create_directories(dir.sub("other"));
        base::Files::writeAtomic(dir.sub("book/index.html"), "<p>");
        base::Files::writeAtomic(dir.sub("book/css/a b.css"), "p{}");
        base::Files::writeAtomic(dir.sub("other/index.html"), "<p>other");
        base::Files::writeAtomic(dir.sub("secret.txt"), "secret");
        fs::create_symlink(dir.sub("secret.txt"), dir.sub("book/link.txt"));
        doc = place(dir.sub("book/index.html"));
        ASSERT_FALSE(doc.host.empty());
        host = doc.host + ":" + std::to_string(doc.port);
    }
    web::LocalDocument place(const std::string& path, const std::string& root = {}) {
        auto made = web::LocalContent::document(base::Url::fileUrl(path).toString(), root);
        EXPECT_TRUE(made);
        if (!made) return {};
        EXPECT_TRUE(web::LocalServer::shared().place(*made));
        return *made;
    }
    testsupport::TempDir dir;
    web::LocalDocument doc;
    std::string host;
};

TEST_F(LocalServerTest, EachFolderHasAnOriginOfItsOwnUnderLocalhostOnTheLoopbackOnly) {
    const std::string label = doc.host.substr(0, doc.host.find('.'));
    EXPECT_EQ(label.size(), web::LocalServer::kLabelDigits);
    EXPECT_TRUE(std::all_of(label.begin(), label.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_EQ(doc.host, label + ".localhost");
    EXPECT_EQ(doc.port, web::LocalServer::shared().port());
    EXPECT_EQ(doc.address, "http://" + host + "/index.html");
    EXPECT_TRUE(web::LocalContent::isLocalAddress(doc.address));
    // The same folder keeps its origin; another folder has another.
    EXPECT_EQ(place(dir.sub("book/css/a b.css"), dir.sub("book")).address, "http://" + host + "/css/a%20b.css");
    EXPECT_NE(place(dir.sub("other/index.html")).host, doc.host);

    // The port is listened on at 127.0.0.1 only: the sockets listening on
    // it (state 0A), by their local address.
    std::vector<std::string> listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::string text = base::Files::readText(table).value_or("");
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            char local[40] = {};
            unsigned localPort = 0, state = 0;
            if (std::sscanf(text.c_str() + at, " %*d: %39[0-9A-F]:%X %*s %X", local, &localPort, &state) == 3 &&
                localPort == static_cast<unsigned>(doc.port) && state == 0x0A)
                listening.push_back(local);
        }
    }
    EXPECT_EQ(listening, std::vector<std::string>{"0100007F"});
}

// Only GET and HEAD, for a host name the server gave out, for a file inside
// its folder; the rules of local documents come with every file.
TEST_F(LocalServerTest, OnlyGetAndHeadOfItsOwnHostsFilesInsideTheFolderAreAnswered) {
    const std::string other = place(dir.sub("other/index.html")).host + ":" + std::to_string(doc.port);
    const std::string port = ":" + std::to_string(doc.port);
    std::string upper = host;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    std::string guessed = doc.host;
    guessed[0] = guessed[0] == '0' ? '1' : '0';
    struct Case {
        std::string request;
        int status;
        std::string body = {};   // when answered
    };
    const std::vector<Case> cases = {
        {request("GET", host, "/index.html"), 200, "<p>"},
        {request("GET", host, "/css/a%20b.css?v=2"), 200, "p{}"},
        {request("GET", upper, "/index.html"), 200, "<p>"},
        {request("GET", other, "/index.html"), 200, "<p>other"},   // each host its own folder
        {request("HEAD", host, "/index.html"), 200, ""},
        // Other methods.
        {request("POST", host, "/index.html", "Content-Length: 2\r\n\r\nab"), 405},
        {request("PUT", host, "/index.html", "Content-Length: 0\r\n"), 405},
        {request("DELETE", host, "/index.html"), 405},
        {request("OPTIONS", host, "/index.html"), 405},
        {request("PATCH", host, "/index.html"), 405},
        {request("TRACE", host, "/index.html"), 405},
        // Host names it did not give out.
        {request("GET", guessed + port, "/index.html"), 403},
        {request("GET", "127.0.0.1" + port, "/index.html"), 403},
        {request("GET", "localhost" + port, "/index.html"), 403},
        {request("GET", doc.host, "/index.html"), 403},                       // without the port
        {request("GET", doc.host + ":1" + port.substr(1), "/index.html"), 403},   // another port
        {request("GET", "x" + host, "/index.html"), 403},
        {request("GET", doc.host + ".example.org" + port, "/index.html"), 403},
        {request("GET", "", "/index.html"), 403},
        {"GET /index.html HTTP/1.0\r\n\r\n", 403},
        // Files outside the folder, or none.
        {request("GET", host, "/../secret.txt"), 404},
        {request("GET", host, "/%2e%2e/secret.txt"), 404},
        {request("GET", host, "/css/../../secret.txt"), 404},
        {request("GET", host, "/link.txt"), 404},
        {request("GET", host, "/css"), 404},
        {request("GET", host, "/"), 404},
        {request("GET", host, "/missing.html"), 404},
        {request("GET", host, "/index.html%00.png"), 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, c.request.find("\r\nConnection")));
        const Answer answer = ask(c.request);
        EXPECT_EQ(answer.status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(answer.headers.count("content-security-policy"), 0u);
            if (c.status == 405) {
                EXPECT_EQ(answer.header("allow"), "GET, HEAD");
            }
            continue;
        }
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("content-security-policy"), web::LocalContent::contentSecurityPolicy());
        // Kept by the view's page for as long as it lives.
        EXPECT_EQ(answer.header("cache-control"), "private, max-age=31536000, immutable");
        EXPECT_EQ(answer.header("accept-ranges"), "bytes");
    }
    const Answer head = ask(request("HEAD", host, "/index.html"));
    EXPECT_EQ(head.header("content-length"), "3");
    EXPECT_EQ(head.header("content-type"), "text/html; charset=utf-8");
}

// A file is answered whole, or by the one range asked for (how films and
// sounds seek), with its bytes exact.
TEST_F(LocalServerTest, RangesAreAnsweredWithTheirBytes) {
    std::string bytes(100, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    ASSERT_TRUE(base::Files::writeAtomic(dir.sub("book/data.bin"), bytes));
    struct Case {
        std::string range;
        int status;
        std::size_t first = 0, end = 100;   // the bytes answered
    };
    const std::vector<Case> cases = {
        {"bytes=10-19", 206, 10, 20},
        {"bytes=90-", 206, 90, 100},
        {"bytes=-5", 206, 95, 100},
        {"bytes=95-200", 206, 95, 100},
        {"bytes=0-0", 206, 0, 1},
        {"bytes=-500", 206, 0, 100},
        {"bytes=100-", 416},
        {"bytes=-0", 416},
        // Several ranges, or none this server reads: the whole file.
        {"bytes=0-1,5-6", 200},
        {"items=0-1", 200},
        {"bytes=5-2", 200},
        {"bytes=x-", 200},
        {"bytes=99999999999999999999-", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Answer answer = ask(request("GET", host, "/data.bin", "Range: " + c.range + "\r\n"));
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 416) {
            EXPECT_EQ(answer.header("content-range"), "bytes */100");
            continue;
        }
        EXPECT_EQ(answer.body, bytes.substr(c.first, c.end - c.first));
        const std::string span =
            c.status == 206 ? "bytes " + std::to_string(c.first) + "-" + std::to_string(c.end - 1) + "/100" : "";
        EXPECT_EQ(answer.header("content-range"), span);
    }

    // An empty file has no byte to give, whatever range is asked.
    ASSERT_TRUE(base::Files::writeAtomic(dir.sub("book/empty.bin"), ""));
    for (const char* range : {"bytes=-5", "bytes=-1", "bytes=0-", "bytes=0-0"}) {
        SCOPED_TRACE(std::string("empty file, ") + range);
        const Answer answer = ask(request("GET", host, "/empty.bin", std::string("Range: ") + range + "\r\n"));
        EXPECT_EQ(answer.status, 416);
        EXPECT_EQ(answer.header("content-range"), "bytes */0");
    }
    const Answer whole = ask(request("GET", host, "/empty.bin"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-length"), "0");
}

// No size bound: a file of 200 MB is answered whole, and one past 4 GiB (a
// sparse file: it costs nothing on disk) is told whole and read at its end.
TEST_F(LocalServerTest, LargeFilesAreServedWholeAndByRange) {
    auto sparse = [&](const std::string& name, std::uint64_t size) {
        const std::string path = dir.sub("book/" + name);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size - 8)), 0);
        EXPECT_EQ(::pwrite(fd, "the end.", 8, static_cast<off_t>(size - 8)), 8);
        ::close(fd);
    };
    const std::uint64_t film = 200u << 20, huge = (5ull << 30) + 3;
    sparse("film.webm", film);
    sparse("huge.bin", huge);

    const Answer whole = ask(request("GET", host, "/film.webm"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-type"), "video/webm");
    EXPECT_EQ(whole.bodyBytes, film);
    EXPECT_EQ(whole.tail.substr(whole.tail.size() - 9), std::string(1, '\0') + "the end.");

    const Answer told = ask(request("HEAD", host, "/huge.bin"));
    EXPECT_EQ(told.status, 200);
    EXPECT_EQ(told.header("content-length"), std::to_string(huge));
    EXPECT_EQ(told.bodyBytes, 0u);
    const Answer end = ask(request("GET", host, "/huge.bin", "Range: bytes=" + std::to_string(huge - 10) + "-\r\n"));
    EXPECT_EQ(end.status, 206);
    EXPECT_EQ(end.header("content-range"),
              "bytes " + std::to_string(huge - 10) + "-" + std::to_string(huge - 1) + "/" + std::to_string(huge));
    EXPECT_EQ(end.body, std::string(2, '\0') + "the end.");
}

// A file larger than the browser keeps in a view's cache is answered as one
// not to be kept, whole or by range: the browser would write it there only
// to drop it. Up to that size a file is kept.
TEST_F(LocalServerTest, AFileTooLargeForTheBrowserToKeepIsNotKept) {
    const std::uint64_t most = web::LocalServer::kMostKeptBytes;
    struct Case {
        std::uint64_t size;
        const char* range;
        const char* rule;
    } cases[] = {
        {most, nullptr, "private, max-age=31536000, immutable"},
        {most + 1, nullptr, "no-store"},
        {most + 1, "bytes=0-99", "no-store"},
        {200u << 20, "bytes=-10", "no-store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.range ? std::string(" ") + c.range : std::string()));
        const std::string path = dir.sub("book/file.bin");
        std::filesystem::remove(path);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
        ::close(fd);
        const Answer answer =
            ask(request("GET", host, "/file.bin", c.range ? std::string("Range: ") + c.range + "\r\n" : ""));
        EXPECT_EQ(answer.status, c.range ? 206 : 200);
        EXPECT_EQ(answer.header("cache-control"), c.rule);
    }
}

// A connection is kept for the next request, whatever the answer to the
// last one was: the browser asks a page's files one after another on it.
TEST_F(LocalServerTest, AConnectionIsKeptForOneRequestAfterAnother) {
    const web::LocalServer::Connections before = web::LocalServer::shared().connections();
    auto kept = [&](const std::string& method, const std::string& target, const std::string& more = {}) {
        return method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + more + "\r\n";
    };
    struct Case {
        std::string method, target, more;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "/index.html", "", 200, "<p>"},
        {"GET", "/css/a%20b.css", "", 200, "p{}"},
        {"GET", "/missing.html", "", 404, "no such file\n"},
        {"HEAD", "/index.html", "", 200, ""},
        {"GET", "/css/a%20b.css", "Range: bytes=1-\r\n", 206, "{}"},
        {"GET", "/index.html", "", 200, "<p>"},
    };
    Client client;
    ASSERT_GE(client.fd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const Answer answer = client.next(kept(c.method, c.target, c.more), c.method);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_NE(answer.header("connection"), "close");
    }
    // One connection taken for them all.
    EXPECT_EQ(web::LocalServer::shared().connections().opened, before.opened + 1);
}

// A connection that sends no whole request in time (none at all, or one a
// byte at a time), or stays idle after its answer, is closed by the server.
TEST_F(LocalServerTest, ConnectionsThatAskNothingInTimeAreClosed) {
    web::LocalServer::setRequestSeconds(2);   // (not to wait the ten seconds)
    const int idle = connectToServer(1), dripping = connectToServer(1);
    Client kept;
    ASSERT_GE(idle, 0);
    ASSERT_GE(dripping, 0);
    ASSERT_GE(kept.fd, 0);
    EXPECT_EQ(kept.next("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n").status, 200);
    timeval wait{1, 0};
    ::setsockopt(kept.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    // Each is read until the server ends it, a byte of a request header sent
    // on the dripping one between reads; a hung test ends after minutes.
    const std::string header = "GET /index.html HTTP/1.1\r\nHost: " + host + "\r\nX-More: " + std::string(4000, 'a');
    std::size_t sent = 0;
    bool idleEnded = false, drippingEnded = false, keptEnded = false;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!(idleEnded && drippingEnded && keptEnded) && std::chrono::steady_clock::now() < bound) {
        pollfd fds[] = {{idle, POLLIN, 0}, {dripping, POLLIN, 0}, {kept.fd, POLLIN, 0}};
        ::poll(fds, 3, 200);
        if (fds[0].revents) idleEnded = idleEnded || endedByServer(idle);
        if (fds[1].revents) drippingEnded = drippingEnded || endedByServer(dripping);
        if (fds[2].revents) keptEnded = keptEnded || endedByServer(kept.fd);
        if (!drippingEnded && sent < header.size())
            ::send(dripping, header.data() + sent++, 1, MSG_NOSIGNAL);
    }
    EXPECT_TRUE(idleEnded);
    EXPECT_TRUE(drippingEnded);
    EXPECT_TRUE(keptEnded);
    ::close(idle);
    ::close(dripping);
}

// Beside a thousand connections held idle and a thousand sending a byte of
// a request now and then, by a program that knows no host name, the
// browser's requests are answered: the server takes them all and still
// answers.
TEST_F(LocalServerTest, RequestsAreAnsweredBesideThousandsOfConnectionsHeldOpen) {
    constexpr int kHeld = 1000;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4 * kHeld + 512) GTEST_SKIP() << "too few descriptors for this process: " << files.rlim_cur;
    std::vector<int> idle, dripping;
    for (int i = 0; i < kHeld; ++i) {
        idle.push_back(connectToServer());
        dripping.push_back(connectToServer());
    }
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(dripping.begin(), dripping.end(), -1), 0);
    const std::string drip = "GET / HTTP/1.1\r\nX-More: ";
    std::size_t sent = 0;
    auto dripOnce = [&] {
        for (int fd : dripping) ::send(fd, drip.data() + sent % drip.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ++sent;
    };
    // The server has taken every one of them (none waits to be taken).
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (web::LocalServer::shared().connections().open < 2 * kHeld && std::chrono::steady_clock::now() < bound) {
        dripOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(web::LocalServer::shared().connections().open, 2u * kHeld);
    dripOnce();

    // A page's files, each on a connection of its own and one after another
    // on a kept one.
    for (const auto& [target, body] : std::vector<std::pair<std::string, std::string>>{
             {"/index.html", "<p>"}, {"/css/a%20b.css", "p{}"}}) {
        const Answer answer = ask(request("GET", host, target));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, body);
    }
    Client kept;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kept.next("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n").body, "<p>");
    for (int fd : idle) ::close(fd);
    for (int fd : dripping) ::close(fd);
}

// A file cut short while it is sent ends its answer: the connection is
// closed, short of the length told, rather than left waiting for bytes that
// never come.
TEST_F(LocalServerTest, AFileCutShortWhileSentEndsItsAnswer) {
    const std::string path = dir.sub("book/film.webm");
    const std::uint64_t size = 64u << 20;
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }
    const int fd = connectToServer(60);
    ASSERT_GE(fd, 0);
    const std::string asked = request("GET", host, "/film.webm");
    ASSERT_EQ(::send(fd, asked.data(), asked.size(), MSG_NOSIGNAL), static_cast<ssize_t>(asked.size()));
    std::string start(1 << 16, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const ssize_t n = ::recv(fd, start.data() + got, start.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    ASSERT_NE(start.find("Content-Length: " + std::to_string(size)), std::string::npos);
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);

    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got += static_cast<std::size_t>(n);
    const int error = errno;
    EXPECT_TRUE(n == 0 || error == ECONNRESET) << "the answer did not end: " << std::strerror(error);
    EXPECT_LT(got, size);
    ::close(fd);
}

// A request without a host name the server gave out is answered, and its
// connection closed after the answer: a request after it on the same
// connection is not answered, so that asking with a wrong name now and
// then keeps no connection.
TEST_F(LocalServerTest, ARequestWithoutItsHostNameEndsItsConnection) {
    const std::string port = ":" + std::to_string(doc.port);
    std::string guessed = doc.host;
    guessed[0] = guessed[0] == '0' ? '1' : '0';
    const std::string right = "GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    const std::vector<std::string> wrong = {
        "GET / HTTP/1.1\r\nHost: " + guessed + port + "\r\n\r\n",
        "GET /index.html HTTP/1.1\r\nHost: localhost" + port + "\r\n\r\n",
        "GET /index.html HTTP/1.1\r\n\r\n",
        "GET /index.html HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "HEAD /index.html HTTP/1.1\r\nHost: " + guessed + port + "\r\n\r\n",
        "DELETE /index.html HTTP/1.1\r\nHost: " + guessed + port + "\r\n\r\n",
    };
    for (const std::string& asked : wrong) {
        SCOPED_TRACE(asked.substr(0, asked.find("\r\n\r\n")));
        Client client;
        ASSERT_GE(client.fd, 0);
        // Both at once: the second waits on the connection behind the first.
        const Answer refused = client.next(asked + right, asked.rfind("HEAD", 0) == 0 ? "HEAD" : "GET");
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.header("connection"), "close");
        EXPECT_TRUE(endedByServer(client.fd));
        EXPECT_EQ(client.pending, "");
    }
    // With its host name, a connection is kept.
    Client kept;
    EXPECT_EQ(kept.next(right).status, 200);
    EXPECT_EQ(kept.next(right).body, "<p>");
}

// Requests sent one after another on a connection that never reads the
// answers: once no more answers fit, its wait counts as any other, and it
// is closed when the request time has passed, its answers untaken. Asked
// with a wrong name, it ends at its first answer.
TEST_F(LocalServerTest, AConnectionThatTakesNoAnswerInTimeIsClosed) {
    web::LocalServer::setRequestSeconds(1);
    std::string guessed = host;
    guessed[0] = guessed[0] == '0' ? '1' : '0';
    struct Case {
        std::string request;
        int status;
    };
    for (const Case& c : {Case{"GET /missing.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
                          Case{"GET /index.html HTTP/1.1\r\nHost: " + guessed + "\r\n\r\n", 403}}) {
        SCOPED_TRACE(c.request.substr(0, c.request.find("\r\n\r\n")));
        const std::uint64_t late = web::LocalServer::shared().connections().late;
        Client client(connectToServer(30, 4096));
        ASSERT_GE(client.fd, 0);
        // As many as the connection takes (a few megabytes), none read.
        std::string many;
        for (int i = 0; i < 1000; ++i) many += c.request;
        std::uint64_t asked = 0;
        std::size_t at = 0;
        for (int stalls = 0; stalls < 20 && asked < 1000000;) {
            const ssize_t n = ::send(client.fd, many.data() + at, many.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
                if (at == many.size()) {
                    at = 0;
                    asked += 1000;
                }
                stalls = 0;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            ++stalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        asked += at / c.request.size();
        ASSERT_GT(asked, c.status == 404 ? 1000u : 0u);
        if (c.status == 404) {
            // Closed for its wait (a hung test ends after a minute).
            const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (web::LocalServer::shared().connections().late == late && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_GT(web::LocalServer::shared().connections().late, late);
        }
        // Its answers, read now: fewer than it asked, each whole and right.
        std::uint64_t answered = 0;
        for (Answer answer; (answer = client.next("")).status != 0; ++answered) ASSERT_EQ(answer.status, c.status);
        EXPECT_LT(answered, asked);
        EXPECT_GE(answered, 1u);
        if (c.status == 403) {
            EXPECT_EQ(answered, 1u);
        }
    }
}

// A film's answer that its reader stops taking (a paused film) is not
// closed for the wait, which may be longer than the request time: the rest
// of the file comes whole once the reader takes it again.
TEST_F(LocalServerTest, AFilmPausedLongerThanTheRequestTimeArrivesWhole) {
    web::LocalServer::setRequestSeconds(1);
    const std::string path = dir.sub("book/film.webm");
    const std::uint64_t size = 32u << 20, from = 1000;
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size - 8)), 0);
        ASSERT_EQ(::pwrite(fd, "the end.", 8, static_cast<off_t>(size - 8)), 8);
        ::close(fd);
    }
    const int fd = connectToServer(30, 4096);
    ASSERT_GE(fd, 0);
    const std::string asked = "GET /film.webm HTTP/1.1\r\nHost: " + host + "\r\nRange: bytes=" +
                              std::to_string(from) + "-\r\n\r\n";
    ASSERT_EQ(::send(fd, asked.data(), asked.size(), MSG_NOSIGNAL), static_cast<ssize_t>(asked.size()));
    std::string got;
    char buffer[1 << 16];
    auto read = [&](std::size_t until) {
        while (got.size() < until) {
            const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, until - got.size()), 0);
            if (n <= 0) return false;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    ASSERT_TRUE(read(1 << 20));
    const std::size_t head = got.find("\r\n\r\n") + 4;
    ASSERT_EQ(got.rfind("HTTP/1.1 206", 0), 0u) << got.substr(0, 200);
    // Paused for three request times and more.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_TRUE(read(head + (size - from)));
    ::close(fd);
    EXPECT_EQ(got.size(), head + (size - from));
    EXPECT_EQ(got.substr(got.size() - 9), std::string(1, '\0') + "the end.");
}

// The memory a burst of connections took is given back once they have
// gone: once, not at each look at the connections.
TEST_F(LocalServerTest, TheMemoryOfABurstOfConnectionsIsGivenBackOnceTheyHaveGone) {
    const std::size_t count = 2 * web::LocalServer::kBurstConnections;
    const std::uint64_t trims = web::LocalServer::shared().connections().trims;
    std::vector<std::unique_ptr<Client>> burst;
    for (std::size_t i = 0; i < count; ++i) {
        burst.push_back(std::make_unique<Client>());
        EXPECT_EQ(burst.back()->next("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n").body, "<p>");
    }
    EXPECT_GE(web::LocalServer::shared().connections().open, count);
    EXPECT_EQ(web::LocalServer::shared().connections().trims, trims);
    burst.clear();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (web::LocalServer::shared().connections().trims == trims && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(web::LocalServer::shared().connections().trims, trims + 1);
    // (Looked at a few times more since.)
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(web::LocalServer::shared().connections().trims, trims + 1);
}

// The server learns who owns the socket at the other end of a connection:
// this process's user for its own, the other user for one that user made
// (root only), and nobody for a socket no process holds any more or none
// at all.
TEST(LocalServerOwners, TheOwnerOfAConnectionIsLearnt) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in listening{};
    listening.sin_family = AF_INET;
    listening.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof listening;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&listening), sizeof listening), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&listening), &length), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    if (!web::LocalServer::ownerOf(listening, sockaddr_in{}))
        GTEST_SKIP() << "no socket diagnostics in this kernel";
    EXPECT_EQ(web::LocalServer::ownerOf(listening, sockaddr_in{}), ::geteuid());   // the listener itself
    auto acceptOne = [&](sockaddr_in& peer) {
        socklen_t size = sizeof peer;
        return ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    };

    const int own = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(own, reinterpret_cast<sockaddr*>(&listening), sizeof listening), 0);
    sockaddr_in ownPeer{};
    const int ownAccepted = acceptOne(ownPeer);
    ASSERT_GE(ownAccepted, 0);
    EXPECT_EQ(web::LocalServer::ownerOf(ownPeer, listening), ::geteuid());
    // The other way round: the accepted socket, whose peer is the listener's address.
    EXPECT_EQ(web::LocalServer::ownerOf(listening, ownPeer), ::geteuid());
    // Closed by this process: held by none (the kernel tells root).
    ::close(own);
    ASSERT_TRUE(endedUnread(ownAccepted));
    EXPECT_EQ(web::LocalServer::ownerOf(ownPeer, listening), std::nullopt);
    ::close(ownAccepted);
    sockaddr_in nowhere = listening;
    nowhere.sin_port = htons(static_cast<std::uint16_t>(ntohs(listening.sin_port) ^ 1));
    EXPECT_EQ(web::LocalServer::ownerOf(nowhere, listening), std::nullopt);

    if (::geteuid() == 0) {
        const auto other = nobodyUser();
        ASSERT_TRUE(other);
        for (Family family : {Family::ipv4, Family::mappedIpv6}) {
            const std::vector<int> theirs = socketsOf(*other, 1, ntohs(listening.sin_port), {}, family);
            ASSERT_EQ(theirs.size(), 1u);
            sockaddr_in peer{};
            const int accepted = acceptOne(peer);
            ASSERT_GE(accepted, 0);
            EXPECT_EQ(web::LocalServer::ownerOf(peer, listening), other->uid);
            ::close(accepted);
            ::close(theirs[0]);
        }
    }
    ::close(listener);
}

// Run as root, a process of another user ("nobody") gets no connection
// taken, whatever it sends: each is closed at once with not a byte of an
// answer, even one asking with a right host name, and none is counted among
// the connections taken. This process's own connection is answered beside
// them. While the browser runs as that user (serveUser), its connections are
// answered; once it does no more, they are refused again.
TEST_F(LocalServerTest, AnotherUsersConnectionsAreClosedUnread) {
    if (::geteuid() != 0) GTEST_SKIP() << "a process of another user is made by root only";
    if (!web::LocalServer::shared().checksOwners()) GTEST_SKIP() << "no socket diagnostics in this kernel";
    const auto other = nobodyUser();
    ASSERT_TRUE(other);
    const int port = doc.port;
    std::string guessed = host;
    guessed[0] = guessed[0] == '0' ? '1' : '0';
    const std::string right = "GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    std::string pipelined;
    for (int i = 0; i < 2000; ++i) pipelined += "GET / HTTP/1.1\r\nHost: " + guessed + "\r\n\r\n";
    const web::LocalServer::Connections before = web::LocalServer::shared().connections();

    std::vector<int> theirs;
    for (const auto& [text, family] : std::vector<std::pair<std::string, Family>>{
             {std::string(), Family::ipv4},                                   // idle
             {"GET / HTTP/1.1\r\nHost: " + guessed + "\r\n\r\n", Family::ipv4},   // asking with a wrong name
             {pipelined, Family::ipv4},                                       // pipelined, never read
             {right, Family::ipv4},                                           // knowing the name
             {right, Family::mappedIpv6}}) {
        const std::vector<int> made = socketsOf(*other, 20, port, text, family);
        EXPECT_EQ(made.size(), 20u);
        theirs.insert(theirs.end(), made.begin(), made.end());
    }
    Client mine;
    EXPECT_EQ(mine.next(right).body, "<p>");
    for (int fd : theirs) {
        EXPECT_TRUE(endedUnread(fd));
        ::close(fd);
    }
    EXPECT_EQ(mine.next(right).body, "<p>");
    const web::LocalServer::Connections after = web::LocalServer::shared().connections();
    EXPECT_EQ(after.opened, before.opened + 1);
    EXPECT_GE(after.refused, before.refused + theirs.size());

    // The browser's own user is served while it is the browser's.
    web::LocalServer::serveUser(other->uid);
    std::vector<int> browsers = socketsOf(*other, 2, port, right);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (web::LocalServer::shared().connections().opened < after.opened + browsers.size() &&
           std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const web::LocalServer::Connections taken = web::LocalServer::shared().connections();
    web::LocalServer::serveUser(std::nullopt);
    ASSERT_EQ(browsers.size(), 2u);
    EXPECT_EQ(taken.opened, after.opened + browsers.size()) << taken.refused - after.refused << " refused";
    for (int fd : browsers) {
        Client served(fd);
        EXPECT_EQ(served.next("").body, "<p>");
        EXPECT_EQ(served.next(right).body, "<p>");
    }
    for (int fd : socketsOf(*other, 2, port, right)) {
        EXPECT_TRUE(endedUnread(fd));
        ::close(fd);
    }
}

// Runs one test of this program alone in a child process, with
// BOOKLOOM_SERVER_CHILD set to `setting` (the test then does the child's
// part) and, when given, that bound on descriptors: a process whose server
// has not run yet. The child's exit status; kBoundRefused when the bound
// could not be set.
constexpr int kBoundRefused = 77;
int runAlone(const std::string& test, const std::string& setting, std::optional<rlimit> bound = std::nullopt) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> words = {program, "--gtest_filter=" + test};
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 6) != "GTEST_") env.push_back(*entry);
    env.push_back("BOOKLOOM_SERVER_CHILD=" + setting);
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (bound && ::setrlimit(RLIMIT_NOFILE, &*bound) != 0) ::_exit(kBoundRefused);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's part of a test run alone (see runAlone), when this is that child.
const char* childSetting() { return std::getenv("BOOKLOOM_SERVER_CHILD"); }

// The descriptors this process may open are raised as the server starts,
// up to the number wanted, when the soft bound is lower and the hard one
// allows it; a soft bound above that number is left as it is. Each case
// runs in a child process of this program, started with that bound, whose
// server has not run before.
TEST(LocalServerStart, TheSoftBoundOnDescriptorsIsRaised) {
    if (const char* expected = childSetting()) {
        ASSERT_TRUE(web::LocalServer::shared().start());
        rlimit files{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
        EXPECT_EQ(files.rlim_cur, std::strtoull(expected, nullptr, 10));
        return;
    }
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    constexpr rlim_t wanted = 65536;
    struct Case {
        rlim_t soft, hard, expected;
    };
    // (A hard bound above this process's is tried only as root, and may be
    // refused even then: that case is passed by.)
    const rlim_t higher = std::max<rlim_t>(now.rlim_max, 2 * wanted);
    std::vector<Case> cases;
    if (now.rlim_max > 1024) cases.push_back({1024, now.rlim_max, std::min(now.rlim_max, wanted)});
    if (now.rlim_max > wanted + 1000 || ::geteuid() == 0) {
        cases.push_back({1024, higher, wanted});
        cases.push_back({wanted + 1000, higher, wanted + 1000});
    }
    if (cases.empty()) GTEST_SKIP() << "the hard bound on descriptors is " << now.rlim_max;
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("soft " + std::to_string(c.soft) + ", hard " + std::to_string(c.hard));
        const int status = runAlone("LocalServerStart.TheSoftBoundOnDescriptorsIsRaised", std::to_string(c.expected),
                                    rlimit{c.soft, c.hard});
        if (status == kBoundRefused && c.hard > now.rlim_max) continue;
        EXPECT_EQ(status, 0);
        ++run;
    }
    EXPECT_GT(run, 0);
}

// Where the kernel gives no socket diagnostics, or gives this process none,
// the server's look-up of its own socket fails with one of these errors:
// the server cannot tell who connects, and serves every connection, as
// before it learnt owners, rather than none. Each error in a child process
// of this program whose server has not run yet, where a filter of its
// system calls refuses it the netlink sockets with that error.
TEST(LocalServerStart, WithoutSocketDiagnosticsEveryConnectionIsServed) {
    static const std::pair<const char*, int> errors[] = {
        {"EAFNOSUPPORT", EAFNOSUPPORT}, {"EPROTONOSUPPORT", EPROTONOSUPPORT}, {"ENOENT", ENOENT},
        {"EOPNOTSUPP", EOPNOTSUPP},     {"EACCES", EACCES},                   {"EPERM", EPERM},
        {"EINVAL", EINVAL},
    };
    const char* setting = childSetting();
    if (!setting) {
        for (const auto& [name, error] : errors)
            EXPECT_EQ(runAlone("LocalServerStart.WithoutSocketDiagnosticsEveryConnectionIsServed",
                               std::to_string(error)),
                      0)
                << name;
        return;
    }
    const int error = std::atoi(setting);
    ASSERT_GT(error, 0);
    // (This machine's own system calls.)
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter), 0);
    errno = 0;
    ASSERT_LT(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG), 0);
    ASSERT_EQ(errno, error);

    testsupport::TempDir dir;
    ASSERT_TRUE(base::Files::writeAtomic(dir.sub("index.html"), "<p>"));
    auto doc = web::LocalContent::document(base::Url::fileUrl(dir.sub("index.html")).toString(), {});
    ASSERT_TRUE(doc);
    ASSERT_TRUE(web::LocalServer::shared().place(*doc));
    EXPECT_FALSE(web::LocalServer::shared().checksOwners());
    Client client;
    EXPECT_EQ(client.next("GET /index.html HTTP/1.1\r\nHost: " + doc->host + ":" + std::to_string(doc->port) +
                          "\r\n\r\n")
                  .body,
              "<p>");
}

} // namespace
