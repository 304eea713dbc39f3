#pragma once
// The record of an HTML5 object: a folder of web pages exported with the
// publication and the name of its start page.
#include "book/KXContainerEntity.h"

#include <string>

class HTML5Entity : public KXContainerEntity {
public:
    HTML5Entity();
    ~HTML5Entity() override;

    // "IndexHtml" and "HtmlFolder" of the "Component"/"Data" element (empty
    // when absent).
    void decodeData(const std::optional<xml::Node>& data) override;

    std::string indexName;
    std::string folderName;

    void setIndexName(const std::string& value) { indexName = value; }
    void setFolderName(const std::string& value) { folderName = value; }
};
