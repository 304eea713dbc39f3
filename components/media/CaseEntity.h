#pragma once
// The record of an exclusive media group: an invisible object that lists
// the ids of sounds and films on its page, of which only one plays at a
// time.
#include "book/KXContainerEntity.h"

#include <string>
#include <vector>

class CaseEntity : public KXContainerEntity {
public:
    CaseEntity();
    ~CaseEntity() override;

    // The "CaseContainers"/"ID" texts of the "Data" element, in order.
    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<std::string> containerIdArr;   // member object ids

    void setContainerIdArr(const std::vector<std::string>& value) { containerIdArr = value; }
};
