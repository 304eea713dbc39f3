#pragma once
// The line-matching exercise in two columns: left cells pair with right
// cells, the dots stand in the gap between the columns, and the columns
// stand 10 points outside the object on either side.
#include "components/exercise/ConnectLineEntity.h"
#include "components/exercise/LineMatchComponent.h"

class ConnectLineComponent : public LineMatchComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ConnectLineComponent();

public:
    ~ConnectLineComponent() override;

    // The x range between the two dot columns in which the line's end
    // follows the finger, and the cell width plus `lineGap`.
    float canDrawMinX = 0;
    float canDrawMaxX = 0;
    float horSapce = 0;
    std::shared_ptr<ConnectLineEntity> connectLineEntity;

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    float& canDrawMin() override { return canDrawMinX; }
    float& canDrawMax() override { return canDrawMaxX; }
    float& sapce() override { return horSapce; }
    LineMatchEntity* lineEntity() const override { return connectLineEntity.get(); }
};
