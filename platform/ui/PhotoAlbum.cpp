/*
 * Keeps pictures as numbered PNG files in the album folder and remembers the path of the last one
 * written until a test reset clears it.
 */
#include "platform/ui/PhotoAlbum.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"

#include <cstdio>

namespace ui {

namespace {
std::string& lastPath() {
    static std::string p;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("ui.PhotoAlbum", [] { lastPath().clear(); });
    }
    return p;
}
} // namespace

std::string PhotoAlbum::lastSavedPath() { return lastPath(); }

void PhotoAlbum::save(const gfx::ImagePtr& image, Completion completion) {
    std::optional<std::string> error;
    if (!image) {
        error = "no picture";
    } else {
        std::string dir = base::Files::album();
        base::Files::createDirectories(dir);
        auto bytes = image->encodePng();
        std::string path;
        // The lowest free number wins, so gaps are filled: with IMG_0001.png and IMG_0003.png
        // present, the next file is IMG_0002.png. When no number below 1000000 is free, path stays
        // empty and that counts as a failed write.
        for (int n = 1; n < 1000000 && path.empty(); ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.png", n);
            std::string candidate = base::Files::appendComponent(dir, name);
            if (!base::Files::exists(candidate)) path = candidate;
        }
        if (bytes.empty()) error = "the picture could not be encoded";
        else if (path.empty() || !base::Files::writeAtomic(path, bytes)) error = "the album could not be written";
        else lastPath() = path;
    }
    if (completion) base::RunLoop::main().post([completion, error] { completion(error); });
}

} // namespace ui
