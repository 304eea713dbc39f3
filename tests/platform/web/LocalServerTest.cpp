// The loopback server of local documents, asked as the browser asks it (and
// as anything else on this machine could): only its own host names, only
// GET and HEAD, only files inside their folder, whole or by range, however
// large; connections kept for the next request, and none kept by a program
// that holds them open without asking.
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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
// without a byte (a bound that only ends a hung test); -1 when none.
int connectToServer(int waitSeconds = 30) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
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
    int fd = connectToServer();
    std::string pending;   // read past the last answer
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
    // The next answer, to a request of `method`; status 0 when the
    // connection ended before it was whole.
    Answer next(const std::string& request, const std::string& method = "GET") {
        Answer answer;
        if (fd < 0 ||
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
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

struct LocalServerTest : ::testing::Test {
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

} // namespace
