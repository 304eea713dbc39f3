/*
 * Fills an image record in two passes: decode reads the container's flags, decodeData the "Data"
 * element's zoom, type and scale. Mostly, a missing child leaves its field's default standing.
 */
#include "components/image/ImageEntity.h"

#include "page/KXUtility.h"

#include "platform/base/TextReaders.h"

namespace {

std::optional<std::string> imageChildText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

} // namespace

ImageEntity::ImageEntity() = default;
ImageEntity::~ImageEntity() = default;

void ImageEntity::decode(const xml::Node& container) {
    isImageStroyTelling = KXUtility::stringToBoolean(imageChildText(container, "IsStroyTelling"));
    // Guarded, unlike the line above, so a missing element keeps the default false.
    if (auto moveScale = imageChildText(container, "IsMoveScale")) isMoveScale = KXUtility::stringToBoolean(moveScale);
}

void ImageEntity::decodeData(const std::optional<xml::Node>& data) {
    // Without data only the type is cleared; zoom flags and scale stay as they were.
    if (!data) {
        type.reset();
        return;
    }
    if (auto zoom = imageChildText(*data, "IsAllowUserZoom")) isZoomByUser = base::platformBool(*zoom);
    if (auto zoomType = imageChildText(*data, "ZoomType")) isZoomInner = *zoomType == "zoom_inner";
    type = imageChildText(*data, "ImageType");
    if (auto s = imageChildText(*data, "ImageScale")) scale = base::readFloat(*s);
}
