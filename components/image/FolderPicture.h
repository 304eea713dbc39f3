#pragma once
// Pictures of multi-picture page objects (buttons, frame sequences,
// drawers): each lies in the object's own folder, the publication folder
// joined with the object's media id, and is named by the object's record.
//
// The name is looked up only inside the publication folder: an empty or
// absolute name, a ".." component or a NUL in the media id or the picture
// name gives no file, and so does an object without a publication folder;
// a missing or unreadable file gives no picture.
// Names with sub-folders stay valid.
#include "platform/gfx/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace folderpicture {

// The full path of `name` in the object's folder `rootPath`/`dataid`, or
// none when the names leave the publication folder or `name` is empty.
std::optional<std::string> path(std::string_view rootPath, std::string_view dataid, std::string_view name);

// The picture of `name` in the object's folder decoded whole, or none.
gfx::ImagePtr load(std::string_view rootPath, std::string_view dataid, std::string_view name);

// As `load`, decoded for a slot of `bound` pixels (an empty bound decodes
// the whole picture).
gfx::ImagePtr loadFitting(std::string_view rootPath, std::string_view dataid, std::string_view name,
                          gfx::PixelSize bound);

// The pixels a slot of w × h points takes on the screen, at least one
// pixel a side.
gfx::PixelSize slotPixels(double w, double h);

} // namespace folderpicture
