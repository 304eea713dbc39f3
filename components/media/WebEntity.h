#pragma once
// The record of a web object: the address its page shows.
#include "book/KXContainerEntity.h"

#include <string>

class WebEntity : public KXContainerEntity {
public:
    WebEntity();
    ~WebEntity() override;

    // "HtmlUrl" of the "Data" element (empty when absent).
    void decodeData(const std::optional<xml::Node>& data) override;

    std::string url;

    void setUrl(const std::string& value) { url = value; }
};
