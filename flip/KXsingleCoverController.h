#pragma once
// The cover controller of the direction-choosing turners: one page
// controller on a see-through page that shows the cover of the page now
// read. The cover is reloaded and restarted each time a page is shown, also
// when the new page names the same cover; a page without a cover (or whose
// cover names no page of the pack) leaves the layer empty and clear.
#include "flip/KXCoverBaseController.h"

class KXPageController;

class KXsingleCoverController : public KXCoverBaseController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Makes the page controller and its own behaviour controller, and gives
    // the page controller that behaviour controller.
    KXsingleCoverController();

public:
    ~KXsingleCoverController() override;

    // Builds the cover layer for the rectangle: a see-through view controller
    // whose cover controller is this one, the page controller set up on a
    // clear page view with the book folder, gestures and the turner's book,
    // and the behaviour controller aimed at the page controller and the
    // turner. Call after setRootPath and setFlipController.
    void setup(const gfx::Rect& rect) override;
    // Shows the cover named by the page's `beCoveredPageID` and begins it.
    void loadCoverWithCurrentPageEntity(const std::shared_ptr<KXPageEntity>& page) override;
    void clean() override;
    void beginView() override;

    base::Strong<KXPageController> pageController() const { return _pageController; }
    // The page controller given is marked as showing a cover.
    void setPageController(const base::Strong<KXPageController>& value);

protected:
    void teardown() override;

    // The page controller that shows the cover page (owned).
    base::Strong<KXPageController> _pageController;

private:
    // What this controller makes and keeps for its life; the base's links
    // to them do not own them.
    base::Strong<KXBehaviorController> ownedBehaviorController_;
    base::Strong<KXCoverBaseViewController> ownedViewController_;
};
