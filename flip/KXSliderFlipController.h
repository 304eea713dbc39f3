#pragma once
// The slider turner: pages side by side in a horizontally paging scroll
// view, sub-pages in vertical columns.
//
// This header holds what the page runtime relies on so far: slider pages
// have no public cover background and do not follow cover background
// changes. The turner's own operations join it with the turner.
#include "flip/KXFlipBaseController.h"

class KXSliderFlipController : public KXFlipBaseController {
protected:
    KXSliderFlipController() = default;

public:
    bool keepsPublicCoverBackground() const override { return false; }
};
