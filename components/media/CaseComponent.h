#pragma once
// The base of media group components: an object without a view that names
// other objects of its page. The page links each listed object to the
// group when it begins; a behaviour that plays a linked object first lets
// its groups act (runCase). Nothing acts here.
#include "page/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CaseEntity;

class CaseComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CaseComponent();

public:
    ~CaseComponent() override;

    // The group's record; none when the component was made from another
    // record.
    std::shared_ptr<CaseEntity> caseEntity;

    // The member ids of the record (none without a group record).
    std::optional<std::vector<std::string>> caseMemberIds() const override;
};
