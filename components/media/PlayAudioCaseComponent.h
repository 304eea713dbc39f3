#pragma once
// The exclusive media group: when a behaviour plays one of its members,
// every listed member is stopped first (the chosen one too, so it starts
// again from its beginning), then the behaviour plays the chosen member.
// Ids are compared as exact texts; an id that names no object of the page
// is skipped, and an id listed twice stops its objects twice.
#include "components/media/CaseComponent.h"

class PlayAudioCaseComponent : public CaseComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PlayAudioCaseComponent();

public:
    ~PlayAudioCaseComponent() override;

    // Base set-up; keeps the record as the group's record when it is one.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // Stops every object of the page whose id the group lists; the group's
    // own id, when listed, plays the group's container instead (which only
    // takes its run off the page's count).
    void runCase(const base::Strong<KXPageController>& pageController) override;
};
