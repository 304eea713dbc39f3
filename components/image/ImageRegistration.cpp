#include "components/image/ImageRegistration.h"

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
}
