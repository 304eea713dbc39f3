#pragma once
// The slider control panel: a see-through layer over the page turner with
// two black bars, 44 points high, that slide in and out together. The top
// bar carries home, back, catalogue, bookmark, search, back-to-shelf and
// share buttons; the bottom bar the page slider. The catalogue, bookmark and
// search popups open below the top bar, one at a time. A tap on the page
// shows or hides the bars (or closes the open popup), dragging a page hides
// them.
//
// Moving the page slider opens the thumbnail mini view: a grey area over the
// page with a title strip, where every page of the section is a column of
// thumbnails (the page and its sub-pages), scaled so that about three columns
// show. The slider or a sideways drag picks a column; a tap on a thumbnail
// turns to that page. Pictures are loaded for the picked column and two on
// each side only.
//
// The panel follows the turner through "PageChangeRefreshTag", "PageViewTap",
// "PageBeginDragging" and "SliderPageSubPageChange", and reads the turner's
// navigation view lists.
#include "panel/CatalogueTableView.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXCollectionTableView.h"
#include "panel/KXIndesignSearchTableView.h"
#include "panel/KXIndesignSliderView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <string>
#include <vector>

class KXNavView;
class KXPageTurner;

// One thumbnail of the mini view; it knows its column (page) and row (0 the
// page, k its sub-page k - 1).
class KXIndesignThumbButton : public ui::Button {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXIndesignThumbButton(int columnIndex, int rowIndex) : column(columnIndex), row(rowIndex) {}

public:
    static base::Strong<KXIndesignThumbButton> create(int column, int row) {
        return base::make<KXIndesignThumbButton>(column, row);
    }
    const int column;
    const int row;
};

class KXIndesignControlPanelViewController : public KXBaseControlPanelViewController,
                                             public CatalogueDelegate,
                                             public CollectionDelegate,
                                             public SearchDelegate,
                                             public SliderViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXIndesignControlPanelViewController() = default;

public:
    ~KXIndesignControlPanelViewController() override;
    static base::Strong<KXIndesignControlPanelViewController> create() {
        return base::make<KXIndesignControlPanelViewController>();
    }

    // ---- layout numbers ----
    static constexpr float kBarHeight = 44;
    static constexpr float kButtonSide = 44;
    static constexpr float kPopupWidth = 323;
    static constexpr double kBarDuration = 0.2;
    static constexpr double kPopupDuration = 0.3;
    static constexpr double kMiniOpenDuration = 0.3;
    static constexpr double kMiniCloseDuration = 0.31;
    static constexpr double kFadeDuration = 0.5;
    static constexpr double kDragSettleDuration = 0.4;
    static constexpr double kEdgeSpringDuration = 0.2;
    // Scale of the mini view's row, and of each thumbnail within it.
    static constexpr double kMiniScale = 0.34;
    static constexpr double kThumbScale = 0.9;
    // Rows of a column, above and below the one shown, that get pictures.
    static constexpr int kRowWindow = 3;

    // ---- state ----
    // YES while the two bars are shown.
    bool isPoped = false;
    // YES while the mini view's opening animation runs.
    bool isDecelerating = false;
    // YES while the mini view is open.
    bool isMinView = false;
    // A page change happened since the mini view last laid out its columns.
    bool isPageChange = false;
    // YES when the last layout was at least as high as wide.
    bool isVerOritation = false;

    // ---- views ----
    base::Strong<ui::Label> bookTitleLabel;
    base::Strong<ui::Button> searchButton;
    base::Strong<ui::Button> catalogueButton;
    base::Strong<ui::Button> collectionButton;
    base::Strong<ui::Button> backToShelfButton; // none when the host hides it
    base::Strong<ui::Button> shareBtn;          // none when the host hides it
    base::Strong<ui::Button> homeButton;
    base::Strong<ui::Button> backButton;
    base::Strong<ui::ImageView> topNavBackground;
    base::Strong<ui::View> topControlPanel;
    base::Strong<ui::View> bottomControlPanel;
    // The view of the thumbnails, inside topScrollView; none until built.
    base::Strong<ui::View> miniView;
    base::Strong<ui::ImageView> titleBgImg;
    base::Strong<ui::ImageView> bottomNavBackground;
    base::Strong<ui::ScrollView> topScrollView;
    base::Strong<ui::PanGestureRecognizer> miniPan;
    base::Strong<ui::Label> pageTitleLab;
    base::Strong<KXIndesignSliderView> sliderView;
    base::Strong<CatalogueTableView> catalogueTableView;
    base::Strong<KXCollectionTableView> collectionTableView;
    base::Strong<KXIndesignSearchTableView> indesignSearchTableView;

    // ---- mini view measures ----
    float lastOffsizeX = 0;
    float moveDir = 0;
    float miniPicWidth = 0;
    float miniPicSpace = 0;
    float miniOffset = 0;
    float miniScrollTop = 0;

    // The current page's index in its section as the panel knows it, and
    // the section's page count.
    int curIndex = 0;
    int allCount = 0;

    // Per page, the thumbnail buttons of the page and its sub-pages.
    std::vector<std::vector<base::Strong<KXIndesignThumbButton>>> minImgArray;
    // The thumbnails that hold their picture.
    std::vector<base::Strong<KXIndesignThumbButton>> curShowImgArray;
    // Per page, the row of its column that is shown (0 the page itself).
    std::vector<int> minImgOffsetArray;

    // Host options: no back-to-shelf button, no share button. Read when the
    // view loads and at each layout.
    bool isHideBackBtn = false;
    bool isHideWeiboBtn = false;
    bool getIsHideBackBtn() const { return isHideBackBtn; }
    void setIsHideBackBtn(bool value) { isHideBackBtn = value; }
    bool getIsHideWeiboBtn() const { return isHideWeiboBtn; }
    void setIsHideWeiboBtn(bool value) { isHideWeiboBtn = value; }

    void viewDidLoad() override;
    void setup(const gfx::Rect& rect) override;

    // ---- notifications ----
    void sliderPageSubPageChange(int subPage);
    // A page change: the panel learns the page shown, and the page slider
    // moves to it (not while the reader's finger holds the slider).
    void pageChangeFromSlider();
    void beginDragging();
    void pageTap();
    // Closes the open catalogue, bookmark or search list, as a tap on the
    // page does; NO when none is open.
    bool closeOpenPopup();

    // ---- keys ----
    // A page key starts a turn as a swipe does: an open list closes, or
    // else the bars fold away (an open mini view closes first, on the page
    // shown); the slider then follows the page change. Nothing while the
    // reader's finger holds the slider.
    void pageKeyPressed() override;
    // Esc closes the open list (the search field lets the focus go), or
    // else the open mini view, on the page shown; NO when neither is open.
    bool onEscape() override;

    // ---- bars and buttons ----
    void toolBarControl();
    void backToShelfBtnClicked();
    void shareBtnClicked();
    void homeClicked();
    void backClicked();
    void catalogueBtnClicked();
    void collectionBtnClicked();
    void searchBtnClicked();

    // ---- mini view ----
    void selectBtnClicked(const KXIndesignThumbButton& button);
    void miniViewButtonClicked();

    // ---- popups ----
    void catalogueCellDidSelected(int row) override;
    void searchCellDidSelected(const std::string& pageId) override;
    void collectionCellDidSelected(const std::string& pageId) override;
    void addCollection(bool collected) override;
    // Marks the bookmark button when the page shown at that index is in the
    // stored bookmark list.
    void checkIsColleciton(int index);

    // ---- slider and mini view ----
    void sliderValueChanged(float value) override;
    void panGestureRecognizer(ui::PanGestureRecognizer& recognizer);
    void loadImgAtIndex(int index, bool animation);
    static gfx::ImagePtr imageWithPath(const std::string& path, const gfx::Rect& rect);
    void removeImgFromShow(int start, int end);
    void changeToMiniView();
    void changeToFullView(int index);
    // Puts the slider on the current page.
    void changeSliderValue(bool animated);

    // The id of the page (or sub-page) shown in the current page's column;
    // empty when the lists do not reach it.
    std::string shownPageId();

protected:
    void teardown() override;

private:
    base::Strong<KXPageTurner> turner() const;
    base::Strong<KXNavView> navView() const;
    std::string bookName() const;
    void fillOffsetsIfEmpty();
    void dropMiniView();
    int snapshotCount() const;
    // The common steps of the three popup buttons: the mini view closes,
    // the other popups close, the button flips and the popup slides in or
    // out. `prepare` runs first, `afterToggle` after the button flipped.
    void togglePopup(ui::Button& button, const base::Strong<ui::View>& popup, const std::string& name,
                     bool goToMiniPage, const std::function<void()>& closeOthers,
                     const std::function<void()>& afterToggle);
    void preparePageForPopup();
    void fillCollectionPage();
    // Closes the open mini view on the page the turner shows, without
    // turning; the slider and the bookmark mark go back to that page.
    void closeMiniViewOnPageShown();
    // The slider's value when the mini view began to open: a value other
    // than this at the opening's end is a move the opening held back.
    float sliderValueAtOpening_ = 0;
    void fillCatalogueDescriptions();
    void fillSearchPages();
};
