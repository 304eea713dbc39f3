#pragma once
// The share-target popup of the magazine panel: a table of share targets
// shown in a popover over the panel's share button. It has one target;
// choosing it closes the popover and presents the share form over a dimmed
// background, sliding in from below the bottom edge to the middle of the
// screen.
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <string>

class KXBaseControlPanelViewController;
class KXSharePopupViewController;

class KXMagazinePopupViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXMagazinePopupViewController() = default;

public:
    ~KXMagazinePopupViewController() override;
    static base::Strong<KXMagazinePopupViewController> create() {
        return base::make<KXMagazinePopupViewController>();
    }

    static constexpr float kWidth = 400;
    static constexpr float kHeight = 280;
    static constexpr float kRowHeight = 80;
    // The form's frame when it is made; its own layout replaces it.
    static constexpr float kFormWidth = 512;
    static constexpr float kFormHeight = 260;
    // Time the form takes to slide in.
    static constexpr double kSlideSeconds = 0.3;
    static constexpr char kCellIdentifier[] = "Line2";
    static constexpr char kTargetTitle[] = "分享到新浪微博";
    static constexpr char kTargetPicture[] = "Weibo.png";

    // The target table (grouped).
    base::Strong<ui::TableView> listTableView;
    // The panel that shows this popup and presents the form (not owned).
    base::Weak<KXBaseControlPanelViewController> popupController;
    // Full path of the current page's snapshot picture; set by the panel
    // before each showing.
    std::string snappath;
    // The share form last presented.
    base::Strong<KXSharePopupViewController> sharePopupViewController;

    void setListTableView(const base::Strong<ui::TableView>& value) { listTableView = value; }
    void setPopupController(const base::Weak<KXBaseControlPanelViewController>& value) { popupController = value; }
    void setSnappath(const std::string& value) { snappath = value; }
    void setSharePopupViewController(const base::Strong<KXSharePopupViewController>& value) {
        sharePopupViewController = value;
    }

    void viewDidLoad() override;
    // Lays out the view and the table and loads the table.
    void setup();

    // Closes the popover, then presents a new share form.
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // Takes the presented share form away, fading out.
    void closeWBSharePopup();

    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    int numberOfSectionsInTableView(ui::TableView* tableView) override;

protected:
    void teardown() override;
};
