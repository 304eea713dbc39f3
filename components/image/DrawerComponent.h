#pragma once
// A drawer menu: a small handle at one edge of the object's area; a tap on
// it slides a menu of picture buttons (KXCustomSegmentedControl) over the
// whole area in 0.5 s, and a tap on a menu button runs the behaviours whose
// value (its first ";"-separated part, read as an integer) is that button's
// index. A tap on the page that no behaviour takes ("PageViewTap") slides
// the menu away again; a menu button does not.
//
// The edge is decided once, at the first `play`: the bottom edge in a
// portrait-only book or on a portrait page of a book with both versions,
// the right edge otherwise. The menu is a row of buttons at the bottom edge
// and a column at the right edge; its buttons show their pressed pictures
// while pressed. The handle is the size of its pressed picture (zero
// without one), centred on its edge.
#include "page/Component.h"

#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

class DrawerEntity;
class KXCustomSegmentedControl;
namespace ui { class Button; }

class DrawerComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    DrawerComponent();

public:
    ~DrawerComponent() override;

    // An empty root view; starts listening for "PageViewTap".
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // The base page start, then `play`.
    void beginView() override;
    // Builds the handle and the menu on first use, then shows the drawer
    // closed.
    void play() override;
    // Takes the handle and the menu off the object.
    void stop() override;

    // (0, 0, width, height).
    static gfx::Rect getSideViewRect(gfx::Size size);
    // The menu over the whole area when open; moved out by its own width
    // (right edge) or height (bottom edge) when closed.
    gfx::Rect getMenuRect(bool open) const;
    void setShowMenuBtn();
    void setMenuView();

    // The handle was tapped: the menu opens.
    void showMenuBtnClicked();
    // Opens or closes the menu in 0.5 s; nothing when it already is so.
    void showMenu(bool open);
    // A menu button was tapped: its behaviours run.
    void segAction(KXCustomSegmentedControl& control);
    // A tap on the page: the menu closes.
    void pageViewTap();

    // ---- fields ----
    bool isVerticalMode = false;   // YES: bottom edge; NO: right edge
    base::Strong<KXCustomSegmentedControl> menuView;
    // The handle (the field the menu operation `showMenu` would clash with).
    base::Strong<ui::Button> showMenuBtn;
    bool menuShowed = false;
    std::shared_ptr<DrawerEntity> drawerEntity;
    std::string imagePath;   // the object's folder

protected:
    // Stops listening and lets go of the views and the record.
    void teardown() override;

private:
    void decideSide();
};
