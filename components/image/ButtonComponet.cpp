/*
 * Turns the record into a touchable view: both pictures are loaded at once, so a press only swaps
 * them and reads no file. The view handles the change of look by itself, while a tap recogniser on
 * it leads to the component's `onTapGesture`.
 */
#include "components/image/ButtonComponet.h"

#include "components/image/ADButtonView.h"
#include "components/image/ButtonContainerEntity.h"
#include "components/image/FolderPicture.h"

#include "platform/ui/TapGestureRecognizer.h"

ButtonComponet::ButtonComponet() = default;
ButtonComponet::~ButtonComponet() = default;

void ButtonComponet::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<ButtonContainerEntity>(record);
    if (!entity) return;
    const ButtonContainerEntity& e = *entity;

    // Both looks are shown stretched over the button: they are decoded for
    // its size on the screen.
    const gfx::PixelSize bound = folderpicture::slotPixels(e.width, e.height);
    auto up = folderpicture::loadFitting(e.rootPath, e.dataid, e.upImgName, bound);
    auto down = folderpicture::loadFitting(e.rootPath, e.dataid, e.downImgName, bound);

    auto view = ADButtonView::create(gfx::Rect{e.x, e.y, e.width, e.height});
    view->setUpImg(up);
    view->setDownImg(down);
    view->setup();
    _adBtnView = view;
    setUicomponent(view);

    // The component keeps the view and the view keeps the recogniser; a strong handle in the
    // callback would close that ring and neither would be freed.
    auto weak = weakSelf<ButtonComponet>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
}

void ButtonComponet::teardown() {
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    entity.reset();
    Component::teardown();
}
