/*
 * Shows the cover of the page being read on a clear layer, using one page controller that is
 * reused for each cover. The constructor pairs it with a behaviour controller, setup builds the
 * layer and ties both to the turner, and each load then swaps in a new cover record and starts it.
 * Setup has to come before the first load, since it is what puts the page view into the layer.
 */
#include "flip/KXsingleCoverController.h"

#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/ui/View.h"

KXsingleCoverController::KXsingleCoverController()
    : _pageController(base::make<KXPageController>()),
      ownedBehaviorController_(base::make<KXBehaviorController>()) {
    _behaviorController = ownedBehaviorController_;
    _pageController->setBehaviorController(ownedBehaviorController_);
    // The cover lies above the page read, which must show through it.
    _pageController->setIsShownAsCover(true);
}

KXsingleCoverController::~KXsingleCoverController() = default;

// Setup wires whichever controller is held when it runs, so a replacement belongs before it. Null
// is accepted here, but setup, loading, clean and beginView all dereference the controller.
void KXsingleCoverController::setPageController(const base::Strong<KXPageController>& value) {
    _pageController = value;
    if (_pageController) _pageController->setIsShownAsCover(true);
}

void KXsingleCoverController::teardown() {
    ownedBehaviorController_.reset();
    _pageController.reset();
    ownedViewController_.reset();
    KXCoverBaseController::teardown();
}

void KXsingleCoverController::setup(const gfx::Rect& rect) {
    ownedViewController_ = base::make<KXCoverBaseViewController>();
    _viewController = ownedViewController_;
    auto layerView = ownedViewController_->view();
    layerView->setFrame(rect);
    layerView->setBackgroundColor(gfx::Color::clear());
    ownedViewController_->setCoverController(strongSelf<KXCoverBaseController>());

    // Without a turner the page controller gets a null book.
    auto turner = flipController();
    _pageController->setRootPath(_rootPath);
    _pageController->setup(rect, true);
    _pageController->setupGesture();
    _pageController->setBookEntity(turner ? turner->getBookEntity() : nullptr);

    // The cover page's behaviours act on the turner like those of any page.
    ownedBehaviorController_->setPageController(_pageController);
    ownedBehaviorController_->setFlipController(turner);

    if (_pageController->pageViewController) layerView->addSubview(_pageController->pageViewController->view());
}

// A null page is treated like one without a cover: its id becomes empty and still goes through the
// decoder.
void KXsingleCoverController::loadCoverWithCurrentPageEntity(const std::shared_ptr<KXPageEntity>& page) {
    _currentPageid = page ? page->beCoveredPageID : std::string();
    // An empty id, or one naming no page of the pack, decodes to an empty
    // page: the layer then shows nothing.
    auto cover = KXPageDecoder::decode(_currentPageid, _rootPath);
    // The old cover is cleaned first because the same controller takes the next record.
    _pageController->clean();
    _pageController->loadEntity(cover);
    // Taken from the cover's own record, not from the page read; this relies on the decoder
    // returning a record even for an empty id.
    _isVerticalPageType = cover->isVerticalPageType;
    beginView();
}

void KXsingleCoverController::clean() { _pageController->clean(); }

void KXsingleCoverController::beginView() { _pageController->beginView(); }
