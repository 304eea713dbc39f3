/*
 * Builds the panorama viewer from the record and takes it down again. The viewer becomes the root
 * view, and its tap handler holds the component weakly, so a tap that comes after the component
 * has gone does nothing.
 */
#include "components/image/PanoramaComponent.h"

#include "components/image/PanoramaEntity.h"

#include "platform/base/Files.h"
#include "platform/ui/TapGestureRecognizer.h"

PanoramaComponent::PanoramaComponent() = default;
PanoramaComponent::~PanoramaComponent() = default;

void PanoramaComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    auto record = std::dynamic_pointer_cast<PanoramaEntity>(entity);
    // A record of another kind ends the setup here, before a viewer is made.
    if (!record) return;
    auto viewer = ui::PanoramaView::create(gfx::Rect{0, 0, record->width, record->height});
    viewer->orientationSupported = false;
    viewer->accelerometerEnabled = false;
    viewer->scrollingMode = false;
    viewer->inertiaEnabled = true;
    viewer->setType(ui::PanoramaType::Spherical);
    // Without a publication folder there is nothing to look inside.
    if (!record->rootPath.empty())
        if (auto path = base::Files::mediaPath(record->rootPath, record->img)) viewer->addTexture(*path);
    setUicomponent(viewer);
    auto self = weakSelf<PanoramaComponent>();
    viewer->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void PanoramaComponent::teardown() {
    // The component leaves its container first; the base class's teardown runs last, once the root
    // view is out of its superview and released.
    setContainer(nullptr);
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
