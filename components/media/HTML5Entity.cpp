/*
 * Reads the start page's name and its folder from the data element; the component joins them to a
 * path.
 */
#include "components/media/HTML5Entity.h"

#include "platform/xml/Node.h"

HTML5Entity::HTML5Entity() = default;
HTML5Entity::~HTML5Entity() = default;

void HTML5Entity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    indexName = fields.text("IndexHtml").value_or(std::string());
    folderName = fields.text("HtmlFolder").value_or(std::string());
}
