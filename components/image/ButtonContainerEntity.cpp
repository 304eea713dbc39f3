/*
 * Copies the two picture names out of the "Data" element; a missing child leaves its name
 * unchanged.
 */
#include "components/image/ButtonContainerEntity.h"

ButtonContainerEntity::ButtonContainerEntity() = default;
ButtonContainerEntity::~ButtonContainerEntity() = default;

void ButtonContainerEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    if (auto up = data->firstChild("SourceID")) upImgName = up->text();
    if (auto down = data->firstChild("DownSourceID")) downImgName = down->text();
}
