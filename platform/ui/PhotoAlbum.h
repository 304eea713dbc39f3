#pragma once
// The photo album: a folder. save() writes the picture as "IMG_%04d.png"
// with the next free number, atomically, into the album folder; the
// completion comes on the next turn, on the main thread, with an error text
// when the write failed.
#include "platform/gfx/Image.h"

#include <functional>
#include <optional>
#include <string>

namespace ui {

class PhotoAlbum {
public:
    using Completion = std::function<void(const std::optional<std::string>& error)>;
    static void save(const gfx::ImagePtr& image, Completion completion = {});
    // The file the last successful save wrote (tests).
    static std::string lastSavedPath();
};

} // namespace ui
