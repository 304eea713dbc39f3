/*
 * Defines the button record's constructor and destructor, which add nothing to the start values
 * set in the class.
 */
#include "book/KXButtonEntity.h"

KXButtonEntity::KXButtonEntity() = default;
KXButtonEntity::~KXButtonEntity() = default;
