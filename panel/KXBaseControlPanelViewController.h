#pragma once
// Base of the control panels: a view controller whose see-through root view
// lies over the page-turning view and holds the panel's own controls;
// touches beside them reach the page below and are told to the panel.
//
// The book controller makes the panel, links it to itself, gives it the
// scale factors and the orientation and asks it to lay itself out (setup);
// the page turners tell it when a page is loaded (refreshPanel), lock and
// unlock it around page turns (disable, enable), fold it away (popDown) and
// tell it of a page key (pageKeyPressed).
// Each of these does nothing here; the panels override the ones they need.
//
// While a gallery photo is full screen ("PhotoFullscreenChange" YES) the
// panel's view stands hidden, so the photo's own bar takes the taps where
// the panel's buttons lie; it comes back when the photo closes.
//
// A panel may show one popup at a time: a view controller's view over a
// dimmed full-screen background (presentPopupViewController). The base uses
// none itself.
#include "page/ClearView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>

class KXBookControllerLink;
namespace ui { class ModalContentView; }

class KXBaseControlPanelViewController : public ui::ViewController, public ClearViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXBaseControlPanelViewController() = default;

public:
    ~KXBaseControlPanelViewController() override;
    static base::Strong<KXBaseControlPanelViewController> create() {
        return base::make<KXBaseControlPanelViewController>();
    }

    // The book controller that made the panel (not owned); none until it
    // links itself.
    base::Weak<KXBookControllerLink> bookController;
    // The interface orientation (1 and 2 portrait, 3 and 4 landscape); 0
    // until the book controller reports one.
    int orientation = 0;
    // Book units to screen points for the current layout, and for the other
    // orientation of a book with portrait and landscape pages (stored only).
    float sx = 1.0f;
    float sy = 1.0f;
    float sx1 = 1.0f;
    float sy1 = 1.0f;

    void setBookController(const base::Strong<KXBookControllerLink>& link) { bookController = link; }
    void setOrientation(int value) { orientation = value; }
    void setSx(float value) { sx = value; }
    void setSy(float value) { sy = value; }
    void setSx1(float value) { sx1 = value; }
    void setSy1(float value) { sy1 = value; }

    // A see-through ClearView with every autoresizing flag, this panel its
    // delegate; the panel starts watching for full-screen photos.
    void loadView() override;
    // A gallery photo lifted to full screen (YES) or started back (NO).
    void photoFullscreenChanged(bool lifted);

    // A touch beside every control of the panel (point in the root view's
    // coordinates); it goes on to the page.
    void onTouchInside(gfx::Point point, const ui::Event* event) override;

    // ---- the panel interface ----
    // Lay the panel out in this area.
    virtual void setup(const gfx::Rect& rect);
    // A page was loaded: its index in its section, the section's page count
    // and whether the page allows navigation.
    virtual void refreshPanel(int index, int count, bool enableNav);
    // Unlock and lock the controls around a page turn.
    virtual void enable();
    virtual void disable();
    // Fold the panel away.
    virtual void popDown();
    // Close the panel's popup (asked by the popup itself).
    virtual void dismissPopup();
    // A page key was pressed: the reader turns the page as with a swipe, and
    // the panel does what it does when a page drag starts.
    virtual void pageKeyPressed();

    // ---- popup presentation ----
    // Shows the controller's view centred over a dimmed background covering
    // the full-screen view that holds the panel, fading in when animated. A popup already shown is replaced. A tap on
    // the dimmed background closes the popup.
    void presentPopupViewController(const base::Strong<ui::ViewController>& controller, bool animated);
    // Closes the popup, fading out when animated; nothing without one.
    void dismissPopupViewController(bool animated);
    base::Strong<ui::ViewController> popupViewController() const { return popupController_; }
    base::Strong<ui::ModalContentView> popupContentView() const { return popupView_; }

protected:
    void teardown() override;

    // A custom button with the first picture as its normal background and
    // the second for the selected and highlighted states, sending `action`
    // on a touch up inside; the slider and magazine panels build their bars
    // from it.
    static base::Strong<ui::Button> getButtonWithFrame(const gfx::Rect& frame, const std::string& normalImg,
                                                       const std::string& selectedImg,
                                                       const base::Weak<base::Object>& target,
                                                       std::function<void()> action);

private:
    // Hidden for a full-screen photo, and whether the view was hidden
    // before.
    bool hiddenForPhoto_ = false;
    bool hiddenBeforePhoto_ = false;
    base::Strong<ui::ViewController> popupController_;
    base::Strong<ui::ModalContentView> popupView_;
};
