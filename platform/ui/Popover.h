#pragma once
// A popover: a content controller's view in a panel of a given content
// size, placed next to an anchor. It sits below the anchor when there is
// room, else above, else beside it, and always inside the screen. A touch
// outside, or Esc (View::escapeFrontmost), dismisses it (animated) and calls
// the delegate's didDismiss; that touch goes no further. dismiss() by code does not call the delegate. The
// popover stays alive while it is shown.
#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class Popover;
class ViewController;
class Window;
class BarButtonItem;

enum PopoverArrowDirection : unsigned {
    PopoverArrowUp = 1,
    PopoverArrowDown = 2,
    PopoverArrowLeft = 4,
    PopoverArrowRight = 8,
    PopoverArrowAny = 15,
};

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(Popover* /*popover*/) { return true; }
    virtual void popoverControllerDidDismissPopover(Popover* /*popover*/) {}
};

class Popover : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Popover(base::Strong<ViewController> content);

public:
    ~Popover() override;
    static base::Strong<Popover> create(base::Strong<ViewController> content) {
        return base::make<Popover>(std::move(content));
    }

    base::Strong<ViewController> contentViewController() const { return content_; }
    gfx::Size popoverContentSize() const { return size_; }
    void setPopoverContentSize(gfx::Size size, bool animated = false);
    void setDelegate(const std::weak_ptr<PopoverDelegate>& d) { delegate_ = d; }

    // rect is in view's bounds space.
    void presentFromRect(const gfx::Rect& rect, View* view, unsigned arrows, bool animated);
    void presentFromItem(BarButtonItem* item, unsigned arrows, bool animated);
    bool isPopoverVisible() const { return visible_; }
    void dismiss(bool animated);

    // The panel's frame in upright screen coordinates while shown.
    gfx::Rect panelFrame() const;

    static constexpr float kGap = 4;

protected:
    void teardown() override;

private:
    void outsideTouched();
    void close(bool animated, bool tellDelegate);

    base::Strong<ViewController> content_;
    gfx::Size size_;
    std::weak_ptr<PopoverDelegate> delegate_;
    bool visible_ = false;
    base::Strong<Window> window_;
    base::Strong<View> holder_;
    base::Strong<View> panel_;
    base::Strong<base::Object> selfHold_;
};

} // namespace ui
