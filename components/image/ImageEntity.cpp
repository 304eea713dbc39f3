#include "components/image/ImageEntity.h"

#include "page/KXUtility.h"

#include "platform/base/TextReaders.h"

namespace {

std::optional<std::string> childText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

} // namespace

ImageEntity::ImageEntity() = default;
ImageEntity::~ImageEntity() = default;

void ImageEntity::decode(const xml::Node& container) {
    isImageStroyTelling = KXUtility::stringToBoolean(childText(container, "IsStroyTelling"));
    if (auto moveScale = childText(container, "IsMoveScale")) isMoveScale = KXUtility::stringToBoolean(moveScale);
}

void ImageEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) {
        type.reset();
        return;
    }
    if (auto zoom = childText(*data, "IsAllowUserZoom")) isZoomByUser = base::platformBool(*zoom);
    if (auto zoomType = childText(*data, "ZoomType")) isZoomInner = *zoomType == "zoom_inner";
    type = childText(*data, "ImageType");
    if (auto s = childText(*data, "ImageScale")) scale = base::readFloat(*s);
}
