#pragma once
// The basic control panel: a see-through layer over the page-turning view
// with seven buttons (thumbnails, home, next, previous, exit, background
// music, page search). The book's Button records place and dress them in
// book units; the exit button always sits at the top centre.
//
// Used by books whose navigation type is the three-dimensional one (the
// default) and by document (PDF and EPUB) books, which show no page buttons.
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/ui/Button.h"

#include <memory>
#include <vector>

class KXButtonEntity;
class KXPageEntity;
class KXPageTurner;
class KXSearchViewController;

class KXBasicControlPanelViewController : public KXBaseControlPanelViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXBasicControlPanelViewController() = default;

public:
    ~KXBasicControlPanelViewController() override;
    static base::Strong<KXBasicControlPanelViewController> create() {
        return base::make<KXBasicControlPanelViewController>();
    }

    // The page search view; made at the first layout that finds a search
    // button record in the book.
    base::Strong<KXSearchViewController> searchViewController;
    // The page headers of the section searched, read at the first search.
    std::vector<std::shared_ptr<KXPageEntity>> allPageEntityArr;
    // The host hides the exit button; a document book. Both are read when
    // the view loads, so they are set before the panel's view is first used.
    bool isHideBackBtn = false;
    bool isPDFType = false;
    // The index of the page the turner last told the panel of
    // (refreshPanel).
    int curIndex = 0;
    void setIsHideBackBtn(bool value) { isHideBackBtn = value; }
    void setIsPDFType(bool value) { isPDFType = value; }

    // The buttons; made when the view loads.
    base::Strong<ui::Button> btnNext;
    base::Strong<ui::Button> btnExit;
    base::Strong<ui::Button> btnPre;
    base::Strong<ui::Button> btnOpenBookSnapshots;
    base::Strong<ui::Button> btnHome;
    // Selected while the background music is off; the page turner sets it
    // when it plays, pauses or stops the music.
    base::Strong<ui::Button> btnBgMusic;
    base::Strong<ui::Button> btnSearch;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override {}
    bool shouldAutorotateToInterfaceOrientation(int /*orientation*/) override { return true; }
    bool shouldAutorotate() override { return true; }

    void setup(const gfx::Rect& rect) override;
    void refreshPanel(int index, int count, bool enableNav) override;
    void enable() override;
    void disable() override;

    // The button actions.
    void onBtnBgMusic();
    void onBtnSearch();
    void onBtnShowSnapshots();
    void onBtnHome();
    void onBtnNext();
    void onBtnPre();
    void onBtnExit();

private:
    // The page turner of the linked book controller; none without either.
    base::Strong<KXPageTurner> turner() const;
    // Frame, own images and opacity of one button from its record (the
    // portrait record when given and chosen); `own` is the flag record.
    enum class Dress { Background, Image, ImageSelected };
    void placeButton(ui::Button& button, const std::shared_ptr<KXButtonEntity>& landscape,
                     const std::shared_ptr<KXButtonEntity>& portrait, Dress dress, float scale);
    void setEnabledAll(bool enabled);
};
