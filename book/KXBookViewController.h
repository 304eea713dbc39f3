#pragma once
// The book screen: the view controller that holds the turner's view and the
// control panel of an open book.
//
// This header holds what the page runtime relies on so far: the shared cover
// background view, a full-page image view under the turner's view in which
// static pages show their background. The screen's own set-up and rotation
// handling join it with the book controller.
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class KXBookViewController : public ui::ViewController {
protected:
    KXBookViewController() = default;

public:
    // The white full-page view under the turner's view (owned).
    base::Strong<ui::ImageView> publicCoverBackGroundImageView;
    void setPublicCoverBackGroundImageView(const base::Strong<ui::ImageView>& view) {
        publicCoverBackGroundImageView = view;
    }
};
