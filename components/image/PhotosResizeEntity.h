#pragma once
// The record of a photo gallery: whether page dots show, and for each photo
// its picture name, the size of the whole picture, the rectangle of it shown
// in the page, its title, description, centre-zoom flag text and sound name.
//
// Read from the "ModuleData" child of the object's "Data" element:
//   - "IsShowControllerPoint", when present, as the platform's boolean;
//   - each "Source" of "Sources", in document order, appends one entry to
//     every list: "ID"; the size ("SourceW", "SourceH"); the rectangle
//     ("RectX", "RectY", "RectW", "RectH"); "Title"; "Dec"; "IsCenterZoom";
//     "AudioSourceID". A missing child reads as the empty text, a number
//     that is none as 0, so the lists always stay of one length.
// Sizes and rectangles keep the book's units (no scale factors) and are
// stored in the text forms "{w, h}" and "{{x, y}, {w, h}}" that
// `sizeFromString` and `rectFromString` read back.
#include "book/KXContainerEntity.h"

#include "platform/gfx/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PhotosResizeEntity : public KXContainerEntity {
public:
    PhotosResizeEntity();
    ~PhotosResizeEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    bool isShowControllerPoint = false;
    std::vector<std::string> imageSourceArray;
    std::vector<std::string> imgOriSizeArr;    // "{w, h}"
    std::vector<std::string> showImgRectArr;   // "{{x, y}, {w, h}}"
    std::vector<std::string> titleArr;
    std::vector<std::string> decArr;
    std::vector<std::string> zoomArr;
    std::vector<std::string> audioSourceArr;

    void setIsShowControllerPoint(bool value) { isShowControllerPoint = value; }
    void setImageSourceArray(const std::vector<std::string>& value) { imageSourceArray = value; }
    void setImgOriSizeArr(const std::vector<std::string>& value) { imgOriSizeArr = value; }
    void setShowImgRectArr(const std::vector<std::string>& value) { showImgRectArr = value; }
    void setTitleArr(const std::vector<std::string>& value) { titleArr = value; }
    void setDecArr(const std::vector<std::string>& value) { decArr = value; }
    void setZoomArr(const std::vector<std::string>& value) { zoomArr = value; }
    void setAudioSourceArr(const std::vector<std::string>& value) { audioSourceArr = value; }

    // The text forms of a size and a rectangle, and their readings: the
    // numbers in order, each read as a float (missing ones as 0).
    static std::string stringFromSize(gfx::Size size);
    static std::string stringFromRect(const gfx::Rect& rect);
    static gfx::Size sizeFromString(std::string_view text);
    static gfx::Rect rectFromString(std::string_view text);
};
