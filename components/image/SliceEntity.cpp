/*
 * Collects the picture names of the split columns; a repeated name is kept, since each entry
 * counts as its own picture.
 */
#include "components/image/SliceEntity.h"

SliceEntity::SliceEntity() = default;
SliceEntity::~SliceEntity() = default;

void SliceEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    for (auto id = module->firstChild("sourceID"); id; id = id->nextSibling("sourceID"))
        imagePathArr.push_back(id->text());
}
