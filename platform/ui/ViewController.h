#pragma once
// A screen's controller: it loads its view lazily, hears when the view
// appears and disappears, presents and dismisses other controllers, and is
// asked about rotations.
//
// Appearance callbacks are never synchronous: after a present, a dismiss,
// a window's first display, or a view tree change that takes a
// controller's view into or out of a visible window, will* and did* come on
// the next turn in the order disappearing will, appearing will,
// disappearing did, appearing did. With an animated present or dismiss the
// did* callbacks wait for the animation's end. A controller that has gone
// by then gets nothing. At a presentation and at a window's first display
// the controller is first asked shouldAutorotateToInterfaceOrientation with
// the current orientation (the answer is ignored).
#include "platform/gfx/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class View;
class Window;

enum class ModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };
enum class ModalPresentationStyle : int { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };

class ViewController : public Responder {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ViewController();

public:
    ~ViewController() override;
    static base::Strong<ViewController> create() { return base::make<ViewController>(); }

    // Layout names are accepted and ignored: every layout is built in code.
    void initWithNibName(const std::string& /*name*/) {}

    // ---- the view ----
    // Loads once: loadView, then viewDidLoad.
    base::Strong<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const base::Strong<View>& view);
    // By default a plain, flexible view of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() {}

    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Around the layout of the controller's view.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // ---- rotation ----
    // The mask is tested first (bit 1 << o); only if it allows o is
    // shouldAutorotateToInterfaceOrientation asked.
    virtual int supportedInterfaceOrientations();
    virtual bool shouldAutorotate() { return true; }
    virtual bool shouldAutorotateToInterfaceOrientation(int /*orientation*/) { return true; }
    virtual void willRotateToInterfaceOrientation(int /*orientation*/, double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(int /*fromOrientation*/) {}
    int interfaceOrientation() const;

    // Never sent by the platform; tests call simulateMemoryWarning.
    virtual void didReceiveMemoryWarning() {}
    void simulateMemoryWarning() { didReceiveMemoryWarning(); }

    // ---- relations ----
    ViewController* parentViewController() const { return parent_; }
    const std::vector<base::Strong<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const base::Strong<ViewController>& child);
    void removeFromParentViewController();

    base::Strong<ViewController> presentedViewController() const { return presented_; }
    base::Strong<ViewController> presentingViewController() const { return presenting_.lock(); }

    // The presented view is in the window and fills it when this returns.
    // Animated: slides up from the bottom in 0.3 s (or fades in with the
    // cross-dissolve style); the completion comes afterwards.
    void present(const base::Strong<ViewController>& controller, bool animated,
                 std::function<void()> completion = {});
    // Dismisses the controller this one presented (or, called on a
    // presented controller, itself).
    void dismiss(bool animated, std::function<void()> completion = {});

    // Stored only.
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
    gfx::Size contentSizeForViewInPopover{320, 1100};
    std::string title;

    Responder* nextResponder() const override;

    // ---- used by the toolkit ----
    void viewWindowDidChange(Window* oldWindow, Window* newWindow);
    // 0 nothing, 1 appearing, 2 appeared, 3 disappearing.
    int appearanceState() const { return appearance_; }
    void setAppearanceState(int state) { appearance_ = state; }
    // The view that stands for this controller full screen: the topmost
    // presented controller's view, or this one's.
    ViewController* topPresented();

protected:
    void teardown() override;

private:
    base::Strong<View> view_;
    bool loading_ = false;
    ViewController* parent_ = nullptr;
    std::vector<base::Strong<ViewController>> children_;
    base::Strong<ViewController> presented_;
    base::Weak<ViewController> presenting_;
    int appearance_ = 0;
};

} // namespace ui
