/*
 * Gives out the member ids of the group's record, keeping a missing record (no value) apart from
 * an empty list.
 */
#include "components/media/CaseComponent.h"

#include "components/media/CaseEntity.h"

CaseComponent::CaseComponent() = default;
CaseComponent::~CaseComponent() = default;

std::optional<std::vector<std::string>> CaseComponent::caseMemberIds() const {
    if (!caseEntity) return std::nullopt;
    return caseEntity->containerIdArr;
}
