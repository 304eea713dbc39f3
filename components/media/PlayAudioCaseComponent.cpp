/*
 * Runs an exclusive group: initWithEntity keeps the record only when it is a CaseEntity, and
 * runCase walks a copy of its id list, stopping the matching page objects or, for the group's own
 * id, playing its container.
 */
#include "components/media/PlayAudioCaseComponent.h"

#include "components/media/CaseEntity.h"

#include "page/KXContainer.h"
#include "page/KXPageController.h"

PlayAudioCaseComponent::PlayAudioCaseComponent() = default;
PlayAudioCaseComponent::~PlayAudioCaseComponent() = default;

void PlayAudioCaseComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    CaseComponent::initWithEntity(entity);
    caseEntity = std::dynamic_pointer_cast<CaseEntity>(entity);
}

void PlayAudioCaseComponent::runCase(const base::Strong<KXPageController>& pageController) {
    CaseComponent::runCase(pageController);
    if (!caseEntity || !pageController) return;
    // Held for the walk: stopping a member may call back into the page.
    const auto self = strongSelf<PlayAudioCaseComponent>();
    const auto group = container();
    const std::string groupId = group ? group->entityId() : std::string();
    const auto ids = caseEntity->containerIdArr;
    for (const auto& id : ids) {
        if (!groupId.empty() && id == groupId) {
            group->play();
            continue;
        }
        if (id.empty()) continue;
        // Copied afresh for each id: a stop that changes the page cannot disturb the inner loop,
        // and the next id sees the changed list.
        const auto objects = pageController->objects;
        for (const auto& object : objects)
            if (object && object->entityId() == id) object->stop();
    }
}
