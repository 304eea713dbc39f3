// Who may learn the origins of local documents from the running browser:
// run as root, the browser has ids of its own, so that a process of another
// user (even "nobody") reads nothing of it; and the pages' host names reach
// the server of this process only, whatever else listens on the loopback.
#include "platform/base/Files.h"
#include "platform/base/Url.h"
#include "platform/web/Browser.h"
#include "platform/web/LocalServer.h"
#include "platform/web/WebView.h"
#include "tests/support/RealTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace browser_identity_test {
namespace {

struct LoadRecorder : web::WebViewDelegate {
    int ended = 0;
    bool failed = false;
    void webViewDidFinishLoad(web::WebView&) override { ++ended; }
    void webViewDidFailLoad(web::WebView&, const web::WebError&) override {
        ++ended;
        failed = true;
    }
};

class BrowserIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
        view = web::WebView::create({0, 0, 320, 240});
        view->setDelegate(recorder);
    }

    // Loads a page of the text in a folder of its own (an origin of its own)
    // and waits for the end of the load.
    void loadPage(const std::string& name, const std::string& text) {
        const std::string folder = dir.sub(name);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(base::Files::writeAtomic(folder + "/index.html", text));
        const int before = recorder->ended;
        view->load(base::Url::fileUrl(folder + "/index.html").toString());
        ASSERT_TRUE(testsupport::spinUntil([&] { return recorder->ended > before; }));
        ASSERT_FALSE(recorder->failed);
    }

    std::optional<std::string> evaluate(const std::string& script) {
        std::optional<std::string> answer;
        bool answered = false;
        view->evaluate(script, [&](std::optional<std::string> text) {
            answer = std::move(text);
            answered = true;
        });
        EXPECT_TRUE(testsupport::spinUntil([&] { return answered; })) << script;
        return answer;
    }

    testsupport::TempDir dir;
    std::shared_ptr<LoadRecorder> recorder = std::make_shared<LoadRecorder>();
    base::Strong<web::WebView> view;
};

// A process's ids from its status file: the real, effective, saved and
// file-system user ids, then the same group ids.
struct ProcessIds {
    std::vector<std::uint64_t> users;
    std::vector<std::uint64_t> groups;
};
std::optional<ProcessIds> idsOf(pid_t pid) {
    auto text = base::Files::readText("/proc/" + std::to_string(pid) + "/status", 65536);
    if (!text) return std::nullopt;
    ProcessIds ids;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::uint64_t>* into = line.rfind("Uid:", 0) == 0 ? &ids.users
                                           : line.rfind("Gid:", 0) == 0 ? &ids.groups
                                                                        : nullptr;
        if (!into) continue;
        std::istringstream words(line.substr(4));
        for (std::uint64_t id = 0; words >> id;) into->push_back(id);
    }
    return ids;
}

// The running processes, and those of them in the group.
std::vector<pid_t> processes(std::optional<pid_t> group = std::nullopt) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
        if (group) {
            auto text = base::Files::readText(entry.path().string() + "/stat", 4096);
            std::size_t close = text ? text->rfind(')') : std::string::npos;
            char state = 0;
            int parent = 0, processGroup = 0;
            if (close == std::string::npos ||
                std::sscanf(text->c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) != 3 ||
                processGroup != *group || state == 'Z' || state == 'X')
                continue;
        }
        found.push_back(pid);
    }
    return found;
}

// What one process learnt of others.
struct Learnt {
    int memoryOpened = 0;        // processes whose memory it could open
    int environmentRead = 0;     // processes whose environment it could read
    int traced = 0;              // processes it could trace
    int profileListed = 0;       // 1 when it could list the browser's profile folder
    int found = 0;               // places the text was found in: arguments, environment, memory
};

// The paths of one process looked at, made before a fork.
struct Looked {
    pid_t pid = 0;
    std::string memory, maps, environment, arguments;
};

// Buffers of the search, made before a fork: a child forked from this
// process (which runs threads) makes no allocation.
char mapsText[8 << 20];
char chunk[1 << 20];

// True when the bytes of fd hold the text, read from `from` to `to` (at the
// file's position when not positioned). System calls only.
bool holds(int fd, bool positioned, std::uint64_t from, std::uint64_t to, const std::string& text) {
    const std::size_t keep = text.size() - 1;
    std::size_t filled = 0;
    for (std::uint64_t at = from; !positioned || at < to;) {
        std::size_t want = sizeof chunk - filled;
        if (positioned) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, to - at));
        ssize_t got = positioned ? ::pread(fd, chunk + filled, want, static_cast<off_t>(at))
                                 : ::read(fd, chunk + filled, want);
        if (got <= 0) return false;
        at += static_cast<std::uint64_t>(got);
        filled += static_cast<std::size_t>(got);
        if (::memmem(chunk, filled, text.data(), text.size())) return true;
        // The end that may hold the start of the text stays for the next read.
        if (filled > keep) {
            std::memmove(chunk, chunk + filled - keep, keep);
            filled = keep;
        }
    }
    return false;
}

std::uint64_t hexAt(const char*& at) {
    std::uint64_t value = 0;
    for (;; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        else return value;
    }
}

// Everything this process can learn of the processes about the text: it
// tries their arguments, environment and memory (the readable memory not
// mapped from a file), and tracing them. System calls only: a forked child
// may run it.
Learnt learn(const std::vector<Looked>& looked, const std::string& text, const std::string& profile,
             bool stopAtFirst) {
    Learnt learnt;
    for (const Looked& process : looked) {
        if (stopAtFirst && learnt.found > 0) break;
        if (int fd = ::open(process.arguments.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            learnt.found += holds(fd, false, 0, 0, text);
            ::close(fd);
        }
        if (int fd = ::open(process.environment.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            char byte = 0;
            if (::pread(fd, &byte, 1, 0) == 1) {
                ++learnt.environmentRead;
                learnt.found += holds(fd, false, 0, 0, text);
            }
            ::close(fd);
        }
        if (::ptrace(PTRACE_SEIZE, process.pid, nullptr, nullptr) == 0) ++learnt.traced;   // let go at exit
        int memory = ::open(process.memory.c_str(), O_RDONLY | O_CLOEXEC);
        if (memory < 0) continue;
        ++learnt.memoryOpened;
        std::size_t size = 0;
        if (int fd = ::open(process.maps.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            for (ssize_t got; size < sizeof mapsText - 1 &&
                              (got = ::read(fd, mapsText + size, sizeof mapsText - 1 - size)) > 0;)
                size += static_cast<std::size_t>(got);
            ::close(fd);
        }
        mapsText[size] = '\0';
        // Lines: "start-end perms offset device inode path".
        for (const char* line = mapsText; *line;) {
            const char* at = line;
            const std::uint64_t start = hexAt(at);
            ++at;
            const std::uint64_t end = hexAt(at);
            const bool readable = at[1] == 'r';
            for (int field = 0; field < 3 && *at && *at != '\n'; ++field) {
                while (*at == ' ') ++at;
                while (*at && *at != ' ' && *at != '\n') ++at;
            }
            while (*at == ' ') ++at;
            const bool fromFile = *at && *at != '0';   // an inode
            if (readable && !fromFile && holds(memory, true, start, end, text)) {
                ++learnt.found;
                break;
            }
            while (*line && *line != '\n') ++line;
            if (*line) ++line;
        }
        ::close(memory);
    }
    if (int fd = ::open(profile.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        learnt.profileListed = 1;
        ::close(fd);
    }
    return learnt;
}

// What a process of the user learns (see learn), run in a child that takes
// the user's ids.
Learnt learnAs(uid_t uid, gid_t gid, const std::vector<Looked>& looked, const std::string& text,
               const std::string& profile) {
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        Learnt learnt;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        learnt = learn(looked, text, profile, false);
        ::_exit(::write(answer[1], &learnt, sizeof learnt) == sizeof learnt ? 0 : 3);
    }
    ::close(answer[1]);
    Learnt learnt;
    learnt.found = -1;   // (no answer)
    std::size_t got = 0;
    for (ssize_t n; got < sizeof learnt && (n = ::read(answer[0], reinterpret_cast<char*>(&learnt) + got,
                                                       sizeof learnt - got)) != 0;)
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) break;
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return learnt;
}

// The browser holds the origins of the pages it shows. Run as root, it runs
// under ids that no account and no other process has, with a profile
// folder of its own: another user's process (here "nobody") can neither
// read its memory or environment nor trace it, and finds no label in what
// it can read; this process, with the right to, finds the label in its
// memory.
TEST_F(BrowserIdentityTest, AnotherUsersProcessLearnsNoOriginOfTheBrowser) {
    if (::geteuid() != 0) GTEST_SKIP() << "the browser takes ids of its own only when run as root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;

    ASSERT_NO_FATAL_FAILURE(loadPage("book", "<html><body><p>Page</p></body></html>"));
    const std::string host = evaluate("location.hostname").value_or("");
    ASSERT_EQ(host.size(), web::LocalServer::kLabelDigits + std::string(".localhost").size()) << host;
    const std::string label = host.substr(0, web::LocalServer::kLabelDigits);

    const pid_t browser = web::Browser::shared().processId();
    ASSERT_GT(browser, 0);
    const std::vector<pid_t> group = processes(browser);
    ASSERT_FALSE(group.empty());
    auto ids = idsOf(browser);
    ASSERT_TRUE(ids && ids->users.size() == 4 && ids->groups.size() == 4);
    const std::uint64_t uid = ids->users[0], gid = ids->groups[0];
    // Ids of its own: no account's, and every process with them is the
    // browser's.
    for (std::uint64_t id : ids->users) EXPECT_EQ(id, uid);
    for (std::uint64_t id : ids->groups) EXPECT_EQ(id, gid);
    EXPECT_NE(uid, 0u);
    EXPECT_NE(uid, nobodyUid);
    EXPECT_EQ(::getpwuid(static_cast<uid_t>(uid)), nullptr) << uid;
    EXPECT_EQ(::getgrgid(static_cast<gid_t>(gid)), nullptr) << gid;
    for (pid_t pid : processes()) {
        auto other = idsOf(pid);
        // (A helper the browser started since is of its group too.)
        if (!other || ::getpgid(pid) == browser) continue;
        for (std::uint64_t id : other->users) EXPECT_NE(id, uid) << "process " << pid;
        for (std::uint64_t id : other->groups) EXPECT_NE(id, gid) << "process " << pid;
    }
    // Its profile folder is its own.
    const std::string arguments = base::Files::readText("/proc/" + std::to_string(browser) + "/cmdline").value_or("");
    const std::size_t at = arguments.find("--user-data-dir=");
    ASSERT_NE(at, std::string::npos);
    const std::string profile = arguments.substr(at + 16, arguments.find('\0', at) - at - 16);
    EXPECT_EQ(arguments.find("--no-sandbox"), std::string::npos) << "its sandbox stays on";
    struct stat info {};
    ASSERT_EQ(::lstat(profile.c_str(), &info), 0) << profile;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, uid);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    std::vector<Looked> looked;
    for (pid_t pid : group) {
        const std::string proc = "/proc/" + std::to_string(pid);
        looked.push_back({pid, proc + "/mem", proc + "/maps", proc + "/environ", proc + "/cmdline"});
    }
    // This process may read the browser: the label is in its memory.
    const Learnt byRoot = learn(looked, label, profile, true);
    ASSERT_GT(byRoot.found, 0) << "the label was not found in the browser's memory";

    const Learnt byNobody = learnAs(nobodyUid, nobodyGid, looked, label, profile);
    EXPECT_EQ(byNobody.found, 0);
    EXPECT_EQ(byNobody.memoryOpened, 0);
    EXPECT_EQ(byNobody.environmentRead, 0);
    EXPECT_EQ(byNobody.traced, 0);
    EXPECT_EQ(byNobody.profileListed, 0);
    // The page is still there, untouched.
    EXPECT_EQ(evaluate("document.body.innerText"), "Page");
}

// What a process of the user gets from the server of local documents when
// it asks for the page: 200 when answered, 0 when its connection is closed
// with nothing sent, -1 otherwise. Run in a child that takes the user's ids.
int askedAs(uid_t uid, gid_t gid, int port, const std::string& host) {
    const std::string request = "GET /index.html HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    const pid_t child = ::fork();
    if (child == 0) {
        // System calls only: this process runs threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(10);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) ::_exit(11);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char answer[16] = {};
        const ssize_t n = ::recv(fd, answer, sizeof answer - 1, MSG_WAITALL);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) ::_exit(0);
        ::_exit(n > 0 && std::strncmp(answer, "HTTP/1.1 200", 12) == 0 ? 1 : 12);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 1 ? 200 : WEXITSTATUS(status) == 0 ? 0 : -1;
}

// Run as root, the server of local documents serves the ids of the browser
// that runs now: a process of that user is answered while the browser runs,
// and no more once it has stopped, nor once another browser runs under ids
// of its own.
TEST_F(BrowserIdentityTest, TheServerServesTheRunningBrowsersIdsOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "the browser takes ids of its own only when run as root";
    ASSERT_NO_FATAL_FAILURE(loadPage("book", "<html><body><p>Page</p></body></html>"));
    if (!web::LocalServer::shared().checksOwners()) GTEST_SKIP() << "no socket diagnostics in this kernel";
    const std::string host = evaluate("location.host").value_or("");
    const int port = web::LocalServer::shared().port();
    auto browserIds = [] {
        auto ids = idsOf(web::Browser::shared().processId());
        return ids && !ids->users.empty() && !ids->groups.empty()
                   ? std::make_pair(static_cast<uid_t>(ids->users[0]), static_cast<gid_t>(ids->groups[0]))
                   : std::make_pair(uid_t(0), gid_t(0));
    };
    const auto [uid, gid] = browserIds();
    ASSERT_NE(uid, 0u);
    EXPECT_EQ(askedAs(uid, gid, port, host), 200);

    // Stopped, with no view to start the next (the pages still given out).
    view.reset();
    web::Browser::shared().shutdown();
    EXPECT_FALSE(web::Browser::shared().isRunning());
    EXPECT_EQ(askedAs(uid, gid, port, host), 0);

    view = web::WebView::create({0, 0, 320, 240});
    view->setDelegate(recorder);
    ASSERT_NO_FATAL_FAILURE(loadPage("again", "<html><body><p>Again</p></body></html>"));
    const auto [nextUid, nextGid] = browserIds();
    ASSERT_NE(nextUid, 0u);
    EXPECT_EQ(askedAs(nextUid, nextGid, port, host), 200);
    if (nextUid != uid) {
        EXPECT_EQ(askedAs(uid, gid, port, host), 0);
    }
}

// A listener on the IPv6 loopback at the port of this process's server.
class Ipv6Listener {
public:
    explicit Ipv6Listener(int port) {
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        int one = 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 64) == 0;
    }
    ~Ipv6Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return listening_; }
    // The connections made to it so far (each closed at once).
    int accepted() {
        for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) {
            ::close(client);
            ++count_;
        }
        return count_;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
    int count_ = 0;
};

// The pages' host names are mapped to 127.0.0.1: a program that listens on
// [::1] at the server's port (where the names under "localhost" would lead
// first otherwise) hears none of their requests; the server answers them.
TEST_F(BrowserIdentityTest, APagesRequestsReachTheServerNotAListenerOnTheOtherLoopback) {
    ASSERT_NO_FATAL_FAILURE(loadPage("first", "<html><body>first</body></html>"));
    const int port = web::LocalServer::shared().port();
    ASSERT_GT(port, 0);
    Ipv6Listener listener(port);
    if (!listener.listening()) GTEST_SKIP() << "[::1]:" << port << " cannot be listened on here";

    const std::uint64_t answersBefore = web::LocalServer::shared().served().answers;
    // A folder of its own: a new host name, looked up anew.
    const std::string folder = dir.sub("second");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(base::Files::writeAtomic(folder + "/data.txt", "from the server"));
    ASSERT_TRUE(base::Files::writeAtomic(folder + "/index.html",
                                         "<html><body><script>"
                                         "fetch('data.txt').then(r => r.text()).then(t => { window.done = t; },"
                                         "  () => { window.done = 'nothing'; });"
                                         "</script>second</body></html>"));
    const int before = recorder->ended;
    view->load(base::Url::fileUrl(folder + "/index.html").toString());
    // (A connection to the listener, which answers nothing, would hold the
    // load up: it ends the wait too.)
    testsupport::spinUntil([&] { return recorder->ended > before || listener.accepted() > 0; });
    ASSERT_EQ(listener.accepted(), 0) << "the page's request went to [::1]";
    ASSERT_GT(recorder->ended, before);
    ASSERT_FALSE(recorder->failed);
    std::optional<std::string> fetched;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (fetched = evaluate("window.done")).has_value(); }));
    EXPECT_EQ(fetched, "from the server");
    EXPECT_EQ(evaluate("document.body.innerText"), "second");
    EXPECT_GE(web::LocalServer::shared().served().answers, answersBefore + 2);   // the page and its file
    EXPECT_EQ(listener.accepted(), 0);
}

} // namespace
} // namespace browser_identity_test
