/*
 * Shows a one-row table and, when the row is chosen, hands over to a share form. viewDidLoad()
 * creates the table, and setup() makes this object its data source and delegate, so row queries
 * and the selection come back here. A selection goes through the panel in popupController: it
 * closes the popover, then presents a new form that carries the current snappath.
 * closeWBSharePopup() uses the same panel to take the form away. Both popupController and snappath
 * are read at the moment of use, so they must be set before the row is chosen.
 */
#include "panel/KXMagazinePopupViewController.h"

#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXSharePopupViewController.h"

#include "platform/base/EventLog.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/TableViewCell.h"

KXMagazinePopupViewController::~KXMagazinePopupViewController() = default;

void KXMagazinePopupViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    listTableView = ui::TableView::create({0, 0, kWidth, kHeight}, ui::TableViewStyle::Grouped);
    setup();
}

void KXMagazinePopupViewController::setup() {
    auto root = view();
    root->setFrame({0, 0, kWidth, kHeight});
    root->setBackgroundColor(gfx::Color::green());
    listTableView->setFrame({0, 0, kWidth, kHeight});
    auto self = weakSelf<KXMagazinePopupViewController>();
    listTableView->setDataSource(self);
    listTableView->setTableDelegate(self);
    listTableView->allowsSelection = true;
    // The superview check lets setup() run again: sizes and rows are refreshed, but the table is
    // not added twice.
    if (listTableView->superview() != root.get()) root->addSubview(listTableView);
    listTableView->reloadData();
}

int KXMagazinePopupViewController::numberOfSectionsInTableView(ui::TableView* /*tableView*/) { return 1; }

int KXMagazinePopupViewController::numberOfRowsInSection(ui::TableView* /*tableView*/, int /*section*/) { return 1; }

std::optional<float> KXMagazinePopupViewController::heightForRowAtIndexPath(ui::TableView* /*tableView*/,
                                                                            const ui::IndexPath& /*indexPath*/) {
    return kRowHeight;
}

base::Strong<ui::TableViewCell> KXMagazinePopupViewController::cellForRowAtIndexPath(
    ui::TableView* tableView, const ui::IndexPath& /*indexPath*/) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    // A new cell carries the same identifier it was looked up by. Picture and text are set
    // afterwards, so new and reused cells end up alike.
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->imageView()->setImage(gfx::Image::named(kTargetPicture));
    cell->textLabel()->setText(kTargetTitle);
    return cell;
}

void KXMagazinePopupViewController::didSelectRowAtIndexPath(ui::TableView* tableView,
                                                            const ui::IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto panel = popupController.lock();
    // The popover closes first.
    if (panel) panel->dismissPopup();

    auto form = KXSharePopupViewController::create();
    form->view()->setFrame({0, 0, kFormWidth, kFormHeight});
    form->setMpViewController(weakSelf<KXMagazinePopupViewController>());
    form->setSnappath(snappath);
    form->setup();
    // Stored before the panel check: with the panel gone, the form is made and kept but not shown.
    sharePopupViewController = form;
    if (!panel) return;

    panel->presentPopupViewController(form, false);
    auto modal = panel->popupContentView();
    // The slide runs only if the panel really holds this form as its popup.
    if (!modal || panel->popupViewController() != form) return;
    base::logEvent("panel", "popup share-form open");
    // In from below the bottom edge to the middle.
    auto content = form->view();
    const gfx::Point middle = content->center();
    // With a background 768 high and a form 260 high, the centre starts at 768 + 130 = 898, so the
    // form's top edge touches the bottom edge.
    content->setCenter({middle.x, modal->bounds().size.height + content->frame().size.height / 2});
    ui::View::animate(kSlideSeconds, [content, middle] { content->setCenter(middle); });
}

void KXMagazinePopupViewController::closeWBSharePopup() {
    auto panel = popupController.lock();
    if (!panel || !panel->popupViewController()) return;
    base::logEvent("panel", "popup share-form close");
    panel->dismissPopupViewController(true);
}

void KXMagazinePopupViewController::teardown() {
    sharePopupViewController.reset();
    listTableView.reset();
    ui::ViewController::teardown();
}
