#pragma once
// The table from the class of a component record to a new component.
//
// The rows are tested in order, each by the class of the record. A row whose
// record and component classes are not built yet matches no record; a plain
// KXContainerEntity (what the record table makes for such rows) gets a plain
// Component until its subsystem's issue puts its own classes in the rows.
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

    struct Row {
        std::string recordClass;
        std::string componentClass;
        // YES when the record is of the row's class; none while that class is
        // not built.
        std::function<bool(const KXContainerEntity&)> matches;
        // Makes the component (already given the record through
        // initWithEntity).
        std::function<base::Strong<Component>(const std::shared_ptr<KXContainerEntity>&)> make;
    };

    // A new component set up with the record, or none.
    static base::Strong<Component> createComponent(const std::shared_ptr<KXContainerEntity>& entity);

    static const std::vector<Row>& rows();
};
