/*
 * Fills a slider record from the XML of its object. Decoding appends to the lists and never clears
 * them, so running it twice on one record would double its pictures. The variant flag has to be
 * set before decoding, because it selects which elements are read.
 */
#include "components/image/ImageSliderEntity.h"

#include "platform/base/TextReaders.h"

namespace {

std::string sliderChildText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

} // namespace

ImageSliderEntity::ImageSliderEntity() = default;
ImageSliderEntity::~ImageSliderEntity() = default;

void ImageSliderEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    if (fromUrl) {
        for (auto source = module->firstChild("source"); source; source = source->nextSibling("source")) {
            // Each list grows only when its own element is present, so equal indexes in the two
            // lists name the same source only while every source has both.
            if (auto id = source->firstChild("sourceID")) images.push_back(id->text());
            if (auto url = source->firstChild("sourceURL")) imageUrls.push_back(url->text());
        }
        return;
    }
    for (auto id = module->firstChild("sourceID"); id; id = id->nextSibling("sourceID")) images.push_back(id->text());
    if (auto navi = module->firstChild("IsShowNavi")) isShowPageControl = base::platformBool(navi->text());
    if (auto descriptions = module->firstChild("SourceDes")) {
        for (auto render = descriptions->firstChild("Render"); render; render = render->nextSibling("Render"))
            imageDesDic[sliderChildText(*render, "RenderID")] = sliderChildText(*render, "RenderDes");
    }
}
