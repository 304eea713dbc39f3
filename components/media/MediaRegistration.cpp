#include "components/media/MediaRegistration.h"

#include "components/media/AudioEntity.h"
#include "components/media/CaseEntity.h"
#include "components/media/GifComponent.h"
#include "components/media/GifEntity.h"
#include "components/media/KXAudioComponent.h"
#include "components/media/PlayAudioCaseComponent.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void MediaRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The sound.
    KXContainerCreator::registerType("AUDIO", [] { return std::make_shared<AudioEntity>(); });
    ComponentCreator::registerComponent(
        "AudioEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const AudioEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<KXAudioComponent>);

    // The frame sequence (both of its class paths give the type "GIF").
    KXContainerCreator::registerType("GIF", [] { return std::make_shared<GifEntity>(); });
    ComponentCreator::registerComponent(
        "GifEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const GifEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<GifComponent>);

    // The exclusive media group.
    KXContainerCreator::registerType("PlayCase", [] { return std::make_shared<CaseEntity>(); });
    ComponentCreator::registerComponent(
        "CaseEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const CaseEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PlayAudioCaseComponent>);
}
