/*
 * Supplies the empty base versions of the decode hooks, so a component record overrides only those
 * it needs.
 */
#include "book/KXContainerEntity.h"

KXContainerEntity::KXContainerEntity() = default;
KXContainerEntity::~KXContainerEntity() = default;

void KXContainerEntity::decode(const xml::Node&) {}

void KXContainerEntity::decodeData(const std::optional<xml::Node>&) {}
