#pragma once
// The record of a camera object: the common fields only. The component
// reads the publication folder, the object's id and its width and height.
// Its maker marks it to start with the page.
#include "book/KXContainerEntity.h"

class CameraEntity : public KXContainerEntity {
public:
    CameraEntity();
    ~CameraEntity() override;
};
