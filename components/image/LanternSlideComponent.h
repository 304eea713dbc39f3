#pragma once
// The lantern slideshow: the record's pictures one at a time inside the
// object's rectangle. Every change of picture runs a compositor transition
// on the holder of the two image views, with the type, direction and
// duration the record gives for the picture being left.
//
// The show changes pictures by itself after each picture's delay once it
// plays (at the page start when the record asks for it and there are two
// pictures or more), and the reader changes them by a tap (next picture) or
// a swipe (next or previous), as the record allows. Each change raises
// "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN" when its transition starts and
// "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE" when it ends (each runs, in
// list order, the behaviours whose event value reads as the item index,
// until one changes the page). A show that does not loop reports its end to
// its container at the last picture.
//
// While a finger is on the show, "NotificationScrollEnabled" is posted with
// NO so that a swipe here does not turn the page; a tap or a handled swipe
// posts YES, and so does the end of any other touch on the show (a pinch, a
// long press, a slow drag, a cancelled touch), so that no touch leaves the
// page undraggable.
//
// Indices a behaviour or a transition asks for that lie outside the
// pictures read nothing: a view without a picture entry shows nothing, a
// `change` beyond the pictures does nothing. A transition that is cut short
// leaves the show free for the next change.
#include "page/Component.h"

#include "platform/layer/Animation.h"
#include "platform/layer/Transition.h"
#include "platform/ui/GestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class LanternSlideEntity;
namespace base { class Timer; }
namespace ui { class ImageView; class View; }

class LanternSlideComponent : public Component,
                              public ui::GestureRecognizerDelegate,
                              public layer::AnimationDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LanternSlideComponent();

public:
    ~LanternSlideComponent() override;

    static constexpr char kNotificationScrollEnabled[] = "NotificationScrollEnabled";
    // The key under which the transition runs on the holder's layer.
    static constexpr char kTransitionKey[] = "animation";

    // Builds the views (any other record than a LanternSlideEntity leaves
    // the component without views).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base page start, then, with two pictures or more and automatic
    // play, `play`.
    void beginView() override;
    void play() override;
    void pause() override;
    void stop() override;
    // Shows picture index − 1 at once, then runs the transition to `index`.
    void change(int index) override;
    void show() override;
    void hide() override;

    // ---- steps ----
    // An index past the last picture becomes 0, one below 0 the last.
    int getEnableIndex(int index) const;
    // The file of picture `index`, or none (negative, outside the list, or a
    // name that would leave the publication folder).
    std::optional<std::string> getImagePath(int index) const;
    void initState(int index);
    void playHandler();
    // The change step (each timer tick).
    void timerUpdate();
    void playAnimation();
    void addGesture();
    void stopAutoPlay();
    void stopTimer();
    void beginChangeTo(int index);
    void changeCompelete(int index);
    // A tap on the show.
    void tapGesture();
    // A swipe in this direction (ui::SwipeDirection).
    void onSwipeGesture(unsigned direction);
    // The touches the switching swipes saw have all ended or been
    // cancelled: page scrolling is given back when the touch held it.
    void touchSequenceEnded();

    // The transition type of a record type code (0–9; others fade) and the
    // subtype of a direction code when stepping forward (+1) or back (−1);
    // none for code 4 or any other.
    static layer::TransitionType transitionType(int code);
    static layer::TransitionSubtype directionSubtype(int code, int step);
    // The subtype of a swipe (record `swipeDir`) for a transition type.
    static layer::TransitionSubtype swipeSubtype(int swipeDir, layer::TransitionType type);

    // ---- platform callbacks ----
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;
    void animationDidStart(const layer::Animation& animation) override;
    void animationDidStop(const layer::Animation& animation, bool finished) override;

    // ---- fields ----
    // The clipped holder of the two image views (held by the object's view).
    base::Strong<ui::View> componentView() const { return _componentView.lock(); }
    int curIndex = 0;
    int curAdd = 1;
    base::Strong<base::Timer> timer;
    bool isStopAutoPlay = false;
    bool isPlayAnimation = false;
    bool isPlaying = false;
    int changeCompeleteAdd = 0;
    std::shared_ptr<LanternSlideEntity> entity;   // owned
    base::Strong<ui::ImageView> curShowImg;
    base::Strong<ui::ImageView> nextShowImg;
    base::Strong<ui::ImageView> tmpShowImg;

    int imageCount() const;

protected:
    void teardown() override;

private:
    // Loads picture `index` into the view, or empties it.
    void showImage(ui::ImageView& view, int index) const;
    // The record's text entry of picture `index` in milliseconds, as
    // seconds; none outside the list.
    std::optional<double> millisecondsAt(const std::vector<std::string>& list, int index) const;
    void raiseItemEvent(const char* eventName, int value);
    void postScrollEnabled(bool enabled);

    base::Weak<ui::View> _componentView;
    bool _gesturesAttached = false;
    // NO was posted for page scrolling and no YES since.
    bool _holdingPageScroll = false;
};
