#include "components/exercise/ExerciseRegistration.h"

#include "components/exercise/PaintComponent.h"
#include "components/exercise/PaintEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void ExerciseRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The colouring page.
    KXContainerCreator::registerModule("moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent",
                                       [] { return std::make_shared<PaintEntity>(); });
    ComponentCreator::registerComponent(
        "PaintEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PaintEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PaintComponent>);
}
