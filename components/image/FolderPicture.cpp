#include "components/image/FolderPicture.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"

#include <algorithm>
#include <cmath>

namespace folderpicture {

std::optional<std::string> path(std::string_view rootPath, std::string_view dataid, std::string_view name) {
    // An absolute picture name is refused whatever folder it follows (the
    // joining below would make it relative).
    if (name.empty() || name.front() == '/') return std::nullopt;
    // Without a publication folder there is nothing to look inside.
    if (rootPath.empty()) return std::nullopt;
    // The object's folder is a part of the name checked against the
    // publication folder, so a media id cannot lead out of it either.
    const std::string relative = dataid.empty() ? std::string(name) : base::Files::appendComponent(dataid, name);
    return base::Files::mediaPath(rootPath, relative);
}

gfx::ImagePtr load(std::string_view rootPath, std::string_view dataid, std::string_view name) {
    auto file = path(rootPath, dataid, name);
    return file ? gfx::Image::fromFile(*file) : nullptr;
}

gfx::ImagePtr loadFitting(std::string_view rootPath, std::string_view dataid, std::string_view name,
                          gfx::PixelSize bound) {
    auto file = path(rootPath, dataid, name);
    return file ? gfx::Image::fromFileFitting(*file, bound) : nullptr;
}

gfx::PixelSize slotPixels(double w, double h) {
    const double scale = gfx::screenScale();
    auto side = [scale](double points) {
        const double pixels = std::ceil(std::max(0.0, points) * scale);
        return std::max(1, base::toIntSaturating(pixels));
    };
    return {side(w), side(h)};
}

} // namespace folderpicture
