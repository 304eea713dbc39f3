#pragma once
// A window: the root of a view tree on the screen. Its bounds are the
// screen's bounds, held portrait; the root and presented controllers' views
// are centred in it and turned for the interface orientation:
//   1 identity, portrait bounds;  2 π, portrait;
//   3 +π/2, swapped bounds;       4 −π/2, swapped.
// Windows are tested for touches and drawn from the highest level down.
#include "platform/ui/View.h"

namespace ui {

class ViewController;

class Window : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // A window covering the screen.
    Window();
    explicit Window(const gfx::Rect& frame);

public:
    static constexpr float LevelNormal = 0;
    static constexpr float LevelStatusBar = 1000;
    static constexpr float LevelAlert = 2000;

    ~Window() override;
    static base::Strong<Window> create() { return base::make<Window>(); }

    base::Strong<ViewController> rootViewController() const { return root_; }
    // Puts the controller's view in the window, full screen.
    void setRootViewController(const base::Strong<ViewController>& controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Shown on the screen: made visible and not hidden.
    bool isVisible() const { return visible_ && !isHidden(); }
    void setHidden(bool hidden) override;

    float windowLevel() const { return level_; }
    void setWindowLevel(float level) { level_ = level; }

    // Order of creation among windows of one level (later ones are above).
    std::uint64_t order() const { return order_; }

    // Sets a full-screen view's bounds, centre and transform for the current
    // interface orientation.
    void placeFullScreen(View* view) const;
    // Places the root and presented controllers' views again.
    void layoutForInterfaceOrientation();

protected:
    void teardown() override;

private:
    void becomeVisible();

    base::Strong<ViewController> root_;
    float level_ = LevelNormal;
    bool visible_ = false;
    bool displayedOnce_ = false;
    std::uint64_t order_ = 0;
};

} // namespace ui
