/*
 * Answers the platform's view and rotation callbacks for the book screen by passing them on to the
 * book controller. The controller is held weakly, so each rotation callback locks it afresh and
 * has its own answer for when it is gone. Both rotation questions rest on the controller's
 * checkOrientation, except that one flag lets a landscape book's first landscape question through
 * without it.
 */
#include "book/KXBookViewController.h"

#include "book/KXBookController.h"
#include "book/KXBookEntity.h"
#include "flip/KXFlipBaseController.h"
#include "panel/KXNavView.h"

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

KXBookViewController::~KXBookViewController() = default;

void KXBookViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
}

void KXBookViewController::willRotateToInterfaceOrientation(int orientation, double duration) {
    (void)duration;
    if (auto controller = bookController.lock()) controller->changeToOrientation(orientation);
}

bool KXBookViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    auto controller = bookController.lock();
    // With no controller nothing is accepted here, and isFirstIn is left as it was.
    if (!controller) return false;
    const bool vertical = controller->entity && controller->entity->isVerticalMode;
    // Asked landscape first, a landscape book says yes without checkOrientation. If a portrait
    // question was accepted before, the flag is already down and landscape goes through the check
    // below.
    if (!vertical && isFirstIn && ui::isLandscape(orientation)) {
        isFirstIn = false;
        if (auto flip = controller->turner())
            if (auto nav = flip->getNavView()) nav->changeToHorizontal();
        return true;
    }
    const bool accepted = controller->checkOrientation(orientation);
    if (accepted) isFirstIn = false;
    return accepted;
}

int KXBookViewController::supportedInterfaceOrientations() {
    auto controller = bookController.lock();
    const bool portrait = controller && controller->checkOrientation(ui::OrientationPortrait);
    const bool landscape = controller && controller->checkOrientation(ui::OrientationLandscapeLeft);
    if (portrait && landscape) return ui::MaskAll;
    if (portrait) return ui::MaskPortrait | ui::MaskPortraitUpsideDown;
    // Also the answer when the controller is gone or accepts neither orientation, so the mask is
    // never empty.
    return ui::MaskLandscape;
}

void KXBookViewController::teardown() {
    if (publicCoverBackGroundImageView) publicCoverBackGroundImageView->removeFromSuperview();
    ui::ViewController::teardown();
}
