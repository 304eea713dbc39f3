#pragma once
// The view controller of a cover layer.
//
// Its view is a KXClearScrollView that does not scroll, keeps its margins
// and size with its parent (all six resizing flags) and takes touches only
// over its visible objects, so that touches elsewhere reach the pages
// below. The cover controllers (single and slider) make one in setup and
// give it its frame and a clear background.
#include "platform/base/Object.h"
#include "platform/ui/ViewController.h"

class KXCoverBaseController;

class KXCoverBaseViewController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXCoverBaseViewController() = default;

public:
    ~KXCoverBaseViewController() override = default;

    // The cover controller this layer belongs to (not owned).
    base::Weak<KXCoverBaseController> coverController;
    void setCoverController(const base::Strong<KXCoverBaseController>& value) { coverController = value; }

    // The root view: a new KXClearScrollView, flexible on all sides,
    // scrolling off.
    void loadView() override;
};
