#pragma once
// The table from the class of a component record to a new component.
//
// The rows are tested in order, each by the class of the record. The
// component families register their rows at start-up (registerComponent),
// keyed by the row's record class name; a row not registered matches no
// record. A plain KXContainerEntity (what the record table makes for rows
// whose family is not registered) gets a plain Component; any other record
// without a row (the book-shelf record among them) gets none.
#include "platform/base/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Component;
class KXContainerEntity;

class ComponentCreator {
public:
    ComponentCreator() = delete;

    // YES when the record is of the row's class.
    using Matcher = std::function<bool(const KXContainerEntity&)>;
    // Makes the component and gives it the record through initWithEntity;
    // a row that changes its record first (the camera's start flag) does it
    // here too.
    using Maker = std::function<base::Strong<Component>(const std::shared_ptr<KXContainerEntity>&)>;

    struct Row {
        std::string recordClass;
        std::string componentClass;
        Matcher matches;   // none while the row is not registered
        Maker make;
    };

    // A new component set up with the record, or none.
    static base::Strong<Component> createComponent(const std::shared_ptr<KXContainerEntity>& entity);

    // Registers the row of this record class. A later registration replaces
    // an earlier one; a class that names no row is ignored (answer NO).
    static bool registerComponent(const std::string& recordClass, Matcher matches, Maker make);

    // The rows in the order they are tested, with what is registered.
    static std::vector<Row> rows();

    // Makes a component of class C and gives it the record.
    template <class C>
    static base::Strong<Component> make(const std::shared_ptr<KXContainerEntity>& entity) {
        auto component = base::make<C>();
        component->initWithEntity(entity);
        return component;
    }
};
