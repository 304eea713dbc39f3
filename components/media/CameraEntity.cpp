/*
 * Defines the constructor and destructor of a record that adds no fields to its base.
 */
#include "components/media/CameraEntity.h"

CameraEntity::CameraEntity() = default;
CameraEntity::~CameraEntity() = default;
