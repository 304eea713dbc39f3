/*
 * Casts the record to ConnectLineEntity before the base set-up runs, so lineEntity() can already
 * answer there; another record type gives null.
 */
#include "components/exercise/ConnectLineComponent.h"

ConnectLineComponent::ConnectLineComponent() : LineMatchComponent(LineMatchAxis::Columns) {}
ConnectLineComponent::~ConnectLineComponent() = default;

void ConnectLineComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    connectLineEntity = std::dynamic_pointer_cast<ConnectLineEntity>(entity);
    LineMatchComponent::initWithEntity(entity);
}
