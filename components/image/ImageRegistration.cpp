#include "components/image/ImageRegistration.h"

#include "components/image/ButtonComponet.h"
#include "components/image/ButtonContainerEntity.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void ImageRegistration::install() {
    auto record = [] { return std::make_shared<ImageEntity>(); };
    // The last row of each table: any other type, any other module id.
    KXContainerCreator::registerType("", record);
    KXContainerCreator::registerModule("", record);
    ComponentCreator::registerComponent(
        "ImageEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ImageEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ImageComponent>);

    // The two-image button.
    KXContainerCreator::registerType("UIButtonComponent", [] { return std::make_shared<ButtonContainerEntity>(); });
    ComponentCreator::registerComponent(
        "ButtonContainerEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ButtonContainerEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ButtonComponet>);
}
