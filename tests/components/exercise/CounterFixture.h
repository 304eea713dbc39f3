#pragma once
// Helpers of the counter and timer tests: a page controller linked to a
// behaviour controller and a recording turner (as a page turner links
// them), shown in a window; page XML for counter and timer objects; pages
// that come and go on the virtual clock; and tick sources the tests count or
// fire by hand.
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"

#include "book/KXContainerEntity.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TickThread.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CounterComponent;
class TimerComponent;
namespace ui { class Window; class ViewController; }

namespace countertest {

// Records the page steps behaviours ask for.
class Turner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Turner() = default;

public:
    std::vector<std::string> calls;
    bool gotoAnswer = false;   // YES: the page changed
    bool gotoPageWithPageID(const std::string& pageId, bool) override {
        calls.push_back(pageId);
        return gotoAnswer;
    }
    gfx::Rect getPageRect() override { return gfx::Rect{0, 0, 768, 1024}; }
};

// A behaviour element.
std::string behavior(const std::string& event, const std::string& function, const std::string& target = "",
                     const std::string& value = "", const std::string& eventValue = "");
// A behaviour that asks the turner to go to the page named `mark`, so that
// the turner's calls record that it ran.
std::string marker(const std::string& event, const std::string& mark, const std::string& eventValue = "");

// A counter or timer object as a "Container" element: `data` goes inside
// its "Data" element, `container` inside the element itself (flags,
// behaviours).
std::string counterObject(const std::string& id, const std::string& data, const std::string& container = "");
std::string timerObject(const std::string& id, const std::string& data, const std::string& container = "");
// The "Data" children of a counter and of a timer.
std::string counterData(int minValue, int maxValue, bool global = false, const std::string& color = "ff0000");
std::string timerData(int maxTimer, bool down, bool hundredths, bool isStatic = false);

using testsupport::decodeRecord;

// A 768 × 1024 page in a window.
struct ExercisePage {
    ExercisePage();
    ~ExercisePage();

    testsupport::TempDir dir;
    base::Strong<Turner> turner;
    base::Strong<KXBehaviorController> behavior;
    base::Strong<KXPageController> pc;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;

    // Loads a page of these objects (cleaning the page shown before), as a
    // turn to a new page does; `begin` also starts it.
    void load(const std::vector<std::string>& objects, bool begin = false);
    // The page goes: its objects are cleaned and released.
    void leave();
    base::Strong<KXContainer> object(const std::string& id) const;
    CounterComponent& counter(const std::string& id) const;
    TimerComponent& timer(const std::string& id) const;
    // The text of the object's label.
    std::string text(const std::string& id) const;
    // How often the turner was asked to go to `mark`.
    int ran(const std::string& mark) const;

    void run(double seconds) { base::RunLoop::main().advance(seconds); }
};

// Tick sources for the timer tests. While a Ticks lives, every timer's tick
// source is counted; a manual Ticks gives sources the test fires by hand,
// the other kind keeps the default source (the main loop's virtual clock).
struct Ticks {
    explicit Ticks(bool manual);
    ~Ticks();

    // Sources made so far, and those made and still running.
    int made() const;
    int running() const;
    // Fires the newest running manual source `n` times (each tick only while
    // it still runs).
    void fire(int n = 1);
    // Plays the newest source's tick function once more after it was stopped
    // and released: a tick that was already on its way.
    void fireLate();

    struct Registry;

private:
    std::shared_ptr<Registry> registry_;
};

} // namespace countertest
