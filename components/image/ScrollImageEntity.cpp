/*
 * Reads the picture names and the slot size of the column. A size that is absent keeps its default
 * of 0, and with either side at 0 ScrollImageComponent decodes no picture.
 */
#include "components/image/ScrollImageEntity.h"

#include "platform/base/TextReaders.h"

ScrollImageEntity::ScrollImageEntity() = default;
ScrollImageEntity::~ScrollImageEntity() = default;

void ScrollImageEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    for (auto id = module->firstChild("SourceID"); id; id = id->nextSibling("SourceID")) images.push_back(id->text());
    if (auto w = module->firstChild("ItemWidth")) itemWidth = base::readFloat(w->text());
    if (auto h = module->firstChild("ItemHeight")) itemHeight = base::readFloat(h->text());
}
