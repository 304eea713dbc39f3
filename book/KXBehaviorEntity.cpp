/*
 * Builds a behaviour from its member initialisers: texts empty, isRepeat false; destruction frees
 * its own texts, then the base's id.
 */
#include "book/KXBehaviorEntity.h"

KXBehaviorEntity::KXBehaviorEntity() = default;
KXBehaviorEntity::~KXBehaviorEntity() = default;
