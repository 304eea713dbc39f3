#pragma once
// Turns one "Container" element into a component record with its common
// fields, behaviours, animations, linkages and story-telling points, and
// wraps a record in its run-time container with the matching component.
//
// It also provides the page-body walk of KXPageDecoder::load: the objects of
// "Containers", the "Background" object and the play groups. The start-up
// installs the walk in the page decoder (installBodyWalk, idempotent).
#include "platform/base/Object.h"
#include "platform/xml/Node.h"

#include <memory>
#include <optional>

class KXContainer;
class KXContainerEntity;
class KXPageController;
class KXPageEntity;

class KXContainerDecoder {
public:
    KXContainerDecoder() = delete;

    // A new record for the element, read with the factors (sx, sy), or none
    // (no element, or an object the tables leave out of the page). The
    // animation decoder gets the factors first, also when there is no element.
    static std::shared_ptr<KXContainerEntity> decode(const std::optional<xml::Node>& container,
                                                    float sx, float sy);
    // Reads the element's common fields, hooks, behaviours, animations and
    // story-telling points into a record already made for it (what decode
    // does once the tables have made the record).
    static void readRecord(KXContainerEntity& record, const xml::Node& container, float sx, float sy);
    // A new container holding the record and its component (none for a
    // record class without one), linked to the page controller.
    static base::Strong<KXContainer> createContainer(const std::shared_ptr<KXContainerEntity>& entity,
                                                     const base::Strong<KXPageController>& pageController);

    // The page-body walk (see KXPageDecoder): every object of the root's
    // first "Containers", then the background and the play groups.
    static void walkPageBody(KXPageEntity& page, const xml::Node& root);
    // The walk's reading of one object of "Containers" (read with
    // objectFactors(page)), for the page decoder to call as each object is
    // parsed; the walk then finds no objects left to read.
    static void readPageObject(KXPageEntity& page, const xml::Node& container);
    static void installBodyWalk();

private:
    // readRecord with the element's children already in a table.
    static void readFields(KXContainerEntity& record, const xml::Node& container, const xml::ChildTable& fields,
                           float sx, float sy);
};
