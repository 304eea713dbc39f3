/*
 * Picks a concrete page turner from a style text and ties it to this controller, which holds the
 * turner strongly while the turner links back only weakly, so neither keeps the other alive in a
 * cycle.
 */
#include "flip/KXFlipBaseViewController.h"

#include "flip/KXCurlFlipController.h"
#include "flip/KXCurverFlipController.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFolioFlip.h"
#include "flip/KXSliderFlipController.h"

KXFlipBaseViewController::KXFlipBaseViewController() = default;

KXFlipBaseViewController::~KXFlipBaseViewController() = default;

void KXFlipBaseViewController::teardown() {
    // Lets go of the turner before the base class teardown runs.
    flipController.reset();
    ui::ViewController::teardown();
}

base::Strong<KXFlipBaseController> KXFlipBaseViewController::initStrategy(const std::string& strategy) {
    base::Strong<KXFlipBaseController> turner;
    if (strategy == kStrategySlide) {
        turner = base::make<KXSliderFlipController>();
    } else if (strategy == kStrategyCurl) {
        turner = base::make<KXCurlFlipController>();
    } else if (strategy == kStrategyCornerCurl) {
        turner = base::make<KXCurverFlipController>();
    } else {
        // The hard flip: "HARD_FLIP" and every text that names no other
        // turner.
        turner = base::make<KXFolioFlip>()->init();
    }
    // A second call replaces the earlier turner here.
    flipController = turner;
    turner->setViewController(strongSelf<KXFlipBaseViewController>());
    // Copies the weak link as it stands now; a book set on this controller later does not reach
    // the turner.
    turner->bookEntity = bookEntity;
    return turner;
}
