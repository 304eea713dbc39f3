#pragma once
// Base of the page turners.
//
// A turner implements what the page runtime asks of it (KXPageTurner). So
// far each operation keeps the interface's default; the turner base and its
// styles override them with their own behaviour.
#include "page/KXPageTurner.h"

#include "platform/base/Object.h"
#include "platform/ui/ImageView.h"

class KXBookViewController;

class KXFlipBaseController : public base::Object, public KXPageTurner {
public:
    ~KXFlipBaseController() override = default;

    // The book screen (not owned).
    base::Weak<KXBookViewController> bookViewController;
    void setBookViewController(const base::Strong<KXBookViewController>& value) { bookViewController = value; }

    // The book screen's shared cover background view (not owned); the book
    // screen hands it over when it sets the turner up.
    base::Weak<ui::ImageView> publicCoverBackGroundImageView;
    void setPublicCoverBackGroundImageView(const base::Strong<ui::ImageView>& view) {
        publicCoverBackGroundImageView = view;
    }
    base::Strong<ui::ImageView> publicCoverBackgroundView() override { return publicCoverBackGroundImageView.lock(); }

protected:
    KXFlipBaseController() = default;
};
