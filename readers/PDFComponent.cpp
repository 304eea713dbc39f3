/*
 * Connects a page object's record to a PDF viewer: it resolves the file, opens the document, and
 * publishes the viewer's view as uicomponent. Each failed step returns early, leaving the viewer
 * and view unset.
 */
#include "readers/PDFComponent.h"

#include "readers/KXReaderViewController.h"
#include "readers/PDFEntity.h"
#include "readers/ReaderDocument.h"

#include "platform/base/Files.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {
// A coordinate cut to a whole number (toward zero); not a number gives 0.
float whole(float v) { return std::isfinite(v) ? std::trunc(v) : 0.0f; }
} // namespace

PDFComponent::PDFComponent() = default;
PDFComponent::~PDFComponent() = default;

void PDFComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    pdfEntity = std::dynamic_pointer_cast<PDFEntity>(entity);
    if (!pdfEntity) return;
    // The file is looked up inside the publication folder only.
    const auto path = base::Files::mediaPath(pdfEntity->rootPath, pdfEntity->fileName);
    if (!path) return;
    auto doc = pdf::ReaderDocument::open(*path, {}, false);
    if (!doc) return;
    // Fractions are dropped, so 10.7 becomes 10 and -3.5 becomes -3.
    const gfx::Rect frame{whole(pdfEntity->x), whole(pdfEntity->y), whole(pdfEntity->width), whole(pdfEntity->height)};
    readerViewController = KXReaderViewController::initWithReaderDocument(doc, frame, pdfEntity->index, false);
    if (!readerViewController) return;
    // Held weakly; the viewer's strong reference keeps the document alive after this method
    // returns.
    document = doc;
    uicomponent = readerViewController->view();
}

void PDFComponent::teardown() {
    // The loaded check comes first so that teardown does not load a view only to remove it.
    if (readerViewController && readerViewController->isViewLoaded()) readerViewController->view()->removeFromSuperview();
    readerViewController.reset();
    document.reset();
    uicomponent.reset();
    pdfEntity.reset();
    Component::teardown();
}
