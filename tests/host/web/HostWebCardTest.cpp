// The sample book's HTML5 garden card, in the host with the real browser
// engine, the way a reader meets it: the book opened from a folder named
// relative to the working folder (as scripts/run names it), its media page
// shown, and the card tapped anywhere inside it. Each tap reaches the card's
// web page, counts once, and leaves the panel alone; under the slider and
// under the hard flip alike.
#include "tests/host/HostLaunching.h"

#include "book/KXBookController.h"
#include "book/bookLoom.h"
#include "flip/KXFlipBaseController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using hosttest::spinUntil;

base::Strong<web::WebView> findWebView(const base::Strong<ui::View>& view) {
    if (!view) return nullptr;
    if (auto web = std::dynamic_pointer_cast<web::WebView>(view)) return web;
    for (const auto& sub : view->subviews())
        if (auto web = findWebView(sub)) return web;
    return nullptr;
}

class HostWebCard : public hosttest::HostLaunching<::testing::TestWithParam<const char*>> {};

} // namespace

TEST_P(HostWebCard, EveryTapOnTheGardenCardCountsInItsPage) {
    if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    const std::string book = std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + GetParam();
    const std::string relative = std::filesystem::relative(book).string();
    ASSERT_FALSE(relative.empty());
    ASSERT_NE(relative.front(), '/');

    launchHost(relative, false);
    base::RunLoop::main().advance(4);
    base::Strong<bookLoom> facade = bookLoom::openedBook();
    ASSERT_TRUE(facade);
    auto turner = facade->bookController->turner();
    ASSERT_TRUE(turner);
    ASSERT_TRUE(turner->gotoPageWithPageID("media", false));
    base::RunLoop::main().advance(2);

    auto window = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    auto card = findWebView(window);
    ASSERT_TRUE(card) << "the media page shows its HTML5 card";
    ASSERT_TRUE(spinUntil([&] { return card->superview() && !card->superview()->isHidden(); }))
        << "the card's page loads and the card shows";

    auto count = [&] {
        std::optional<std::string> answer;
        bool answered = false;
        card->evaluate("String(taps)", [&](std::optional<std::string> text) {
            answer = std::move(text);
            answered = true;
        });
        spinUntil([&] { return answered; });
        return answer.value_or("");
    };
    ASSERT_EQ(count(), "0");

    std::vector<std::string> pageTaps;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        {}, "PageViewTap", {}, [&pageTaps](const base::Notification& n) { pageTaps.push_back(n.name); });
    // Points of the card, as parts of its width and height: on its text, and
    // on its lower part, below the text, where the web page's body ends.
    const gfx::Rect frame = card->convertRectTo(card->bounds(), nullptr);
    const std::vector<std::pair<float, float>> parts = {{0.25f, 0.2f}, {0.5f, 0.5f}, {0.75f, 0.8f}, {0.4f, 0.95f}};
    int taps = 0;
    for (const auto& [fx, fy] : parts) {
        SCOPED_TRACE(::testing::Message() << "tap at " << fx << ", " << fy << " of the card");
        const gfx::Point p{frame.origin.x + fx * frame.size.width, frame.origin.y + fy * frame.size.height};
        ui::Touches::tap(ui::Application::shared().uprightPointFromWindow(p));
        ++taps;
        EXPECT_TRUE(spinUntil([&] { return count() == std::to_string(taps); })) << "taps counted: " << count();
    }
    token.remove();
    EXPECT_TRUE(pageTaps.empty()) << "taps on the card do not reach the page's own tap";
}

std::string turnerName(const ::testing::TestParamInfo<const char*>& param) {
    return std::string(param.param) == "book" ? "Slider" : "HardFlip";
}

INSTANTIATE_TEST_SUITE_P(Turners, HostWebCard, ::testing::Values("book", "book-hard_flip"), turnerName);
