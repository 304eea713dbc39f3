#pragma once
// The record of a PDF page object: the PDF file of the publication (the
// base field `fileName`, from "PDFSourceID") and the page to show, counted
// from 1 ("PDFPageIndex").
#include "book/KXContainerEntity.h"

#include <optional>

class PDFEntity : public KXContainerEntity {
public:
    PDFEntity();
    ~PDFEntity() override;

    // Reads "PDFSourceID" unchanged and "PDFPageIndex" as a whole number
    // (0 when there is none).
    void decodeData(const std::optional<xml::Node>& data) override;

    int index = 0;
    void setIndex(int value) { index = value; }
};
