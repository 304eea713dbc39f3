/*
 * Defines the root's defaulted special members; the virtual destructor lets a base pointer delete
 * a derived record whole.
 */
#include "book/KXBaseEntity.h"

KXBaseEntity::KXBaseEntity() = default;
KXBaseEntity::~KXBaseEntity() = default;
