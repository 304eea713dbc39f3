#pragma once
// The component of a PDF page object: one page of a PDF file of the
// publication shown at the object's frame by a PDF viewer in component mode
// (double-tap zoom and links; no paging). The document is opened without
// reload, so the state saved for that file is restored.
//
// A file name that is empty, leaves the publication folder or names no
// readable PDF gives no viewer and no view. Nothing else of the base is
// overridden: the component reports no play start or end and raises no
// events; taps go to the viewer.
#include "page/Component.h"

#include <memory>

class KXReaderViewController;
class PDFEntity;
namespace pdf { class ReaderDocument; }

class PDFComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PDFComponent();

public:
    ~PDFComponent() override;

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    const std::shared_ptr<PDFEntity>& getPdfEntity() const { return pdfEntity; }

    // ---- fields ----
    base::Strong<KXReaderViewController> readerViewController;   // owned
    base::Weak<pdf::ReaderDocument> document;                     // the viewer owns it
    std::shared_ptr<PDFEntity> pdfEntity;

protected:
    void teardown() override;
};
