#pragma once
// A page object that shows one frame of an ordered picture sequence and
// turns it as the reader drags across it (SphereView), optionally by
// itself, optionally scaled by a pinch between 0.5 and 2.9 times. Every
// frame shown runs the object's "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE"
// behaviours whose event value is that frame's index; a tap runs the click
// behaviours.
#include "components/image/SphereView.h"

#include "page/Component.h"

#include <memory>

class SphereViewEntity;
namespace ui { class GestureRecognizer; }

class SphereViewComponent : public Component, public SphereViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SphereViewComponent();

public:
    ~SphereViewComponent() override;

    // Builds the view from the record (a SphereViewEntity; any other record
    // leaves the component without a view). The frames are the record's
    // names in the object's folder; a name that leaves the publication
    // folder stands for a frame without a file.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // One step of the pinch.
    void scale(ui::GestureRecognizer& recognizer);
    // Runs the frame's change-complete behaviours, in order, until one
    // changes the page.
    void didShowPicIndex(int index) override;

    base::Strong<SphereView> sphereView() const { return std::dynamic_pointer_cast<SphereView>(uicomponent); }
    float lastScale = 1.0f;   // the pinch's scale at its previous step

protected:
    // Stops the auto rotation and takes the view off the page.
    void teardown() override;
};
