#pragma once
// Base of the page turners.
//
// This header holds the operations the page runtime calls on a turner
// (behaviour functions and the page controller's page steps). Each does
// nothing here and answers NO; the turner base and its styles override them
// with their own behaviour. Operations a turner answers with a flag answer
// YES only when a page change was started or the target is the page shown.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <string>

class KXBookViewController;
class KXContainer;

class KXFlipBaseController : public base::Object {
public:
    ~KXFlipBaseController() override = default;

    // Next and previous page of the current section.
    virtual void nextPage() {}
    virtual void prePage() {}
    // Back to the page before the current one in the go-back history.
    virtual bool returnToLastPage(bool animate) { (void)animate; return false; }
    // To the page with this id.
    virtual bool gotoPageWithPageID(const std::string& pageId, bool animate) {
        (void)pageId; (void)animate;
        return false;
    }
    virtual void setAutoPlay(bool value) { (void)value; }

    // Prints the picture of an image object.
    virtual void print(const base::Strong<KXContainer>& container) { (void)container; }
    // Hands a share request with this text and share code to the host.
    virtual void showShareView(const std::string& text, int type) { (void)text; (void)type; }
    // Opens a web address.
    virtual void popWebview(const std::string& text) { (void)text; }

    virtual void playBackgroundMusic() {}
    virtual void pauseBackgroundMusic() {}
    virtual void stopBackgroundMusic() {}

    // The rectangle pages are laid out in (the page view controller centres
    // its page in it); the empty rectangle here.
    virtual gfx::Rect getPageRect() { return {}; }
    // The book screen (not owned); the page controller shows the background
    // of static pages in its shared cover background view.
    base::Weak<KXBookViewController> bookViewController;
    void setBookViewController(const base::Strong<KXBookViewController>& value) { bookViewController = value; }

protected:
    KXFlipBaseController() = default;
};
