#pragma once
// The record of an image object: one picture, shown plainly, as a long
// picture in a one-way scroller, zoomable in place, or scaled by a pinch.
//
// The drag flag is this record's own: "IsStroyTelling" read as a flag text
// (NO only when missing or exactly "false"), and `stroyTelling()` answers
// from it. The base field `isStroyTelling` keeps the container decoder's
// exact "true" reading, as for every other record.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class ImageEntity : public KXContainerEntity {
public:
    ImageEntity();
    ~ImageEntity() override;

    // "IsStroyTelling" and "IsMoveScale" of the "Container" element.
    void decode(const xml::Node& container) override;
    // "IsAllowUserZoom", "ZoomType", "ImageType" and "ImageScale" of the
    // "Data" element.
    void decodeData(const std::optional<xml::Node>& data) override;

    // The image is dragged along its story-telling path ("IsStroyTelling",
    // read as a flag text).
    bool isImageStroyTelling = false;
    bool stroyTelling() const override { return isImageStroyTelling; }
    // The reader may zoom the picture ("IsAllowUserZoom").
    bool isZoomByUser = false;
    // The picture grows while it is pressed ("IsMoveScale").
    bool isMoveScale = false;
    // The zoom happens inside the object's frame ("ZoomType" is
    // "zoom_inner", or absent); otherwise a pinch scales the whole object.
    bool isZoomInner = true;
    // "ImageType": "text_hor_image" or "text_ver_image" show a long picture;
    // none when the element is missing.
    std::optional<std::string> type;
    // "ImageScale"; kept in the record, nothing applies it.
    float scale = 1.0f;

    void setIsImageStroyTelling(bool value) { isImageStroyTelling = value; }
    void setIsZoomByUser(bool value) { isZoomByUser = value; }
    void setIsMoveScale(bool value) { isMoveScale = value; }
    void setIsZoomInner(bool value) { isZoomInner = value; }
    void setType(const std::optional<std::string>& value) { type = value; }
    void setScale(float value) { scale = value; }
};
