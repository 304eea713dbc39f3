/*
 * Defines the page record's constructor and destructor, both defaulted.
 */
#include "book/KXPageEntity.h"

KXPageEntity::KXPageEntity() = default;
KXPageEntity::~KXPageEntity() = default;
