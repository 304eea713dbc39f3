/*
 * Runs a reading panel whose top bar slides in and out, and keeps its bookmark marks in step with
 * the page shown. viewDidLoad() builds the parts and setup() places them, taking the bar's
 * position from isPoped. The pop button, touches beside the controls and popDown() lead to
 * showBar() or hideBar(), which move the bar, record isPoped and switch the turner's actions. The
 * turner and its navigation view are looked up through the weak book link at each use, so methods
 * must cope with null. Bookmark state goes from a page id through checkPageIsCollected() to the
 * button's pictures and the popup's toggle.
 */
#include "panel/KXMagazineViewController.h"

#include "panel/KXMagazinePopupViewController.h"
#include "panel/KXNavView.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "page/KXBookControllerLink.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Device.h"

#include <string>
#include <vector>

namespace {

constexpr unsigned kMagazineNormal = ui::ControlStateNormal;
constexpr unsigned kMagazineSelected = ui::ControlStateSelected;

constexpr char kMagazinePageChangeRefreshTag[] = "PageChangeRefreshTag";

void logMagazineButton(const char* name) { base::logEvent("panel", std::string("button ") + name); }

void logMagazinePopup(const char* name, bool open) {
    base::logEvent("panel", std::string("popup ") + name + (open ? " open" : " close"));
}

// A picture named by book data, inside the book folder only; the empty
// path for an empty name or one that would leave the folder.
std::string bookFile(const std::string& root, const std::string& name) {
    if (name.empty()) return {};
    auto path = base::Files::mediaPath(root, name);
    return path ? *path : std::string{};
}

// The entry at `index`, or none outside the list.
template <class T>
const T* magazineEntryAt(const std::vector<T>& list, int index) {
    // With three entries, indexes 0 to 2 give an entry, while -1 and 3 give null. The pointer
    // leads into the caller's list, so it is good only while that list lives unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// A button with a picture for its normal state, at the picture's size.
base::Strong<ui::Button> pictureButton(const char* picture) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    auto image = gfx::Image::named(picture);
    button->setImage(image, kMagazineNormal);
    // A picture that can't be found gives a button of size zero rather than a failure. The size
    // matters later, because setup() reads it back from the frame to place the buttons.
    button->setFrame({0, 0, image ? image->size().width : 0, image ? image->size().height : 0});
    return button;
}

gfx::Size pictureSize(const char* picture) {
    auto image = gfx::Image::named(picture);
    return image ? image->size() : gfx::Size{};
}

} // namespace

KXMagazineViewController::~KXMagazineViewController() = default;

base::Strong<KXPageTurner> KXMagazineViewController::turner() const {
    // Nothing is cached: the result is null once the book controller is gone or while it has no
    // turner.
    auto link = bookController.lock();
    return link ? link->getFlipController() : nullptr;
}

base::Strong<KXNavView> KXMagazineViewController::navView() const {
    auto t = turner();
    return t ? t->getNavView() : nullptr;
}

// ---- building --------------------------------------------------------------

void KXMagazineViewController::viewDidLoad() {
    KXBaseControlPanelViewController::viewDidLoad();
    auto root = view();
    auto self = weakSelf<KXMagazineViewController>();
    // Each button logs its own press; the handlers also run from elsewhere
    // (closing the bookmark popup, the turner folding the panel).
    auto pressed = [self](const char* name, void (KXMagazineViewController::*handler)()) {
        // The button keeps this closure and the panel keeps the button, so a strong handle here
        // would form a cycle. The locked handle `s` keeps the panel alive until the handler has
        // returned, and a press after the panel is gone does nothing.
        return [self, name, handler] {
            auto s = self.lock();
            if (!s) return;
            logMagazineButton(name);
            ((*s).*handler)();
        };
    };
    using Panel = KXMagazineViewController;

    popBtn = pictureButton("pop_btn_n.png");
    root->addSubview(popBtn);
    popBtn->addTarget(self, pressed("pop", &Panel::onPop), ui::ControlEventTouchUpInside);

    // The bar lies above the pop button.
    controlPanel = ui::View::create();
    bgImg = ui::ImageView::create();
    bgImg->setImage(gfx::Image::named("mg_con_bg.png"));
    controlPanel->addSubview(bgImg);
    controlPanel->setAlpha(kBarAlpha);
    root->addSubview(controlPanel);

    homeBtn = pictureButton("mg_home_btn_n.png");
    shareBtn = pictureButton("mg_share_btn_n.png");
    returnBtn = pictureButton("mg_return_btn_n.png");
    for (auto* b : {&homeBtn, &shareBtn, &returnBtn}) controlPanel->addSubview(*b);
    homeBtn->addTarget(self, pressed("home", &Panel::onBtnHome), ui::ControlEventTouchUpInside);
    shareBtn->addTarget(self, pressed("share", &Panel::onShareBtn), ui::ControlEventTouchUpInside);
    returnBtn->addTarget(self, pressed("exit", &Panel::onBtnExit), ui::ControlEventTouchUpInside);

    magazinePopupViewController = KXMagazinePopupViewController::create();
    // The panel owns the popup, so the popup's way back to the panel is a weak handle.
    magazinePopupViewController->setPopupController(weakSelf<KXBaseControlPanelViewController>());
    isPoped = false;

    if (ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone) {
        returnBtn->setFrame(shareBtn->frame());
        shareBtn->setHidden(true);
    }

    // The bookmark button takes the size of the exit picture, not of its own pictures, and setup()
    // keeps that size.
    const gfx::Size exitSize = pictureSize("mg_return_btn_n.png");
    collectionButton = getButtonWithFrame({0, 0, exitSize.width, exitSize.height}, "Magazine_ShowCoNorUp.png",
                                          "Magazine_ShowCoNorDown.png", self,
                                          pressed("bookmark", &Panel::collectionBtnClicked));
    controlPanel->addSubview(collectionButton);

    collectionTableView = KXCollectionTableView::create(gfx::Rect{});
    // Transparent from the start and not yet in any view, so the first opening has something to
    // fade in from.
    collectionTableView->setAlpha(0);
    collectionTableView->setCollectionDelegate(weakSelf<KXMagazineViewController>());

    // The button leaves the bar but the object stays, because setup() still sets its frame.
    if (isHideBackBtn) {
        returnBtn->setHidden(true);
        returnBtn->removeFromSuperview();
    }

    base::NotificationCenter::defaultCenter().addObserver(self, kMagazinePageChangeRefreshTag, {},
                                                          [self](const base::Notification&) {
                                                              if (auto s = self.lock()) s->pageChangeFromSlider();
                                                          });
}

// ---- layout ----------------------------------------------------------------

void KXMagazineViewController::setup(const gfx::Rect& rect) {
    view();   // the parts exist once the view is loaded
    const float w = rect.size.width;
    const float h = rect.size.height;

    // A square area counts as vertical.
    isVerOritation = w <= h;
    collectionTableView->setIsVerOritaiton(isVerOritation);
    // In an area of 1024 by 768 the popup gets x = 701 and height 768 - 44 - 190 = 534. The y of 0
    // is its closed place; opening moves it to 44, so it then ends at 578, 190 points above the
    // bottom.
    collectionTableView->setFrame({w - kCollectionWidth, 0, kCollectionWidth, h - kBarHeight - kCollectionBottomGap});

    const gfx::Size pop = popBtn->frame().size;
    popBtn->setFrame({w / 2 - pop.width / 2, h - pop.height, pop.width, pop.height});

    bgImg->setFrame({0, 0, w, kBarHeight});
    // A hidden bar sits at y = -44, just above the visible area. Reading isPoped keeps the bar
    // shown or hidden across a new layout.
    controlPanel->setFrame({0, isPoped ? 0 : -kBarHeight, w, kBarHeight});

    const float bw = controlPanel->frame().size.width;
    const float bh = controlPanel->frame().size.height;
    const gfx::Size home = homeBtn->frame().size;
    homeBtn->setFrame({kButtonMargin, bh / 2 - home.height / 2, home.width, home.height});
    const gfx::Size share = shareBtn->frame().size;
    // Exit takes the share button's size and the second place from the right. With a bar 1024 wide
    // and both share and bookmark buttons 40 wide, exit starts at 1024 - 60 * 2 = 904 and the
    // bookmark button at 1024 - 40 - 20 = 964, which leaves 20 points between them.
    returnBtn->setFrame({bw - (share.width + kButtonMargin) * 2, bh / 2 - share.height / 2, share.width, share.height});
    const gfx::Size mark = collectionButton->frame().size;
    collectionButton->setFrame({bw - mark.width - kButtonMargin, bh / 2 - mark.height / 2, mark.width, mark.height});

    shareBtn->setHidden(true);
}

// ---- the bar ---------------------------------------------------------------

void KXMagazineViewController::showBar() {
    const gfx::Rect bar = controlPanel->frame();
    ui::View::beginAnimations(kBarAnimation);
    ui::View::setAnimationDuration(kBarSeconds);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    controlPanel->setFrame({0, 0, bar.size.width, bar.size.height});
    ui::View::commitAnimations();
    // Set as soon as the slide is committed, not when it ends, so a press during the slide already
    // counts the bar as shown and turns it back.
    isPoped = true;
    popBtn->setHidden(true);
    if (auto t = turner()) t->disableAction();
}

void KXMagazineViewController::hideBar() {
    const gfx::Rect bar = controlPanel->frame();
    ui::View::beginAnimations(kBarAnimation);
    ui::View::setAnimationDuration(kBarSeconds);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    controlPanel->setFrame({0, -bar.size.height, bar.size.width, bar.size.height});
    ui::View::commitAnimations();
    isPoped = false;
    popBtn->setHidden(false);
    // Undoes the disableAction() of showBar(). The two calls must stay paired, or touches would
    // remain without effect on the pages after the bar has gone.
    if (auto t = turner()) t->enableAction();
}

void KXMagazineViewController::toggleBar() {
    if (!isViewLoaded()) return;
    // The bookmark popup hangs from the bar, so it closes before the bar moves.
    // collectionBtnClicked() is a toggle; the check for the selected state makes it act as a close
    // here.
    if (collectionButton->isSelected()) collectionBtnClicked();
    if (!isPoped)
        showBar();
    else
        hideBar();
}

void KXMagazineViewController::onPop() {
    toggleBar();
    // The turner is told after the bar has changed, so isPoped and its action state are already
    // the new ones when onNav() runs.
    if (auto t = turner()) t->onNav();
}

// Unlike onPop(), this does not call onNav(): the strip is already going down and only the bar has
// to follow.
void KXMagazineViewController::popDown() { toggleBar(); }

void KXMagazineViewController::onTouchInside(gfx::Point point, const ui::Event* event) {
    if (!isViewLoaded()) return;
    // Comes before both early returns below, so a touch on the strip, or one while the bar is
    // hidden, still closes an open bookmark popup.
    if (collectionButton->isSelected()) collectionBtnClicked();
    if (auto nav = navView()) {
        // The point arrives in this view's coordinates and must be converted before the navigation
        // view can test it against its own bounds.
        const gfx::Point inNav = view()->convertPointTo(point, nav.get());
        if (nav->pointInside(inNav, event)) return;
    }
    if (!isPoped) return;
    hideBar();
    if (auto t = turner()) t->popDownNav();
}

// ---- buttons ---------------------------------------------------------------

void KXMagazineViewController::onBtnHome() {
    // The page stops following the device's tilt.
    auto& accelerometer = ui::Accelerometer::shared();
    if (accelerometer.delegate()) accelerometer.clearDelegate();
    if (auto t = turner()) t->homePage();
}

void KXMagazineViewController::onBtnExit() {
    // Closing releases this panel: its release steps run now, its memory
    // stays until the end of the turn, so returning from here is safe.
    if (auto link = bookController.lock()) link->close();
}

// ---- bookmarks -------------------------------------------------------------

void KXMagazineViewController::fillCollectionPage() {
    // Reads curIndex, so callers must refresh it first. When there is no navigation view, the
    // index is outside the list or the entry has no id, the popup keeps what it had before.
    auto nav = navView();
    if (!nav) return;
    const auto* entry = magazineEntryAt(nav->allPageIdArr, curIndex);
    if (!entry || entry->empty()) return;
    // This id and the root below are references into the navigation view; the strong handle `nav`
    // keeps them valid through the method.
    const std::string& pageId = entry->front();
    const std::string& root = nav->rootpath;
    auto page = KXPageDecoder::decode(pageId, root);
    const std::string picture = bookFile(root, page->cacheImageID);

    // Both orientations start out as the page itself, and a linked page then replaces the other
    // one. If horizontal page A links to B, the ids become A for horizontal and B for vertical; if
    // A is vertical, they become B for horizontal and A for vertical. Without a link both stay A.
    std::string horId = pageId, verId = pageId;
    std::string horPath = picture, verPath = picture;
    if (!page->linkPageID.empty()) {
        auto twin = KXPageDecoder::decode(page->linkPageID, root);
        const std::string twinPicture = bookFile(root, twin->cacheImageID);
        if (!page->isVerticalPageType) {
            verId = page->linkPageID;
            verPath = twinPicture;
        } else {
            horId = page->linkPageID;
            horPath = twinPicture;
        }
    }
    collectionTableView->setCurHorPageId(horId);
    collectionTableView->setCurVerPageId(verId);
    collectionTableView->setCurHorImgPath(horPath);
    collectionTableView->setCurVerImgPath(verPath);
    collectionTableView->setCurPageTitle(page->title);
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    collectionTableView->getLocationList(entity ? entity->name : std::string{});
    collectionTableView->reloadData();
}

void KXMagazineViewController::collectionBtnClicked() {
    if (!isViewLoaded()) return;
    // The selected state of the button is the record of whether the popup is open. It flips first,
    // because the close animation's completion and the other methods that close the popup go by
    // it.
    collectionButton->setSelected(!collectionButton->isSelected());
    const bool open = collectionButton->isSelected();
    auto t = turner();
    auto nav = navView();
    // Read again at each press, since fillCollectionPage() and the check below work from this
    // index. Without a turner it falls back to 0.
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = nav ? static_cast<int>(nav->snapshots.size()) : 0;
    // No page loaded yet: only the button changes.
    if (!nav || nav->allPageIdArr.empty()) return;

    fillCollectionPage();
    // The toggle shows what is stored for the page read, whichever turner
    // turned to it.
    if (open) checkIsColleciton(curIndex);
    logMagazinePopup("bookmark", open);

    // The animation closures capture this local handle, so the popup outlives a release of the
    // member while they are held.
    auto popup = collectionTableView;
    if (open) {
        // Placed below the bar in the view's order, so the bar covers the popup's top while it
        // slides up on closing.
        view()->insertSubviewBelow(popup, controlPanel.get());
        gfx::Rect f = popup->frame();
        f.origin.y = kBarHeight;
        // Set outside the animation: opening only fades in at its place, while closing fades out
        // and also slides up to y = 0.
        popup->setFrame(f);
        ui::View::animate(kCollectionSeconds, [popup] { popup->setAlpha(1); });
    } else {
        // The completion runs later, perhaps after the panel has released its parts. With the
        // popup gone it does nothing; with just the button gone it still removes the popup.
        base::Weak<KXCollectionTableView> weakPopup = popup;
        base::Weak<ui::Button> weakButton = collectionButton;
        ui::View::animate(
            kCollectionSeconds,
            [popup] {
                popup->setAlpha(0);
                gfx::Rect f = popup->frame();
                f.origin.y = 0;
                popup->setFrame(f);
            },
            [weakPopup, weakButton](bool) {
                auto p = weakPopup.lock();
                auto b = weakButton.lock();
                // Opened again meanwhile: it stays.
                if (p && !(b && b->isSelected())) p->removeFromSuperview();
            });
    }
}

void KXMagazineViewController::pageChangeFromSlider() {
    auto t = turner();
    if (!t) return;
    curIndex = t->getCurrentPageIndex();
    // Goes through the navigation view's lists, whereas refreshPanel() uses the turner's own
    // section list.
    checkIsColleciton(curIndex);
}

void KXMagazineViewController::refreshPanel(int index, int /*count*/, bool /*enableNav*/) {
    auto t = turner();
    if (!t) return;
    // Stored even if it lies outside the section list; in that case the marks stay as they were.
    curIndex = index;
    // The turner's section list is already the new page's; the navigation
    // view's lists may still be those of the section left.
    const auto pages = t->getSectionPages();
    // The pointer leads into `pages`, so that list is held in a local until the check is done. Its
    // entries are plain page ids, while each entry of allPageIdArr is a list with the page's id in
    // front.
    if (const std::string* pageId = magazineEntryAt(pages, index)) checkPageIsCollected(*pageId);
}

void KXMagazineViewController::checkIsColleciton(int index) {
    if (!isViewLoaded()) return;
    auto nav = navView();
    if (!nav) return;
    const auto* entry = magazineEntryAt(nav->allPageIdArr, index);
    if (!entry || entry->empty()) return;
    checkPageIsCollected(entry->front());
}

void KXMagazineViewController::checkPageIsCollected(const std::string& pageId) {
    if (!isViewLoaded()) return;
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    const std::string name = entity ? entity->name : std::string{};
    // An empty id counts as not bookmarked without a look into the store. Without an entity the
    // lookup runs with an empty book name.
    const bool collected = !pageId.empty() && KXCollectionTableView::isPageCollected(name, pageId);
    addCollection(collected);
    // The button and the popup's toggle get the same value here, so they can't disagree after a
    // check.
    collectionTableView->setCollectBtnState(collected);
}

void KXMagazineViewController::addCollection(bool collected) {
    // The popup can call this as its delegate, and there is no button before the view has loaded.
    if (!collectionButton) return;
    // Both states change together: the normal picture shows while the popup is closed, the
    // selected one while it is open. If just one were set, the mark would seem to change whenever
    // the popup opens or closes.
    collectionButton->setImage(gfx::Image::named(collected ? "Magazine_ShowCoSeleUp.png" : "Magazine_ShowCoNorUp.png"),
                               kMagazineNormal);
    collectionButton->setImage(
        gfx::Image::named(collected ? "Magazine_ShowCoSeleDown.png" : "Magazine_ShowCoNorDown.png"), kMagazineSelected);
}

void KXMagazineViewController::collectionCellDidSelected(const std::string& pageId) {
    // Closes the popup before the page turns. The check matters because the call toggles: with the
    // popup already closed it would open it again.
    if (collectionButton && collectionButton->isSelected()) collectionBtnClicked();
    auto t = turner();
    if (t) {
        t->gotoPageWithPageID(pageId, true);
        // Read back from the turner after the jump, since only the turner knows at which index the
        // page id ended up.
        curIndex = t->getCurrentPageIndex();
    }
    // No lookup is needed, as the page was chosen from the bookmarks and so is marked already.
    addCollection(true);
    if (collectionTableView) collectionTableView->setCollectBtnState(true);
}

// ---- sharing ---------------------------------------------------------------

std::string KXMagazineViewController::currentSnapshotPath() const {
    auto link = bookController.lock();
    auto t = turner();
    auto nav = navView();
    // All three are needed: the link gives the book folder, the turner the index and the
    // navigation view the picture names.
    if (!link || !t || !nav) return {};
    const std::string* snapshot = magazineEntryAt(nav->snapshots, t->getCurrentPageIndex());
    return snapshot ? bookFile(link->getRootPath(), *snapshot) : std::string{};
}

void KXMagazineViewController::onShareBtn() {
    if (!isViewLoaded()) return;
    // Made once and reused by later presses; the size and the snapshot path below are set anew
    // each time.
    if (!popoverController) {
        popoverController = ui::Popover::create(magazinePopupViewController);
        popoverController->setDelegate(weakSelf<KXMagazineViewController>());
    }
    popoverController->setPopoverContentSize({kShareWidth, kShareHeight});
    const std::string path = currentSnapshotPath();
    // Has to come before the popover is shown, because the popup passes this path on to the share
    // form when its row is chosen.
    magazinePopupViewController->setSnappath(path);
    base::logEvent("panel", "share " + base::logFileName(path));
    logMagazinePopup("share", true);
    popoverController->presentFromRect(shareBtn->frame(), view().get(), ui::PopoverArrowAny, true);
}

void KXMagazineViewController::dismissPopup() {
    // The share popup calls this whenever its row is chosen, so a popover that was never made or
    // is already closed must pass without a log entry.
    if (!popoverController || !popoverController->isPopoverVisible()) return;
    logMagazinePopup("share", false);
    popoverController->dismiss(true);
}

void KXMagazineViewController::popoverControllerDidDismissPopover(ui::Popover* /*popover*/) {
    // popoverController stays set, so the next share press shows the same popover again.
    logMagazinePopup("share", false);
}

// ---- teardown --------------------------------------------------------------

void KXMagazineViewController::teardown() {
    // Goes first, so no page change can reach the panel while its parts are being released.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    // Moving the popover into a local releases the panel's hold on it when this statement ends. It
    // closes without animation, because the popup it shows is let go on the next line.
    if (auto popover = std::move(popoverController)) popover->dismiss(false);
    magazinePopupViewController.reset();
    collectionTableView.reset();
    KXBaseControlPanelViewController::teardown();
}
