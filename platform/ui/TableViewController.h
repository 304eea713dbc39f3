#pragma once
// A controller whose view is a table view with the controller as its data
// source and delegate.
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
protected:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}

public:
    base::Strong<TableView> tableView();
    void loadView() override;

    int numberOfRowsInSection(TableView*, int) override { return 0; }
    base::Strong<TableViewCell> cellForRowAtIndexPath(TableView*, const IndexPath&) override { return nullptr; }

private:
    TableViewStyle style_;
};

} // namespace ui
