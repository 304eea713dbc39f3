// The browser engine behind the web view, run for real: local pages served
// from their own folder only, no network for them, scripts and pictures back
// on the main loop, and a browser that dies started again.
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/OwnerMarker.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Touch.h"
#include "platform/web/Browser.h"
#include "platform/web/LocalServer.h"
#include "platform/web/WebView.h"
#include "tests/support/TempDir.h"
#include "tests/support/RealTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cctype>
#include <mutex>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Recorder : web::WebViewDelegate {
    std::vector<std::string> events;
    void webViewDidStartLoad(web::WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(web::WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoad(web::WebView&, const web::WebError& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
};

using testsupport::spinUntil;

// A TCP port on this machine that counts the connections made to it.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // One waiting connection, made blocking, or -1.
    int acceptOne() {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) & ~O_NONBLOCK);
        return client;
    }
    int accepted() {
        for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) {
            ::close(client);
            ++count_;
        }
        return count_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int count_ = 0;
};

// A web server on this machine answering every request with one page, on a
// thread of its own, counting the requests.
class PageServer {
public:
    explicit PageServer(std::string page) : page_(std::move(page)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~PageServer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return listener_.port(); }
    int served() const { return served_.load(); }
    // The connections made, with a request or without.
    int connections() const { return connections_.load(); }
    // The start of what each connection sent, for messages.
    std::string heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }

private:
    void serve() {
        while (!stop_) {
            int client = listener_.acceptOne();
            if (client < 0) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            ++connections_;
            char request[4096];
            timeval wait{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            ssize_t got = ::recv(client, request, sizeof request, 0);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                std::string start(request, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
                for (char& c : start)
                    if (!std::isprint(static_cast<unsigned char>(c))) c = '.';
                heard_ += "[" + start.substr(0, 60) + "]";
            }
            if (got > 0) {
                std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                     std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_;
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                ++served_;
            }
            ::close(client);
        }
    }
    Listener listener_;
    std::string page_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string heard_;
    std::thread thread_;
};

class WebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
        book = dir.sub("book");
        std::filesystem::create_directories(book + "/css");
        view = web::WebView::create({0, 0, 320, 240});
        view->setDelegate(recorder);
    }

    void write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(base::Files::writeAtomic(path, text)) << path;
    }

    // Loads and waits for the end of the load.
    void loadAndWait(const std::string& url) {
        std::size_t before = recorder->events.size();
        view->load(url);
        ASSERT_TRUE(spinUntil([&] {
            return recorder->events.size() >= before + 2;
        })) << url;
    }

    // (The answer is kept where the callback owns it: after a wait that
    // failed it may still come, once this call has returned.)
    std::optional<std::string> evaluate(const std::string& script) {
        struct Answer {
            std::optional<std::string> text;
            bool answered = false;
        };
        auto answer = std::make_shared<Answer>();
        view->evaluate(script, [answer](std::optional<std::string> text) {
            answer->text = std::move(text);
            answer->answered = true;
        });
        EXPECT_TRUE(spinUntil([&] { return answer->answered; })) << script;
        return answer->text;
    }

    // Evaluates until the script gives an answer.
    std::string evaluateUntilAnswered(const std::string& script) {
        std::optional<std::string> answer;
        spinUntil([&] { return (answer = evaluate(script)).has_value(); });
        return answer.value_or("<none>");
    }

    std::string fileUrl(const std::string& path) { return base::Url::fileUrl(path).toString(); }

    // Loads a page of `content` (under a margin-less body of `bodyStyle`)
    // with an 8-pixel square at its corner that changes its colour at every
    // frame while the page's `blinking` is set (by `blink()`), and waits
    // until the view shows the red at its middle.
    void loadBlinkingPage(const std::string& bodyStyle, const std::string& content) {
        write(book + "/index.html",
              "<html style='margin: 0'><body style='margin: 0" + bodyStyle + "'>" + content +
                  "<div id='blink' style='position: absolute; left: 0; top: 0; width: 8px; height: 8px'></div>"
                  "<script>window.blinking = false; var shade = 0;"
                  "function blink() { if (!blinking) return; shade = (shade + 37) % 256;"
                  "  document.getElementById('blink').style.background = 'rgb(0,' + shade + ',0)'; "
                  "requestAnimationFrame(blink); }"
                  "</script></body></html>");
        loadAndWait(fileUrl(book + "/index.html"));
        ASSERT_EQ(recorder->events.back(), "finish");
        ASSERT_TRUE(spinUntil([&] { return showsAtMiddle(kRed); }));
    }
    // The view's picture has this colour at (160, 120).
    bool showsAtMiddle(std::uint32_t colour) const {
        const auto& picture = view->layer()->contents();
        return picture && picture->pixelAt(160, 120) == colour;
    }
    static constexpr std::uint32_t kRed = 0xffc80000u, kBlue = 0xff0000c8u;

    testsupport::TempDir dir;
    std::string book;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    base::Strong<web::WebView> view;
};

TEST_F(WebEngineTest, ALocalPageLoadsWithItsFolderAndComesBackAsPictures) {
    std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
    write(book + "/css/style.css", "body { color: rgb(1, 2, 3); margin: 0 }");
    write(book + "/box.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='37' height='11'></svg>");
    write(book + "/index.html",
          "<html><head><title>Local page</title><link rel='stylesheet' href='css/style.css'></head>"
          "<body style='background: rgb(200, 0, 0)'><img id='box' src='box.svg'><p>Text</p></body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(evaluate("document.title"), "Local page");
    EXPECT_EQ(evaluate("getComputedStyle(document.body).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(evaluate("document.getElementById('box').naturalWidth"), "37");
    EXPECT_EQ(evaluate("location.protocol"), "http:");   // never a file address
    EXPECT_EQ(evaluate("undefined"), std::nullopt);
    EXPECT_EQ(evaluate("throw new Error('x')"), std::nullopt);
    // Answers come in the order of the requests, in the page's world and
    // the view's own; a promise answers with what it is fulfilled with (none
    // when it is rejected), though it is fulfilled frames after the scripts
    // asked after it have run.
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        const std::string script =
            i == 1 ? "new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame("
                     "function () { r(1); }); }); })"
            : i == 3 ? "Promise.reject(3)"
                     : std::to_string(i);
        auto take = [&](std::optional<std::string> t) { order.push_back(t.value_or("-")); };
        if (i == 2) view->evaluateIsolated(script, take);
        else view->evaluate(script, take);
    }
    ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "-", "4"}));

    gfx::ImagePtr picture;
    bool answered = false;
    view->snapshot([&](gfx::ImagePtr image) {
        picture = std::move(image);
        answered = true;
    });
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size().width, 320);
    EXPECT_EQ(picture->size().height, 240);
    EXPECT_EQ(picture->pixelAt(300, 230), 0xffc80000u);   // the page's background
    // The view shows the page's frames as its layer's picture.
    // (the first frames may still be of the empty page before it)
    EXPECT_TRUE(spinUntil([&] {
        const auto& shown = view->layer()->contents();
        return shown && shown->pixelAt(300, 230) == 0xffc80000u;
    }));
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numericBefore);
}

TEST_F(WebEngineTest, ALocalPageGetsNothingOutsideItsFolderNorFromTheNetwork) {
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    std::string net = "http://127.0.0.1:" + std::to_string(listener.port());
    write(dir.sub("outside.txt"), "secret");
    write(book + "/inside.txt", "inside");
    std::filesystem::create_symlink(dir.sub("outside.txt"), book + "/link.txt");
    // Another publication's origin, as its own page sees it.
    const std::string other = dir.sub("other");
    std::filesystem::create_directories(other);
    write(other + "/index.html", "<html><body>other</body></html>");
    write(other + "/inside.txt", "other's");
    loadAndWait(fileUrl(other + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    const std::string otherOrigin = evaluate("location.origin").value_or("");
    ASSERT_NE(otherOrigin.find(".localhost:"), std::string::npos);
    write(book + "/index.html",
          "<html><body><img src='" + net + "/picture.png'><script>"
          "window.outcome = {};"
          "try { new WebSocket('ws://127.0.0.1:" + std::to_string(listener.port()) + "/'); } catch (e) {}"
          "async function probe(name, url) {"
          "  try { const r = await fetch(url); outcome[name] = r.status + ' ' + (await r.text()); }"
          "  catch (e) { outcome[name] = 'nothing'; } }"
          // A host name like its own, one digit changed.
          "const guessed = location.origin.replace(/\\/\\/(.)/, (m, c) => '//' + (c == '0' ? '1' : '0'));"
          "Promise.all([probe('own', 'inside.txt'), probe('up', '../outside.txt'),"
          "  probe('escaped', '%2e%2e/outside.txt'), probe('link', 'link.txt'),"
          "  probe('file', '" + fileUrl(dir.sub("outside.txt")) + "'), probe('net', '" + net + "/data'),"
          "  probe('other', '" + otherOrigin + "/inside.txt'), probe('guessed', guessed + '/inside.txt'),"
          "  probe('loopback', 'http://127.0.0.1:' + location.port + '/inside.txt')])"
          ".then(() => { window.done = JSON.stringify(outcome, ['own', 'up', 'escaped', 'link', 'file', 'net',"
          "  'other', 'guessed', 'loopback']); });"
          "</script></body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    EXPECT_EQ(recorder->events.back(), "finish");
    std::string outcome = evaluateUntilAnswered("window.done");
    EXPECT_EQ(outcome, "{\"own\":\"200 inside\",\"up\":\"nothing\",\"escaped\":\"nothing\",\"link\":\"nothing\","
                       "\"file\":\"nothing\",\"net\":\"nothing\",\"other\":\"nothing\",\"guessed\":\"nothing\","
                       "\"loopback\":\"nothing\"}");
    // A page that sends itself away to the network goes nowhere either.
    evaluate("location.href = '" + net + "/away'");
    std::this_thread::sleep_for(300ms);
    base::RunLoop::main().runOneTurn();
    EXPECT_EQ(listener.accepted(), 0);

    // A document outside the folder it is confined to does not load.
    view->setFileRoot(book);
    loadAndWait(fileUrl(dir.sub("outside.txt")));
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(web::WebView::kErrorNotFound));
    // A missing document fails, and the view can load again afterwards.
    loadAndWait(fileUrl(book + "/missing.html"));
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(web::WebView::kErrorNotFound));
    loadAndWait(fileUrl(book + "/inside.txt"));
    EXPECT_EQ(recorder->events.back(), "finish");
}

// Turns the main loop for a while, in real time.
void spinFor(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(2ms);
    }
}

// A UDP port on this machine that counts the datagrams sent to it.
class DatagramListener {
public:
    DatagramListener() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~DatagramListener() { ::close(fd_); }
    int port() const { return port_; }
    int received() {
        char datagram[2048];
        while (::recv(fd_, datagram, sizeof datagram, 0) >= 0) ++count_;
        return count_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int count_ = 0;
};

// Neither the engine's speculative loading (prefetch, prerender, preconnect)
// nor a peer-to-peer connection (a relay over TCP or UDP, a STUN server)
// takes a local document around the request checks of its view.
TEST_F(WebEngineTest, ALocalPageReachesNoServerBySpeculationOrPeerConnections) {
    PageServer server("<html><body>speculated</body></html>");
    DatagramListener datagrams;
    ASSERT_GT(datagrams.port(), 0);
    std::string net = "http://127.0.0.1:" + std::to_string(server.port());
    std::string tcp = "127.0.0.1:" + std::to_string(server.port());
    std::string udp = "127.0.0.1:" + std::to_string(datagrams.port());
    std::string page =
        "<html xmlns='http://www.w3.org/1999/xhtml'><head>"
        "<script type='speculationrules'>{\"prefetch\": [{\"source\": \"list\", \"urls\": [\"" + net +
        "/prefetch?who=page\"]}], \"prerender\": [{\"source\": \"list\", \"urls\": [\"" + net +
        "/prerender?who=page\"]}]}</script>"
        "<link rel='prefetch' href='" + net + "/link-prefetch'/><link rel='prerender' href='" + net + "/link-prerender'/>"
        "<link rel='preconnect' href='" + net + "'/><link rel='dns-prefetch' href='" + net + "'/>"
        "</head><body><script>"
        "window.peers = [];"
        "['turn:" + tcp + "?transport=tcp', 'turn:" + udp + "?transport=udp', 'stun:" + udp + "'].forEach(function(url) {"
        "  try { var peer = new RTCPeerConnection({iceServers: [{urls: url, username: 'chosen-by-page', credential: 'x'}],"
        "                                          iceTransportPolicy: url.startsWith('turn') ? 'relay' : 'all'});"
        "    peers.push(peer); peer.createDataChannel('d');"
        "    peer.createOffer().then(function(o) { return peer.setLocalDescription(o); }).catch(function() {});"
        "  } catch (e) {} });"
        "</script></body></html>";
    const int connectionsBefore = server.connections();
    const int datagramsBefore = datagrams.received();
    // An HTML5 object's page and an EPUB chapter.
    for (const char* name : {"/index.html", "/chapter.xhtml"}) {
        const std::string& document = page;
        write(book + name, document);
        loadAndWait(fileUrl(book + name));
        ASSERT_EQ(recorder->events.back(), "finish") << name;
        // The page did ask: every peer gathered its addresses to the end.
        EXPECT_EQ(evaluateUntilAnswered("peers.every(p => p.iceGatheringState == 'complete') ? peers.length : undefined"),
                  "3")
            << name;
        spinFor(1500ms);
        EXPECT_EQ(server.connections(), connectionsBefore) << name << ": " << server.heard();
        EXPECT_EQ(datagrams.received(), datagramsBefore) << name;
    }
}

TEST_F(WebEngineTest, ALocalPageOpensNoWindowAndNothingItStartedOutlivesIt) {
    // A page that reloads itself: a window showing it would keep asking.
    PageServer server("<html><head><meta http-equiv='refresh' content='0.2'></head><body>away</body></html>");
    std::string net = "http://127.0.0.1:" + std::to_string(server.port());
    write(book + "/index.html",
          "<html><body>"
          "<a id='blank' target='_blank' href='" + net + "/blank'>x</a>"
          "<a id='named' target='other' href='" + net + "/named'>y</a>"
          "<iframe src='" + net + "/frame'></iframe>"
          "<iframe sandbox='allow-scripts allow-popups' srcdoc=\"<img src='" + net + "/sandboxed'>"
          "<script>window.open('" + net + "/from-frame')</script>\"></iframe>"
          "<script>"
          "window.open('" + net + "/open');"
          "document.getElementById('blank').click();"
          "document.getElementById('named').click();"
          "setInterval(function() { window.open('" + net + "/again'); }, 100);"
          "</script></body></html>");
    write(book + "/next.html", "<html><body>Next</body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    spinFor(1500ms);
    EXPECT_EQ(server.served(), 0);
    // Once the page is left, nothing it set going asks anything either.
    loadAndWait(fileUrl(book + "/next.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    spinFor(1000ms);
    EXPECT_EQ(server.served(), 0);
}

TEST_F(WebEngineTest, AWebPageLoadsFromItsServerButGetsNoLocalFiles) {
    write(book + "/index.html", "<html><body><img src='box.svg' onload=\"window.done = 'read'\"></body></html>");
    write(book + "/box.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='37' height='11'></svg>");
    // The local folder's host as a local document would see it.
    loadAndWait(fileUrl(book + "/index.html"));
    std::string localOrigin = evaluate("location.origin").value_or("");
    ASSERT_NE(localOrigin.find(".localhost:"), std::string::npos);
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "read");   // the same image, for its own document

    // An image needs no permission to be read across origins: only the
    // engine's refusal keeps it from the page.
    PageServer server("<html><head><title>From the server</title></head><body>"
                      "<img src='" + localOrigin + "/box.svg' onload=\"window.done = 'read'\" "
                      "onerror=\"window.done = 'nothing'\"></body></html>");
    std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/page";
    recorder->events.clear();
    loadAndWait(address);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(view->url(), address);
    EXPECT_EQ(evaluate("document.title"), "From the server");
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "nothing");
    EXPECT_GE(server.served(), 1);
}

// Responses far larger than the pipe to the browser holds go whole without
// waiting for the browser to say something first: the page loads with the
// browser that started it.
TEST_F(WebEngineTest, LargeLocalFilesReachThePageWithoutStallingTheBrowser) {
    // Pictures of 2 MB each: a small drawing and a long comment.
    for (const char* name : {"one", "two", "three"}) {
        std::string padding(2u << 20, 'x');
        for (std::size_t i = 0; i < padding.size(); i += 61) padding[i] = char('a' + i % 26);
        write(book + "/" + name + ".svg", "<svg xmlns='http://www.w3.org/2000/svg' width='37' height='11'><!-- " +
                                              padding + " --></svg>");
    }
    write(book + "/index.html", "<html><body><img src='one.svg'><img src='two.svg'><img src='three.svg'></body></html>");
    view->setHidden(true);   // nothing the browser would send on its own meanwhile
    EXPECT_EQ(evaluate("1 + 1"), "2");
    pid_t browser = web::Browser::shared().processId();
    loadAndWait(fileUrl(book + "/index.html"));
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("Array.from(document.images).map(i => i.naturalWidth).join()"), "37,37,37");
    EXPECT_EQ(web::Browser::shared().processId(), browser);
}

// A large file of every byte value reaches the page whole and exact, also
// when the page asks for it several times at once.
TEST_F(WebEngineTest, LargeLocalFilesAskedForAtOnceAllArriveByteForByte) {
    const std::size_t size = (3u << 20) + 2;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + (i >> 11)) & 255);
    write(book + "/data.bin", bytes);
    const int fetches = 5;
    write(book + "/index.html",
          "<html><body><script>"
          "function check(buffer) { const b = new Uint8Array(buffer);"
          "  if (b.length != " + std::to_string(size) + ") return 'length ' + b.length;"
          "  for (let i = 0; i < b.length; ++i) if (b[i] != ((i * 7 + Math.floor(i / 2048)) & 255)) return 'byte ' + i;"
          "  return 'whole'; }"
          "const all = [];"
          "for (let k = 0; k < " + std::to_string(fetches) + "; ++k)"
          "  all.push(fetch('data.bin?' + k).then(r => r.arrayBuffer()).then(check, e => 'failed'));"
          "Promise.all(all).then(r => { window.outcome = r.join(); });"
          "</script></body></html>");
    view->setHidden(true);
    EXPECT_EQ(evaluate("1 + 1"), "2");
    pid_t browser = web::Browser::shared().processId();
    loadAndWait(fileUrl(book + "/index.html"));
    EXPECT_EQ(recorder->events.back(), "finish");
    std::string expected = "whole";
    for (int k = 1; k < fetches; ++k) expected += ",whole";
    EXPECT_EQ(evaluateUntilAnswered("window.outcome"), expected);
    EXPECT_EQ(web::Browser::shared().processId(), browser);
}

// A page that asks for many large files, each once (`?tag` in its address
// keeps its requests apart from another load's), and a page that fetches
// one and tells its length.
void writeBulkPages(const std::string& book, int fetches, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    ASSERT_TRUE(base::Files::writeAtomic(book + "/data.bin", bytes));
    ASSERT_TRUE(base::Files::writeAtomic(
        book + "/bulk.html", "<html><body><script>"
                             "for (let k = 0; k < " + std::to_string(fetches) + "; ++k)"
                             "  fetch('data.bin?' + location.search.slice(1) + '-' + k);"
                             "</script></body></html>"));
    ASSERT_TRUE(base::Files::writeAtomic(
        book + "/next.html", "<html><body><script>"
                             "fetch('data.bin?next-' + location.search.slice(1)).then(r => r.arrayBuffer())"
                             "  .then(b => { window.arrived = b.byteLength; });"
                             "</script></body></html>"));
}

// A page left while its many large files are under way, whether the view
// loads another page or the page follows a link: the next page has its own
// file, whole.
TEST_F(WebEngineTest, ThePageAfterOneLeftWithManyFilesUnderWayHasItsOwn) {
    const std::size_t size = 2u << 20;
    writeBulkPages(book, 60, size);
    view->setHidden(true);
    for (const bool byTheView : {true, false}) {
        const std::string tag = byTheView ? "view" : "link";
        SCOPED_TRACE(tag);
        loadAndWait(fileUrl(book + "/bulk.html") + "?" + tag);
        ASSERT_EQ(recorder->events.back(), "finish");
        if (byTheView) view->load(fileUrl(book + "/next.html") + "?" + tag);
        else evaluate("location.href = 'next.html?" + tag + "'; 1");
        EXPECT_EQ(evaluateUntilAnswered("window.arrived"), std::to_string(size));
    }
}

// Makes a file of `size` bytes that costs next to nothing on disk: holes,
// then its last eight bytes.
void writeSparse(const std::string& path, std::uint64_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size - 8)), 0);
    EXPECT_EQ(::pwrite(fd, "the end.", 8, static_cast<off_t>(size - 8)), 8);
    ::close(fd);
}

// A second view's small page, with its script and its picture, loads while
// another view's page holds many large files it has begun and reads no
// further: a file under way waits for its own page only.
TEST_F(WebEngineTest, ASecondViewsPageLoadsWhileAnotherViewsFilesWaitUnread) {
    writeSparse(book + "/big.bin", 1ull << 30);
    write(book + "/held.html",
          "<html><body><script>window.kept = []; window.heads = 0;"
          "for (let k = 0; k < 12; ++k) fetch('big.bin?' + k).then(r => { kept.push(r); ++heads; });"
          "</script></body></html>");
    write(book + "/small.html", "<html><body><p>small</p><img id='box' src='box.svg'>"
                                "<script src='small.js'></script></body></html>");
    write(book + "/box.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='37' height='11'></svg>");
    write(book + "/small.js", "window.small = 'here';");
    view->setHidden(true);
    loadAndWait(fileUrl(book + "/held.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    // (The engine opens a few connections to a host at a time: the rest of
    // the page's fetches wait in the engine for one of them.)
    ASSERT_TRUE(spinUntil([&] { return evaluate("heads >= 6 ? 'yes' : undefined") == "yes"; }));

    auto otherRecorder = std::make_shared<Recorder>();
    auto other = web::WebView::create({0, 0, 320, 240});
    other->setDelegate(otherRecorder);
    other->load(fileUrl(book + "/small.html"));
    ASSERT_TRUE(spinUntil([&] { return otherRecorder->events.size() == 2; }));
    EXPECT_EQ(otherRecorder->events.back(), "finish");
    std::optional<std::string> small;
    other->evaluate("window.small + ' ' + document.getElementById('box').naturalWidth",
                    [&](std::optional<std::string> text) { small = text.value_or("nothing"); });
    ASSERT_TRUE(spinUntil([&] { return small.has_value(); }));
    EXPECT_EQ(small, "here 37");
    // The first page's files are all still there, unread.
    EXPECT_EQ(evaluate("kept.length >= 6 && kept.every(r => r.ok && !r.bodyUsed)"), "true");
}

// Whatever another view's page does (a web object waiting on a server that
// accepts its connection and never answers, a page whose own events never
// stop: moves in its history, frames added and removed, pictures that ask
// for the next, pages that load again and again), a second view's pictures,
// asked for once the page finds a file the test writes a while after its
// load, all come. The page shows blue once it has them all, which the test
// sees in its pictures, sending the page nothing: the second view has been
// quiet for a while on the main loop's clock, which then stands still. A
// view waits for nothing another does, however long it is quiet itself.
TEST_F(WebEngineTest, ASecondViewsPicturesComeWhateverAnotherViewsPageDoes) {
    Listener silent;   // (its connections wait, accepted by the system, never answered)
    ASSERT_GT(silent.port(), 0);
    std::string padding(20000, 'x');
    for (int i = 0; i < 10; ++i)
        write(book + "/p" + std::to_string(i) + ".svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(10 + i) + "' height='7'><!-- " +
                  padding + " --></svg>");
    write(book + "/pictures.html",
          "<html><body style='margin: 0; background: rgb(200, 0, 0)'><script>"
          "function pictures() { var n = 0;"
          "  for (var i = 0; i < 10; ++i) { var img = new Image(); img.onload = function () {"
          "    if (++n == 10) document.body.style.background = 'rgb(0, 0, 200)'; };"
          "    img.src = 'p' + i + '.svg' + location.search; document.body.appendChild(img); } }"
          "function look() { fetch('go.txt' + location.search).then(function (r) { if (!r.ok) throw 0; })"
          "  .then(pictures, function () { setTimeout(look, 100); }); }"
          "window.addEventListener('load', look);</script></body></html>");
    write(book + "/frame.html", "<html><body>frame</body></html>");
    write(book + "/busy.html",
          "<html><body><script>var n = 0;"
          "setInterval(function () { ++n; history.pushState({n: n}, '', '?step' + n); location.hash = 'h' + n; }, 100);"
          "setInterval(function () { var f = document.querySelector('iframe');"
          "  if (f) f.remove(); else { f = document.createElement('iframe'); f.src = 'frame.html?' + n;"
          "  document.body.appendChild(f); } }, 150);</script></body></html>");
    write(book + "/chain.html",
          "<html><body><script>var n = 0; function next() { var img = new Image(); img.onload = next;"
          "  img.src = 'p0.svg?chain' + (++n); document.body.appendChild(img);"
          "  if (document.images.length > 20) document.images[0].remove(); } next();</script></body></html>");
    write(book + "/reload.html", "<html><body><script>setTimeout(function () { location.reload(); }, 100);"
                                 "</script></body></html>");
    write(book + "/ping.html", "<html><body><script>setTimeout(function () { location.href = 'pong.html'; }, 100);"
                               "</script></body></html>");
    write(book + "/pong.html", "<html><body><script>setTimeout(function () { location.href = 'ping.html'; }, 100);"
                               "</script></body></html>");
    struct Row {
        const char* name;
        std::string address;
    };
    const std::vector<Row> rows = {
        {"a server that never answers", "http://127.0.0.1:" + std::to_string(silent.port()) + "/slow"},
        {"history moves and frames", fileUrl(book + "/busy.html")},
        {"pictures asking for the next", fileUrl(book + "/chain.html")},
        {"a page loading again", fileUrl(book + "/reload.html")},
        {"two pages sending each other on", fileUrl(book + "/ping.html")},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(book + "/go.txt");
        auto busyRecorder = std::make_shared<Recorder>();
        auto busy = web::WebView::create({0, 0, 320, 240});
        busy->setDelegate(busyRecorder);
        busy->load(row.address);
        // Its page is under way (the web object's for good).
        ASSERT_TRUE(spinUntil([&] { return !busyRecorder->events.empty(); }));
        spinFor(500ms);
        ASSERT_TRUE(busy->isLoading() || busyRecorder->events.back() == "finish");
        loadAndWait(fileUrl(book + "/pictures.html") + "?" + std::to_string(++round));
        ASSERT_EQ(recorder->events.back(), "finish");
        ASSERT_TRUE(spinUntil([&] { return showsAtMiddle(kRed); }));
        // Its own events come and go; the clock moves on past them.
        spinFor(1000ms);
        base::RunLoop::main().advance(0.6);
        spinFor(500ms);
        base::RunLoop::main().advance(0.6);
        write(book + "/go.txt", "go");
        EXPECT_TRUE(spinUntil([&] { return showsAtMiddle(kBlue); }));
    }
}

// A sound of a local page (as a film) plays from where the page sends it:
// the engine asks for the bytes from there on, and is answered with them,
// without the bytes before.
TEST_F(WebEngineTest, ASoundOfALocalPagePlaysFromWhereItIsSent) {
    // Twenty minutes of silence, 16-bit mono at 44.1 kHz (about 106 MB, in
    // holes on disk).
    const std::uint32_t samples = 44100u * 60u * 20u, bytes = samples * 2u;
    auto le = [](std::uint32_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 255));
        return out;
    };
    const std::string header = "RIFF" + le(36 + bytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                               le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(bytes, 4);
    write(book + "/sound.wav", header);
    std::filesystem::resize_file(book + "/sound.wav", header.size() + bytes);
    write(book + "/index.html",
          "<html><body><audio id='a' preload='metadata' src='sound.wav'></audio><script>"
          "const a = document.getElementById('a');"
          "a.addEventListener('loadedmetadata', () => { a.currentTime = a.duration - 5; }, {once: true});"
          "a.addEventListener('seeked', () => { window.done = Math.round(a.duration - a.currentTime) + ' of '"
          "  + Math.round(a.duration); });</script></body></html>");
    const std::uint64_t furthestBefore = web::LocalServer::shared().served().furthestRange;
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "5 of 1200");
    // The bytes asked for began near the end.
    EXPECT_GT(web::LocalServer::shared().served().furthestRange, std::max<std::uint64_t>(furthestBefore, bytes / 2));
}

// What a publication serves is kept for the life of its view: a page of the
// same publication loaded next in that view asks for none of its pictures
// and fonts again (so files changed or removed meanwhile do not show there),
// while another view, and another publication whose files have the same
// names, get their own.
TEST_F(WebEngineTest, AViewKeepsWhatItsPublicationServedAndNoOtherViewGetsIt) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    std::string other = dir.sub("other");
    std::filesystem::create_directories(book + "/fonts");
    std::filesystem::create_directories(other);
    std::filesystem::copy_file(font, book + "/fonts/book.ttf");
    auto picture = [](int width) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='11'></svg>";
    };
    // Tells the picture's width and how the font fared once both are done.
    const std::string page =
        "<html><head><style>@font-face { font-family: Book; src: url(fonts/book.ttf) }"
        "body { font-family: Book }</style></head><body><img id='box' src='box.svg'><p>Text</p><script>"
        "window.addEventListener('load', function() { document.fonts.ready.then(function() {"
        "  var faces = []; document.fonts.forEach(function(f) { faces.push(f.status); });"
        "  window.done = document.getElementById('box').naturalWidth + ' ' + faces.join(); }); });"
        "</script></body></html>";
    for (const std::string& root : {book, other}) {
        write(root + "/index.html", page);
        write(root + "/next.html", page);
    }
    write(book + "/box.svg", picture(37));
    write(other + "/box.svg", picture(53));

    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "37 loaded");
    // The files change on disk: the view goes on with what it was served.
    write(book + "/box.svg", picture(71));
    std::filesystem::remove(book + "/fonts/book.ttf");
    loadAndWait(fileUrl(book + "/next.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "37 loaded");
    // Another view is served the files as they are now.
    auto second = web::WebView::create({0, 0, 320, 240});
    second->setDelegate(recorder);
    std::swap(view, second);
    loadAndWait(fileUrl(book + "/next.html"));
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "71 error");
    std::swap(view, second);
    // Another publication in the first view gets its own picture.
    loadAndWait(fileUrl(other + "/index.html"));
    EXPECT_EQ(evaluateUntilAnswered("window.done"), "53 error");
}

// A killed browser is started again, and the view loads the document it
// showed again by itself, as a load its delegate hears, with the text size
// it was given; a load under way when the browser is killed goes on, and
// its delegate hears its one end.
TEST_F(WebEngineTest, AKilledBrowserIsStartedAgainAndTheViewLoadsItsDocumentAgain) {
    write(book + "/index.html", "<html><body style='background: blue'><p>One</p></body></html>");
    write(book + "/two.html", "<html><body><p>Two</p></body></html>");
    view->setTextZoom(1.5);
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    ASSERT_TRUE(spinUntil([&] { return view->layer()->contents() != nullptr; }));
    pid_t first = web::Browser::shared().processId();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return recorder->events.size() == 4; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
    pid_t second = web::Browser::shared().processId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(evaluate("document.body.innerText"), "One");
    EXPECT_EQ(evaluate("getComputedStyle(document.querySelector('p')).fontSize"), "24px");
    EXPECT_TRUE(spinUntil([&] { return view->layer()->contents() != nullptr; }));

    // Killed once the load has started (its navigation sent), before the
    // main loop has heard anything of it.
    recorder->events.clear();
    view->load(fileUrl(book + "/two.html"));
    ASSERT_TRUE(spinUntil([&] { return !recorder->events.empty(); }));
    ASSERT_EQ(recorder->events, std::vector<std::string>{"start"});
    ::kill(second, SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return recorder->events.size() == 2; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_NE(web::Browser::shared().processId(), second);
    EXPECT_EQ(evaluate("document.body.innerText"), "Two");
    spinFor(500ms);
    EXPECT_EQ(recorder->events.size(), 2u);
}

TEST_F(WebEngineTest, ABrowserThatStopsAnsweringIsStartedAgain) {
    write(book + "/index.html", "<html><body><p>Page</p></body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    pid_t first = web::Browser::shared().processId();
    ASSERT_GT(first, 0);
    // (Shortened once the page has loaded: a busy machine may start the
    // browser and load the page more slowly than that.)
    web::Browser::setHangSeconds(1);
    // A browser stopped answers nothing: neither the page's script nor the
    // question the browser is then asked itself.
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    EXPECT_EQ(evaluate("1"), std::nullopt);
    EXPECT_NE(web::Browser::shared().processId(), first);
    web::Browser::setHangSeconds(web::Browser::kHangSeconds);
    // The view loads its page again, in a new browser.
    ASSERT_TRUE(spinUntil([&] { return recorder->events.size() == 4; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
    EXPECT_NE(web::Browser::shared().processId(), first);
    EXPECT_EQ(evaluate("document.body.innerText"), "Page");
}

// A page whose document never answers (its script spins for good) holds
// its own view's scripts only: the browser, asked about itself meanwhile,
// answers, so it is not taken for hung and the other views' pages go on,
// never loaded again, however long the page spins.
TEST_F(WebEngineTest, APageThatNeverAnswersEndsNoOtherView) {
    write(book + "/index.html", "<html><body><p>Page</p></body></html>");
    write(book + "/spin.html", "<html><body><p>spins</p></body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    auto spinning = web::WebView::create({0, 0, 320, 240});
    auto spinningRecorder = std::make_shared<Recorder>();
    spinning->setDelegate(spinningRecorder);
    spinning->load(fileUrl(book + "/spin.html"));
    ASSERT_TRUE(spinUntil([&] { return spinningRecorder->events.size() == 2; }));
    // Its document's own script spins for good once it has answered: a
    // script of its own sent after the answer came (a spin that the
    // answered script set off itself, by a timer, could start before the
    // engine had sent the answer, which then never came).
    std::optional<std::string> ready;
    spinning->evaluate("'ready'", [&ready](std::optional<std::string> answer) { ready = answer.value_or("<none>"); });
    ASSERT_TRUE(spinUntil([&] { return ready.has_value(); }));
    ASSERT_EQ(ready, "ready");
    spinning->evaluate("for (;;) {}", [](std::optional<std::string>) {});
    const pid_t browser = web::Browser::shared().processId();
    ASSERT_GT(browser, 0);
    // (Shortened once the pages have loaded.) The spinning page is asked
    // something, which it never answers, and is left to spin well past the
    // time the browser has to answer.
    web::Browser::setHangSeconds(2);
    // (The answer is taken by a count the callback owns: it may come, empty,
    // only when the view goes, after this test.)
    auto answers = std::make_shared<int>(0);
    spinning->evaluate("document.title", [answers](std::optional<std::string>) { ++*answers; });
    spinFor(8s);
    web::Browser::setHangSeconds(web::Browser::kHangSeconds);
    EXPECT_EQ(*answers, 0) << "the spinning page still answers nothing";
    EXPECT_EQ(web::Browser::shared().processId(), browser);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"})) << "the other view never loads again";
    EXPECT_EQ(evaluate("document.body.innerText"), "Page");
    spinning.reset();
    base::RunLoop::main().runUntilIdle();
}

// Every dialog a document opens is dismissed at once (an alert closes, a
// confirmation answers no, a prompt nothing; print shows nothing), in the
// order opened, each said in the event log; the document's script goes on,
// and the view's own scripts answer.
TEST_F(WebEngineTest, ADocumentsDialogsAreDismissedAtOnceAndSaid) {
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    write(book + "/dialogs.html",
          "<html><body><p>Dialogs</p><script>window.onload = function () { var said = [];"
          " said.push(String(alert('one'))); said.push(String(confirm('two'))); said.push(String(prompt('three', 'x')));"
          " print(); said.push(String(confirm('four'))); document.body.setAttribute('data-said', said.join(',')); };"
          "</script></body></html>");
    loadAndWait(fileUrl(book + "/dialogs.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluateUntilAnswered("document.body.getAttribute('data-said')"), "undefined,false,null,false");
    base::setEventLogSink({});
    std::vector<std::string> said;
    for (const std::string& line : log)
        if (line.find(" web page dialogs.html opened a dialog (") != std::string::npos)
            said.push_back(line.substr(line.find("(")));
    EXPECT_EQ(said, (std::vector<std::string>{"(alert): dismissed", "(confirm): dismissed", "(prompt): dismissed",
                                              "(confirm): dismissed"}));
}

// A document that asks before it is left (as a web object may, once the
// reader has touched it: the engine asks only then) does not keep its place:
// the question is answered "leave", said in the event log, and the view's
// next load shows its own document.
TEST_F(WebEngineTest, ADocumentThatAsksBeforeItIsLeftLetsTheViewsNextLoadGo) {
    std::vector<std::string> log;
    base::setEventLogSink([&](const std::string& line) { log.push_back(line); });
    write(book + "/asks.html",
          "<html><body style='margin: 0; height: 100vh'><p>Asks</p><script>"
          "window.addEventListener('beforeunload', function (event) { event.preventDefault();"
          " event.returnValue = 'stay'; return 'stay'; });</script></body></html>");
    write(book + "/next.html", "<html><body><p>Next</p></body></html>");
    loadAndWait(fileUrl(book + "/asks.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    auto finger = std::make_shared<ui::Touch>();
    finger->location_ = {160, 120};
    view->touchesBegan({finger}, nullptr);
    view->touchesEnded({finger}, nullptr);
    ASSERT_TRUE(spinUntil([&] { return evaluate("navigator.userActivation.hasBeenActive") == "true"; }))
        << "the document was touched";
    loadAndWait(fileUrl(book + "/next.html"));
    base::setEventLogSink({});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
    EXPECT_EQ(evaluate("document.body.innerText"), "Next");
    std::vector<std::string> said;
    for (const std::string& line : log)
        if (line.find(" web page asks.html opened a dialog (") != std::string::npos) said.push_back(line.substr(line.find("(")));
    EXPECT_EQ(said, (std::vector<std::string>{"(beforeunload): dismissed"}));
}

// A view that keeps its document keeps it whatever navigation the document
// starts itself, again and again (a reload, another file, an empty page, a
// form, its history, a refresh in its markup): the document it loaded is
// the one there, loaded once, its script still running; the view's own
// next load goes on. A view that does not keep its document lets it go.
TEST_F(WebEngineTest, AKeptDocumentStaysWhateverNavigationItStarts) {
    write(book + "/other.html", "<html><body><p>Other</p></body></html>");
    struct Case {
        const char* name;
        const char* head;
        const char* attempt;
    };
    const Case cases[] = {
        {"reload", "", "location.reload();"},
        {"another file", "", "location.href = 'other.html';"},
        {"an empty page", "", "location.href = 'about:blank';"},
        {"a form", "", "document.getElementById('f').submit();"},
        {"its history", "", "history.back(); history.go(-1);"},
        {"a refresh", "<meta http-equiv='refresh' content='0'/>", ""},
    };
    view->setKeepsDocument(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(book + "/moves.html", std::string("<html><head>") + c.head +
                                        "</head><body><p>Moves</p><form id='f' action='other.html'></form><script>"
                                        "sessionStorage.loads = Number(sessionStorage.loads || 0) + 1; var ticks = 0;"
                                        "setInterval(function () { ticks++; " + c.attempt + " }, 20);"
                                        "</script></body></html>");
        loadAndWait(fileUrl(book + "/other.html"));
        loadAndWait(fileUrl(book + "/moves.html"));
        ASSERT_EQ(recorder->events.back(), "finish");
        evaluate("sessionStorage.clear(); sessionStorage.loads = 1");
        // The same document has tried many times.
        EXPECT_TRUE(spinUntil([&] { return evaluate("typeof ticks == 'number' && ticks >= 25") == "true"; }));
        EXPECT_EQ(evaluate("sessionStorage.loads + ',' + document.body.innerText + ',' + location.pathname"),
                  "1,Moves,/moves.html");
    }
    loadAndWait(fileUrl(book + "/other.html"));
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("document.body.innerText"), "Other");

    view->setKeepsDocument(false);
    write(book + "/leaves.html", "<html><body><p>Leaves</p><script>"
                                 "setTimeout(function () { location.href = 'other.html'; }, 0);</script></body></html>");
    loadAndWait(fileUrl(book + "/leaves.html"));
    EXPECT_TRUE(spinUntil([&] { return evaluate("document.body.innerText") == "Other"; }));
}

// However the browser ends while a page and its neighbours are shown (asked
// to end politely, which closes its pages before it goes; killed; stopped
// until it is taken for hung), each view loads its page again in the next
// browser, as a load its delegate hears, and shows it; none shows that its
// page cannot be shown, and nothing is said.
TEST_F(WebEngineTest, EveryViewLoadsItsPageAgainHoweverTheBrowserEnds) {
    int said = 0;
    web::WebView::setCannotShowHandler([&said](const std::string&) { ++said; });
    const std::vector<std::string> names{"before", "shown", "after"};
    for (const std::string& name : names)
        write(book + "/" + name + ".html", "<html><body style='background: blue'><p>" + name + "</p></body></html>");
    struct Way {
        const char* name;
        int signal;
        bool hang;
    };
    for (const Way& way : {Way{"SIGTERM", SIGTERM, false}, Way{"SIGKILL", SIGKILL, false},
                           Way{"stopped", SIGSTOP, true}}) {
        SCOPED_TRACE(way.name);
        std::vector<base::Strong<web::WebView>> views;
        std::vector<std::shared_ptr<Recorder>> recorders;
        for (const std::string& name : names) {
            views.push_back(web::WebView::create({0, 0, 320, 240}));
            recorders.push_back(std::make_shared<Recorder>());
            views.back()->setDelegate(recorders.back());
            views.back()->load(fileUrl(book + "/" + name + ".html"));
        }
        for (std::size_t i = 0; i < views.size(); ++i) {
            ASSERT_TRUE(spinUntil([&] { return recorders[i]->events.size() == 2; }));
            ASSERT_EQ(recorders[i]->events.back(), "finish");
            ASSERT_TRUE(spinUntil([&] { return views[i]->layer()->contents() != nullptr; }));
        }
        const pid_t browser = web::Browser::shared().processId();
        ASSERT_GT(browser, 0);
        ASSERT_EQ(::kill(browser, way.signal), 0);
        if (way.hang) {
            // (Shortened once the pages have loaded: a busy machine may
            // start the browser more slowly than that.) A script the
            // stopped browser never answers has it taken for hung.
            web::Browser::setHangSeconds(1);
            EXPECT_EQ(evaluate("1"), std::nullopt);
            web::Browser::setHangSeconds(web::Browser::kHangSeconds);
        }
        for (std::size_t i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_TRUE(spinUntil([&] { return recorders[i]->events.size() >= 4; }))
                << ::testing::PrintToString(recorders[i]->events);
            EXPECT_EQ(recorders[i]->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));
            auto text = std::make_shared<std::optional<std::string>>();
            views[i]->evaluate("document.body.innerText", [text](std::optional<std::string> answer) { *text = answer; });
            EXPECT_TRUE(spinUntil([&] { return text->has_value(); }));
            EXPECT_EQ(*text, names[i]);
            EXPECT_TRUE(spinUntil([&] { return views[i]->layer()->contents() != nullptr; }));
            EXPECT_FALSE(views[i]->cannotBeShown());
        }
        EXPECT_NE(web::Browser::shared().processId(), browser);
        EXPECT_TRUE(web::Browser::shared().givenUp().empty());
    }
    EXPECT_EQ(said, 0);
}

// The processes of a group that have not ended (a zombie has ended).
int livingInGroup(pid_t group) {
    int living = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        auto text = base::Files::readText(entry.path().string() + "/stat", 4096);
        std::size_t close = text ? text->rfind(')') : std::string::npos;
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0, processGroup = 0;
        if (std::sscanf(text->c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z' && state != 'X')
            ++living;
    }
    return living;
}

TEST_F(WebEngineTest, TheBrowserRunsAsItsOwnProgramAndLeavesNothingWhenItStops) {
    EXPECT_EQ(evaluate("1 + 1"), "2");
    pid_t pid = web::Browser::shared().processId();
    ASSERT_GT(pid, 0);
    std::string proc = "/proc/" + std::to_string(pid);
    // The process started is the browser itself, not a script that runs it,
    // and it leads a group with its helpers.
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe"),
              std::filesystem::canonical(web::Browser::executableFor(web::Browser::program())));
    EXPECT_EQ(::getpgid(pid), pid);
    // Its profile folder is named after this process, for a later sweep.
    std::string arguments = base::Files::readText(proc + "/cmdline").value_or("");
    std::size_t at = arguments.find("--user-data-dir=");
    ASSERT_NE(at, std::string::npos);
    std::string profile = arguments.substr(at + 16, arguments.find('\0', at) - at - 16);
    EXPECT_EQ(std::filesystem::path(profile).filename().string().rfind(web::Browser::profilePrefix(), 0), 0u)
        << profile;
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    // It is marked as held by this process: no other host's sweep takes it.
    EXPECT_TRUE(base::OwnerMarker::isHeld(profile + "/" + web::Browser::kOwnerMarkerName));
    web::Browser::sweepProfiles(std::filesystem::path(profile).parent_path().string());
    EXPECT_TRUE(std::filesystem::is_directory(profile));

    web::Browser::shared().shutdown();
    EXPECT_TRUE(spinUntil([&] { return livingInGroup(pid) == 0; }));
    // Nothing of the browser writes into its profile folder once it is gone.
    spinFor(1000ms);
    EXPECT_FALSE(std::filesystem::exists(profile)) << profile;
}

// A view hidden itself (an off-screen layout) is sent no pictures of its
// page; shown again, it gets them. A view made ready ahead loads as any.
TEST_F(WebEngineTest, AHiddenViewIsSentNoPicturesUntilShown) {
    write(book + "/index.html", "<html><body style='background: rgb(200, 0, 0)'><p>Text</p></body></html>");
    view->setHidden(true);
    view->prepare();
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    // A visible view of the same page has its picture meanwhile.
    auto shown = web::WebView::create({0, 0, 320, 240});
    shown->load(fileUrl(book + "/index.html"));
    ASSERT_TRUE(spinUntil([&] { return shown->layer()->contents() != nullptr; }));
    spinFor(300ms);
    EXPECT_EQ(view->layer()->contents(), nullptr);
    EXPECT_EQ(evaluate("document.body.style.background"), "rgb(200, 0, 0)");

    view->setHidden(false);
    EXPECT_TRUE(spinUntil([&] {
        const auto& picture = view->layer()->contents();
        return picture && picture->pixelAt(300, 230) == 0xffc80000u;
    }));
}

// The page's picture taken before a scroll is not shown for the page after
// it: here the pictures of the page are acknowledged late (the main loop is
// busy elsewhere) while the page scrolls, so that the engine drops the
// picture of the scrolled page and sends no other of its own.
TEST_F(WebEngineTest, APageScrolledWhilePicturesWaitShowsWhereItWasScrolledTo) {
    ASSERT_NO_FATAL_FAILURE(loadBlinkingPage(
        "; width: 640px; height: 240px; overflow: hidden",
        "<div style='position: absolute; left: 0; top: 0; width: 320px; height: 240px; background: rgb(200, 0, 0)'></div>"
        "<div style='position: absolute; left: 320px; top: 0; width: 320px; height: 240px; background: rgb(0, 0, 200)'></div>"));
    auto shows = [&](std::uint32_t colour) { return showsAtMiddle(colour); };
    const std::uint32_t red = kRed, blue = kBlue;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The page changes at every frame while the main loop does not turn:
        // its pictures wait unacknowledged.
        EXPECT_EQ(evaluate("blinking = true; blink(); 1"), "1");
        std::this_thread::sleep_for(400ms);
        // It stops and scrolls (the command goes at once), and the main loop
        // still does not turn for a while.
        bool scrolled = false;
        const int x = round % 2 == 0 ? 320 : 0;
        view->evaluate("blinking = false; window.scroll(" + std::to_string(x) + ", 0); window.scrollX",
                       [&](std::optional<std::string> answer) { scrolled = answer == std::to_string(x); });
        std::this_thread::sleep_for(600ms);
        ASSERT_TRUE(spinUntil([&] { return scrolled; }));
        // Once its pictures are acknowledged, the view shows the page where
        // it is, never where it was.
        const std::uint32_t now = x == 320 ? blue : red, before = x == 320 ? red : blue;
        EXPECT_TRUE(spinUntil([&] { return shows(now); }));
        spinFor(500ms);
        EXPECT_TRUE(shows(now));
        EXPECT_FALSE(shows(before));
    }
}

// A script run in the view's own world sees the document as the engine laid
// it out, whatever the page's scripts redefine, and changes the same
// document; it keeps its place among the page's scripts, and each new
// document gets a world of its own.
TEST_F(WebEngineTest, AnIsolatedScriptSeesTheLayoutWhateverThePageRedefines) {
    const std::string hostile =
        "<html><body style='margin: 0'><div style='width: 1000px; height: 50px'>wide</div><script>"
        "Object.defineProperty(Element.prototype, 'scrollWidth', {get: function () { return 2147483647; }});"
        "Object.defineProperty(document.documentElement, 'scrollHeight', {get: function () { return -5; }});"
        "Element.prototype.getBoundingClientRect = function () { return {width: 0, height: 0}; };"
        "window.marker = 'page';"
        "</script></body></html>";
    write(book + "/a.html", hostile);
    write(book + "/b.html", "<html><body style='margin: 0'><div style='width: 700px; height: 900px'>b</div></body></html>");
    loadAndWait(fileUrl(book + "/a.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("document.documentElement.scrollWidth"), "2147483647");
    EXPECT_EQ(evaluate("document.documentElement.scrollHeight"), "-5");

    // Scripts asked together, alternately in the page's world and the view's
    // own, answer in the order asked, each in its world.
    std::vector<std::string> answers;
    auto keep = [&](std::optional<std::string> answer) { answers.push_back(answer.value_or("<none>")); };
    view->evaluateIsolated("document.documentElement.scrollWidth", keep);
    view->evaluate("document.body.setAttribute('data-step', '1'); document.documentElement.scrollWidth", keep);
    view->evaluateIsolated("document.body.setAttribute('data-step', document.body.getAttribute('data-step') + '2');"
                           "document.documentElement.scrollHeight", keep);
    view->evaluateIsolated("document.body.getBoundingClientRect().width + ',' + typeof window.marker", keep);
    view->evaluate("document.body.getAttribute('data-step') + ',' + window.marker", keep);
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 5; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"1000", "2147483647", "240", "320,undefined", "12,page"}));

    // The next document has a world of its own.
    loadAndWait(fileUrl(book + "/b.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    std::optional<std::string> height;
    bool answered = false;
    view->evaluateIsolated("document.documentElement.scrollHeight", [&](std::optional<std::string> answer) {
        height = std::move(answer);
        answered = true;
    });
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_EQ(height, "900");
}

// A script that changes how the page looks without scrolling it (a style,
// as a reader's layout sets) is shown once it has answered, even when the
// engine dropped the page's pictures taken after the change: here the
// pictures are acknowledged late (the main loop is busy elsewhere) while a
// script restyles the page, and the page changes no more afterwards.
TEST_F(WebEngineTest, APageRestyledWhilePicturesWaitShowsItsNewLook) {
    ASSERT_NO_FATAL_FAILURE(loadBlinkingPage(
        "", "<div id='page' style='position: absolute; left: 0; top: 0; width: 320px; height: 240px; "
            "background: rgb(200, 0, 0)'></div>"));
    auto shows = [&](std::uint32_t colour) { return showsAtMiddle(colour); };
    const std::uint32_t red = kRed, blue = kBlue;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(evaluate("blinking = true; blink(); 1"), "1");
        std::this_thread::sleep_for(400ms);
        // It stops and changes its look in place; the main loop still does
        // not turn for a while.
        bool changed = false;
        const bool toBlue = round % 2 == 0;
        view->evaluate(std::string("blinking = false; document.getElementById('page').style.background = '") +
                           (toBlue ? "rgb(0, 0, 200)" : "rgb(200, 0, 0)") + "'; 1",
                       [&](const std::optional<std::string>& answer) { changed = answer.value_or("") == "1"; });
        std::this_thread::sleep_for(600ms);
        ASSERT_TRUE(spinUntil([&] { return changed; }));
        const std::uint32_t now = toBlue ? blue : red, before = toBlue ? red : blue;
        EXPECT_TRUE(spinUntil([&] { return shows(now); }));
        spinFor(500ms);
        EXPECT_TRUE(shows(now));
        EXPECT_FALSE(shows(before));
    }
}

// While its pictures are paused, the view shows the page as each script it
// asked of it left it, and not the changes the page makes by itself (the
// engine takes no picture of them); resumed, it shows the page as it is.
TEST_F(WebEngineTest, APausedViewShowsThePageAsItsScriptsLeftItAndCatchesUpWhenResumed) {
    write(book + "/index.html",
          "<html style='margin: 0'><body style='margin: 0'><div id='page' style='position: absolute; left: 0; top: 0;"
          " width: 320px; height: 240px; background: rgb(200, 0, 0)'></div></body></html>");
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_TRUE(spinUntil([&] { return showsAtMiddle(kRed); }));
    view->setPicturesPaused(true);
    EXPECT_EQ(evaluate("document.getElementById('page').style.background = 'rgb(0, 0, 200)'; 1"), "1");
    bool drawn = false;
    view->whenDrawn([&] { drawn = true; });
    ASSERT_TRUE(spinUntil([&] { return drawn; }));
    EXPECT_TRUE(showsAtMiddle(kBlue)) << "the picture taken once the script had answered";

    // The page turns red by itself a while after the script that set it
    // going has answered; the engine's own picture of it shows when.
    EXPECT_EQ(evaluate("setTimeout(function () { document.getElementById('page').style.background ="
                       " 'rgb(200, 0, 0)'; }, 300); 1"),
              "1");
    bool red = false;
    ASSERT_TRUE(spinUntil([&] {
        auto asked = std::make_shared<int>(0);
        auto picture = std::make_shared<gfx::ImagePtr>();
        view->snapshot([asked, picture](gfx::ImagePtr taken) {
            *picture = std::move(taken);
            *asked = 1;
        });
        if (!spinUntil([&] { return *asked != 0; })) return false;
        red = *picture && (*picture)->pixelAt(160, 120) == kRed;
        return red;
    }));
    spinFor(300ms);
    EXPECT_TRUE(showsAtMiddle(kBlue)) << "no picture of the page's own change while paused";

    view->setPicturesPaused(false);
    EXPECT_TRUE(spinUntil([&] { return showsAtMiddle(kRed); }));
}

// A document the view loads has the view's load rules from its start (its
// own script, run as it is parsed, sees them), until the view's own rules
// are set: those apply then, as if the load rules had never been (they are
// taken out, not outranked). Changed or taken away, the load rules apply to
// the documents loaded from then on.
TEST_F(WebEngineTest, ADocumentHasTheLoadRulesFromItsStartUntilTheViewsOwnRulesApply) {
    write(book + "/index.html",
          "<html><head><style>body { background: rgb(0, 200, 0); }</style></head><body><p>Text</p>"
          "<script>window.seenAtStart = getComputedStyle(document.body).backgroundColor;</script></body></html>");
    auto background = [&] { return evaluate("getComputedStyle(document.body).backgroundColor"); };
    const struct {
        const char* loadRules;
        const char* seen;
    } loads[] = {
        {"body { background: rgb(200, 0, 0) !important; }", "rgb(200, 0, 0)"},
        {"body { background: rgb(0, 0, 200) !important; }", "rgb(0, 0, 200)"},
        {"", "rgb(0, 200, 0)"},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.loadRules);
        view->setLoadStyleRules(load.loadRules);
        loadAndWait(fileUrl(book + "/index.html"));
        ASSERT_EQ(recorder->events.back(), "finish");
        EXPECT_EQ(evaluate("seenAtStart"), load.seen);
        EXPECT_EQ(background(), load.seen);
        // The view's own rules, here other than the load rules, and then
        // none of its own: the document's colour.
        view->setStyleRules("body { background: rgb(10, 20, 30) !important; }", nullptr);
        EXPECT_EQ(background(), "rgb(10, 20, 30)");
        view->setStyleRules("", nullptr);
        EXPECT_EQ(background(), "rgb(0, 200, 0)");
    }
    // A document that runs no script of its own has them too.
    view->setScriptsDisabled(true);
    view->setLoadStyleRules("body { background: rgb(200, 0, 0) !important; }");
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("window.seenAtStart === undefined"), "true") << "its script did not run";
    EXPECT_EQ(background(), "rgb(200, 0, 0)");
}

// A view with scripts off shows the next document in a page of its own:
// the page it left spins in a loop that never ends, yet the document loads
// there, runs none of its scripts, and answers the view's own scripts (in
// both worlds) with its text zoom applied; turning scripts on again gives a
// page whose documents run theirs.
TEST_F(WebEngineTest, AViewWithScriptsOffRunsNoneOfTheDocumentsInAPageOfItsOwn) {
    // The document spins once the view has heard its load end: a document
    // that spins as it loads may hold back the engine's own word that it
    // loaded (the renderer sends it after the task that set the spin off).
    write(book + "/spin.html", "<html><body><p>spins</p></body></html>");
    write(book + "/marked.html",
          "<html><body style='margin: 0'><div style='width: 1000px; height: 50px'>wide</div><p id='p'>Text</p>"
          "<script>document.body.setAttribute('data-ran', 'yes');</script></body></html>");
    loadAndWait(fileUrl(book + "/spin.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    // A shown view asks where the page is scrolled right after a script and
    // answers the script once it knows: the spin, set off by a task of the
    // page, may come before that question and hold it (and the answer) for
    // ever. Hidden, the view asks nothing after the script.
    view->setHidden(true);
    EXPECT_EQ(evaluate("setTimeout(function () { while (true) {} }, 0); 'spinning'"), "spinning");
    view->setHidden(false);

    view->setScriptsDisabled(true);
    view->setTextZoom(2);
    loadAndWait(fileUrl(book + "/marked.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    std::vector<std::string> answers;
    auto keep = [&](std::optional<std::string> answer) { answers.push_back(answer.value_or("<none>")); };
    view->evaluateIsolated("String(document.body.getAttribute('data-ran'))", keep);
    view->evaluateIsolated("document.documentElement.scrollWidth", keep);
    view->evaluateIsolated("getComputedStyle(document.getElementById('p')).fontSize", keep);
    view->evaluate("String(document.body.getAttribute('data-ran')) + ',' + (6 * 7)", keep);
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"null", "1000", "32px", "null,42"}));

    view->setScriptsDisabled(false);
    loadAndWait(fileUrl(book + "/marked.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("document.body.getAttribute('data-ran')"), "yes");
}

// A load asked while the view's page is committing the document before is
// refused its stop by the browser, and its navigation is held and then
// dropped: the view asks for it again. The moment cannot be chosen from
// here, so a load replaces a long document's at moments a little apart,
// across the time that document takes to commit (here some 20 to 120 ms);
// every load ends with its document shown.
TEST_F(WebEngineTest, ALoadAskedWhileTheDocumentBeforeCommitsEnds) {
    std::string longDocument = "<html><body>";
    for (int i = 0; i < 10000; ++i) longDocument += "<p>Paragraph " + std::to_string(i) + " of a long chapter.</p>";
    longDocument += "</body></html>";
    write(book + "/long.html", longDocument);
    write(book + "/short.html", "<html><body><p id='p'>Short</p></body></html>");
    view->setKeepsDocument(true);
    view->setScriptsDisabled(true);
    for (int after = 0; after <= 200; after += after < 100 ? 2 : 10) {
        loadAndWait(fileUrl(book + "/short.html"));
        ASSERT_EQ(recorder->events.back(), "finish");
        view->load(fileUrl(book + "/long.html"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(after);
        while (std::chrono::steady_clock::now() < until) base::RunLoop::main().runOneTurn();
        recorder->events.clear();
        view->load(fileUrl(book + "/short.html") + "#after" + std::to_string(after));
        ASSERT_TRUE(spinUntil([&] { return !view->isLoading(); })) << "a load asked " << after << " ms after the long one";
        EXPECT_EQ(recorder->events.back(), "finish") << after;
        EXPECT_EQ(evaluate("document.getElementById('p') ? 'short' : 'long'"), "short") << after;
    }
}

TEST_F(WebEngineTest, StopAndTextZoom) {
    write(book + "/index.html", "<html><body><p id='p'>Text</p></body></html>");
    view->setTextZoom(2);
    loadAndWait(fileUrl(book + "/index.html"));
    ASSERT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('p')).fontSize"), "32px");
    view->setTextZoom(1);
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('p')).fontSize"), "16px");
    // A load stopped once started ends as cancelled, once.
    recorder->events.clear();
    view->load(fileUrl(book + "/index.html"));
    ASSERT_TRUE(spinUntil([&] { return !recorder->events.empty(); }));
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 20; ++i) base::RunLoop::main().runOneTurn();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail " + std::to_string(web::WebView::kErrorCancelled)}));
}

} // namespace
