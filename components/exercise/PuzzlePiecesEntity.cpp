/*
 * Walks two nested XML elements to the picture name, each step handing a missing element on as
 * nullopt to the next.
 */
#include "components/exercise/PuzzlePiecesEntity.h"

PuzzlePiecesEntity::PuzzlePiecesEntity() = default;
PuzzlePiecesEntity::~PuzzlePiecesEntity() = default;

void PuzzlePiecesEntity::decodeData(const std::optional<xml::Node>& data) {
    std::optional<xml::Node> module = data ? data->firstChild("ModuleData") : std::nullopt;
    auto source = module ? module->firstChild("sourceID") : std::nullopt;
    img = source ? source->text() : std::string();
}
