// Cleaning a page of many objects: each object's view leaves the page's
// view. The time per object should stay flat from 10,000 to 50,000 objects.
#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "page/Component.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// An object with a plain view, as every shown object has.
class PlainViewComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PlainViewComponent() = default;

public:
    // The base class takes the entity first, then the component gets its own small view, so every
    // object gives clean() one view to remove.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override {
        Component::initWithEntity(entity);
        setUicomponent(ui::View::create(gfx::Rect{0, 0, 10, 10}));
    }
};

// Only clean() is timed. Each iteration builds a new page of `count` objects with the timer
// paused, so every clean() starts from a full page.
void BM_CleanPage(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto pc = base::make<KXPageController>();
        pc->setup(gfx::Rect{0, 0, 1024, 768});
        auto page = std::make_shared<KXPageEntity>();
        page->entityid = "p";
        page->isLoaded = true;
        pc->loadEntity(page);
        for (int i = 0; i < count; ++i) {
            auto record = std::make_shared<KXContainerEntity>();
            record->entityid = "o" + std::to_string(i);
            auto component = base::make<PlainViewComponent>();
            component->initWithEntity(record);
            auto k = base::make<KXContainer>();
            k->setEntity(record);
            // Container and component are linked both ways before the controller receives the
            // container.
            k->setComponent(component);
            component->setContainer(k);
            pc->addContainer(k);
        }
        state.ResumeTiming();
        pc->clean();
        state.PauseTiming();
        // The controller is released and the main loop's pending work run while the timer is
        // paused, so neither is charged to this clean() or the next.
        pc.reset();
        base::RunLoop::main().runUntilIdle();
        // The timer must be running again here, because the library stops it itself when the loop
        // ends.
        state.ResumeTiming();
    }
    // Three iterations of 50,000 objects count as 150,000 items, so a flat cost per object shows
    // as the same item rate at both sizes.
    state.SetItemsProcessed(state.iterations() * count);
}
// The fixed count limits the untimed building, which the library would not consider when choosing
// iterations by measured time.
BENCHMARK(BM_CleanPage)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
