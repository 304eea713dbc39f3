#include "flip/KXCoverBaseViewController.h"

#include "page/KXClearScrollView.h"

#include "platform/ui/View.h"

void KXCoverBaseViewController::loadView() {
    auto view = base::make<KXClearScrollView>();
    view->autoresizingMask = ui::FlexibleAll;
    // The reader never scrolls the cover layer itself; the turner moves it.
    view->setScrollEnabled(false);
    setView(view);
}
