// Web pages built into a slider page (an HTML5 object and a web object),
// shown by the real browser engine: the reader's taps reach the web page
// inside, once each, and never the page's own tap; a drag taken from the
// web page reaches it as a cancel, never as a click.
#include "tests/flip/SliderFixture.h"

#include "components/media/Html5Component.h"
#include "components/media/WebComponent.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Touches.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"
#include "tests/support/RealTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

using namespace slidertest;
using namespace std::chrono_literals;

namespace {

using testsupport::spinUntil;

// Counts the clicks and the cancelled touches it gets.
const char kCounter[] = R"(<!DOCTYPE html>
<html><body style="margin:0">
<div style="width:400px;height:200px">Taps: <span id="taps">0</span></div>
<script>
  var taps = 0, cancels = 0;
  document.addEventListener("click", function () {
    taps += 1;
    document.getElementById("taps").textContent = taps;
  });
  document.addEventListener("touchcancel", function () { cancels += 1; });
</script>
</body></html>)";

const char kCardPlace[] = "<X>100</X><Y>100</Y><Width>400</Width><Height>200</Height><Rotation>0</Rotation>";

struct WebObject {
    const char* name;
    // The object's "Container" element, for a book in `folder`.
    std::function<std::string(const std::string& folder)> container;
    // Its web view, once the page is shown.
    std::function<base::Strong<web::WebView>(const base::Strong<Component>&)> webView;
    // Where a drag from the object to the left leaves the book: the HTML5
    // object's own pan keeps the drag, the web object has none and the page
    // turns.
    std::string afterDrag;
};

const std::vector<WebObject> kObjects = {
    {"HTML5 object",
     [](const std::string&) {
         return std::string("<Container><ID>card</ID>") + kCardPlace +
                "<Component><ClassName>com.kx.flex.components.objects.html::KXHtml5Component</ClassName>"
                "<Data><IndexHtml>index.html</IndexHtml><HtmlFolder>card</HtmlFolder></Data></Component></Container>";
     },
     [](const base::Strong<Component>& c) {
         auto html = std::dynamic_pointer_cast<Html5Component>(c);
         return html ? html->curWebView : nullptr;
     },
     "p0"},
    {"web object",
     [](const std::string& folder) {
         return std::string("<Container><ID>card</ID>") + kCardPlace +
                "<Component><ClassName>com.kx.flex.components.objects.html::KXHtmlComponent</ClassName>"
                "<Data><HtmlUrl>" +
                base::Url::fileUrl(folder + "/card/index.html").toString() + "</HtmlUrl></Data></Component></Container>";
     },
     [](const base::Strong<Component>& c) {
         auto page = std::dynamic_pointer_cast<WebComponent>(c);
         return page ? page->curWebView : nullptr;
     },
     "p1"},
};

} // namespace

TEST(SliderWebTouch, TapsOnAWebPageInThePageCountOnceThereAndADragReachesItAsACancel) {
    if (web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    for (const auto& object : kObjects) {
        SCOPED_TRACE(object.name);
        testsupport::TempDir dir;
        const std::string folder = dir.sub("book");
        auto spec = oneSectionBook({"p0", "p1"});
        spec.pages[0].objects = {object.container(folder)};
        writeBook(spec, folder);
        ASSERT_TRUE(base::Files::createDirectories(folder + "/card"));
        ASSERT_TRUE(base::Files::writeAtomic(folder + "/card/index.html", kCounter));
        SliderHarness h(folder);
        NotificationLog pageTaps({"PageViewTap"});
        h.open();
        auto shown = h.current()->getCurrentPageController();
        auto card = shown ? shown->getContainerByID("card") : nullptr;
        auto view = card ? object.webView(card->component) : nullptr;
        ASSERT_TRUE(view);
        ASSERT_TRUE(spinUntil([&] { return view->window() && !view->isHidden() && !view->superview()->isHidden(); }))
            << "the web page shows once it has loaded";

        // "taps,cancels" as the web page counted them.
        auto counts = [&] {
            std::optional<std::string> answer;
            bool answered = false;
            view->evaluate("taps + ',' + cancels", [&](std::optional<std::string> text) {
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
            const std::string expected = std::to_string(i) + ",0";
            EXPECT_TRUE(spinUntil([&] { return counts() == expected; })) << "seen: " << counts();
        }
        EXPECT_TRUE(pageTaps.posts.empty()) << "the taps are the web page's, not the page's";
        EXPECT_EQ(h.currentMainId(), "p0");

        // A drag from the object: taken from the web page, which hears a
        // cancel while the finger is still down, and counts no click.
        ui::Touches::down(1, {450, 200});
        h.run(1.0 / 60);
        for (int step = 1; step <= 12; ++step) {
            ui::Touches::move(1, {450.0f - 25.0f * static_cast<float>(step), 200});
            h.run(1.0 / 60);
        }
        EXPECT_TRUE(spinUntil([&] { return counts() == "4,1"; })) << "seen: " << counts();
        ui::Touches::up(1);
        h.run(1.0);
        h.settle();
        EXPECT_TRUE(pageTaps.posts.empty());
        EXPECT_EQ(h.currentMainId(), object.afterDrag);
    }
}
