/*
 * Fills the two factories that the page runtime builds exercises from. Each family gets two
 * entries: KXContainerCreator is given a function that makes an empty record for a key, and
 * ComponentCreator is given a name, a test that recognises the record's class and a function that
 * makes the matching component. The record's C++ class is the link between the two halves, so the
 * class made by the first entry has to be the one tested for in the second. The counter and the
 * timer are keyed by a short type name, the other families by a full module name.
 */
#include "components/exercise/ExerciseRegistration.h"

#include "components/exercise/ConnectLineComponent.h"
#include "components/exercise/ConnectLineEntity.h"
#include "components/exercise/CounterComponent.h"
#include "components/exercise/CounterEntity.h"
#include "components/exercise/HorConnectLineComponent.h"
#include "components/exercise/HorConnectLineEntity.h"
#include "components/exercise/PaintComponent.h"
#include "components/exercise/PaintEntity.h"
#include "components/exercise/PuzzlePiecesComponent.h"
#include "components/exercise/PuzzlePiecesEntity.h"
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"
#include "components/exercise/TimerComponent.h"
#include "components/exercise/TimerEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void ExerciseRegistration::install() {
    // The flag lives as long as the program and is set before the first registration, so even a
    // call made while the rows are being added returns at once.
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The counter and the timer.
    KXContainerCreator::registerType("Counter", [] { return std::make_shared<CounterEntity>(); });
    // The test casts a pointer, so a record of another class gives null and the answer false; a
    // reference cast would throw instead.
    ComponentCreator::registerComponent(
        "CounterEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const CounterEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<CounterComponent>);
    KXContainerCreator::registerType("Timer", [] { return std::make_shared<TimerEntity>(); });
    ComponentCreator::registerComponent(
        "TimerEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const TimerEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<TimerComponent>);

    // The colouring page.
    KXContainerCreator::registerModule("moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent",
                                       [] { return std::make_shared<PaintEntity>(); });
    // The tests capture nothing and look only at the record passed in, so one row serves any
    // number of colouring pages.
    ComponentCreator::registerComponent(
        "PaintEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PaintEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PaintComponent>);

    // Line matching in columns and in rows.
    KXContainerCreator::registerModule("moduleuicomponent.connectline::KXConnectLineUIComponent",
                                       [] { return std::make_shared<ConnectLineEntity>(); });
    ComponentCreator::registerComponent(
        "ConnectLineEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ConnectLineEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ConnectLineComponent>);
    KXContainerCreator::registerModule("moduleuicomponent.connectline::KXConnectHorLineUIComponent",
                                       [] { return std::make_shared<HorConnectLineEntity>(); });
    // HorConnectLineEntity derives from LineMatchEntity and not from ConnectLineEntity, so the
    // column test above does not accept a row record. Testing for the shared base in either row
    // would make the two layouts indistinguishable.
    ComponentCreator::registerComponent(
        "HorConnectLineEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const HorConnectLineEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<HorConnectLineComponent>);

    // The quiz.
    KXContainerCreator::registerModule("moduleuicomponent.exam::KXExamUIComponent",
                                       [] { return std::make_shared<QuizEntity>(); });
    ComponentCreator::registerComponent(
        "QuizEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const QuizEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<QuizComponent>);

    // The jigsaw puzzle.
    KXContainerCreator::registerModule("moduleuicomponent.multiMedia.game.puzzleGame::KXPuzzleGameUIComponent",
                                       [] { return std::make_shared<PuzzlePiecesEntity>(); });
    // A family added here needs both halves, as above.
    ComponentCreator::registerComponent(
        "PuzzlePiecesEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PuzzlePiecesEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PuzzlePiecesComponent>);
}
