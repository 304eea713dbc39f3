#pragma once
// The record of a scrolling image column: pictures of one size stacked one
// under the other in a vertical scroll view the size of the object.
//
// Read from the "ModuleData" child of the object's "Data" element: each
// "SourceID" appended to `images` in document order; "ItemWidth" and
// "ItemHeight" in screen points as they stand (no page scale factor), each
// only when present.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>
#include <vector>

class ScrollImageEntity : public KXContainerEntity {
public:
    ScrollImageEntity();
    ~ScrollImageEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    // Size of one picture in screen points.
    float itemHeight = 0;
    float itemWidth = 0;
    // The picture file names, in document order.
    std::vector<std::string> images;

    void setItemHeight(float value) { itemHeight = value; }
    void setItemWidth(float value) { itemWidth = value; }
    void setImages(const std::vector<std::string>& value) { images = value; }
};
