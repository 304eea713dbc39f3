/*
 * Builds page markup for counters and timers, shows it in a window and gives tests a grip on the
 * objects made from it. The markup helpers produce strings, ExercisePage::load turns them into a
 * page, and behaviours that ran are read back from the marks in the turner's calls. For timers,
 * Ticks replaces the maker of tick sources with one that wraps and registers each source, so ticks
 * can be counted or fired by hand. A Ticks must therefore exist before a timer makes its source,
 * and its end removes the maker.
 */
#include "tests/components/exercise/CounterFixture.h"

#include "components/exercise/CounterComponent.h"
#include "components/exercise/TimerComponent.h"

#include "book/KXPageEntity.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace countertest {

// The arguments go into the markup unescaped, so they must hold no characters special to XML.
std::string behavior(const std::string& event, const std::string& function, const std::string& target,
                     const std::string& value, const std::string& eventValue) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID>" + target + "</FunctionObjectID><Value>" + value +
           "</Value><EventValue>" + eventValue + "</EventValue></Behavior>";
}

// The mark is passed as the page to go to, with no target object. Running the behaviour puts it
// into turner->calls, where ran() counts it.
std::string marker(const std::string& event, const std::string& mark, const std::string& eventValue) {
    return behavior(event, "FUNCTION_GOTO_PAGE", "", mark, eventValue);
}

namespace {

std::string object(const std::string& className, const std::string& id, const std::string& data,
                   const std::string& container) {
    // Behaviour elements go into the object's behaviour list.
    std::string rest = container;
    std::string behaviors;
    // Moves each behaviour out of the text in order, leaving other elements where they are. Each
    // opening tag needs its closing tag, as behavior() writes it; erasing the piece lets the
    // search move on to the next one.
    for (std::size_t at; (at = rest.find("<Behavior>")) != std::string::npos;) {
        const std::size_t end = rest.find("</Behavior>", at) + std::string("</Behavior>").size();
        behaviors += rest.substr(at, end - at);
        rest.erase(at, end - at);
    }
    if (!behaviors.empty()) rest += "<Behaviors>" + behaviors + "</Behaviors>";
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>10</X><Y>20</Y><Width>200</Width><Height>40</Height>"
      << "<Rotation>0</Rotation>" << rest << "<Component><ClassName>" << className
      << "</ClassName><Data>" << data << "</Data></Component></Container>";
    return s.str();
}

} // namespace

std::string counterObject(const std::string& id, const std::string& data, const std::string& container) {
    return object("com.kx.flex.components.objects.counter::KXCounterComponent", id, data, container);
}

std::string timerObject(const std::string& id, const std::string& data, const std::string& container) {
    return object("com.kx.flex.components.objects.kxtimer::KXTimerComponent", id, data, container);
}

std::string counterData(int minValue, int maxValue, bool global, const std::string& color) {
    std::ostringstream s;
    s << "<scope>" << (global ? "global" : "self") << "</scope><fontSize>20</fontSize><fontColor>" << color
      << "</fontColor><minValue>" << minValue << "</minValue><maxValue>" << maxValue << "</maxValue>";
    return s.str();
}

std::string timerData(int maxTimer, bool down, bool hundredths, bool isStatic) {
    std::ostringstream s;
    // The flags are written as words, since streaming a bool would give 1 or 0.
    s << "<isPlayOrderbyDesc>" << (down ? "true" : "false") << "</isPlayOrderbyDesc><isPlayMillisecond>"
      << (hundredths ? "true" : "false") << "</isPlayMillisecond><isStaticType>" << (isStatic ? "true" : "false")
      << "</isStaticType><maxTimer>" << maxTimer << "</maxTimer><fontColor>0x000000</fontColor>"
      << "<fontSize>18</fontSize>";
    return s.str();
}

// ---- the page ----

ExercisePage::ExercisePage()
    : turner(base::make<Turner>()), behavior(base::make<KXBehaviorController>()), pc(base::make<KXPageController>()) {
    testsupport::showPage(turner, behavior, pc, dir.path(), window, root);
    base::RunLoop::main().runUntilIdle();
}

ExercisePage::~ExercisePage() { testsupport::closePage(*pc, window, root); }

void ExercisePage::load(const std::vector<std::string>& objects, bool begin) {
    // The old page is cleared first, so a test may load several times. References from counter()
    // and timer() belong to the page loaded at that time and must be fetched again.
    pc->clean();
    auto page = testsupport::pageOf(objects);
    pc->loadEntity(page);
    if (begin) pc->beginView();
}

void ExercisePage::leave() { pc->clean(); }

base::Strong<KXContainer> ExercisePage::object(const std::string& id) const { return pc->getContainerByID(id); }

CounterComponent& ExercisePage::counter(const std::string& id) const {
    auto k = object(id);
    // The fatal checks of GoogleTest need a function returning void, so this one only reports. The
    // ID must name a counter on the loaded page.
    EXPECT_TRUE(k && k->component) << id;
    auto* c = dynamic_cast<CounterComponent*>(k->component.get());
    EXPECT_TRUE(c) << id;
    return *c;
}

TimerComponent& ExercisePage::timer(const std::string& id) const {
    auto k = object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* t = dynamic_cast<TimerComponent*>(k->component.get());
    EXPECT_TRUE(t) << id;
    return *t;
}

std::string ExercisePage::text(const std::string& id) const {
    auto k = object(id);
    auto* label = k ? dynamic_cast<ui::Label*>(k->view().get()) : nullptr;
    // A missing object or a view that is no label gives this text, so the caller's comparison
    // fails with a readable message.
    return label ? label->text() : std::string("<no label>");
}

int ExercisePage::ran(const std::string& mark) const {
    return int(std::count(turner->calls.begin(), turner->calls.end(), mark));
}

// ---- tick sources ----

namespace {

// Ignores the interval and never ticks by itself; Ticks::fire calls the kept function.
class Manual : public base::TickSource {
public:
    bool start(double, std::function<void()> fn) override {
        if (running_ || !fn) return false;
        tick = std::move(fn);
        running_ = true;
        return true;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    std::function<void()> tick;

private:
    bool running_ = false;
};

} // namespace

// Shared by the Ticks, its maker and every wrapper, so a source that outlives the Ticks can still
// take itself off the list.
struct Ticks::Registry {
    int made = 0;
    std::vector<base::TickSource*> live;    // sources not yet released, oldest first
    std::function<void()> lastTick;         // the newest source's tick function
};

namespace {

// Wraps the real source: counts it, keeps its tick function.
class Counted : public base::TickSource {
public:
    Counted(std::unique_ptr<base::TickSource> inner, std::shared_ptr<Ticks::Registry> registry)
        : inner_(std::move(inner)), registry_(std::move(registry)) {
        ++registry_->made;
        registry_->live.push_back(this);
    }
    ~Counted() override {
        auto& live = registry_->live;
        // The list holds plain pointers, so a source must leave it before it is gone.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    bool start(double interval, std::function<void()> tick) override {
        // Copied before the function is moved on, so it stays callable after the source is stopped
        // or released.
        registry_->lastTick = tick;
        return inner_->start(interval, std::move(tick));
    }
    void stop() override { inner_->stop(); }
    bool isRunning() const override { return inner_->isRunning(); }
    base::TickSource* inner() const { return inner_.get(); }

private:
    std::unique_ptr<base::TickSource> inner_;
    std::shared_ptr<Ticks::Registry> registry_;
};

} // namespace

Ticks::Ticks(bool manual) : registry_(std::make_shared<Registry>()) {
    // The maker captures the registry and not this object, so it does not depend on the lifetime
    // of the Ticks.
    auto registry = registry_;
    TimerComponent::setTickSourceMaker([registry, manual]() -> std::unique_ptr<base::TickSource> {
        std::unique_ptr<base::TickSource> inner;
        if (manual)
            inner = std::make_unique<Manual>();
        else
            inner = base::makeTickSource();
        return std::make_unique<Counted>(std::move(inner), registry);
    });
}

Ticks::~Ticks() { TimerComponent::setTickSourceMaker(nullptr); }

int Ticks::made() const { return registry_->made; }

int Ticks::running() const {
    int n = 0;
    for (auto* s : registry_->live) n += s->isRunning();
    return n;
}

void Ticks::fire(int n) {
    for (int i = 0; i < n; ++i) {
        Manual* newest = nullptr;
        // Searched anew for each tick, since a tick may stop its source or start another. The list
        // runs oldest first, so the last match is the newest; real sources fail the cast and are
        // passed over.
        for (auto* s : registry_->live) {
            auto* m = dynamic_cast<Manual*>(static_cast<Counted*>(s)->inner());
            if (m && m->isRunning()) newest = m;
        }
        if (!newest) return;
        // A copy is called, because the tick may release the source that owns the original.
        auto tick = newest->tick;
        tick();
    }
}

void Ticks::fireLate() {
    // Runs the newest tick function even if its source has stopped, like a tick that arrives late.
    // The copy survives a tick that starts another source and so replaces lastTick.
    auto tick = registry_->lastTick;
    if (tick) tick();
}

} // namespace countertest
