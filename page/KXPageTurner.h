#pragma once
// What the page runtime asks of the page turner that shows its pages:
// the page steps of auto-play and taps, the turner functions of authored
// behaviours (go to a page, back, auto-play, print, share, web page,
// background music), the rectangle pages are laid out in, and the book's
// shared cover background view.
//
// The page runtime owns this interface; the turners implement it. Each
// operation does nothing here and answers NO or none, which is what a page
// shown without a turner gets. Operations that answer a flag answer YES only
// when a page change was started or the target is the page shown.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <string>

class KXContainer;
namespace ui { class ImageView; }

class KXPageTurner {
public:
    virtual ~KXPageTurner() = default;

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

    // The book's full-page image view under the turner's view, in which
    // static pages show their background; none here.
    virtual base::Strong<ui::ImageView> publicCoverBackgroundView() { return nullptr; }
    // YES when the turner's pages share one public cover background: a
    // normal page then lays a white cover under its objects and follows the
    // cover background changes. The slider turner answers NO.
    virtual bool keepsPublicCoverBackground() const { return true; }

protected:
    KXPageTurner() = default;
    KXPageTurner(const KXPageTurner&) = default;
    KXPageTurner& operator=(const KXPageTurner&) = default;
};
