/*
 * Reads a colouring record's picture name and brush thickness, passing a missing parent on as
 * nullopt; a missing name empties img, while a missing thickness leaves lineWidth as it was.
 */
#include "components/exercise/PaintEntity.h"

#include "platform/base/TextReaders.h"

PaintEntity::PaintEntity() = default;
PaintEntity::~PaintEntity() = default;

void PaintEntity::decodeData(const std::optional<xml::Node>& data) {
    std::optional<xml::Node> module = data ? data->firstChild("ModuleData") : std::nullopt;
    auto source = module ? module->firstChild("sourceID") : std::nullopt;
    img = source ? source->text() : std::string();
    if (auto thickness = module ? module->firstChild("lineThickness") : std::nullopt)
        lineWidth = base::readInt(thickness->text());
}
