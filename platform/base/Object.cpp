#include "platform/base/Object.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace base {

void processForeignReleases();
bool hasForeignReleases();

namespace {

// Dynamic initialisation runs on the main thread before main().
const std::thread::id gMainThread = std::this_thread::get_id();

// Memory of released objects, freed when the pool drains (main thread only).
std::vector<Object*>& pool() {
    static auto* objects = new std::vector<Object*>;
    return *objects;
}

// Last releases that happened on other threads wait here for the main thread.
struct ForeignReleases {
    std::mutex mutex;
    std::vector<Object*> objects;
};
ForeignReleases& foreign() {
    static auto* f = new ForeignReleases;
    return *f;
}

struct ResetEntry {
    std::string key;
    std::function<void()> reset;
};
std::mutex& resetMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<ResetEntry>& resets() {
    static auto* r = new std::vector<ResetEntry>;
    return *r;
}

} // namespace

bool isMainThread() { return std::this_thread::get_id() == gMainThread; }

void LastRelease::runReleaseSteps(Object* object) {
    object->released_ = true;
    object->teardown();
}

namespace {
void releaseOnMain(Object* object) {
    // Every Weak has already expired (the last Strong is gone). Release steps
    // run now, in the caller's sequence; then whatever is still aimed at the
    // object (delayed calls, timers, frame observers, observations) is
    // dropped, and the memory waits for the end of the turn.
    LastRelease::runReleaseSteps(object);
    RunLoop::main().dropTarget(object);
    NotificationCenter::defaultCenter().removeObserver(object);
    pool().push_back(object);
}
} // namespace

void LastRelease::release(Object* object) {
    if (!object) return;
    if (!isMainThread()) {
        {
            std::lock_guard lock(foreign().mutex);
            foreign().objects.push_back(object);
        }
        RunLoop::main().wake();
        return;
    }
    releaseOnMain(object);
}

void processForeignReleases() {
    std::vector<Object*> objects;
    {
        std::lock_guard lock(foreign().mutex);
        objects.swap(foreign().objects);
    }
    for (Object* object : objects) releaseOnMain(object);
}

bool hasForeignReleases() {
    std::lock_guard lock(foreign().mutex);
    return !foreign().objects.empty();
}

void drainReleasePool() {
    processForeignReleases();
    // Destructors may release more objects; keep draining until empty. The
    // lists keep their room from one drain to the next: a page of thousands
    // of objects would otherwise grow the pool again, a doubling at a time,
    // every time it is freed (each large block asked of the allocator makes
    // it sort all the small blocks just freed).
    static auto* spare = new std::vector<Object*>;
    while (!pool().empty()) {
        std::vector<Object*> objects;
        objects.swap(*spare);
        objects.swap(pool());
        for (Object* object : objects) {
            // The object shares its block with its reference counts: the
            // block is held until the object is fully destroyed, and freed
            // then unless a Weak of it is still about.
            const Weak<Object> block = object->weak_from_this();
            object->~Object();
        }
        objects.clear();
        if (objects.capacity() > spare->capacity()) spare->swap(objects);
    }
}

std::size_t releasePoolSize() { return pool().size(); }

void onTestReset(const char* key, std::function<void()> reset) {
    std::lock_guard lock(resetMutex());
    std::string k = key ? key : "";
    auto& list = resets();
    auto it = std::find_if(list.begin(), list.end(), [&](const ResetEntry& e) { return e.key == k; });
    if (it != list.end())
        it->reset = std::move(reset);
    else
        list.push_back({std::move(k), std::move(reset)});
}

namespace {
// The base module's own process-wide state. Reset after the resets other
// modules register, since those may still release objects that use the run
// loop or the notification centre.
void resetBaseServicesForTests() {
    RunLoop::main().resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
    // Each reset points the defaults at a fresh folder, under BOOKLOOM_HOME
    // when it is set.
    static std::atomic<unsigned> serial{0};
    std::filesystem::path home;
    if (const char* h = std::getenv("BOOKLOOM_HOME"); h && *h)
        home = h;
    else
        home = std::filesystem::temp_directory_path() /
               ("bookloom-defaults-" + std::to_string(::getpid()));
    UserDefaults::resetForTests((home / ("defaults-" + std::to_string(++serial))).string());
    Files::resetForTests();
    setTraceSink({});
}
} // namespace

void resetForTests() {
    std::vector<ResetEntry> list;
    {
        std::lock_guard lock(resetMutex());
        list = resets();
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->reset) it->reset();
    drainReleasePool();
    resetBaseServicesForTests();
    drainReleasePool();
}

} // namespace base
