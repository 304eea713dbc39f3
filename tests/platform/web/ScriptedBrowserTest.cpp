// The browser's pipe and the web view against a scripted stand-in for the
// browser, which answers each command by a table and sends events around
// the answers in a set order: what the real browser does only now and then
// (a session's end with commands still waiting, a picture that comes
// between two answers) happens every time.
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/web/Browser.h"
#include "platform/web/EngineWebView.h"
#include "platform/web/LocalContent.h"
#include "platform/web/WebView.h"
#include "tests/support/RealTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::spinUntil;
using namespace std::chrono_literals;

// The stand-in: for each message, the first rule whose text it contains
// (and which has been used fewer times than it may be, when that is set)
// gives the events sent before the answer, the answer's result ("-": none
// is sent; "error:" and a message: that error) and the events sent after it; a message no rule names is answered
// with an empty result. It keeps what it reads at the end of its second
// argument.
constexpr const char* kStandIn = R"(use strict;
my ($rulesPath, $keptPath) = @ARGV;
open(my $rules, '<', $rulesPath) or die;
my @rules = map { chomp; [split /\t/, $_, -1] } <$rules>;
open(my $in, '<&=3') or die;
open(my $out, '>&=4') or die;
open(my $kept, '>>', $keptPath) or die;
select($kept); $| = 1; select($out); $| = 1;
$/ = "\0";
while (my $message = <$in>) {
    print $kept $message;
    chomp $message;
    my ($id) = $message =~ /^\{"id":(\d+)/;
    my ($before, $reply, $after) = ('', '{}', '');
    for my $rule (@rules) {
        next if $rule->[4] ne '' && $rule->[4] <= 0;
        if (index($message, $rule->[0]) >= 0) {
            (undef, $before, $reply, $after) = @$rule;
            --$rule->[4] if $rule->[4] ne '';
            last;
        }
    }
    print $out "$_\0" for grep { length } split /\x1e/, $before;
    if (defined $id && $reply =~ /^error:(.*)$/) { print $out "{\"id\":$id,\"error\":{\"code\":-32000,\"message\":\"$1\"}}\0"; }
    elsif (defined $id && $reply ne '-') { print $out "{\"id\":$id,\"result\":$reply}\0"; }
    print $out "$_\0" for grep { length } split /\x1e/, $after;
}
)";

struct Rule {
    std::string contains;
    std::vector<web::Json> before;
    std::string result = "{}";
    std::vector<web::Json> after;
    int times = 0;   // how many times it is used (0: always)
};

class ScriptedBrowserTest : public ::testing::Test {
protected:
    void TearDown() override {
        web::Browser::shared().shutdown();
        web::Browser::setProgram({});
        web::Browser::setHangSeconds(web::Browser::kHangSeconds);
    }

    // Starts the stand-in with these rules. (Run as root, the browser runs
    // as another user: the folder is open to it.)
    void scriptedBrowser(const std::vector<Rule>& rules, bool start = true) {
        // (Each start adds a line to "starts".)
        program("echo >> '" + dir.sub("starts") + "'\nexec " + standIn(rules));
        if (start) {
            ASSERT_TRUE(web::Browser::shared().ensureRunning());
        }
    }
    // The command that runs the stand-in with these rules.
    std::string standIn(const std::vector<Rule>& rules) {
        ::chmod(dir.path().c_str(), 0777);
        std::ofstream(dir.sub("standin.pl")) << kStandIn;
        {
            std::ofstream table(dir.sub("rules"));
            auto joined = [](const std::vector<web::Json>& events) {
                std::string text;
                for (const auto& event : events) text += (text.empty() ? "" : "\x1e") + event.dump();
                return text;
            };
            for (const Rule& rule : rules)
                table << rule.contains << '\t' << joined(rule.before) << '\t' << rule.result << '\t'
                      << joined(rule.after) << '\t' << (rule.times > 0 ? std::to_string(rule.times) : "") << '\n';
        }
        for (const char* file : {"standin.pl", "rules"}) ::chmod(dir.sub(file).c_str(), 0644);
        return "perl '" + dir.sub("standin.pl") + "' '" + dir.sub("rules") + "' '" + dir.sub("heard") + "'";
    }
    // The browser is a shell script of this text. (Run as root, each start
    // may run under other ids: the files every start writes are open to all.)
    void program(const std::string& text) {
        ::chmod(dir.path().c_str(), 0777);
        for (const char* file : {"starts", "heard"}) {
            std::ofstream(dir.sub(file), std::ios::app).flush();
            ::chmod(dir.sub(file).c_str(), 0666);
        }
        const std::string path = dir.sub("browser");
        std::ofstream(path) << "#!/bin/sh\n" << text << "\n";
        ::chmod(path.c_str(), 0755);
        web::Browser::setProgram(path);
    }
    std::size_t starts() const {
        const std::string lines = base::Files::readText(dir.sub("starts")).value_or("");
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    }

    // Sends a command and waits for its answer: the stand-in has handled
    // everything sent before it, and what it sent before the answer has
    // been dispatched.
    std::optional<web::Json> sendAndWait(const std::string& method, web::Json params = {},
                                         const std::string& session = {}) {
        std::optional<web::Json> answer;
        bool answered = false;
        web::Browser::shared().send(method, std::move(params), session,
                                    [&](const std::optional<web::Json>& result, const std::string&) {
                                        answer = result;
                                        answered = true;
                                    });
        EXPECT_TRUE(spinUntil([&] { return answered; })) << method;
        return answer;
    }

    testsupport::TempDir dir;
};

// A session detached, or whose page closed, with commands still awaiting
// their answers: its owner hears that it has gone, then each of those
// commands is answered with an error at once; and they are not taken for a
// browser that stopped answering, however long it stays quiet afterwards.
TEST_F(ScriptedBrowserTest, CommandsLeftOnASessionThatWentEndAtOnceAndCountTowardsNoHang) {
    web::Browser::setHangSeconds(1.5);
    scriptedBrowser({
        {"\"targetId\":\"T1\"", {}, R"({"sessionId":"S1"})", {}},
        {"\"targetId\":\"T2\"", {}, R"({"sessionId":"S2"})", {}},
        {"Test.unanswered", {}, "-", {}},
        {"Test.detach", {}, "{}", {{{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", "S1"}, {"targetId", "T1"}}}}}},
        {"Test.close", {}, "{}", {{{"method", "Target.targetDestroyed"}, {"params", {{"targetId", "T2"}}}}}},
    });
    const pid_t browser = web::Browser::shared().processId();
    ASSERT_EQ(sendAndWait("Target.attachToTarget", {{"targetId", "T1"}, {"flatten", true}}),
              web::Json({{"sessionId", "S1"}}));
    ASSERT_EQ(sendAndWait("Target.attachToTarget", {{"targetId", "T2"}, {"flatten", true}}),
              web::Json({{"sessionId", "S2"}}));

    std::vector<std::string> heard;
    struct Owner : web::BrowserSessionListener {
        explicit Owner(std::vector<std::string>& into) : heard(into) {}
        void browserEvent(const std::string&, const web::Json&) override {}
        void browserLost() override { heard.push_back("S1 gone"); }
        std::vector<std::string>& heard;
    };
    auto owner = std::make_shared<Owner>(heard);
    web::Browser::shared().listen("S1", owner);
    auto note = [&](const std::string& name) {
        return [&heard, name](const std::optional<web::Json>& result, const std::string& error) {
            heard.push_back(name + ": " + (result ? std::string("answered") : error));
        };
    };
    web::Browser::shared().send("Test.unanswered", {{"n", 1}}, "S1", note("S1 first"));
    web::Browser::shared().send("Test.unanswered", {{"n", 2}}, "S1", note("S1 second"));
    web::Browser::shared().send("Test.unanswered", {{"n", 3}}, "S2", note("S2"));

    ASSERT_TRUE(sendAndWait("Test.detach").has_value());
    ASSERT_TRUE(spinUntil([&] { return heard.size() >= 3; }));
    ASSERT_TRUE(sendAndWait("Test.close").has_value());
    ASSERT_TRUE(spinUntil([&] { return heard.size() >= 4; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"S1 gone", "S1 first: the page's session has gone",
                                               "S1 second: the page's session has gone", "S2: the page has gone"}));

    // Quiet for longer than a command may stay unanswered: nothing waits, so
    // the browser is not taken for stopped.
    testsupport::spinUntil([] { return false; }, 4s);
    EXPECT_TRUE(web::Browser::shared().isRunning());
    EXPECT_EQ(web::Browser::shared().processId(), browser);
    EXPECT_TRUE(sendAndWait("Test.after").has_value());
    EXPECT_EQ(heard.size(), 4u);
}

// What a view's delegate hears of its loads, in order.
struct LoadEnds : web::WebViewDelegate {
    std::vector<std::string> heard;
    void webViewDidStartLoad(web::WebView&) override { heard.push_back("start"); }
    void webViewDidFinishLoad(web::WebView&) override { heard.push_back("finish"); }
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override {
        heard.push_back("fail " + std::to_string(error.code) + (view.cannotBeShown() ? " cannot be shown" : ""));
    }
};

// A new engine view, loading `url`, whose delegate `ends` hears its loads.
base::Strong<web::WebView> loading(const std::string& url, const std::shared_ptr<LoadEnds>& ends) {
    auto view = web::makeEngineWebView({0, 0, 8, 8});
    view->setDelegate(ends);
    view->load(url);
    return view;
}

// A browser that can never show a page: however it fails, it is started
// kStartsWithoutPage times in all and then given up; every view's load
// fails as the engine's, the view shows that its page cannot be shown, and
// the process is told once, why. A view made later fails at once, with no
// start and nothing said again.
struct NoPageBrowser {
    const char* name;
    // The stand-in's rules; none: the browser is a program that ends at once.
    std::vector<Rule> rules;
};

void PrintTo(const NoPageBrowser& browser, std::ostream* out) { *out << browser.name; }

class BrowserGivenUpTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<NoPageBrowser> {};

TEST_P(BrowserGivenUpTest, AfterItsStartsEveryViewShowsItsPageCannotBeShownAndItIsSaidOnce) {
    const NoPageBrowser& browser = GetParam();
    if (browser.rules.empty()) program("echo >> '" + dir.sub("starts") + "'\nexit 0");
    else scriptedBrowser(browser.rules, false);
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });

    using Ends = LoadEnds;
    const std::vector<std::string> failed{"start", "fail 4 cannot be shown"};
    std::vector<base::Strong<web::WebView>> views;
    std::vector<std::shared_ptr<Ends>> ends;
    auto open = [&] {
        views.push_back(web::makeEngineWebView({0, 0, 8, 8}));
        ends.push_back(std::make_shared<Ends>());
        views.back()->setDelegate(ends.back());
        views.back()->load("http://example.invalid/page" + std::to_string(views.size()));
    };
    open();
    open();
    for (std::size_t i = 0; i < views.size(); ++i)
        ASSERT_TRUE(spinUntil([&] { return ends[i]->heard.size() >= 2; }, 60s)) << i;
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(ends[i]->heard, failed) << i;
        EXPECT_TRUE(views[i]->cannotBeShown()) << i;
        EXPECT_FALSE(views[i]->isLoading()) << i;
    }
    EXPECT_EQ(starts(), static_cast<std::size_t>(web::Browser::kStartsWithoutPage));
    EXPECT_FALSE(web::Browser::shared().givenUp().empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("the web browser could not run: ", 0), 0u) << said[0];

    open();
    ASSERT_TRUE(spinUntil([&] { return ends[2]->heard.size() >= 2; }));
    EXPECT_EQ(ends[2]->heard, failed);
    EXPECT_TRUE(views[2]->cannotBeShown());
    // Nothing more: no start, no load, no word.
    testsupport::spinUntil([] { return false; }, 1s);
    EXPECT_EQ(starts(), static_cast<std::size_t>(web::Browser::kStartsWithoutPage));
    for (const auto& end : ends) EXPECT_EQ(end->heard, failed);
    EXPECT_EQ(said.size(), 1u);
}

// (Each attach gets a session of its own; every navigation loses every page.)
std::vector<Rule> losesEveryPage() {
    std::vector<web::Json> detached;
    std::vector<Rule> rules = {{"Target.createBrowserContext", {}, R"({"browserContextId":"C1"})", {}},
                               {"Target.createTarget", {}, R"({"targetId":"T1"})", {}}};
    for (int i = 1; i <= 8; ++i) {
        const std::string session = "S" + std::to_string(i);
        rules.push_back({"Target.attachToTarget", {}, R"({"sessionId":")" + session + "\"}", {}, 1});
        detached.push_back({{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", session}}}});
    }
    rules.push_back({"Page.navigate", {}, R"({"frameId":"T1","loaderId":"L1"})", detached});
    return rules;
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserGivenUpTest,
                         ::testing::Values(NoPageBrowser{"EndsAtOnce", {}},
                                           NoPageBrowser{"LosesEveryPage", losesEveryPage()}),
                         [](const ::testing::TestParamInfo<NoPageBrowser>& param) { return param.param.name; });

// A command that its page never answers (the page's document spins, or
// waits in a dialog) is no sign of a stopped browser: once it has waited
// the time a command may take with nothing heard, the browser itself is
// asked for its version, and a browser that answers runs on, the command
// still waiting, however often that comes round; a browser that answers
// that question no more is ended, and the command is answered so.
TEST_F(ScriptedBrowserTest, ACommandOnlyItsPageLeavesUnansweredEndsABrowserThatIsQuietToo) {
    web::Browser::setHangSeconds(0.5);
    scriptedBrowser({
        {"\"targetId\":\"T1\"", {}, R"({"sessionId":"S1"})", {}},
        {"Test.spin", {}, "-", {}},
        {"Browser.getVersion", {}, R"({"product":"stand-in"})", {}, 3},
        {"Browser.getVersion", {}, "-", {}},
    });
    ASSERT_EQ(sendAndWait("Target.attachToTarget", {{"targetId", "T1"}, {"flatten", true}}),
              web::Json({{"sessionId", "S1"}}));
    std::optional<std::string> error;
    web::Browser::shared().send("Test.spin", web::Json::object(), "S1",
                                [&error](const std::optional<web::Json>& result, const std::string& why) {
                                    error = result ? "answered" : why;
                                });
    ASSERT_TRUE(spinUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error, "the browser stopped answering");
    const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
    std::size_t asked = 0;
    for (std::size_t at = heard.find("Browser.getVersion"); at != std::string::npos;
         at = heard.find("Browser.getVersion", at + 1))
        ++asked;
    EXPECT_EQ(asked, 4u) << "asked about itself until it answered no more";
    EXPECT_LT(heard.find("Test.spin"), heard.find("Browser.getVersion"));
    EXPECT_EQ(starts(), 1u);
}

// A browser that answers the question about itself each time is asked it
// once for each time a page's command has waited the hang time with nothing
// heard: the answer is news of the browser, and the next question waits a
// hang time after it. (Asked at once again after each answer, the two would
// trade questions and answers as fast as they can, for as long as the
// command waits.) The bound is counted from the time the test watched, so
// that a busy machine, which only asks less often, holds it too.
TEST_F(ScriptedBrowserTest, ABrowserThatAnswersAboutItselfIsAskedOnceAHangTime) {
    constexpr double kHang = 0.5;
    web::Browser::setHangSeconds(kHang);
    scriptedBrowser({
        {"\"targetId\":\"T1\"", {}, R"({"sessionId":"S1"})", {}},
        {"Test.spin", {}, "-", {}},
        {"Browser.getVersion", {}, R"({"product":"stand-in"})", {}},
    });
    ASSERT_EQ(sendAndWait("Target.attachToTarget", {{"targetId", "T1"}, {"flatten", true}}),
              web::Json({{"sessionId", "S1"}}));
    const pid_t browser = web::Browser::shared().processId();
    auto asked = [&] {
        const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
        std::size_t count = 0;
        for (std::size_t at = heard.find("Browser.getVersion"); at != std::string::npos;
             at = heard.find("Browser.getVersion", at + 1))
            ++count;
        return count;
    };
    // (Answered as the test ends: the answer is kept where the callback owns it.)
    auto error = std::make_shared<std::optional<std::string>>();
    const auto sent = std::chrono::steady_clock::now();
    web::Browser::shared().send("Test.spin", web::Json::object(), "S1",
                                [error](const std::optional<web::Json>& result, const std::string& why) {
                                    *error = result ? "answered" : why;
                                });
    ASSERT_TRUE(spinUntil([&] { return asked() >= 1; })) << "asked once the command has waited";
    testsupport::spinUntil([] { return false; }, 2s);
    const std::size_t count = asked();
    const double watched = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_LE(count, static_cast<std::size_t>(watched / kHang) + 1) << "in " << watched << " s";
    EXPECT_FALSE(error->has_value()) << "the command still waits";
    EXPECT_EQ(web::Browser::shared().processId(), browser);
    EXPECT_EQ(starts(), 1u);
}

// A browser that does not answer in time may only be slow (a busy
// machine): it is ended and started again, each time given twice as long,
// and never given up for it. Its views go on loading; none says its page
// cannot be shown, and nothing is said.
TEST_F(ScriptedBrowserTest, ABrowserThatDoesNotAnswerInTimeIsGivenLongerAndNeverGivenUp) {
    scriptedBrowser({{"\"id\"", {}, "-", {}}}, false);
    web::Browser::setHangSeconds(0.25);
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    auto view = web::makeEngineWebView({0, 0, 8, 8});
    view->load("http://example.invalid/page");
    const std::size_t past = web::Browser::kStartsWithoutPage + 2;
    ASSERT_TRUE(spinUntil([&] { return starts() >= past; }, 300s)) << starts();
    EXPECT_TRUE(web::Browser::shared().givenUp().empty());
    // At least starts - 1 browsers were ended for not answering, each doubling the time.
    EXPECT_GE(web::Browser::shared().hangSeconds(), 0.25 * (1u << (past - 1)));
    EXPECT_FALSE(view->cannotBeShown());
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(said.empty());
}

// How long the next browser may take to answer, after one is ended for not
// answering in time: twice as long when no page had loaded in it (it may
// only be slow), as long as before when one had (it shows pages: it is no
// slow start, and the hangs of a browser that works never pile up).
struct HangAfter {
    const char* name;
    bool pageLoaded;
    double times;
};

void PrintTo(const HangAfter& hang, std::ostream* out) { *out << hang.name; }

class HangTimeTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<HangAfter> {};

TEST_P(HangTimeTest, TheNextBrowserIsGivenTwiceAsLongOnlyWhenTheHungOneShowedNoPage) {
    web::Browser::setHangSeconds(1);
    scriptedBrowser({{"Test.unanswered", {}, "-", {}}});
    web::Browser& browser = web::Browser::shared();
    // (On a machine too busy for the stand-in to answer in time, a browser
    // that did not answer is followed by another.)
    bool answering = false;
    for (int tries = 0; tries < 5 && !answering; ++tries) answering = sendAndWait("Test.hello").has_value();
    ASSERT_TRUE(answering);
    if (GetParam().pageLoaded) browser.pageLoaded();
    const double before = browser.hangSeconds();
    const unsigned instance = browser.instance();

    std::string error;
    bool answered = false;
    browser.send("Test.unanswered", {}, {}, [&](const std::optional<web::Json>&, const std::string& why) {
        error = why;
        answered = true;
    });
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_EQ(error, "the browser stopped answering");
    EXPECT_FALSE(browser.isRunning());
    EXPECT_EQ(browser.instance(), instance);
    EXPECT_EQ(browser.hangSeconds(), before * GetParam().times);
    EXPECT_TRUE(browser.givenUp().empty());
}

INSTANTIATE_TEST_SUITE_P(Hangs, HangTimeTest,
                         ::testing::Values(HangAfter{"BeforeAnyPage", false, 2}, HangAfter{"AfterAPage", true, 1}),
                         [](const ::testing::TestParamInfo<HangAfter>& param) { return param.param.name; });

// The stand-in's rules for a browser in which each page gets the sessions
// S1, S2... in turn and the navigations go as `navigations` says, one rule
// each, the last for every later one.
std::vector<Rule> pagesNavigating(std::vector<Rule> navigations) {
    std::vector<Rule> rules = {{"Target.createBrowserContext", {}, R"({"browserContextId":"C1"})", {}},
                               {"Target.createTarget", {}, R"({"targetId":"T1"})", {}}};
    for (int i = 1; i <= 8; ++i)
        rules.push_back({"Target.attachToTarget", {}, R"({"sessionId":"S)" + std::to_string(i) + "\"}", {}, 1});
    for (Rule& navigation : navigations) {
        navigation.contains = "Page.navigate";
        rules.push_back(std::move(navigation));
    }
    return rules;
}

// The page's load, or its renderer's crash, on the session.
web::Json loadedIn(const std::string& session, const std::string& loader) {
    return {{"method", "Page.lifecycleEvent"},
            {"params", {{"name", "load"}, {"loaderId", loader}, {"frameId", "T1"}}},
            {"sessionId", session}};
}
web::Json crashedIn(const std::string& session) {
    return {{"method", "Inspector.targetCrashed"}, {"params", web::Json::object()}, {"sessionId", session}};
}

// A page whose renderer alone crashes while its document loads is made
// again in the same browser, and the document loads in it, once. A page
// that crashes again so, in the same browser, is loaded again once that
// browser has gone: a browser that shows no page is ended, and after its
// starts given up.
struct CrashingRenderer {
    const char* name;
    std::vector<Rule> navigations;
    std::vector<std::string> heard;
    std::size_t starts;
    std::size_t navigated;
};

void PrintTo(const CrashingRenderer& renderer, std::ostream* out) { *out << renderer.name; }

class CrashingRendererTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<CrashingRenderer> {
protected:
    std::size_t navigated() const {
        const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
        std::size_t count = 0;
        for (auto at = heard.find("Page.navigate"); at != std::string::npos; at = heard.find("Page.navigate", at + 1))
            ++count;
        return count;
    }
};

TEST_P(CrashingRendererTest, ThePageIsMadeAgainInTheSameBrowserOnce) {
    const CrashingRenderer& renderer = GetParam();
    scriptedBrowser(pagesNavigating(renderer.navigations), false);
    auto ends = std::make_shared<LoadEnds>();
    auto view = loading("http://example.invalid/", ends);
    ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= 2; }, 60s));
    EXPECT_EQ(ends->heard, renderer.heard);
    EXPECT_EQ(starts(), renderer.starts);
    EXPECT_EQ(navigated(), renderer.navigated);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashingRendererTest,
    ::testing::Values(
        CrashingRenderer{"Once",
                         {{{}, {}, R"({"frameId":"T1","loaderId":"L1"})", {crashedIn("S1")}, 1},
                          {{}, {}, R"({"frameId":"T1","loaderId":"L2"})", {loadedIn("S2", "L2")}}},
                         {"start", "finish"},
                         1,
                         2},
        CrashingRenderer{"Always",
                         {{{}, {}, R"({"frameId":"T1","loaderId":"L1"})", {crashedIn("S1")}, 1},
                          {{}, {}, R"({"frameId":"T1","loaderId":"L2"})", {crashedIn("S2")}}},
                         {"start", "fail 4 cannot be shown"},
                         web::Browser::kStartsWithoutPage,
                         2 * web::Browser::kStartsWithoutPage}),
    [](const ::testing::TestParamInfo<CrashingRenderer>& param) { return param.param.name; });

// A browser that answers whatever it is asked but loses its helpers as it
// starts them, and so never shows a page (as one with too few descriptors
// does): once it has lost kHelpersLostWithoutPage of them it is ended, a
// start that showed no page; after its starts it is given up, the view
// shows that its page cannot be shown and the process is told once, why.
// Its helpers are reaped as it is ended: none is left, whether this process
// takes in orphans itself (a subreaper, as a session's first process may
// be) or leaves them to its forebears.
struct LosingHelpers {
    const char* name;
    bool subreaper;
};

void PrintTo(const LosingHelpers& losing, std::ostream* out) { *out << losing.name; }

class LostHelpersTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<LosingHelpers> {
protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &wasSubreaper_), 0);
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, GetParam().subreaper ? 1 : 0), 0);
    }
    void TearDown() override {
        ScriptedBrowserTest::TearDown();
        ::prctl(PR_SET_CHILD_SUBREAPER, wasSubreaper_);
    }
    // The processes, ended or not, of the process groups of these leaders.
    static std::vector<std::string> processesOfGroups(const std::set<long>& leaders) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
            const std::string stat = base::Files::readText(entry.path().string() + "/stat").value_or("");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string state;
            long parent = 0, group = 0;
            if (fields >> state >> parent >> group && leaders.count(group) > 0)
                found.push_back(name + " " + state + " of " + std::to_string(parent));
        }
        return found;
    }
    int wasSubreaper_ = 0;
};

TEST_P(LostHelpersTest, ABrowserThatKeepsLosingItsHelpersIsAStartThatShowedNoPageAndLeavesNone) {
    // Each start notes its process (its group's leader), makes helpers that
    // end at once and that it never takes back, and answers all but the
    // navigations.
    const std::size_t helpers = web::Browser::kHelpersLostWithoutPage + 2;
    program("echo $$ >> '" + dir.sub("starts") + "'\nexec perl -e 'for (1.." + std::to_string(helpers) +
            ") { my $p = fork; exit 0 if defined $p && $p == 0 } exec @ARGV' " +
            standIn(pagesNavigating({{{}, {}, "-", {}}})));
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    auto ends = std::make_shared<LoadEnds>();
    auto view = loading("http://example.invalid/", ends);
    ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= 2; }));
    EXPECT_EQ(ends->heard, (std::vector<std::string>{"start", "fail 4 cannot be shown"}));
    EXPECT_TRUE(view->cannotBeShown());
    EXPECT_EQ(starts(), static_cast<std::size_t>(web::Browser::kStartsWithoutPage));
    EXPECT_EQ(said, (std::vector<std::string>{"the web browser could not run: 3 starts in a row showed no page (last: "
                                              "its helper processes kept ending as it started them, before it "
                                              "showed a page)"}));
    std::set<long> leaders;
    std::istringstream lines(base::Files::readText(dir.sub("starts")).value_or(""));
    for (long leader = 0; lines >> leader;) leaders.insert(leader);
    EXPECT_EQ(leaders.size(), static_cast<std::size_t>(web::Browser::kStartsWithoutPage));
    EXPECT_EQ(processesOfGroups(leaders), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Orphans, LostHelpersTest,
                         ::testing::Values(LosingHelpers{"TakenInHere", true}, LosingHelpers{"LeftToForebears", false}),
                         [](const ::testing::TestParamInfo<LosingHelpers>& param) { return param.param.name; });

// A browser that shows pages and then ends, however often, is started
// again and its pages load again in the next one: ends that are not hangs,
// each after a page loaded, never give it up.
TEST_F(ScriptedBrowserTest, ABrowserThatEndsAfterEachPageLoadedIsNeverGivenUp) {
    scriptedBrowser(pagesNavigating({{{}, {}, R"({"frameId":"T1","loaderId":"L1"})", {loadedIn("S1", "L1")}}}), false);
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    auto ends = std::make_shared<LoadEnds>();
    auto view = loading("http://example.invalid/", ends);
    std::vector<std::string> loads{"start", "finish"};
    ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= loads.size(); }));
    ASSERT_EQ(ends->heard, loads);
    const int ended = web::Browser::kStartsWithoutPage + 1;
    for (int i = 0; i < ended; ++i) {
        ASSERT_TRUE(web::Browser::shared().isRunning());
        ::kill(web::Browser::shared().processId(), SIGKILL);
        loads.insert(loads.end(), {"start", "finish"});
        ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= loads.size(); })) << i;
        ASSERT_EQ(ends->heard, loads) << i;
    }
    EXPECT_EQ(starts(), static_cast<std::size_t>(ended + 1));
    EXPECT_TRUE(web::Browser::shared().givenUp().empty());
    EXPECT_FALSE(view->cannotBeShown());
    EXPECT_TRUE(said.empty());
}

// A view that keeps its document refuses the documents the page asks for
// itself; one asked for while the view's own navigation is under way may
// have cost that navigation its place (the browser then answers it
// aborted): the view asks for its navigation again, so that its page loads
// rather than staying as it was (a chapter counted as one page, a page left
// white). A few times at most: a navigation aborted whenever it is asked
// fails as cancelled.
struct RefusedRace {
    const char* name;
    int aborted;   // navigations the stand-in answers aborted (0: all)
    std::vector<std::string> heard;
    std::size_t navigated;
};

void PrintTo(const RefusedRace& race, std::ostream* out) { *out << race.name; }

class RefusedRaceTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<RefusedRace> {};

TEST_P(RefusedRaceTest, TheViewsOwnNavigationAbortedByARefusedDocumentIsAskedAgain) {
    const RefusedRace& race = GetParam();
    // Before each answer the page asks for a document of its own for its
    // main frame, which the view refuses.
    const web::Json ownRequest = {
        {"method", "Fetch.requestPaused"},
        {"params",
         {{"requestId", "R1"},
          {"request", {{"url", "http://example.invalid/elsewhere"}}},
          {"resourceType", "Document"},
          {"frameId", "T1"}}},
        {"sessionId", "S1"}};
    Rule aborted{{}, {ownRequest}, R"({"frameId":"T1","loaderId":"L1","errorText":"net::ERR_ABORTED"})", {},
                 race.aborted};
    std::vector<Rule> navigations{aborted};
    if (race.aborted > 0)
        navigations.push_back({{}, {}, R"({"frameId":"T1","loaderId":"L2"})", {loadedIn("S1", "L2")}});
    scriptedBrowser(pagesNavigating(navigations), false);
    auto view = web::makeEngineWebView({0, 0, 8, 8});
    auto ends = std::make_shared<LoadEnds>();
    view->setDelegate(ends);
    view->setKeepsDocument(true);
    view->load("http://example.invalid/page");
    ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= 2; }));
    EXPECT_EQ(ends->heard, race.heard);
    const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
    std::size_t navigated = 0;
    for (auto at = heard.find("Page.navigate"); at != std::string::npos; at = heard.find("Page.navigate", at + 1))
        ++navigated;
    EXPECT_EQ(navigated, race.navigated);
    EXPECT_NE(heard.find("\"errorReason\":\"Aborted\""), std::string::npos) << "the page's own document is refused";
    EXPECT_EQ(starts(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Races, RefusedRaceTest,
                         ::testing::Values(RefusedRace{"Once", 1, {"start", "finish"}, 2},
                                           RefusedRace{"Always", 0, {"start", "fail 1"}, 4}),
                         [](const ::testing::TestParamInfo<RefusedRace>& param) { return param.param.name; });

// The browser refuses to stop a page that is committing a document whose
// navigation it has answered, and a navigation asked then starts but is
// neither carried on nor answered once that document has committed: the
// view asks for its navigation again, and its page loads (it stayed on the
// document left, for good). Asked again just as that document commits, the
// navigation may be refused outright, its stop refused too: it is asked
// again until the page takes it. The held navigation may also go on after
// all: a view that keeps its document takes its request as its own too.
// It may even commit its document after it was asked again: that document
// is the view's own, and is taken as the load's (never asked again over,
// which would stop it half loaded and find the same address in place); the
// attempt after it is stopped once it has loaded, or taken in turn if it
// commits too. If that stop is refused as the page leaves the document by
// itself (its script navigates), the load has ended all the same, whether
// the page's commit comes before the refusal or after it.
enum class HeldCommits { No, AndTheNextIsDropped, AndSoDoesTheNext, AndThePageMovesOnFirst, AndThePageMovesOnAfter };

struct HeldNavigation {
    const char* name;
    int refusedAfterCommit;   // navigations asked again that are refused
    bool heldGoesOn;          // the held navigation's request comes too
    HeldCommits heldCommits = HeldCommits::No;
};

void PrintTo(const HeldNavigation& held, std::ostream* out) { *out << held.name; }

class HeldNavigationTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<HeldNavigation> {};

TEST_P(HeldNavigationTest, ANavigationHeldByTheCommitOfTheDocumentLeftIsAskedAgain) {
    const HeldNavigation& held = GetParam();
    auto event = [](const std::string& method, web::Json params) {
        return web::Json{{"method", method}, {"params", std::move(params)}, {"sessionId", "S1"}};
    };
    const web::Json started = event("Page.frameStartedNavigating", {{"frameId", "T1"}, {"loaderId", "L2"}});
    const web::Json committed =
        event("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"loaderId", "L1"}, {"url", "http://example.invalid/a"}}}});
    std::vector<Rule> navigations{
        {{}, {}, R"({"frameId":"T1","loaderId":"L1"})", {}, 1},   // the document left: answered, committing
        {{}, {started, committed}, "-", {}, 1},                   // held: never answered
    };
    int stopsRefused = 1 + held.refusedAfterCommit;
    std::vector<Rule> settling;
    if (held.heldCommits != HeldCommits::No) {
        // Asked again (its stop refused too), the navigation starts anew,
        // and the held one commits and loads its document.
        auto commitOf = [&](const char* loader, const char* url = "http://example.invalid/b") {
            return event("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"loaderId", loader}, {"url", url}}}});
        };
        const bool nextGoesOn = held.heldCommits == HeldCommits::AndSoDoesTheNext;
        navigations.push_back(
            {{},
             {event("Page.frameStartedNavigating", {{"frameId", "T1"}, {"loaderId", "L3"}}), commitOf("L2"),
              loadedIn("S1", "L2")},
             nextGoesOn ? R"({"frameId":"T1","loaderId":"L3"})" : "-",
             {},
             1});
        ++stopsRefused;
        // The stop asked once the held one's document has loaded is refused
        // if the next commits meanwhile.
        if (nextGoesOn)
            settling.push_back({"Page.stopLoading", {commitOf("L3"), loadedIn("S1", "L3")},
                                "error:Not attached to an active page", {}, 1});
        const web::Json moved = commitOf("L9", "http://example.invalid/elsewhere");
        if (held.heldCommits == HeldCommits::AndThePageMovesOnFirst)
            settling.push_back({"Page.stopLoading", {moved}, "error:Not attached to an active page", {}, 1});
        if (held.heldCommits == HeldCommits::AndThePageMovesOnAfter)
            settling.push_back({"Page.stopLoading", {}, "error:Not attached to an active page", {moved}, 1});
    }
    if (held.refusedAfterCommit > 0)
        navigations.push_back({{}, {}, R"({"frameId":"T1","errorText":"net::ERR_ABORTED"})", {}, held.refusedAfterCommit});
    std::vector<web::Json> requests;
    for (const char* id : {"R1", "R2"})
        if (held.heldGoesOn || id == std::string("R2"))
            requests.push_back(event("Fetch.requestPaused", {{"requestId", id},
                                                             {"request", {{"url", "http://example.invalid/b"}}},
                                                             {"resourceType", "Document"},
                                                             {"frameId", "T1"}}));
    if (held.heldCommits == HeldCommits::No)
        navigations.push_back({{}, requests, R"({"frameId":"T1","loaderId":"L3"})", {loadedIn("S1", "L3")}, 1});
    auto rules = pagesNavigating(navigations);
    rules.push_back({"Page.stopLoading", {}, "error:Not attached to an active page", {}, stopsRefused});
    rules.insert(rules.end(), settling.begin(), settling.end());
    scriptedBrowser(rules, false);
    auto view = web::makeEngineWebView({0, 0, 8, 8});
    auto ends = std::make_shared<LoadEnds>();
    view->setDelegate(ends);
    view->setKeepsDocument(true);
    view->load("http://example.invalid/a");
    const auto navigated = [&] {
        const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
        std::vector<std::string> urls;
        for (auto at = heard.find("Page.navigate"); at != std::string::npos; at = heard.find("Page.navigate", at + 1))
            urls.push_back(heard.substr(heard.find("\"url\":\"", at) + 7).substr(0, 24));
        return urls;
    };
    ASSERT_TRUE(spinUntil([&] { return navigated().size() == 1; }));
    view->load("http://example.invalid/b");
    ASSERT_TRUE(spinUntil([&] { return ends->heard.size() >= 4; })) << ends->heard.size();
    EXPECT_EQ(ends->heard, (std::vector<std::string>{"start", "fail 1", "start", "finish"}));
    std::vector<std::string> expected{"http://example.invalid/a"};
    expected.resize(3 + static_cast<std::size_t>(held.refusedAfterCommit), "http://example.invalid/b");
    EXPECT_EQ(navigated(), expected);
    EXPECT_FALSE(view->isLoading());
    const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
    EXPECT_EQ(heard.find("Fetch.failRequest"), std::string::npos) << "a request of the view's navigation refused";
    if (held.heldCommits != HeldCommits::No) {
        // The load ends (its history reset) only once a stop asked after its
        // document loaded was not refused: no attempt can replace it then.
        const std::size_t end = heard.find("Page.resetNavigationHistory");
        ASSERT_NE(end, std::string::npos);
        std::size_t stops = 0;
        for (auto at = heard.find("Page.stopLoading"); at < end; at = heard.find("Page.stopLoading", at + 1)) ++stops;
        const bool pageMovesOn = held.heldCommits == HeldCommits::AndThePageMovesOnFirst ||
                                 held.heldCommits == HeldCommits::AndThePageMovesOnAfter;
        const int settled = pageMovesOn ? 0 : 1;   // the stop that was not refused
        EXPECT_EQ(stops, static_cast<std::size_t>(stopsRefused + static_cast<int>(settling.size()) + settled));
    }
}

INSTANTIATE_TEST_SUITE_P(Commits, HeldNavigationTest,
                         ::testing::Values(HeldNavigation{"AskedAgainOnce", 0, false},
                                           HeldNavigation{"RefusedAgainTwice", 2, false},
                                           HeldNavigation{"TheHeldOneGoesOnAfterAll", 0, true},
                                           HeldNavigation{"TheHeldOneCommitsAfterItIsAskedAgain", 0, false,
                                                          HeldCommits::AndTheNextIsDropped},
                                           HeldNavigation{"TheHeldOneAndTheNextBothCommit", 0, false,
                                                          HeldCommits::AndSoDoesTheNext},
                                           HeldNavigation{"ThePageMovesOnBeforeTheStopIsRefused", 0, false,
                                                          HeldCommits::AndThePageMovesOnFirst},
                                           HeldNavigation{"ThePageMovesOnAfterTheStopIsRefused", 0, false,
                                                          HeldCommits::AndThePageMovesOnAfter}),
                         [](const ::testing::TestParamInfo<HeldNavigation>& param) { return param.param.name; });

// Run as root, the browser runs under ids drawn at random, and two hosts
// started at once may draw the same. Ids that another host's profile folder
// holds (its browser may not run yet) are drawn again, be it the user or
// the group: the browser runs under the next ids drawn.
struct HeldIds {
    const char* name;
    bool user;
    bool group;
};

void PrintTo(const HeldIds& held, std::ostream* out) { *out << held.name; }

class DrawnIdsTest : public ScriptedBrowserTest, public ::testing::WithParamInterface<HeldIds> {
protected:
    void TearDown() override {
        ScriptedBrowserTest::TearDown();
        if (temporary) ::setenv("TMPDIR", temporary->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    std::optional<std::string> temporary;
};

// A process's real and effective user and group ids, from its status file.
std::vector<std::uint64_t> idsOf(pid_t pid, const char* field) {
    const std::string status = base::Files::readText("/proc/" + std::to_string(pid) + "/status").value_or("");
    std::vector<std::uint64_t> ids;
    const std::size_t at = status.find(std::string("\n") + field);
    if (at == std::string::npos) return ids;
    std::istringstream words(status.substr(at + std::strlen(field) + 1, status.find('\n', at + 1) - at));
    for (std::uint64_t id = 0; ids.size() < 2 && words >> id;) ids.push_back(id);
    return ids;
}

TEST_P(DrawnIdsTest, IdsAnotherProfileHoldsAreDrawnAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "the browser takes ids of its own only when run as root";
    const HeldIds& held = GetParam();
    // Ids of this test's own (from its process id), far above any account's.
    const auto taken = static_cast<uid_t>(0x70000000u + 2u * static_cast<unsigned>(::getpid()));
    const auto next = static_cast<uid_t>(taken + 1);
    // The profiles go in a folder of the test's own, beside another host's
    // profile folder (named after this process, which runs, so that no sweep
    // takes it) holding the ids drawn first.
    if (const char* tmp = std::getenv("TMPDIR")) temporary = tmp;
    const std::string profiles = dir.sub("profiles");
    ASSERT_EQ(::mkdir(profiles.c_str(), 0755), 0);
    const std::string other = profiles + "/" + web::Browser::profilePrefix() + "other1";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(::chown(other.c_str(), held.user ? taken : 0, held.group ? static_cast<gid_t>(taken) : 0), 0);
    ::setenv("TMPDIR", profiles.c_str(), 1);
    int draws = 0;
    web::Browser::setIdsDraw([&]() -> std::optional<web::Browser::Ids> {
        ++draws;
        if (draws == 1) return web::Browser::Ids{taken, static_cast<gid_t>(taken)};
        if (draws == 2) return web::Browser::Ids{next, static_cast<gid_t>(next)};
        return std::nullopt;
    });
    scriptedBrowser({});
    ASSERT_TRUE(sendAndWait("Test.hello").has_value());
    const pid_t browser = web::Browser::shared().processId();
    EXPECT_EQ(idsOf(browser, "Uid:"), (std::vector<std::uint64_t>{next, next}));
    EXPECT_EQ(idsOf(browser, "Gid:"), (std::vector<std::uint64_t>{next, next}));
    EXPECT_EQ(draws, 2);
}

INSTANTIATE_TEST_SUITE_P(Held, DrawnIdsTest,
                         ::testing::Values(HeldIds{"User", true, false}, HeldIds{"Group", false, true}),
                         [](const ::testing::TestParamInfo<HeldIds>& param) { return param.param.name; });

// The words that tell a person the process ran out of descriptors, with its
// limit.
std::string outOfDescriptors(rlim_t limit) {
    return "this program ran out of file descriptors (its limit is " + std::to_string(limit) +
           "; raise it with `ulimit -n`)";
}

// With no descriptor to spare, neither the server of local documents nor
// the browser can run: a local page and a web page each fail as the
// engine's, each view shows that its page cannot be shown, and the process
// is told once, why: it ran out of descriptors, its limit, and how to raise
// it; so too when its limit is as high as the browser needs but every
// descriptor is taken. (In a process of its own, whose descriptors are all
// taken by lowering its limit to the lowest one free, or, `few` when it is
// not 0, by setting that limit and opening descriptors until none is left.)
void viewsWithNoDescriptorsToSpare(const std::string& folder, rlim_t few = 0) {
    // The sanitizers check a call's object type with a pipe the first time
    // they meet it: the calls of a view that fails are made once, with
    // descriptors to spare (a browser that cannot run), before the state
    // they leave is undone.
    {
        auto warm = web::makeEngineWebView({0, 0, 8, 8});
        auto ends = std::make_shared<LoadEnds>();
        warm->setDelegate(ends);
        warm->load("http://example.invalid/");
        if (!spinUntil([&] { return ends->heard.size() >= 2 && warm->cannotBeShown(); })) ::_exit(4);
    }
    base::resetForTests();
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    using Ends = LoadEnds;
    std::vector<base::Strong<web::WebView>> views;
    std::vector<std::shared_ptr<Ends>> ends;
    for (int i = 0; i < 2; ++i) {
        views.push_back(web::makeEngineWebView({0, 0, 8, 8}));
        ends.push_back(std::make_shared<Ends>());
        views.back()->setDelegate(ends.back());
        views.back()->setFileRoot(folder);
    }
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const rlim_t most = few != 0 ? few : static_cast<rlim_t>(lowestFree);
    const rlimit limit{most, most};
    if (lowestFree < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    while (::dup(0) >= 0) {
    }

    views[0]->load(base::Url::fileUrl(folder + "/page.html").toString());
    views[1]->load("http://example.invalid/");
    const bool ended = spinUntil([&] { return ends[0]->heard.size() >= 2 && ends[1]->heard.size() >= 2; });
    const std::vector<std::string> failed{"start", "fail 4 cannot be shown"};
    bool right = ended && said == std::vector<std::string>{"the server of local documents could not start: " +
                                                           outOfDescriptors(limit.rlim_cur)};
    for (std::size_t i = 0; i < views.size(); ++i) {
        std::fprintf(stderr, "view %zu:", i);
        for (const std::string& event : ends[i]->heard) std::fprintf(stderr, " [%s]", event.c_str());
        std::fprintf(stderr, "\n");
        right = right && ends[i]->heard == failed && views[i]->cannotBeShown();
    }
    for (const std::string& why : said) std::fprintf(stderr, "said: %s\n", why.c_str());
    std::fflush(stderr);
    ::_exit(right ? 0 : 1);
}

TEST(NoDescriptorsTest, EveryViewShowsItsPageCannotBeShownAndWhyIsSaidOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    std::ofstream(dir.sub("page.html")) << "<p>page</p>";
    EXPECT_EXIT(
        {
            web::Browser::setProgram("/bin/true");
            viewsWithNoDescriptorsToSpare(dir.path());
        },
        ::testing::ExitedWithCode(0),
        "said: the server of local documents could not start: this program ran out of file descriptors");
    EXPECT_EXIT(
        {
            web::Browser::setProgram("/bin/true");
            viewsWithNoDescriptorsToSpare(dir.path(), 2 * web::Browser::kDescriptorsNeeded);
        },
        ::testing::ExitedWithCode(0),
        "said: the server of local documents could not start: this program ran out of file descriptors");
}

// The words that tell a person the hard limit on descriptors is below what
// the browser needs.
std::string tooFewDescriptors(rlim_t limit) {
    return "this program may open too few file descriptors for the web browser (its limit is " +
           std::to_string(limit) + " and the browser needs " + std::to_string(web::Browser::kDescriptorsNeeded) +
           "; raise it with `ulimit -n`)";
}

// A browser whose process may not open the files it needs loses its helpers
// as it starts them, or dies, or stops answering, saying nothing of why.
// With a hard limit on open files too low for it to show any page, it is
// never started, and the process is told at once the cause, the
// descriptors. With one high enough to start but below what the browser
// needs, though it has descriptors free, it is given up after its starts
// as any that shows no page (one that does not answer is not taken for a
// slow one), and the process is told the same cause. With the limit the
// browser needs it is told how the starts went. (In a process of its own.)
struct BrowserLimit {
    const char* name;
    rlim_t limit;
    const char* program;   // what the browser does: its shell script's text
    std::string said;
    std::size_t starts;
};

void PrintTo(const BrowserLimit& limit, std::ostream* out) { *out << limit.name; }

// (In the process of its own.)
void browserWithLimit(const std::string& program, const std::string& starts, const BrowserLimit& limit) {
    web::Browser::setProgram(program);
    web::Browser::setHangSeconds(0.5);
    const rlimit files{limit.limit, limit.limit};
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(2);
    std::vector<std::string> said;
    web::WebView::setCannotShowHandler([&said](const std::string& why) { said.push_back(why); });
    auto ends = std::make_shared<LoadEnds>();
    auto view = loading("http://example.invalid/", ends);
    const bool ended = spinUntil([&] { return ends->heard.size() >= 2; }, 60s);
    for (const std::string& why : said) std::fprintf(stderr, "said: %s\n", why.c_str());
    const std::string lines = base::Files::readText(starts).value_or("");
    const auto started = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    std::fprintf(stderr, "started %zu times\n", started);
    std::fflush(stderr);
    ::_exit(ended && view->cannotBeShown() && said == std::vector<std::string>{limit.said} &&
                    started == limit.starts
                ? 0
                : 1);
}

class BrowserLimitTest : public ::testing::TestWithParam<BrowserLimit> {};

TEST_P(BrowserLimitTest, TheBrowserGivenUpIsSaidToHaveTooFewDescriptorsWhenItHas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string program = dir.sub("browser");
    const std::string starts = dir.sub("starts");
    std::ofstream(starts).flush();
    ::chmod(starts.c_str(), 0666);
    std::ofstream(program) << "#!/bin/sh\necho >> '" << starts << "'\n" << GetParam().program << "\n";
    ::chmod(program.c_str(), 0755);
    EXPECT_EXIT(browserWithLimit(program, starts, GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BrowserLimitTest,
    ::testing::Values(
        BrowserLimit{"JustTooFewToShowAPage", web::Browser::kDescriptorsToShowAPage - 1, "exit 0",
                     "the web browser could not run: " + tooFewDescriptors(web::Browser::kDescriptorsToShowAPage - 1),
                     0},
        BrowserLimit{"TooFew", web::Browser::kDescriptorsToShowAPage, "exit 0",
                     "the web browser could not run: " + tooFewDescriptors(web::Browser::kDescriptorsToShowAPage),
                     web::Browser::kStartsWithoutPage},
        BrowserLimit{"TooFewAndNotAnswering", web::Browser::kDescriptorsNeeded - 1, "exec sleep 600",
                     "the web browser could not run: " + tooFewDescriptors(web::Browser::kDescriptorsNeeded - 1),
                     web::Browser::kStartsWithoutPage},
        BrowserLimit{"AsManyAsItNeeds", web::Browser::kDescriptorsNeeded, "exit 0",
                     "the web browser could not run: 3 starts in a row showed no page (last: the "
                     "browser has gone)",
                     web::Browser::kStartsWithoutPage}),
    [](const ::testing::TestParamInfo<BrowserLimit>& param) { return param.param.name; });

// The pictures of a page of one colour, 8 x 8, as the stand-in sends them:
// its load (pictures of the red page come with it), a picture sent as the
// page changes, and a script that answers 1. The stand-in answers each
// acknowledgement of a picture as it reads it: pictures it sends one after
// the other, before it has read the acknowledgement of the first, are sent
// while others wait for theirs.
class ScriptedPicturesTest : public ScriptedBrowserTest {
protected:
    static constexpr std::uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;

    static std::string png(std::uint32_t colour) {
        std::vector<std::uint32_t> pixels(64, colour);
        const auto bytes = gfx::ImageCodec::encodePng({8, 8}, pixels.data(), 8 * 4);
        return web::base64Encode(bytes.data(), bytes.size());
    }
    static web::Json frame(std::uint32_t colour) {
        return {{"method", "Page.screencastFrame"},
                {"params", {{"data", png(colour)},
                            {"metadata", {{"scrollOffsetX", 0}, {"scrollOffsetY", 0}}},
                            {"sessionId", 1}}},
                {"sessionId", "S1"}};
    }
    static web::Json navigated() {
        return {{"method", "Page.frameNavigated"},
                {"params", {{"frame", {{"id", "T1"}, {"loaderId", "L2"}, {"url", "http://example.invalid/next"}}}}},
                {"sessionId", "S1"}};
    }
    static std::string screenshot(std::uint32_t colour) { return web::Json({{"data", png(colour)}}).dump(); }

    // The view, once its page has loaded and shows red; `pictures` answer
    // the screenshots it asks for (first rules first). `loadPictures`: how
    // many pictures of the red page come with the load, one after the other.
    // `first`: rules placed before all others.
    void open(std::vector<Rule> pictures, int loadPictures = 1, std::vector<Rule> first = {}) {
        const web::Json loaded = {{"method", "Page.lifecycleEvent"},
                                  {"params", {{"name", "load"}, {"loaderId", "L1"}, {"frameId", "T1"}}},
                                  {"sessionId", "S1"}};
        std::vector<Rule> rules = std::move(first);
        const std::vector<Rule> usual = {
            {"Target.createBrowserContext", {}, R"({"browserContextId":"C1"})", {}},
            {"Target.createTarget", {}, R"({"targetId":"T1"})", {}},
            {"Target.attachToTarget", {}, R"({"sessionId":"S1"})", {}},
            {"Page.navigate", {}, R"({"frameId":"T1","loaderId":"L1"})", {loaded}},
            {"[window.scrollX, window.scrollY]", {}, R"({"result":{"type":"object","value":[0,0]}})", {}},
            {"Runtime.evaluate", {}, R"({"result":{"type":"number","value":1,"description":"1"}})", {}},
        };
        const std::size_t navigate = rules.size() + 3;
        rules.insert(rules.end(), usual.begin(), usual.end());
        for (int i = 0; i < loadPictures; ++i) rules[navigate].after.push_back(frame(kRed));
        for (auto& rule : pictures) {
            rule.contains = "Page.captureScreenshot";
            rules.push_back(std::move(rule));
        }
        scriptedBrowser(rules);
        view = web::makeEngineWebView({0, 0, 8, 8});
        view->load("http://example.invalid/");
        ASSERT_TRUE(spinUntil([&] { return !view->isLoading() && view->layer()->contents(); }));
    }
    bool shows(std::uint32_t colour) const {
        const auto& picture = view->layer()->contents();
        return picture && picture->pixelAt(4, 4) == colour;
    }
    // Once everything the stand-in sent before the answer to this has been
    // dispatched.
    void sync() { ASSERT_TRUE(sendAndWait("Test.sync").has_value()); }
    std::size_t screenshotsAsked() const {
        const std::string heard = base::Files::readText(dir.sub("heard")).value_or("");
        std::size_t count = 0;
        for (auto at = heard.find("Page.captureScreenshot"); at != std::string::npos;
             at = heard.find("Page.captureScreenshot", at + 1))
            ++count;
        return count;
    }
    void TearDown() override {
        view.reset();
        ScriptedBrowserTest::TearDown();
    }

    base::Strong<web::WebView> view;
};

// The engine drops pictures taken while earlier ones await their
// acknowledgement and sends none again: the page's last look, which it sent
// no picture of, still comes (a screenshot is asked after a picture sent
// while another awaited its acknowledgement).
TEST_F(ScriptedPicturesTest, ThePagesLastLookComesThoughTheEngineSendsNoPictureOfIt) {
    open({{{}, {}, screenshot(kBlue), {}}}, 2);
    EXPECT_TRUE(spinUntil([&] { return shows(kBlue); }));
}

// Pictures acknowledged before the next is sent leave none dropped: no
// screenshot is asked for them.
TEST_F(ScriptedPicturesTest, PicturesAcknowledgedInTurnAskForNoScreenshot) {
    open({{{}, {}, screenshot(kBlue), {}}});
    sync();
    EXPECT_EQ(screenshotsAsked(), 0u);
    EXPECT_TRUE(shows(kRed));
}

// A picture of the page that comes while the picture taken after a script
// is awaited may show the page as it was before the script: it is not
// shown, and the awaited picture is, when it comes. (The stand-in sends a
// look from before the script between the script's answer and the
// screenshot's, and answers no screenshot after that one.)
TEST_F(ScriptedPicturesTest, APictureComingWhileThePictureAfterTheScriptsIsAwaitedIsNotShown) {
    open({{{}, {frame(kGreen)}, screenshot(kBlue), {}, 1}, {{}, {}, "-", {}}});
    sync();
    ASSERT_TRUE(shows(kRed));

    std::optional<std::string> answer;
    view->evaluate("restyle()", [&](std::optional<std::string> text) { answer = std::move(text); });
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, "1");
    ASSERT_TRUE(spinUntil([&] { return screenshotsAsked() >= 1; }));
    sync();
    EXPECT_TRUE(shows(kBlue));
}

// A screenshot asked for as the page's document is left may never be
// answered (the engine drops it with the old document's page): the view
// asks again once the new document is there, and does not wait for the
// lost one for good.
TEST_F(ScriptedPicturesTest, AScreenshotAskedAsTheDocumentIsLeftIsAskedAgain) {
    open({{{}, {}, "-", {navigated()}, 1}, {{}, {}, screenshot(kBlue), {}}});
    bool answered = false;
    view->evaluate("restyle()", [&](std::optional<std::string>) { answered = true; });
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_TRUE(spinUntil([&] { return shows(kBlue); }));
}

// A page turned while a screenshot is on its way: that screenshot may show
// the page before the turn, so it is not shown, and another is asked once it
// comes, so that the turned page is shown though a later script keeps the
// picture after the scripts from being asked. (The turn's answer comes with
// two pictures of the page as it was, which ask for a screenshot after the
// turn was sent and before its scroll is known; the script after the turn
// never answers.)
TEST_F(ScriptedPicturesTest, APageTurnedWhileAScreenshotIsOnItsWayIsShownOnceTurned) {
    const std::string turnedTo = R"({"result":{"type":"object","value":[8,0]}})";
    open({{{}, {}, screenshot(kGreen), {}, 1}, {{}, {}, screenshot(kBlue), {}}}, 1,
         {{"turn()", {frame(kGreen), frame(kGreen)}, R"({"result":{"type":"number","value":1}})", {}},
          {"busy()", {}, "-", {}},
          {"[window.scrollX, window.scrollY]", {}, turnedTo, {}, 1},
          {"[window.scrollX, window.scrollY]", {}, "-", {}, 1}});
    sync();
    ASSERT_TRUE(shows(kRed));
    bool turned = false;
    view->evaluate("turn()", [&](std::optional<std::string>) { turned = true; });
    view->evaluate("busy()", [](std::optional<std::string>) {});
    ASSERT_TRUE(spinUntil([&] { return turned; }));
    EXPECT_TRUE(spinUntil([&] { return shows(kBlue); })) << "the turned page";
    EXPECT_EQ(screenshotsAsked(), 2u);
}

// Taking a screenshot has the engine send a picture of the page as it is:
// that picture asks for no other, so that a page that no longer changes is
// no longer pictured.
TEST_F(ScriptedPicturesTest, APageThatNoLongerChangesIsNoLongerPictured) {
    open({{{}, {frame(kBlue)}, screenshot(kBlue), {}}}, 2);
    ASSERT_TRUE(spinUntil([&] { return shows(kBlue); }));
    sync();
    const std::size_t asked = screenshotsAsked();
    EXPECT_LE(asked, 2u);
    spinUntil([] { return false; }, 1s);
    sync();
    EXPECT_EQ(screenshotsAsked(), asked);
    EXPECT_TRUE(shows(kBlue));
}

} // namespace
