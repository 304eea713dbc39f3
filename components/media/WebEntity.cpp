/*
 * Reads a web object's address as plain text, without checking here that it parses.
 */
#include "components/media/WebEntity.h"

#include "platform/xml/Node.h"

WebEntity::WebEntity() = default;
WebEntity::~WebEntity() = default;

void WebEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    url = fields.text("HtmlUrl").value_or(std::string());
}
