/*
 * Creates a screen-sized table as the controller's view and makes the controller its data source
 * and delegate.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

// Null when the view is not a TableView.
base::Strong<TableView> TableViewController::tableView() { return std::dynamic_pointer_cast<TableView>(view()); }

void TableViewController::loadView() {
    auto table = TableView::create(Screen::main().bounds(), style_);
    table->autoresizingMask = FlexibleWidth | FlexibleHeight;
    // Needs a controller already owned by a shared pointer; the table keeps only weak references
    // back, so no ownership cycle forms.
    auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    setView(table);
}

} // namespace ui
