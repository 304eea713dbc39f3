#pragma once
// The panorama: one panoramic picture wrapped around the viewer, who looks
// around it by dragging inside the object. The root view is a panorama
// viewer the object's size: spherical projection, inertia on, following
// neither the device orientation nor the accelerometer, scrolling mode off.
// Drags inside it turn the view and never the page; a tap runs the object's
// tap behaviours.
//
// The picture is the record's `img` in the publication folder itself
// (whatever the media id says); a name that would leave the folder, an
// empty name or a missing file shows the viewer's black background.
#include "page/Component.h"

#include "platform/ui/PanoramaView.h"

#include <memory>

class PanoramaComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PanoramaComponent();

public:
    ~PanoramaComponent() override;

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    base::Strong<ui::PanoramaView> viewer() const { return std::dynamic_pointer_cast<ui::PanoramaView>(uicomponent); }

protected:
    void teardown() override;
};
