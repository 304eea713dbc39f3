#pragma once
// The navigation view a page turner makes for a book: the cover flow for a
// book whose navigation type is "threed_navigation_view", the thumbnail
// strip for every other book.
#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"

#include <string_view>

inline base::Strong<KXNavView> makeNavViewForBook(std::string_view navType) {
    if (navType == "threed_navigation_view") return KXFlowCoverNavigationView::create();
    return KXLineCoverNavigationView::create();
}
