#pragma once
// Page pictures of PDF files, made off the main thread.
//
// Two serial queues work for every reader: the load queue answers from the
// cache of small page pictures (thumbnails) and hands what it lacks to the
// render queue, which also draws pages at full size for the page views.
// Each queue opens its own copy of a file (a document is used by one thread)
// and keeps the last one it opened. Answers come back on the main run loop;
// a reply whose receiver has gone is dropped by the receiver's weak link.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstddef>
#include <functional>
#include <string>

namespace pdf {


struct PageRequest {
    std::string path;
    std::string password;
    std::string identity;   // the document identity, key of the cache
    int page = 0;           // from 1
    gfx::PixelSize size;    // the picture's pixel size at most
};

class ReaderThumbCache {
public:
    ReaderThumbCache() = delete;
    using Reply = std::function<void(gfx::ImagePtr)>;

    // Most thumbnails kept; the oldest go first.
    static constexpr std::size_t kMaxThumbs = 96;

    // The documents whose thumbnails are wanted.
    static void markInUse(const std::string& identity);
    static bool isInUse(const std::string& identity);

    // The thumbnail of the page, from the cache or drawn; `reply` runs on
    // the main loop with it (none when the page cannot be drawn).
    static void requestThumb(const PageRequest& request, Reply reply);
    // The page drawn at the request's size on the render queue.
    static void requestPage(const PageRequest& request, Reply reply);
    // The cached thumbnail, looked up on the calling thread.
    static gfx::ImagePtr cachedThumb(const PageRequest& request);

    // Empties the cache and the in-use marks (tests).
    static void resetForTests();
};

} // namespace pdf
