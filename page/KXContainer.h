#pragma once
// The run-time wrapper of one object on a shown page: joins the object's
// record with the component that draws it and the page that shows it.
//
//   KXContainer.cpp           fields, creation and release, geometry, start
//                             and stop, play counters, show and hide, media
//                             groups
//   KXContainerEvents.cpp     events and behaviours, drop spots, bounce-back
//   KXContainerAnimation.cpp  the animation sequence
//   KXContainerLinkage.cpp    linked followers
//
// Ownership: the page controller owns its containers; a container owns its
// component, its record and its two lists. The links to the page controller
// and the behaviour controller are weak; so are the members of
// `inSpotContainers` (other containers of the same page).
//
// Lifetime during a dispatch: a behaviour may turn the page, which cleans
// the page and releases this container while its own code still runs. Every
// operation that runs behaviours keeps a strong reference to the container
// and its record for the length of the run, and a cleaned container answers
// YES to every further run at once.
#include "animation/AnimationContainer.h"

#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Animation;
class Component;
class KXBehaviorController;
class KXBehaviorEntity;
class KXContainerEntity;
class KXPageController;
namespace ui { class View; }

class KXContainer : public base::Object, public AnimationContainer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // `init`: empty lists, every flag NO, indexes 0, `lastImageRate` 1.0.
    KXContainer();

public:
    ~KXContainer() override;

    // ---- fields ----
    base::Strong<Component> component;             // owned
    std::shared_ptr<KXContainerEntity> entity;     // owned
    // Drop spots that held the object when the current drag began.
    std::vector<base::Weak<KXContainer>> inSpotContainers;
    bool autoplayFlag = false;                     // nothing reads it
    bool isMediaPlayCounterAdded = false;          // media run counted on the page
    bool isAnimationCounterAdded = false;          // sequence run counted on the page
    bool isCleaned = false;                        // the page was cleaned: runs answer YES
    int isPlayingAnimationCount = 0;               // sequence restarts past its end
    float lastImageRate = 1.0f;                    // last size rate given to linked images
    bool isGroupPlay = false;                      // plays in the page's current group
    bool isSpotTrigger = false;                    // a drop-spot behaviour fired in this drag
    bool isPlayAnimationAtBegining = false;        // copy taken by beginView; not read
    bool isSinglePlay = false;                     // the running animation plays alone
    base::Weak<KXBehaviorController> behaviorController;   // not owned
    base::Weak<KXPageController> pageController;           // not owned
    int animationPlayIndex = 0;                    // current animation of the sequence
    int totalAnimationPlayIndex = 0;               // completed passes of the sequence
    std::vector<std::string> caseIdArray;          // ids of the media groups listing it
    gfx::Point comStartPoint;                      // view centre when a drag began
    gfx::Rect componetRect;                        // never set: the zero rectangle

    void setComponent(const base::Strong<Component>& value) { component = value; }
    void setEntity(const std::shared_ptr<KXContainerEntity>& value) { entity = value; }
    void setBehaviorController(const base::Strong<KXBehaviorController>& value) { behaviorController = value; }
    void setPageController(const base::Strong<KXPageController>& value) { pageController = value; }
    void setIsCleaned(bool value) { isCleaned = value; }
    void setIsGroupPlay(bool value) { isGroupPlay = value; }
    void setIsSpotTrigger(bool value) { isSpotTrigger = value; }

    // The component's root view, or none.
    base::Strong<ui::View> view() const;
    // The record's object id ("" without a record).
    std::string entityId() const;

    // ---- geometry (each does nothing when the component has no view) ----
    void setX(float value);
    void setY(float value);
    void setWidth(float value);
    void setHeight(float value);
    void setRotation(float degrees);
    void setXChange(float value);
    void setYChange(float value);
    void setAnchorPoint();
    void setAnchorPointCenter();
    // Moves the anchor to the centre of an object turned by `degrees`
    // without moving it on screen.
    void resetAnchorPoint(float degrees);

    // ---- start and stop ----
    void beginView();
    void playAll();
    // Stops every animation, restores the authored start flags and stops
    // the component.
    void stopView();
    void play();
    void stop();
    void pause();
    void change(int index);

    // ---- play counters on the page ----
    void addVideoPlayCounter();
    void delVideoPlayCounter();
    void addAnimationPlayCounter();
    void delAnimationPlayCounter();

    // ---- visibility ----
    void show();
    void hide();

    // ---- media groups ----
    void runCaseComponent(const std::string& functionName);

    // ---- events and behaviours ----
    // Runs every behaviour of the event in list order; YES when the container
    // was cleaned or a behaviour changed the page.
    bool runBehavior(const std::string& eventName);
    // Runs the behaviour at `index` for the four events that choose one.
    bool runBehavior(const std::string& eventName, int index);
    bool runBehaviorWithEntity(const KXBehaviorEntity& behavior);
    void onPlay();
    void onPlayEnd();
    void onShow();
    void onHidde();
    void setSpotInContainer();
    bool checkEnterSpot(const KXBehaviorEntity& behavior);
    bool checkOutSpot(const KXBehaviorEntity& behavior);
    void getComStartPoint();
    void bounceBack();

    // ---- animation sequence ----
    // The objects whose on-play behaviours asked for this object's pending
    // play, this one's start joining their cascade (empty for a play asked
    // from elsewhere). A play asked within a cascade that holds the object
    // already is refused, so objects that play each other play once.
    std::vector<base::Weak<KXContainer>> playCascade;
    void playAnimation(bool isReset);
    void playSingleAnimation(int index);
    void playAnimationAtIndex(int index, bool isLoop, bool isReset);
    void pauseAnimation();
    void stopAnimation();
    void onAnimationStart();
    void onAnimationEnd();

    // ---- linked followers ----
    void runLinkageContainerXY(float dx, float dy);
    void runLinkageContainerWidth(float w, float h);
    void runLinkageContainerScale(float scale, float rate);
    void runLinkageContainerScrollView();

    // ---- what an animation asks of its object ----
    void onAnimationStart(Animation& animation) override;
    void onAnimationEnd(Animation& animation) override;
    float animationEntityAlpha() const override;
    base::Strong<ui::View> animationComponentView() const override;

    // The view an animation of this object is bound to: the inner image view
    // of a typed image for a wipe, the component's view otherwise.
    base::Strong<ui::View> animationView(const Animation& animation) const;

protected:
    // The release steps: the component's unloadView, stopView, then the
    // lists, the component and the record go.
    void teardown() override;

private:
    // Binds an animation to this container (and to `view` when given).
    void bind(Animation& animation, const base::Strong<ui::View>& view);
    // Whether a play asked now may go on; notes the cascade that asked.
    bool acceptPlayRequest();
    // The container of the page with this id (the empty id names none).
    base::Strong<KXContainer> containerById(const std::string& id) const;
    bool runOne(const KXBehaviorEntity& behavior);
    void collectStartPoints(std::vector<const KXContainer*>& visited);
    void bounceBackLinked(std::vector<const KXContainer*>& visited);
    // Calls fn(follower, rate) for each object of the record's linkage list
    // that this walk has not visited yet, marking it visited first; the
    // follower is held for the call.
    void forEachNewFollower(std::vector<const KXContainer*>& visited,
                            const std::function<void(KXContainer&, float rate)>& fn);
    void linkMove(float dx, float dy, std::vector<const KXContainer*>& visited);
    void linkGrow(float w, float h, std::vector<const KXContainer*>& visited);
    void linkScale(float scale, float rate, std::vector<const KXContainer*>& visited);
};
