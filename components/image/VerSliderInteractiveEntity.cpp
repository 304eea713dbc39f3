/*
 * Appends the text of each "sourceID" child to the picture list in document order; a record
 * without "ModuleData" leaves the list as it was.
 */
#include "components/image/VerSliderInteractiveEntity.h"

VerSliderInteractiveEntity::VerSliderInteractiveEntity() = default;
VerSliderInteractiveEntity::~VerSliderInteractiveEntity() = default;

void VerSliderInteractiveEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    for (auto id = module->firstChild("sourceID"); id; id = id->nextSibling("sourceID")) itemArray.push_back(id->text());
}
