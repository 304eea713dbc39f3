#pragma once
// Base class of every page component: the object that draws one page object
// and plays it. A component is made by ComponentCreator from its record and
// lives inside exactly one KXContainer, which owns it, places it, runs its
// animations and its behaviours.
//
// The base fixes the fields that tie a component to its view, container and
// record; the operations the container, the page controller and the
// behaviour controller call on any component, with do-nothing defaults the
// component classes override; and the default reading of touches, which
// turns a touch on the component's view into authored events on its
// container.
//
// Lifetime: the container owns the component; `container` and
// `containerEntity` are plain back references that never keep their target
// alive. `container` is read and written atomically.
#include "platform/base/Object.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KXContainer;
class KXContainerEntity;
class KXPageController;
namespace ui { class View; }

class Component : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // The plain constructor: `hidden` NO, `neeedCallStop` YES.
    Component();

public:
    ~Component() override;

    // Designated set-up used by the factory right after construction:
    // `hidden` NO, `containerEntity` the record, `isbyUserScale` NO.
    // Components build their root view `uicomponent` here.
    virtual void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity);

    // ---- fields ----
    // The component's root view; the page controller puts it on the page and
    // removes it when the page is cleaned. None for components without a view.
    base::Strong<ui::View> uicomponent;
    // The component's own hidden state; the container sets it on show/hide.
    bool hidden = false;
    // YES after construction; the container clears it just before it stops
    // the component. Nothing in the base reads it.
    bool neeedCallStop = true;
    // The reader has zoomed the object with a pinch (image components).
    bool isbyUserScale = false;

    // The container that wraps this component (not owned).
    base::Strong<KXContainer> container() const;
    // Components that build their layout once they know their page override
    // it and call this first.
    virtual void setContainer(const base::Strong<KXContainer>& container);
    // The record the component was made from (not owned).
    std::shared_ptr<KXContainerEntity> containerEntity() const { return _containerEntity.lock(); }
    void setContainerEntity(const std::shared_ptr<KXContainerEntity>& entity) { _containerEntity = entity; }

    void setUicomponent(const base::Strong<ui::View>& view) { uicomponent = view; }
    void setHidden(bool value) { hidden = value; }
    void setNeeedCallStop(bool value) { neeedCallStop = value; }
    void setIsbyUserScale(bool value) { isbyUserScale = value; }

    // ---- operations the runtime calls ----
    // Page start: the animation sequence when the record's animation start
    // flag is set, then `play` when its media start flag is set.
    virtual void beginView();
    // Group play: the animation sequence, then `play`.
    virtual void playAll();
    virtual void show() {}
    virtual void hide() {}
    virtual void pause() {}
    virtual void play() {}
    virtual void stop() {}
    // Shows the item with this index (item components).
    virtual void change(int index) { (void)index; }
    // The page is being cleaned; called before the view leaves the page.
    virtual void clean() {}

    // ---- touches (called by the component's views and recognisers) ----
    // Runs "BEHAVIOR_ON_CLICK"; answers YES when the page changed.
    virtual bool onTouch();
    // Start of a drag: remembers the drop spots holding the object and the
    // start positions.
    virtual void onTouchBegin();
    // End of a drag: the drop-spot events, then the spring back of a
    // story-telling object that hit no spot.
    virtual bool onTouchEnd();
    // Runs "BEHAVIOR_ON_MOUSE_UP".
    virtual void onTouchEndTouchUp();
    // Runs "BEHAVIOR_ON_SLIDER_UP".
    virtual void onSwipeUp();
    // "BEHAVIOR_ON_CLICK"; when that did not change the page, also
    // "BEHAVIOR_ON_MOUSE_UP" (answering NO).
    virtual bool onTapGesture();
    virtual bool isBusy() { return false; }
    // Called by the container when it goes.
    virtual void unloadView() {}

    // ---- what only some components know ----
    // The page runtime asks these of any component; the defaults answer for
    // every component that has nothing to say, and the component classes
    // that do override them.

    // Playing time at the start of the book's launch page, in seconds: a
    // sound's or film's length plus its start delay, one run of a frame
    // sequence, a timer's maximum. 0 here.
    virtual float startPageTime() { return 0; }
    // The member ids of an exclusive media group; none for a component that
    // is not a media group.
    virtual std::optional<std::vector<std::string>> caseMemberIds() const { return std::nullopt; }
    // A member of this media group is played: let it run alone in the group.
    virtual void runCase(const base::Strong<KXPageController>& pageController) { (void)pageController; }
    // Counters: add to the value, subtract from it, back to the minimum.
    virtual void addCount(int value) { (void)value; }
    virtual void delCount(int value) { (void)value; }
    virtual void reset() {}
    // Web pages: load the address made from the text.
    virtual void changeUrl(const std::string& text) { (void)text; }
    // Scrolling text: show the text in this point size.
    virtual void changeFontSize(const std::string& text) { (void)text; }
    // Image objects: YES when the turner may print the object's picture.
    virtual bool isPrintable() const { return false; }
    // The view that shows the object's picture inside its root view (what
    // printing, zoom followers and wipes act on); none here.
    virtual base::Strong<ui::View> innerImageView() const { return nullptr; }
    // The view a wipe animation of the object binds to when it is not the
    // root view; none here.
    virtual base::Strong<ui::View> wipeAnimationView() const { return nullptr; }
    // The size rate that zoom followers of this object take; none for
    // objects that cannot be zoomed in place.
    virtual std::optional<float> linkageSizeRate() const { return std::nullopt; }
    // The object is on the page: a picture the reader may zoom fits its
    // image view to the object's view.
    virtual void fitZoomableImage() {}

private:
    std::atomic<std::weak_ptr<KXContainer>> _container;
    std::weak_ptr<KXContainerEntity> _containerEntity;
};
