#pragma once
// The line-matching exercise in two rows: upper cells pair with lower
// cells, each dot stands centred below an upper cell or above a lower one,
// and the line ends at the dots' centres.
#include "components/exercise/HorConnectLineEntity.h"
#include "components/exercise/LineMatchComponent.h"

class HorConnectLineComponent : public LineMatchComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    HorConnectLineComponent();

public:
    ~HorConnectLineComponent() override;

    // The y range between the two dot rows in which the line's end follows
    // the finger, and the cell height plus `lineGap`.
    float canDrawMinY = 0;
    float canDrawMaxY = 0;
    float verSapce = 0;
    std::shared_ptr<HorConnectLineEntity> connectLineEntity;

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    float& canDrawMin() override { return canDrawMinY; }
    float& canDrawMax() override { return canDrawMaxY; }
    float& sapce() override { return verSapce; }
    LineMatchEntity* lineEntity() const override { return connectLineEntity.get(); }
};
