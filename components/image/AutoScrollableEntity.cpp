/*
 * Fills the strip's record from "ModuleData"; without that element the record stays as it was.
 * Names are appended, so decoding twice into one record would list each picture twice.
 */
#include "components/image/AutoScrollableEntity.h"

#include "platform/base/TextReaders.h"

AutoScrollableEntity::AutoScrollableEntity() = default;
AutoScrollableEntity::~AutoScrollableEntity() = default;

void AutoScrollableEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    for (auto id = module->firstChild("sourceID"); id; id = id->nextSibling("sourceID")) images.push_back(id->text());
    if (auto delay = module->firstChild("TimerDelay")) timerDelay = base::readInt(delay->text());
}
