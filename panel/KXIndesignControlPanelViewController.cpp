/*
 * Runs the reading panel: a top bar with buttons and popup lists, a bottom bar with a page slider,
 * and a mini view that shows the section as columns of thumbnails, one column per page and one row
 * per sub-page. viewDidLoad builds the views and subscribes to page notifications, and setup lays
 * them out, so it must come later. The handlers share curIndex, allCount and minImgOffsetArray,
 * which holds the shown row of each column. The first slider move opens the mini view, later moves
 * scroll it, and a tapped thumbnail turns the page and closes it. The turner is reached through a
 * weak link, so its absence is handled at each use.
 */
#include "panel/KXIndesignControlPanelViewController.h"

#include "panel/KXNavView.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "page/KXBookControllerLink.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/layer/Transition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr unsigned kIndesignNormal = ui::ControlStateNormal;
constexpr unsigned kIndesignSelected = ui::ControlStateSelected;

// The first four names are observed in viewDidLoad; the last is posted by the share button.
constexpr char kPageChangeRefreshTag[] = "PageChangeRefreshTag";
constexpr char kPageViewTap[] = "PageViewTap";
constexpr char kPageBeginDragging[] = "PageBeginDragging";
constexpr char kSliderPageSubPageChange[] = "SliderPageSubPageChange";
constexpr char kShareToWeibo[] = "ShareToWeibo";

void logIndesignButton(const char* name) { base::logEvent("panel", std::string("button ") + name); }

void logIndesignPopup(const std::string& name, bool open) {
    base::logEvent("panel", "popup " + name + (open ? " open" : " close"));
}

// Entry i of a list, or none when i lies outside it.
template <class T>
const T* indesignEntryAt(const std::vector<T>& list, int index) {
    // The sign is tested before the cast to an unsigned type. The pointer returned points into the
    // list itself, so it must not be used after the list has changed.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// The picture of a page header's snapshot, inside the book folder; the
// empty text when it has none or the name would leave the folder.
std::string snapshotPath(const std::string& rootPath, const std::string& imageId) {
    auto path = base::Files::mediaPath(rootPath, imageId);
    return path ? *path : std::string();
}

// The cap of 1 << 30 fits an int, so the cast cannot overflow however long the list is.
int countOf(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 1u << 30)); }

} // namespace

KXIndesignControlPanelViewController::~KXIndesignControlPanelViewController() = default;

// ---- links -----------------------------------------------------------------

base::Strong<KXPageTurner> KXIndesignControlPanelViewController::turner() const {
    // The link is locked afresh on each call and nothing is kept, so callers must be ready for
    // null whenever the book controller is gone.
    auto link = bookController.lock();
    return link ? link->getFlipController() : nullptr;
}

base::Strong<KXNavView> KXIndesignControlPanelViewController::navView() const {
    auto t = turner();
    return t ? t->getNavView() : nullptr;
}

// This name is the key under which the bookmark list is looked up, here and in checkIsColleciton.
// It is empty when the link or the entity is missing.
std::string KXIndesignControlPanelViewController::bookName() const {
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    return entity ? entity->name : std::string();
}

// A missing navigation view counts as an empty section, so callers need to handle only the value
// 0.
int KXIndesignControlPanelViewController::snapshotCount() const {
    auto nav = navView();
    return nav ? countOf(nav->snapshots.size()) : 0;
}

// ---- building --------------------------------------------------------------

void KXIndesignControlPanelViewController::viewDidLoad() {
    KXBaseControlPanelViewController::viewDidLoad();
    auto root = view();
    root->setClipsToBounds(true);
    // The button and observer handlers below lock this weak link on each call. They neither keep
    // the panel alive nor run on one that is gone.
    auto self = weakSelf<KXIndesignControlPanelViewController>();

    // The mini view's parts; they join the panel's view while it is open.
    miniPan = ui::PanGestureRecognizer::create(
        self, [this](ui::GestureRecognizer& g) { panGestureRecognizer(static_cast<ui::PanGestureRecognizer&>(g)); });
    topScrollView = ui::ScrollView::create();
    topScrollView->addGestureRecognizer(miniPan);
    topScrollView->setBackgroundColor({101 / 255.0f, 101 / 255.0f, 101 / 255.0f, 1});
    topScrollView->decelerationRate = ui::ScrollView::DecelerationRateFast;
    topScrollView->showsHorizontalScrollIndicator = false;
    topScrollView->setHidden(true);
    // The scroll view's own scrolling is off because panGestureRecognizer sets the content offset
    // itself, which lets it settle on whole columns and resist at the ends.
    topScrollView->setScrollEnabled(false);
    titleBgImg = ui::ImageView::create({0, 0, 1024, 187});
    titleBgImg->setImage(gfx::Image::named("Indesign_TitleBgImg.png"));
    titleBgImg->setAlpha(0);

    // The top bar.
    topControlPanel = ui::View::create();
    topControlPanel->setBackgroundColor(gfx::Color::black());
    root->addSubview(topControlPanel);
    topNavBackground = ui::ImageView::create({0, 0, 1024, kBarHeight});
    topNavBackground->setImage(gfx::Image::named("Indesign_TopNavBgImg.png"));
    topControlPanel->addSubview(topNavBackground);

    // Each button logs its own press; the handlers also run for closing a
    // popup from elsewhere.
    auto pressed = [self](const char* name, void (KXIndesignControlPanelViewController::*handler)()) {
        return [self, name, handler] {
            // The strong pointer holds the panel until the handler returns, even if the handler
            // gives up the last other reference to it.
            auto s = self.lock();
            if (!s) return;
            logIndesignButton(name);
            ((*s).*handler)();
        };
    };
    using Panel = KXIndesignControlPanelViewController;

    homeButton = getButtonWithFrame({0, 0, kButtonSide, kButtonSide}, "Indesign_NavHomeBtnUp.png",
                                    "Indesign_NavHomeBtnDown.png", self, pressed("home", &Panel::homeClicked));
    topControlPanel->addSubview(homeButton);

    backButton = getButtonWithFrame({kButtonSide, 0, kButtonSide, kButtonSide}, "Indesign_NavBackBtnUp.png",
                                    "Indesign_NavBackBtnDown.png", self, pressed("back", &Panel::backClicked));
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    if (entity && entity->isVerHorMode) {
        // A book with portrait and landscape pages goes back by turning.
        backButton->setFrame({kButtonSide, 0, 0, 0});
        backButton->setHidden(true);
    }
    topControlPanel->addSubview(backButton);

    // The catalogue button starts where the back button ends. With the back button shrunk to zero
    // width it takes that button's place at kButtonSide; otherwise it stands one button further
    // right.
    const gfx::Rect back = backButton->frame();
    catalogueButton =
        getButtonWithFrame({back.origin.x + back.size.width, 0, kButtonSide, kButtonSide}, "Indesign_NavCataBtnUp.png",
                           "Indesign_NavCataBtnDown.png", self, pressed("catalogue", &Panel::catalogueBtnClicked));
    topControlPanel->addSubview(catalogueButton);
    // The three popup lists are made without a frame and stay out of the view tree. setup gives
    // them their frames, and togglePopup inserts them and fades them in from alpha 0.
    catalogueTableView = CatalogueTableView::create({});
    catalogueTableView->setAlpha(0);
    catalogueTableView->setCatalogueDelegate(self);

    bookTitleLabel = ui::Label::create({142, 13, 500, 20});
    bookTitleLabel->setBackgroundColor(gfx::Color::clear());
    bookTitleLabel->setTextColor(gfx::Color::white());
    bookTitleLabel->setFont(gfx::Font::system(15));
    bookTitleLabel->setHidden(true);
    topControlPanel->addSubview(bookTitleLabel);

    collectionButton =
        getButtonWithFrame({0, 0, kButtonSide, kButtonSide}, "Indesign_ShowCoNorUp.png", "Indesign_ShowCoNorDown.png",
                           self, pressed("collection", &Panel::collectionBtnClicked));
    topControlPanel->addSubview(collectionButton);

    searchButton = getButtonWithFrame({0, 0, kButtonSide, kButtonSide}, "Indesign_SearchBtnUp.png",
                                      "Indesign_SearchBtnDown.png", self, pressed("search", &Panel::searchBtnClicked));
    topControlPanel->addSubview(searchButton);
    indesignSearchTableView = KXIndesignSearchTableView::create({});
    indesignSearchTableView->setAlpha(0);
    indesignSearchTableView->setSearchDelegate(self);

    // The two hide flags are read only here, so they must be set before the view loads. A button
    // left out stays null, and setup tests for that when it places the others.
    if (!isHideBackBtn) {
        backToShelfButton =
            getButtonWithFrame({0, 1, kButtonSide, kButtonSide - 1}, "Indesign_BackBtnUp.png",
                               "Indesign_BackBtnDown.png", self, pressed("backToShelf", &Panel::backToShelfBtnClicked));
        topControlPanel->addSubview(backToShelfButton);
    }
    if (!isHideWeiboBtn) {
        shareBtn = getButtonWithFrame({0, 1, kButtonSide, kButtonSide - 1}, "Indesign_ShareBtnUp.png",
                                      "Indesign_ShareBtnDown.png", self, pressed("share", &Panel::shareBtnClicked));
        topControlPanel->addSubview(shareBtn);
    }
    collectionTableView = KXCollectionTableView::create({});
    collectionTableView->setAlpha(0);
    collectionTableView->setCollectionDelegate(self);

    // This needs both the collection button and the collection list, as it sets the mark on each
    // of them, so it comes after the two are made.
    checkIsColleciton(0);

    // The bottom bar.
    bottomControlPanel = ui::View::create();
    bottomControlPanel->setBackgroundColor(gfx::Color::black());
    root->addSubview(bottomControlPanel);
    bottomNavBackground = ui::ImageView::create({0, 0, 1024, kBarHeight});
    bottomNavBackground->setImage(gfx::Image::named("Indesign_BottomNavBgImg.png"));
    bottomControlPanel->addSubview(bottomNavBackground);
    sliderView = KXIndesignSliderView::create({0, 0, 1024, kBarHeight});
    sliderView->setDelegate(self);
    bottomControlPanel->addSubview(sliderView);

    minImgArray.clear();
    curShowImgArray.clear();
    minImgOffsetArray.clear();

    auto& center = base::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(const base::Notification&)> fn) {
        center.addObserver(self, name, base::Value(), std::move(fn));
    };
    observe(kPageChangeRefreshTag, [self](const base::Notification&) {
        if (auto s = self.lock()) s->pageChangeFromSlider();
    });
    observe(kPageViewTap, [self](const base::Notification&) {
        if (auto s = self.lock()) s->pageTap();
    });
    observe(kPageBeginDragging, [self](const base::Notification&) {
        if (auto s = self.lock()) s->beginDragging();
    });
    // The notification's object carries the sub-page number, counted from 0.
    observe(kSliderPageSubPageChange, [self](const base::Notification& n) {
        if (auto s = self.lock()) s->sliderPageSubPageChange(n.object.asInt());
    });
}

// ---- layout ----------------------------------------------------------------

void KXIndesignControlPanelViewController::setup(const gfx::Rect& rect) {
    auto root = view();
    const float W = rect.size.width;
    const float H = rect.size.height;

    // A square area counts as portrait.
    isVerOritation = W <= H;
    collectionTableView->setIsVerOritaiton(isVerOritation);
    indesignSearchTableView->setIsVerOritaiton(isVerOritation);

    // Given again at the next opening.
    catalogueTableView->setRootPathStr({});
    indesignSearchTableView->setAllPageEntityArr({});

    if (collectionButton->isSelected()) collectionBtnClicked();
    if (searchButton->isSelected()) searchBtnClicked();
    if (catalogueButton->isSelected()) catalogueBtnClicked();

    // This flips isPoped, and beginDragging at the end of setup folds the bars if they then count
    // as shown. Bars that were folded go false, true, false; bars that were shown go true, false,
    // and the last call does nothing. Either way setup ends with the bars folded. The popups are
    // closed just before, since pageTap would otherwise close one of them and not fold the bars.
    toolBarControl();

    if (isMinView) {
        // Built afresh for the new size at the next opening. It closes on
        // the page shown, as Esc and a page key close it: the index it
        // showed names no page the reader sees.
        dropMiniView();
        // The thumbnails are already gone, so changeToFullView skips their transforms and only
        // resets the scroll view and the title strip.
        closeMiniViewOnPageShown();
    }

    bookTitleLabel->setText(bookName());

    // toolBarControl moves the bars by their own height from wherever they stand. These frames
    // must therefore agree with isPoped, or the next toggle would leave a bar in the wrong place.
    if (isPoped) {
        topControlPanel->setFrame({0, 0, W, kBarHeight});
        bottomControlPanel->setFrame({0, H - kBarHeight, W, kBarHeight});
    } else {
        topControlPanel->setFrame({0, -kBarHeight, W, kBarHeight});
        bottomControlPanel->setFrame({0, H, W, kBarHeight});
    }
    sliderView->setFrame({0, 0, W, kBarHeight});
    bottomNavBackground->setFrame({0, 0, W, kBarHeight});

    // The lists rest at y 0 while closed; togglePopup moves an opened one down to kBarHeight,
    // under the top bar. The catalogue stands at the left edge, the other two share the right.
    catalogueTableView->setFrame({0, 0, kPopupWidth, H - kBarHeight});
    collectionTableView->setFrame({W - kPopupWidth, 0, kPopupWidth, H - kBarHeight});
    indesignSearchTableView->setFrame({W - kPopupWidth, 0, kPopupWidth, H - kBarHeight});

    // From the right edge: bookmark, search, share, back-to-shelf; a
    // missing button leaves no gap.
    auto placeX = [](ui::Button& button, float x) {
        gfx::Rect f = button.frame();
        f.origin.x = x;
        button.setFrame(f);
    };
    // Each button is placed from its right neighbour, so the order of these calls matters. Counted
    // in button widths from the right edge, bookmark starts at 1, search at 2, share at 3 and
    // back-to-shelf at 4, or at 3 when there is no share button.
    placeX(*collectionButton, W - kButtonSide);
    placeX(*searchButton, collectionButton->frame().origin.x - kButtonSide);
    if (shareBtn) placeX(*shareBtn, searchButton->frame().origin.x - kButtonSide);
    if (backToShelfButton)
        placeX(*backToShelfButton,
               (shareBtn ? shareBtn->frame().origin.x : searchButton->frame().origin.x) - kButtonSide);

    topScrollView->setFrame({0, 0, W, H});
    titleBgImg->setFrame({0, 17, W, 187});

    // Space and width together make W * kMiniScale, exactly one page after scaling. This sum is
    // the pitch by which the pan and slider code turn a column index into a scroll offset, so the
    // two shares, 0.1 and 0.9, must keep adding up to 1.
    miniPicSpace = static_cast<float>(double(W) * kMiniScale * 0.1);
    miniPicWidth = static_cast<float>(double(W) * kMiniScale * 0.9);
    miniOffset = 2.0f;

    // Pictures and measures by screen size, first match.
    struct BySize {
        float width;
        float height; // 0: any
        const char* bottom;
        const char* title;
        float titleHeight;
        float labelWidth; // 0: unchanged
        float scrollTop;
    };
    // The order of the rows counts, as a special height must come before the same width with any
    // height. A 320 by 568 screen fails the third row on height and takes the fourth, with a title
    // strip 155 high; a 375 wide one falls through to the last row, which matches everything.
    static const BySize kBySize[] = {
        {1024, 0, "Indesign_BottomNavBgImg.png", "Indesign_TitleBgImg.png", 187, 0, -55},
        {768, 0, "Indesign_BottomNavBgImgPro.png", "Indesign_TitleBgImgPro.png", 187, 0, -135},
        {320, 480, "Indesign_BottomNavBgImgPro4Ver.png", "Indesign_TitleBgImg4Ver.png", 122, 150, -24},
        {320, 0, "Indesign_BottomNavBgImgPro4Ver.png", "Indesign_TitleBgImg5Ver.png", 155, 150, -21},
        {480, 0, "Indesign_BottomNavBgImgPro4Hor.png", "Indesign_TitleBgImg4Hor.png", 120, 200, 30},
        {0, 0, "Indesign_BottomNavBgImgPro5Hor.png", "Indesign_TitleBgImg5Hor.png", 120, 200, 30},
    };
    for (const auto& row : kBySize) {
        if (row.width != 0 && row.width != W) continue;
        if (row.height != 0 && row.height != H) continue;
        bottomNavBackground->setImage(gfx::Image::named(row.bottom));
        titleBgImg->setImage(gfx::Image::named(row.title));
        titleBgImg->setFrame({0, 17, W, row.titleHeight});
        if (row.labelWidth != 0) bookTitleLabel->setFrame({142, 13, row.labelWidth, 20});
        miniScrollTop = row.scrollTop;
        break;
    }

    // One title label at a time: the one an earlier layout made goes.
    if (pageTitleLab) pageTitleLab->removeFromSuperview();
    pageTitleLab = ui::Label::create({0, 0, 500, 100});
    pageTitleLab->setCenter(titleBgImg->center());
    pageTitleLab->setTextColor(gfx::Color::white());
    pageTitleLab->setTextAlignment(gfx::TextAlignment::Center);
    titleBgImg->addSubview(pageTitleLab);

    beginDragging();
    (void)root;
}

// ---- notifications ---------------------------------------------------------

void KXIndesignControlPanelViewController::fillOffsetsIfEmpty() {
    // Only an empty list is filled, one row 0 for each page, from the allCount of the moment.
    // Callers refresh allCount first, and a list made for another section has to be cleared before
    // this has any effect.
    if (minImgOffsetArray.empty()) minImgOffsetArray.assign(static_cast<std::size_t>(std::max(allCount, 0)), 0);
}

// Joins the two indexes: curIndex picks the page and minImgOffsetArray the row within it. With
// curIndex 3 and row 1 there, the result is the second id of the fourth page. A missing navigation
// view or an index outside its list gives the empty text.
std::string KXIndesignControlPanelViewController::shownPageId() {
    fillOffsetsIfEmpty();
    auto nav = navView();
    if (!nav) return {};
    const int* row = indesignEntryAt(minImgOffsetArray, curIndex);
    const auto* ids = indesignEntryAt(nav->allPageIdArr, curIndex);
    if (!row || !ids) return {};
    const std::string* id = indesignEntryAt(*ids, *row);
    return id ? *id : std::string();
}

void KXIndesignControlPanelViewController::sliderPageSubPageChange(int subPage) {
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
    fillOffsetsIfEmpty();
    // Sub-page 0 is stored as row 1, which leaves row 0 for the first id of the page. An index
    // outside the list changes nothing.
    if (curIndex >= 0 && static_cast<std::size_t>(curIndex) < minImgOffsetArray.size())
        minImgOffsetArray[static_cast<std::size_t>(curIndex)] = subPage + 1;
}

void KXIndesignControlPanelViewController::pageChangeFromSlider() {
    // Rows remembered for the page before must not pick a sub-page of the new one.
    // checkIsColleciton below finds the list empty and fills it again with zeros, provided the
    // section has pages.
    minImgOffsetArray.clear();
    isPageChange = true;
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
    checkIsColleciton(curIndex);
    // The slider names the page shown whenever it changes, also while the
    // bars show (a key, the home or back button, a kept key's turn).
    if (!sliderView->slider->isTracking()) changeSliderValue(isPoped);
}

// Unlike pageTap, this never brings the bars up: with the bars folded it does nothing. With a
// popup open it closes just the popup and leaves the bars, so callers that want both gone close
// the popup first.
void KXIndesignControlPanelViewController::beginDragging() {
    if (isPoped) pageTap();
}

// The button handlers are toggles, so calling one while its button is selected closes its list.
// One branch is enough because togglePopup closes the others before it opens a list. The result
// tells whether something was closed.
bool KXIndesignControlPanelViewController::closeOpenPopup() {
    if (collectionButton->isSelected()) collectionBtnClicked();
    else if (searchButton->isSelected()) searchBtnClicked();
    else if (catalogueButton->isSelected()) catalogueBtnClicked();
    else return false;
    return true;
}

// A tap does one thing at a time: it closes an open popup, or else shows or folds the bars.
void KXIndesignControlPanelViewController::pageTap() {
    if (!closeOpenPopup()) toolBarControl();
}

// ---- keys ------------------------------------------------------------------

void KXIndesignControlPanelViewController::pageKeyPressed() {
    // A finger on the page slider holds the bars and the mini view: the
    // slider's next move would open the mini view again under folded bars.
    if (sliderView->slider->isTracking()) return;
    // Bars folded away over an open mini view would leave it with no way
    // back but a thumbnail.
    if (isMinView) closeMiniViewOnPageShown();
    beginDragging();
}

// One press undoes one layer, a popup before the mini view. The result is false when neither was
// open, so the caller can tell that the key was not used.
bool KXIndesignControlPanelViewController::onEscape() {
    if (closeOpenPopup()) return true;
    if (!isMinView) return false;
    closeMiniViewOnPageShown();
    return true;
}

// The page comes from the turner, because the slider may have moved curIndex to a column without
// turning to it. Without a turner the last index stays. Index and count are set first, as the
// scroll offset, the bookmark mark and the slider are worked out from them.
void KXIndesignControlPanelViewController::closeMiniViewOnPageShown() {
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : curIndex;
    allCount = snapshotCount();
    checkIsColleciton(curIndex);
    changeToFullView(curIndex);
    changeSliderValue(true);
}

// ---- bars and buttons ------------------------------------------------------

void KXIndesignControlPanelViewController::toolBarControl() {
    // Before the bars come up the slider is put on the current index, without animation because it
    // is still off the screen.
    if (!isPoped) {
        allCount = snapshotCount();
        changeSliderValue(false);
    }
    const bool hide = isPoped;
    // The flag changes at once and not when the animation ends, so a second toggle during the
    // slide already works from the new state.
    isPoped = !isPoped;
    auto top = topControlPanel;
    auto bottom = bottomControlPanel;
    // Both bars move by their own height from the frame they have, the top one upwards and the
    // bottom one downwards when hiding.
    ui::View::animate(kBarDuration, 0, ui::AnimationOptionCurveEaseIn, [top, bottom, hide] {
        gfx::Rect t = top->frame();
        gfx::Rect b = bottom->frame();
        t.origin.y += hide ? -t.size.height : t.size.height;
        b.origin.y += hide ? b.size.height : -b.size.height;
        top->setFrame(t);
        bottom->setFrame(b);
    });
}

void KXIndesignControlPanelViewController::homeClicked() {
    if (auto t = turner()) t->homePage();
}

void KXIndesignControlPanelViewController::backClicked() {
    if (auto t = turner()) t->returnToLastPage(true);
}

void KXIndesignControlPanelViewController::backToShelfBtnClicked() {
    // Closing releases this panel: its release steps run now, its memory
    // stays until the end of the turn, so returning from here is safe.
    if (auto link = bookController.lock()) link->close();
}

void KXIndesignControlPanelViewController::shareBtnClicked() {
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
    // The current page's own thumbnail, inside the book folder; the empty
    // path when it has none or the index lies outside the list.
    std::string path;
    if (auto nav = navView())
        if (const std::string* snapshot = indesignEntryAt(nav->snapshots, curIndex))
            path = snapshotPath(nav->rootpath, *snapshot);
    base::logEvent("panel", "share " + base::logFileName(path));
    base::Value request;
    request.set("path", path);
    request.set("content", "应用分享");
    request.set("type", 8);
    // The request goes out even when the path is empty, so an observer has to expect a share
    // without a picture.
    base::NotificationCenter::defaultCenter().post(kShareToWeibo, request);
}

// ---- popups ----------------------------------------------------------------

void KXIndesignControlPanelViewController::togglePopup(ui::Button& button, const base::Strong<ui::View>& popup,
                                                       const std::string& name, bool goToMiniPage,
                                                       const std::function<void()>& closeOthers,
                                                       const std::function<void()>& afterToggle) {
    // The three list buttons share this method for opening and for closing; the button's selected
    // state decides which it is.
    if (isMinView) {
        // Leave the mini view on the page it shows.
        if (goToMiniPage)
            if (auto t = turner()) t->gotoPageWithPageID(shownPageId(), false);
        // This clears isMinView before the other lists are closed, so the nested calls that
        // closeOthers makes do not leave the mini view a second time.
        changeToFullView(curIndex);
    }
    // The others must close before this button flips. Opening search over an open catalogue calls
    // catalogueBtnClicked, whose own closeOthers looks at the search button; were that already
    // selected, it would be toggled back and the two handlers would call each other.
    closeOthers();
    button.setSelected(!button.isSelected());
    const bool open = button.isSelected();
    logIndesignPopup(name, open);
    // This runs after the flip, so it can ask the button whether the list is opening, and before
    // the animation, so the list is filled by the time it fades in.
    if (afterToggle) afterToggle();

    auto root = view();
    auto bottom = bottomControlPanel;
    base::Weak<ui::Button> weakButton = std::static_pointer_cast<ui::Button>(button.shared_from_this());
    if (open) {
        // Under the top bar in the stacking, so the list slides away beneath the bar when it
        // closes. Its y is set outside the animation, so opening only fades while closing fades
        // and slides.
        root->insertSubviewBelow(popup, topControlPanel.get());
        gfx::Rect f = popup->frame();
        f.origin.y = kBarHeight;
        popup->setFrame(f);
        ui::View::animate(
            kPopupDuration,
            [bottom, popup] {
                bottom->setAlpha(0);
                popup->setAlpha(1);
            },
            [bottom, weakButton](bool) {
                // Not when the popup was closed again meanwhile.
                auto b = weakButton.lock();
                if (b && b->isSelected()) bottom->setHidden(true);
            });
    } else {
        // The opening hid the bar at its end, so it has to be made visible before its alpha can be
        // seen to rise.
        bottom->setHidden(false);
        ui::View::animate(
            kPopupDuration,
            [bottom, popup] {
                bottom->setAlpha(1);
                popup->setAlpha(0);
                gfx::Rect f = popup->frame();
                f.origin.y = 0;
                popup->setFrame(f);
            },
            [popup, weakButton](bool) {
                // Not when the popup was opened again meanwhile.
                auto b = weakButton.lock();
                if (b && !b->isSelected()) popup->removeFromSuperview();
            });
    }
}

// Collection and search call this first, as the page id looked up for the popup depends on
// curIndex and the offsets may be filled from allCount.
void KXIndesignControlPanelViewController::preparePageForPopup() {
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
}

void KXIndesignControlPanelViewController::catalogueBtnClicked() {
    if (auto nav = navView()) {
        catalogueTableView->setRootPathStr(nav->rootpath);
        catalogueTableView->setSnapshotsArray(nav->snapshots);
        catalogueTableView->setTitleArray(nav->snapTitles);
    }
    fillCatalogueDescriptions();
    // The marks come from the stored list, whether or not the bookmark
    // popup has loaded it since the book opened.
    collectionTableView->getLocationList(bookName());
    catalogueTableView->setCollectionArr(collectionTableView->collectionArr);
    // The rows are reloaded last, once paths, titles, descriptions and bookmarks are set, so that
    // they are built from one matching set of lists.
    catalogueTableView->reloadData();
    togglePopup(*catalogueButton, catalogueTableView, "catalogue", true,
                [this] {
                    if (collectionButton->isSelected()) collectionBtnClicked();
                    if (searchButton->isSelected()) searchBtnClicked();
                },
                {});
}

void KXIndesignControlPanelViewController::fillCatalogueDescriptions() {
    auto nav = navView();
    if (!nav) return;
    // One description per row: the pages of the current section, in the
    // order of their snapshots and titles.
    std::vector<std::string> descriptions;
    descriptions.reserve(nav->allPageIdArr.size());
    for (const auto& ids : nav->allPageIdArr) {
        // A page without ids or one that cannot be decoded still adds an empty text. Leaving it
        // out would shift the descriptions after it against the snapshots and titles, which are
        // matched by position.
        auto page = ids.empty() ? nullptr : KXPageDecoder::decode(ids.front(), nav->rootpath);
        descriptions.push_back(page ? page->description : std::string());
    }
    catalogueTableView->setDescArray(std::move(descriptions));
}

void KXIndesignControlPanelViewController::collectionBtnClicked() {
    preparePageForPopup();
    // The toggle shows whether the page shown is bookmarked now, whichever
    // turner changed the page.
    if (!collectionButton->isSelected()) checkIsColleciton(curIndex);
    togglePopup(
        *collectionButton, collectionTableView, "collection", true,
        [this] {
            if (catalogueButton->isSelected()) catalogueBtnClicked();
            if (searchButton->isSelected()) searchBtnClicked();
        },
        [this] { fillCollectionPage(); });
}

void KXIndesignControlPanelViewController::fillCollectionPage() {
    auto nav = navView();
    const std::string rootPath = nav ? nav->rootpath : std::string();
    const std::string pageId = shownPageId();
    auto page = pageId.empty() ? nullptr : KXPageDecoder::decode(pageId, rootPath);
    const std::string ownId = page ? page->entityid : std::string();
    const std::string ownPath = page ? snapshotPath(rootPath, page->cacheImageID) : std::string();
    // A page without a linked one stands for both orientations, so both pairs start out with its
    // own id and picture. With no page at all they are empty.
    std::string verId = ownId, horId = ownId, verPath = ownPath, horPath = ownPath;
    // A portrait page "a" linked to "b" gives the vertical id "a" and the horizontal id "b"; a
    // landscape page gives the reverse. If the linked page cannot be decoded its id is still used,
    // but its picture path is empty.
    if (page && !page->linkPageID.empty()) {
        auto twin = KXPageDecoder::decode(page->linkPageID, rootPath);
        const std::string twinPath = twin ? snapshotPath(rootPath, twin->cacheImageID) : std::string();
        if (page->isVerticalPageType) {
            verId = ownId;
            horId = page->linkPageID;
            horPath = twinPath;
            verPath = ownPath;
        } else {
            horId = ownId;
            verId = page->linkPageID;
            horPath = ownPath;
            verPath = twinPath;
        }
    }
    collectionTableView->setCurVerPageId(verId);
    collectionTableView->setCurHorPageId(horId);
    collectionTableView->setCurHorImgPath(horPath);
    collectionTableView->setCurVerImgPath(verPath);
    collectionTableView->setCurPageTitle(page ? page->title : std::string());
    // No page gives no description at all, which the list can tell apart from a page whose
    // description is empty.
    collectionTableView->setCurPageDesc(page ? std::optional<std::string>(page->description) : std::nullopt);
    collectionTableView->getLocationList(bookName());
    collectionTableView->reloadData();
}

void KXIndesignControlPanelViewController::searchBtnClicked() {
    preparePageForPopup();
    togglePopup(
        *searchButton, indesignSearchTableView, "search", true,
        [this] {
            if (catalogueButton->isSelected()) catalogueBtnClicked();
            if (collectionButton->isSelected()) collectionBtnClicked();
        },
        [this] {
            // The field of an opened list takes the typing at once; a closed
            // list keeps no typing focus, and the keys turn pages again.
            if (searchButton->isSelected()) indesignSearchTableView->curSearchBar->becomeFirstResponder();
            else indesignSearchTableView->curSearchBar->resignFirstResponder();
            // The search covers every section of the book, so the list need not change with the
            // section. It is decoded when found empty and then kept until setup empties it.
            if (indesignSearchTableView->allPageEntityArr.empty()) fillSearchPages();
        });
}

void KXIndesignControlPanelViewController::fillSearchPages() {
    indesignSearchTableView->reloadData();
    auto nav = navView();
    if (!nav) return;
    std::vector<std::shared_ptr<KXPageEntity>> pages;
    for (const auto& section : nav->allSectionPageId)
        for (const auto& ids : section) {
            // Only the first id of a page is taken, so its further sub-pages do not appear as
            // entries of their own. Unlike the catalogue, this list needs no match by position, so
            // gaps may close up.
            if (ids.empty()) continue;
            // A page the pack lacks is left out.
            if (auto page = KXPageDecoder::decode(ids.front(), nav->rootpath)) pages.push_back(page);
        }
    indesignSearchTableView->setAllPageEntityArr(std::move(pages));
    indesignSearchTableView->setRootPath(nav->rootpath);
}

void KXIndesignControlPanelViewController::catalogueCellDidSelected(int row) {
    // The popup has to close first: with it still open, beginDragging would close the popup and
    // leave the bars up. The two handlers below keep the same order.
    if (catalogueButton->isSelected()) catalogueBtnClicked();
    beginDragging();
    // With the rows cleared, the page chosen starts from row 0 and not from a sub-page seen
    // earlier.
    minImgOffsetArray.clear();
    if (auto t = turner()) {
        const auto pages = t->getSectionPages();
        // A row outside the section's page list turns no page.
        if (const std::string* id = indesignEntryAt(pages, row)) t->gotoPageWithPageID(*id, true);
    }
    checkIsColleciton(row);
    changeSliderValue(true);
}

void KXIndesignControlPanelViewController::searchCellDidSelected(const std::string& pageId) {
    if (searchButton->isSelected()) searchBtnClicked();
    beginDragging();
    minImgOffsetArray.clear();
    auto t = turner();
    if (t) t->gotoPageWithPageID(pageId, true);
    // Index and count are read after the turn, because a found page can lie in another section
    // with another number of pages.
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
    changeSliderValue(true);
}

void KXIndesignControlPanelViewController::collectionCellDidSelected(const std::string& pageId) {
    if (collectionButton->isSelected()) collectionBtnClicked();
    beginDragging();
    minImgOffsetArray.clear();
    auto t = turner();
    if (t) t->gotoPageWithPageID(pageId, true);
    curIndex = t ? t->getCurrentPageIndex() : 0;
    allCount = snapshotCount();
    // The entry came from the bookmark list, so the page is marked as bookmarked without searching
    // the stored list again.
    addCollection(true);
    collectionTableView->setCollectBtnState(true);
    changeSliderValue(true);
}

// Finds the id of the row shown in that column, looks for it in the stored bookmarks and sets the
// mark on the button and the list. Besides that it fills an empty minImgOffsetArray, which several
// callers count on after clearing it. An empty section, a missing navigation view or an index
// without an id returns early and leaves the mark as it was.
void KXIndesignControlPanelViewController::checkIsColleciton(int index) {
    if (minImgOffsetArray.empty()) {
        allCount = snapshotCount();
        if (allCount == 0) return;
        fillOffsetsIfEmpty();
    }
    auto nav = navView();
    if (!nav) return;
    const int* row = indesignEntryAt(minImgOffsetArray, index);
    const auto* ids = indesignEntryAt(nav->allPageIdArr, index);
    const std::string* pageId = (row && ids) ? indesignEntryAt(*ids, *row) : nullptr;
    if (!pageId) return;
    bool collected = false;
    // The stored list is read again on each call, so a bookmark added or removed elsewhere shows
    // the next time a page is checked.
    for (const auto& record : KXCollectionTableView::storedList(bookName()))
        if (record.isPage(*pageId)) {
            collected = true;
            break;
        }
    addCollection(collected);
    if (collectionTableView) collectionTableView->setCollectBtnState(collected);
}

// Despite the name nothing is stored here: only the button's pictures change, for its normal and
// its selected state.
void KXIndesignControlPanelViewController::addCollection(bool collected) {
    if (!collectionButton) return;
    collectionButton->setImage(gfx::Image::named(collected ? "Indesign_ShowCoSeleUp.png" : "Indesign_ShowCoNorUp.png"),
                               kIndesignNormal);
    collectionButton->setImage(
        gfx::Image::named(collected ? "Indesign_ShowCoSeleDown.png" : "Indesign_ShowCoNorDown.png"), kIndesignSelected);
}

// ---- page slider and mini view ---------------------------------------------

void KXIndesignControlPanelViewController::changeSliderValue(bool animated) {
    // A section of one page (or none) keeps the slider at its start.
    const float value = allCount > 1 ? static_cast<float>(double(curIndex) / double(allCount - 1)) : 0.0f;
    // The log tells where the panel puts the thumb, when it moves it.
    if (value != sliderView->slider->value())
        base::logEvent("panel", "slider index=" + std::to_string(curIndex) + " count=" + std::to_string(allCount));
    // The first page gives 0 and the last 1; index 3 of 7 pages gives 3 / 6 = 0.5. Callers bring
    // curIndex and allCount up to date beforehand.
    sliderView->setSliderValue(value, animated);
}

void KXIndesignControlPanelViewController::sliderValueChanged(float value) {
    // The move that opens the mini view is not used as a position, since the view opens on the
    // turner's page. The end of the opening animation picks up any later move.
    if (!isMinView) {
        miniViewButtonClicked();
        return;
    }
    // Set during the opening animation, whose scrolling a new offset would disturb.
    if (isDecelerating) return;
    if (allCount <= 0) return;
    const float v = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
    // The track is cut into allCount equal parts: with 7 pages 0.5 gives 3.5 and so index 3, the
    // same index for which changeSliderValue puts the thumb at 0.5. The value 1 is taken apart
    // because 7 * 1 would name a page past the end.
    int index = v >= 1.0f ? allCount - 1 : static_cast<int>(float(allCount) * v);
    index = std::clamp(index, 0, allCount - 1);
    const float pitch = miniPicWidth + miniPicSpace;
    auto scroll = topScrollView;
    // The block captures locals by reference and sets the curIndex read just after it, so it
    // relies on animate running it before returning. Only the completion blocks elsewhere run
    // later, and they hold weak or copied values.
    ui::View::animate(kBarDuration, [&] {
        scroll->setContentOffset({float(index) * pitch, 0});
        curIndex = index;
        checkIsColleciton(index);
        auto nav = navView();
        const std::string* pageTitle = nav ? indesignEntryAt(nav->snapTitles, index) : nullptr;
        pageTitleLab->setText(pageTitle ? *pageTitle : std::string());
    });
    loadImgAtIndex(curIndex, true);
}

void KXIndesignControlPanelViewController::miniViewButtonClicked() {
    auto t = turner();
    curIndex = t ? t->getCurrentPageIndex() : 0;
    checkIsColleciton(curIndex);

    auto nav = navView();
    // The thumbnails kept from the last opening belong to another section, so they are dropped and
    // built again below. The flag is cleared here because this is where it has been acted on.
    if (nav && nav->isSectionChange) {
        nav->isSectionChange = false;
        minImgArray.clear();
        curShowImgArray.clear();
        if (miniView) miniView->removeFromSuperview();
        miniView.reset();
    }

    const gfx::Size size = topScrollView->frame().size;
    const float W = size.width;
    const float H = size.height;
    if (miniView) {
        // The thumbnails are kept between openings and only moved. Columns other than the current
        // one go back to row 0.
        for (std::size_t i = 0; i < minImgOffsetArray.size(); ++i) {
            int r = minImgOffsetArray[i];
            if (static_cast<int>(i) != curIndex || isPageChange) {
                isPageChange = false;
                r = 0;
                minImgOffsetArray[i] = 0;
            }
            // The list of rows can be longer than the list of columns built, so a row without
            // thumbnails is passed over.
            if (i >= minImgArray.size()) continue;
            int j = 0;
            for (const auto& thumb : minImgArray[i]) {
                gfx::Rect f = thumb->frame();
                // The shown row r lands at y 0, with earlier rows above and later ones below. With
                // a height of 1000 and r = 1, the rows stand at -900, 0 and 900.
                f.origin.y = f.size.height * 0.9f * float(j - r);
                thumb->setFrame(f);
                ++j;
            }
        }
    } else {
        miniView = ui::View::create();
        topScrollView->addSubview(miniView);
        auto self = weakSelf<KXIndesignControlPanelViewController>();
        for (int i = 0; i < allCount; ++i) {
            int r = 0;
            // A row remembered for this page is kept; for a page beyond the end of the list a 0 is
            // added, so the list ends up with an entry for each column built.
            if (static_cast<std::size_t>(i) < minImgOffsetArray.size())
                r = minImgOffsetArray[static_cast<std::size_t>(i)];
            else minImgOffsetArray.push_back(0);
            std::vector<base::Strong<KXIndesignThumbButton>> column;
            const auto* files = nav ? indesignEntryAt(nav->snapshotsIndesign, i) : nullptr;
            const int rows = files ? countOf(files->size()) : 0;
            for (int j = 0; j < rows; ++j) {
                auto thumb = KXIndesignThumbButton::create(i, j);
                // Column 2, row 5 gives 205. The number is unambiguous for fewer than 100 rows;
                // selectBtnClicked goes by the thumbnail's column field instead.
                thumb->tag = i * 100 + j;
                thumb->setBackgroundColor(gfx::Color::gray());
                thumb->adjustsImageWhenHighlighted = false;
                // A strong pointer here would sit in the thumbnail's own handler and make the
                // thumbnail hold itself.
                ui::Button* raw = thumb.get();
                thumb->addTarget(
                    self,
                    [self, raw] {
                        if (auto s = self.lock()) s->selectBtnClicked(static_cast<KXIndesignThumbButton&>(*raw));
                    },
                    ui::ControlEventTouchUpInside);
                thumb->setFrame({W * float(i), H * 0.9f * float(j - r), W, H});
                miniView->addSubview(thumb);
                column.push_back(thumb);
            }
            // A page without pictures adds an empty column, so that a position in minImgArray
            // stays the page index.
            minImgArray.push_back(std::move(column));
        }
        const gfx::Size content{W * float(allCount) + (miniPicWidth + miniPicSpace) * 2, H};
        topScrollView->setContentSize(content);
        miniView->setFrame({0, 0, content.width, content.height});
    }
    changeToMiniView();
}

void KXIndesignControlPanelViewController::changeToMiniView() {
    loadImgAtIndex(curIndex, false);
    // From here until the animation's end slider moves are held back. isMinView is set at once, so
    // a move in that time does not open the view again.
    isDecelerating = true;
    isMinView = true;
    sliderValueAtOpening_ = sliderView->slider->value();

    auto root = view();
    // The title strip goes in first, because the scroll view is then placed below it. From the top
    // the order is bar, strip, scroll view.
    root->insertSubviewBelow(titleBgImg, topControlPanel.get());
    topScrollView->setHidden(false);
    root->insertSubviewBelow(topScrollView, titleBgImg.get());

    const float W = topScrollView->frame().size.width;
    const float H = topScrollView->frame().size.height;
    const float pitch = miniPicWidth + miniPicSpace;
    topScrollView->setContentSize({W * float(snapshotCount()) * float(kMiniScale) + pitch * 2, H});
    // Scrolling starts at the current page in full size and ends at the same page in mini size, so
    // the page seems to shrink where it is. For index 2 and W 1000 the offset runs from 2000 to
    // 2000 * kMiniScale, which is two pitches.
    topScrollView->setContentOffset({W * float(curIndex), 0});

    auto self = weakSelf<KXIndesignControlPanelViewController>();
    ui::View::animate(
        kMiniOpenDuration,
        [&] {
            if (miniView) {
                // Two scales multiply: each thumbnail shrinks about its own centre, which opens
                // gaps between neighbours, and then the whole strip shrinks by kMiniScale.
                for (const auto& sub : miniView->subviews())
                    sub->setTransform(gfx::AffineTransform::scale(kThumbScale, kThumbScale));
                miniView->setTransform(gfx::AffineTransform::scale(kMiniScale, kMiniScale));
                gfx::Rect f = miniView->frame();
                f.origin.x = miniPicWidth + miniPicSpace * 0.75f - miniOffset;
                // The shift down is added to the y the frame has now, and changeToFullView takes
                // the same amount off again. Change the two together, or the strip drifts with
                // each opening.
                f.origin.y += miniScrollTop;
                miniView->setFrame(f);
            }
            topScrollView->setContentOffset({W * float(curIndex) * float(kMiniScale), 0});
            titleBgImg->setAlpha(0.9f);
        },
        [self](bool) {
            auto s = self.lock();
            if (!s) return;
            s->isDecelerating = false;
            if (s->miniView) {
                gfx::Rect f = s->miniView->frame();
                // Made three times as high once open; changeToFullView divides by 3 again before
                // it closes, so these factors have to match.
                f.size.height *= 3;
                s->miniView->setFrame(f);
            }
            // The slider moved on while the opening held its moves back (a
            // quick drag): the mini view takes where it is now, as a move.
            const float value = s->sliderView->slider->value();
            if (s->isMinView && value != s->sliderValueAtOpening_) s->sliderValueChanged(value);
        });
}

void KXIndesignControlPanelViewController::changeToFullView(int index) {
    // Cleared first, because the completion block below uses this flag to tell whether the view
    // was opened again in the meantime.
    isMinView = false;
    const float W = topScrollView->frame().size.width;
    const float H = topScrollView->frame().size.height;
    // Back to full-size measures, one W for each page, to suit the offset W * index that the
    // animation ends on.
    topScrollView->setContentSize({W * float(snapshotCount()), H});
    if (miniView) {
        gfx::Rect f = miniView->frame();
        f.size.height /= 3;
        miniView->setFrame(f);
    }
    auto self = weakSelf<KXIndesignControlPanelViewController>();
    ui::View::animate(
        kMiniCloseDuration, 0, ui::AnimationOptionCurveEaseIn,
        [&] {
            if (miniView) {
                for (const auto& sub : miniView->subviews()) sub->setTransform(gfx::AffineTransform());
                miniView->setTransform(gfx::AffineTransform());
                gfx::Rect f = miniView->frame();
                f.origin.x = 0;
                f.origin.y -= miniScrollTop;
                miniView->setFrame(f);
            }
            topScrollView->setContentOffset({W * float(index), 0});
            titleBgImg->setAlpha(0);
        },
        [self](bool) {
            auto s = self.lock();
            // Not when the mini view was opened again meanwhile.
            if (!s || s->isMinView) return;
            // Only the strip and the scroll view leave the tree; the thumbnails stay in miniView
            // for the next opening, when changeToMiniView inserts both views again.
            s->titleBgImg->removeFromSuperview();
            s->topScrollView->setHidden(true);
            s->topScrollView->removeFromSuperview();
        });
}

// Both lists hold strong references to the thumbnails, so both are emptied along with the view. A
// null miniView makes the next opening build everything again.
void KXIndesignControlPanelViewController::dropMiniView() {
    curShowImgArray.clear();
    minImgArray.clear();
    if (miniView) miniView->removeFromSuperview();
    miniView.reset();
}

void KXIndesignControlPanelViewController::selectBtnClicked(const KXIndesignThumbButton& button) {
    // The thumbnail's own column: the shown row of that column is taken,
    // whichever row was tapped.
    const int column = button.column;
    auto nav = navView();
    fillOffsetsIfEmpty();
    const int* row = indesignEntryAt(minImgOffsetArray, column);
    const auto* ids = nav ? indesignEntryAt(nav->allPageIdArr, column) : nullptr;
    const std::string* pageId = (row && ids) ? indesignEntryAt(*ids, *row) : nullptr;
    // If the column has no id for its row, no page is turned, but the mini view still closes on
    // that column.
    if (pageId)
        if (auto t = turner()) t->gotoPageWithPageID(*pageId, true);
    checkIsColleciton(column);
    changeToFullView(column);
    pageTap();
    changeSliderValue(true);
}

void KXIndesignControlPanelViewController::panGestureRecognizer(ui::PanGestureRecognizer& recognizer) {
    const float pitch = miniPicWidth + miniPicSpace;
    // The offset of the last column: 5 pages at a pitch of 300 end at 1200. With one page it is 0,
    // so each position counts as an edge and a drag only springs back.
    const float last = float(allCount - 1) * pitch;
    const float x = topScrollView->contentOffset().x;
    const bool atEdge = x <= 0 || x >= last;
    gfx::Point t = recognizer.translation(view().get());

    switch (recognizer.state()) {
    // At either end the strip follows the finger at a quarter of its travel, so 40 of drag moves
    // it by 10. The starting value is scaled in the same way, to keep the first difference from
    // jumping.
    case ui::GestureState::Began: lastOffsizeX = atEdge ? t.x / 4 : t.x; break;
    case ui::GestureState::Changed:
        if (atEdge) {
            t.x /= 4;
            t.y /= 4;
        }
        // The offset runs against the finger. At offset 600, a translation going from -20 to -50
        // is a step of -30 and gives 630.
        topScrollView->setContentOffset({x - (t.x - lastOffsizeX), 0});
        // The last step is kept as a measure of speed for the moment the finger lifts.
        moveDir = t.x - lastOffsizeX;
        lastOffsizeX = t.x;
        break;
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
        if (!atEdge) {
            // An empty section has no column to pick.
            if (allCount <= 0) break;
            // A drag to the left aims at the next column, one to the right at the one before, and
            // a fast last step carries further. At a pitch of 300, offset 630 and a last step of
            // 12, the speed is 120: leftwards (630 + 120) / 300 + 1 = 3.5 gives column 3,
            // rightwards (630 - 120) / 300 = 1.7 gives column 1.
            const double speed = std::fabs(double(moveDir)) * 10;
            const double raw = t.x < 0 ? (double(x) + speed) / double(pitch) + 1 : (double(x) - speed) / double(pitch);
            // The limit is applied while the number is still a double, so the cast to int cannot
            // overflow after a very fast drag.
            const double limited = std::clamp(std::trunc(raw), 0.0, double(allCount - 1));
            const int index = static_cast<int>(limited);
            curIndex = index;
            checkIsColleciton(index);
            // The turner has to learn of the column too, since the popups and the closing of the
            // mini view read the current index back from it.
            if (auto turnerNow = turner()) turnerNow->setCurrentPageIndex(index);
            auto self = weakSelf<KXIndesignControlPanelViewController>();
            auto scroll = topScrollView;
            ui::View::animate(
                kDragSettleDuration, 0, ui::AnimationOptionCurveEaseOut,
                [scroll, index, pitch] {
                    scroll->setContentOffset({float(index) * pitch, 0});
                },
                [self, index](bool) {
                    // Pictures are read only when the strip has come to rest, so decoding does not
                    // fall into the movement.
                    if (auto s = self.lock()) s->loadImgAtIndex(index, true);
                });
        } else {
            auto scroll = topScrollView;
            // Let go past an end, the strip springs back to it: an offset of -40 returns to 0. The
            // block holds copies of x and last, the values at the time of release.
            ui::View::animate(kEdgeSpringDuration, 0, ui::AnimationOptionCurveEaseIn, [scroll, x, last] {
                if (x <= 0) scroll->setContentOffset({0, 0});
                else if (x >= last) scroll->setContentOffset({last, 0});
            });
        }
        break;
    default: break;
    }
    changeSliderValue(true);
}

void KXIndesignControlPanelViewController::loadImgAtIndex(int index, bool animation) {
    // Two columns on each side of the index get pictures, so at most five: index 0 of 10 covers 0
    // to 2, index 5 covers 3 to 7. An empty section gives an end of -1, which loads nothing and
    // releases what was shown.
    const int start = std::max(index - 2, 0);
    const int end = std::min(index + 2, allCount - 1);
    // Columns outside the window give up their pictures before new ones are decoded, which keeps
    // the peak memory down.
    removeImgFromShow(start, end);
    auto nav = navView();
    if (!nav) return;
    for (int i = start; i <= end; ++i) {
        const auto* files = indesignEntryAt(nav->snapshotsIndesign, i);
        const auto* column = indesignEntryAt(minImgArray, i);
        if (!files || !column) continue;
        // Rows far above or below the one shown lie off the screen; a page
        // with very many sub-pages does not hold a picture for each.
        const int* shownRow = indesignEntryAt(minImgOffsetArray, i);
        const int r = shownRow ? *shownRow : 0;
        for (std::size_t j = 0; j < files->size() && j < column->size(); ++j) {
            // With row 10 shown, rows from 10 - kRowWindow to 10 + kRowWindow are loaded.
            if (std::abs(static_cast<int>(j) - r) > kRowWindow) continue;
            const auto& thumb = (*column)[j];
            // A thumbnail in the list has been through loading already, so it is neither decoded
            // nor faded in again.
            if (std::find(curShowImgArray.begin(), curShowImgArray.end(), thumb) != curShowImgArray.end()) continue;
            if (animation) {
                auto fade = layer::Transition::make(layer::TransitionType::Fade);
                fade->duration = kFadeDuration;
                thumb->layer()->addAnimation(*fade, "imageFade");
            }
            // A name that leaves the book folder shows nothing.
            const std::string path = snapshotPath(nav->rootpath, (*files)[j]);
            thumb->setBackgroundImage(path.empty() ? nullptr : imageWithPath(path, thumb->bounds()), kIndesignNormal);
            // Added even when no picture could be made, so a broken file is not tried again on
            // each move, only after its column has left the window.
            curShowImgArray.push_back(thumb);
        }
    }
}

// Goes by column alone, so rows of a column inside the range keep their pictures. Clearing the
// background here and dropping the list's entry belong together: a thumbnail left in the list
// without its picture would be skipped by loadImgAtIndex.
void KXIndesignControlPanelViewController::removeImgFromShow(int start, int end) {
    std::vector<base::Strong<KXIndesignThumbButton>> kept;
    for (const auto& thumb : curShowImgArray) {
        if (thumb->column < start || thumb->column > end) thumb->setBackgroundImage(nullptr, kIndesignNormal);
        else kept.push_back(thumb);
    }
    curShowImgArray = std::move(kept);
}

gfx::ImagePtr KXIndesignControlPanelViewController::imageWithPath(const std::string& path, const gfx::Rect& rect) {
    const float scale = gfx::screenScale();
    // The size in pixels, rounded up: 320 by 480 points at a scale of 2 make 640 by 960.
    const double pw = std::ceil(double(rect.size.width) * scale);
    const double ph = std::ceil(double(rect.size.height) * scale);
    // Written as a negated test so that a size that is not a number is refused as well as zero.
    // The cap of 1e9 keeps the casts in range before sizeAllowed judges the size, and the casts to
    // int below rely on that answer.
    if (!(pw > 0 && ph > 0) || !gfx::Image::sizeAllowed(static_cast<std::int64_t>(std::min(pw, 1e9)),
                                                        static_cast<std::int64_t>(std::min(ph, 1e9))))
        return nullptr;
    // Decoded no larger than it is drawn.
    auto image = gfx::Image::fromFileFitting(path, {static_cast<int>(pw), static_cast<int>(ph)});
    if (!image) return nullptr;
    // The picture is drawn to fill the whole rectangle, whatever its own proportions, so the
    // result has the size of the thumbnail.
    gfx::BitmapContext context(rect.size, false, scale);
    context.drawImage(*image, {0, 0, rect.size.width, rect.size.height});
    return context.image();
}

// ---- release ---------------------------------------------------------------

void KXIndesignControlPanelViewController::teardown() {
    // The observers go first, since their handlers use the lists and arrays released below. The
    // base class is torn down last, when the views made here have been taken out of the tree.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto* popup :
         {static_cast<ui::View*>(catalogueTableView.get()), static_cast<ui::View*>(collectionTableView.get()),
          static_cast<ui::View*>(indesignSearchTableView.get())})
        if (popup) popup->removeFromSuperview();
    catalogueTableView.reset();
    collectionTableView.reset();
    indesignSearchTableView.reset();
    if (titleBgImg) titleBgImg->removeFromSuperview();
    if (topScrollView) topScrollView->removeFromSuperview();
    minImgArray.clear();
    curShowImgArray.clear();
    minImgOffsetArray.clear();
    titleBgImg.reset();
    topScrollView.reset();
    KXBaseControlPanelViewController::teardown();
}
