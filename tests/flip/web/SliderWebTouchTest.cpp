// An HTML5 object on a slider page, shown by the real browser engine: the
// reader's taps reach the web page inside it, not the page's own tap.
#include "tests/flip/SliderFixture.h"

#include "components/media/Html5Component.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Touches.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "tests/support/RealTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace slidertest;
using namespace std::chrono_literals;

namespace {

using testsupport::spinUntil;

const char kCounter[] = R"(<!DOCTYPE html>
<html><body style="margin:0">
<div style="width:400px;height:200px">Taps: <span id="taps">0</span></div>
<script>
  var taps = 0;
  document.body.addEventListener("click", function () {
    taps += 1;
    document.getElementById("taps").textContent = taps;
  });
</script>
</body></html>)";

} // namespace

TEST(SliderWebTouch, ATapOnAnHtml5ObjectReachesItsWebPage) {
    if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    auto spec = oneSectionBook({"p0", "p1"});
    spec.pages[0].objects = {
        "<Container><ID>card</ID><X>100</X><Y>100</Y><Width>400</Width><Height>200</Height><Rotation>0</Rotation>"
        "<Component><ClassName>com.kx.flex.components.objects.html::KXHtml5Component</ClassName>"
        "<Data><IndexHtml>index.html</IndexHtml><HtmlFolder>card</HtmlFolder></Data></Component></Container>"};
    SliderHarness h(spec);
    ASSERT_TRUE(base::Files::createDirectories(h.folder + "/card"));
    ASSERT_TRUE(base::Files::writeAtomic(h.folder + "/card/index.html", kCounter));
    NotificationLog pageTaps({"PageViewTap"});
    h.open();
    auto shown = h.current()->getCurrentPageController();
    auto card = shown ? shown->getContainerByID("card") : nullptr;
    auto html = card ? std::dynamic_pointer_cast<Html5Component>(card->component) : nullptr;
    ASSERT_TRUE(html && html->curWebView);
    ASSERT_TRUE(spinUntil([&] { return html->uicomponent && !html->uicomponent->isHidden(); }))
        << "the card shows once its page has loaded";

    auto count = [&] {
        std::optional<std::string> answer;
        bool answered = false;
        html->curWebView->evaluate("String(taps)", [&](std::optional<std::string> text) {
            answer = std::move(text);
            answered = true;
        });
        spinUntil([&] { return answered; });
        return answer.value_or("");
    };
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ui::Touches::tap({150.0f + 50.0f * static_cast<float>(i), 200});
        h.run(1.0);
        EXPECT_TRUE(spinUntil([&] { return count() == std::to_string(i); }, 10s)) << "taps seen: " << count();
    }
    EXPECT_TRUE(pageTaps.posts.empty()) << "the card's taps do not toggle the panel";
    EXPECT_EQ(h.currentMainId(), "p0");
}
