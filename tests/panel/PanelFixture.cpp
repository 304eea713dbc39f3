#include "PanelFixture.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/ui/Touches.h"

namespace paneltest {

std::shared_ptr<KXButtonEntity> record(float x, float y, float w, float h, bool visible) {
    auto r = std::make_shared<KXButtonEntity>();
    r->x = x;
    r->y = y;
    r->width = w;
    r->height = h;
    r->isVisible = visible;
    return r;
}

void PanelTest::SetUp() {
    base::Files::setResourcesRoot(std::string(BOOKLOOM_BINARY_DIR) + "/resources");
    // The sink holds a pointer to this fixture, so TearDown removes it before anything else goes.
    base::setEventLogSink([this](const std::string& line) {
        // "<time> <kind> <text>": keep "<kind> <text>".
        auto space = line.find(' ');
        events.push_back(space == std::string::npos ? line : line.substr(space + 1));
    });
    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    page = base::make<PageProbe>(gfx::Rect{0, 0, 768, 1024});
    content().addSubview(page);
    turner = base::make<FakeTurner>();
    book = base::make<FakeBook>();
    book->turner = turner;
    loop().runUntilIdle();
}

void PanelTest::TearDown() {
    base::setEventLogSink({});
    // The panel is let go before the book that holds it.
    if (book) book->panel.reset();
    book.reset();
    turner.reset();
    page.reset();
    window.reset();
    root.reset();
    loop().runUntilIdle();
}

void PanelTest::tap(gfx::Point p) {
    ui::Touches::tap(p);
    loop().runUntilIdle();
}

} // namespace paneltest
