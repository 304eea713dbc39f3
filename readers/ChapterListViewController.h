#pragma once
// The EPUB screen's chapter list: one row per chapter of the spine, showing
// its title; a row picked jumps to the first page of that chapter.
#include "platform/ui/TableViewController.h"

class EPubViewController;

class ChapterListViewController : public ui::TableViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ChapterListViewController() = default;

public:
    void setEpubViewController(const base::Weak<EPubViewController>& screen) { epubViewController = screen; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

private:
    base::Weak<EPubViewController> epubViewController;
};
