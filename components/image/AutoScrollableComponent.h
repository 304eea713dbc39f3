#pragma once
// The auto-scrolling strip: the record's pictures side by side (or one
// below the other) in a scroll view the reader cannot drag, moved by a
// timer every hundredth of a second towards the end of the strip; it turns
// back past either end. A swipe sends it towards its end (left, or up) or
// back towards its start (right, or down); a tap on a picture runs the
// "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK" behaviours whose event value reads as
// the picture's index, until one changes the page. A tap elsewhere runs the
// object's ordinary tap behaviours.
//
// Items: a horizontal strip's items are as tall as the object and as wide
// as their picture's proportions demand, from x = 0 without gaps; a
// vertical strip's are as wide as the object and as tall as their
// proportions demand. A missing, unreadable or empty picture gives an item
// of size 0 along the strip that keeps its index and place.
//
// Speed, in points a tick: 15 / the record's delay setting, at least 0.5
// (also for a setting of 0 or below). A vertical strip moves three
// quarters of it. The movement starts when the pictures are placed, just
// after building, and ends for good at `stop`.
//
// Pictures are files in the object's media folder inside the publication
// folder; a name that would leave it gives an empty item.
#include "page/Component.h"

#include <memory>

class AutoScrollableEntity;
namespace base { class Timer; }
namespace ui { class ScrollView; class View; }

class AutoScrollableComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    AutoScrollableComponent();

public:
    ~AutoScrollableComponent() override;

    static constexpr double kTick = 0.01;
    static constexpr float kMinSpeed = 0.5f;

    // Builds the strip and starts the timer; the pictures follow on the next
    // turn (any other record than an AutoScrollableEntity leaves the
    // component without views).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // Places the items and sets the speed.
    void loadImg();
    // One movement step.
    void timerUpdate();
    void onSwipeLeft();
    void onSwipeRight();
    void itemClicked(const ui::View& button);
    // Ends the movement for good.
    void stop() override;

    // ---- fields ----
    base::Strong<ui::ScrollView> curScrollView() const { return _curScrollView.lock(); }
    // The movement timer (held by the run loop); none after `stop`.
    base::Strong<base::Timer> timer() const { return _timer.lock(); }
    float speed = 0;
    std::shared_ptr<AutoScrollableEntity> entity;   // owned

protected:
    void teardown() override;

private:
    base::Weak<ui::ScrollView> _curScrollView;
    base::Weak<base::Timer> _timer;
};
