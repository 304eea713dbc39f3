#pragma once
// Base of the cover controllers.
//
// A page can be covered: its header names, in `beCoveredPageID`, another
// page of the book, its cover page, shown in a see-through layer above the
// page being read. A cover controller owns that layer for one turner. The
// base holds the links every cover controller needs and declares the
// operations, all empty here, that the concrete controllers fill: the
// single cover (one page controller, for the direction-choosing turners) and
// the slider cover (three columns that scroll with the slider's pages).
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

class KXBehaviorController;
class KXCoverBaseViewController;
class KXFlipBaseController;
class KXPageEntity;

class KXCoverBaseController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXCoverBaseController();

public:
    ~KXCoverBaseController() override;

    // ---- operations, empty here ----
    // The book closes: clean what is shown.
    virtual void close() {}
    // Ends the cover page shown (media, timers, objects).
    virtual void clean() {}
    // Starts the cover page shown.
    virtual void beginView() {}
    // Builds the cover layer for the turner's page area.
    virtual void setup(const gfx::Rect& rect) { (void)rect; }
    // Unused by every cover controller; kept for turners that pass a style.
    virtual void initStrategy(const std::string& strategy) { (void)strategy; }
    // Shows the cover of the page now read.
    virtual void loadCoverWithCurrentPageEntity(const std::shared_ptr<KXPageEntity>& page) { (void)page; }
    // Prepares the cover of a neighbouring page beside the shown one
    // (direction 0 previous, 1 next).
    virtual void loadCoverPageEntity(const std::shared_ptr<KXPageEntity>& page, int direction) {
        (void)page;
        (void)direction;
    }
    // Shows the cover of this page when the turner starts.
    virtual void initEntity(const std::shared_ptr<KXPageEntity>& page) { (void)page; }

    // ---- accessors ----
    bool isVerticalPageType() const { return _isVerticalPageType; }
    void setIsVerticalPageType(bool value) { _isVerticalPageType = value; }
    base::Strong<KXBehaviorController> behaviorController() const { return _behaviorController.lock(); }
    void setBehaviorController(const base::Strong<KXBehaviorController>& value) { _behaviorController = value; }
    base::Strong<KXFlipBaseController> flipController() const { return _flipController.lock(); }
    void setFlipController(const base::Strong<KXFlipBaseController>& value) { _flipController = value; }
    base::Strong<KXCoverBaseViewController> viewController() const { return _viewController.lock(); }
    void setViewController(const base::Strong<KXCoverBaseViewController>& value) { _viewController = value; }
    const std::string& currentPageid() const { return _currentPageid; }
    void setCurrentPageid(const std::string& value) { _currentPageid = value; }
    const std::string& rootPath() const { return _rootPath; }
    void setRootPath(const std::string& value) { _rootPath = value; }

protected:
    // The cover page shown is a portrait page.
    bool _isVerticalPageType = false;
    // Runs the behaviours of the cover page's objects (not owned here: the
    // concrete controller that makes it keeps it).
    base::Weak<KXBehaviorController> _behaviorController;
    // The turner this cover serves (not owned).
    base::Weak<KXFlipBaseController> _flipController;
    // The view controller whose view is the cover layer (not owned here).
    base::Weak<KXCoverBaseViewController> _viewController;
    // Id of the cover page shown (the `beCoveredPageID` it came from).
    std::string _currentPageid;
    // The book folder.
    std::string _rootPath;
};
