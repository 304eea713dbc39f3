/*
 * Reads a PDF page object's file name and page from its XML fields, treating a missing field as
 * empty text.
 */
#include "readers/PDFEntity.h"

#include "platform/base/TextReaders.h"

PDFEntity::PDFEntity() = default;
PDFEntity::~PDFEntity() = default;

void PDFEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    fileName = fields.text("PDFSourceID").value_or(std::string());
    index = base::readInt(fields.text("PDFPageIndex").value_or(std::string()));
}
