#pragma once
// The magazine control panel: while the reader reads it shows only a small
// pop button centred on the bottom edge. Pressing it slides a 44-point top
// bar down from above the screen (home, exit, bookmark and share buttons),
// pops the turner's thumbnail strip up and stops page turning by touch until
// the bar goes away again. A tap beside the controls, outside the strip,
// hides the bar and asks the turner to put the strip away.
//
// The bookmark button opens the bookmark popup under the right end of the
// bar and shows, by its pictures, whether the page read is bookmarked. The
// share button opens a popover with the share-target popup; the panel hides
// that button in every layout, so the share path is present but not offered
// to the reader.
//
// The panel follows the page shown through the refresh every turner gives
// its panel at a page change (and "PageChangeRefreshTag", which only the
// slider and corner-curl turners post), and checks the stored bookmarks
// again each time the bookmark popup opens, so the mark and the toggle are
// right under every turner.
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXCollectionTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"

#include <functional>
#include <string>

class KXMagazinePopupViewController;
class KXNavView;
class KXPageTurner;

class KXMagazineViewController : public KXBaseControlPanelViewController,
                                 public CollectionDelegate,
                                 public ui::PopoverDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXMagazineViewController() = default;

public:
    ~KXMagazineViewController() override;
    static base::Strong<KXMagazineViewController> create() { return base::make<KXMagazineViewController>(); }

    // Layout numbers, in points.
    static constexpr float kBarHeight = 44;
    static constexpr float kBarAlpha = 0.9f;
    static constexpr float kButtonMargin = 20;
    static constexpr float kCollectionWidth = 323;
    // Room the bookmark popup leaves below itself (the thumbnail strip).
    static constexpr float kCollectionBottomGap = 190;
    static constexpr double kBarSeconds = 0.2;
    static constexpr double kCollectionSeconds = 0.3;
    static constexpr float kShareWidth = 400;
    static constexpr float kShareHeight = 280;
    // Name of the bar's slide animation.
    static constexpr char kBarAnimation[] = "Popup";

    // The bar's bookmark button.
    base::Strong<ui::Button> collectionButton;
    // The bookmark popup; made when the view loads, in the panel's view only
    // while open.
    base::Strong<KXCollectionTableView> collectionTableView;
    // YES when the last layout area was not wider than high.
    bool isVerOritation = false;
    // The current page's index in its section, as last read from the turner.
    int curIndex = 0;
    // The number of snapshots of the section, read when the bookmark button
    // is pressed.
    int allCount = 0;
    // YES while the top bar is shown.
    bool isPoped = false;
    // The host hides the exit button; read when the view loads.
    bool isHideBackBtn = false;

    base::Strong<ui::Button> popBtn;
    // The top bar.
    base::Strong<ui::View> controlPanel;
    base::Strong<ui::Button> shareBtn;
    base::Strong<ui::Button> returnBtn;
    // Holds the share-target popup; made at the first share press.
    base::Strong<ui::Popover> popoverController;
    // The bar's background picture.
    base::Strong<ui::ImageView> bgImg;
    base::Strong<ui::Button> homeBtn;
    // The share-target popup; made when the view loads. (The base's
    // popupViewController() is the popup presented over the dimmed
    // background, so this one keeps a longer name.)
    base::Strong<KXMagazinePopupViewController> magazinePopupViewController;

    void setPopBtn(const base::Strong<ui::Button>& value) { popBtn = value; }
    void setControlPanel(const base::Strong<ui::View>& value) { controlPanel = value; }
    void setIsPoped(bool value) { isPoped = value; }
    void setShareBtn(const base::Strong<ui::Button>& value) { shareBtn = value; }
    void setReturnBtn(const base::Strong<ui::Button>& value) { returnBtn = value; }
    void setPopoverController(const base::Strong<ui::Popover>& value) { popoverController = value; }
    void setBgImg(const base::Strong<ui::ImageView>& value) { bgImg = value; }
    void setHomeBtn(const base::Strong<ui::Button>& value) { homeBtn = value; }
    void setPopupViewController(const base::Strong<KXMagazinePopupViewController>& value) {
        magazinePopupViewController = value;
    }
    void setIsHideBackBtn(bool value) { isHideBackBtn = value; }

    void viewDidLoad() override;

    // "PageChangeRefreshTag": the bookmark state of the page now shown.
    void pageChangeFromSlider();
    // Every turner refreshes its panel when a page becomes current, also
    // those that post no "PageChangeRefreshTag": the bookmark state of the
    // page at `index` of the turner's section.
    void refreshPanel(int index, int count, bool enableNav) override;
    // Opens or closes the bookmark popup.
    void collectionBtnClicked();
    // Opens the share-target popover over the share button.
    void onShareBtn();
    // Shows or hides the bar, then pops the thumbnail strip up or down.
    void onPop();

    // A tap beside the controls, outside the thumbnail strip, hides the bar
    // and puts the strip away; an open bookmark popup closes in any case.
    void onTouchInside(gfx::Point point, const ui::Event* event) override;
    // Shows or hides the bar (the thumbnail strip asks when it goes down).
    void popDown() override;
    void setup(const gfx::Rect& rect) override;
    // Closes the share-target popover.
    void dismissPopup() override;
    // The share-target popover closed by a touch outside it.
    void popoverControllerDidDismissPopover(ui::Popover* popover) override;

    void onBtnHome();
    void onBtnExit();

    // Sets the bookmark button and the popup's toggle from the stored
    // bookmarks of the book, for the page at this index of the section.
    void checkIsColleciton(int index);
    // The same for the page with that id.
    void checkPageIsCollected(const std::string& pageId);

    // ---- CollectionDelegate ----
    // The bookmark button's pictures: the page read is bookmarked or not.
    void addCollection(bool collected) override;
    // A bookmark was chosen: close the popup and turn to it.
    void collectionCellDidSelected(const std::string& pageId) override;

    // The path handed to the share-target popup: the book folder joined with
    // the current page's own snapshot; empty when the page has none, the
    // index lies outside the list or the name would leave the folder.
    std::string currentSnapshotPath() const;

protected:
    void teardown() override;

private:
    base::Strong<KXPageTurner> turner() const;
    base::Strong<KXNavView> navView() const;
    // The bar shown or hidden, animated.
    void showBar();
    void hideBar();
    // Steps shared by onPop and popDown: close the bookmark popup, toggle
    // the bar.
    void toggleBar();
    // Gives the bookmark popup the page at `curIndex`.
    void fillCollectionPage();
};
