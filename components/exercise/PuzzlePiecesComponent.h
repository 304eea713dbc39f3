#pragma once
// The component of a jigsaw puzzle object: it hosts the puzzle screen
// (PuzzleViewContorller) whose view is the object's view, and runs the
// object's tap behaviours for a tap on it. Stopping the object stops the
// game where it is.
#include "page/Component.h"

#include <memory>

class PuzzleViewContorller;

class PuzzlePiecesComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PuzzlePiecesComponent();

public:
    ~PuzzlePiecesComponent() override;

    // Makes the screen for the record (a PuzzlePiecesEntity; any other
    // record leaves the component without a view): the picture inside the
    // publication folder, the object id naming its records, the record's
    // size the screen is scaled to; the screen's view becomes the object's
    // view.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The clock stops changing, the show-picture button does nothing and
    // the grid buttons no longer ask; the pieces stay.
    void stop() override;

    base::Strong<PuzzleViewContorller> controller;

protected:
    void teardown() override;
};
