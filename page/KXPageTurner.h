#pragma once
// What the page runtime, the control panels and the navigation views ask of
// the page turner that shows the pages: the page steps of auto-play, taps
// and panel buttons, the turner functions of authored behaviours (go to a
// page, back, auto-play, print, share, web page, background music), the
// rectangle pages are laid out in, the book's shared cover background view,
// and the reading position and navigation view the panels read.
//
// The page runtime owns this interface; the turners implement it, and the
// layers below the turners (page runtime, panels) reach a turner only
// through it. Each
// operation does nothing here and answers NO or none, which is what a page
// shown without a turner gets. Operations that answer a flag answer YES only
// when a page change was started or the target is the page shown.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <string>
#include <vector>

class KXContainer;
class KXNavView;
namespace ui { class ImageView; }

class KXPageTurner {
public:
    virtual ~KXPageTurner() = default;

    // The reader's page keys: the previous or next page, the home page, and
    // back to the page before.
    enum class PageKey { Previous, Next, Home, Back };
    // A page key pressed: as prePage, nextPage, homePage or
    // returnToLastPage(YES). A turner that is turning may keep it and turn
    // when the turn has ended.
    virtual void pressPageKey(PageKey key) { runPageKey(key); }
    // Runs the operation of a page key at once.
    void runPageKey(PageKey key) {
        switch (key) {
        case PageKey::Previous: prePage(); break;
        case PageKey::Next: nextPage(); break;
        case PageKey::Home: homePage(); break;
        case PageKey::Back: returnToLastPage(true); break;
        }
    }

    // Next and previous page of the current section.
    virtual void nextPage() {}
    virtual void prePage() {}
    // The book's home page.
    virtual void homePage() {}
    // Pops the navigation view up, or down when it is up.
    virtual void onNav() {}
    // Lets the reader's touches reach the pages again, or stops them.
    virtual void enableAction() {}
    virtual void disableAction() {}
    // To the page at this index of the current section; YES when taken.
    virtual bool gotoPage(int index, bool animate) { (void)index; (void)animate; return false; }
    // Folds the control panel, or the navigation view, away.
    virtual void popDownControlPanel() {}
    virtual void popDownNav() {}
    // Ends the book: stops the music, cleans the pages and covers.
    virtual void close() {}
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

    // The reading position: the page ids of the current section and the
    // index of the current page among them.
    virtual std::vector<std::string> getSectionPages() const { return {}; }
    virtual int getCurrentPageIndex() const { return 0; }
    virtual void setCurrentPageIndex(int index) { (void)index; }
    virtual int getCurrentSectionIndex() const { return 0; }
    // The navigation view of the turner (thumbnails of the section); none
    // here.
    virtual base::Strong<KXNavView> getNavView() const { return nullptr; }
    // YES for the slider turner, whose pages turn by swiping only: the
    // panels then hide their next and previous buttons.
    virtual bool isSliderTurner() const { return false; }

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
