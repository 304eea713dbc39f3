/*
 * Binds the shared line-matching exercise to the row layout and its record.
 */
#include "components/exercise/HorConnectLineComponent.h"

HorConnectLineComponent::HorConnectLineComponent() : LineMatchComponent(LineMatchAxis::Rows) {}
HorConnectLineComponent::~HorConnectLineComponent() = default;

void HorConnectLineComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    // A record of another class leaves this null, and initViewContent then builds nothing.
    connectLineEntity = std::dynamic_pointer_cast<HorConnectLineEntity>(entity);
    LineMatchComponent::initWithEntity(entity);
}
