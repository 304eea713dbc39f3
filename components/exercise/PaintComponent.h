#pragma once
// The component of a colouring object: it hosts the drawing board
// (PaintViewController) whose view is the object's view, and runs the
// object's tap behaviours for a tap on it. It reports no media start or end.
#include "page/Component.h"

#include <memory>

class PaintViewController;

class PaintComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PaintComponent();

public:
    ~PaintComponent() override;

    // Makes the board for the record (a PaintEntity; any other record leaves
    // the component without a view): the picture inside the publication
    // folder, the record's size; the board's view becomes the object's view.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    base::Strong<PaintViewController> controller;

protected:
    void teardown() override;
};
