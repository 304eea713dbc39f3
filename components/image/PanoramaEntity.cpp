/*
 * Reads the picture's file name out of the object's XML; missing nodes leave `img` as it was.
 */
#include "components/image/PanoramaEntity.h"

PanoramaEntity::PanoramaEntity() = default;
PanoramaEntity::~PanoramaEntity() = default;

void PanoramaEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    if (auto source = module->firstChild("sourceID")) img = source->text();
}
