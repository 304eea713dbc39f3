/*
 * Reads the cell size, scaled to the page, and the picture names of each item. The scale factors
 * are taken from AnimationDecoder at the moment of decoding, so they must already be set for this
 * page when decodeData runs.
 */
#include "components/image/SlideCellEntity.h"

#include "animation/AnimationDecoder.h"

#include "platform/base/TextReaders.h"

SlideCellEntity::SlideCellEntity() = default;
SlideCellEntity::~SlideCellEntity() = default;

void SlideCellEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    // An ItemWidth of 100 with a horizontal factor of 0.5 gives cells 50 wide.
    if (auto w = module->firstChild("ItemWidth")) cellWidth = base::readFloat(w->text()) * AnimationDecoder::getSX();
    if (auto h = module->firstChild("ItemHeight")) cellHeight = base::readFloat(h->text()) * AnimationDecoder::getSY();
    const auto items = module->firstChild("Data");
    if (!items) return;
    for (auto renderer = items->firstChild("renderer"); renderer; renderer = renderer->nextSibling("renderer")) {
        if (auto up = renderer->firstChild("mouseUpSourceID")) normalImages.push_back(up->text());
        if (auto down = renderer->firstChild("mouseDownSourceID")) selImages.push_back(down->text());
    }
}
