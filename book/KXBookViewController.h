#pragma once
// The book screen: the view controller the facade presents. It holds the
// white cover background, the turner's view and the control panel of an
// open book, and answers the platform's rotation questions through the book
// controller.
//
// The cover background is a full-page image view under the turner's view,
// in which static pages show their background (the page controller reads
// it).
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class KXBookController;

class KXBookViewController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXBookViewController() = default;

public:
    ~KXBookViewController() override;

    // YES until a rotation question has been answered yes.
    bool isFirstIn = true;
    // The book controller (not owned).
    base::Weak<KXBookController> bookController;
    // The white full-page view under the turner's view (owned).
    base::Strong<ui::ImageView> publicCoverBackGroundImageView;

    void setBookController(const base::Strong<KXBookController>& value) { bookController = value; }
    base::Strong<KXBookController> getBookController() const { return bookController.lock(); }
    void setPublicCoverBackGroundImageView(const base::Strong<ui::ImageView>& view) {
        publicCoverBackGroundImageView = view;
    }

    // The view gets a white background.
    void viewDidLoad() override;
    // The book controller follows the rotation (changeToOrientation).
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    // A landscape book answers its first landscape question yes (and turns
    // the navigation view to its landscape form); otherwise the book
    // controller's checkOrientation decides.
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    // All four (30) when the book accepts portrait and landscape, both
    // portraits (6) when it accepts portrait, else both landscapes (24).
    int supportedInterfaceOrientations() override;
    void didReceiveMemoryWarning() override { ui::ViewController::didReceiveMemoryWarning(); }

protected:
    // Takes the cover background off its superview.
    void teardown() override;
};
