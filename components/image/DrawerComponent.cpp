/*
 * Builds a slide-out menu from a page object's record and turns taps into slides or behaviour
 * runs. The first play settles the edge, then makes the menu and the handle, which later plays
 * reuse. From there menuShowed is the shared state: showMenu sets it before a slide starts, and
 * both the handle tap and the page notification go through showMenu. A tap on a menu button takes
 * another path, through segAction to the container's behaviours, and leaves menuShowed alone.
 * Callbacks hold the component weakly, so a pending slide does not keep it alive.
 */
#include "components/image/DrawerComponent.h"

#include "components/image/DrawerEntity.h"
#include "components/image/FolderPicture.h"
#include "components/image/KXCustomSegmentedControl.h"

#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"

#include <string_view>

namespace {

constexpr double kSlide = 0.5;
// Seconds; segAction passes it along with an empty closure whose captures hold the drawer and its
// container.
constexpr double kKeepAlive = 0.3;
constexpr const char* kPageViewTap = "PageViewTap";

// The first ";"-separated part of a behaviour's value.
std::string_view firstPart(std::string_view value) { return value.substr(0, value.find(';')); }

} // namespace

DrawerComponent::DrawerComponent() = default;
DrawerComponent::~DrawerComponent() = default;

void DrawerComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    auto root = ui::View::create();
    root->setBackgroundColor(gfx::Color::clear());
    setUicomponent(root);
    // A record of another type leaves drawerEntity null, and play then returns before building
    // anything.
    drawerEntity = std::dynamic_pointer_cast<DrawerEntity>(entity);
    if (drawerEntity) imagePath = base::Files::appendComponent(drawerEntity->rootPath, drawerEntity->dataid);
    isVerticalMode = false;
    menuShowed = false;
    auto weak = weakSelf<DrawerComponent>();
    base::NotificationCenter::defaultCenter().addObserver(weak, kPageViewTap, base::Value(),
                                                          [weak](const base::Notification&) {
                                                              if (auto me = weak.lock()) me->pageViewTap();
                                                          });
}

void DrawerComponent::beginView() {
    Component::beginView();
    play();
}

// If the container, page controller or book is gone, isVerticalMode keeps its value, false after
// initWithEntity, which means the right edge.
void DrawerComponent::decideSide() {
    auto owner = container();
    auto pc = owner ? owner->pageController.lock() : nullptr;
    auto book = pc ? pc->bookEntity.lock() : nullptr;
    if (!book) return;
    if (book->isVerHorMode)
        isVerticalMode = pc->currentPageEntity && pc->currentPageEntity->isVerticalPageType;
    else
        isVerticalMode = book->isVerticalMode;
}

void DrawerComponent::play() {
    auto root = uicomponent;
    if (!root || !drawerEntity) return;
    // The handle is made last, so its presence marks both views as built. decideSide has to come
    // first, because the frames and the menu's direction are taken from isVerticalMode.
    if (!showMenuBtn) {
        decideSide();
        setMenuView();
        setShowMenuBtn();
    }
    // Put back to the closed frame on each play, since stop may have removed the menu while it was
    // open or sliding.
    menuView->setFrame(getMenuRect(false));
    root->addSubview(menuView);
    menuView->setHidden(true);
    menuShowed = false;
    // Closed: the handle shows, whatever an earlier opening left.
    showMenuBtn->setHidden(false);
    root->addSubview(showMenuBtn);
    root->bringSubviewToFront(menuView.get());
    // Raised after the menu, so the handle ends up on top of it.
    root->bringSubviewToFront(showMenuBtn.get());
}

// Both views are kept, so the next play adds them again without reloading pictures.
void DrawerComponent::stop() {
    if (menuView) menuView->removeFromSuperview();
    if (showMenuBtn) showMenuBtn->removeFromSuperview();
}

gfx::Rect DrawerComponent::getSideViewRect(gfx::Size size) { return gfx::Rect{0, 0, size.width, size.height}; }

// For an object of 300 by 200, the closed menu starts at x = 300 on the right edge or at y = 200
// on the bottom edge, just outside the area; open, it starts at (0, 0).
gfx::Rect DrawerComponent::getMenuRect(bool open) const {
    const gfx::Size size = drawerEntity ? gfx::Size{drawerEntity->width, drawerEntity->height} : gfx::Size{};
    gfx::Rect r = getSideViewRect(size);
    if (!open) {
        if (isVerticalMode) r.origin.y += r.size.height;
        else r.origin.x += r.size.width;
    }
    return r;
}

void DrawerComponent::setMenuView() {
    const DrawerEntity& e = *drawerEntity;
    const gfx::Rect closed = getMenuRect(false);
    menuView = isVerticalMode ? KXCustomSegmentedControl::initWithFrame(closed, e.segCount)
                              : KXCustomSegmentedControl::initWithVerticalFrame(closed, e.segCount);
    menuView->setSelState(ui::ControlStateHighlighted);
    // The index i ties a picture to its button, and segAction later compares that same index with
    // the behaviours' values.
    for (std::size_t i = 0; i < e.segBtnPics.size(); ++i) {
        auto normal = folderpicture::load(e.rootPath, e.dataid, e.segBtnPics[i]);
        // A button without a pressed picture of its own shows none.
        auto pressed = i < e.segBtnSelPics.size() ? folderpicture::load(e.rootPath, e.dataid, e.segBtnSelPics[i])
                                                  : nullptr;
        menuView->setButtonSelectedImage(pressed, normal, int(i));
    }
    menuView->setAllunselected();
    auto weak = weakSelf<DrawerComponent>();
    menuView->addTarget(weak, [weak](KXCustomSegmentedControl& control) {
        if (auto me = weak.lock()) me->segAction(control);
    });
}

void DrawerComponent::setShowMenuBtn() {
    const DrawerEntity& e = *drawerEntity;
    showMenuBtn = ui::Button::create(ui::ButtonType::Custom);
    showMenuBtn->setBackgroundColor(gfx::Color::clear());
    auto normal = folderpicture::load(e.rootPath, e.dataid, e.btnPic);
    auto pressed = folderpicture::load(e.rootPath, e.dataid, e.btnSelPic);
    showMenuBtn->setBackgroundImage(normal, ui::ControlStateNormal);
    showMenuBtn->setBackgroundImage(pressed, ui::ControlStateHighlighted);
    auto weak = weakSelf<DrawerComponent>();
    showMenuBtn->addTarget(weak, [weak]() {
        if (auto me = weak.lock()) me->showMenuBtnClicked();
    }, ui::ControlEventTouchUpInside);
    // The handle takes the size of its pressed picture.
    const gfx::Size p = pressed ? pressed->size() : gfx::Size{};
    const float W = e.width;
    const float H = e.height;
    // With a 300 by 200 object and a 40 by 60 pressed picture, the handle sits at (130, 140) on
    // the bottom edge, or at (260, 70) on the right edge in the other branch.
    if (isVerticalMode) showMenuBtn->setFrame(gfx::Rect{(W - p.width) / 2, H - p.height, p.width, p.height});
    else showMenuBtn->setFrame(gfx::Rect{W - p.width, (H - p.height) / 2, p.width, p.height});
}

void DrawerComponent::showMenuBtnClicked() { showMenu(true); }

void DrawerComponent::pageViewTap() { showMenu(false); }

void DrawerComponent::showMenu(bool open) {
    // Page taps can arrive before the first play, when there are no views yet, or while the menu
    // is already closed; both end here.
    if (menuShowed == open || !menuView || !showMenuBtn) return;
    // Set before the slide, so a repeated tap during it is ignored and the closing completion can
    // see a reopening.
    menuShowed = open;
    const gfx::Rect target = getMenuRect(open);
    auto menu = menuView;
    if (open) {
        menu->setHidden(false);
        showMenuBtn->setHidden(true);
        ui::View::animate(kSlide, [menu, target] { menu->setFrame(target); });
        return;
    }
    // The handle comes back in the completion, once the closing slide has ended, so it does not
    // show over a moving menu.
    auto weak = weakSelf<DrawerComponent>();
    ui::View::animate(kSlide, [menu, target] { menu->setFrame(target); }, [weak](bool) {
        auto me = weak.lock();
        // A menu opened again before the slide ended stays open.
        if (!me || me->menuShowed) return;
        // teardown may have reset the views while the slide was running, hence the separate
        // checks.
        if (me->menuView) me->menuView->setHidden(true);
        if (me->showMenuBtn) me->showMenuBtn->setHidden(false);
    });
}

void DrawerComponent::segAction(KXCustomSegmentedControl& control) {
    auto owner = container();
    // A behaviour that changes the page must not free the drawer or its
    // container while this handling runs, nor right after it.
    base::RunLoop::main().performOwning(kKeepAlive, [self = strongSelf<DrawerComponent>(), owner] {});
    const int index = control.getSelectedSegmentIndex();
    if (owner && owner->entity) {
        const auto& behaviors = owner->entity->behaviors;
        // The count is taken once, so behaviours appended during the run are not visited.
        const std::size_t n = behaviors.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The list may shrink while its behaviours run.
            if (!owner->entity || owner->entity->behaviors.size() < i + 1) break;
            const auto b = owner->entity->behaviors[i];
            // With index 2, a value of "2;x" matches, and so does "2", because firstPart returns
            // the whole value when there is no semicolon.
            if (!b || base::readInt(firstPart(b->value)) != index) continue;
            owner->runBehavior(b->eventName, int(i));
        }
    }
    // Runs even without a container or a matching behaviour, so no button stays selected after a
    // tap.
    control.setAllunselected();
}

void DrawerComponent::teardown() {
    // Unsubscribes before the views and the record go, and the base teardown comes last.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    if (menuView) menuView->removeFromSuperview();
    if (showMenuBtn) showMenuBtn->removeFromSuperview();
    if (uicomponent) uicomponent->removeFromSuperview();
    menuView.reset();
    showMenuBtn.reset();
    uicomponent.reset();
    drawerEntity.reset();
    Component::teardown();
}
