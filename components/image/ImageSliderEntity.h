#pragma once
// The record of a paged image slider: the pictures shown one at a time,
// sideways or (the vertical variant) up and down, with optional page dots
// and a description label for the current picture.
//
// The record tables make it for three module ids: the horizontal slider, the
// vertical one (`isVertical` set) and the from-internet one (`fromUrl` set).
//
// Read from the "ModuleData" child of the object's "Data" element:
//   - from-internet slider: each "source" child in order, its "sourceID"
//     appended to `images` and its "sourceURL" to `imageUrls` (each when
//     present); nothing else;
//   - other sliders: each "sourceID" child's text appended to `images`;
//     "IsShowNavi" read as the platform's boolean into `isShowPageControl`;
//     each "Render" of "SourceDes" giving `imageDesDic`["RenderID"] =
//     "RenderDes" (missing ones read as empty text; a later entry with the
//     same key replaces an earlier one).
#include "book/KXContainerEntity.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class ImageSliderEntity : public KXContainerEntity {
public:
    ImageSliderEntity();
    ~ImageSliderEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    // The picture file names, in document order.
    std::vector<std::string> images;
    // The vertical variant (set by the record table).
    bool isVertical = false;
    // The from-internet variant (set by the record table).
    bool fromUrl = false;
    // "IsShowNavi": page dots and description label shown.
    bool isShowPageControl = false;
    // The "sourceURL" texts of a from-internet slider, in order.
    std::vector<std::string> imageUrls;
    // Description text by picture file name.
    std::map<std::string, std::string> imageDesDic;

    void setImages(const std::vector<std::string>& value) { images = value; }
    void setIsVertical(bool value) { isVertical = value; }
    void setFromUrl(bool value) { fromUrl = value; }
    void setIsShowPageControl(bool value) { isShowPageControl = value; }
    void setImageUrls(const std::vector<std::string>& value) { imageUrls = value; }
    void setImageDesDic(const std::map<std::string, std::string>& value) { imageDesDic = value; }
};
