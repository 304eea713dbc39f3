/*
 * Reads a bookshelf's cell size and shelf number from its XML, leaving the default of 0 for a
 * missing element.
 */
#include "components/image/GridViewEntity.h"

#include "platform/base/TextReaders.h"

GridViewEntity::GridViewEntity() = default;
GridViewEntity::~GridViewEntity() = default;

void GridViewEntity::decodeData(const std::optional<xml::Node>& data) {
    auto module = data ? data->firstChild("ModuleData") : std::nullopt;
    // Without "ModuleData" the fields keep their earlier values.
    if (!module) return;
    if (auto w = module->firstChild("BookWidth")) cellWidth = base::readFloat(w->text());
    if (auto h = module->firstChild("BookHeight")) cellHeight = base::readFloat(h->text());
    if (auto id = module->firstChild("ShelfID")) shelfID = base::readInt(id->text());
}
