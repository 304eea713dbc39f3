/*
 * Fills the two factory tables for the media objects in one pass. KXContainerCreator gets a type
 * or module name with a function that makes an empty record, and ComponentCreator gets a test on a
 * record with a function that makes the matching component. The two rows of a family meet only
 * through the record's class: what the first one makes, the test of the second one must accept. A
 * new family therefore needs both rows.
 */
#include "components/media/MediaRegistration.h"

#include "components/media/AudioEntity.h"
#include "components/media/CameraComponent.h"
#include "components/media/CameraEntity.h"
#include "components/media/CaseEntity.h"
#include "components/media/GifComponent.h"
#include "components/media/GifEntity.h"
#include "components/media/KXAudioComponent.h"
#include "components/media/PlayAudioCaseComponent.h"
#include "components/media/HTML5Entity.h"
#include "components/media/Html5Component.h"
#include "components/media/WebComponent.h"
#include "components/media/WebEntity.h"
#include "components/media/VideoComponent.h"
#include "components/media/VideoEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void MediaRegistration::install() {
    // The flag is set before the first row goes in, so a second call returns at once and no row is
    // registered twice.
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The sound.
    KXContainerCreator::registerType("AUDIO", [] { return std::make_shared<AudioEntity>(); });
    // The dynamic_cast accepts an AudioEntity and anything derived from it. A record class derived
    // from another registered one would pass both tests, so keep the record classes apart when
    // adding rows. Only the address of make is handed over; no component is built here.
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

    // The web page and the HTML5 folder.
    KXContainerCreator::registerType("Web", [] { return std::make_shared<WebEntity>(); });
    ComponentCreator::registerComponent(
        "WebEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const WebEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<WebComponent>);
    KXContainerCreator::registerType("HTML5", [] { return std::make_shared<HTML5Entity>(); });
    ComponentCreator::registerComponent(
        "HTML5Entity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const HTML5Entity*>(&entity) != nullptr; },
        &ComponentCreator::make<Html5Component>);

    // The film.
    KXContainerCreator::registerType("VIDEO", [] { return std::make_shared<VideoEntity>(); });
    ComponentCreator::registerComponent(
        "VideoEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const VideoEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<VideoComponent>);

    // The camera, which starts with its page: its record is marked so just
    // before the component is made, after the page decoded its flags.
    KXContainerCreator::registerModule("moduleuicomponent.camera::KXCameraUIComponent",
                                       [] { return std::make_shared<CameraEntity>(); });
    // A lambda takes the place of the plain make because the record has to be changed first.
    ComponentCreator::registerComponent(
        "CameraEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const CameraEntity*>(&entity) != nullptr; },
        [](const std::shared_ptr<KXContainerEntity>& entity) {
            // A null record skips the mark but is still passed on to make. The mark is written to
            // the shared record itself, so it stays there for every other holder.
            if (entity) entity->isPlayAudioOrVideoAtBegining = true;
            return ComponentCreator::make<CameraComponent>(entity);
        });
}
