/*
 * Defines the thumbnail record's constructor and destructor, both defaulted.
 */
#include "book/SnapshotEntity.h"

SnapshotEntity::SnapshotEntity() = default;
SnapshotEntity::~SnapshotEntity() = default;
