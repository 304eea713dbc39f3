#include "components/media/MediaRegistration.h"

#include "components/media/HTML5Entity.h"
#include "components/media/Html5Component.h"
#include "components/media/WebComponent.h"
#include "components/media/WebEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void MediaRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;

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
}
