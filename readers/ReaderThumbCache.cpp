/*
 * Draws PDF pages on a render queue and keeps thumbnails in a map shared between threads under one
 * mutex. A thumbnail request looks in the map on the load queue, moves to the render queue on a
 * miss, looks again, then draws and stores. A full page request goes straight to the render queue
 * and leaves the map alone. Both end in deliver, so a reply arrives through the main loop even on
 * a cache hit.
 */
#include "readers/ReaderThumbCache.h"

#include "platform/gfx/PdfDocument.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace pdf {

namespace {

// The mutex guards all three containers. Each key in thumbs stands exactly once in order, which
// store relies on when it evicts.
struct Cache {
    std::mutex mutex;
    std::map<std::string, gfx::ImagePtr> thumbs;
    std::deque<std::string> order;   // oldest first
    std::set<std::string> inUse;
};

Cache& cache() {
    static Cache* c = new Cache();   // outlives the queues' last tasks
    return *c;
}

std::string keyOf(const PageRequest& r) {
    // Page 3 at 80 by 80 pixels ends in "3\n80x80", so each size of a page has its own entry. The
    // password is not part of the key.
    return r.identity + "\n" + r.path + "\n" + std::to_string(r.page) + "\n" + std::to_string(r.size.width) + "x" +
           std::to_string(r.size.height);
}

// The queues live for the whole process: their threads may still finish a
// task while the program ends.
base::SerialQueue& loadQueue() {
    static auto* q = new base::SerialQueue("pdf-thumb-load");
    return *q;
}
base::SerialQueue& renderQueue() {
    static auto* q = new base::SerialQueue("pdf-render");
    return *q;
}

// The file a queue opened last, reopened when the path, the password or
// the file on disk changed. One per queue thread.
const gfx::PdfDocument* openOnThisThread(const std::string& path, const std::string& password) {
    struct Held {
        std::string path, password;
        long long mtime = 0;
        long long size = -1;
        std::unique_ptr<gfx::PdfDocument> file;
    };
    // The returned pointer belongs to this holder and is good only until the next call on the same
    // thread, which may replace the file.
    thread_local Held held;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    const long long mtime = (long long)st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
    // A failed open leaves file null, so the next call tries again even if nothing else changed.
    if (!held.file || held.path != path || held.password != password || held.mtime != mtime ||
        held.size != (long long)st.st_size) {
        held.file = gfx::PdfDocument::open(path, password);
        held.path = path;
        held.password = password;
        held.mtime = mtime;
        held.size = (long long)st.st_size;
    }
    return held.file.get();
}

void deliver(ReaderThumbCache::Reply reply, gfx::ImagePtr image) {
    base::RunLoop::main().postFromAnyThread(
        [reply = std::move(reply), image = std::move(image)]() mutable { reply(std::move(image)); });
}

void store(const std::string& key, const gfx::ImagePtr& image) {
    // A failed drawing is not remembered, so a later request tries again.
    if (!image) return;
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // An existing key keeps its picture and is not queued twice; a second entry in order would
    // evict it too early.
    if (c.thumbs.emplace(key, image).second) c.order.push_back(key);
    // Age counts from insertion, since lookups do not reorder: the 97th thumbnail pushes out the
    // first, however recently that was used.
    while (c.order.size() > ReaderThumbCache::kMaxThumbs) {
        c.thumbs.erase(c.order.front());
        c.order.pop_front();
    }
}

gfx::ImagePtr lookup(const std::string& key) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.thumbs.find(key);
    return it == c.thumbs.end() ? nullptr : it->second;
}

} // namespace

void ReaderThumbCache::markInUse(const std::string& identity) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.inUse.insert(identity);
}

bool ReaderThumbCache::isInUse(const std::string& identity) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.inUse.count(identity) != 0;
}

gfx::ImagePtr ReaderThumbCache::cachedThumb(const PageRequest& request) { return lookup(keyOf(request)); }

void ReaderThumbCache::requestPage(const PageRequest& request, Reply reply) {
    renderQueue().run([request, reply = std::move(reply)]() mutable {
        const gfx::PdfDocument* file = openOnThisThread(request.path, request.password);
        deliver(std::move(reply), file ? file->renderImage(request.page, request.size) : nullptr);
    });
}

void ReaderThumbCache::requestThumb(const PageRequest& request, Reply reply) {
    loadQueue().run([request, reply = std::move(reply)]() mutable {
        const std::string key = keyOf(request);
        if (gfx::ImagePtr hit = lookup(key)) {
            deliver(std::move(reply), std::move(hit));
            return;
        }
        renderQueue().run([request, key, reply = std::move(reply)]() mutable {
            // Two requests for one thumbnail can both miss on the load queue before either is
            // drawn; the second then finds the first one's picture here.
            gfx::ImagePtr image = lookup(key);
            if (!image) {
                const gfx::PdfDocument* file = openOnThisThread(request.path, request.password);
                image = file ? file->renderImage(request.page, request.size) : nullptr;
                store(key, image);
            }
            deliver(std::move(reply), std::move(image));
        });
    });
}

void ReaderThumbCache::resetForTests() {
    // Tasks already queued are not cancelled, so one still running can store its picture after the
    // clearing.
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.thumbs.clear();
    c.order.clear();
    c.inUse.clear();
}

} // namespace pdf
