/*
 * Reads a group's member ids from its XML; the list is cleared first, so another decode replaces
 * the ids instead of adding to them.
 */
#include "components/media/CaseEntity.h"

CaseEntity::CaseEntity() = default;
CaseEntity::~CaseEntity() = default;

void CaseEntity::decodeData(const std::optional<xml::Node>& data) {
    containerIdArr.clear();
    if (!data) return;
    auto members = data->firstChild("CaseContainers");
    if (!members) return;
    for (auto id = members->firstChild("ID"); id; id = id->nextSibling("ID")) containerIdArr.push_back(id->text());
}
