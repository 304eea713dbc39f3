/*
 * Fills the carousel's record from "ModuleData"; without that element the record stays as it was,
 * and names are appended to those already there.
 */
#include "components/image/CarouselEntity.h"

#include "animation/AnimationDecoder.h"

#include "platform/base/TextReaders.h"

CarouselEntity::CarouselEntity() = default;
CarouselEntity::~CarouselEntity() = default;

void CarouselEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    for (auto source = module->firstChild("sourceID"); source; source = source->nextSibling("sourceID"))
        images.push_back(source->text());
    // The factors are read at this moment, so they must already be those of the page being
    // decoded: an authored width of 200 at factor 0.5 is stored as 100.
    if (auto w = module->firstChild("itemWidth")) cwidth = base::readFloat(w->text()) * AnimationDecoder::getSX();
    if (auto h = module->firstChild("itemHeight")) cheight = base::readFloat(h->text()) * AnimationDecoder::getSY();
    if (auto delay = module->firstChild("TimerDelay")) timerDelay = base::readInt(delay->text());
}
