/*
 * Ties a colouring record to its drawing board. initWithEntity passes picture path, size and
 * record to the controller and adopts the controller's view; teardown takes that view off the
 * screen before letting the controller go.
 */
#include "components/exercise/PaintComponent.h"

#include "components/exercise/PaintEntity.h"
#include "components/exercise/PaintViewController.h"

#include "platform/base/Files.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

PaintComponent::PaintComponent() = default;
PaintComponent::~PaintComponent() = default;

void PaintComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    auto record = std::dynamic_pointer_cast<PaintEntity>(entity);
    if (!record) return;

    controller = PaintViewController::create();
    // A name that is empty, absolute or climbs out of the folder names no
    // picture: the board then shows the drawing alone.
    controller->setImagePath(base::Files::mediaPath(record->rootPath, record->img).value_or(std::string()));
    controller->setWidth(record->width);
    controller->setHeight(record->height);
    controller->setEntity(record);
    // Asked for after the setters, because viewDidLoad lays the board out from the width, height
    // and picture path.
    auto view = controller->view();
    setUicomponent(view);

    // Held weakly, so that the recogniser on the component's own view does not keep the component
    // alive.
    auto weak = weakSelf<PaintComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
}

void PaintComponent::teardown() {
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    controller.reset();
    Component::teardown();
}
