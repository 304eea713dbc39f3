/*
 * Turns a puzzle record into a running screen: the controller gets its values, its view becomes
 * the component's view, and taps, stop and teardown are passed on from here.
 */
#include "components/exercise/PuzzlePiecesComponent.h"

#include "components/exercise/PuzzlePiecesEntity.h"
#include "components/exercise/PuzzleViewContorller.h"

#include "platform/base/Files.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

PuzzlePiecesComponent::PuzzlePiecesComponent() = default;
PuzzlePiecesComponent::~PuzzlePiecesComponent() = default;

void PuzzlePiecesComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    auto record = std::dynamic_pointer_cast<PuzzlePiecesEntity>(entity);
    if (!record) return;

    // The path, id and size must be set before view() is asked for, because loadView and
    // viewDidLoad build the screen from them.
    controller = PuzzleViewContorller::create();
    // A name that is empty, absolute or climbs out of the folder names no
    // picture: the board stays empty and the game never starts.
    controller->setImagePath(base::Files::mediaPath(record->rootPath, record->img).value_or(std::string()));
    controller->setEntityID(record->entityid);
    controller->setWidth(record->width);
    controller->setHeight(record->height);
    auto view = controller->view();
    setUicomponent(view);

    // The recognizer belongs to a view this component holds, so a strong capture would keep both
    // alive in a cycle.
    auto weak = weakSelf<PuzzlePiecesComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
}

void PuzzlePiecesComponent::stop() {
    // There is no controller when the record was of another type.
    if (controller) controller->onComponentStop();
}

void PuzzlePiecesComponent::teardown() {
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    controller.reset();
    Component::teardown();
}
