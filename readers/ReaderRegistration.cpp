/*
 * Registers, once per process, a factory for the "Pdf" container type and the component that
 * serves it, matched by the entity's dynamic type, and ties emptying the thumbnail cache to the
 * test reset.
 */
#include "readers/ReaderRegistration.h"

#include "readers/PDFComponent.h"
#include "readers/PDFEntity.h"
#include "readers/ReaderThumbCache.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

#include "platform/base/Object.h"

void ReaderRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The PDF page object.
    KXContainerCreator::registerType("Pdf", [] { return std::make_shared<PDFEntity>(); });
    ComponentCreator::registerComponent(
        "PDFEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PDFEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PDFComponent>);
    base::onTestReset("pdf-thumb-cache", [] { pdf::ReaderThumbCache::resetForTests(); });
}
