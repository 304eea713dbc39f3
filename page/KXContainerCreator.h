#pragma once
// The table from a type text (and, for the type "Component", the "ModuleID"
// text) to a new component record.
//
// Each row names the record class it makes. A record class that is not built
// yet makes the plain KXContainerEntity (its subsystem's issue puts its own
// class in the row, together with the flags the row sets on it).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KXContainerEntity;

class KXContainerCreator {
public:
    KXContainerCreator() = delete;

    using Maker = std::function<std::shared_ptr<KXContainerEntity>()>;
    struct Row {
        std::string key;          // the type, or the module id (module table)
        std::string recordClass;  // the class the row makes; "" for no record
        Maker make;
    };

    // A new record for the type and module id, or none (the type "iAd").
    // The module id is looked at only for the type "Component".
    static std::shared_ptr<KXContainerEntity> createEntity(std::string_view type,
                                                          const std::optional<std::string>& moduleid);
    // The class name the tables choose for the type and module id ("" for
    // no record).
    static std::string entityClassName(std::string_view type,
                                       const std::optional<std::string>& moduleid);

    // The type table and the module table, rows in the order they are tried;
    // the last row of each is the fallback (key "").
    static const std::vector<Row>& typeRows();
    static const std::vector<Row>& moduleRows();
};
