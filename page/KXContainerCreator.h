#pragma once
// The table from a type text (and, for the type "Component", the "ModuleID"
// text) to a new component record.
//
// Each row names the record class it makes. The component families register
// the maker of each of their rows at start-up (registerType, registerModule),
// keyed by the type or module id of the row; a maker also sets the flags its
// row sets on the record. A row whose family has not registered makes the
// plain KXContainerEntity.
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

    // YES when the rows chosen for the type and module id have their maker
    // registered, or make no record at all ("iAd").
    static bool isBuilt(std::string_view type, const std::optional<std::string>& moduleid);

    // Registers the maker of the type row with this key ("" is the last row,
    // taken for any other type), or of the module row with this module id
    // ("" for any other module id). A later registration replaces an earlier
    // one; a key that names no row is ignored (answer NO).
    static bool registerType(const std::string& type, Maker make);
    static bool registerModule(const std::string& moduleid, Maker make);

    // The type table and the module table, rows in the order they are tried;
    // the last row of each is the fallback (key ""). `make` is the
    // registered maker, none while the row's family is not registered; the
    // rows "iAd" and "Component" never have one.
    static std::vector<Row> typeRows();
    static std::vector<Row> moduleRows();
};
